#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::batch {

// A thread that lives as long as its owner and does the work handed to it.
// A DOSBox started from it is killed by the kernel when this thread ends
// (the death signal follows the thread that forked the child), not when
// the helper thread of a step run side by side ends while the DOSBox is
// kept for the next step.
class SpawnThread {
 public:
  SpawnThread();
  ~SpawnThread();
  SpawnThread(const SpawnThread&) = delete;
  SpawnThread& operator=(const SpawnThread&) = delete;

  // Does work on the thread and waits for it to be done (one work at a time).
  void run(const std::function<void()>& work);

 private:
  void loop();
  std::mutex lock_;
  std::condition_variable changed_;
  const std::function<void()>* work_ = nullptr;  // handed over, not yet done
  bool stopping_ = false;
  std::mutex callers_;  // one caller at a time
  std::thread thread_;
};

}  // namespace platform::batch
