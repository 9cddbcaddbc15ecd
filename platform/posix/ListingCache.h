#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/posix/DirectoryWatch.h"
#include "platform/posix/EntryTable.h"
#include "platform/posix/HostCursor.h"
#include "platform/posix/Listing.h"
#include "platform/posix/Settled.h"
#include "platform/posix/StampPrefetch.h"

namespace platform {
class TaskPool;
}

namespace platform::host_paths {

// The cached listings of host directories, with the stamps taken ahead for
// their entries. What a lookup does to it (reading a listing not read yet
// or stale, filling in an entry's kind, taking a stamp) can go on beside
// the stamps being taken ahead, and is all the public members offer. Every
// other change is a member of Change, which waits for the pool first; what
// such changes do to the tables, the listings and the generation asks for
// the Settled that only this waiting gives.
class ListingCache {
  // The listings by host directory. Taking one out wants the pool settled:
  // its stats go through the listings' handles and into their entries.
  class Listings {
   public:
    using Map = std::unordered_map<std::string, Listing>;
    // The listing of a directory, or end().
    Map::iterator find(const std::string& dir) { return map_.find(dir); }
    // Every listing, for looking at or marking stale.
    Map::iterator begin() { return map_.begin(); }
    Map::iterator end() { return map_.end(); }
    // Whether a directory has a listing.
    std::size_t count(const std::string& dir) const { return map_.count(dir); }
    // A listing not cached yet, unread (stale).
    Map::iterator add(std::string dir) {
      auto it = map_.try_emplace(std::move(dir)).first;
      it->second.path = &it->first;
      return it;
    }
    // Takes a listing out; the next one after it.
    Map::iterator erase(Map::iterator it, const Settled&) { return map_.erase(it); }
    // Takes every listing out.
    void clear(const Settled&) { map_.clear(); }

   private:
    Map map_;
  };
  // Bumped by revalidate(): stamps and link kinds of older generations are
  // stale, so a lookup takes again what the pool may still be taking.
  class Generation {
   public:
    std::uint32_t value() const { return value_; }
    // Moves on; true when it wrapped around (and starts at 1 again).
    bool next(const Settled&) {
      if (++value_ != 0) return false;
      value_ = 1;
      return true;
    }

   private:
    std::uint32_t value_ = 1;
  };
  // A stamp converted to DOS words, and the second it is for.
  struct Converted {
    std::int64_t second = -1;
    FileStamp stamp;
  };
  // A listing a lookup ended in, and the directory part of its DOS path.
  struct RecentDirectory {
    std::string text;
    Listing* listing = nullptr;
  };

 public:
  class Change;

  ListingCache() = default;
  ListingCache(const ListingCache&) = delete;
  ListingCache& operator=(const ListingCache&) = delete;

  // The one way to change what is cached: waits for the stamps taken ahead.
  Change change();

  // The listing of an absolute host directory, read from disk on first use
  // and again when revalidate() found it may have changed.
  Listing& listing(const std::string& dir) {
    auto it = listings_.find(dir);
    if (it != listings_.end() && !it->second.stale()) return it->second;
    return read_listing(it, dir);
  }
  // The listing of the current directory, or null when it cannot be had.
  Listing* current_listing() {
    if (cwd_listing_ != nullptr && !cwd_listing_->stale()) return cwd_listing_;
    const std::string* cwd = current_directory();
    if (cwd == nullptr) return nullptr;
    cwd_listing_ = &listing(*cwd);
    return cwd_listing_;
  }
  // The listing of a directory entry of a listing.
  Listing& child(Listing& parent, Slot& slot) {
    if (slot.second.child == nullptr || slot.second.child->stale())
      slot.second.child = &listing(join_host(*parent.path, slot.first));
    return *slot.second.child;
  }
  // The listing of a directory entry, created unread (stale) when not cached:
  // for reading several at once.
  Listing& unread_child(Listing& parent, Slot& slot);

