#include "trelk/planner/SourceCommands.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void handle_source_command(RunState& rs, bool is_lfile) {}

}  // namespace trelk
