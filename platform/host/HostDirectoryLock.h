#pragma once
#include <chrono>
#include <memory>

#include "platform/DirectoryLock.h"

namespace platform {

// The host's directory lock: an exclusive flock on the current directory
// itself, so that no lock file is left behind and no name can be planted in
// its place. The lock belongs to this process alone (children do not inherit
// it) and goes with it, however it ends.
class HostDirectoryLock : public DirectoryLock {
 public:
  // Takes the lock, trying again for up to `wait`; null when another process
  // still holds it then. A file system that cannot lock at all gives a lock
  // that holds nothing: two runs there are not kept apart.
  static std::unique_ptr<DirectoryLock> take(std::chrono::milliseconds wait);
  ~HostDirectoryLock() override;

 private:
  explicit HostDirectoryLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
