#pragma once

namespace trelk {

struct RunState;

// Ends the control phase once: command-line flags again, CLIPVER test, linker kind.
void close_control_phase(RunState& rs);
// The linker kind from the first five characters of linker_name.
void derive_linker_kind(RunState& rs);
// PLINK86 and BLINKER read a script; LINK reads a response file.
bool script_kind(const RunState& rs);

}  // namespace trelk
