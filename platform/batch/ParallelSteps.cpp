#include "platform/batch/ParallelSteps.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/host/HostFile.h"
#include "platform/host/HostPaths.h"
#include "platform/host/InterruptSignal.h"
#include "platform/batch/HostIo.h"
#include "platform/batch/Session.h"
#include "platform/batch/StepCapture.h"

namespace platform::batch {

namespace {

// Lets go of the run's lock while a step's program is started and runs.
class UnlockedWait : public ProgramWait {
 public:
  explicit UnlockedWait(std::unique_lock<std::mutex>& held) : held_(held) {}
  ProgramResult run(const std::function<StartedProgram()>& start) override {
    held_.unlock();
    ProgramResult r = wait_host_program(start());
    held_.lock();
    return r;
  }
  void unlocked(const std::function<void()>& work) override {
    held_.unlock();
    try {
      work();
    } catch (...) {
      held_.lock();
      throw;
    }
    held_.lock();
  }

 private:
  std::unique_lock<std::mutex>& held_;
};

// One step of those run side by side: what it left, once it is done.
struct StepOutcome {
  StepCapture capture;
  int errorlevel = 0;
  bool done = false;
};

bool may_run_beside_others(Session& session, const BatchFrame& frame, const StepLines& step) {
  for (std::size_t i = step.first; i <= step.last; ++i)
    if (!session.may_run_beside_others(frame.lines[i])) return false;
  return true;
}

// Shows what a step wrote, as it would have appeared had it run alone.
void show(Session& session, StepCapture& capture) {
  for (const auto& [fd, bytes] : capture.console()) {
    if (fd == 1) {
      Output::console().raw(bytes);
    } else {
      std::fflush(stdout);
      write_host_fd(fd, bytes);
    }
  }
  for (const StepCapture::FileAppend& f : capture.appends()) {
    int fd = open_host_output(f.host_path, true, 0666);
    if (fd < 0) continue;  // the file went away since the step opened it: lost, as on a full disk
    write_host_fd(fd, f.data);
    close_descriptor(fd);
    session.paths().note_created(f.host_path);
  }
  capture.clear();
}

}  // namespace

void ParallelSteps::run(Session& session, BatchFrame& frame, const std::vector<StepLines>& steps) {
  std::size_t i = 0;
  while (i < steps.size() && !session.batch_ended() && frame.next == steps[i].first) {
    std::size_t j = i;
    while (j < steps.size() && may_run_beside_others(session, frame, steps[j])) ++j;
    if (j - i >= 2 && jobs_ >= 2 &&
        run_side_by_side(session, frame, std::vector<StepLines>(steps.begin() + i, steps.begin() + j))) {
      i = j;
      continue;
    }
    if (j == i) ++j;  // a step that must run alone
    serial_.run(session, frame, std::vector<StepLines>(steps.begin() + i, steps.begin() + j));
    i = j;
  }
}

bool ParallelSteps::run_side_by_side(Session& session, BatchFrame& frame, const std::vector<StepLines>& steps) {
  std::vector<StepOutcome> outcomes(steps.size());
  std::mutex lock;
  std::condition_variable changed;
  std::size_t next = 0;     // the next step a helper takes up
  std::size_t running = 0;  // helpers not yet ended

  auto helper = [&] {
    std::unique_lock<std::mutex> held(lock);
    UnlockedWait wait(held);
    while (next < steps.size() && interrupt_signal() == 0) {
      std::size_t k = next++;
      StepOutcome& outcome = outcomes[k];
      StepReport* report = session.report_of_step_at(steps[k].first);
      if (report != nullptr) report->started = true;
      {
        std::unique_ptr<Session> step = session.step_session(outcome.capture, wait);
        std::size_t line = steps[k].first;
        for (; line <= steps[k].last && !step->batch_ended(); ++line) step->run_line(frame.lines[line]);
        outcome.errorlevel = step->errorlevel();
        if (report != nullptr) {
          report->raised_marker = step->marker_made();
          report->finished = line > steps[k].last && !step->batch_ended() && interrupt_signal() == 0;
          // Told at once, not when its output is shown in turn: a cut before
          // the steps ahead of it end must not cost this one.
          if (report->finished) session.step_finished(*report);
        }
      }
      outcome.done = true;
      changed.notify_all();
    }
    --running;
    changed.notify_all();
  };

  std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(jobs_), steps.size());
  std::vector<std::thread> helpers;
  {
    std::lock_guard<std::mutex> counting(lock);
    for (std::size_t h = 0; h < wanted; ++h) {
      try {
        helpers.emplace_back(helper);
        ++running;
      } catch (const std::system_error&) {
        break;  // fewer jobs than asked for; the ones started do all the steps
      }
    }
  }
  if (helpers.empty()) return false;

  {
    std::unique_lock<std::mutex> held(lock);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      // A step no helper took up (an interrupt stopped them) never ran: nothing after it is shown.
      changed.wait(held, [&] { return outcomes[k].done || (k >= next && running == 0); });
      if (!outcomes[k].done) break;
      show(session, outcomes[k].capture);
      session.set_errorlevel(outcomes[k].errorlevel);
      frame.next = steps[k].last + 1;
    }
  }
  for (std::thread& t : helpers) t.join();
  return true;
}

std::unique_ptr<StepRunner> make_parallel_steps(int jobs) { return std::make_unique<ParallelSteps>(jobs); }

}  // namespace platform::batch
