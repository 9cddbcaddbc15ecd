#include "platform/host/HostPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/posix/DirectoryWatch.h"
#include "platform/DosPath.h"
#include "platform/StampBatch.h"
#include "platform/TaskPool.h"

namespace platform {

namespace {

// What a directory entry is; symbolic links and entries the listing could not
// classify stay `unknown` until a lookup needs to know (one stat, then kept).
enum class Kind : std::uint8_t { unknown, file, directory, other };

struct Listing;

// Where taking an entry's stamp ahead stands: the pool's threads and the
// cache's own thread both take from the queue, and whoever claims an entry
// stats it; `look_again` when it was no plain file (the lookup then decides).
enum Fetch : std::uint8_t { FETCH_NONE, FETCH_QUEUED, FETCH_CLAIMED, FETCH_DONE, FETCH_LOOK_AGAIN };
struct FetchState {
  std::atomic<std::uint8_t> value{FETCH_NONE};
  FetchState() = default;
  // Copied only on the cache's own thread, with no fetch running.
  FetchState(const FetchState& o) : value(o.value.load(std::memory_order_relaxed)) {}
  FetchState& operator=(const FetchState& o) {
    value.store(o.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }
};

// One entry of a cached listing (its name as stored on disk is the key).
// `link` when the kind was (or must be) found by following a symbolic link,
// which can be pointed elsewhere without the directory changing: such a kind
// holds only for the generation it was found in. The stamp part holds for
// `stamp_generation`: `has_stamp` tells a normal file, last written at
// `written` (nanoseconds since 1970), from anything else.
struct Entry {
  Kind kind = Kind::unknown;
  bool link = false;
  bool twins = false;  // another name on disk differs from this one only in letter case
  bool has_stamp = false;
  bool gone = false;  // erased from its table, which keeps the slot until it rebuilds
  FetchState fetch;   // for the stamp of stamp_generation
  std::uint32_t kind_generation = 0;
  std::uint32_t stamp_generation = 0;
  std::int64_t written = 0;
  Listing* child = nullptr;  // this directory's own listing, once walked into
};

// Hashes and compares names the way DOS matches them: letter case aside.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : name) h = (h ^ static_cast<unsigned char>(dos_upper(c))) * 1099511628211ull;
  return h ^ (h >> 29);
}
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  return true;
}

// One entry of a listing: its name as stored on disk (`first`) and what is
// known of it (`second`); one cache line.
struct Slot {
  std::string first;
  Entry second;
};

// A directory's entries, found by name in any letter case: the slots in one
// array and an open-addressed index over them, so that a lookup touches two
// places and builds nothing. Inserting may move the slots; nothing keeps a
// slot's address across one.
class EntryTable {
 public:
  // Finds a name, or null.
  Slot* find(std::string_view name) {
    if (index_.empty()) return nullptr;
    std::uint64_t h = name_hash(name);
    std::size_t mask = index_.size() - 1;
    for (std::size_t i = h & mask; index_[i] != 0; i = (i + 1) & mask) {
      if ((index_[i] >> 32) != (h >> 32)) continue;
      Slot& s = slots_[(index_[i] & 0xFFFFFFFFu) - 1];
      if (!s.second.gone && same_name(s.first, name)) return &s;
    }
    return nullptr;
  }
  // Erases a name (in any letter case) when present.
  void erase(std::string_view name) {
    if (Slot* s = find(name)) {
      s->second.gone = true;
      --live_;
    }
  }
  // Inserts a name that is not present.
  void insert(std::string name, const Entry& entry) {
    if ((slots_.size() + 1) * 2 > index_.size()) rebuild(std::max<std::size_t>(16, live_ * 4));
    slots_.push_back(Slot{std::move(name), entry});
    slots_.back().second.gone = false;
    place(slots_.size() - 1);
    ++live_;
  }
  // Empties the table.
  void clear() {
    slots_.clear();
    index_.clear();
    live_ = 0;
  }
  // Makes room for about n names ahead of a listing.
  void reserve(std::size_t n) { slots_.reserve(n); }
  // Adds a name as a directory listing gives it; index_listed() then indexes them all.
  void add_listed(std::string_view name, const Entry& entry) { slots_.push_back(Slot{std::string(name), entry}); }
  // Indexes the listed names. Names that differ only in letter case: the
  // same one wins every run (the lower in byte order).
  void index_listed() {
    live_ = slots_.size();
    rebuild(slots_.size() * 2);
  }

