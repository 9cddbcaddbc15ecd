#pragma once

namespace trelk {

struct RunState;

// Writes the current DOS line (expanded) into the batch file.
void write_dos_line(RunState& rs);
// Macro handlers for *, <, > and F: called with macro.cursor on the macro's
// first character (in macro.text); they leave it on the closing "$".
void evaluate_star_macro(RunState& rs);
void evaluate_redirect_macro(RunState& rs);
void evaluate_file_macro(RunState& rs);

}  // namespace trelk
