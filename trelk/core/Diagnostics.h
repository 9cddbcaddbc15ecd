#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace trelk {

struct RunState;

// Prints a message: "[TRELK] text" for line 0, else "file(line): text".
void emit_message(RunState& rs, int line, std::string_view text);
// "[TRELK] Warning: file(line): text" at line_number, on standard error; a
// warning changes nothing of what is built. The same warning for the same
// line is given once.
void emit_warning(RunState& rs, std::string_view text);
// "[TRELK] text" on standard error: what the run tells beside its console
// record (why a source is compiled), so that a pipe of the console stays as it was.
void emit_note(RunState& rs, std::string_view text);
// After a message of a write that failed: the system's reason on the next
// line, when it gave one.
void emit_reason(RunState& rs, std::string_view reason);
// emit_message at line_number, then sets error_flag.
void report_error(RunState& rs, std::string_view text);
// Fills each "%s" or "%d" of a message template, in order, with the given
// texts; the result is cut to the message buffer's 254 characters. Texts are
// inserted as data, never read as a template.
std::string compose(std::string_view message_template, std::initializer_list<std::string_view> args);
// "<command_word> command already found." when seen is set; answers whether it reported.
bool report_if_already_found(RunState& rs, bool seen);
// "<command_word> command out of sequence." when control_phase is clear.
bool report_if_out_of_sequence(RunState& rs);

}  // namespace trelk
