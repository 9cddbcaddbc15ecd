#include "trelk/planner/ClpSequence.h"

#include <string>

#include "trelk/driver/Diagnostics.h"
#include "trelk/driver/RunState.h"
#include "trelk/interpreter/LineReader.h"
#include "trelk/planner/ControlPhase.h"
#include "trelk/planner/FileLocator.h"
#include "trelk/planner/LinkFile.h"
#include "trelk/steps/CompileStep.h"

namespace trelk {

namespace {

// The work file every sequence writes its member list into.
constexpr const char* WORK_FILE = ".\\TRELKPER.CLP";

// Returns to the state outside any sequence; the work file, if still open, is closed.
void leave_sequence(RunState& rs) {
  if (rs.clp_work_stream) {
    rs.clp_work_stream->close();
    rs.clp_work_stream.reset();
  }
  rs.clp_pass = CLP_PASS_SCAN;
  rs.member_count = 0;
  rs.has_outside_member = false;
  rs.group_needs_compile = false;
  rs.alt_object_dir_active = false;
  rs.in_clp_sequence = false;
}

// An up-to-date group's {ENDCLP block: its DOS lines are not needed.
void skip_endclp_block(RunState& rs) {
  for (;;) {
    if (next_command_line(rs)) return;
    if (rs.command_word == "}") return;
    if (rs.command_word == "DOS") continue;
    report_error(rs, compose("Invalid command.  Expecting %s.", {"}"}));
  }
}

}  // namespace

void begin_clp_sequence(RunState& rs) {
  rs.command_seen = true;
  if (rs.control_phase) close_control_phase(rs);

  // A CLP inside an open sequence must not disturb the open one's start, its
  // saved compile state or its OBJALT marks: the rereadings depend on them.
  if (rs.in_clp_sequence) {
    if (rs.clp_pass == CLP_PASS_SCAN)
      report_error(rs, compose("%s command cannot be nested.", {"CLP"}));
    return;
  }

  rs.clp_start_line = rs.line_number;
  rs.compile_needed_before_clp = rs.compile_needed;
  for (ObjAltEntry& entry : rs.objalt_list) entry.used_in_clp = false;

  const long position = take_position(rs);
  if (position < 0) return;
  rs.clp_start_position = position;

  enter_command(rs);
  rs.arg_cursor = skip_blanks(rs, rs.arg_cursor);
  const std::size_t end = cut_word(rs, rs.arg_cursor);
  const std::string argument = rs.line_buffer.substr(rs.arg_cursor, end - rs.arg_cursor);
  const NameParts parts = split_name(argument);
  rs.clp_name = parts.base;
  rs.clp_ext = parts.extension.empty() ? rs.source_ext : parts.extension;

  // A name without a base part (a bare directory) would make ".CLP" and ".OBJ".
  if (argument.empty() || parts.base.empty()) {
    report_error(rs, compose("%s filename missing.", {"CLP"}));
    return;
  }

  rs.clp_work_stream = rs.os.create(WORK_FILE);
  if (!rs.clp_work_stream) {
    report_error(rs, "Unable to open temporary file TRELKPER.CLP");
    return;
  }
  rs.in_clp_sequence = true;
  rs.group_needs_compile = false;
  rs.has_outside_member = false;
  rs.member_count = 0;
}

void end_clp_sequence(RunState& rs) {
  rs.command_seen = true;

  // The copy lines are written; the group's compile step follows them.
  if (rs.clp_pass == CLP_PASS_COPY) {
    rs.clp_pass = CLP_PASS_SCAN;
    compile_step(rs, ".\\", rs.clp_name, rs.clp_ext);
    leave_sequence(rs);
    rs.sources_copied = true;
    return;
  }

  if (rs.control_phase) close_control_phase(rs);
  if (!rs.in_clp_sequence) {
    report_error(rs, compose("%s without %s.", {rs.command_word, "CLP"}));
    return;
  }
  enter_command(rs);

  if (rs.clp_pass == CLP_PASS_SCAN) {
    if (rs.clp_work_stream) {
      rs.clp_work_stream->close();
      rs.clp_work_stream.reset();
    }
    if (rs.member_count == 0) {
      report_error(rs, compose("No source commands found in %s...%s sequence.",
                               {"CLP", rs.command_word}));
      leave_sequence(rs);
      return;
    }

    // An OBJALT directory held a member: the whole group's object lives in
    // that entry's directory, so the members are dated against it again.
    if (rs.alt_object_dir_active) {
      rs.alt_object_dir = rs.objdir;
      for (const ObjAltEntry& entry : rs.objalt_list) {
        if (entry.used_in_clp) {
          rs.alt_object_dir = entry.object_dir;
          break;
        }
      }
      rs.compile_needed = rs.compile_needed_before_clp;
      rs.group_needs_compile = false;
      rs.clp_pass = CLP_PASS_RECHECK;
      if (!set_position(rs, rs.clp_start_position)) {
        leave_sequence(rs);
        return;
      }
      rs.line_number = rs.clp_start_line;
      return;
    }
  }

  if (rs.group_needs_compile || rs.force_compile) {
    const std::string name = rs.clp_name + ".CLP";
    const std::string target = ".\\" + name;
    rs.os.remove(target);  // rename never overwrites; a missing file is fine
    if (!rs.os.rename(WORK_FILE, target)) {
      report_error(rs, compose("Unable to rename temporary file TRELKPER.CLP to %s", {name}));
      leave_sequence(rs);
      return;
    }
    rs.clp_file_list.push_back(ClpFile{name});

    if (rs.has_outside_member) {
      rs.clp_pass = CLP_PASS_COPY;
      if (!set_position(rs, rs.clp_start_position)) {
        leave_sequence(rs);
        return;
      }
      write_object_entry(rs, rs.clp_name, false, ".OBJ");
      rs.line_number = rs.clp_start_line;
      return;
    }
    compile_step(rs, ".\\", rs.clp_name, rs.clp_ext);
  } else if (rs.clp_block_form) {
    skip_endclp_block(rs);
  }

  write_object_entry(rs, rs.clp_name, false, ".OBJ");
  leave_sequence(rs);
}

}  // namespace trelk
