#include "platform/tasks/ThreadTaskPool.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "platform/tasks/ProcessorCount.h"

namespace platform {

namespace {

constexpr std::size_t MAX_THREADS = 16;

}  // namespace

ThreadTaskPool::ThreadTaskPool(std::size_t threads, std::function<void()> on_thread_start)
    : threads_(std::clamp<std::size_t>(threads, 1, MAX_THREADS)), on_thread_start_(std::move(on_thread_start)) {}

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

ThreadTaskPool::~ThreadTaskPool() {
  if (started_) wait_batch();
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  wake_.notify_all();
  if (first_.joinable()) first_.join();
  for (std::thread& t : others_) t.join();
}

void ThreadTaskPool::prepare() {
  if (prepared_) return;
  prepared_ = true;
  if (threads_ <= 1) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    worker_count_ = threads_ - 1;
  }
  try {
    first_ = std::thread([this] {
      if (on_thread_start_) on_thread_start_();
      start_others();
      worker(0);
    });
  } catch (const std::system_error&) {
    give_up_from(0);  // no thread to be had: the caller does the work
  }
}

void ThreadTaskPool::start_others() {
  for (std::size_t i = 1; i < threads_ - 1; ++i) {
    try {
      others_.emplace_back([this, i] {
        if (on_thread_start_) on_thread_start_();
        worker(i);
      });
    } catch (...) {
      give_up_from(i);  // no more threads to be had: the others do the rest
      return;
    }
  }
}

void ThreadTaskPool::give_up_from(std::size_t index) {
  std::lock_guard<std::mutex> hold(lock_);
  worker_count_ = std::min(worker_count_, index);
  if (wanted_ > index) {
    busy_ -= wanted_ - index;
    wanted_ = index;
    if (busy_ == 0) idle_.notify_all();
  }
}

bool ThreadTaskPool::have_workers() {
  prepare();
  std::lock_guard<std::mutex> hold(lock_);
  return worker_count_ > 0;
}

void ThreadTaskPool::worker(std::size_t index) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [&] { return ending_ || generation_ != seen; });
      if (ending_) return;
      seen = generation_;
      if (index >= wanted_) continue;
    }
    work_batch();
    std::lock_guard<std::mutex> hold(lock_);
    if (--busy_ == 0) idle_.notify_all();
  }
}

std::size_t ThreadTaskPool::publish(std::size_t count, const std::function<void(std::size_t)>* task,
                                    std::size_t grain, std::size_t helpers) {
  take_failure();  // a failure of an earlier batch was told, or is of no concern now
  std::size_t wanted = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    task_ = task;
    count_ = count;
    grain_ = grain;
    next_.store(0, std::memory_order_relaxed);
    wanted = wanted_ = std::min(helpers, worker_count_);
    busy_ = wanted;
    ++generation_;
  }
  wake_.notify_all();
  return wanted;
}

void ThreadTaskPool::work_batch() {
  try {
    for (;;) {
      std::size_t begin = next_.fetch_add(grain_, std::memory_order_relaxed);
      if (begin >= count_) return;
      std::size_t end = std::min(count_, begin + grain_);
      for (std::size_t i = begin; i < end; ++i) (*task_)(i);
    }
  } catch (...) {
    std::lock_guard<std::mutex> hold(failure_lock_);
    if (!failure_) failure_ = std::current_exception();
    next_.store(count_, std::memory_order_relaxed);
  }
}

void ThreadTaskPool::wait_batch() {
  std::unique_lock<std::mutex> hold(lock_);
  idle_.wait(hold, [this] { return busy_ == 0; });
}

std::exception_ptr ThreadTaskPool::take_failure() {
  std::lock_guard<std::mutex> hold(failure_lock_);
  return std::exchange(failure_, nullptr);
}

void ThreadTaskPool::run(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t grain) {
  if (grain == 0) grain = 1;
  std::size_t helpers = std::min(threads_, (count + grain - 1) / grain);
  if (helpers <= 1 || started_ || !have_workers()) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  publish(count, &task, grain, helpers - 1);  // the calling thread works too
  work_batch();
  wait_batch();
  task_ = nullptr;
  if (std::exception_ptr failure = take_failure()) std::rethrow_exception(failure);
}

void ThreadTaskPool::start(std::size_t count, std::function<void(std::size_t)> task, std::size_t grain) {
  finish();
  if (grain == 0) grain = 1;
  std::size_t helpers = std::min(threads_ - 1, (count + grain - 1) / grain);
  if (helpers == 0 || !have_workers()) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  started_task_ = std::move(task);
  started_ = true;
  if (publish(count, &started_task_, grain, helpers) == 0) work_batch();  // none came: done here and now
}

void ThreadTaskPool::finish() {
  if (!started_) return;
  wait_batch();
  started_ = false;
  task_ = nullptr;
  started_task_ = nullptr;
  if (std::exception_ptr failure = take_failure()) std::rethrow_exception(failure);
}

}  // namespace platform
