#include "trelk/driver/FailureWatch.h"

#include <string>
#include <vector>

#include "platform/DosPath.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/planner/ControlPhase.h"

namespace trelk {

namespace {

constexpr const char* MARKER = ".\\TKDUMMY.TK$";

// Whether the interpreter sees the program file by this name where TRELK
// looks for it. A drive that TRELK's own drive map does not resolve, and,
// for an interpreter of COMMAND.COM's kind (on this host a wrapper such as an
// emulator, with mounts of its own), the root of the current drive may be
// other places to it: a program file there tells nothing.
bool seen_alike(RunState& rs, const std::string& name) {
  const platform::PathParts parts = platform::split_path(name);
  if (!parts.drive.empty()) return rs.os.directory_exists(parts.drive + "\\");
  const bool rooted = !parts.directory.empty() && (parts.directory.front() == '\\' || parts.directory.front() == '/');
  return !rooted || rs.os.interpreter_is_nt();
}

// The names the link file gives the program. A response file names it in
// its output field. A script names it by its OUTPUT line, else the linker
// takes the first FILE entry's name: here or beside that object, both are
// taken, since which one the linker writes is its own affair.
std::vector<std::string> program_names(const RunState& rs) {
  if (!script_kind(rs)) return {rs.control.output_name.empty() ? rs.planner.first_object_name : rs.control.output_name};
  if (rs.link.script_output) return {rs.control.output_name};
  const std::string& first = rs.link.script_first_file;
  const platform::PathParts parts = platform::split_path(first);
  if (parts.drive.empty() && parts.directory.empty()) return {first};
  return {parts.base, first};
}

}  // namespace

FailureWatch::FailureWatch(RunState& rs) : rs_(rs) {
  link_step_ = rs.flags.link_objects && !rs.flags.syntax_only;
  builtin_ = rs.os.interpreter_is_builtin();
  if (link_step_ && !builtin_) {
    for (const std::string& named : program_names(rs)) {
      if (named.empty() || !seen_alike(rs, named)) continue;
      // To a name without extension a DOS linker adds .EXE, or .COM when told
      // to make a tiny program (LINK /T, PLINK86 and BLINKER by their
      // commands); a host linker keeps the name as it stands.
      std::vector<std::string> names{named};
      if (platform::split_path(named).extension.empty()) names = {named + ".EXE", named + ".COM", named};
      for (const std::string& name : names) programs_.push_back({name, rs.os.find_first(name)});
    }
  }
  marker_before_ = rs.os.find_first(MARKER).has_value();
  // Only compile steps hold lines that raise the marker, so a run that only
  // links has no watch. Watching starts last: the checks above are not the
  // batch file's doing.
  if (rs.planner.compile_needed) watch_ = rs.os.watch_current_directory();
}

FailureWatch::~FailureWatch() {
  // Dropped now, the watch would make the run wait for the system to end it.
  if (!watch_) return;
  watch_->stop();
  rs_.run.ended_watch = std::move(watch_);
}

bool FailureWatch::build_failed(int exit_code, std::optional<bool> steps_raised) {
  // The batch file has ended: nothing later is its doing.
  if (watch_) watch_->stop();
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
  // A COMSPEC interpreter may answer 0 whatever its last program did: the
  // link worked only when it wrote one of the program files it can make.
  const ProgramFile* stale = nullptr;
  for (const ProgramFile& program : programs_) {
    if (platform::written_since(program.before, rs_.os.find_first(program.name))) return false;
    if (program.before && !stale) stale = &program;
  }
  if (stale) {
    emit_message(rs_, 0, compose("The link failed: %s was not written again.", {stale->name}));
    return true;
  }
  if (!programs_.empty()) {
    emit_message(rs_, 0, compose("The link failed: %s was not made.", {programs_.front().name}));
    return true;
  }
  return false;
}

}  // namespace trelk
