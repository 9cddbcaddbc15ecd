#pragma once
#include <cstddef>
#include <functional>

namespace platform {

// Runs a batch of independent tasks, each given its index, and returns when
// all are done. Tasks must not depend on one another's order: ThreadTaskPool
// runs them on several threads, SerialTaskPool one after the other.
class TaskPool {
 public:
  virtual ~TaskPool() = default;
  // Runs task(0) .. task(count - 1); a thread takes `grain` of them at a
  // time (many for small tasks, so that sharing them out costs little).
  virtual void run(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t grain) = 0;
  // Starts task(0) .. task(count - 1) and returns at once, or (one thread)
  // runs them all first; finish() waits for them. One started batch at a
  // time. The caller may go on with work of its own meanwhile.
  virtual void start(std::size_t count, std::function<void(std::size_t)> task, std::size_t grain) = 0;
  // Waits for the started batch, if there is one.
  virtual void finish() = 0;
  // How many threads run tasks at once (1: serially).
  virtual std::size_t threads() const = 0;
};

}  // namespace platform
