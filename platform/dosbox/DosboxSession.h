#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosbox/DosboxProcess.h"
#include "platform/dosbox/ScratchDirectory.h"

namespace platform::batch {

class DosDriveMap;

// One DOSBox kept for the programs of a batch file, one after the other:
// its scratch directory (the launcher, the job, the program's files, a
// TEMP) is its drive `letter`; every other letter from A: to Y: is mounted
// through a link in the scratch directory, pointed at that drive's
// directory before each program (at an empty directory when unused).
// Between programs DOSBox is held stopped.
class DosboxSession {
 public:
  // key: the DOSBox settings the session runs with (a later program with
  // other settings needs another session); launcher: TRELKRUN.COM's bytes.
  // Starts no DOSBox yet.
  DosboxSession(std::string key, char letter, std::string_view launcher);
  ~DosboxSession();
  DosboxSession(const DosboxSession&) = delete;
  DosboxSession& operator=(const DosboxSession&) = delete;

  // Whether the scratch directory and its links are there.
  bool ok() const { return ok_; }
  const std::string& key() const { return key_; }
  char letter() const { return letter_; }
  const ScratchDirectory& scratch() const { return scratch_; }
  // DOSBox's autoexec for this session: the mounts, then the launcher.
  std::string autoexec() const;
  // Points the links at the drives' directories; false when one cannot be made.
  bool map_drives(const DosDriveMap& drives);
  // The running DOSBox, or none before the first program and after it ended.
  DosboxProcess* process() { return process_.get(); }
  void set_process(std::unique_ptr<DosboxProcess> process) { process_ = std::move(process); }

 private:
  std::string link_of(char letter) const;
  std::string key_;
  char letter_;
  ScratchDirectory scratch_;
  bool ok_ = false;
  std::unique_ptr<DosboxProcess> process_;  // ended before the scratch directory goes
};

}  // namespace platform::batch
