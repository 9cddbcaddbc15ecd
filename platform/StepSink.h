#pragma once
#include <cstddef>

#include "platform/CompileSteps.h"

namespace platform {

// Told by the built-in interpreter of each compile step the moment it
// finishes, while the batch file goes on: a run cut short later (a kill, a
// power cut) still leaves word of the steps that came out whole. Calls come
// one at a time, from whichever thread ran the step (TRELK_JOBS), never
// beside another call or the interpreter's own work on the shared state.
class StepSink {
 public:
  virtual ~StepSink() = default;
  // step: its place in the compile steps, in the order of the file; report:
  // what was seen of it (finished is set; raised_marker may be).
  virtual void step_finished(std::size_t step, const StepReport& report) = 0;
};

}  // namespace platform
