#include "platform/batch/SerialSteps.h"

#include "platform/batch/Session.h"

namespace platform::batch {

void SerialSteps::run(Session& session, BatchFrame& frame, const std::vector<StepLines>& steps) {
  if (steps.empty()) return;
  std::size_t first = steps.front().first;
  std::size_t end = steps.back().last + 1;
  // A Goto that leaves the steps hands the frame back to the batch loop.
  while (frame.next >= first && frame.next < end && !session.batch_ended()) {
    std::string line = frame.lines[frame.next++];
    session.run_line(line);
  }
}

std::unique_ptr<StepRunner> make_serial_steps() { return std::make_unique<SerialSteps>(); }

}  // namespace platform::batch
