#pragma once
// A scratch directory for the tests that work on the host's file system, and
// the file helpers they use in it. The parts that differ by host live in
// tests/support/posix/ and tests/support/windows/, picked by folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace testsupport {

// A fresh directory under the host's temporary directory that is the current
// directory while the object lives; removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute path as the host spells it ("" when it could not be made).
  const std::string& path() const { return path_; }
  // The absolute path of a name inside it, joined with the host's separator.
  std::string at(const std::string& relative) const;

 private:
  std::string path_;
  std::filesystem::path old_;
};

// Writes bytes to a host file, making its directories.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A host file's bytes, or none when it does not exist.
inline std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a host directory, sorted.
inline std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Every entry below a directory: relative path (the names as stored, the
// host's separator between them) to bytes; a directory shows as its path with
// a trailing separator.
inline std::map<std::string, std::string> files_below(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_directory())
      out[rel + static_cast<char>(fs::path::preferred_separator)] = "";
    else
      out[rel] = read_file(e.path().string()).value_or("<unreadable>");
  }
  return out;
}

// Sets a file's last-write time to a moment given in local time; false when
// the host refused.
bool set_local_mtime(const std::string& path, int year, int month, int day, int hour, int minute, int second,
                     int milliseconds = 0);

}  // namespace testsupport
