#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileStamp.h"

namespace trelk {

struct RunState;

// Where a file was found: found_dir is empty (current directory) or ends in "\".
struct LocateResult {
  bool found = false;
  std::string found_dir;
  platform::FileStamp stamp;
};

// A name split into its parts, cut to the format's limits (directory 129,
// base name 8, extension 4 characters).
struct NameParts {
  std::string drive;
  std::string directory;
  std::string base;
  std::string extension;
};

// Splits a name as written in the command file into its parts, cut as above.
NameParts split_name(std::string_view name);
// One path list (";"-separated; empty elements mean the current directory).
LocateResult search_path_list(RunState& rs, std::string_view list, std::string_view name,
                              std::string_view extension);
// First list, then the environment variable's list, then the second list.
LocateResult locate_file(RunState& rs, std::string_view first_list, std::string_view name,
                         std::string_view extension, std::string_view env_name,
                         std::string_view second_list);
// Cuts the next name off a comma-separated list starting at cursor in text:
// returns the name; sets more (another name follows) and next (the cursor
// behind the name's comma, valid when more is set).
std::string next_list_name(std::string_view text, std::size_t cursor, bool& more, std::size_t& next);
// Chooses the OBJALT object directory for a source found in found_dir.
void select_alt_object_dir(RunState& rs, std::string_view found_dir);
// The stamp of the normal file at path, or none; DOS is asked once per path and run.
std::optional<platform::FileStamp> stamp_of(RunState& rs, std::string_view path);
// The current object directory: alt_object_dir when active, else objdir.
const std::string& current_object_dir(const RunState& rs);

}  // namespace trelk
