#include "trelk/preprocessor/Preprocessor.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void preprocess_command_file(RunState& rs) {}
void begin_conditional(RunState& rs, bool want_defined) {}
void alternate_conditional(RunState& rs, bool want_defined) {}
void else_conditional(RunState& rs) {}
void end_conditional(RunState& rs) {}
void define_directive(RunState& rs, bool undefine) {}

}  // namespace trelk
