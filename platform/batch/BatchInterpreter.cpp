#include "platform/batch/BatchInterpreter.h"

#include <cstdlib>
#include <string>

#include "platform/JobCount.h"
#include "platform/batch/HostIo.h"
#include "platform/batch/Session.h"

namespace platform {

int jobs_from_environment() {
  const char* value = std::getenv("TRELK_JOBS");
  return jobs_from_text(value ? std::optional<std::string>(value) : std::nullopt);
}

int run_builtin_interpreter(HostPaths& paths, std::string_view text) {
  return run_builtin_interpreter(paths, text, {});
}

int run_builtin_interpreter(HostPaths& paths, std::string_view text, const CompileSteps& steps) {
  StepReports ignored;
  return run_builtin_interpreter(paths, text, steps, ignored);
}

int run_builtin_interpreter(HostPaths& paths, std::string_view text, const CompileSteps& steps,
                            StepReports& reports, StepSink* sink) {
  batch::Session session(paths);
  int jobs = jobs_from_environment();
  session.use_steps(steps, jobs > 1 ? batch::make_parallel_steps(jobs) : batch::make_serial_steps());
  session.tell_steps_to(sink);
  // Through a pipe or into a file the console stays byte for byte as it was.
  session.show_progress(batch::output_is_terminal());
  const int result = session.run_text(text);
  reports = session.step_reports();
  return result;
}

}  // namespace platform
