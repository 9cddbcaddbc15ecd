#include "platform/posix/HostCursor.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::host_paths {

namespace {

std::optional<std::string> cached_cwd;

// Splits a host path at '/' into its non-empty components.
std::vector<std::string> host_components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) out.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

}  // namespace

std::string join_host(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string host_parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string host_name(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_normal_absolute(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  std::size_t i = 1;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view c = path.substr(i, j - i);
    if (c.empty() || c == "." || c == "..") return false;
    i = j + 1;
  }
  return true;
}

void forget_current_directory() { cached_cwd.reset(); }

const std::string* current_directory() {
  if (cached_cwd) return &*cached_cwd;
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return nullptr;
    buffer.resize(buffer.size() * 2);
  }
  if (!is_normal_absolute(buffer.data())) return nullptr;
  return &cached_cwd.emplace(buffer.data());
}

std::optional<std::string> normalise_host(const std::string& path) {
  if (is_normal_absolute(path)) return path;
  HostCursor cursor;
  if (path.empty() || path[0] != '/') {
    const std::string* cwd = current_directory();
    if (cwd == nullptr) return std::nullopt;
    cursor.reset(*cwd);
  }
  for (const auto& c : host_components(path)) {
    if (c == ".") continue;
    if (c == "..")
      cursor.pop();
    else
      cursor.push(c);
  }
  return cursor.path();
}

}  // namespace platform::host_paths
