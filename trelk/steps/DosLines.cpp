#include "trelk/steps/DosLines.h"

#include <memory>
#include <string>

#include "platform/DosPath.h"
#include "platform/TextReader.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/core/NameParts.h"
#include "trelk/core/MacroExpansion.h"
#include "trelk/steps/ErrorMarker.h"
#include "trelk/steps/MacroText.h"

namespace trelk {

namespace {

// How the * macro spells ERRORLEVEL, and what write_dos_line recognises its line by.
constexpr std::string_view STAR_WORD = "eRrOrLeVeL";
// What the * macro writes, and what write_dos_line recognises it by.
constexpr std::string_view STAR_PREFIX = "If eRrOrLeVeL ";

// The four name parts the F macro draws from.
struct FileParts {
  std::string dir;
  std::string name;
  std::string ext;
  // For the step of a CLP sequence, ext is .CLP and this is the extension of its sources.
  std::string seq_ext;
};

// Opens the member list of the CLP sequence being compiled; reports when
// neither the sequence's own file nor the work file can be opened. This is
// no macro error: the expansion goes on.
std::unique_ptr<platform::TextReader> open_clp_member_list(RunState& rs) {
  auto list = rs.os.open_read(".\\" + rs.clp.name + ".CLP");
  if (!list) list = rs.os.open_read(".\\TRELKPER.CLP");
  if (!list) report_error(rs, "Unable to open .CLP file.");
  return list;
}

// Reads one member line without its line end; false at the end of the list.
// A line longer than any member name can be is cut, not stored whole.
bool read_member_line(platform::TextReader& list, std::string& line) {
  line.clear();
  int c = list.get();
  // Only an end of file before any character ends the list: an empty line still counts as a member
  // line, and so does a last line without a line end.
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (line.size() < MAX_TEXT) line.push_back(static_cast<char>(c));
    c = list.get();
  }
  return true;
}

// The options of one F macro as read so far.
struct FileOptions {
  bool letter_seen = false;  // any of P, N, E, C
  bool list_form = false;
  char separator = 0;
  bool want_path = false;
  bool want_name = false;
  bool want_seq_ext = false;  // C after E (or alone) in the list form
  bool want_ext = false;      // E or C given in the list form
};

// The list form: one entry per member, joined by the separator.
void append_member_list(RunState& rs, platform::TextReader& list, const FileOptions& opt,
                        const std::string& seq_ext) {
  std::string line;
  bool first = true;
  while (rs.macro.value.size() < MAX_LINE && read_member_line(list, line)) {
    if (!first) append_macro_value(rs.macro, std::string_view(&opt.separator, 1));
    first = false;
    NameParts member = split_name(line);
    std::string entry;
    if (!opt.letter_seen) {
      entry = member.drive + member.directory + member.base + member.extension;
    } else {
      if (opt.want_path) entry += member.drive + member.directory;
      if (opt.want_name) entry += member.base;
      if (opt.want_ext) entry += opt.want_seq_ext ? seq_ext : member.extension;
    }
    append_macro_value(rs.macro, path_for_line(rs, entry));
  }
}

// A DOS line that starts a batch file by name hands the batch file over to
// it for good: DOS never comes back, and the lines behind it never run.
void warn_if_batch_without_call(RunState& rs, std::string_view text) {
  const std::string_view program = text.substr(0, text.find_first_of(" <>|"));
  if (program.size() < 5) return;
  std::string upper(program);
  for (char& c : upper) c = platform::dos_upper(c);
  if (!upper.ends_with(".BAT")) return;
  emit_warning(rs, std::string(program) + " is started without CALL: the batch file goes on in it and never comes back, "
                   "so nothing after this line runs; write CALL " + std::string(program) + ".");
}

}  // namespace

void write_dos_line(RunState& rs) {
  std::size_t start = rs.line.arg_cursor + rs.line.command_word.size();
  if (start > rs.line.raw.size()) start = rs.line.raw.size();
  start = skip_blanks(rs.line.raw, start);
  std::string_view text = std::string_view(rs.line.raw).substr(start);
  if (rs.macro.star_used && text.substr(0, STAR_PREFIX.size()) != STAR_PREFIX) {
    report_macro_error(rs, "Macro error.  The * macro must be the only data on the line.");
    return;
  }
  if (!rs.run.batch_stream) return;
  warn_if_batch_without_call(rs, text);
  // The line stays one line until here, where no value can add one: an NT
  // interpreter's marker takes three, each with a label of its own.
  if (rs.macro.star_used && rs.os.interpreter_is_nt()) {
    rs.run.batch_stream->write(error_marker_lines(rs, STAR_WORD, rs.macro.star_level) + "\n");
    return;
  }
  rs.run.batch_stream->write(text);
  if (rs.macro.force_redirect || (rs.flags.redirect_compile && !rs.macro.suppress_redirect))
    rs.run.batch_stream->write(" >>.\\TRELK.OUT");
  rs.run.batch_stream->write("\n");
}