 private:
  // Rebuilds the index for at least `room` slots, dropping erased slots.
  void rebuild(std::size_t room) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i].second.gone) {
        if (kept != i) slots_[kept] = std::move(slots_[i]);
        ++kept;
      }
    slots_.resize(kept);
    std::size_t size = 16;
    while (size < room || size < kept * 2) size *= 2;
    index_.assign(size, 0);
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i].second.gone) place(i);
    live_ = 0;
    for (const Slot& s : slots_) live_ += s.second.gone ? 0 : 1;
  }
  // Indexes one slot; a case twin already indexed keeps its place or loses it.
  void place(std::size_t slot) {
    Slot& s = slots_[slot];
    std::uint64_t h = name_hash(s.first);
    std::uint64_t tagged = (h & 0xFFFFFFFF00000000u) | static_cast<std::uint32_t>(slot + 1);
    std::size_t mask = index_.size() - 1;
    std::size_t i = h & mask;
    for (; index_[i] != 0; i = (i + 1) & mask) {
      if ((index_[i] >> 32) != (h >> 32)) continue;
      Slot& other = slots_[(index_[i] & 0xFFFFFFFFu) - 1];
      if (other.second.gone || !same_name(other.first, s.first)) continue;
      if (s.first < other.first) {
        other.second.gone = true;
        index_[i] = tagged;
        s.second.twins = true;
      } else {
        s.second.gone = true;
        other.second.twins = true;
      }
      return;
    }
    index_[i] = tagged;
  }

  std::vector<Slot> slots_;
  // Free (0), or the upper half of the name's hash and the slot's position + 1.
  std::vector<std::uint64_t> index_;
  std::size_t live_ = 0;
};

// A full-precision file time in nanoseconds since the epoch.
std::int64_t nanoseconds(const struct timespec& t) {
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

// The current wall-clock time in nanoseconds since the epoch.
std::int64_t now_ns() {
  struct timespec t;
  ::clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

// The settle time of the local file systems below, whose changes all pass
// through this kernel: those can be watched.
constexpr std::int64_t LOCAL_SETTLE_TIME = 50'000'000;

// How long after a directory's last change another change may still get the
// very same time stamp. Local file systems with nanosecond stamps take them
// from the kernel's coarse clock (one tick, at most 10 ms, behind); anything
// else (FAT's two seconds, a network server's clock) gets a wide margin.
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

// A directory's entries; `ok` is false when the directory could not be
// opened (it then counts as absent). `seen` is the directory's state taken
// just before it was read; `unsettled` when it had changed so recently that
// a change after the reading might not show in its stamps; `stale` when it
// must be read again before the next lookup. `fd` is a handle on the
// directory (or -1) that its entries are stat'ed through.
struct Listing {
  const std::string* path = nullptr;  // the key it is cached under
  bool ok = false;
  bool unsettled = false;
  bool stale = false;
  DirState seen;
  std::int64_t started = 0;  // when the reading began
  int fd = -1;
  int watch = -1;  // the directory watch that keeps it up to date, or -1
  EntryTable entries;

  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing() {
    if (fd >= 0) ::close(fd);
  }
};

// An entry found by a walk: its host path and kind.
struct Found {
  std::string host;
  Kind kind;
};

// Both separate in a DOS path.
bool is_separator(char c) { return c == '\\' || c == '/'; }

// A name in a host directory; "/" gets no second slash.
std::string join_host(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The parent part of an absolute, normalised host path.
std::string host_parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The last component of a host path.
std::string host_name(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a host path is absolute with no empty, "." or ".." component and
// no trailing '/': what every walk and getcwd give, so it needs no
// normalising (the common case, checked without allocating).
bool is_normal_absolute(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  std::size_t i = 1;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view c = path.substr(i, j - i);
    if (c.empty() || c == "." || c == "..") return false;
    i = j + 1;
  }
  return true;
}

// The process's current directory, asked once: every relative lookup needs
// it, and only a Cd of the batch interpreter changes it (which calls
// revalidate or forget_all, and so forget_current_directory).
std::optional<std::string> cached_cwd;

void forget_current_directory() { cached_cwd.reset(); }

// Null when the current directory cannot be had (or is not a plain absolute path).
const std::string* current_directory() {
  if (cached_cwd) return &*cached_cwd;
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return nullptr;
    buffer.resize(buffer.size() * 2);
  }
  if (!is_normal_absolute(buffer.data())) return nullptr;
  return &cached_cwd.emplace(buffer.data());
}

// A DOS name component as DOS looks it up: trailing periods do not count
// ("NAME." is "NAME"); "." and ".." are handled by the walk before this.
std::string_view lookup_name(std::string_view component) {
  while (!component.empty() && component.back() == '.') component.remove_suffix(1);
  return component;
}

// Splits a host path at '/' into its non-empty components.
std::vector<std::string> host_components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) out.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// An absolute host directory being walked down and up again; ".." stops at
// the floor (the root of a mapped drive). Pushed names never hold '/', so
// going up is cutting at the last '/'.
class HostCursor {
 public:
  // Starts at a path that is_normal_absolute holds for.
  void reset(std::string_view normal_absolute) { path_.assign(normal_absolute); }
  void reserve(std::size_t size) { path_.reserve(size); }
  void push(std::string_view name) {
    if (path_.size() > 1) path_.push_back('/');
    path_.append(name);
  }
  void pop() {
    if (path_.size() <= floor_) return;
    std::size_t slash = path_.rfind('/');
    path_.resize(slash == 0 ? 1 : slash);
  }
  void set_floor() { floor_ = path_.size(); }
  const std::string& path() const { return path_; }
  std::string take_path() { return std::move(path_); }

 private:
  std::string path_ = "/";
  std::size_t floor_ = 1;  // "/" itself is never left
};

// Lexically normalises a host path to an absolute one (relative to the
// current directory), so that cache keys match whoever spells them.
std::optional<std::string> normalise_host(const std::string& path) {
  if (is_normal_absolute(path)) return path;
  HostCursor cursor;
  if (path.empty() || path[0] != '/') {
    const std::string* cwd = current_directory();
    if (cwd == nullptr) return std::nullopt;
    cursor.reset(*cwd);
  }
  for (const auto& c : host_components(path)) {
    if (c == ".") continue;
    if (c == "..")
      cursor.pop();
    else
      cursor.push(c);
  }
  return cursor.path();
}

}  // namespace

