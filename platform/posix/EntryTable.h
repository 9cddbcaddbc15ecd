#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosPath.h"
#include "platform/posix/Settled.h"

namespace platform::host_paths {

struct Listing;

// What a directory entry is; symbolic links and entries the listing could not
// classify stay `unknown` until a lookup needs to know (one stat, then kept).
enum class Kind : std::uint8_t { unknown, file, directory, other };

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
  bool probed = false;  // in a partial listing, until its stat tells that it is a plain file
  FetchState fetch;   // for the stamp of stamp_generation
  std::uint32_t kind_generation = 0;
  std::uint32_t stamp_generation = 0;
  std::int64_t written = 0;
  Listing* child = nullptr;  // this directory's own listing, once walked into
};

// Hashes and compares names the way DOS matches them: letter case aside.
inline std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : name) h = (h ^ static_cast<unsigned char>(dos_upper(c))) * 1099511628211ull;
  return h ^ (h >> 29);
}
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (dos_upper(a[i]) != dos_upper(b[i])) return false;
  return true;
}

// Whether a name comes first, in byte order, among all its spellings in any
// letter case (it holds no lower-case letter), and so is the one a full
// listing would keep of case twins: found by its exact spelling, it needs no
// listing to be sure of. A NUL, which a host name cannot hold, is never.
inline bool first_spelling(std::string_view name) {
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || c == '\0') return false;
  return !name.empty();
}

// One entry of a listing: its name as stored on disk (`first`) and what is
// known of it (`second`); one cache line.
struct Slot {
  std::string first;
  Entry second;
};

// A directory's entries, found by name in any letter case: the slots in one
// array and an open-addressed index over them, so that a lookup touches two
// places and builds nothing. Inserting may move the slots and erasing marks
// one, so both want the pool settled; filling a table anew is for a listing
// being read, which no stat taken ahead points into.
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
  void erase(std::string_view name, const Settled&);
  // Inserts a name that is not present.
  void insert(std::string name, const Entry& entry, const Settled&);
  // Adds a name that is not present into the room made ahead, moving no
  // slot (so the pool need not be settled: it touches only queued slots'
  // stamp parts); null when no room is left.
  Slot* append(std::string name, const Entry& entry) {
    if (slots_.size() == slots_.capacity() || (slots_.size() + 1) * 2 > index_.size()) return nullptr;
    slots_.push_back(Slot{std::move(name), entry});
    slots_.back().second.gone = false;
    place(slots_.size() - 1);
    ++live_;
    return &slots_.back();
  }
  // Makes room for `more` inserts, so that none of them moves a slot.
  void make_room(std::size_t more, const Settled&) {
    slots_.reserve(slots_.size() + more);
    if ((slots_.size() + more + 1) * 2 > index_.size()) rebuild((live_ + more + 1) * 2);
  }

 private:
  friend struct Listing;  // fills it anew when reading the directory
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
  // Rebuilds the index for at least `room` slots, dropping erased slots.
  void rebuild(std::size_t room);
  // Indexes one slot; a case twin already indexed keeps its place or loses it.
  void place(std::size_t slot);

  std::vector<Slot> slots_;
  // Free (0), or the upper half of the name's hash and the slot's position + 1.
  std::vector<std::uint64_t> index_;
  std::size_t live_ = 0;
};

}  // namespace platform::host_paths
