#include "platform/batch/FilePattern.h"

#include <algorithm>

#include "platform/DosPath.h"
#include "platform/host/HostPaths.h"
#include "platform/batch/DosWildcard.h"
#include "platform/batch/HostIo.h"

namespace platform::batch {

PatternParts split_pattern(std::string_view pattern) {
  std::size_t cut = 0;
  if (pattern.size() >= 2 && pattern[1] == ':') cut = 2;
  std::size_t sep = pattern.find_last_of("\\/");
  if (sep != std::string_view::npos && sep + 1 > cut) cut = sep + 1;
  return {std::string(pattern.substr(0, cut)), std::string(pattern.substr(cut))};
}

std::string without_trailing_separators(std::string_view dos_dir) {
  std::string dir(dos_dir);
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && !(dir.size() == 3 && dir[1] == ':'))
    dir.pop_back();
  return dir;
}

std::optional<std::string> resolve_directory(HostPaths& paths, std::string_view dos_dir) {
  if (dos_dir.empty()) return std::string(".");
  auto host = paths.resolve_existing(without_trailing_separators(dos_dir));
  if (!host || !is_directory(*host)) return std::nullopt;
  return host;
}

bool is_normal_file(const std::string& host_path) { return file_kind(host_path) == FileKind::normal; }

bool is_directory(const std::string& host_path) { return file_kind(host_path) == FileKind::directory; }

namespace {

// The final component as DOS looks it up among its devices: upper case,
// without a colon at its end or an extension.
std::string device_part(std::string_view pattern) {
  std::string name = dos_upper(split_pattern(pattern).name);
  if (!name.empty() && name.back() == ':') name.pop_back();
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

bool names_device(std::string_view pattern, std::string_view device) { return device_part(pattern) == device; }

std::optional<std::string> unavailable_device(std::string_view pattern) {
  std::string name = device_part(pattern);
  if (name == "AUX" || name == "PRN") return name;
  bool numbered = name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
                  name[3] >= '1' && name[3] <= '9';
  if (numbered) return name;
  return std::nullopt;
}

std::string device_not_available(std::string_view device) { return "Device not available - " + std::string(device); }

std::string host_join(const std::string& host_dir, std::string_view name) {
  if (host_dir == ".") return std::string(name);
  if (!host_dir.empty() && host_dir.back() == '/') return host_dir + std::string(name);
  return host_dir + "/" + std::string(name);
}

std::vector<MatchedFile> expand_file_pattern(HostPaths& paths, std::string_view pattern) {
  std::vector<MatchedFile> out;
  PatternParts parts = split_pattern(pattern);
  if (!has_wildcards(parts.name)) {
    auto host = paths.resolve_existing(pattern);
    if (host && is_normal_file(*host)) {
      std::string host_name = host->substr(host->find_last_of('/') + 1);
      out.push_back({parts.directory + host_name, *host, host_name});
    }
    return out;
  }
  auto dir = resolve_directory(paths, parts.directory);
  if (!dir) return out;
  auto names = directory_names(*dir);
  if (!names) return out;
  for (const std::string& name : *names) {
    if (!wildcard_match(parts.name, name)) continue;
    std::string host = host_join(*dir, name);
    if (!is_normal_file(host)) continue;
    out.push_back({parts.directory + name, host, name});
  }
  std::sort(out.begin(), out.end(),
            [](const MatchedFile& a, const MatchedFile& b) { return a.host_name < b.host_name; });
  return out;
}

}  // namespace platform::batch
