#include "trelk/core/Diagnostics.h"

#include <string>

#include "trelk/core/RunState.h"

namespace trelk {

std::string compose(std::string_view message_template, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < message_template.size(); ++i) {
    char c = message_template[i];
    // A placeholder with no text left for it, or a "%" before another character, is copied as it
    // stands: "%s %s" with the one text "A" gives "A %s".
    if (c == '%' && i + 1 < message_template.size() &&
        (message_template[i + 1] == 's' || message_template[i + 1] == 'd') && next != args.end()) {
      out.append(*next++);
      ++i;
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > MAX_MESSAGE) out.resize(MAX_MESSAGE);
  return out;
}

void emit_message(RunState& rs, int line, std::string_view text) {
  std::string out;
  if (line == 0) {
    out = "[TRELK] ";
  } else {
    out = rs.run.command_file_name + "(" + std::to_string(line) + "): ";
  }
  // Whatever the caller built, a message never outgrows the message buffer.
  out.append(text.substr(0, MAX_MESSAGE));
  out.push_back('\n');
  rs.os.print(out);
}

void emit_warning(RunState& rs, std::string_view text) {
  std::string out = "[TRELK] Warning: " + rs.run.command_file_name + "(" + std::to_string(rs.diag.line_number) + "): ";
  out.append(text.substr(0, MAX_MESSAGE));
  out.push_back('\n');
  if (!rs.diag.warnings_given.insert(out).second) return;
  rs.os.print_error(out);
}

void emit_note(RunState& rs, std::string_view text) {
  std::string out = "[TRELK] ";
  out.append(text.substr(0, MAX_MESSAGE));
  out.push_back('\n');
  rs.os.print_error(out);
}

void report_error(RunState& rs, std::string_view text) {
  emit_message(rs, rs.diag.line_number, text);
  rs.diag.error_flag = true;
}

bool report_if_already_found(RunState& rs, bool seen) {
  if (!seen) return false;
  report_error(rs, compose("%s command already found.", {rs.line.command_word}));
  return true;
}

bool report_if_out_of_sequence(RunState& rs) {
  if (rs.diag.control_phase) return false;
  report_error(rs, compose("%s command out of sequence.", {rs.line.command_word}));
  return true;
}

void emit_reason(RunState& rs, std::string_view reason) {
  if (!reason.empty()) emit_message(rs, 0, reason);
}

}  // namespace trelk
