#include "platform/host/HostPaths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/StampBatch.h"
#include "platform/TaskPool.h"
#include "platform/posix/HostCursor.h"
#include "platform/posix/ListingCache.h"
#include "platform/posix/PathLookups.h"

namespace platform {

using namespace host_paths;

// The listings and the lookups over them. Whatever changes the listings
// beyond a lookup goes through listings.change(), which waits for the
// stamps taken ahead first. Listings prepare_prefetch() started reading are
// waited for by settled(), which every member asks for first.
struct HostPaths::Cache {
  ListingCache listings;
  PathLookups lookups{listings};
  std::optional<ListingCache::Change::Reading> reading;

  // The cache, with the listings being read ahead waited for.
  Cache& settled() {
    if (reading) {
      std::optional<ListingCache::Change::Reading> done = std::move(reading);
      reading.reset();
      listings.change().finish_reading(*done);
    }
    return *this;
  }
  ~Cache() { reading.reset(); }  // waits: the pool reads into the listings
};

HostPaths::HostPaths() : cache_(new Cache) { forget_current_directory(); }
HostPaths::~HostPaths() { delete cache_; }

std::optional<std::string> HostPaths::resolve_existing(std::string_view dos_path) {
  if (dos_path.empty()) return std::nullopt;
  auto found = cache_->settled().lookups.resolve(dos_path);
  if (!found) return std::nullopt;
  return std::move(found->host);
}

std::optional<std::string> HostPaths::resolve_file(std::string_view dos_path) {
  if (dos_path.empty()) return std::nullopt;
  auto found = cache_->settled().lookups.resolve(dos_path);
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
  PathLookups& lookups = cache_->settled().lookups;
  std::optional<Found> parent = parent_dos.empty() ? lookups.walk(".") : lookups.walk(parent_dos);
  if (!parent || parent->kind != Kind::directory) return std::nullopt;
  if (const Slot* e = lookups.probe(parent->host, name)) return join_host(parent->host, e->first);
  return join_host(parent->host, name);
}

void HostPaths::note_created(const std::string& host_path) {
  cache_->settled().listings.change().note_created(host_path);
}

void HostPaths::note_removed(const std::string& host_path) {
  cache_->settled().listings.change().note_removed(host_path);
}

void HostPaths::note_written(const std::string& host_path) {
  cache_->settled().listings.change().note_written(host_path);
}

void HostPaths::revalidate() { cache_->settled().listings.change().revalidate(); }

void HostPaths::watch_directories(bool on) { cache_->settled().listings.change().watch_directories(on); }

void HostPaths::forget_all() { cache_->settled().listings.change().forget_all(); }

std::optional<FileStamp> HostPaths::stamp(const std::string& host_path) {
  auto path = normalise_host(host_path);
  if (!path) return std::nullopt;
  Hit hit = cache_->settled().lookups.find_host(*path);
  if (hit.slot == nullptr || hit.slot->second.kind != Kind::file) return std::nullopt;
  return cache_->listings.stamp(*hit.dir, *hit.slot);
}

std::optional<std::string> HostPaths::case_twin_taken(std::string_view dos_path) {
  Hit hit = cache_->settled().lookups.find_file(dos_path);
  // A partial listing knows no other spelling of a name: its full reading does.
  if (hit.slot != nullptr && hit.dir->partial) {
    cache_->listings.complete(*hit.dir);
    hit = cache_->lookups.find_file(dos_path);
  }
  if (hit.slot == nullptr || !hit.slot->second.twins) return std::nullopt;
  return hit.slot->first;
}

std::optional<FileStamp> HostPaths::find_first(std::string_view dos_path) {
  Hit hit = cache_->settled().lookups.find_file(dos_path);
  if (hit.slot == nullptr) return std::nullopt;
  return cache_->listings.stamp(*hit.dir, *hit.slot);
}

void HostPaths::prefetch(const std::vector<StampBatch>& batches, TaskPool& pool) {
  ListingCache::Change change = cache_->settled().listings.change();
  PathLookups& lookups = cache_->lookups;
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
      if (fresh) known->second = lookups.unread_directory(dir);
      if (known->second == nullptr) continue;
      places[b].push_back(known->second);
      if (known->second->stale() && std::find(unread.begin(), unread.end(), known->second) == unread.end())
        unread.push_back(known->second);
    }
  }
  // The names asked for in each directory, as a lookup finds them.
  auto names_of = [&](std::size_t b) {
    std::vector<std::string_view> names;
    for (const std::string& name : batches[b].names) {
      std::string_view file = lookup_name(name);
      if (file.empty() || std::any_of(file.begin(), file.end(), is_separator) || file == "..") continue;
      names.push_back(file);
    }
    return names;
  };
  std::vector<std::vector<std::string_view>> names(batches.size());
  for (std::size_t b = 0; b < batches.size(); ++b) names[b] = names_of(b);
  // A directory whose names are all first spellings, the first of them there
  // (say every object of an up-to-date build), is not listed: a stat by the
  // exact name answers as its listing would, and only a name missing makes
  // a lookup read it. The others are read in full, all at once.
  std::vector<Listing*> full;
  std::unordered_map<Listing*, std::vector<std::string_view>> probes;
  for (Listing* l : unread) {
    std::vector<std::string_view> wanted;
    bool exact = true;
    for (std::size_t b = 0; b < batches.size() && exact; ++b) {
      if (std::find(places[b].begin(), places[b].end(), l) == places[b].end()) continue;
      for (std::string_view name : names[b]) exact = exact && first_spelling(name);
      wanted.insert(wanted.end(), names[b].begin(), names[b].end());
    }
    if (exact && !wanted.empty() && change.open_partial(*l, wanted.front()))
      probes.emplace(l, std::move(wanted));
    else
      full.push_back(l);
  }
  // The listings read in full are read on the pool while the names of all
  // the others are found (and the probes put into the partial ones) and
  // their stamps queued; only then are their own stamps queued.
  ListingCache::Change::Reading reading = change.start_reading(full, pool);
  // The stamps are queued in about the order the run asks for them: each
  // directory's names in their order, the directories by turns (the k-th
  // name of each, then the next), so that the pool takes a source's stamp,
  // its object's and those of the include files named first at about the
  // same time, ahead of the lookups, rather than all objects first.
  struct Run {
    Listing* dir;
    std::size_t batch;
    std::vector<Slot*> slots;
    std::size_t next = 0;
  };
  auto queue_names = [&](bool of_those_read) {
    std::vector<Run> runs;
    for (std::size_t b = 0; b < batches.size(); ++b)
      for (Listing* dir : places[b])
        // Told apart by address: a listing being read is not to be looked at.
        if ((std::find(full.begin(), full.end(), dir) != full.end()) == of_those_read && dir->ok)
          runs.push_back(Run{dir, b, {}});
    // The names are found on the pool, side by side: one task per run, but
    // a listing that takes probes has all its runs in one task, which puts
    // the probes in first. So no two tasks change one listing, and finding
    // a name in a full listing changes nothing.
    std::vector<std::vector<std::size_t>> tasks;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (probes.count(runs[r].dir) != 0) {
        auto same = std::find_if(tasks.begin(), tasks.end(),
                                 [&](const std::vector<std::size_t>& t) { return runs[t.front()].dir == runs[r].dir; });
        if (same != tasks.end()) {
          same->push_back(r);
          continue;
        }
      }
      tasks.push_back({r});
    }
    pool.run(
        tasks.size(),
        [&](std::size_t t) {
          Listing& dir = *runs[tasks[t].front()].dir;
          if (auto probed = probes.find(&dir); probed != probes.end()) change.add_probes(dir, probed->second);
          for (std::size_t r : tasks[t]) {
            Run& run = runs[r];
            run.slots.reserve(names[run.batch].size());
            for (std::string_view file : names[run.batch]) {
              // A partial listing's names are queued as they stand: finding
              // one would read the listing in full. A full listing's link
              // (or entry of a kind not known) is no plain file to queue.
              Slot* slot = !dir.partial || first_spelling(file) ? dir.entries.find(file) : nullptr;
              if (slot != nullptr) run.slots.push_back(slot);
            }
          }
        },
        1);
    for (bool more = true; more;) {
      more = false;
      for (Run& r : runs) {
        if (r.next >= r.slots.size()) continue;
        change.queue_stamp(*r.dir, *r.slots[r.next++]);
        more = true;
      }
    }
  };
  queue_names(false);
  change.finish_reading(reading);
  queue_names(true);
  std::move(change).start_prefetch(pool);
}

