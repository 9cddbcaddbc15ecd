#include "platform/HostPaths.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "platform/DirectoryWatch.h"
#include "platform/DosPath.h"

namespace platform {

namespace {

// What a directory entry is; symbolic links and entries the listing could not
// classify stay `unknown` until a lookup needs to know (one stat, then kept).
enum class Kind { unknown, file, directory, other };

// One entry of a cached listing: the name as stored on disk and its kind;
// `link` when the kind was (or must be) found by following a symbolic link,
// which can be pointed elsewhere without the directory changing.
struct Entry {
  std::string name;
  Kind kind = Kind::unknown;
  bool link = false;
  bool twins = false;  // another name on disk differs from this one only in letter case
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

// A directory's entries keyed by upper-cased name; `ok` is false when the
// directory could not be opened (it then counts as absent). `seen` is the
// directory's state taken just before it was read; `unsettled` when it had
// changed so recently that a change after the reading might not show in its
// stamps; `stale` when it must be read again before the next lookup; `links`
// the keys of the entries whose kind follows a link.
struct Listing {
  bool ok = false;
  DirState seen;
  bool unsettled = false;
  bool stale = false;
  int watch = -1;  // the directory watch that keeps it up to date, or -1
  std::unordered_map<std::string, Entry> entries;
  std::vector<std::string> links;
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

// What a host path is, following symbolic links; `other` when it cannot be stat'ed.
Kind kind_of_host(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Kind::other;
  if (S_ISREG(st.st_mode)) return Kind::file;
  if (S_ISDIR(st.st_mode)) return Kind::directory;
  return Kind::other;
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
  std::unordered_map<std::string, std::optional<FileStamp>> stamps;
  std::size_t listing_count = 0;
  std::size_t stamp_count = 0;

  // settle_time() per device, asked once each.
  std::unordered_map<dev_t, std::int64_t> settle_times;

  // Watched listings are brought up to date name by name from the events,
  // instead of being read again whenever their directory changed: a program
  // that adds one object file to a directory of thousands costs one lstat.
  // Only directories on local file systems are watched (where every change
  // passes through this kernel); the others keep the stat test.
  DirectoryWatch watch;
  std::unordered_map<int, std::vector<std::string>> watched;  // watch -> listed directories

  // The listing of an absolute host directory, read from disk on first use
  // and again when revalidate() found it may have changed.
  Listing& listing(const std::string& dir) {
    auto it = listings.find(dir);
    if (it != listings.end() && !it->second.stale) return it->second;
    Listing& l = it != listings.end() ? it->second : listings[dir];
    read_listing(dir, l);
    return l;
  }

  // Reads a directory into its listing. The state is taken first: a change
  // made while reading then shows as a difference at the next revalidate().
  void read_listing(const std::string& dir, Listing& l) {
    ++listing_count;
    std::int64_t started = now_ns();
    l.seen = dir_state(dir);
    l.stale = false;
    l.ok = false;
    l.entries.clear();
    l.links.clear();
    l.unsettled = l.seen.present && std::max(l.seen.modified, l.seen.changed) + settle(dir, l.seen.device) >= started;
    // The watch comes before the reading: whatever changes after it is an event.
    l.watch = l.seen.present && settle(dir, l.seen.device) <= LOCAL_SETTLE_TIME ? watch.add(dir) : -1;
    if (l.watch >= 0) {
      std::vector<std::string>& dirs = watched[l.watch];
      if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    }
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    l.ok = true;
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      Kind kind = Kind::unknown;
      if (e->d_type == DT_REG)
        kind = Kind::file;
      else if (e->d_type == DT_DIR)
        kind = Kind::directory;
      else if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        kind = Kind::other;
      bool link = kind == Kind::unknown;
      std::string key = dos_upper(name);
      auto [slot, inserted] = l.entries.try_emplace(key, Entry{name, kind, link});
      // Names that differ only in letter case: the same one wins every run.
      if (!inserted && name < slot->second.name) slot->second = Entry{name, kind, link};
      if (!inserted) slot->second.twins = true;
      if (link) l.links.push_back(std::move(key));
    }
    ::closedir(d);
  }

  // The settle time of the file system a directory is on, asked once per device.
  std::int64_t settle(const std::string& dir, dev_t device) {
    auto [slot, fresh] = settle_times.try_emplace(device, 0);
    if (fresh) slot->second = settle_time(dir);
    return slot->second;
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
          look_again(dir, l->second, e.name);
        }
      }
      if (e.what == DirectoryWatch::Event::What::gone) {
        watch.remove(e.watch);
        watched.erase(it);
      }
    }
  }

  // Sets a listing's entry for one name to what the disk holds now.
  static void look_again(const std::string& dir, Listing& l, const std::string& name) {
    std::string key = dos_upper(name);
    auto it = l.entries.find(key);
    struct stat st;
    if (::lstat(join_host(dir, name).c_str(), &st) != 0) {
      if (it == l.entries.end() || it->second.name != name) return;  // not the name the listing shows
      if (it->second.twins) {
        l.stale = true;  // another spelling may be left: only a reading tells which
        return;
      }
      l.entries.erase(it);
      return;
    }
    bool link = S_ISLNK(st.st_mode);
    Kind kind = link ? Kind::unknown
                : S_ISREG(st.st_mode) ? Kind::file
                : S_ISDIR(st.st_mode) ? Kind::directory
                                      : Kind::other;
    if (link) l.links.push_back(key);
    if (it == l.entries.end()) {
      l.entries.emplace(std::move(key), Entry{name, kind, link});
    } else if (it->second.name == name) {
      it->second.kind = kind;
      it->second.link = link;
    } else {
      bool twins = true;
      if (name < it->second.name) it->second = Entry{name, kind, link, twins};
      it->second.twins = twins;
    }
  }

