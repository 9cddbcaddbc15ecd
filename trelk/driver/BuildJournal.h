#pragma once
#include <string>
#include <vector>

namespace trelk {

struct RunState;

// TRELK's own record, beside the batch file, of the objects a run set out to
// make and of those that did not come out whole, so that neither a failed
// step nor a run cut short at any instant (a kill, a power cut) leaves an
// object that the next run trusts. TRELK.JNL holds the record; a new record
// is written whole into TRELK.JN$ and then takes the old one's name, so that
// a cut during the change leaves one of the two whole. Reading takes both.
// After a run that ended with every step good the record is gone.
class BuildJournal {
 public:
  // The record's name and the name a new record is written under first.
  static constexpr const char* NAME = "TRELK.JNL";
  static constexpr const char* NEW_NAME = "TRELK.JN$";

  // Reads what earlier runs left: the objects not to be trusted go into the
  // planner's distrusted set, the CLP files TRELK made are noted.
  static void load(RunState& rs);
  // Before the batch file runs: records every object the run's steps are
  // about to make, with what earlier runs left, and the CLP files made. False
  // (said) when the record could not be stored whole: the run must not go on.
  static bool begin(RunState& rs);
  // After the run: keeps only the objects named in failed and those earlier
  // runs left that this run did not make again; no record at all when none
  // is left. False (said) when the record could not be changed; the record
  // of begin then stays and costs compiles, never trust.
  static bool finish(RunState& rs, const std::vector<std::string>& failed);
};

}  // namespace trelk
