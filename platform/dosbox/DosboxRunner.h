#pragma once
#include "platform/batch/DosProgramRunner.h"

namespace platform::batch {

// Runs each DOS program in a DOSBox of its own, started without window or
// sound, on its dynamic core, and with its start-up logo cut short: the
// current directory and every TRELK_DRIVE_X mapping are its drives, a
// scratch drive of the run's own carries the launcher (TRELKRUN.COM) and its
// job, the standard input and output, the console and the final screen, a
// TEMP directory, and brings back the exit code. TRELK_DOSBOX_CONF names a
// DOSBox configuration file whose settings go over TRELK's. A program that
// outlives TRELK_DOS_TIMEOUT seconds (default 600) is stopped, and so is one
// that waits for a key.
class DosboxRunner : public DosProgramRunner {
 public:
  int run(HostPaths& paths, const DosProgram& program, const Environment& env, const Output& out,
          const Output& console, ProgramWait& wait) override;
};

}  // namespace platform::batch
