#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::batch {

// Whether DOS sees a host directory entry under its own name: an 8.3 name
// of DOS's characters, and no other entry of that directory that differs
// from it only in letter case (DOS could not tell the two apart).
bool is_dos_visible(const std::string& host_dir, const std::string& name);

// The drives a DOS program is given: each drive letter's host directory,
// and the current drive and directory. Host directories are absolute and
// free of links, so that one file has one DOS name.
class DosDriveMap {
 public:
  // Every TRELK_DRIVE_X mapping that names a directory, as drive X; the
  // current directory on the drive whose DOS path reaches it (the deepest
  // mapping), else on a drive of its own (C: when free).
  static DosDriveMap for_current_directory();

  // Gives a host directory a free drive letter, taken from Y: downwards;
  // 0 when every letter is taken.
  char add_drive(const std::string& host_dir);
  // Gives a host directory the drive letter asked for; false when the
  // letter is taken (or the directory is missing).
  bool add_drive_as(char letter, const std::string& host_dir);
  // The DOS name of an existing host file or directory ("X:\DIR\NAME.EXT",
  // the current drive tried first); none when no drive reaches it under
  // names DOS sees.
  std::optional<std::string> dos_name(const std::string& host_path) const;
  // The existing host file or directory that DOS opens for a path as DOS
  // reads it: on the current drive and in the current directory unless the
  // path says otherwise, every component matched under DOS's rules; none
  // when DOS would find nothing (or not that name).
  std::optional<std::string> dos_resolve(std::string_view dos_path) const;

  // Drive letter -> host directory.
  const std::map<char, std::string>& drives() const { return drives_; }
  char current_drive() const { return current_drive_; }
  // The current directory on the current drive: "" for its root, else "\A\B".
  const std::string& current_directory() const { return current_dir_; }

 private:
  std::map<char, std::string> drives_;
  char current_drive_ = 0;
  std::string current_dir_;
};

}  // namespace platform::batch
