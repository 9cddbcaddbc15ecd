#pragma once
#include <string_view>

#include "platform/CompileSteps.h"
#include "platform/StepSink.h"

namespace platform {

class HostPaths;

// Our own stand-in for COMMAND.COM: runs the batch file named by text (as in
// "command /c TRELKPER") in the current directory, with COMMAND.COM's rules,
// and returns its exit status; -1 when the batch file cannot be run.
int run_builtin_interpreter(HostPaths& paths, std::string_view text);

// The same, told where the batch file's compile steps are: with TRELK_JOBS=n
// (n > 1) up to n of them run at a time; unset, 1 or anything but a number,
// every line runs in turn.
int run_builtin_interpreter(HostPaths& paths, std::string_view text, const CompileSteps& steps);
// The same, and reports gets what it saw of each step (one report per step);
// sink, when there is one, is told of each step the moment it finishes.
int run_builtin_interpreter(HostPaths& paths, std::string_view text, const CompileSteps& steps,
                            StepReports& reports, StepSink* sink = nullptr);

// The number of jobs TRELK_JOBS asks for (jobs_from_text).
int jobs_from_environment();

}  // namespace platform
