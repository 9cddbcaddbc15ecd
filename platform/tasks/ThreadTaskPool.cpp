#include "platform/tasks/ThreadTaskPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include "platform/tasks/ProcessorCount.h"

namespace platform {

namespace {

constexpr std::size_t MAX_THREADS = 16;

}  // namespace

ThreadTaskPool::ThreadTaskPool(std::size_t threads) : threads_(std::clamp<std::size_t>(threads, 1, MAX_THREADS)) {}

std::size_t ThreadTaskPool::default_threads() {
  if (const char* text = std::getenv("TRELK_THREADS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end == '\0' && value >= 1) return std::min<std::size_t>(static_cast<std::size_t>(value), MAX_THREADS);
  }
  // The processors this process may run on (taskset narrows them), not all there are.
  if (std::size_t allowed = allowed_processors(); allowed > 0) return std::clamp<std::size_t>(allowed, 1, MAX_THREADS);
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_THREADS);
}

void ThreadTaskPool::run(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t grain) {
  if (grain == 0) grain = 1;
  std::size_t helpers = std::min(threads_, (count + grain - 1) / grain);
  if (helpers <= 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  --helpers;  // the calling thread works too
  std::atomic<std::size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (;;) {
        std::size_t begin = next.fetch_add(grain, std::memory_order_relaxed);
        if (begin >= count) return;
        std::size_t end = std::min(count, begin + grain);
        for (std::size_t i = begin; i < end; ++i) task(i);
      }
    } catch (...) {
      std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
      next.store(count, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> started;
  started.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      started.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the others (and this one) do the rest
    }
  }
  work();
  for (std::thread& t : started) t.join();
  if (failure) std::rethrow_exception(failure);
}

ThreadTaskPool::~ThreadTaskPool() {
  for (std::thread& t : running_) t.join();
}

void ThreadTaskPool::start(std::size_t count, std::function<void(std::size_t)> task, std::size_t grain) {
  finish();
  if (grain == 0) grain = 1;
  std::size_t helpers = std::min(threads_ - 1, (count + grain - 1) / grain);
  if (helpers == 0) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  task_ = std::move(task);
  count_ = count;
  grain_ = grain;
  next_.store(0, std::memory_order_relaxed);
  failure_ = nullptr;
  running_.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      running_.emplace_back([this] { work_started(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  if (running_.empty()) work_started();  // no thread to be had: done here and now
}

void ThreadTaskPool::work_started() {
  try {
    for (;;) {
      std::size_t begin = next_.fetch_add(grain_, std::memory_order_relaxed);
      if (begin >= count_) return;
      std::size_t end = std::min(count_, begin + grain_);
      for (std::size_t i = begin; i < end; ++i) task_(i);
    }
  } catch (...) {
    std::lock_guard<std::mutex> hold(failure_lock_);
    if (!failure_) failure_ = std::current_exception();
    next_.store(count_, std::memory_order_relaxed);
  }
}

void ThreadTaskPool::finish() {
  for (std::thread& t : running_) t.join();
  running_.clear();
  task_ = nullptr;
  if (failure_) {
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

}  // namespace platform
