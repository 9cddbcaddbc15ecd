#include "platform/dosbox/ScratchDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

namespace platform::batch {

namespace {

constexpr std::string_view PREFIX = "trelk-dos-";
constexpr const char* LOCK_NAME = "OWNER.LCK";
// A directory without its lock file is taken as left over once it is this
// old: its run was killed between making it and locking it.
constexpr long UNLOCKED_AGE_SECONDS = 600;

std::string temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp");
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string pattern = temp_root() + "/" + std::string(PREFIX) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return;
  int fd = ::open((pattern + "/" + LOCK_NAME).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    remove_tree(pattern);
    return;
  }
  lock_fd_ = fd;
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  if (!path_.empty()) remove_tree(path_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void ScratchDirectory::sweep_leftovers() {
  std::string root = temp_root();
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir))
    if (std::string_view(e->d_name).substr(0, PREFIX.size()) == PREFIX) names.emplace_back(e->d_name);
  ::closedir(dir);
  uid_t me = ::getuid();
  for (const std::string& name : names) {
    std::string path = root + "/" + name;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) continue;
    int fd = ::open((path + "/" + LOCK_NAME).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (std::time(nullptr) - st.st_mtime > UNLOCKED_AGE_SECONDS) remove_tree(path);
      continue;
    }
    // Held: a living run's. Not held: its run is gone (the kernel let go of the lock).
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) remove_tree(path);
    ::close(fd);
  }
}

}  // namespace platform::batch
