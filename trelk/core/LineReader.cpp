#include "trelk/core/LineReader.h"

#include <algorithm>
#include <string>

#include "platform/DosPath.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/core/MacroExpansion.h"

namespace trelk {

namespace {

// A line is C text in the format: whatever follows a NUL byte is not part of it.
void cut_at_nul(std::string& text) {
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
}

// Upper-cases text as DOS does, in place: the line's buffers keep their room.
void upper_in_place(std::string& text) {
  for (char& c : text) c = platform::dos_upper(c);
}

}  // namespace

bool read_line(RunState& rs) {
  rs.line.buffer.clear();
  if (!rs.run.input_stream) return true;
  platform::TextReader& in = *rs.run.input_stream;
  // At most MAX_READ_LINE characters; the line end right behind a full read
  // belongs to it: a line of 253 characters, as the preprocessed file writes
  // it back, stays one line. A last line without line end (some editors save
  // files so) is a line all the same: only a read that finds nothing left
  // meets the end of the file.
  const std::string_view rest = in.rest();
  const std::size_t end = rest.substr(0, MAX_READ_LINE + 1).find('\n');
  bool end_of_file = false;
  std::size_t taken;
  if (end != std::string_view::npos) {
    taken = end + 1;
  } else if (rest.size() <= MAX_READ_LINE) {
    taken = rest.size();
    end_of_file = taken == 0;
  } else {
    taken = MAX_READ_LINE;
  }
  rs.line.buffer.assign(rest.data(), taken);
  in.skip(taken);
  cut_at_nul(rs.line.buffer);
  return end_of_file;
}

void split_line(RunState& rs) {
  std::size_t line_end = rs.line.buffer.find('\n');
  if (line_end != std::string::npos) rs.line.buffer.resize(line_end);
  cut_at_nul(rs.line.buffer);
  rs.line.raw = rs.line.buffer;
  upper_in_place(rs.line.buffer);
  rs.line.arg_cursor = skip_blanks(rs.line.buffer, 0);
  rs.line.arg_end = NO_POSITION;
  std::size_t word_end = rs.line.buffer.find(' ', rs.line.arg_cursor);
  rs.line.command_word = rs.line.buffer.substr(
      rs.line.arg_cursor, word_end == std::string::npos ? std::string::npos : word_end - rs.line.arg_cursor);

  if (rs.line.pass != 2 || rs.line.command_word.empty() || rs.line.command_word[0] == '*' ||
      rs.line.command_word[0] == '#')
    return;

  rs.macro.star_used = false;
  rs.macro.force_redirect = false;
  rs.macro.suppress_redirect = false;
  rs.macro.linkfile_named = false;
  rs.macro.in_identifier_value = false;
  rs.macro.expanded_line.clear();
  // The expander takes its own copy of the text before it uses the line fields.
  expand_macros(rs, rs.line.raw);
  rs.macro.in_identifier_value = false;
  std::string expanded = rs.macro.expanded_line;
  if (expanded.size() > EXPANDED_LINE_MAX) expanded.resize(EXPANDED_LINE_MAX);
  cut_at_nul(expanded);
  // A value from the environment or from a /D definition may hold a line
  // feed or a Ctrl-Z; the line still ends there, so that no value can add a
  // line of its own to the batch file or the link file, nor end either of
  // them for COMMAND.COM, which stops reading a batch file at a Ctrl-Z.
  // By hand: find_first_of over a set of two calls memchr once per character.
  for (std::size_t end = 0; end < expanded.size(); ++end)
    if (expanded[end] == '\n' || expanded[end] == '\x1a') {
      expanded.resize(end);
      break;
    }
  // A line without macros comes back as it was: its buffers are right already.
  if (expanded != rs.line.raw) {
    rs.line.buffer = expanded;
    upper_in_place(rs.line.buffer);
    rs.line.raw = std::move(expanded);
  }
  // A failed expansion may leave a shorter line; the cursor must stay inside it.
  rs.line.arg_cursor = std::min(rs.line.arg_cursor, rs.line.buffer.size());
}

bool next_command_line(RunState& rs) {
  for (;;) {
    bool end_of_file = read_line(rs);
    ++rs.diag.line_number;
    if (end_of_file) return true;
    split_line(rs);
    if (!is_blank_or_comment(rs)) return false;
  }
}

std::size_t skip_blanks(std::string_view line, std::size_t pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  return std::min(pos, line.size());
}

std::size_t skip_blanks(const RunState& rs, std::size_t pos) {
  return skip_blanks(std::string_view(rs.line.buffer), pos);
}

std::size_t cut_word(RunState& rs, std::size_t pos) {
  pos = std::min(pos, rs.line.buffer.size());
  std::size_t end = rs.line.buffer.find(' ', pos);
  if (end == std::string::npos) {
    rs.line.arg_end = NO_POSITION;
    return rs.line.buffer.size();
  }
  rs.line.arg_end = end;
  return end;
}

bool select_procedure(RunState& rs) {
  if (rs.line.procedure_found) {
    if (rs.line.command_seen) return true;
    rs.line.command_seen = true;
    return false;
  }
  rs.line.command_seen = true;
  rs.line.arg_cursor = skip_blanks(rs, rs.line.arg_cursor);
  std::size_t end = cut_word(rs, rs.line.arg_cursor);
  if (end == rs.line.arg_cursor) {
    report_error(rs, compose("%s name missing.", {"PROCEDURE"}));
    return false;
  }
  std::string_view name(rs.line.buffer.data() + rs.line.arg_cursor, end - rs.line.arg_cursor);
  if (name.substr(0, rs.run.procedure_name.size()) == rs.run.procedure_name) rs.line.procedure_found = true;
  return false;
}

void enter_command(RunState& rs) {
  rs.line.arg_cursor = std::min(rs.line.arg_cursor + rs.line.command_word.size(), rs.line.buffer.size());
  rs.line.command_seen = true;
}

bool is_blank_or_comment(const RunState& rs) {
  if (rs.line.arg_cursor >= rs.line.buffer.size()) return true;
  const char c = rs.line.buffer[rs.line.arg_cursor];
  return c == '*' || c == '#';
}

long take_position(RunState& rs) {
  const long position = rs.run.input_stream ? rs.run.input_stream->tell() : -1;
  if (position < 0) report_error(rs, "Internal error: ftell() failed.");
  return position;
}

bool set_position(RunState& rs, long position) {
  if (rs.run.input_stream && position >= 0 && rs.run.input_stream->seek(position)) return true;
  report_error(rs, "Internal error: fseek() failed.");
  return false;
}

}  // namespace trelk
