#include "trelk/driver/Flags.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void apply_flags(RunState& rs, std::string_view text, bool define_allowed) {}
void apply_command_line_flags(RunState& rs, bool define_allowed) {}

}  // namespace trelk
