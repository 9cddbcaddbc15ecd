#include "trelk/planner/ControlPhase.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void close_control_phase(RunState& rs) {}
void derive_linker_kind(RunState& rs) {}

}  // namespace trelk
