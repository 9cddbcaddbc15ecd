#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace testsupport {

TempDir::TempDir() {
  char pattern[] = "/tmp/trelk-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made != nullptr) path_ = made;
  old_ = std::filesystem::current_path();
  if (!path_.empty()) std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::filesystem::current_path(old_);
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::at(const std::string& relative) const { return path_ + "/" + relative; }

bool set_local_mtime(const std::string& path, int year, int month, int day, int hour, int minute, int second,
                     int milliseconds) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::mktime(&t);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(milliseconds) * 1000000L;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace testsupport
