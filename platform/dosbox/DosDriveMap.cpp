#include "platform/dosbox/DosDriveMap.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/DosPath.h"

namespace platform::batch {

namespace {

bool is_dos_name_char(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// An 8.3 name: one to eight characters, then at most one dot and up to three.
bool is_short_name(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base)
    if (!is_dos_name_char(static_cast<unsigned char>(c))) return false;
  for (char c : ext)
    if (!is_dos_name_char(static_cast<unsigned char>(c))) return false;
  return true;
}

std::vector<std::string> entries_matching(const std::string& host_dir, std::string_view dos_name) {
  std::vector<std::string> out;
  DIR* d = ::opendir(host_dir.c_str());
  if (!d) return out;
  std::string wanted = dos_upper(dos_name);
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (dos_upper(name) == wanted) out.emplace_back(name);
  }
  ::closedir(d);
  return out;
}

std::optional<std::string> real_path(const std::string& host_path) {
  char buf[PATH_MAX];
  if (::realpath(host_path.c_str(), buf) == nullptr) return std::nullopt;
  return std::string(buf);
}

bool is_dir(const std::string& host_path) {
  struct stat st{};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string join(const std::string& dir, std::string_view name) {
  if (!dir.empty() && dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The DOS path below root of a host path inside it ("" for root itself, else
// "\A\B"); none when it lies outside or a component is not seen by DOS.
std::optional<std::string> dos_below(const std::string& root, const std::string& host) {
  if (host == root) return std::string();
  std::string prefix = root == "/" ? root : root + "/";
  if (host.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string out;
  std::string dir = root;
  std::size_t i = prefix.size();
  while (i < host.size()) {
    std::size_t j = host.find('/', i);
    if (j == std::string::npos) j = host.size();
    std::string name = host.substr(i, j - i);
    if (!is_dos_visible(dir, name)) return std::nullopt;
    out.push_back('\\');
    out += dos_upper(name);
    dir = join(dir, name);
    i = j + 1;
  }
  return out;
}

}  // namespace

bool is_dos_visible(const std::string& host_dir, const std::string& name) {
  return is_short_name(name) && entries_matching(host_dir, name).size() == 1;
}

DosDriveMap DosDriveMap::for_current_directory() {
  DosDriveMap map;
  for (char letter = 'A'; letter < 'Z'; ++letter) {
    std::string var = "TRELK_DRIVE_";
    var.push_back(letter);
    const char* mapped = std::getenv(var.c_str());
    if (mapped == nullptr || *mapped == '\0') continue;
    auto root = real_path(mapped);
    if (root && is_dir(*root)) map.drives_[letter] = *root;
  }
  char here[PATH_MAX];
  auto cwd = ::getcwd(here, sizeof here) ? real_path(here) : std::nullopt;
  if (!cwd) return map;
  std::size_t deepest = 0;
  for (const auto& [letter, root] : map.drives_) {
    auto below = dos_below(root, *cwd);
    if (below && (map.current_drive_ == 0 || root.size() > deepest)) {
      map.current_drive_ = letter;
      map.current_dir_ = *below;
      deepest = root.size();
    }
  }
  if (map.current_drive_ != 0) return map;
  for (char letter : std::string_view("CDEFGHIJKLMNOPQRSTUVWXYBA")) {
    if (map.drives_.count(letter)) continue;
    map.drives_[letter] = *cwd;
    map.current_drive_ = letter;
    break;
  }
  return map;
}

char DosDriveMap::add_drive(const std::string& host_dir) {
  auto root = real_path(host_dir);
  if (!root) return 0;
  for (char letter = 'Y'; letter >= 'A'; --letter) {
    if (drives_.count(letter)) continue;
    drives_[letter] = *root;
    return letter;
  }
  return 0;
}

bool DosDriveMap::add_drive_as(char letter, const std::string& host_dir) {
  auto root = real_path(host_dir);
  if (!root || drives_.count(letter)) return false;
  drives_[letter] = *root;
  return true;
}

std::optional<std::string> DosDriveMap::dos_name(const std::string& host_path) const {
  auto host = real_path(host_path);
  if (!host) return std::nullopt;
  std::vector<char> order;
  if (current_drive_ != 0) order.push_back(current_drive_);
  for (const auto& entry : drives_)
    if (entry.first != current_drive_) order.push_back(entry.first);
  for (char letter : order) {
    auto below = dos_below(drives_.at(letter), *host);
    if (!below) continue;
    std::string name{letter, ':'};
    return name + (below->empty() ? "\\" : *below);
  }
  return std::nullopt;
}

std::optional<std::string> DosDriveMap::dos_resolve(std::string_view dos_path) const {
  char letter = current_drive_;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    letter = dos_upper(dos_path[0]);
    dos_path.remove_prefix(2);
  }
  auto drive = drives_.find(letter);
  if (drive == drives_.end()) return std::nullopt;
  // A relative path starts in the current directory, whose components DOS sees.
  std::string path(dos_path);
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (!absolute && letter == current_drive_) path = current_dir_ + "\\" + path;
  dos_path = path;
  std::vector<std::string> dirs;  // host directories from the drive's root down
  dirs.push_back(drive->second);
  std::size_t i = 0;
  while (i <= dos_path.size()) {
    std::size_t j = i;
    while (j < dos_path.size() && dos_path[j] != '\\' && dos_path[j] != '/') ++j;
    std::string_view component = dos_path.substr(i, j - i);
    i = j + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (dirs.size() > 1) dirs.pop_back();
      continue;
    }
    if (!is_short_name(component)) return std::nullopt;
    auto found = entries_matching(dirs.back(), component);
    if (found.size() != 1 || !is_short_name(found[0])) return std::nullopt;
    dirs.push_back(join(dirs.back(), found[0]));
  }
  return real_path(dirs.back());
}

}  // namespace platform::batch
