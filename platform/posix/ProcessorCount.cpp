#include "platform/tasks/ProcessorCount.h"

#include <sched.h>

namespace platform {

std::size_t allowed_processors() {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  return static_cast<std::size_t>(CPU_COUNT(&allowed));
}

}  // namespace platform
