#pragma once
#include <string_view>

namespace trelk {

struct RunState;

// Scans one flag text and sets the flag fields; with define_allowed a /D
// definition is taken into the identifier table.
void apply_flags(RunState& rs, std::string_view text, bool define_allowed);
// apply_flags for every command-line argument from first_flag_arg on.
void apply_command_line_flags(RunState& rs, bool define_allowed);

}  // namespace trelk