struct HostPaths::Cache {
  std::unordered_map<std::string, Listing> listings;
  std::size_t listing_count = 0;
  std::size_t stamp_count = 0;
  // Bumped by revalidate(): stamps and link kinds of older generations are stale.
  std::uint32_t generation = 1;
  // Directory handles kept open, at most MAX_HANDLES (the rest stat by path).
  std::size_t handles = 0;
  static constexpr std::size_t MAX_HANDLES = 256;
  // The current directory's listing, while cached_cwd holds.
  Listing* cwd_listing = nullptr;
  // Watched listings are brought up to date name by name from the events,
  // instead of being read again whenever their directory changed: a program
  // that adds one object file to a directory of thousands costs one lstat.
  // Only directories on local file systems are watched (where every change
  // passes through this kernel); the others keep the stat test.
  DirectoryWatch watch;
  std::unordered_map<int, std::vector<std::string>> watched;  // watch -> listed directories
  bool watching = true;  // new listings get a watch (watch_directories)
  // The stamps being taken ahead on a pool, while the planner goes on: every
  // change to the tables, or that makes a listing stale, waits for them
  // first (settle_fetch).
  TaskPool* fetching = nullptr;
  std::vector<std::pair<Listing*, Slot*>> fetch_list;

  // Waits for the stamps being taken ahead, if any.
  void settle_fetch() {
    if (fetching == nullptr) return;
    fetching->finish();
    fetching = nullptr;
    fetch_list.clear();
  }

  ~Cache() { settle_fetch(); }

  // Recent stamps converted to DOS words, by second: files written in one
  // second share them, and sources and objects come by turns.
  struct Converted {
    std::int64_t second = -1;
    FileStamp stamp;
  };
  std::array<Converted, 8> converted;
  // The listings recent lookups ended in, by the directory part of their
  // DOS path as written: a run asks for many names in a few directories.
  struct RecentDirectory {
    std::string text;
    Listing* listing = nullptr;
  };
  std::array<RecentDirectory, 4> recent;
  std::size_t recent_next = 0;
  // After anything that can change what a directory part names.
  void forget_recent() {
    for (RecentDirectory& r : recent) r.listing = nullptr;
  }

  // After the current directory may have changed (or been renamed).
  void forget_directory() {
    forget_current_directory();
    cwd_listing = nullptr;
    forget_recent();
  }

  // Gives a listing's directory handle back.
  void close_handle(Listing& l) {
    if (l.fd < 0) return;
    ::close(l.fd);
    l.fd = -1;
    --handles;
  }

  // Drops every listing.
  void drop_all() {
    settle_fetch();
    for (auto& [dir, l] : listings) close_handle(l);
    listings.clear();
    forget_directory();
  }

  // The listing of an absolute host directory, read from disk on first use
  // and again when revalidate() found it may have changed.
  Listing& listing(const std::string& dir) {
    auto it = listings.find(dir);
    if (it != listings.end() && !it->second.stale) return it->second;
    if (it == listings.end()) {
      it = listings.try_emplace(dir).first;
      it->second.path = &it->first;
    }
    read_listing(it->second);
    return it->second;
  }

  // The listing of the current directory, or null when it cannot be had.
  Listing* current_listing() {
    if (cwd_listing != nullptr && !cwd_listing->stale) return cwd_listing;
    const std::string* cwd = current_directory();
    if (cwd == nullptr) return nullptr;
    cwd_listing = &listing(*cwd);
    return cwd_listing;
  }

  // The listing of a directory entry of a listing.
  Listing& child(Listing& parent, Slot& slot) {
    if (slot.second.child == nullptr || slot.second.child->stale)
      slot.second.child = &listing(join_host(*parent.path, slot.first));
    return *slot.second.child;
  }

  // Reads a directory into its listing. The state is taken first: a change
  // made while reading then shows as a difference at the next revalidate().
  // Stamps taken ahead belong to listings read before and not stale since
  // (only what settles them first makes listings stale), so reading one
  // needs no waiting for them.
  void read_listing(Listing& l) {
    close_handle(l);
    read_entries(l, watching ? &watch : nullptr);
    finish_reading(l);
  }

