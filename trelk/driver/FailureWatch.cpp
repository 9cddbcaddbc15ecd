#include "trelk/driver/FailureWatch.h"

#include <string>

#include "platform/DosPath.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace trelk {

namespace {

constexpr const char* MARKER = ".\\TKDUMMY.TK$";

// Whether a file that stood at before was written again by the run: by the
// host's full-precision time where both stamps have it (a link within the
// same two-second slot shows), else by the DOS words.
bool written_again(const std::optional<platform::FileStamp>& before, const std::optional<platform::FileStamp>& after) {
  if (!after) return false;
  if (!before) return true;
  if (after->written_ns && before->written_ns) return *after->written_ns != *before->written_ns;
  return *after != *before;
}

}  // namespace

FailureWatch::FailureWatch(RunState& rs) : rs_(rs) {
  link_step_ = rs.flags.link_objects && !rs.flags.syntax_only;
  builtin_ = rs.os.interpreter_is_builtin();
  nt_ = !builtin_ && rs.os.interpreter_is_nt();
  if (link_step_ && !builtin_) {
    const std::string& named = rs.control.output_name.empty() ? rs.planner.first_object_name : rs.control.output_name;
    if (!named.empty()) {
      // DOS linkers add .EXE to a name without extension; host linkers keep the name.
      std::vector<std::string> names{named};
      if (platform::split_path(named).extension.empty()) names.insert(names.begin(), named + ".EXE");
      for (const std::string& name : names) programs_.push_back({name, rs.os.find_first(name)});
    }
  }
  marker_before_ = rs.os.find_first(MARKER).has_value();
  // Only compile steps hold lines that raise the marker; a watch costs the
  // process a wait when it ends (a kernel grace period), so a run that only
  // links has none. Watching starts last: the checks above are not the batch
  // file's doing.
  if (rs.planner.compile_needed) watch_ = rs.os.watch_current_directory();
}

bool FailureWatch::build_failed(int exit_code, std::optional<bool> steps_raised) {
  std::optional<bool> raised = watch_ ? watch_->appeared("TKDUMMY.TK$") : std::optional<bool>(false);
  // The interpreter's word on its steps decides where the watch cannot, and
  // a marker the watch saw (a program may make it itself) counts as well.
  if (steps_raised) raised = *steps_raised || raised.value_or(false);
  if (!raised) {
    // Blind: only a marker still there (/S erases none) can be seen now.
    emit_message(rs_, 0, "Unable to watch for the error marker: a failed compile may not show in the exit status.");
    raised = rs_.os.find_first(MARKER).has_value();
  }
  // A failing step copies the marker source onto the marker: without it no
  // failure could show.
  if (rs_.planner.compile_needed && !rs_.os.find_first(".\\TKDUMM.TK$")) {
    emit_message(rs_, 0, "The marker source TKDUMM.TK$ was removed while the batch file ran: a failed compile step may not show.");
    raised = true;
  }
  compile_failed_ = *raised || marker_before_;
  if (compile_failed_) return true;
  if (!link_step_) return false;
  // The batch file says nothing of a failed link but what the linker wrote
  // (often into TRELK.OUT): the run says it.
  if (exit_code != 0) {
    emit_message(rs_, 0, compose("The link failed (exit status %d).", {std::to_string(exit_code)}));
    return true;
  }
  bool any_there = false;
  for (const ProgramFile& program : programs_) {
    const std::optional<platform::FileStamp> after = rs_.os.find_first(program.name);
    if (program.before && !written_again(program.before, after)) {
      emit_message(rs_, 0, compose("The link failed: %s was not written again.", {program.name}));
      return true;
    }
    any_there = any_there || after.has_value();
  }
  // cmd.exe answers 0 whatever its last program did: a first link that
  // failed leaves no program file at all.
  if (nt_ && !programs_.empty() && !any_there) {
    emit_message(rs_, 0, compose("The link failed: %s was not made.", {programs_.front().name}));
    return true;
  }
  return false;
}

}  // namespace trelk
