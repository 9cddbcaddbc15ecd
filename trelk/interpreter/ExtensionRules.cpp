#include "trelk/interpreter/ExtensionRules.h"

#include <string>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"

namespace trelk {

void define_extension_rule(RunState& rs) {
  enter_command(rs);
  if (report_if_out_of_sequence(rs)) return;

  rs.line.arg_cursor = skip_blanks(rs, rs.line.arg_cursor);
  const std::size_t end = cut_word(rs, rs.line.arg_cursor);
  const std::string word = rs.line.buffer.substr(rs.line.arg_cursor, end - rs.line.arg_cursor);
  if (word.empty()) {
    report_error(rs, compose("%s extension name missing.", {"EXT"}));
    return;
  }
  if (word.size() > MAX_EXTENSION) {
    report_error(rs, compose("%s extension longer than 4 characters.", {"EXT"}));
    return;
  }
  if (word[0] != '.') {
    report_error(rs, compose("First character of %s extension must be a period.", {"EXT"}));
    return;
  }

  ExtRule rule;
  rule.extension = word;
  rule.ext_line = rs.diag.line_number;
  rule.body_position = take_position(rs);
  // The rule stays listed even without a body, so that its use reports the seek.
  rs.control.ext_rules.push_back(rule);
  if (rule.body_position < 0) return;

  // Only the body's extent is learnt here; the lines are replayed per source.
  for (;;) {
    if (next_command_line(rs)) return;
    if (rs.line.command_word == "DOS") continue;
    if (rs.line.command_word == "ENDEXT") return;
    report_error(rs, compose("Invalid command inside %s...%s sequence.", {"EXT", "ENDEXT"}));
    return;
  }
}

}  // namespace trelk
