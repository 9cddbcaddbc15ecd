#include "trelk/interpreter/ControlCommands.h"

#include <new>
#include <string>
#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/Flags.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/core/NameList.h"
#include "trelk/planner/ControlPhase.h"
#include "trelk/planner/LinkFile.h"

namespace trelk {

namespace {

// The handler prologue: past the command word, the once-only and the
// control-phase tests, then onto the argument. False when the command is refused.
bool begin(RunState& rs, const bool* seen, bool control_only) {
  enter_command(rs);
  if (seen != nullptr && report_if_already_found(rs, *seen)) return false;
  if (control_only && report_if_out_of_sequence(rs)) return false;
  rs.line.arg_cursor = skip_blanks(rs, rs.line.arg_cursor);
  return true;
}

// The first word at arg_cursor, upper case; records the cut in arg_end.
std::string_view first_word(RunState& rs) {
  std::size_t end = cut_word(rs, rs.line.arg_cursor);
  return std::string_view(rs.line.buffer).substr(rs.line.arg_cursor, end - rs.line.arg_cursor);
}

// The same word as written, from the case-preserving copy of the line.
std::string_view first_word_as_written(RunState& rs) {
  std::size_t end = cut_word(rs, rs.line.arg_cursor);
  std::string_view raw(rs.line.raw);
  if (rs.line.arg_cursor >= raw.size()) return {};
  return raw.substr(rs.line.arg_cursor, end - rs.line.arg_cursor);
}

// The first name at arg_cursor, upper case: a word in which double quotes
// may hold blanks, the quotes dropped; records the cut in arg_end.
std::string first_name(RunState& rs) {
  std::size_t end = 0;
  std::string name = cut_quoted_word(rs.line.buffer, rs.line.arg_cursor, end);
  rs.line.arg_end = end < rs.line.buffer.size() ? end : NO_POSITION;
  return name;
}

// The rest of the line from arg_cursor in the given copy of it.
std::string_view rest_of(std::string_view line, std::size_t cursor) {
  return cursor < line.size() ? line.substr(cursor) : std::string_view();
}

// FEXT and IEXT: the first four characters of the word, or the default.
void set_extension(RunState& rs, std::string& field, bool& seen, std::string_view fallback) {
  if (!begin(rs, &seen, true)) return;
  field = first_word(rs).substr(0, MAX_EXTENSION);
  if (field.empty()) field = std::string(fallback);
  seen = true;
}

// OBJDIR and LDIR: one directory word.
void set_directory(RunState& rs, std::string& field, bool& seen) {
  if (!begin(rs, &seen, true)) return;
  field = first_name(rs).substr(0, MAX_TEXT);
  seen = true;
}

}  // namespace

void handle_flags(RunState& rs) {
  if (!begin(rs, &rs.control.flags_seen, true)) return;
  // A copy: the flag scanner may report, and reporting must not see a moving line.
  const std::string flags(rest_of(rs.line.buffer, rs.line.arg_cursor));
  apply_flags(rs, flags, false);
  rs.control.flags_seen = true;
}

void handle_linker(RunState& rs) {
  if (!begin(rs, &rs.control.linker_seen, true)) return;
  if (rs.control.linkmap_seen) {
    report_error(rs, compose("%s command must precede the %s command.", {rs.line.command_word, "LINKMAP"}));
    return;
  }
  rs.control.linker_command = rest_of(rs.line.buffer, rs.line.arg_cursor).substr(0, MAX_LINE);
  rs.control.linker_name = first_word(rs).substr(0, MAX_TEXT);
  rs.control.linker_seen = true;
  derive_linker_kind(rs);
  rs.control.linker_names_linkfile = rs.macro.linkfile_named;
  rs.control.linker_force_redirect = rs.macro.force_redirect;
  rs.control.linker_suppress_redirect = rs.macro.suppress_redirect;
}

void handle_linkmap(RunState& rs) {
  if (!begin(rs, &rs.control.linkmap_seen, true)) return;
  rs.control.linkmap_text = rest_of(rs.line.raw, rs.line.arg_cursor).substr(0, MAX_TEXT);
  rs.control.linkmap_seen = true;
  if (rs.planner.linker_kind == LINKER_KIND_PLINK86) {
    if (!rs.control.linkmap_text.empty()) write_link_text(rs, "MAP = " + rs.control.linkmap_text + "\n");
  } else {
    // The response file has a field for the map name only, not for options.
    std::size_t blank = rs.control.linkmap_text.find(' ');
    if (blank != std::string::npos) rs.control.linkmap_text.resize(blank);
  }
}

void handle_clipver(RunState& rs) {
  if (!begin(rs, &rs.control.clipver_seen, true)) return;
  rs.control.clipver_text = first_word_as_written(rs).substr(0, MAX_TEXT);
  rs.control.clipver_seen = true;
}

void handle_cliptemp(RunState& rs) {
  if (!begin(rs, &rs.control.cliptemp_seen, true)) return;
  rs.control.cliptemp_drive.clear();
  if (rs.line.arg_cursor < rs.line.raw.size()) rs.control.cliptemp_drive.push_back(rs.line.raw[rs.line.arg_cursor]);
  // Without a drive the command may be given again.
  if (!rs.control.cliptemp_drive.empty()) rs.control.cliptemp_seen = true;
}

void handle_objdir(RunState& rs) { set_directory(rs, rs.control.objdir, rs.control.objdir_seen); }

void handle_objalt(RunState& rs) {
  if (!begin(rs, nullptr, true)) return;
  ObjAltEntry entry;
  entry.object_dir = first_name(rs).substr(0, MAX_TEXT);
  if (rs.line.arg_end != NO_POSITION) {
    rs.line.arg_cursor = skip_blanks(rs, rs.line.arg_end + 1);
    std::string second = first_name(rs);
    // Blanks behind the first word are no second argument.
    if (!second.empty()) {
      entry.source_dir = second.substr(0, MAX_TEXT - 1);
      entry.source_dir.push_back('\\');
    }
  }
  entry.used_in_clp = false;
  try {
    rs.control.objalt_list.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    report_error(rs, "Internal error: Allocation error.");
  }
}

void handle_fext(RunState& rs) { set_extension(rs, rs.run.source_ext, rs.control.fext_seen, ".PRG"); }

void handle_iext(RunState& rs) { set_extension(rs, rs.run.include_ext, rs.control.iext_seen, ".H"); }

void handle_ldir(RunState& rs) { set_directory(rs, rs.control.ldir, rs.control.ldir_seen); }

void set_path_list(RunState& rs, std::string& list) {
  if (!begin(rs, nullptr, true)) return;
  // The quotes are gone before the "+" is looked at: +"C:\A B" adds, and so does "+C:\A B".
  const std::string name = first_name(rs);
  std::string_view word = name;
  if (word.empty() || word.front() != '+') {
    list = word.substr(0, MAX_TEXT);
    return;
  }
  std::string_view added = word.substr(1);
  if (!list.empty() && list.size() < MAX_TEXT && list.back() != ';' &&
      (added.empty() || added.front() != ';'))
    list.push_back(';');
  if (list.size() + added.size() > MAX_TEXT) {
    report_error(rs, compose("Combined length of %s path exceeds 254 characters.", {rs.line.command_word}));
    return;
  }
  list.append(added);
}

void handle_output(RunState& rs) {
  if (!begin(rs, &rs.control.output_seen, false)) return;
  rs.control.output_name = first_word(rs).substr(0, MAX_TEXT);
  rs.control.output_seen = true;
  // A script takes OUTPUT where it stands.
  if (script_kind(rs) && !rs.control.output_name.empty()) {
    write_link_text(rs, "OUTPUT " + rs.control.output_name + "\n");
    rs.link.script_output = true;
  }
}

}  // namespace trelk
