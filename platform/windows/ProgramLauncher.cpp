// Windows twin of platform/posix/ProgramLauncher.cpp: Windows starts its own
// programs, so every program file is started as it is.
#include "platform/batch/ProgramLauncher.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/DosPath.h"
#include "platform/windows/WideNames.h"
#include "platform/batch/DirectLauncher.h"

namespace platform::batch {

namespace {

// Reads bytes at an offset of a file; false when not all of them are there.
bool read_at(HANDLE file, DWORD offset, void* into, DWORD size) {
  OVERLAPPED at{};
  at.Offset = offset;
  DWORD got = 0;
  return ::ReadFile(file, into, size, &got, &at) && got == size;
}

}  // namespace

bool is_windows_program(const std::string& host_path) {
  std::string ext = dos_upper(split_path(host_path).extension);
  if (ext != ".COM" && ext != ".EXE") return false;
  HANDLE file = ::CreateFileW(windows::file_name(host_path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char mz[2] = {};
  std::uint32_t offset = 0;
  char pe[4] = {};
  bool windows = read_at(file, 0, mz, 2) && mz[0] == 'M' && mz[1] == 'Z' && read_at(file, 0x3C, &offset, 4) &&
                 read_at(file, offset, pe, 4) && std::memcmp(pe, "PE\0\0", 4) == 0;
  ::CloseHandle(file);
  return windows;
}

std::unique_ptr<ProgramLauncher> program_launcher(const std::string&, const Environment&) {
  return std::make_unique<DirectLauncher>();
}

}  // namespace platform::batch
