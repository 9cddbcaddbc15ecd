#include "platform/posix/PathLookups.h"

#include <cstdlib>

namespace platform::host_paths {

Hit PathLookups::find_simple(std::string_view dos, bool& simple) {
  simple = false;
  if (dos.empty() || is_separator(dos[0]) || (dos.size() >= 2 && dos[1] == ':') || is_separator(dos.back()))
    return {};
  if (dos.find('\0') != std::string_view::npos) return {};
  simple = true;
  // A directory part walked before: only the last name is left to find.
  // By hand: find_last_of over a set of two calls memchr once per character.
  std::size_t cut = std::string_view::npos;
  for (std::size_t k = dos.size(); k-- > 0;)
    if (is_separator(dos[k])) {
      cut = k;
      break;
    }
  std::string_view last = cut == std::string_view::npos ? dos : dos.substr(cut + 1);
  bool plain_last = !last.empty() && last != "." && last != "..";
  if (cut != std::string_view::npos && plain_last) {
    if (Listing* known = cache_.recent(dos.substr(0, cut))) {
      std::string_view name = lookup_name(last);
      if (name.empty()) return {};
      Slot* slot = cache_.find(*known, name);
      if (slot == nullptr) return {};
      return {known, slot};
    }
  }
  Listing* dir = cache_.current_listing();
  if (dir == nullptr) return {};
  Slot* slot = nullptr;
  std::size_t i = 0;
  while (i < dos.size()) {
    std::size_t j = i;
    while (j < dos.size() && !is_separator(dos[j])) ++j;
    std::string_view component = dos.substr(i, j - i);
    bool more = j < dos.size();
    i = j + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      simple = false;
      return {};
    }
    if (slot != nullptr) dir = &cache_.child(*dir, *slot);
    std::string_view name = lookup_name(component);
    if (name.empty()) return {};
    slot = cache_.find(*dir, name);
    if (slot == nullptr) return {};
    // Every name that a separator follows must be a directory.
    if (more && slot->second.kind != Kind::directory) return {};
  }
  if (slot == nullptr) simple = false;  // "." alone names the directory itself
  if (slot != nullptr && cut != std::string_view::npos && plain_last) cache_.remember(dos.substr(0, cut), dir);
  return {dir, slot};
}

Hit PathLookups::find_host(const std::string& path) {
  if (path.size() < 2) return {};
  Listing& dir = cache_.listing(host_parent(path));
  std::string name = host_name(path);
  return {&dir, cache_.find(dir, name)};
}

std::optional<std::string_view> PathLookups::start(std::string_view dos, HostCursor& cursor) {
  if (dos.size() >= 2 && dos[1] == ':') {
    char letter = dos_upper(dos[0]);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    std::string var = "TRELK_DRIVE_";
    var.push_back(letter);
    const char* mapped = std::getenv(var.c_str());
    if (mapped == nullptr || *mapped == '\0') return std::nullopt;
    auto root = normalise_host(mapped);
    if (!root) return std::nullopt;
    cursor.reset(*root);
    cursor.set_floor();
    return dos.substr(2);
  }
  if (!dos.empty() && is_separator(dos[0])) return dos;
  const std::string* cwd = current_directory();
  if (cwd == nullptr) return std::nullopt;
  cursor.reset(*cwd);
  return dos;
}

std::optional<Found> PathLookups::walk(std::string_view dos) {
  if (dos.find('\0') != std::string_view::npos) return std::nullopt;
  HostCursor cursor;
  auto rest = start(dos, cursor);
  if (!rest) return std::nullopt;
  cursor.reserve(cursor.path().size() + rest->size() + 1);
  Kind kind = Kind::directory;
  std::size_t i = 0;
  while (i <= rest->size()) {
    std::size_t j = i;
    while (j < rest->size() && !is_separator((*rest)[j])) ++j;
    std::string_view component = rest->substr(i, j - i);
    bool more = j < rest->size();
    i = j + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      cursor.pop();
      continue;
    }
    std::string_view name = lookup_name(component);
    if (name.empty()) return std::nullopt;
    const Slot* e = probe(cursor.path(), name);
    if (e == nullptr) return std::nullopt;
    if (more && e->second.kind != Kind::directory) return std::nullopt;
    cursor.push(e->first);
    kind = e->second.kind;
  }
  if (kind == Kind::directory && !cache_.listing(cursor.path()).ok) return std::nullopt;
  return Found{cursor.take_path(), kind};
}

std::optional<Found> PathLookups::resolve(std::string_view dos) {
  bool simple = false;
  Hit hit = find_simple(dos, simple);
  if (!simple) return walk(dos);
  if (hit.slot == nullptr) return std::nullopt;
  Kind kind = hit.slot->second.kind;
  if (kind == Kind::directory && !cache_.child(*hit.dir, *hit.slot).ok) return std::nullopt;
  return Found{join_host(*hit.dir->path, hit.slot->first), kind};
}

Hit PathLookups::find_file(std::string_view dos) {
  bool simple = false;
  Hit hit = find_simple(dos, simple);
  if (!simple) {
    auto found = walk(dos);
    if (!found || found->kind != Kind::file) return {};
    hit = find_host(found->host);
  }
  if (hit.slot == nullptr || hit.slot->second.kind != Kind::file) return {};
  return hit;
}

Listing* PathLookups::unread_directory(std::string_view dos) {
  if (dos.empty() || dos == ".") return cache_.current_listing();
  bool simple = false;
  Hit hit = find_simple(dos, simple);
  if (simple) {
    if (hit.slot == nullptr || hit.slot->second.kind != Kind::directory) return nullptr;
    return &cache_.unread_child(*hit.dir, *hit.slot);
  }
  auto found = walk(dos);
  if (!found || found->kind != Kind::directory) return nullptr;
  return &cache_.listing(found->host);
}

}  // namespace platform::host_paths