void HostPaths::prepare_prefetch(const std::vector<StampBatch>& first, TaskPool& pool) {
  Cache& cache = cache_->settled();
  ListingCache::Change change = cache.listings.change();
  // The directories not read yet, each with the names asked of it.
  std::unordered_map<std::string_view, Listing*> directories;
  std::vector<std::pair<Listing*, std::vector<std::string_view>>> unread;
  for (const StampBatch& b : first) {
    for (const std::string& dos : b.directories) {
      std::string_view dir(dos);
      while (!dir.empty() && is_separator(dir.back())) dir.remove_suffix(1);
      auto [known, fresh] = directories.try_emplace(dir, nullptr);
      if (fresh) known->second = cache.lookups.unread_directory(dir);
      Listing* l = known->second;
      if (l == nullptr || !l->stale()) continue;
      auto place = std::find_if(unread.begin(), unread.end(), [l](const auto& u) { return u.first == l; });
      if (place == unread.end()) place = unread.emplace(unread.end(), l, std::vector<std::string_view>());
      for (const std::string& name : b.names) {
        std::string_view file = lookup_name(name);
        if (!file.empty() && std::none_of(file.begin(), file.end(), is_separator) && file != "..")
          place->second.push_back(file);
      }
    }
  }
  // Those prefetch() will read in full: a name asked that is no first
  // spelling, or the first not there by its exact spelling. The others it
  // may open partially, and they are left to it.
  std::vector<Listing*> full;
  for (const auto& [l, names] : unread) {
    if (!names.empty() && std::all_of(names.begin(), names.end(), first_spelling)) {
      struct stat st;
      if (l->stat_entry(std::string(names.front()), st, AT_SYMLINK_NOFOLLOW) && S_ISREG(st.st_mode)) continue;
    }
    full.push_back(l);
  }
  if (!full.empty()) cache.reading.emplace(change.start_reading(std::move(full), pool));
}

std::size_t HostPaths::listings() const { return cache_->settled().listings.listing_count(); }
std::size_t HostPaths::stamps_taken() const { return cache_->settled().listings.stamp_count(); }

}  // namespace platform
