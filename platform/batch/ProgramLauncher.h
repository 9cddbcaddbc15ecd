#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/batch/HostProgram.h"

namespace platform {
class HostPaths;
}

namespace platform::batch {

class Environment;

// How the host starts a program file that the search found and that is
// neither a batch file nor a DOS program: the file itself, or a program that
// runs such files for the host (Wine for a Windows program on Linux). Either
// way the program gets the line's redirections and leaves its exit code.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Why the program cannot be run here, shown on the console instead of
  // starting it (ERRORLEVEL 255); empty when it can be.
  virtual std::string refusal() const { return {}; }
  // One word of the DOS command line as the program needs it.
  virtual std::string argument(HostPaths& paths, std::string_view word) const = 0;
  // Starts the program; touches nothing the sessions share, so that a step
  // beside others may call it.
  virtual StartedProgram start(const std::string& host_path, const std::vector<std::string>& arguments,
                               const Environment& env, const ProgramStreams& streams) const = 0;
};

// Whether a .COM or .EXE file is a Windows program: "MZ" at its start and
// "PE\0\0" at the offset stored at 0x3C. Anything else with that extension,
// also a file that cannot be read, is not.
bool is_windows_program(const std::string& host_path);

// The launcher this host uses for a program file, with the interpreter's
// environment as it is when the program is met (its PATH).
std::unique_ptr<ProgramLauncher> program_launcher(const std::string& host_path, const Environment& env);

}  // namespace platform::batch
