#include "trelk/planner/Sections.h"

#include <string>
#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/planner/ControlPhase.h"
#include "trelk/planner/ClpSequence.h"
#include "trelk/planner/LinkFile.h"
#include "trelk/planner/SourceCommands.h"

namespace trelk {

namespace {

// Only the scripts know overlays; a LINK response file gets nothing.
void write_section_line(RunState& rs, std::string_view line) {
  if (script_kind(rs)) write_link_text(rs, line);
}

// Makes the word at pos the command word, as if it began a line of its own.
void take_command_word(RunState& rs, std::size_t pos) {
  const std::size_t end = cut_word(rs, pos);
  rs.line.command_word = rs.line.buffer.substr(pos, end - pos);
  rs.line.arg_cursor = pos;
}

// The commands a SECTION line may carry behind it.
bool is_source_command(std::string_view word) {
  return word == "CLP" || word == "FILE" || word == "{FILE" || word == "LFILE" ||
         word == "{LFILE";
}

}  // namespace

void handle_section_command(RunState& rs) {
  rs.line.command_seen = true;
  if (rs.diag.control_phase) close_control_phase(rs);

  if (rs.clp.in_sequence) {
    report_error(rs, compose("%s command invalid inside %s...%s sequence.",
                             {"SECTION", "CLP", "ENDCLP"}));
    return;
  }

  enter_command(rs);
  std::size_t pos = skip_blanks(rs, rs.line.arg_cursor);
  if (pos >= rs.line.buffer.size()) {
    write_section_line(rs, "SECTION\n");
    return;
  }
  take_command_word(rs, pos);

  if (is_source_command(rs.line.command_word)) {
    write_section_line(rs, "SECTION\n");
  } else if (rs.line.command_word == "INTO") {
    pos = skip_blanks(rs, pos + rs.line.command_word.size());
    if (pos >= rs.line.buffer.size()) {
      report_error(rs, compose("Invalid %s INTO command: No overlay filename.", {"SECTION"}));
      return;
    }
    const std::size_t end = cut_word(rs, pos);
    write_section_line(rs, "SECTION INTO " + rs.line.buffer.substr(pos, end - pos) + "\n");
    pos = skip_blanks(rs, end);
    if (pos >= rs.line.buffer.size()) return;
    take_command_word(rs, pos);
  }

  // The source command runs as if it stood on a line of its own.
  const std::string& word = rs.line.command_word;
  if (word == "CLP") {
    begin_clp_sequence(rs);
  } else if (is_source_command(word)) {
    if (word[0] == '{') rs.line.block_form = true;
    handle_source_command(rs, word == "LFILE" || word == "{LFILE");
  } else {
    report_error(rs, compose("Invalid command on %s line.", {"SECTION"}));
  }
}

}  // namespace trelk
