#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PathVariable.h"

namespace platform {
class HostPaths;
}

namespace platform::batch {

class Environment;

// A program a command word names.
struct FoundProgram {
  std::string host_path;
  bool is_batch = false;  // a .BAT file, run by this interpreter
};

// Looks for a command the DOS way: a name with a directory only there, else
// the current directory and then every PATH directory; in each place NAME.COM,
// NAME.EXE, NAME.BAT, and then NAME itself when it is a host executable (as
// /usr/bin/cc is). A name that carries .COM, .EXE or .BAT is taken as it is.
// Names match ignoring letter case.
std::optional<FoundProgram> find_program(HostPaths& paths, std::string_view name,
                                         const Environment& env);

using platform::path_directories;

}  // namespace platform::batch
