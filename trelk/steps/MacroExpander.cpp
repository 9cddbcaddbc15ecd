#include "trelk/steps/MacroExpander.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void expand_macros(RunState& rs, std::string_view text) {}
void report_macro_error(RunState& rs, std::string_view text) {}

}  // namespace trelk
