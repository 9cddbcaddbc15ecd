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

// The streams a program gets: in_fd, out_fd and err_fd replace standard
// input, output and error when not -1; out_null sends the output to the null device.
struct ProgramStreams {
  int in_fd = -1;
  int out_fd = -1;
  int err_fd = -1;
  bool out_null = false;
};

// A started program; pid is 0 when the host could not execute the file.
struct StartedProgram {
  int pid = 0;
};

// Starts a host program without copying this process (posix_spawn), in a
// process group of its own that the signal handler passes signals on to.
// A file without "#!" that the host cannot execute directly is run by
// /bin/sh, as the host's own shells do; .COM and .EXE files never are.
StartedProgram start_host_program(const std::string& host_path, const std::vector<std::string>& arguments,
                                  const Environment& env, const ProgramStreams& streams);
// Waits for a started program to end (at once when it never started).
ProgramResult wait_host_program(const StartedProgram& program);

// Starts a host program and waits for it.
inline ProgramResult run_host_program(const std::string& host_path, const std::vector<std::string>& arguments,
                                      const Environment& env, int in_fd, int out_fd, bool out_null) {
  ProgramStreams streams;
  streams.in_fd = in_fd;
  streams.out_fd = out_fd;
  streams.out_null = out_null;
  return wait_host_program(start_host_program(host_path, arguments, env, streams));
}

}  // namespace platform::batch
