#include "platform/host/ChildProcesses.h"

#include <signal.h>

#include <array>
#include <atomic>

namespace platform {

namespace {

// A signal handler may neither allocate nor lock, so the running children
// live in fixed slots (0: free). More programs than this at once is far
// beyond any job count we start; a child that finds no slot is still waited
// for, it only misses a forwarded signal.
constexpr std::size_t MAX_CHILDREN = 256;
std::array<std::atomic<int>, MAX_CHILDREN> slots{};

}  // namespace

void child_started(int pgid) {
  if (pgid <= 0) return;
  for (auto& slot : slots) {
    int expected = 0;
    if (slot.compare_exchange_strong(expected, pgid)) return;
  }
}

void child_ended(int pgid) {
  if (pgid <= 0) return;
  for (auto& slot : slots) {
    int expected = pgid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void signal_children(int sig) {
  for (auto& slot : slots) {
    int pgid = slot.load();
    if (pgid > 0) ::kill(-pgid, sig);
  }
}

}  // namespace platform
