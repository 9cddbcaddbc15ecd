#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/TaskPool.h"

namespace platform {

// Runs tasks on up to `threads` threads (the calling one among them for
// run()), each taking `grain` indexes at a time. The other threads are
// started once, on prepare() or the first batch that wants them, and wait
// between batches until the pool goes: a batch costs a wake-up, not a
// thread's start. With one thread, or a batch of one grain, everything runs
// on the calling thread.
class ThreadTaskPool : public TaskPool {
 public:
  // `on_thread_start` runs first on each of the pool's own threads (the host
  // keeps signals off them there).
  explicit ThreadTaskPool(std::size_t threads, std::function<void()> on_thread_start = nullptr);
  // Waits for a started batch, then ends the threads.
  ~ThreadTaskPool() override;
  ThreadTaskPool(const ThreadTaskPool&) = delete;
  ThreadTaskPool& operator=(const ThreadTaskPool&) = delete;
  // While a started batch runs, the tasks run on the calling thread alone.
  void run(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t grain) override;
  // The started batch runs on threads - 1 threads: the caller keeps one processor.
  void start(std::size_t count, std::function<void(std::size_t)> task, std::size_t grain) override;
  void finish() override;
  std::size_t threads() const override { return threads_; }
  // Starts the pool's threads now, from a thread of their own, so that the
  // caller goes on at once and the first batch finds them waiting.
  void prepare();

  // The thread count for this machine: the environment variable
  // TRELK_THREADS when it holds a number from 1 on, else the processors
  // this process may run on, at most 16.
  static std::size_t default_threads();

 private:
  // Makes sure the threads are there (or being started); false when none
  // could be had, and the caller does all the work.
  bool have_workers();
  // Starts the threads beyond the first, from the first (prepare()).
  void start_others();
  // The threads from `index` on could not be started: no batch waits for them.
  void give_up_from(std::size_t index);
  // One of the pool's threads: waits for batches that want it and works on them.
  void worker(std::size_t index);
  // Publishes a batch for up to `helpers` of the pool's threads; how many it wants.
  std::size_t publish(std::size_t count, const std::function<void(std::size_t)>* task, std::size_t grain,
                      std::size_t helpers);
  // Takes grains of the current batch until none is left.
  void work_batch();
  // Waits until every thread that the current batch wants has left it.
  void wait_batch();
  // The failure of the last batch, taken out (or null).
  std::exception_ptr take_failure();

  std::size_t threads_;
  std::function<void()> on_thread_start_;
  // The threads: all but the first started by the first (see prepare()),
  // which alone touches `others_` until it is joined.
  std::thread first_;
  std::vector<std::thread> others_;
  bool prepared_ = false;

  // The current batch. The task is the caller's (run) or the started one's copy.
  std::function<void(std::size_t)> started_task_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0, grain_ = 1;
  std::atomic<std::size_t> next_{0};
  std::mutex failure_lock_;
  std::exception_ptr failure_;

  // Hand-over between the caller and the threads.
  std::mutex lock_;
  std::condition_variable wake_;  // a batch was published, or the pool goes
  std::condition_variable idle_;  // the last thread wanted left the batch
  std::size_t worker_count_ = 0;  // threads - 1 once prepared; fewer when the system gave fewer
  std::uint64_t generation_ = 0;  // one per batch published
  std::size_t wanted_ = 0;        // how many threads (by index) the batch wants
  std::size_t busy_ = 0;          // of those, how many have not left it yet
  bool started_ = false;          // a started batch not finished yet
  bool ending_ = false;
};

}  // namespace platform
