#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Maps DOS paths onto host paths: "\" and "/" both separate; every component
// matches case-insensitively; "X:" maps to the host directory named by the
// environment variable TRELK_DRIVE_X (no mapping: not found); "\" alone is the
// host root; a relative path is relative to the current directory. Directory
// listings are cached (one listing per directory per run; a lookup is a hash
// probe) and kept up to date by the operations made through this class.
class HostPaths {
 public:
  HostPaths();
  ~HostPaths();

  // The host path of an existing file or directory, or none.
  std::optional<std::string> resolve_existing(std::string_view dos_path);
  // The host path at which to create a file: the existing entry in whatever
  // letter case when there is one, else the parent resolved and the last
  // component spelled as given. None when the parent does not exist.
  std::optional<std::string> resolve_for_create(std::string_view dos_path);
  // Tells the cache that a host path was created or removed.
  void note_created(const std::string& host_path);
  void note_removed(const std::string& host_path);
  // Drops every cached listing (after outside programs changed the disk).
  void forget_all();

 private:
  struct Cache;
  Cache* cache_;
};

}  // namespace platform
