#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class HostPaths;
}

namespace platform::batch {

// One file that a DOS file pattern (with * and ?) names.
struct MatchedFile {
  std::string shown;      // the directory as written followed by the host's name of the file
  std::string host_path;  // where the file is on the host
  std::string host_name;  // the host's name of the file, without directory
};

// The directory part of a pattern as written ("SUB\" of "SUB\*.C"), and the rest.
struct PatternParts {
  std::string directory;  // drive and directory, up to and including the last separator
  std::string name;       // the final component
};
PatternParts split_pattern(std::string_view pattern);

// A DOS directory name without the separators at its end: "SUB\" names the
// directory SUB; "\" alone and "C:\" keep theirs, being roots.
std::string without_trailing_separators(std::string_view dos_dir);

// The host path of a directory written the DOS way; "" is the current directory.
std::optional<std::string> resolve_directory(HostPaths& paths, std::string_view dos_dir);

// The normal files a pattern names: with wildcards, every match in its directory
// in name order (one listing of that directory); without, the file itself when
// it exists and is a normal file.
std::vector<MatchedFile> expand_file_pattern(HostPaths& paths, std::string_view pattern);

// Whether a host path is a normal file, or a directory.
bool is_normal_file(const std::string& host_path);
bool is_directory(const std::string& host_path);

// Whether the pattern's final component names the DOS device (NUL, NUL:, NUL.TXT
// for "NUL"; the directory in front of it does not matter).
bool names_device(std::string_view pattern, std::string_view device);

// The device a pattern's final component names (as names_device reads it)
// when it is one with nothing behind it here, a serial port or a printer:
// "AUX", "PRN", "COM1" to "COM9", "LPT1" to "LPT9"; none otherwise. Such a
// name is never made into a file.
std::optional<std::string> unavailable_device(std::string_view pattern);

// What the console says when a command or a redirection names such a device.
std::string device_not_available(std::string_view device);

// Joins a host directory and a name.
std::string host_join(const std::string& host_dir, std::string_view name);

}  // namespace platform::batch
