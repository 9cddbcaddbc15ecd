#pragma once
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/StepSink.h"
#include "platform/TextWriter.h"

namespace trelk {

struct RunState;

// The journal's second file, TRELK.JNS: while the batch file runs, a line
// for each compile step the moment it finishes well, with its object's
// stamp (the host's full precision) and size just after. A run cut short
// (a kill, a power cut) then costs only the steps it cut: the next run
// trusts an object its begin record distrusts when a line shows its step
// finished and the object is still exactly as it was then.
//
// A file of its own rather than lines appended to TRELK.JNL: the begin
// record is written whole and renamed, never changed in place, so no cut
// during an append can touch it; a torn last line here costs one compile.
// Lines are handed to the system as written but never synced: a record a
// power cut loses costs a compile, never trust.
class FinishedSteps : public platform::StepSink {
 public:
  static constexpr const char* NAME = "TRELK.JNS";

  explicit FinishedSteps(RunState& rs);
  ~FinishedSteps() override;
  FinishedSteps(const FinishedSteps&) = delete;
  FinishedSteps& operator=(const FinishedSteps&) = delete;

  // Before the batch file runs, once the begin record is stored: starts the
  // file afresh when the interpreter tells of its steps (the built-in one),
  // else removes what an earlier run left. False (said) when that failed:
  // the run must not go on, as when the begin record could not be stored.
  bool open();
  // The sink to give the platform once open: this, or none when no file was started.
  platform::StepSink* sink();
  // After the batch file: closes the file; false (said) when a line could not
  // be written (it costs compiles, never trust).
  bool close();
  void step_finished(std::size_t step, const platform::StepReport& report) override;

  // The objects of making (journal keys) that a line of the file shows
  // finished and that are still as they were then.
  static std::set<std::string> proven_whole(RunState& rs, const std::set<std::string>& making);
  // Removes the file; false (said) when it stays.
  static bool remove(RunState& rs);

 private:
  RunState& rs_;
  std::unique_ptr<platform::TextWriter> out_;
  std::vector<std::vector<std::size_t>> objects_of_step_;  // the run's objects by step
  bool failed_ = false;
};

}  // namespace trelk
