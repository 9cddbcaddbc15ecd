#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/batch/DosProgramRunner.h"
#include "platform/dosbox/DosboxSession.h"
#include "platform/dosbox/SpawnThread.h"

namespace platform::batch {

class DosDriveMap;

// Runs DOS programs in DOSBoxes it keeps for the batch file (one per
// program running at a time, held stopped between programs; one that
// crashed, timed out or was interrupted is replaced), started without
// window or sound, on the dynamic core, with the start-up logo cut short: the
// current directory and every TRELK_DRIVE_X mapping are its drives, a
// scratch drive of the run's own carries the launcher (TRELKRUN.COM) and its
// job, the standard input and output, the console and the final screen, a
// TEMP directory, and brings back the exit code. TRELK_DOSBOX_CONF names a
// DOSBox configuration file whose settings go over TRELK's. A program that
// outlives TRELK_DOS_TIMEOUT seconds (default 600) is stopped, and so is one
// that waits for a key.
class DosboxRunner : public DosProgramRunner {
 public:
  // Ends every DOSBox kept.
  ~DosboxRunner() override;
  int run(HostPaths& paths, const DosProgram& program, const Environment& env, const Output& out,
          const Output& console, ProgramWait& wait) override;

 private:
  // A kept DOSBox that runs with these settings and whose drive letter the
  // program's drives leave free, taken out of the pool; none when there is none.
  std::unique_ptr<DosboxSession> take_session(const std::string& key, const DosDriveMap& drives);
  // Keeps a DOSBox that ran a program for the next one.
  void give_back(std::unique_ptr<DosboxSession> session);
  std::mutex pool_lock_;
  std::vector<std::unique_ptr<DosboxSession>> idle_;  // stopped, waiting for a program
  SpawnThread spawner_;  // every DOSBox is started from it; it ends after the pool
};

}  // namespace platform::batch
