#pragma once
#include <memory>
#include <vector>

#include "platform/CompileSteps.h"

namespace platform::batch {

class Session;
struct BatchFrame;

// Runs the compile steps of the batch file TRELK wrote. Called with the
// frame's next line at the first line of steps[0]; the steps follow each
// other in the file without other lines between them. Returns when they are
// done, with the frame's next line behind them, or earlier when a line
// moved it elsewhere (Goto) or the batch file ended.
class StepRunner {
 public:
  virtual ~StepRunner() = default;
  virtual void run(Session& session, BatchFrame& frame, const std::vector<StepLines>& steps) = 0;
};

// One line after the other, as any other lines.
std::unique_ptr<StepRunner> make_serial_steps();
// Up to jobs steps at a time; each step's lines in order; each step's output
// shown whole and in the file's order; a step that changes what other lines
// see (Set, Cd, Goto, Call, ...) runs alone, after those before it.
std::unique_ptr<StepRunner> make_parallel_steps(int jobs);

}  // namespace platform::batch
