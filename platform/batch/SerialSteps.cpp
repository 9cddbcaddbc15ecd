#include "platform/batch/SerialSteps.h"

#include "platform/batch/Session.h"
#include "platform/host/InterruptSignal.h"

namespace platform::batch {

void SerialSteps::run(Session& session, BatchFrame& frame, const std::vector<StepLines>& steps) {
  if (steps.empty()) return;
  std::size_t first = steps.front().first;
  std::size_t end = steps.back().last + 1;
  // The step whose lines run, and its report.
  const StepLines* step = nullptr;
  StepReport* report = nullptr;
  // A Goto that leaves the steps hands the frame back to the batch loop.
  while (frame.next >= first && frame.next < end && !session.batch_ended()) {
    const std::size_t at = frame.next;
    if (step == nullptr || at < step->first || at > step->last) {
      step = nullptr;
      for (const StepLines& s : steps)
        if (s.first <= at && at <= s.last) step = &s;
      report = step != nullptr && at == step->first ? session.report_of_step_at(at) : nullptr;
      if (report != nullptr) report->started = true;
      session.forget_marker();
    }
    std::string line = frame.lines[frame.next++];
    session.run_line(line);
    if (report == nullptr) continue;
    if (session.marker_made()) report->raised_marker = true;
    if (at == step->last && !session.batch_ended() && interrupt_signal() == 0) {
      report->finished = true;
      session.step_finished(*report);
    }
  }
}

std::unique_ptr<StepRunner> make_serial_steps() { return std::make_unique<SerialSteps>(); }

}  // namespace platform::batch
