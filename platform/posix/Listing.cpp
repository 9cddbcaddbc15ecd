#include "platform/posix/Listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/posix/DirectoryWatch.h"
#include "platform/posix/HostCursor.h"

namespace platform::host_paths {

namespace {

// The current wall-clock time in nanoseconds since the epoch.
std::int64_t now_ns() {
  struct timespec t;
  ::clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

}  // namespace

DirState dir_state(const std::string& dir) {
  DirState s;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return s;
  s.present = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.modified = nanoseconds(st.st_mtim);
  s.changed = nanoseconds(st.st_ctim);
  return s;
}

// Local file systems with nanosecond stamps take them from the kernel's
// coarse clock (one tick, at most 10 ms, behind); anything else (FAT's two
// seconds, a network server's clock) gets a wide margin.
std::int64_t settle_time(const std::string& dir) {
  struct statfs fs;
  if (::statfs(dir.c_str(), &fs) == 0) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case EXT4_SUPER_MAGIC:
      case XFS_SUPER_MAGIC:
      case BTRFS_SUPER_MAGIC:
      case TMPFS_MAGIC:
      case F2FS_SUPER_MAGIC:
      case OVERLAYFS_SUPER_MAGIC:
        return LOCAL_SETTLE_TIME;
      default:
        break;
    }
  }
  return 3'000'000'000;
}

Listing::~Listing() {
  if (fd >= 0) ::close(fd);
}

// The state is taken first: a change made while reading then shows as a
// difference at the next revalidate().
DIR* Listing::open_stream(DirectoryWatch* watcher) {
  const std::string& dir = *path;
  started = now_ns();
  seen = dir_state(dir);
  stale_ = false;
  ok = false;
  partial = false;
  entries.clear();
  std::int64_t settle = seen.present ? settle_time(dir) : 0;
  unsettled = seen.present && std::max(seen.modified, seen.changed) + settle >= started;
  // The watch comes before the reading: whatever changes after it is an event.
  watch = watcher != nullptr && seen.present && settle <= LOCAL_SETTLE_TIME ? watcher->add(dir) : -1;
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return nullptr;
  DIR* d = ::fdopendir(dfd);
  if (d == nullptr) {
    ::close(dfd);
    return nullptr;
  }
  ok = true;
  return d;
}

void Listing::read(DirectoryWatch* watcher) {
  DIR* d = open_stream(watcher);
  if (d == nullptr) return;
  // A directory's size grows with its names (some 20 to 30 bytes each on
  // the usual file systems): room for them all at once, not by doubling.
  struct stat own;
  if (::fstat(::dirfd(d), &own) == 0 && own.st_size > 0)
    entries.reserve(std::min<std::size_t>(static_cast<std::size_t>(own.st_size) / 20, 1u << 22));
  while (struct dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    Entry entry;
    if (e->d_type == DT_REG)
      entry.kind = Kind::file;
    else if (e->d_type == DT_DIR)
      entry.kind = Kind::directory;
    else if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
      entry.kind = Kind::other;
    entry.link = entry.kind == Kind::unknown;
    entries.add_listed(name, entry);
  }
  entries.index_listed();
  fd = ::fcntl(::dirfd(d), F_DUPFD_CLOEXEC, 0);
  ::closedir(d);
}

void Listing::open_partial(DirectoryWatch* watcher) {
  DIR* d = open_stream(watcher);
  if (d == nullptr) return;
  partial = true;
  entries.index_listed();
  fd = ::fcntl(::dirfd(d), F_DUPFD_CLOEXEC, 0);
  ::closedir(d);
}

bool Listing::stat_entry(const std::string& name, struct stat& st, int flags) const {
  if (fd >= 0) return ::fstatat(fd, name.c_str(), &st, flags) == 0;
  return ::fstatat(AT_FDCWD, join_host(*path, name).c_str(), &st, flags) == 0;
}

Kind Listing::kind_of(const std::string& name) const {
  struct stat st;
  if (!stat_entry(name, st, 0)) return Kind::other;
  if (S_ISREG(st.st_mode)) return Kind::file;
  if (S_ISDIR(st.st_mode)) return Kind::directory;
  return Kind::other;
}

}  // namespace platform::host_paths
