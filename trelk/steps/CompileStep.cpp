#include "trelk/steps/CompileStep.h"

#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void compile_step(RunState& rs, std::string_view dir, std::string_view name, std::string_view ext) {}

}  // namespace trelk
