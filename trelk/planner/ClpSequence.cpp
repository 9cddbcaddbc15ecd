#include "trelk/planner/ClpSequence.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void begin_clp_sequence(RunState& rs) {}
void end_clp_sequence(RunState& rs) {}

}  // namespace trelk
