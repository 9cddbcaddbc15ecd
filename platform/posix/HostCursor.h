#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::host_paths {

// Both separate in a DOS path.
inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// A DOS name component as DOS looks it up: trailing periods do not count
// ("NAME." is "NAME"); "." and ".." are handled by the walk before this.
inline std::string_view lookup_name(std::string_view component) {
  while (!component.empty() && component.back() == '.') component.remove_suffix(1);
  return component;
}

// A name in a host directory; "/" gets no second slash.
std::string join_host(const std::string& dir, std::string_view name);
// The parent part of an absolute, normalised host path.
std::string host_parent(const std::string& path);
// The last component of a host path.
std::string host_name(const std::string& path);
// Whether a host path is absolute with no empty, "." or ".." component and
// no trailing '/': what every walk and getcwd give, so it needs no
// normalising (the common case, checked without allocating).
bool is_normal_absolute(std::string_view path);

// The process's current directory, asked once: every relative lookup needs
// it, and only a Cd of the batch interpreter changes it (which calls
// revalidate or forget_all, and so forget_current_directory). Null when it
// cannot be had (or is not a plain absolute path).
const std::string* current_directory();
// Makes the next current_directory() ask again.
void forget_current_directory();

// An absolute host directory being walked down and up again; ".." stops at
// the floor (the root of a mapped drive). Pushed names never hold '/', so
// going up is cutting at the last '/'.
class HostCursor {
 public:
  // Starts at a path that is_normal_absolute holds for.
  void reset(std::string_view normal_absolute) { path_.assign(normal_absolute); }
  void reserve(std::size_t size) { path_.reserve(size); }
  void push(std::string_view name) {
    if (path_.size() > 1) path_.push_back('/');
    path_.append(name);
  }
  void pop() {
    if (path_.size() <= floor_) return;
    std::size_t slash = path_.rfind('/');
    path_.resize(slash == 0 ? 1 : slash);
  }
  void set_floor() { floor_ = path_.size(); }
  const std::string& path() const { return path_; }
  std::string take_path() { return std::move(path_); }

 private:
  std::string path_ = "/";
  std::size_t floor_ = 1;  // "/" itself is never left
};

// Lexically normalises a host path to an absolute one (relative to the
// current directory), so that cache keys match whoever spells them.
std::optional<std::string> normalise_host(const std::string& path);

}  // namespace platform::host_paths
