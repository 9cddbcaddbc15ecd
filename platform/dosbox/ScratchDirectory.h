#pragma once
#include <string>
#include <string_view>

namespace platform::batch {

// The directory of one DOSBox run, $TMPDIR/trelk-dos-XXXXXX, removed with
// everything in it. While it lives, a lock on its file OWNER.LCK says so: a
// run killed outright (SIGKILL, a power cut) leaves a directory nobody
// holds, which the next run's sweep removes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  // Empty when none could be made.
  const std::string& path() const { return path_; }
  std::string at(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Removes the scratch directories in $TMPDIR that no living run holds.
  static void sweep_leftovers();

 private:
  std::string path_;
  int lock_fd_ = -1;
};

}  // namespace platform::batch