  // The part of reading that touches nothing but the listing itself (so that
  // several listings can be read at once): the state, the entries, a handle.
  static void read_entries(Listing& l, DirectoryWatch* watch) {
    const std::string& dir = *l.path;
    l.started = now_ns();
    l.seen = dir_state(dir);
    l.stale = false;
    l.ok = false;
    l.entries.clear();
    std::int64_t settle = l.seen.present ? settle_time(dir) : 0;
    l.unsettled = l.seen.present && std::max(l.seen.modified, l.seen.changed) + settle >= l.started;
    // The watch comes before the reading: whatever changes after it is an event.
    l.watch = watch != nullptr && l.seen.present && settle <= LOCAL_SETTLE_TIME ? watch->add(dir) : -1;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
      ::close(fd);
      return;
    }
    l.ok = true;
    // A directory's size grows with its names (some 20 to 30 bytes each on
    // the usual file systems): room for them all at once, not by doubling.
    struct stat own;
    if (::fstat(::dirfd(d), &own) == 0 && own.st_size > 0)
      l.entries.reserve(std::min<std::size_t>(static_cast<std::size_t>(own.st_size) / 20, 1u << 22));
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
      l.entries.add_listed(name, entry);
    }
    l.entries.index_listed();
    l.fd = ::fcntl(::dirfd(d), F_DUPFD_CLOEXEC, 0);
    ::closedir(d);
  }

  // The rest, on the cache's own thread: counting, the handle budget (the
  // rest stat by path), the watch's directories.
  void finish_reading(Listing& l) {
    ++listing_count;
    if (l.fd >= 0) {
      if (handles < MAX_HANDLES) {
        ++handles;
      } else {
        ::close(l.fd);
        l.fd = -1;
      }
    }
    if (l.watch >= 0) note_watched(l);
  }

  // Files a listing's directory under its watch.
  void note_watched(const Listing& l) {
    std::vector<std::string>& dirs = watched[l.watch];
    if (std::find(dirs.begin(), dirs.end(), *l.path) == dirs.end()) dirs.push_back(*l.path);
  }

  // The listing of a directory entry, created unread (stale) when not cached:
  // for reading several at once.
  Listing& unread_child(Listing& parent, Slot& slot) {
    if (slot.second.child != nullptr) return *slot.second.child;
    std::string path = join_host(*parent.path, slot.first);
    auto it = listings.find(path);
    if (it == listings.end()) {
      it = listings.try_emplace(std::move(path)).first;
      it->second.path = &it->first;
      it->second.stale = true;
    }
    if (!it->second.stale) slot.second.child = &it->second;
    return it->second;
  }

  // The listing of a DOS directory path, created unread (stale) when not
  // cached; null when the path names no directory. Parents are read as the
  // walk needs them.
  Listing* unread_directory(std::string_view dos) {
    if (dos.empty() || dos == ".") return current_listing();
    bool simple = false;
    Hit hit = find_simple(dos, simple);
    if (simple) {
      if (hit.slot == nullptr || hit.slot->second.kind != Kind::directory) return nullptr;
      return &unread_child(*hit.dir, *hit.slot);
    }
    auto found = walk(dos);
    if (!found || found->kind != Kind::directory) return nullptr;
    return &listing(found->host);
  }

  // Brings the watched listings up to date with the events queued since the
  // last time; a listing whose directory went away or was moved, and every
  // watched one when events were lost, is read again at its next lookup.
  void apply_watch_events() {
    for (const DirectoryWatch::Event& e : watch.take()) {
      if (e.what == DirectoryWatch::Event::What::overflow) {
        for (auto& [dir, l] : listings)
          if (l.watch >= 0) l.stale = true;
        continue;
      }
      auto it = watched.find(e.watch);
      if (it == watched.end()) continue;
      for (const std::string& dir : it->second) {
        auto l = listings.find(dir);
        if (l == listings.end() || l->second.watch != e.watch || l->second.stale || !l->second.ok) continue;
        if (e.what == DirectoryWatch::Event::What::gone) {
          l->second.stale = true;
          l->second.watch = -1;
        } else {
          look_again(l->second, e.name);
        }
      }
      if (e.what == DirectoryWatch::Event::What::gone) {
        watch.remove(e.watch);
        watched.erase(it);
      }
    }
  }

  // Sets a listing's entry for one name to what the disk holds now.
  void look_again(Listing& l, const std::string& name) {
    Slot* slot = l.entries.find(name);
    struct stat st;
    if (!stat_entry(l, name, st, AT_SYMLINK_NOFOLLOW)) {
      if (slot == nullptr || slot->first != name) return;  // not the name the listing shows
      if (slot->second.twins) {
        l.stale = true;  // another spelling may be left: only a reading tells which
        return;
      }
      l.entries.erase(name);
      return;
    }
    Entry entry;
    entry.link = S_ISLNK(st.st_mode);
    entry.kind = entry.link            ? Kind::unknown
                 : S_ISREG(st.st_mode) ? Kind::file
                 : S_ISDIR(st.st_mode) ? Kind::directory
                                       : Kind::other;
    if (slot == nullptr) {
      l.entries.insert(name, entry);
    } else if (slot->first == name) {
      entry.twins = slot->second.twins;
      entry.child = slot->second.child;
      slot->second = entry;
    } else if (name < slot->first) {
      entry.twins = true;
      l.entries.erase(name);
      l.entries.insert(name, entry);
    } else {
      slot->second.twins = true;
    }
  }

  // Stats an entry of a listing, through the directory's handle where it has one.
  static bool stat_entry(const Listing& l, const std::string& name, struct stat& st, int flags) {
    if (l.fd >= 0) return ::fstatat(l.fd, name.c_str(), &st, flags) == 0;
    return ::fstatat(AT_FDCWD, join_host(*l.path, name).c_str(), &st, flags) == 0;
  }

  // What an entry is, following symbolic links; `other` when it cannot be stat'ed.
  static Kind kind_of(const Listing& l, const std::string& name) {
    struct stat st;
    if (!stat_entry(l, name, st, 0)) return Kind::other;
    if (S_ISREG(st.st_mode)) return Kind::file;
    if (S_ISDIR(st.st_mode)) return Kind::directory;
    return Kind::other;
  }

  // Finds a DOS name in a listing; fills in the kind when it is not known now.
  Slot* find(Listing& l, std::string_view name) {
    if (!l.ok) return nullptr;
    Slot* slot = l.entries.find(name);
    if (slot == nullptr) return nullptr;
    Entry& e = slot->second;
    if (e.kind == Kind::unknown || (e.link && e.kind_generation != generation)) {
      e.kind = kind_of(l, slot->first);
      e.kind_generation = generation;
    }
    return slot;
  }

  // Probes one directory for a DOS name.
  Slot* probe(const std::string& dir, std::string_view name) { return find(listing(dir), name); }

  // Takes a queued entry's stamp, on whichever thread claimed it: a plain
  // file's time, without following a link.
  static void fetch_one(const Listing& l, Slot& slot) noexcept {
    Entry& e = slot.second;
    struct stat st;
    bool plain = false;
    try {
      plain = stat_entry(l, slot.first, st, AT_SYMLINK_NOFOLLOW) && S_ISREG(st.st_mode);
    } catch (...) {
      // No memory for a path: the lookup takes the stamp itself.
    }
    if (plain) {
      e.has_stamp = true;
      e.written = nanoseconds(st.st_mtim);
    }
    e.fetch.value.store(plain ? FETCH_DONE : FETCH_LOOK_AGAIN, std::memory_order_release);
  }

  // Claims and takes a queued entry's stamp unless another thread has.
  static void claim(const Listing& l, Slot& slot) {
    std::uint8_t queued = FETCH_QUEUED;
    if (slot.second.fetch.value.compare_exchange_strong(queued, FETCH_CLAIMED, std::memory_order_acq_rel))
      fetch_one(l, slot);
  }

  // The DOS stamp of a normal file's entry, stat'ed once per generation
  // (by the pool, when it was taken ahead).
  std::optional<FileStamp> stamp(const Listing& l, Slot& slot) {
    Entry& e = slot.second;
    bool fresh = e.stamp_generation != generation;
    if (!fresh) {
      std::uint8_t f = e.fetch.value.load(std::memory_order_acquire);
      if (f == FETCH_QUEUED) {
        claim(l, slot);
        f = e.fetch.value.load(std::memory_order_acquire);
      }
      while (f == FETCH_CLAIMED) {
        std::this_thread::yield();
        f = e.fetch.value.load(std::memory_order_acquire);
      }
      fresh = f == FETCH_LOOK_AGAIN;
    }
    if (fresh) {
      ++stamp_count;
      struct stat st;
      e.has_stamp = stat_entry(l, slot.first, st, 0) && S_ISREG(st.st_mode);
      if (e.has_stamp) e.written = nanoseconds(st.st_mtim);
      e.stamp_generation = generation;
      e.fetch.value.store(FETCH_NONE, std::memory_order_relaxed);
    }
    if (!e.has_stamp) return std::nullopt;
    return dos_stamp(e.written);
  }

  // A host time as DOS words (local time) with the full-precision time kept.
  FileStamp dos_stamp(std::int64_t written) {
    std::int64_t second = written >= 0 ? written / 1000000000 : -((-written + 999999999) / 1000000000);
    Converted& c = converted[static_cast<std::uint64_t>(second) % converted.size()];
    if (c.second != second) {
      std::time_t t = static_cast<std::time_t>(second);
      std::tm local{};
      c.stamp = FileStamp{};
      if (::localtime_r(&t, &local) != nullptr)
        c.stamp = make_stamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec);
      c.second = second;
    }
    FileStamp out = c.stamp;
    out.written_ns = written;
    return out;
  }

  // A DOS path relative to the current directory with no ".." in it, walked
  // by the cached entries without building any path: its directory and the
  // entry of its last name. `simple` is cleared for any other path (a drive,
  // a root, "..", a trailing separator), which walk() then takes.
  struct Hit {
    Listing* dir = nullptr;
    Slot* slot = nullptr;
  };
  Hit find_simple(std::string_view dos, bool& simple) {
    simple = false;
    if (dos.empty() || is_separator(dos[0]) || (dos.size() >= 2 && dos[1] == ':') || is_separator(dos.back()))
      return {};
    if (dos.find('\0') != std::string_view::npos) return {};
    simple = true;
    // A directory part walked before: only the last name is left to find.
    std::size_t cut = dos.find_last_of("\\/");
    std::string_view last = cut == std::string_view::npos ? dos : dos.substr(cut + 1);
    bool plain_last = !last.empty() && last != "." && last != "..";
    if (cut != std::string_view::npos && plain_last) {
      std::string_view part = dos.substr(0, cut);
      for (RecentDirectory& r : recent) {
        if (r.listing == nullptr || r.listing->stale || r.text != part) continue;
        std::string_view name = lookup_name(last);
        if (name.empty()) return {};
        Slot* slot = find(*r.listing, name);
        if (slot == nullptr) return {};
        return {r.listing, slot};
      }
    }
    Listing* dir = current_listing();
    if (dir == nullptr) return {};
    Slot* slot = nullptr;
    std::size_t i = 0;
    while (i < dos.size()) {
      std::size_t j = i;
      while (j < dos.size() && !is_separator(dos[j])) ++j;
      std::string_view component = dos.substr(i, j - i);
      bool more = j < dos.size();
      i = j + 1;
      if (component.empty() || component == ".") continue;
      if (component == "..") {
        simple = false;
        return {};
      }
      if (slot != nullptr) dir = &child(*dir, *slot);
      std::string_view name = lookup_name(component);
      if (name.empty()) return {};
      slot = find(*dir, name);
      if (slot == nullptr) return {};
      // Every name that a separator follows must be a directory.
      if (more && slot->second.kind != Kind::directory) return {};
    }
    if (slot == nullptr) simple = false;  // "." alone names the directory itself
    if (slot != nullptr && cut != std::string_view::npos && plain_last) {
      RecentDirectory& r = recent[recent_next++ % recent.size()];
      r.text.assign(dos.substr(0, cut));
      r.listing = dir;
    }
    return {dir, slot};
  }

  // The entry of an absolute, normal host path, or null.
  Hit find_host(const std::string& path) {
    if (path.size() < 2) return {};
    Listing& dir = listing(host_parent(path));
    std::string name = host_name(path);
    return {&dir, find(dir, name)};
  }

  // Where a DOS path starts on the host: the mapped drive's directory, the
  // host root, or the current directory; the rest of the path after it.
  static std::optional<std::string_view> start(std::string_view dos, HostCursor& cursor) {
    if (dos.size() >= 2 && dos[1] == ':') {
      char letter = dos_upper(dos[0]);
      if (letter < 'A' || letter > 'Z') return std::nullopt;
      std::string var = "TRELK_DRIVE_";
      var.push_back(letter);
      const char* mapped = std::getenv(var.c_str());
      if (mapped == nullptr || *mapped == '\0') return std::nullopt;
      auto root = normalise_host(mapped);
      if (!root) return std::nullopt;
      cursor.reset(*root);
      cursor.set_floor();
      return dos.substr(2);
    }
    if (!dos.empty() && is_separator(dos[0])) return dos;
    const std::string* cwd = current_directory();
    if (cwd == nullptr) return std::nullopt;
    cursor.reset(*cwd);
    return dos;
  }

  // Walks a DOS path down the cached listings. Every component that has
  // another after it (even an empty one, as in "DIR\") must be a directory.
  std::optional<Found> walk(std::string_view dos) {
    if (dos.find('\0') != std::string_view::npos) return std::nullopt;
    HostCursor cursor;
    auto rest = start(dos, cursor);
    if (!rest) return std::nullopt;
    cursor.reserve(cursor.path().size() + rest->size() + 1);
    Kind kind = Kind::directory;
    std::size_t i = 0;
    while (i <= rest->size()) {
      std::size_t j = i;
      while (j < rest->size() && !is_separator((*rest)[j])) ++j;
      std::string_view component = rest->substr(i, j - i);
      bool more = j < rest->size();
      i = j + 1;
      if (component.empty() || component == ".") continue;
      if (component == "..") {
        cursor.pop();
        continue;
      }
      std::string_view name = lookup_name(component);
      if (name.empty()) return std::nullopt;
      const Slot* e = probe(cursor.path(), name);
      if (e == nullptr) return std::nullopt;
      if (more && e->second.kind != Kind::directory) return std::nullopt;
      cursor.push(e->first);
      kind = e->second.kind;
    }
    if (kind == Kind::directory && !listing(cursor.path()).ok) return std::nullopt;
    return Found{cursor.take_path(), kind};
  }

  // Resolves a DOS path, the simple way where it can.
  std::optional<Found> resolve(std::string_view dos) {
    bool simple = false;
    Hit hit = find_simple(dos, simple);
    if (!simple) return walk(dos);
    if (hit.slot == nullptr) return std::nullopt;
    Kind kind = hit.slot->second.kind;
    if (kind == Kind::directory && !child(*hit.dir, *hit.slot).ok) return std::nullopt;
    return Found{join_host(*hit.dir->path, hit.slot->first), kind};
  }

  // The entry of a normal file at a DOS path, or an empty hit.
  Hit find_file(std::string_view dos) {
    bool simple = false;
    Hit hit = find_simple(dos, simple);
    if (!simple) {
      auto found = walk(dos);
      if (!found || found->kind != Kind::file) return {};
      hit = find_host(found->host);
    }
    if (hit.slot == nullptr || hit.slot->second.kind != Kind::file) return {};
    return hit;
  }
};

