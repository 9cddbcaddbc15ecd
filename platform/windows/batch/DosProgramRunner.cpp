// Windows twin of the DOS program hook of platform/batch/DosboxRunner.cpp.
// 64-bit Windows runs no DOS programs, and no DOSBox is started here: a DOS
// program the built-in interpreter meets fails as a program that cannot be
// started does, so that every "If ERRORLEVEL n" after it holds.
#include <windows.h>

#include <cstring>

#include "platform/DosPath.h"
#include "platform/HostFile.h"
#include "platform/batch/DosProgramRunner.h"
#include "platform/batch/Output.h"

namespace platform::batch {

namespace {

class NoDosPrograms : public DosProgramRunner {
 public:
  int run(HostPaths&, const DosProgram&, const Environment&, const Output& out) override {
    out.line("Bad command or file name");
    return 255;
  }
};

}  // namespace

bool is_dos_program(const std::string& host_path) {
  std::string ext = dos_upper(split_path(host_path).extension);
  if (ext != ".COM" && ext != ".EXE") return false;
  // A Windows program (a .COM may be one too) has "MZ", and at the offset
  // stored at 0x3C, "PE\0\0"; anything else is for DOS.
  std::optional<std::string> data = read_host_file(host_path);
  if (!data || data->size() < 0x40 || data->compare(0, 2, "MZ") != 0) return true;
  std::uint32_t offset;
  std::memcpy(&offset, data->data() + 0x3C, sizeof offset);
  return offset > data->size() - 4 || data->compare(offset, 4, std::string("PE\0\0", 4)) != 0;
}

std::unique_ptr<DosProgramRunner> make_dos_program_runner() { return std::make_unique<NoDosPrograms>(); }

}  // namespace platform::batch
