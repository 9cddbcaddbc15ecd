#include "trelk/planner/ClpSequence.h"

#include <string>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/JournalKey.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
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
  if (rs.clp.work_stream) {
    rs.clp.work_stream->close();
    rs.clp.work_stream.reset();
  }
  rs.clp.pass = CLP_PASS_SCAN;
  rs.clp.member_count = 0;
  rs.clp.has_outside_member = false;
  rs.clp.group_needs_compile = false;
  rs.planner.alt_object_dir_active = false;
  rs.clp.in_sequence = false;
}

// An up-to-date group's {ENDCLP block: its DOS lines are not needed.
void skip_endclp_block(RunState& rs) {
  for (;;) {
    if (next_command_line(rs)) return;
    if (rs.line.command_word == "}") return;
    if (rs.line.command_word == "DOS") continue;
    report_error(rs, compose("Invalid command.  Expecting %s.", {"}"}));
  }
}

}  // namespace

void begin_clp_sequence(RunState& rs) {
  rs.line.command_seen = true;
  if (rs.diag.control_phase) close_control_phase(rs);

  // A CLP inside an open sequence must not disturb the open one's start, its
  // saved compile state or its OBJALT marks: the rereadings depend on them.
  if (rs.clp.in_sequence) {
    if (rs.clp.pass == CLP_PASS_SCAN)
      report_error(rs, compose("%s command cannot be nested.", {"CLP"}));
    return;
  }

  rs.clp.start_line = rs.diag.line_number;
  rs.clp.compile_needed_before = rs.planner.compile_needed;
  for (ObjAltEntry& entry : rs.control.objalt_list) entry.used_in_clp = false;

  const long position = take_position(rs);
  if (position < 0) return;
  rs.clp.start_position = position;

  enter_command(rs);
  rs.line.arg_cursor = skip_blanks(rs, rs.line.arg_cursor);
  const std::size_t end = cut_word(rs, rs.line.arg_cursor);
  const std::string argument = rs.line.buffer.substr(rs.line.arg_cursor, end - rs.line.arg_cursor);
  const NameParts parts = split_name(argument);
  rs.clp.name = parts.base;
  rs.clp.ext = parts.extension.empty() ? rs.run.source_ext : parts.extension;

  // A name without a base part (a bare directory) would make ".CLP" and ".OBJ".
  if (argument.empty() || parts.base.empty()) {
    report_error(rs, compose("%s filename missing.", {"CLP"}));
    return;
  }

  rs.clp.work_stream = rs.os.create(WORK_FILE);
  if (!rs.clp.work_stream) {
    report_error(rs, "Unable to open temporary file TRELKPER.CLP");
    return;
  }
  rs.clp.in_sequence = true;
  rs.clp.group_needs_compile = false;
  rs.planner.group_cause.clear();
  rs.clp.has_outside_member = false;
  rs.clp.member_count = 0;
}

void end_clp_sequence(RunState& rs) {
  rs.line.command_seen = true;

  // The copy lines are written; the group's compile step follows them.
  if (rs.clp.pass == CLP_PASS_COPY) {
    rs.clp.pass = CLP_PASS_SCAN;
    compile_step(rs, ".\\", rs.clp.name, rs.clp.ext);
    leave_sequence(rs);
    rs.clp.sources_copied = true;
    return;
  }

  if (rs.diag.control_phase) close_control_phase(rs);
  if (!rs.clp.in_sequence) {
    report_error(rs, compose("%s without %s.", {rs.line.command_word, "CLP"}));
    return;
  }
  enter_command(rs);

  if (rs.clp.pass == CLP_PASS_SCAN) {
    if (rs.clp.work_stream) {
      const bool stored = rs.clp.work_stream->close();
      const std::string reason = rs.clp.work_stream->failure_reason();
      rs.clp.work_stream.reset();
      // A member list cut short would have Clipper compile part of the group.
      if (!stored) {
        report_error(rs, "Internal error: Unable to write temporary file TRELKPER.CLP");
        emit_reason(rs, reason);
        leave_sequence(rs);
        return;
      }
    }
    if (rs.clp.member_count == 0) {
      report_error(rs, compose("No source commands found in %s...%s sequence.",
                               {"CLP", rs.line.command_word}));
      leave_sequence(rs);
      return;
    }

    // An OBJALT directory held a member: the whole group's object lives in
    // that entry's directory, so the members are dated against it again.
    if (rs.planner.alt_object_dir_active) {
      rs.planner.alt_object_dir = rs.control.objdir;
      for (const ObjAltEntry& entry : rs.control.objalt_list) {
        if (entry.used_in_clp) {
          rs.planner.alt_object_dir = entry.object_dir;
          break;
        }
      }
      rs.planner.compile_needed = rs.clp.compile_needed_before;
      rs.clp.group_needs_compile = false;
      rs.planner.group_cause.clear();
      rs.clp.pass = CLP_PASS_RECHECK;
      if (!set_position(rs, rs.clp.start_position)) {
        leave_sequence(rs);
        return;
      }
      rs.diag.line_number = rs.clp.start_line;
      return;
    }
  }

  if (rs.clp.group_needs_compile || rs.flags.force_compile) {
    const std::string name = rs.clp.name + ".CLP";
    const std::string target = ".\\" + name;
    // A link of the name holds nothing of the user's: it goes, dangling or not.
    // A file TRELK did not make (the journal knows its own) is the user's own
    // CLP file: it is never replaced, and nothing is run.
    bool made = rs.clp.made_earlier.count(journal_key(name)) != 0;
    for (const ClpFile& file : rs.clp.file_list) made = made || file.file_name == name;
    if (!rs.os.remove_link(target) && !made && stamp_of(rs, target)) {
      report_error(rs, compose("%s is not a file TRELK made: it is left as it is, and nothing was run.", {name}));
      leave_sequence(rs);
      return;
    }
    rs.os.remove(target);  // rename never overwrites; a missing file is fine
    if (!rs.os.rename(WORK_FILE, target)) {
      report_error(rs, compose("Unable to rename temporary file TRELKPER.CLP to %s", {name}));
      leave_sequence(rs);
      return;
    }
    rs.clp.file_list.push_back(ClpFile{name});
    if (rs.run.explain) {
      const std::string& cause = rs.planner.group_cause.empty() ? "/C forces every source" : rs.planner.group_cause;
      rs.planner.compile_causes.push_back(name + " is compiled: " + cause + ".");
    }

    if (rs.clp.has_outside_member) {
      rs.clp.pass = CLP_PASS_COPY;
      if (!set_position(rs, rs.clp.start_position)) {
        leave_sequence(rs);
        return;
      }
      write_object_entry(rs, rs.clp.name, false, ".OBJ");
      rs.diag.line_number = rs.clp.start_line;
      return;
    }
    compile_step(rs, ".\\", rs.clp.name, rs.clp.ext);
  } else if (rs.line.clp_block_form) {
    skip_endclp_block(rs);
  }

  write_object_entry(rs, rs.clp.name, false, ".OBJ");
  leave_sequence(rs);
}

}  // namespace trelk
