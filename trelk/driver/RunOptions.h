#pragma once

namespace trelk {

struct RunState;

// Takes the words --dry-run and --explain (exactly these, anywhere after the
// program name) out of the argument list into the run's setup, so that no
// DOS reading of the line takes them for flag letters.
void take_run_options(RunState& rs);
// With --explain: says, one line per compile step of the batch file, which
// source it compiles and why.
void explain_compiles(RunState& rs);
// Prints the batch file as written (TRELKPER.BAT, closed), line for line, on
// standard output: what a run would hand to the command interpreter. False
// (reported) when it cannot be read back.
bool show_planned_batch(RunState& rs);

}  // namespace trelk
