#include "platform/tasks/SerialTaskPool.h"

namespace platform {

void SerialTaskPool::run(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t) {
  for (std::size_t i = 0; i < count; ++i) task(i);
}

void SerialTaskPool::start(std::size_t count, std::function<void(std::size_t)> task, std::size_t grain) {
  run(count, task, grain);
}

}  // namespace platform
