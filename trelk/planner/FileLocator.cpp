#include "trelk/planner/FileLocator.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

NameParts split_name(std::string_view name) { return {}; }
LocateResult search_path_list(RunState& rs, std::string_view list, std::string_view name, std::string_view extension) { return {}; }
LocateResult locate_file(RunState& rs, std::string_view first_list, std::string_view name, std::string_view extension, std::string_view env_name, std::string_view second_list) { return {}; }
std::string next_list_name(std::string_view text, std::size_t cursor, bool& more, std::size_t& next) { return {}; }
void select_alt_object_dir(RunState& rs, std::string_view found_dir) {}
const std::string& current_object_dir(const RunState& rs) { return rs.objdir; }

}  // namespace trelk
