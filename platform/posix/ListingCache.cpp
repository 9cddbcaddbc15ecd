#include "platform/posix/ListingCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/TaskPool.h"

namespace platform::host_paths {

namespace {

// What an lstat says of a name: a link's kind is learnt only when it is followed.
Entry entry_of(const struct stat& st) {
  Entry entry;
  entry.link = S_ISLNK(st.st_mode);
  entry.kind = entry.link            ? Kind::unknown
               : S_ISREG(st.st_mode) ? Kind::file
               : S_ISDIR(st.st_mode) ? Kind::directory
                                     : Kind::other;
  return entry;
}

}  // namespace

Listing& ListingCache::read_listing(Listings::Map::iterator it, const std::string& dir) {
  if (it == listings_.end()) it = listings_.add(dir);
  Listing& l = it->second;
  if (l.fd >= 0) {
    ::close(l.fd);
    l.fd = -1;
    --handles_;
  }
  l.read(watching_ ? &watch_ : nullptr);
  finish_reading(l);
  return l;
}

void ListingCache::finish_reading(Listing& l) {
  ++listing_count_;
  finish_opening(l);
}

void ListingCache::finish_opening(Listing& l) {
  if (l.fd >= 0) {
    if (handles_ < MAX_HANDLES) {
      ++handles_;
    } else {
      ::close(l.fd);
      l.fd = -1;
    }
  }
  if (l.watch >= 0) note_watched(l);
}

void ListingCache::note_watched(const Listing& l) {
  std::vector<std::string>& dirs = watched_[l.watch];
  if (std::find(dirs.begin(), dirs.end(), *l.path) == dirs.end()) dirs.push_back(*l.path);
}

void ListingCache::close_handle(Listing& l, const Settled&) {
  if (l.fd < 0) return;
  ::close(l.fd);
  l.fd = -1;
  --handles_;
}

Listing& ListingCache::unread_child(Listing& parent, Slot& slot) {
  if (slot.second.child != nullptr) return *slot.second.child;
  std::string path = join_host(*parent.path, slot.first);
  auto it = listings_.find(path);
  if (it == listings_.end()) it = listings_.add(std::move(path));
  if (!it->second.stale()) slot.second.child = &it->second;
  return it->second;
}

void ListingCache::take_stamp(const Listing& l, Slot& slot) {
  Entry& e = slot.second;
  ++stamp_count_;
  struct stat st;
  e.has_stamp = l.stat_entry(slot.first, st, 0) && S_ISREG(st.st_mode);
  if (e.has_stamp) e.written = nanoseconds(st.st_mtim);
  e.stamp_generation = generation_.value();
  e.fetch.value.store(FETCH_NONE, std::memory_order_relaxed);
}

void ListingCache::convert(Converted& c, std::int64_t second) {
  std::time_t t = static_cast<std::time_t>(second);
  std::tm local{};
  c.stamp = FileStamp{};
  if (::localtime_r(&t, &local) != nullptr)
    c.stamp =
        make_stamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  c.second = second;
}

void ListingCache::Change::forget_recent() {
  for (RecentDirectory& r : c_.recent_) r.listing = nullptr;
}

void ListingCache::Change::forget_directory() {
  forget_current_directory();
  c_.cwd_listing_ = nullptr;
  forget_recent();
}

void ListingCache::Change::drop_all() {
  for (auto& [dir, l] : c_.listings_) c_.close_handle(l, settled_);
  c_.listings_.clear(settled_);
  forget_directory();
}

void ListingCache::Change::note_created(const std::string& host_path) {
  forget_recent();
  auto path = normalise_host(host_path);
  if (!path || path->size() < 2) return;
  auto it = c_.listings_.find(host_parent(*path));
  if (it == c_.listings_.end() || !it->second.ok) return;
  Listing& l = it->second;
  std::string name = host_name(*path);
  l.entries.erase(name, settled_);
  // A partial listing holds only first spellings: another one may be there too.
  if (l.partial && !first_spelling(name)) return;
  struct stat st;
  if (!l.stat_entry(name, st, AT_SYMLINK_NOFOLLOW)) return;
  Entry entry;
  entry.link = S_ISLNK(st.st_mode);
  entry.kind = l.kind_of(name);
  entry.kind_generation = c_.generation_.value();
  l.entries.insert(std::move(name), entry, settled_);
}

void ListingCache::Change::note_removed(const std::string& host_path) {
  forget_recent();
  auto path = normalise_host(host_path);
  if (!path || path->size() < 2) return;
  auto it = c_.listings_.find(host_parent(*path));
  if (it != c_.listings_.end()) it->second.entries.erase(host_name(*path), settled_);
  // A removed directory takes its own cached listings and those below it along.
  if (c_.listings_.count(*path) != 0) {
    std::string below = *path + "/";
    for (auto l = c_.listings_.begin(); l != c_.listings_.end();) {
      if (l->first == *path || l->first.compare(0, below.size(), below) == 0) {
        if (&l->second == c_.cwd_listing_) c_.cwd_listing_ = nullptr;
        c_.close_handle(l->second, settled_);
        l = c_.listings_.erase(l, settled_);
      } else {
        ++l;
      }
    }
  }
}

void ListingCache::Change::note_written(const std::string& host_path) {
  auto path = normalise_host(host_path);
  if (!path || path->size() < 2) return;
  auto it = c_.listings_.find(host_parent(*path));
  if (it == c_.listings_.end()) return;
  if (Slot* e = it->second.entries.find(host_name(*path))) e->second.stamp_generation = 0;
}

void ListingCache::Change::revalidate() {
  apply_watch_events();
  for (auto& [dir, l] : c_.listings_) {
    if (l.stale()) continue;
    if (l.watch >= 0) {
      // The events tell what changed inside; a stat still tells whether the
      // path names the same directory (one put in its place has no watch).
      DirState now = dir_state(dir);
      if (!now.present || now.device != l.seen.device || now.inode != l.seen.inode) l.mark_stale(settled_);
    } else if (l.unsettled || dir_state(dir) != l.seen) {
      l.mark_stale(settled_);
    }
  }
  // Every stamp and every link's target is asked again; generations never run out
  // in one run, but should they wrap, everything goes.
  if (c_.generation_.next(settled_)) drop_all();
  forget_directory();
}

void ListingCache::Change::watch_directories(bool on) {
  forget_recent();
  if (on == c_.watching_) return;
  c_.watching_ = on;
  if (!on) return;
  // Listings read without a watch get one now; one whose directory changed
  // before that (or may have, too shortly before it was read) is read again.
  for (auto& [dir, l] : c_.listings_) {
    if (l.stale() || l.watch >= 0 || !l.seen.present || settle_time(dir) > LOCAL_SETTLE_TIME) continue;
    l.watch = c_.watch_.add(dir);
    if (l.watch < 0) continue;
    c_.note_watched(l);
    if (l.unsettled || dir_state(dir) != l.seen) l.mark_stale(settled_);
  }
}

void ListingCache::Change::forget_all() {
  drop_all();
  c_.generation_.next(settled_);
}

void ListingCache::Change::apply_watch_events() {
  for (const DirectoryWatch::Event& e : c_.watch_.take()) {
    if (e.what == DirectoryWatch::Event::What::overflow) {
      for (auto& [dir, l] : c_.listings_)
        if (l.watch >= 0) l.mark_stale(settled_);
      continue;
    }
    auto it = c_.watched_.find(e.watch);
    if (it == c_.watched_.end()) continue;
    for (const std::string& dir : it->second) {
      auto l = c_.listings_.find(dir);
      if (l == c_.listings_.end() || l->second.watch != e.watch || l->second.stale() || !l->second.ok) continue;
      if (e.what == DirectoryWatch::Event::What::gone) {
        l->second.mark_stale(settled_);
        l->second.watch = -1;
      } else if (l->second.partial) {
        l->second.mark_stale(settled_);  // what else is there only a reading tells
      } else {
        look_again(l->second, e.name);
      }
    }
    if (e.what == DirectoryWatch::Event::What::gone) {
      c_.watch_.remove(e.watch);
      c_.watched_.erase(it);
    }
  }
}

void ListingCache::Change::look_again(Listing& l, const std::string& name) {
  Slot* slot = l.entries.find(name);
  struct stat st;
  if (!l.stat_entry(name, st, AT_SYMLINK_NOFOLLOW)) {
    if (slot == nullptr || slot->first != name) return;  // not the name the listing shows
    if (slot->second.twins) {
      l.mark_stale(settled_);  // another spelling may be left: only a reading tells which
      return;
    }
    l.entries.erase(name, settled_);
    return;
  }
  Entry entry = entry_of(st);
  if (slot == nullptr) {
    l.entries.insert(name, entry, settled_);
  } else if (slot->first == name) {
    entry.twins = slot->second.twins;
    entry.child = slot->second.child;
    slot->second = entry;
  } else if (name < slot->first) {
    entry.twins = true;
    l.entries.erase(name, settled_);
    l.entries.insert(name, entry, settled_);
  } else {
    slot->second.twins = true;
  }
}

ListingCache::Change::Reading::~Reading() {
  if (pool_ == nullptr) return;
  try {
    pool_->finish();
  } catch (...) {
    // Already unwinding from a failure of this thread's own: that one is told.
  }
}

ListingCache::Change::Reading ListingCache::Change::start_reading(std::vector<Listing*> unread, TaskPool& pool) {
  for (Listing* l : unread) c_.close_handle(*l, settled_);
  DirectoryWatch* watch = c_.watching_ ? &c_.watch_ : nullptr;
  Listing* const* list = unread.data();  // stays where it is while the Reading moves
  std::size_t count = unread.size();
  Reading reading(pool, std::move(unread));
  pool.start(count, [list, watch](std::size_t i) { list[i]->read(watch); }, 1);
  return reading;
}

void ListingCache::Change::finish_reading(Reading& reading) {
  TaskPool* pool = std::exchange(reading.pool_, nullptr);
  if (pool == nullptr) return;
  pool->finish();
  for (Listing* l : reading.unread_) c_.finish_reading(*l);
}

bool ListingCache::Change::open_partial(Listing& l, std::string_view first) {
  c_.close_handle(l, settled_);
  l.open_partial(c_.watching_ ? &c_.watch_ : nullptr);
  c_.finish_opening(l);
  struct stat st;
  if (l.ok && l.stat_entry(std::string(first), st, AT_SYMLINK_NOFOLLOW) && S_ISREG(st.st_mode)) return true;
  l.mark_stale(settled_);
  return false;
}

void ListingCache::Change::add_probes(Listing& l, const std::vector<std::string_view>& names) {
  // Room beyond them for names stat'ed one by one (stat_exact).
  l.entries.make_room(names.size() + PARTIAL_ROOM, settled_);
  Entry probe;
  probe.kind = Kind::file;
  probe.probed = true;
  for (std::string_view name : names)
    if (l.entries.find(name) == nullptr) l.entries.insert(std::string(name), probe, settled_);
}

void ListingCache::Change::complete(Listing& l) {
  c_.close_handle(l, settled_);
  l.read(c_.watching_ ? &c_.watch_ : nullptr);
  c_.finish_reading(l);
}

void ListingCache::complete(Listing& l) { change().complete(l); }

Slot* ListingCache::stat_exact(Listing& l, std::string_view name) {
  if (!first_spelling(name)) return nullptr;
  std::string exact(name);
  struct stat st;
  if (!l.stat_entry(exact, st, AT_SYMLINK_NOFOLLOW)) return nullptr;
  Entry entry = entry_of(st);
  entry.kind_generation = generation_.value();
  if (entry.kind == Kind::file) {
    // The stat is the stamp too.
    ++stamp_count_;
    entry.has_stamp = true;
    entry.written = nanoseconds(st.st_mtim);
    entry.stamp_generation = generation_.value();
  }
  return l.entries.append(std::move(exact), entry);
}

void ListingCache::Change::start_prefetch(TaskPool& pool) && {
  // The stats go on while the planner works: a lookup that comes first
  // claims the entry and stats it itself.
  c_.stamp_count_ += c_.prefetch_.start(pool, settled_);
}

}  // namespace platform::host_paths
