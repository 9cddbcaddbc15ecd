#include "tests/support/TempDir.h"

#include <windows.h>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static int serial = 0;
  fs::path base = fs::temp_directory_path();
  for (int i = 0; i < 1000 && path_.empty(); ++i) {
    fs::path p = base / ("trelk-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::error_code ec;
    if (fs::create_directory(p, ec)) path_ = p.string();
  }
  old_ = fs::current_path();
  if (!path_.empty()) fs::current_path(path_);
}

TempDir::~TempDir() {
  fs::current_path(old_);
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string TempDir::at(const std::string& relative) const { return path_ + "\\" + relative; }

bool set_local_mtime(const std::string& path, int year, int month, int day, int hour, int minute, int second,
                     int milliseconds) {
  SYSTEMTIME local{static_cast<WORD>(year),   static_cast<WORD>(month),  0,
                   static_cast<WORD>(day),    static_cast<WORD>(hour),   static_cast<WORD>(minute),
                   static_cast<WORD>(second), static_cast<WORD>(milliseconds)};
  SYSTEMTIME utc;
  FILETIME ft;
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !::SystemTimeToFileTime(&utc, &ft)) return false;
  HANDLE h = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = ::SetFileTime(h, nullptr, nullptr, &ft) != 0;
  ::CloseHandle(h);
  return ok;
}

}  // namespace testsupport
