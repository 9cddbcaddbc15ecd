#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/EntryTable.h"
#include "platform/posix/Listing.h"
#include "platform/posix/ListingCache.h"

namespace platform::host_paths {

// An entry found by a walk: its host path and kind.
struct Found {
  std::string host;
  Kind kind;
};

// A listed entry and the listing it is in; both null when nothing is there.
struct Hit {
  Listing* dir = nullptr;
  Slot* slot = nullptr;
};

// DOS paths looked up in the cached listings. Lookups change nothing that
// the stamps taken ahead depend on, so they hold the cache's lookup side only.
class PathLookups {
 public:
  explicit PathLookups(ListingCache& cache) : cache_(cache) {}

  // Walks a DOS path down the cached listings. Every component that has
  // another after it (even an empty one, as in "DIR\") must be a directory.
  std::optional<Found> walk(std::string_view dos);
  // Resolves a DOS path, the simple way where it can.
  std::optional<Found> resolve(std::string_view dos);
  // The entry of a normal file at a DOS path, or an empty hit.
  Hit find_file(std::string_view dos);
  // The entry of an absolute, normal host path, or an empty hit.
  Hit find_host(const std::string& path);
  // Probes one host directory for a DOS name.
  Slot* probe(const std::string& dir, std::string_view name) { return cache_.find(cache_.listing(dir), name); }
  // The listing of a DOS directory path, created unread (stale) when not
  // cached; null when the path names no directory. Parents are read as the
  // walk needs them.
  Listing* unread_directory(std::string_view dos);

 private:
  // A DOS path relative to the current directory with no ".." in it, walked
  // by the cached entries without building any path: its directory and the
  // entry of its last name. `simple` is cleared for any other path (a drive,
  // a root, "..", a trailing separator), which walk() then takes.
  Hit find_simple(std::string_view dos, bool& simple);
  // Where a DOS path starts on the host: the mapped drive's directory, the
  // host root, or the current directory; the rest of the path after it.
  static std::optional<std::string_view> start(std::string_view dos, HostCursor& cursor);

  ListingCache& cache_;
};

}  // namespace platform::host_paths
