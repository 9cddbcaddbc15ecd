#include "trelk/interpreter/CommandDispatch.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "trelk/driver/Diagnostics.h"
#include "trelk/driver/Flags.h"
#include "trelk/driver/RunState.h"
#include "trelk/interpreter/ControlCommands.h"
#include "trelk/interpreter/ExtensionRules.h"
#include "trelk/interpreter/LineReader.h"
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
  Handler(rs);
  return false;
}

bool procedure_line(RunState& rs) {
  rs.arg_cursor += rs.command_word.size();
  return select_procedure(rs);
}

bool return_line(RunState& rs) {
  rs.arg_cursor += rs.command_word.size();
  return true;
}

bool file_line(RunState& rs) {
  handle_source_command(rs, false);
  return false;
}

bool file_block(RunState& rs) {
  rs.block_form = true;
  return file_line(rs);
}

bool lfile_line(RunState& rs) {
  handle_source_command(rs, true);
  return false;
}

bool lfile_block(RunState& rs) {
  rs.block_form = true;
  return lfile_line(rs);
}

bool endclp_block(RunState& rs) {
  rs.clp_block_form = true;
  end_clp_sequence(rs);
  return false;
}

bool stray_endext(RunState& rs) {
  report_error(rs, compose("%s command without matching %s command.", {"ENDEXT", "EXT"}));
  return false;
}

bool misplaced_block_line(RunState& rs) {
  report_error(rs, compose("%s command invalid in this location.", {rs.command_word}));
  return false;
}

// FPATH, IPATH, OPATH and LPATH differ only in the list they set.
template <std::string RunState::*List>
bool path_line(RunState& rs) {
  set_path_list(rs, rs.*List);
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
    {"FPATH", path_line<&RunState::fpath>},
    {"IPATH", path_line<&RunState::ipath>},
    {"OPATH", path_line<&RunState::opath>},
    {"LPATH", path_line<&RunState::lpath>},
    {"OUTPUT", run<handle_output>},
};

// The state every interpretation pass starts from.
void set_defaults(RunState& rs) {
  rs.pass = 2;
  rs.control_phase = true;
  rs.objdir.clear();
  rs.ldir.clear();
  rs.output_name.clear();
  rs.fpath.clear();
  rs.ipath.clear();
  rs.opath.clear();
  rs.lpath.clear();
  rs.linkmap_text.clear();
  rs.clipver_text.clear();
  rs.cliptemp_drive.clear();
  rs.linker_name = "PLINK86";
  // As the line LINKER PLINK86 @$F$ leaves them.
  rs.linker_command = "PLINK86 @TRELKPER.LNK";
  rs.linker_names_linkfile = true;
  rs.linker_force_redirect = false;
  rs.linker_suppress_redirect = false;
  rs.flags_seen = rs.linker_seen = rs.linkmap_seen = rs.clipver_seen = rs.cliptemp_seen = false;
  rs.objdir_seen = rs.ldir_seen = rs.output_seen = rs.fext_seen = rs.iext_seen = false;
  rs.command_seen = false;
  rs.procedure_found = false;
  rs.error_flag = false;
  rs.line_number = 1;
  rs.in_clp_sequence = false;
  rs.group_needs_compile = false;
  rs.has_outside_member = false;
  rs.member_count = 0;
  rs.clp_name.clear();
  rs.first_link_entry = true;
  rs.compile_needed = false;
  rs.sources_copied = false;
  rs.clipper_accepts_o = false;
  rs.list_procedures = false;
  rs.syntax_only = false;
  rs.force_compile = false;
  rs.quiet = false;
  rs.assume_memvars = false;
  rs.link_objects = true;
  rs.redirect_compile = true;
  rs.redirect_link = true;
  rs.line_numbers = true;
  rs.source_count = 1;
}

// The /P treatment of one line: nothing is dispatched.
void list_line(RunState& rs) {
  if (rs.command_seen && !rs.procedure_found) {
    rs.os.print("Command file  " + rs.command_file_name + "\n");
    rs.procedure_found = true;
  }
  if (rs.command_word == "PROCEDURE") {
    std::string_view text(rs.raw_line);
    rs.os.print(std::string(text.substr(std::min(rs.arg_cursor, text.size()))) + "\n");
    rs.procedure_found = true;
  } else if (!is_blank_or_comment(rs)) {
    rs.command_seen = true;
  }
}

}  // namespace

bool dispatch_command(RunState& rs) {
  for (const DispatchEntry& entry : DISPATCH_TABLE)
    if (rs.command_word == entry.word) return entry.action(rs);
  pass_to_linker(rs);
  return false;
}

void interpret_commands(RunState& rs) {
  if (!rs.input_stream) return;
  set_defaults(rs);
  apply_command_line_flags(rs, false);
  if (rs.procedure_name.empty() && !rs.list_procedures) rs.procedure_found = true;
  if (rs.list_procedures)
    rs.os.print("\n--- Procedures found in " + rs.command_file_name + " ---\n");

  bool end_of_file = read_line(rs);
  while (!end_of_file) {
    split_line(rs);
    bool pass_ends = false;
    if (rs.list_procedures) {
      list_line(rs);
    } else if (rs.procedure_found) {
      if (!is_blank_or_comment(rs)) pass_ends = dispatch_command(rs);
    } else if (rs.command_word == "PROCEDURE") {
      rs.arg_cursor += rs.command_word.size();
      pass_ends = select_procedure(rs);
    }
    if (pass_ends) break;
    end_of_file = read_line(rs);
    ++rs.line_number;
    rs.block_form = false;
    rs.clp_block_form = false;
    if (!rs.in_clp_sequence) rs.alt_object_dir_active = false;
  }
  --rs.source_count;
}

}  // namespace trelk
