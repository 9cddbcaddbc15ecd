#pragma once
// Interrupts (SIGINT, SIGTERM, SIGHUP) while a run has files of its own on
// disk: instead of ending the process at once, each is passed on to the
// running programs and recorded, so that the run can stop at a safe point,
// clean up and end with 128 + the signal.

namespace platform {

// Installs the handlers; idempotent.
void catch_interrupts();
// The last interrupt received since the handlers were installed, or 0.
int interrupt_signal();
// Forgets a recorded interrupt: for a process that runs many runs (tests, fuzzing).
void clear_interrupt();

}  // namespace platform
