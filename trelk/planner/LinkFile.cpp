#include "trelk/planner/LinkFile.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void write_object_entry(RunState& rs, std::string_view name, bool has_directory, std::string_view extension) {}
void handle_object_command(RunState& rs) {}
void handle_library_command(RunState& rs) {}
void pass_to_linker(RunState& rs) {}
void finish_link_file(RunState& rs) {}

}  // namespace trelk
