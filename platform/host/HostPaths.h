#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileStamp.h"

namespace platform {

class TaskPool;
struct StampBatch;

// Maps DOS paths onto host paths: "\" and "/" both separate; every component
// matches case-insensitively; "X:" maps to the host directory named by the
// environment variable TRELK_DRIVE_X (no mapping: not found); "\" alone is the
// host root; a relative path is relative to the current directory. Directory
// listings are cached (a lookup is a hash probe) and kept up to date by the
// operations made through this class; after other programs ran, revalidate()
// finds out which of them can have changed.
class HostPaths {
 public:
  HostPaths();
  ~HostPaths();
  // One cache per owner: not copyable.
  HostPaths(const HostPaths&) = delete;
  HostPaths& operator=(const HostPaths&) = delete;

  // The host path of an existing file or directory, or none.
  std::optional<std::string> resolve_existing(std::string_view dos_path);
  // The host path at which to create a file: the existing entry in whatever
  // letter case when there is one, else the parent resolved and the last
  // component spelled as given. None when the parent does not exist.
  std::optional<std::string> resolve_for_create(std::string_view dos_path);
  // Tells the cache that a host path was created or removed.
  void note_created(const std::string& host_path);
  void note_removed(const std::string& host_path);
  // After other programs ran (or the current directory changed): re-stats
  // each cached directory and lists again, at its next lookup, only those
  // whose identity, modification or change time (full precision) moved, or
  // that had changed too shortly before they were read to tell; drops every
  // file stamp and what links pointed to. What a program created, changed or
  // removed is then seen as it is now.
  void revalidate();
  // Whether directory watches keep the listings up to date (the default):
  // revalidate() then brings a watched directory up to date name by name.
  // Watches cost the process a wait when it ends, so a run that starts no
  // program need not have them; turned on again, the listings read so far get
  // one too (and those whose directory changed meanwhile are read again).
  void watch_directories(bool on);
  // Drops every cached listing and stamp (revalidate() keeps what is unchanged).
  void forget_all();

  // The host path of an existing normal file (not a directory or device), or none.
  std::optional<std::string> resolve_file(std::string_view dos_path);
  // The last-write stamp of a host file, taken once and then kept until the
  // file is written, created or removed, or revalidate() or forget_all()
  // runs; none when absent.
  std::optional<FileStamp> stamp(const std::string& host_path);
  // Find-first for a DOS path: the stamp of the normal file there, or none.
  // Walks and stamps from the cache without building a host path where the
  // path is relative and has no "..".
  std::optional<FileStamp> find_first(std::string_view dos_path);
  // The host's name of the normal file find_first() finds for a DOS path,
  // when another name in its directory differs from it only in letter case;
  // none otherwise (and always on a host that matches names in any case).
  std::optional<std::string> case_twin_taken(std::string_view dos_path);
  // Takes ahead, on the pool's threads, the stamps of the batches' names
  // that are plain files (not links) in the batches' directories (those not
  // read yet are read at once, on the pool too), so that find_first() later
  // finds them cached. Only reads directories and stats, never following a
  // link; the answers find_first() gives are the same as without it. The
  // stats go on while the caller works: the pool must outlive them (they
  // are waited for at the next change to the cache, and at its end).
  void prefetch(const std::vector<StampBatch>& batches, TaskPool& pool);
  // Ahead of prefetch(), given the first of its batches: starts reading, on
  // the pool, the directories that will be read in full, while the caller
  // gathers the rest. Whatever is asked of the cache next waits for them.
  void prepare_prefetch(const std::vector<StampBatch>& first, TaskPool& pool);
  // Tells the cache that a host file's contents changed (its stamp is stale).
  void note_written(const std::string& host_path);
  // How many times a directory was read from disk so far.
  std::size_t listings() const;
  // How many files were stamped from the disk so far.
  std::size_t stamps_taken() const;

 private:
  struct Cache;
  Cache* cache_;
};

}  // namespace platform
