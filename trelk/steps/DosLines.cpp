#include "trelk/steps/DosLines.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void write_dos_line(RunState& rs) {}
void evaluate_star_macro(RunState& rs) {}
void evaluate_redirect_macro(RunState& rs) {}
void evaluate_file_macro(RunState& rs) {}

}  // namespace trelk