HostPaths::HostPaths() : cache_(new Cache) { forget_current_directory(); }
HostPaths::~HostPaths() { delete cache_; }

std::optional<std::string> HostPaths::resolve_existing(std::string_view dos_path) {
  if (dos_path.empty()) return std::nullopt;
  auto found = cache_->resolve(dos_path);
  if (!found) return std::nullopt;
  return std::move(found->host);
}

std::optional<std::string> HostPaths::resolve_file(std::string_view dos_path) {
  if (dos_path.empty()) return std::nullopt;
  auto found = cache_->resolve(dos_path);
  if (!found || found->kind != Kind::file) return std::nullopt;
  return std::move(found->host);
}

std::optional<std::string> HostPaths::resolve_for_create(std::string_view dos_path) {
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::size_t cut = dos_path.size();
  while (cut > 0 && !is_separator(dos_path[cut - 1])) --cut;
  // "X:NAME" names NAME in the mapped directory: the drive stays with the parent.
  if (cut == 0 && dos_path.size() >= 2 && dos_path[1] == ':') cut = 2;
  std::string_view last = dos_path.substr(cut);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  std::string_view name = lookup_name(last);
  if (name.empty()) return std::nullopt;
  std::string_view parent_dos = dos_path.substr(0, cut);
  std::optional<Found> parent = parent_dos.empty() ? cache_->walk(".") : cache_->walk(parent_dos);
  if (!parent || parent->kind != Kind::directory) return std::nullopt;
  if (const Slot* e = cache_->probe(parent->host, name)) return join_host(parent->host, e->first);
  return join_host(parent->host, name);
}

