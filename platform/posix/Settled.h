#pragma once

namespace platform::host_paths {

class StampPrefetch;

// Proof that no stamps are being taken ahead on a pool. Only
// StampPrefetch::settle() makes one, and every change that could pull a
// listing or an entry from under the pool's stats asks for one: such a
// change cannot be written without waiting for the pool first.
class Settled {
 public:
  // Held where it was made, never kept: a later prefetch would outdate it.
  Settled(const Settled&) = delete;
  Settled& operator=(const Settled&) = delete;

 private:
  friend class StampPrefetch;
  Settled() = default;
};

}  // namespace platform::host_paths
