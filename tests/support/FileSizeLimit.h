#pragma once
#include <cstddef>

namespace testsupport {

// While it lives, a write that would take any file of this process past the
// limit fails as on a full disk (the process is not stopped by it). Where
// the host offers no such limit, active() is false and nothing changes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Whether the limit is in force.
  bool active() const { return active_; }

 private:
  bool active_ = false;
  unsigned long long old_limit_ = 0;  // the soft limit to restore
  void (*old_handler_)(int) = nullptr;
};

}  // namespace testsupport
