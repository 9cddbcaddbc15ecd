#include "trelk/interpreter/CommandDispatch.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void interpret_commands(RunState& rs) {}
bool dispatch_command(RunState& rs) { return false; }

}  // namespace trelk
