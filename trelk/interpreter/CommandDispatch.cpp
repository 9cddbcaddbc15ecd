#include "trelk/interpreter/CommandDispatch.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/Flags.h"
#include "trelk/core/RunState.h"
#include "trelk/interpreter/ControlCommands.h"
#include "trelk/interpreter/ExtensionRules.h"
#include "trelk/interpreter/MisreadWords.h"
#include "trelk/core/LineReader.h"
#include "trelk/planner/ClpSequence.h"
#include "trelk/planner/LinkFile.h"
#include "trelk/planner/Sections.h"
#include "trelk/planner/SourceCommands.h"

namespace trelk {

namespace {

// What a dispatched line does; true when the pass ends with it.
using Action = bool (*)(RunState&);

// One row of the dispatch table.
struct DispatchEntry {
  std::string_view word;
  Action action;
};

// Wraps a handler that never ends the pass.
template <void (*Handler)(RunState&)>
bool run(RunState& rs) {
  // Adapts a void handler to the Action signature at compile time, so the table needs no wrapper
  // object.
  Handler(rs);
  return false;
}

bool procedure_line(RunState& rs) {
  rs.line.arg_cursor += rs.line.command_word.size();
  return select_procedure(rs);
}

bool return_line(RunState& rs) {
  rs.line.arg_cursor += rs.line.command_word.size();
  return true;
}

bool file_line(RunState& rs) {
  handle_source_command(rs, false);
  return false;
}

bool file_block(RunState& rs) {
  // Must be set before the handler runs; the main loop clears it again after the next read, so it
  // covers this one line.
  rs.line.block_form = true;
  return file_line(rs);
}

bool lfile_line(RunState& rs) {
  handle_source_command(rs, true);
  return false;
}

bool lfile_block(RunState& rs) {
  rs.line.block_form = true;
  return lfile_line(rs);
}

bool endclp_block(RunState& rs) {
  // Lets end_clp_sequence skip the lines up to the closing brace when the group needs no compile.
  rs.line.clp_block_form = true;
  end_clp_sequence(rs);
  return false;
}

bool stray_endext(RunState& rs) {
  // define_extension_rule consumes the ENDEXT of a well-formed rule itself, so that one never gets
  // here.
  report_error(rs, compose("%s command without matching %s command.", {"ENDEXT", "EXT"}));
  return false;
}

bool misplaced_block_line(RunState& rs) {
  report_error(rs, compose("%s command invalid in this location.", {rs.line.command_word}));
  return false;
}

// FPATH, IPATH, OPATH and LPATH differ only in the list they set.
template <std::string ControlSettings::*List>
bool path_line(RunState& rs) {
  // The handler takes the list's name for its messages from command_word, so the member pointer is
  // all that differs.
  set_path_list(rs, rs.control.*List);
  return false;
}

// Compared in this order; a word found nowhere goes to the linker.
constexpr DispatchEntry DISPATCH_TABLE[] = {
    {"PROCEDURE", procedure_line},
    {"RETURN", return_line},
    {"SECTION", run<handle_section_command>},
    {"FILE", file_line},
    {"{FILE", file_block},
    {"LFILE", lfile_line},
    {"{LFILE", lfile_block},
    {"CLP", run<begin_clp_sequence>},
    {"ENDCLP", run<end_clp_sequence>},
    {"{ENDCLP", endclp_block},
    {"OBJECT", run<handle_object_command>},
    {"LIBRARY", run<handle_library_command>},
    {"SEARCH", run<handle_library_command>},
    {"ALLOCATE", run<handle_library_command>},
    {"EXT", run<define_extension_rule>},
    {"ENDEXT", stray_endext},
    {"DOS", misplaced_block_line},
    {"INC", misplaced_block_line},
    {"}", misplaced_block_line},
    {"FLAGS", run<handle_flags>},
    {"LINKER", run<handle_linker>},
    {"LINKMAP", run<handle_linkmap>},
    {"CLIPVER", run<handle_clipver>},
    {"CLIPTEMP", run<handle_cliptemp>},
    {"OBJDIR", run<handle_objdir>},
    {"OBJALT", run<handle_objalt>},
    {"FEXT", run<handle_fext>},
    {"IEXT", run<handle_iext>},
    {"LDIR", run<handle_ldir>},
    {"FPATH", path_line<&ControlSettings::fpath>},
    {"IPATH", path_line<&ControlSettings::ipath>},
    {"OPATH", path_line<&ControlSettings::opath>},
    {"LPATH", path_line<&ControlSettings::lpath>},
    {"OUTPUT", run<handle_output>},
};

// The words of the table, for the near misses of a word it does not hold.
constexpr auto DISPATCH_WORDS = [] {
  std::array<std::string_view, std::size(DISPATCH_TABLE)> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = DISPATCH_TABLE[i].word;
  return words;
}();

// The state every interpretation pass starts from.
void set_defaults(RunState& rs) {
  rs.line.pass = 2;
  rs.diag.control_phase = true;
  rs.control.objdir.clear();
  rs.control.ldir.clear();
  rs.control.output_name.clear();
  rs.control.fpath.clear();
  rs.control.ipath.clear();
  rs.control.opath.clear();
  rs.control.lpath.clear();
  rs.control.linkmap_text.clear();
  rs.control.clipver_text.clear();
  rs.control.cliptemp_drive.clear();
  rs.control.linker_name = "PLINK86";
  // As the line LINKER PLINK86 @$F$ leaves them.
  rs.control.linker_command = "PLINK86 @TRELKPER.LNK";
  rs.control.linker_names_linkfile = true;
  rs.control.linker_force_redirect = false;
  rs.control.linker_suppress_redirect = false;
  rs.control.flags_seen = rs.control.linker_seen = rs.control.linkmap_seen = rs.control.clipver_seen = rs.control.cliptemp_seen = false;
  rs.control.objdir_seen = rs.control.ldir_seen = rs.control.output_seen = rs.control.fext_seen = rs.control.iext_seen = false;
  rs.line.command_seen = false;
  rs.line.procedure_found = false;
  rs.diag.error_flag = false;
  rs.diag.line_number = 1;
  rs.clp.in_sequence = false;
  rs.clp.group_needs_compile = false;
  rs.clp.has_outside_member = false;
  rs.clp.member_count = 0;
  rs.clp.name.clear();
  rs.link.first_entry = true;
  rs.link.script_first_file.clear();
  rs.link.script_output = false;
  rs.planner.compile_needed = false;
  rs.clp.sources_copied = false;
  rs.planner.clipper_accepts_o = false;
  rs.flags.list_procedures = false;
  rs.flags.syntax_only = false;
  rs.flags.force_compile = false;
  rs.flags.quiet = false;
  rs.flags.assume_memvars = false;
  rs.flags.link_objects = true;
  rs.flags.redirect_compile = true;
  rs.flags.redirect_link = true;
  rs.flags.line_numbers = true;
  rs.planner.source_count = 1;
}

// The /P treatment of one line: nothing is dispatched.
void list_line(RunState& rs) {
  if (rs.line.command_seen && !rs.line.procedure_found) {
    rs.os.print("Command file  " + rs.run.command_file_name + "\n");
    rs.line.procedure_found = true;
  }
  if (rs.line.command_word == "PROCEDURE") {
    std::string_view text(rs.line.raw);
    // The clamp matters because substr throws when the start lies past the end; a short line
    // prints as empty.
    rs.os.print(std::string(text.substr(std::min(rs.line.arg_cursor, text.size()))) + "\n");
    rs.line.procedure_found = true;
  } else if (!is_blank_or_comment(rs)) {
    rs.line.command_seen = true;
  }
}

}  // namespace

bool dispatch_command(RunState& rs) {
  for (const DispatchEntry& entry : DISPATCH_TABLE)
    if (rs.line.command_word == entry.word) return entry.action(rs);
  const bool passed = pass_to_linker(rs);
  warn_if_misread(rs, passed, DISPATCH_WORDS);
  return false;
}

void interpret_commands(RunState& rs) {
  if (!rs.run.input_stream) return;
  set_defaults(rs);
  // Has to follow set_defaults, which would wipe the flags, and precede the tests of
  // list_procedures below.
  apply_command_line_flags(rs, false);
  // With no procedure named, execution starts at the top of the file. Listing mode leaves the mark
  // false because list_line uses it differently.
  if (rs.run.procedure_name.empty() && !rs.flags.list_procedures) rs.line.procedure_found = true;
  if (rs.flags.list_procedures)
    rs.os.print("\n--- Procedures found in " + rs.run.command_file_name + " ---\n");

  bool end_of_file = read_line(rs);
  while (!end_of_file) {
    split_line(rs);
    bool pass_ends = false;
    if (rs.flags.list_procedures) {
      list_line(rs);
    } else if (rs.line.procedure_found) {
      if (!is_blank_or_comment(rs)) pass_ends = dispatch_command(rs);
    } else if (rs.line.command_word == "PROCEDURE") {
      rs.line.arg_cursor += rs.line.command_word.size();
      pass_ends = select_procedure(rs);
    }
    // Leaves before the next read, so the line number is not advanced past the line that ended the
    // pass.
    if (pass_ends) break;
    end_of_file = read_line(rs);
    ++rs.diag.line_number;
    rs.line.block_form = false;
    rs.line.clp_block_form = false;
    // Inside a sequence the mark must survive from member to member, since end_clp_sequence tests
    // it to decide whether to date the group again.
    if (!rs.clp.in_sequence) rs.planner.alt_object_dir_active = false;
  }
  --rs.planner.source_count;
}

}  // namespace trelk
