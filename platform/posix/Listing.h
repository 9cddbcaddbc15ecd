#pragma once
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/posix/EntryTable.h"
#include "platform/posix/Settled.h"

namespace platform {
class DirectoryWatch;
}

namespace platform::host_paths {

// A full-precision file time in nanoseconds since the epoch.
inline std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What a directory looked like when it was listed: a later stat that differs
// in any of these means its entries may have changed.
struct DirState {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  friend bool operator==(const DirState&, const DirState&) = default;
};

// Stats a directory (following links, as opendir does).
DirState dir_state(const std::string& dir);

// The settle time of the local file systems below, whose changes all pass
// through this kernel: those can be watched.
constexpr std::int64_t LOCAL_SETTLE_TIME = 50'000'000;

// How long after a directory's last change another change may still get the
// very same time stamp (see settle_time in Listing.cpp).
std::int64_t settle_time(const std::string& dir);

// A directory's entries; `ok` is false when the directory could not be
// opened (it then counts as absent). `seen` is the directory's state taken
// just before it was read; `unsettled` when it had changed so recently that
// a change after the reading might not show in its stamps. `fd` is a handle
// on the directory (or -1) that its entries are stat'ed through.
struct Listing {
  const std::string* path = nullptr;  // the key it is cached under
  bool ok = false;
  bool unsettled = false;
  DirState seen;
  std::int64_t started = 0;  // when the reading began
  int fd = -1;
  int watch = -1;  // the directory watch that keeps it up to date, or -1
  // Opened without reading: it holds only names stat'ed by their exact
  // spelling, so a name it lacks may still be on disk (see ListingCache::find).
  bool partial = false;
  EntryTable entries;

  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing();

  // Whether it must be read before the next lookup: until it first is, and
  // after revalidate() found that it may have changed.
  bool stale() const { return stale_; }
  // Has it read again at its next lookup. Reading empties the table, so
  // only with the pool settled (a stale listing is never stat'ed through).
  void mark_stale(const Settled&) { stale_ = true; }
  // The part of reading that touches nothing but the listing itself (so that
  // several listings can be read at once): the state, the entries, a handle,
  // and a watch from `watch` when it is not null.
  void read(DirectoryWatch* watch);
  // As read(), but without listing the entries: a partial listing.
  void open_partial(DirectoryWatch* watch);
  // Stats an entry, through the directory's handle where it has one.
  bool stat_entry(const std::string& name, struct stat& st, int flags) const;
  // What an entry is, following symbolic links; `other` when it cannot be stat'ed.
  Kind kind_of(const std::string& name) const;

 private:
  // The state, the watch and the handle, the same for both ways of reading;
  // the directory's stream, or null when it cannot be opened.
  DIR* open_stream(DirectoryWatch* watch);

  bool stale_ = true;
};

}  // namespace platform::host_paths
