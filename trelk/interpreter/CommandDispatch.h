#pragma once

namespace trelk {

struct RunState;

// The interpretation pass: reads input_stream line by line and dispatches.
void interpret_commands(RunState& rs);
// Dispatches the current (split) line by its command word. True when the
// pass ends here (RETURN, or a PROCEDURE line ending the procedure).
bool dispatch_command(RunState& rs);

}  // namespace trelk
