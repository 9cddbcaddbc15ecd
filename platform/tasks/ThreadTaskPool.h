#pragma once
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/TaskPool.h"

namespace platform {

// Runs tasks on up to `threads` threads (the calling one among them), each
// taking `grain` indexes at a time; started per batch and joined before run()
// returns, so no thread outlives the batch. With one thread, or a batch of
// one grain, everything runs on the calling thread.
class ThreadTaskPool : public TaskPool {
 public:
  explicit ThreadTaskPool(std::size_t threads);
  ~ThreadTaskPool() override;
  ThreadTaskPool(const ThreadTaskPool&) = delete;
  ThreadTaskPool& operator=(const ThreadTaskPool&) = delete;
  void run(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t grain) override;
  // The started batch runs on threads - 1 threads: the caller keeps one processor.
  void start(std::size_t count, std::function<void(std::size_t)> task, std::size_t grain) override;
  void finish() override;
  std::size_t threads() const override { return threads_; }

  // The thread count for this machine: the environment variable
  // TRELK_THREADS when it holds a number from 1 on, else the processors
  // this process may run on, at most 16.
  static std::size_t default_threads();

 private:
  // Takes grains of the started batch until none is left.
  void work_started();

  std::size_t threads_;
  // The started batch.
  std::function<void(std::size_t)> task_;
  std::size_t count_ = 0, grain_ = 1;
  std::atomic<std::size_t> next_{0};
  std::vector<std::thread> running_;
  std::mutex failure_lock_;
  std::exception_ptr failure_;
};

}  // namespace platform
