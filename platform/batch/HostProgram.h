#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class HostPaths;
}

namespace platform::batch {

class Environment;

// An argument of a DOS command line as a host program needs it: a name of an
// existing file or directory in the host's own spelling; a new file in an
// existing directory with that directory in the host's spelling; anything
// else with "\" turned into "/" (DOS has no escape character).
std::string host_argument(HostPaths& paths, std::string_view argument);

// What became of a program start.
struct ProgramResult {
  bool started = false;  // false: the host could not execute the file
  int exit_code = 0;     // 0..255, the program's ERRORLEVEL
};

// Runs a host program and waits for it. in_fd and out_fd replace standard
// input and output when not -1; out_null sends the output to the null device.
// A file without "#!" that the host cannot execute directly is run by /bin/sh,
// as the host's own shells do; .COM and .EXE files never are.
ProgramResult run_host_program(const std::string& host_path,
                               const std::vector<std::string>& arguments,
                               const Environment& env, int in_fd, int out_fd, bool out_null);

}  // namespace platform::batch
