// Windows twin of the DOS program hook of platform/dosbox/DosboxRunner.cpp.
// 64-bit Windows runs no DOS programs, and no DOSBox is started here: a DOS
// program the built-in interpreter meets fails as a program that cannot be
// started does, so that every "If ERRORLEVEL n" after it holds.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/DosPath.h"
#include "platform/windows/WideNames.h"
#include "platform/batch/DosProgramRunner.h"
#include "platform/batch/Output.h"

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

// Reads bytes at an offset of a file; false when not all of them are there.
bool read_at(HANDLE file, DWORD offset, void* into, DWORD size) {
  OVERLAPPED at{};
  at.Offset = offset;
  DWORD got = 0;
  return ::ReadFile(file, into, size, &got, &at) && got == size;
}

bool is_dos_program(const std::string& host_path) {
  std::string ext = dos_upper(split_path(host_path).extension);
  if (ext != ".COM" && ext != ".EXE") return false;
  // A Windows program (a .COM may be one too) has "MZ", and at the offset
  // stored at 0x3C, "PE\0\0"; anything else is for DOS.
  HANDLE file = ::CreateFileW(windows::file_name(host_path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  char mz[2] = {};
  std::uint32_t offset = 0;
  char pe[4] = {};
  bool windows = read_at(file, 0, mz, 2) && mz[0] == 'M' && mz[1] == 'Z' && read_at(file, 0x3C, &offset, 4) &&
                 read_at(file, offset, pe, 4) && std::memcmp(pe, "PE\0\0", 4) == 0;
  ::CloseHandle(file);
  return !windows;
}

std::unique_ptr<DosProgramRunner> make_dos_program_runner() { return std::make_unique<NoDosPrograms>(); }

}  // namespace platform::batch
