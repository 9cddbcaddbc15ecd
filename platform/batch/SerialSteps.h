#pragma once
#include "platform/batch/StepRunner.h"

namespace platform::batch {

// Runs compile steps as any other lines: one after the other, in the session itself.
class SerialSteps : public StepRunner {
 public:
  void run(Session& session, BatchFrame& frame, const std::vector<StepLines>& steps) override;
};

}  // namespace platform::batch
