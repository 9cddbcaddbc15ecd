#include "platform/JobCount.h"

namespace platform {

int jobs_from_text(const std::optional<std::string>& value) {
  if (!value || value->empty()) return 1;
  long jobs = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return 1;
    // Capped as it is read, so that no run of digits overflows.
    jobs = jobs * 10 + (c - '0');
    if (jobs > MAX_JOBS) return MAX_JOBS;
  }
  return jobs < 1 ? 1 : static_cast<int>(jobs);
}

}  // namespace platform
