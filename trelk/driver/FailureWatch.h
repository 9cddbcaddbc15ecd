#pragma once
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CreationWatch.h"
#include "platform/FileStamp.h"

namespace trelk {

struct RunState;

// Tells from one run of the batch file, which stays exactly as it is written,
// whether the build failed, so that the exit status can say so:
// - a compile step raised the error marker: TKDUMMY.TK$ appeared in the
//   current directory while the batch file ran (the trailer erases it again),
//   or one left by an earlier run could not be removed (the batch file then
//   skips the link too), or, with a watch that cannot tell, it is there
//   after the run (/S writes no erase line);
// - the link step failed: the interpreter's exit code is not 0 (for the
//   built-in interpreter that is the link line's ERRORLEVEL, since only
//   internal commands follow it); with a COMSPEC interpreter, which may
//   answer 0 whatever ran, also when it wrote none of the program files the
//   link file names (OUTPUT, else the first source's name; as it stands, or
//   with .EXE or .COM when it has no extension): one that was there before
//   was not written again, or none was made at all. A name the interpreter
//   may see elsewhere (an unmapped drive, or the root under a wrapper) is
//   not judged.
class FailureWatch {
 public:
  // Starts watching; made right before the batch file runs.
  explicit FailureWatch(RunState& rs);
  // Hands the stopped watch to the run's state, to be let go of at its end.
  ~FailureWatch();
  FailureWatch(const FailureWatch&) = delete;
  FailureWatch& operator=(const FailureWatch&) = delete;
  // After the run, with the interpreter's exit code: whether the build failed.
  // A failed link is said on the console. steps_raised: the interpreter told
  // of every step, and whether one raised the marker (none: it told nothing).
  bool build_failed(int exit_code, std::optional<bool> steps_raised = std::nullopt);
  // After build_failed: whether a compile step failed (the marker), not only the link.
  bool compile_failed() const { return compile_failed_; }

 private:
  // One file the linker may write, and its stamp before the run.
  struct ProgramFile {
    std::string name;
    std::optional<platform::FileStamp> before;
  };

  RunState& rs_;
  std::unique_ptr<platform::CreationWatch> watch_;
  bool marker_before_ = false;
  bool compile_failed_ = false;
  bool link_step_ = false;
  bool builtin_ = true;
  std::vector<ProgramFile> programs_;
};

}  // namespace trelk
