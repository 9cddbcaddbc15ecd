#include "trelk/steps/CompileStep.h"

#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void dos_step(RunState& rs, const ExtRule* rule) {}

}  // namespace trelk
