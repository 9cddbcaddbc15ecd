#pragma once
// The macro expander's entry, which the line reader calls in the interpretation
// pass; the expander itself belongs to the compile steps, which define these.
#include <string_view>

namespace trelk {

struct RunState;

// Expands the macros of text into expanded_line (at most 254 characters).
void expand_macros(RunState& rs, std::string_view text);
// Reports a macro error at line_number; sets error_flag, macro.failed and macro.stop_expansion.
void report_macro_error(RunState& rs, std::string_view text);

}  // namespace trelk
