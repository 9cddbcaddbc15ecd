#pragma once
#include <memory>
#include <string>

namespace platform {
class HostPaths;
}

namespace platform::batch {

class Environment;
class Output;
class ProgramWait;

// A DOS program to run, as one command line of a batch file names it.
struct DosProgram {
  std::string host_path;  // the .COM or .EXE file
  std::string tail;       // the command tail as written, redirections taken out
  int in_fd = -1;         // the line's "<" file; -1: an empty input
};

// Runs DOS programs for the built-in interpreter, which has no CPU of its own
// for them.
class DosProgramRunner {
 public:
  virtual ~DosProgramRunner() = default;
  // Runs the program and waits for it; the result is its ERRORLEVEL (0..255,
  // 255 when it could not be run or was stopped). Its standard output and the
  // runner's own messages go to out, what it shows on the screen otherwise
  // (standard error, the BIOS, video memory) to console; the files it writes
  // land on the host. While the program runs, the runner touches nothing the
  // sessions share and waits through wait.
  virtual int run(HostPaths& paths, const DosProgram& program, const Environment& env, const Output& out,
                  const Output& console, ProgramWait& wait) = 0;
};

// Whether a program file found by the search is a DOS program: a .COM or
// .EXE file that is not a host executable (an ELF file or a "#!" script)
// nor a Windows program (is_windows_program).
bool is_dos_program(const std::string& host_path);

// The runner this host uses: DOSBox. One runner serves a whole run of the
// interpreter (the steps run side by side included), and may keep what it
// started for the next program until it is destroyed.
std::unique_ptr<DosProgramRunner> make_dos_program_runner();

}  // namespace platform::batch
