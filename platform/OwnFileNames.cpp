#include "platform/OwnFileNames.h"

#include <algorithm>
#include <string>

#include "platform/DosPath.h"

namespace platform {

namespace {

// The last component, upper-cased; DOS ignores trailing periods: "TRELK.OUT." is TRELK.OUT.
std::string last_component(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/:");
  std::string name = dos_upper(cut == std::string_view::npos ? path : path.substr(cut + 1));
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// The base name the per-run files share.
constexpr std::string_view RUN_FILE_BASE = "TRELKPER";

}  // namespace

bool is_made_file_name(std::string_view path) {
  const std::string name = last_component(path);
  return std::find(OWN_FILE_NAMES.begin(), OWN_FILE_NAMES.end(), name) != OWN_FILE_NAMES.end();
}

bool is_own_file_name(std::string_view path) {
  if (is_made_file_name(path)) return true;
  const std::string name = last_component(path);
  return name.rfind(RUN_FILE_BASE, 0) == 0 && (name.size() == RUN_FILE_BASE.size() || name[RUN_FILE_BASE.size()] == '.');
}

}  // namespace platform
