#pragma once
// Scratch directories and file helpers for the tests of the Windows host layer.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/FileStamp.h"

namespace wintest {

namespace fs = std::filesystem;

// A fresh directory under the user's temporary directory that is the current
// directory while the object lives; removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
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
  ~TempDir() {
    fs::current_path(old_);
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory as Windows spells it ("C:\users\...\trelk-test-1-1"); "" when it could not be made.
  const std::string& path() const { return path_; }
  // A name inside it, with "\" between the parts.
  std::string at(const std::string& relative) const { return path_ + "\\" + relative; }

 private:
  std::string path_;
  fs::path old_;
};

// Writes bytes to a file, making its directories.
inline void write_file(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A file's bytes, or none.
inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry below a directory: relative path ("SUB\A.TXT", the names as
// stored) to bytes; a directory shows as its path with a trailing "\".
inline std::map<std::string, std::string> files_below(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_directory())
      out[rel + "\\"] = "";
    else
      out[rel] = read_file(e.path().string()).value_or("<unreadable>");
  }
  return out;
}

// Sets a file's last-write time to a moment given in local time.
inline bool set_local_write_time(const std::string& path, WORD year, WORD month, WORD day, WORD hour, WORD minute,
                                 WORD second, WORD milliseconds = 0) {
  SYSTEMTIME local{year, month, 0, day, hour, minute, second, milliseconds};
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

// Sets (or with none removes) a variable for this process, the C runtime's
// copy included; restores every variable it touched at the end.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) put(name, value);
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (saved_.count(name) == 0) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    put(name, value);
  }

 private:
  static void put(const std::string& name, const std::optional<std::string>& value) {
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace wintest
