#pragma once
#include <string_view>

namespace platform {

class HostPaths;

// Our own stand-in for COMMAND.COM: runs the batch file named by text (as in
// "command /c TRELKPER") in the current directory, with COMMAND.COM's rules,
// and returns its exit status; -1 when the batch file cannot be run.
int run_builtin_interpreter(HostPaths& paths, std::string_view text);

}  // namespace platform