void HostPaths::note_created(const std::string& host_path) {
  cache_->settle_fetch();
  cache_->forget_recent();
  auto path = normalise_host(host_path);
  if (!path || path->size() < 2) return;
  auto it = cache_->listings.find(host_parent(*path));
  if (it == cache_->listings.end() || !it->second.ok) return;
  Listing& l = it->second;
  std::string name = host_name(*path);
  l.entries.erase(name);
  struct stat st;
  if (!Cache::stat_entry(l, name, st, AT_SYMLINK_NOFOLLOW)) return;
  Entry entry;
  entry.link = S_ISLNK(st.st_mode);
  entry.kind = Cache::kind_of(l, name);
  entry.kind_generation = cache_->generation;
  l.entries.insert(std::move(name), entry);
}

void HostPaths::note_removed(const std::string& host_path) {
  cache_->settle_fetch();
  cache_->forget_recent();
  auto path = normalise_host(host_path);
  if (!path || path->size() < 2) return;
  auto it = cache_->listings.find(host_parent(*path));
  if (it != cache_->listings.end()) it->second.entries.erase(host_name(*path));
  // A removed directory takes its own cached listings and those below it along.
  if (cache_->listings.count(*path) != 0) {
    std::string below = *path + "/";
    for (auto l = cache_->listings.begin(); l != cache_->listings.end();) {
      if (l->first == *path || l->first.compare(0, below.size(), below) == 0) {
        if (&l->second == cache_->cwd_listing) cache_->cwd_listing = nullptr;
        cache_->close_handle(l->second);
        l = cache_->listings.erase(l);
      } else {
        ++l;
      }
    }
  }
}

