#include <string>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/steps/CompileStep.h"
#include "trelk/steps/DosLines.h"

namespace trelk {

namespace {

// Reads the body's lines and writes its DOS lines, to ENDEXT (rule), "}"
// (block) or the end of the file. A foreign line in a rule is where its
// definition stopped, so the rule's body ends there too: the lines behind it
// were read as ordinary commands and do not belong to the rule. In a block a
// foreign line is reported and skipped.
void write_body(RunState& rs, bool rule_body) {
  const std::string end_word = rule_body ? "ENDEXT" : "}";
  while (!next_command_line(rs)) {
    if (rs.line.command_word == "DOS") {
      write_dos_line(rs);
    } else if (rs.line.command_word == end_word) {
      return;
    } else if (rule_body) {
      report_error(rs, compose("Invalid command inside %s...%s sequence.", {"EXT", "ENDEXT"}));
      return;
    } else if (rs.clp.in_sequence) {
      report_error(rs, "Invalid command.  Expecting }.");
    } else {
      report_error(rs, "Invalid command.  Expecting DOS, or }.");
    }
  }
}

}  // namespace

void dos_step(RunState& rs, const ExtRule* rule) {
  if (!rs.run.batch_stream) return;
  long resume_position = -1;
  int resume_line = rs.diag.line_number;
  if (rule) {
    resume_position = take_position(rs);
    if (resume_position < 0) return;
    if (!set_position(rs, rule->body_position)) return;
    rs.diag.line_number = rule->ext_line;
  }
  // The user's lines decide what /S means, so the banner always names the object.
  rs.run.batch_stream->write(step_banner(rs, false));
  write_body(rs, rule != nullptr);
  if (rule) {
    set_position(rs, resume_position);
    rs.diag.line_number = resume_line;
  }
}

}  // namespace trelk
