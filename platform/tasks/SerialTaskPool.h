#pragma once
#include "platform/TaskPool.h"

namespace platform {

// Runs every task on the calling thread, in index order: the pool of one
// thread, and the in-memory stand-in for ThreadTaskPool.
class SerialTaskPool : public TaskPool {
 public:
  void run(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t grain) override;
  void start(std::size_t count, std::function<void(std::size_t)> task, std::size_t grain) override;
  void finish() override {}
  std::size_t threads() const override { return 1; }
};

}  // namespace platform
