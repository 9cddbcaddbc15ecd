#pragma once
#include "platform/batch/SerialSteps.h"
#include "platform/batch/StepRunner.h"

namespace platform::batch {

// Runs up to `jobs` compile steps at a time, each in a session of its own
// (a thread that holds the run's one lock except while it waits for a
// program), so the interpreter itself never runs two lines at once. Each
// step's output is held back and shown whole, in the batch file's order; a
// step that may not run beside others runs alone once those before it are done.
class ParallelSteps : public StepRunner {
 public:
  explicit ParallelSteps(int jobs) : jobs_(jobs) {}
  void run(Session& session, BatchFrame& frame, const std::vector<StepLines>& steps) override;

 private:
  // Runs steps that may all run beside each other; false when not one
  // helper thread could be started (nothing has run then).
  bool run_side_by_side(Session& session, BatchFrame& frame, const std::vector<StepLines>& steps);

  int jobs_;
  SerialSteps serial_;
};

}  // namespace platform::batch
