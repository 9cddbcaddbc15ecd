#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileStamp.h"
#include "trelk/core/NameList.h"
#include "trelk/core/NameParts.h"
#include "trelk/core/ObjectDirectory.h"

namespace trelk {

struct RunState;

// Where a file was found: found_dir is empty (current directory) or ends in "\".
struct LocateResult {
  bool found = false;
  std::string found_dir;
  platform::FileStamp stamp;
};

// One path list (";"-separated; empty elements mean the current directory).
LocateResult search_path_list(RunState& rs, std::string_view list, std::string_view name,
                              std::string_view extension);
// First list, then the environment variable's list, then the second list.
LocateResult locate_file(RunState& rs, std::string_view first_list, std::string_view name,
                         std::string_view extension, std::string_view env_name,
                         std::string_view second_list);
// Chooses the OBJALT object directory for a source found in found_dir.
void select_alt_object_dir(RunState& rs, std::string_view found_dir);
// The stamp of the normal file at path, or none; DOS is asked once per path and
// run (a platform that keeps the stamps itself is asked each time instead).
std::optional<platform::FileStamp> stamp_of(RunState& rs, std::string_view path);

}  // namespace trelk
