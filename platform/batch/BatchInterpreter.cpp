#include "platform/batch/BatchInterpreter.h"

#include <cstdlib>
#include <string>

#include "platform/batch/Session.h"

namespace platform {

int jobs_from_environment() {
  const char* value = std::getenv("TRELK_JOBS");
  if (value == nullptr || *value == '\0') return 1;
  long jobs = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 1;
    jobs = jobs * 10 + (*c - '0');
    if (jobs > MAX_JOBS) return MAX_JOBS;
  }
  return jobs < 1 ? 1 : static_cast<int>(jobs);
}

int run_builtin_interpreter(HostPaths& paths, std::string_view text) {
  return run_builtin_interpreter(paths, text, {});
}

int run_builtin_interpreter(HostPaths& paths, std::string_view text, const CompileSteps& steps) {
  batch::Session session(paths);
  int jobs = jobs_from_environment();
  session.use_steps(steps, jobs > 1 ? batch::make_parallel_steps(jobs) : batch::make_serial_steps());
  return session.run_text(text);
}

}  // namespace platform
