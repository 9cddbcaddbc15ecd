#include "trelk/planner/FileLocator.h"

#include <optional>
#include <string>

#include "platform/DosPath.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace trelk {

namespace {

// Shared by both list sources; element_limit bounds an element taken from an
// environment variable, whose value TRELK does not otherwise bound.
LocateResult search_list(RunState& rs, std::string_view list, std::string_view name,
                         std::string_view extension, std::size_t element_limit) {
  // An empty list still runs the loop once and tries the bare name in the current directory. For
  // "A;;B" and X.PRG the tries are A\X.PRG, X.PRG and B\X.PRG; a ";" at the very end adds no
  // further try.
  LocateResult result;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = list.find(';', pos);
    if (end == std::string_view::npos) end = list.size();
    std::string element(list.substr(pos, end - pos));
    if (element.size() > element_limit) element.resize(element_limit);
    if (!element.empty() && element.back() != '\\') element.push_back('\\');
    pos = end;
    if (pos < list.size()) ++pos;  // one ";" only: ";;" is an empty element

    std::string path = element;
    path.append(name);
    path.append(extension);
    if (std::optional<platform::FileStamp> stamp = stamp_of(rs, path)) {
      result.found = true;
      result.found_dir = std::move(element);
      result.stamp = *stamp;
      return result;
    }
    if (pos >= list.size()) return result;
  }
}

// Two host files in one directory whose names differ only in letter case:
// DOS would see one of them, and which one TRELK took is said.
void warn_if_case_twin(RunState& rs, const std::string& path) {
  if (std::optional<std::string> taken = rs.os.case_twin_taken(path))
    emit_warning(rs, "two files here are named " + platform::dos_upper(path) + " but for letter case; TRELK took " +
                         *taken + ".");
}

// The value of an environment variable the locator searches, read from the
// environment the first time it is asked for.
const std::optional<std::string>& locator_env(RunState& rs, std::string_view env_name) {
  for (const auto& [known, value] : rs.planner.locator_environment)
    if (known == env_name) return value;
  return rs.planner.locator_environment.emplace_back(std::string(env_name), rs.os.get_env(env_name)).second;
}

}  // namespace

LocateResult search_path_list(RunState& rs, std::string_view list, std::string_view name,
                              std::string_view extension) {
  return search_list(rs, list, name, extension, std::string_view::npos);
}

LocateResult locate_file(RunState& rs, std::string_view first_list, std::string_view name,
                         std::string_view extension, std::string_view env_name,
                         std::string_view second_list) {
  LocateResult result = search_path_list(rs, first_list, name, extension);
  if (!result.found) {
    if (const std::optional<std::string>& value = locator_env(rs, env_name))
      result = search_list(rs, *value, name, extension, MAX_TEXT);
  }
  if (!result.found && !second_list.empty()) result = search_path_list(rs, second_list, name, extension);
  if (result.found) warn_if_case_twin(rs, result.found_dir + std::string(name) + std::string(extension));
  return result;
}

// The first entry whose source_dir equals found_dir exactly, closing "\" included, wins. Without a
// match the earlier choice stays in force.
void select_alt_object_dir(RunState& rs, std::string_view found_dir) {
  for (ObjAltEntry& entry : rs.control.objalt_list) {
    if (entry.source_dir == found_dir) {
      rs.planner.alt_object_dir_active = true;
      entry.used_in_clp = true;
      rs.planner.alt_object_dir = entry.object_dir;
      return;
    }
  }
}

std::optional<platform::FileStamp> stamp_of(RunState& rs, std::string_view path) {
  if (rs.os.keeps_stamps()) return rs.os.find_first(path);
  // ".\A.PRG" and "a.prg" name one file.
  std::string key = platform::dos_upper(path);
  if (key.size() > 2 && key[0] == '.' && key[1] == '\\') key.erase(0, 2);
  auto cached = rs.planner.file_stamps.find(key);
  if (cached != rs.planner.file_stamps.end()) return cached->second;
  std::optional<platform::FileStamp> stamp = rs.os.find_first(path);
  // A miss is stored as well, so a file created after its first lookup still counts as absent
  // here.
  rs.planner.file_stamps.emplace(std::move(key), stamp);
  return stamp;
}

}  // namespace trelk