void HostPaths::note_written(const std::string& host_path) {
  cache_->settle_fetch();
  auto path = normalise_host(host_path);
  if (!path || path->size() < 2) return;
  auto it = cache_->listings.find(host_parent(*path));
  if (it == cache_->listings.end()) return;
  if (Slot* e = it->second.entries.find(host_name(*path))) e->second.stamp_generation = 0;
}

void HostPaths::revalidate() {
  cache_->settle_fetch();
  cache_->apply_watch_events();
  for (auto& [dir, l] : cache_->listings) {
    if (l.stale) continue;
    if (l.watch >= 0) {
      // The events tell what changed inside; a stat still tells whether the
      // path names the same directory (one put in its place has no watch).
      DirState now = dir_state(dir);
      if (!now.present || now.device != l.seen.device || now.inode != l.seen.inode) l.stale = true;
    } else if (l.unsettled || dir_state(dir) != l.seen) {
      l.stale = true;
    }
  }
  // Every stamp and every link's target is asked again; generations never run out
  // in one run, but should they wrap, everything goes.
  if (++cache_->generation == 0) {
    cache_->drop_all();
    cache_->generation = 1;
  }
  cache_->forget_directory();
}

void HostPaths::watch_directories(bool on) {
  Cache& c = *cache_;
  c.settle_fetch();
  c.forget_recent();
  if (on == c.watching) return;
  c.watching = on;
  if (!on) return;
  // Listings read without a watch get one now; one whose directory changed
  // before that (or may have, too shortly before it was read) is read again.
  for (auto& [dir, l] : c.listings) {
    if (l.stale || l.watch >= 0 || !l.seen.present || settle_time(dir) > LOCAL_SETTLE_TIME) continue;
    l.watch = c.watch.add(dir);
    if (l.watch < 0) continue;
    c.note_watched(l);
    if (l.unsettled || dir_state(dir) != l.seen) l.stale = true;
  }
}

