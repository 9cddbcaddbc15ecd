#include "platform/posix/StampPrefetch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/TaskPool.h"

namespace platform::host_paths {

Settled StampPrefetch::settle() {
  if (pool_ != nullptr) {
    pool_->finish();
    pool_ = nullptr;
    queue_.clear();
  }
  return Settled();
}

std::size_t StampPrefetch::start(TaskPool& pool, const Settled&) {
  if (queue_.empty()) return 0;
  pool_ = &pool;
  pool.start(queue_.size(), [this](std::size_t i) { claim(*queue_[i].first, *queue_[i].second); }, 64);
  return queue_.size();
}

void StampPrefetch::claim(const Listing& dir, Slot& slot) {
  std::uint8_t queued = FETCH_QUEUED;
  if (slot.second.fetch.value.compare_exchange_strong(queued, FETCH_CLAIMED, std::memory_order_acq_rel))
    fetch_one(dir, slot);
}

void StampPrefetch::fetch_one(const Listing& dir, Slot& slot) noexcept {
  Entry& e = slot.second;
  struct stat st;
  bool plain = false;
  try {
    plain = dir.stat_entry(slot.first, st, AT_SYMLINK_NOFOLLOW) && S_ISREG(st.st_mode);
  } catch (...) {
    // No memory for a path: the lookup takes the stamp itself.
  }
  if (plain) {
    e.has_stamp = true;
    e.written = nanoseconds(st.st_mtim);
  }
  e.fetch.value.store(plain ? FETCH_DONE : FETCH_LOOK_AGAIN, std::memory_order_release);
}

}  // namespace platform::host_paths
