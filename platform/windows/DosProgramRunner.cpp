// Windows twin of the DOS program hook of platform/dosbox/DosboxRunner.cpp.
// 64-bit Windows runs no DOS programs, and no DOSBox is started here: a DOS
// program the built-in interpreter meets fails as a program that cannot be
// started does, so that every "If ERRORLEVEL n" after it holds.
#include "platform/DosPath.h"
#include "platform/batch/DosProgramRunner.h"
#include "platform/batch/Output.h"
#include "platform/batch/ProgramLauncher.h"

namespace platform::batch {

namespace {

class NoDosPrograms : public DosProgramRunner {
 public:
  int run(HostPaths&, const DosProgram&, const Environment&, const Output& out, const Output&,
          ProgramWait&) override {
    out.line("Bad command or file name");
    return 255;
  }
};

}  // namespace

bool is_dos_program(const std::string& host_path) {
  // A Windows program (a .COM may be one too) is no DOS program; an .EXE that
  // cannot be read still counts as one, and fails as DOS programs do here.
  std::string ext = dos_upper(split_path(host_path).extension);
  return (ext == ".COM" || ext == ".EXE") && !is_windows_program(host_path);
}

std::unique_ptr<DosProgramRunner> make_dos_program_runner() { return std::make_unique<NoDosPrograms>(); }

}  // namespace platform::batch
