#pragma once
#include <atomic>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/EntryTable.h"
#include "platform/posix/Listing.h"
#include "platform/posix/Settled.h"

namespace platform {
class TaskPool;
}

namespace platform::host_paths {

// The stamps of listed files taken ahead on a pool's threads while the cache's
// own thread goes on. The pool only stats queued entries through their
// listings' handles and writes each entry's stamp part; whatever else could
// touch those listings or entries must settle() first, and the Settled it
// gives is what every such change asks for.
class StampPrefetch {
 public:
  StampPrefetch() = default;
  StampPrefetch(const StampPrefetch&) = delete;
  StampPrefetch& operator=(const StampPrefetch&) = delete;
  // Waits for the stamps still being taken.
  ~StampPrefetch() { settle(); }

  // Waits for the stamps being taken ahead, if any.
  Settled settle();
  // Queues an entry of a listing for its stamp to be taken ahead.
  void queue(Listing& dir, Slot& slot, const Settled&) {
    slot.second.fetch.value.store(FETCH_QUEUED, std::memory_order_relaxed);
    queue_.emplace_back(&dir, &slot);
  }
  // Starts taking the queued stamps on the pool, which must outlive them;
  // returns how many. From here on `settled` no longer holds.
  std::size_t start(TaskPool& pool, const Settled& settled);

  // For a lookup of an entry whose stamp was queued in this generation:
  // waits for it (taking it here when no thread has claimed it yet). True
  // when the lookup must stat the entry itself (it was no plain file).
  static bool look_again(const Listing& dir, Slot& slot) {
    std::atomic<std::uint8_t>& value = slot.second.fetch.value;
    std::uint8_t f = value.load(std::memory_order_acquire);
    if (f == FETCH_QUEUED) {
      claim(dir, slot);
      f = value.load(std::memory_order_acquire);
    }
    while (f == FETCH_CLAIMED) {
      std::this_thread::yield();
      f = value.load(std::memory_order_acquire);
    }
    return f == FETCH_LOOK_AGAIN;
  }

 private:
  // Claims and takes a queued entry's stamp unless another thread has.
  static void claim(const Listing& dir, Slot& slot);
  // Takes a claimed entry's stamp: a plain file's time, without following a link.
  static void fetch_one(const Listing& dir, Slot& slot) noexcept;

  TaskPool* pool_ = nullptr;  // the pool taking them, while it does
  std::vector<std::pair<Listing*, Slot*>> queue_;
};

}  // namespace platform::host_paths
