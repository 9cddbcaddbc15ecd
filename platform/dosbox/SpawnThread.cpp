#include "platform/dosbox/SpawnThread.h"

namespace platform::batch {

SpawnThread::SpawnThread() : thread_([this] { loop(); }) {}

SpawnThread::~SpawnThread() {
  {
    std::lock_guard<std::mutex> held(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SpawnThread::run(const std::function<void()>& work) {
  std::lock_guard<std::mutex> one(callers_);
  std::unique_lock<std::mutex> held(lock_);
  work_ = &work;
  changed_.notify_all();
  changed_.wait(held, [&] { return work_ == nullptr; });
}

void SpawnThread::loop() {
  std::unique_lock<std::mutex> held(lock_);
  for (;;) {
    changed_.wait(held, [&] { return stopping_ || work_ != nullptr; });
    if (work_ != nullptr) {
      (*work_)();
      work_ = nullptr;
      changed_.notify_all();
      continue;
    }
    return;
  }
}

}  // namespace platform::batch
