#pragma once
#include <cstddef>

#include "platform/TaskPool.h"

namespace platform {

// Runs tasks on up to `threads` threads (the calling one among them), each
// taking `grain` indexes at a time; started per batch and joined before run()
// returns, so no thread outlives the batch. With one thread, or a batch of
// one grain, everything runs on the calling thread.
class ThreadTaskPool : public TaskPool {
 public:
  explicit ThreadTaskPool(std::size_t threads);
  void run(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t grain) override;
  std::size_t threads() const override { return threads_; }

  // The thread count for this machine: the environment variable
  // TRELK_THREADS when it holds a number from 1 on, else the processors
  // this process may run on, at most 16.
  static std::size_t default_threads();

 private:
  std::size_t threads_;
};

}  // namespace platform
