#include "trelk/planner/Sections.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void handle_section_command(RunState& rs) {}

}  // namespace trelk
