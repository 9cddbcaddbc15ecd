#pragma once
// The programs this process started and has not yet waited for. Each runs in
// a process group of its own, so that a signal ending TRELK reaches the whole
// program (a compiler and whatever it started) and nothing else; the signal
// handler passes it on through signal_children().

namespace platform {

// Records a started child; pgid is its process group (its pid, as it leads it).
void child_started(int pgid);
// Forgets a child once it was waited for.
void child_ended(int pgid);
// Sends sig to the process group of every child still running. Async-signal-safe.
void signal_children(int sig);

}  // namespace platform