  // Finds a DOS name in a listing; fills in the kind when it is not known now.
  // A partial listing answers only for the names its stats found; for any
  // other it is read in full first.
  Slot* find(Listing& l, std::string_view name) {
    if (!l.ok) return nullptr;
    Slot* slot = l.entries.find(name);
    if (l.partial && (slot == nullptr || !confirmed(l, *slot))) {
      if (slot == nullptr) slot = stat_exact(l, name);
      if (slot == nullptr || slot->second.probed) {
        complete(l);
        if (!l.ok) return nullptr;
        slot = l.entries.find(name);
      }
    }
    if (slot == nullptr) return nullptr;
    Entry& e = slot->second;
    if (e.kind == Kind::unknown || (e.link && e.kind_generation != generation_.value())) {
      e.kind = l.kind_of(slot->first);
      e.kind_generation = generation_.value();
    }
    return slot;
  }
  // The DOS stamp of a normal file's entry, stat'ed once per generation
  // (by the pool, when it was taken ahead).
  std::optional<FileStamp> stamp(const Listing& l, Slot& slot) {
    Entry& e = slot.second;
    bool fresh = e.stamp_generation != generation_.value() || StampPrefetch::look_again(l, slot);
    if (fresh) take_stamp(l, slot);
    if (!e.has_stamp) return std::nullopt;
    return dos_stamp(e.written);
  }

  // Reads a partial listing in full (a change: it waits for the pool).
  void complete(Listing& l);

  // The listing a recent lookup found for the directory part of a DOS path
  // as written, or null.
  Listing* recent(std::string_view part) {
    for (RecentDirectory& r : recent_)
      if (r.listing != nullptr && !r.listing->stale() && r.text == part) return r.listing;
    return nullptr;
  }
  // Keeps the listing a lookup found for the directory part of a DOS path.
  void remember(std::string_view part, Listing* dir) {
    RecentDirectory& r = recent_[recent_next_++ % recent_.size()];
    r.text.assign(part);
    r.listing = dir;
  }

  // How many times a directory was read from disk so far.
  std::size_t listing_count() const { return listing_count_; }
  // How many files were stamped from the disk so far.
  std::size_t stamp_count() const { return stamp_count_; }

 private:
  // Whether an entry of a partial listing is a plain file on disk: once the
  // stat taken ahead for it has told so (waiting for it, or taking it here).
  static bool confirmed(const Listing& l, Slot& slot) {
    Entry& e = slot.second;
    if (!e.probed) return true;
    if (e.fetch.value.load(std::memory_order_acquire) == FETCH_NONE || StampPrefetch::look_again(l, slot))
      return false;
    e.probed = false;
    return true;
  }
  // Stats a name a partial listing lacks by its exact spelling and adds it
  // when it is there (into the room made ahead, which moves no slot the pool
  // stats into); null when it is no first spelling, not there (only the full
  // listing tells of other spellings), or no room is left.
  Slot* stat_exact(Listing& l, std::string_view name);
  // Reads a listing that is stale or not cached (`it` is the end then). A
  // stale listing has nothing queued for the pool (only a Change, having
  // settled, makes one stale), so reading it needs no waiting.
  Listing& read_listing(Listings::Map::iterator it, const std::string& dir);
  // The rest of reading, on the cache's own thread: counting, then finish_opening().
  void finish_reading(Listing& l);
  // What reading and a partial opening share: the handle budget (the rest
  // stat by path), the watch's directories.
  void finish_opening(Listing& l);
  // Files a listing's directory under its watch.
  void note_watched(const Listing& l);
  // Gives a listing's directory handle back.
  void close_handle(Listing& l, const Settled&);
  // Stats a file's entry now, for the current generation.
  void take_stamp(const Listing& l, Slot& slot);
  // A host time as DOS words (local time) with the full-precision time kept.
  FileStamp dos_stamp(std::int64_t written) {
    std::int64_t second = written >= 0 ? written / 1000000000 : -((-written + 999999999) / 1000000000);
    Converted& c = converted_[static_cast<std::uint64_t>(second) % converted_.size()];
    if (c.second != second) convert(c, second);
    FileStamp out = c.stamp;
    out.written_ns = written;
    return out;
  }
  // Fills a converted stamp in for a second.
  static void convert(Converted& c, std::int64_t second);

  Listings listings_;
  std::size_t listing_count_ = 0;
  std::size_t stamp_count_ = 0;
  Generation generation_;
  // Directory handles kept open, at most MAX_HANDLES (the rest stat by path).
  std::size_t handles_ = 0;
  static constexpr std::size_t MAX_HANDLES = 256;
  // Names a partial listing takes one by one beyond those stat'ed ahead;
  // past them, a name it lacks has it read in full.
  static constexpr std::size_t PARTIAL_ROOM = 256;
  // The current directory's listing, while current_directory() holds.
  Listing* cwd_listing_ = nullptr;
  // Watched listings are brought up to date name by name from the events,
  // instead of being read again whenever their directory changed: a program
  // that adds one object file to a directory of thousands costs one lstat.
  // Only directories on local file systems are watched (where every change
  // passes through this kernel); the others keep the stat test.
  DirectoryWatch watch_;
  std::unordered_map<int, std::vector<std::string>> watched_;  // watch -> listed directories
  bool watching_ = true;  // new listings get a watch (watch_directories)
  // Recent stamps converted to DOS words, by second: files written in one
  // second share them, and sources and objects come by turns.
  std::array<Converted, 8> converted_;
  // The listings recent lookups ended in, by the directory part of their
  // DOS path as written: a run asks for many names in a few directories.
  std::array<RecentDirectory, 4> recent_;
  std::size_t recent_next_ = 0;
  // Last, so that it is waited for before anything it stats through goes.
  StampPrefetch prefetch_;
};

// A change to the cache beyond what a lookup does, with the stamps taken
// ahead waited for: made only by ListingCache::change(), and the Settled it
// holds is what the changes to tables and listings ask for.
class ListingCache::Change {
 public:
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