  // Probes one directory for a DOS name; fills in the kind when still unknown.
  const Entry* probe(const std::string& dir, std::string_view name) {
    Listing& l = listing(dir);
    if (!l.ok) return nullptr;
    auto it = l.entries.find(dos_upper(name));
    if (it == l.entries.end()) return nullptr;
    if (it->second.kind == Kind::unknown) it->second.kind = kind_of_host(join_host(dir, it->second.name));
    return &it->second;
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
      const Entry* e = probe(cursor.path(), name);
      if (e == nullptr) return std::nullopt;
      if (more && e->kind != Kind::directory) return std::nullopt;
      cursor.push(e->name);
      kind = e->kind;
    }
    if (kind == Kind::directory && !listing(cursor.path()).ok) return std::nullopt;
    return Found{cursor.take_path(), kind};
  }
};

HostPaths::HostPaths() : cache_(new Cache) { forget_current_directory(); }
HostPaths::~HostPaths() { delete cache_; }

std::optional<std::string> HostPaths::resolve_existing(std::string_view dos_path) {
  if (dos_path.empty()) return std::nullopt;
  auto found = cache_->walk(dos_path);
  if (!found) return std::nullopt;
  return found->host;
}

std::optional<std::string> HostPaths::resolve_file(std::string_view dos_path) {
  if (dos_path.empty()) return std::nullopt;
  auto found = cache_->walk(dos_path);
  if (!found || found->kind != Kind::file) return std::nullopt;
  return found->host;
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
  if (const Entry* e = cache_->probe(parent->host, name)) return join_host(parent->host, e->name);
  return join_host(parent->host, name);
}

void HostPaths::note_created(const std::string& host_path) {
  auto path = normalise_host(host_path);
  if (!path) return;
  cache_->stamps.erase(*path);
  auto it = cache_->listings.find(host_parent(*path));
  if (it == cache_->listings.end() || !it->second.ok) return;
  std::string name = host_name(*path);
  std::string key = dos_upper(name);
  struct stat st;
  if (::lstat(path->c_str(), &st) != 0) {
    it->second.entries.erase(key);
    return;
  }
  bool link = S_ISLNK(st.st_mode);
  it->second.entries[key] = Entry{name, kind_of_host(*path), link};
  if (link) it->second.links.push_back(std::move(key));
}

void HostPaths::note_removed(const std::string& host_path) {
  auto path = normalise_host(host_path);
  if (!path) return;
  cache_->stamps.erase(*path);
  auto it = cache_->listings.find(host_parent(*path));
  if (it != cache_->listings.end()) it->second.entries.erase(dos_upper(host_name(*path)));
  // A removed directory takes its own cached listings and those below it along.
  if (cache_->listings.count(*path) != 0) {
    std::string below = *path + "/";
    for (auto l = cache_->listings.begin(); l != cache_->listings.end();) {
      if (l->first == *path || l->first.compare(0, below.size(), below) == 0)
        l = cache_->listings.erase(l);
      else
        ++l;
    }
  }
}

void HostPaths::note_written(const std::string& host_path) {
  if (auto path = normalise_host(host_path)) cache_->stamps.erase(*path);
}

void HostPaths::revalidate() {
  cache_->apply_watch_events();
  for (auto& [dir, l] : cache_->listings) {
    if (l.stale) continue;
    if (l.watch >= 0) {
      // The events tell what changed inside; a stat still tells whether the
      // path names the same directory (one put in its place has no watch).
      DirState now = dir_state(dir);
      if (!now.present || now.device != l.seen.device || now.inode != l.seen.inode) {
        l.stale = true;
        continue;
      }
    } else if (l.unsettled || dir_state(dir) != l.seen) {
      l.stale = true;
      continue;
    }
    for (const std::string& key : l.links) {
      auto e = l.entries.find(key);
      if (e != l.entries.end() && e->second.link) e->second.kind = Kind::unknown;
    }
  }
  cache_->stamps.clear();
  forget_current_directory();
}

void HostPaths::forget_all() {
  cache_->listings.clear();
  cache_->stamps.clear();
  forget_current_directory();
}

std::optional<FileStamp> HostPaths::stamp(const std::string& host_path) {
  // Paths from resolve_file are already normal: no copy is made for them.
  std::optional<std::string> normalised;
  const std::string* path = &host_path;
  if (!is_normal_absolute(host_path)) {
    normalised = normalise_host(host_path);
    if (!normalised) return std::nullopt;
    path = &*normalised;
  }
  auto [slot, fresh] = cache_->stamps.try_emplace(*path);
  if (!fresh) return slot->second;
  ++cache_->stamp_count;
  struct stat st;
  if (::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::time_t t = st.st_mtime;
    std::tm local{};
    if (::localtime_r(&t, &local) != nullptr)
      slot->second = make_stamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec);
  }
  return slot->second;
}

std::size_t HostPaths::listings() const { return cache_->listing_count; }
std::size_t HostPaths::stamps_taken() const { return cache_->stamp_count; }

}  // namespace platform
