#include "trelk/interpreter/ControlCommands.h"

#include <new>
#include <string>
#include <string_view>

#include "trelk/driver/Diagnostics.h"
#include "trelk/driver/Flags.h"
#include "trelk/driver/RunState.h"
#include "trelk/interpreter/LineReader.h"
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
  rs.arg_cursor = skip_blanks(rs, rs.arg_cursor);
  return true;
}

// The first word at arg_cursor, upper case; records the cut in arg_end.
std::string_view first_word(RunState& rs) {
  std::size_t end = cut_word(rs, rs.arg_cursor);
  return std::string_view(rs.line_buffer).substr(rs.arg_cursor, end - rs.arg_cursor);
}

// The same word as written, from the case-preserving copy of the line.
std::string_view first_word_as_written(RunState& rs) {
  std::size_t end = cut_word(rs, rs.arg_cursor);
  std::string_view raw(rs.raw_line);
  if (rs.arg_cursor >= raw.size()) return {};
  return raw.substr(rs.arg_cursor, end - rs.arg_cursor);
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
  field = first_word(rs).substr(0, MAX_TEXT);
  seen = true;
}

}  // namespace

void handle_flags(RunState& rs) {
  if (!begin(rs, &rs.flags_seen, true)) return;
  // A copy: the flag scanner may report, and reporting must not see a moving line.
  const std::string flags(rest_of(rs.line_buffer, rs.arg_cursor));
  apply_flags(rs, flags, false);
  rs.flags_seen = true;
}

void handle_linker(RunState& rs) {
  if (!begin(rs, &rs.linker_seen, true)) return;
  if (rs.linkmap_seen) {
    report_error(rs, compose("%s command must precede the %s command.", {rs.command_word, "LINKMAP"}));
    return;
  }
  rs.linker_command = rest_of(rs.line_buffer, rs.arg_cursor).substr(0, MAX_LINE);
  rs.linker_name = first_word(rs).substr(0, MAX_TEXT);
  rs.linker_seen = true;
  derive_linker_kind(rs);
  rs.linker_names_linkfile = rs.linkfile_named;
  rs.linker_force_redirect = rs.force_redirect;
  rs.linker_suppress_redirect = rs.suppress_redirect;
}

void handle_linkmap(RunState& rs) {
  if (!begin(rs, &rs.linkmap_seen, true)) return;
  rs.linkmap_text = rest_of(rs.raw_line, rs.arg_cursor).substr(0, MAX_TEXT);
  rs.linkmap_seen = true;
  if (rs.linker_kind == LINKER_KIND_PLINK86) {
    if (!rs.linkmap_text.empty()) write_link_text(rs, "MAP = " + rs.linkmap_text + "\n");
  } else {
    // The response file has a field for the map name only, not for options.
    std::size_t blank = rs.linkmap_text.find(' ');
    if (blank != std::string::npos) rs.linkmap_text.resize(blank);
  }
}

void handle_clipver(RunState& rs) {
  if (!begin(rs, &rs.clipver_seen, true)) return;
  rs.clipver_text = first_word_as_written(rs).substr(0, MAX_TEXT);
  rs.clipver_seen = true;
}

void handle_cliptemp(RunState& rs) {
  if (!begin(rs, &rs.cliptemp_seen, true)) return;
  rs.cliptemp_drive.clear();
  if (rs.arg_cursor < rs.raw_line.size()) rs.cliptemp_drive.push_back(rs.raw_line[rs.arg_cursor]);
  // Without a drive the command may be given again.
  if (!rs.cliptemp_drive.empty()) rs.cliptemp_seen = true;
}

void handle_objdir(RunState& rs) { set_directory(rs, rs.objdir, rs.objdir_seen); }

void handle_objalt(RunState& rs) {
  if (!begin(rs, nullptr, true)) return;
  ObjAltEntry entry;
  entry.object_dir = first_word(rs).substr(0, MAX_TEXT);
  if (rs.arg_end != NO_POSITION) {
    rs.arg_cursor = skip_blanks(rs, rs.arg_end + 1);
    std::string_view second = first_word(rs);
    // Blanks behind the first word are no second argument.
    if (!second.empty()) {
      entry.source_dir = second.substr(0, MAX_TEXT - 1);
      entry.source_dir.push_back('\\');
    }
  }
  entry.used_in_clp = false;
  try {
    rs.objalt_list.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    report_error(rs, "Internal error: Allocation error.");
  }
}

void handle_fext(RunState& rs) { set_extension(rs, rs.source_ext, rs.fext_seen, ".PRG"); }

void handle_iext(RunState& rs) { set_extension(rs, rs.include_ext, rs.iext_seen, ".H"); }

void handle_ldir(RunState& rs) { set_directory(rs, rs.ldir, rs.ldir_seen); }

void set_path_list(RunState& rs, std::string& list) {
  if (!begin(rs, nullptr, true)) return;
  std::string_view word = first_word(rs);
  if (word.empty() || word.front() != '+') {
    list = word.substr(0, MAX_TEXT);
    return;
  }
  std::string_view added = word.substr(1);
  if (!list.empty() && list.size() < MAX_TEXT && list.back() != ';' &&
      (added.empty() || added.front() != ';'))
    list.push_back(';');
  if (list.size() + added.size() > MAX_TEXT) {
    report_error(rs, compose("Combined length of %s path exceeds 254 characters.", {rs.command_word}));
    return;
  }
  list.append(added);
}

void handle_output(RunState& rs) {
  if (!begin(rs, &rs.output_seen, false)) return;
  rs.output_name = first_word(rs).substr(0, MAX_TEXT);
  rs.output_seen = true;
  // A script takes OUTPUT where it stands.
  if (script_kind(rs) && !rs.output_name.empty()) write_link_text(rs, "OUTPUT " + rs.output_name + "\n");
}

}  // namespace trelk
