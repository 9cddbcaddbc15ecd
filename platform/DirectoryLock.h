#pragma once

namespace platform {

// Proof that this run alone works in the current directory: while one is
// held, another run's request for it waits and then fails. Released when
// destroyed.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
};

}  // namespace platform
