#pragma once
#include "platform/batch/DosProgramRunner.h"

namespace platform::batch {

// Runs each DOS program in a DOSBox of its own, started without window or
// sound and with its start-up logo cut short: the current directory and
// every TRELK_DRIVE_X mapping are its drives, a scratch drive carries the
// standard input and output and brings back the exit code. A program that
// outlives TRELK_DOS_TIMEOUT seconds (default 600) is stopped.
class DosboxRunner : public DosProgramRunner {
 public:
  int run(HostPaths& paths, const DosProgram& program, const Environment& env, const Output& out) override;
};

}  // namespace platform::batch