void evaluate_star_macro(RunState& rs) {
  rs.macro.value.clear();
  ++rs.macro.cursor;
  if (rs.line.command_word != "DOS") {
    report_macro_error(rs, "Macro error.  The * macro is not valid with this command.");
    return;
  }
  long n = 1;
  if (!read_macro_number(rs, "Macro error.  Characters inside the * macro must be numeric.", n)) return;
  if (n < 1 || n > 255) {
    report_macro_error(rs, "Macro error.  ERRORLEVEL number out of range.");
    return;
  }
  rs.macro.value = dos_error_marker_line(STAR_WORD, n);
  rs.macro.star_level = n;
  rs.macro.suppress_redirect = true;
  rs.macro.force_redirect = false;
  rs.macro.star_used = true;
  rs.macro.stop_expansion = true;
}

// Adds no text to the line. The two flags are set as opposites, so the last of several such macros
// decides.
void evaluate_redirect_macro(RunState& rs) {
  bool force = macro_char(rs.macro) == '>';
  rs.macro.value.clear();
  rs.macro.force_redirect = force;
  rs.macro.suppress_redirect = !force;
  ++rs.macro.cursor;
}

void evaluate_file_macro(RunState& rs) {
  rs.macro.value.clear();
  if (rs.line.command_word != "DOS" && rs.line.command_word != "LINKER") {
    report_macro_error(rs, "Macro error.  The $F$ macro is not valid with current command.");
    return;
  }
  rs.macro.linkfile_named = true;
  FileParts parts;
  if (rs.line.command_word == "LINKER") {
    parts = {"", "TRELKPER", ".LNK", ".LNK"};
  } else {
    parts = {rs.step.dir, rs.step.name, rs.step.ext, rs.step.clp_ext};
  }
  ++rs.macro.cursor;
  FileOptions opt;
  for (;;) {
    int c = macro_char_upper(rs.macro);
    if (c < 0 || c == '$') break;
    switch (c) {
      case '*':
        if (opt.letter_seen) {
          report_macro_error(rs, "Macro error.  * must be the first character after $F");
          return;
        }
        ++rs.macro.cursor;
        if (macro_char(rs.macro) < 0) {
          report_macro_error(rs, "Macro error.  Filename separator missing.");
          return;
        }
        if (rs.clp.in_sequence) {
          opt.list_form = true;
          opt.separator = rs.macro.text[rs.macro.cursor];
        }
        break;
      case '1':
        if (opt.letter_seen) {
          report_macro_error(rs, "Macro error.  1 must be the first character after $F");
          return;
        }
        if (rs.clp.in_sequence) {
          if (auto list = open_clp_member_list(rs)) {
            std::string line;
            read_member_line(*list, line);
            NameParts first = split_name(line);
            parts = {first.drive + first.directory, first.base, first.extension, first.extension};
          }
        }
        break;
      case 'P':
      case 'N':
      case 'E':
      case 'C':
        opt.letter_seen = true;
        if (opt.list_form) {
          if (c == 'P') opt.want_path = true;
          if (c == 'N') opt.want_name = true;
          if (c == 'E' || c == 'C') {
            opt.want_ext = true;
            opt.want_seq_ext = c == 'C';
          }
        } else if (c == 'P') {
          append_macro_value(rs.macro, parts.dir);
        } else if (c == 'N') {
          append_macro_value(rs.macro, parts.name);
        } else if (c == 'E') {
          append_macro_value(rs.macro, parts.ext);
        } else {
          append_macro_value(rs.macro, rs.clp.in_sequence ? parts.seq_ext : parts.ext);
        }
        break;
      default:
        report_macro_error(rs, "Macro error.  Invalid character.");
        break;
    }
    ++rs.macro.cursor;
  }
  if (opt.list_form) {
    if (auto list = open_clp_member_list(rs)) {
      append_member_list(rs, *list, opt, parts.seq_ext);
      return;
    }
  }
  if (macro_char(rs.macro) == '$' && !opt.letter_seen) {
    append_macro_value(rs.macro, parts.dir);
    append_macro_value(rs.macro, parts.name);
    append_macro_value(rs.macro, parts.ext);
  }
  // The single form is one name, however its parts were chosen.
  if (!rs.macro.failed) rs.macro.value = path_for_line(rs, rs.macro.value);
}

}  // namespace trelk