  // A host path was created: its entry is stat'ed into its cached listing.
  void note_created(const std::string& host_path);
  // A host path was removed: its entry goes, and a directory's own listings.
  void note_removed(const std::string& host_path);
  // A host file's contents changed: its stamp is taken again.
  void note_written(const std::string& host_path);
  // See HostPaths::revalidate().
  void revalidate();
  // See HostPaths::watch_directories().
  void watch_directories(bool on);
  // Drops every cached listing and stamp.
  void forget_all();

  // Listings being read on a pool's threads: finish_reading() waits for
  // them, or, should it not be reached, the Reading's end does.
  class Reading {
   public:
    Reading(Reading&& other) noexcept
        : pool_(std::exchange(other.pool_, nullptr)), unread_(std::move(other.unread_)) {}
    Reading& operator=(Reading&&) = delete;
    ~Reading();
    // The listings being read.
    const std::vector<Listing*>& listings() const { return unread_; }

   private:
    friend class Change;
    Reading(TaskPool& pool, std::vector<Listing*> unread) : pool_(&pool), unread_(std::move(unread)) {}
    TaskPool* pool_;  // null once waited for
    std::vector<Listing*> unread_;  // its elements do not move with it: the pool reads them
  };
  // Starts reading the unread listings all at once on the pool (which must
  // outlive the Reading). Until finish_reading(), nothing of these listings
  // is to be touched: this thread may change only others.
  [[nodiscard]] Reading start_reading(std::vector<Listing*> unread, TaskPool& pool);
  // Waits for the listings being read and files them in the cache.
  void finish_reading(Reading& reading);
  // Opens an unread listing partially when `first` (a name that comes first
  // among its spellings) is a plain file in it, and answers whether it did;
  // else it is left for reading in full.
  bool open_partial(Listing& l, std::string_view first);
  // Puts the names (each first among its spellings) into a partial listing
  // for their stats to tell whether they are there; none moves a slot queued.
  // It touches that listing alone: a pool's task may do it for a listing
  // that nothing else touches meanwhile.
  void add_probes(Listing& l, const std::vector<std::string_view>& names);
  // Reads a partial listing in full.
  void complete(Listing& l);
  // Queues a listed entry's stamp to be taken ahead: a plain file's (links
  // are left to the lookup itself, which follows them) not taken in this
  // generation yet.
  void queue_stamp(Listing& dir, Slot& slot);
  // Starts taking the queued stamps on the pool (which must outlive them);
  // the change ends here, as the pool now runs.
  void start_prefetch(TaskPool& pool) &&;

 private:
  friend class ListingCache;
  explicit Change(ListingCache& cache) : c_(cache), settled_(cache.prefetch_.settle()) {}

  // After anything that can change what a directory part names.
  void forget_recent();
  // After the current directory may have changed (or been renamed).
  void forget_directory();
  // Drops every listing.
  void drop_all();
  // Brings the watched listings up to date with the events queued since the
  // last time; a listing whose directory went away or was moved, and every
  // watched one when events were lost, is read again at its next lookup.
  void apply_watch_events();
  // Sets a listing's entry for one name to what the disk holds now.
  void look_again(Listing& l, const std::string& name);

  ListingCache& c_;
  Settled settled_;
};

inline ListingCache::Change ListingCache::change() { return Change(*this); }

inline void ListingCache::Change::queue_stamp(Listing& dir, Slot& slot) {
  Entry& e = slot.second;
  if (e.kind != Kind::file || e.link || e.stamp_generation == c_.generation_.value()) return;
  e.stamp_generation = c_.generation_.value();
  e.has_stamp = false;
  c_.prefetch_.queue(dir, slot, settled_);
}

}  // namespace platform::host_paths