void HostPaths::forget_all() {
  cache_->drop_all();
  ++cache_->generation;
  if (cache_->generation == 0) cache_->generation = 1;
}

std::optional<FileStamp> HostPaths::stamp(const std::string& host_path) {
  auto path = normalise_host(host_path);
  if (!path) return std::nullopt;
  Cache::Hit hit = cache_->find_host(*path);
  if (hit.slot == nullptr || hit.slot->second.kind != Kind::file) return std::nullopt;
  return cache_->stamp(*hit.dir, *hit.slot);
}

std::optional<FileStamp> HostPaths::find_first(std::string_view dos_path) {
  Cache::Hit hit = cache_->find_file(dos_path);
  if (hit.slot == nullptr) return std::nullopt;
  return cache_->stamp(*hit.dir, *hit.slot);
}

void HostPaths::prefetch(const std::vector<StampBatch>& batches, TaskPool& pool) {
  cache_->settle_fetch();
  // The walks and the cache's bookkeeping stay on this thread; the pool only
  // reads the directories collected here and stats their entries, each once,
  // every task writing to its own listing or entry alone.
  // First every directory, once: those not read yet are read all at once.
  std::vector<std::vector<Listing*>> places(batches.size());
  std::unordered_map<std::string_view, Listing*> directories;
  std::vector<Listing*> unread;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    for (const std::string& dos : batches[b].directories) {
      std::string_view dir(dos);
      while (!dir.empty() && is_separator(dir.back())) dir.remove_suffix(1);
      auto [known, fresh] = directories.try_emplace(dir, nullptr);
      if (fresh) known->second = cache_->unread_directory(dir);
      if (known->second == nullptr) continue;
      places[b].push_back(known->second);
      if (known->second->stale && std::find(unread.begin(), unread.end(), known->second) == unread.end())
        unread.push_back(known->second);
    }
  }
  for (Listing* l : unread) cache_->close_handle(*l);
  DirectoryWatch* watch = cache_->watching ? &cache_->watch : nullptr;
  pool.run(unread.size(), [&unread, watch](std::size_t i) { Cache::read_entries(*unread[i], watch); }, 1);
  for (Listing* l : unread) cache_->finish_reading(*l);

  std::vector<std::pair<Listing*, Slot*>>& todo = cache_->fetch_list;
  const std::uint32_t generation = cache_->generation;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    for (Listing* dir : places[b]) {
      if (!dir->ok) continue;
      for (const std::string& name : batches[b].names) {
        std::string_view file = lookup_name(name);
        if (file.empty() || file.find_first_of("\\/") != std::string_view::npos || file == "..") continue;
        Slot* slot = cache_->find(*dir, file);
        if (slot == nullptr) continue;
        Entry& e = slot->second;
        // Links are left to the lookup itself, which follows them.
        if (e.kind != Kind::file || e.link || e.stamp_generation == generation) continue;
        e.stamp_generation = generation;
        e.has_stamp = false;
        e.fetch.value.store(FETCH_QUEUED, std::memory_order_relaxed);
        todo.emplace_back(dir, slot);
      }
    }
  }
  if (todo.empty()) return;
  cache_->stamp_count += todo.size();
  // The stats go on while the planner works: a lookup that comes first
  // claims the entry and stats it itself.
  cache_->fetching = &pool;
  pool.start(todo.size(), [&todo](std::size_t i) { Cache::claim(*todo[i].first, *todo[i].second); }, 64);
}

std::size_t HostPaths::listings() const { return cache_->listing_count; }
std::size_t HostPaths::stamps_taken() const { return cache_->stamp_count; }

}  // namespace platform
