#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/tasks/SerialTaskPool.h"
#include "platform/tasks/ThreadTaskPool.h"

namespace {

// Every pool runs every task exactly once, whatever the grain and count.
TEST(TaskPool, RunsEveryTaskExactlyOnce) {
  std::vector<std::unique_ptr<platform::TaskPool>> pools;
  pools.push_back(std::make_unique<platform::SerialTaskPool>());
  pools.push_back(std::make_unique<platform::ThreadTaskPool>(1));
  pools.push_back(std::make_unique<platform::ThreadTaskPool>(8));
  // 65 tasks at grain 64 leave a single task after one full grain, count 0 must return without a
  // call, and grain 0 must still run all 7 tasks.
  struct Case {
    std::size_t count, grain;
  } cases[] = {{0, 1}, {1, 1}, {3, 1}, {1000, 1}, {10000, 64}, {65, 64}, {7, 0}};
  for (auto& pool : pools) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(pool->threads()) + " threads, " + std::to_string(c.count) + " tasks");
      std::vector<std::atomic<int>> runs(c.count);
      pool->run(c.count, [&runs](std::size_t i) { runs[i].fetch_add(1); }, c.grain);
      // Mismatches are summed so that a broken pool gives one failure for a case, not up to 10000.
      std::size_t wrong = 0;
      for (auto& r : runs) wrong += r.load() != 1;
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST(TaskPool, OneThreadRunsInOrderOnTheCallingThread) {
  // A request for 0 threads is raised to 1.
  for (std::size_t threads : {std::size_t{0}, std::size_t{1}}) {
    platform::ThreadTaskPool pool(threads);
    EXPECT_EQ(pool.threads(), 1u);
    std::vector<std::size_t> order;
    pool.run(500, [&order](std::size_t i) { order.push_back(i); }, 1);  // unguarded: one thread only
    ASSERT_EQ(order.size(), 500u);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
  }
}

TEST(TaskPool, AFailingTaskIsReportedToTheCaller) {
  platform::ThreadTaskPool pool(4);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.run(
                   1000,
                   [&ran](std::size_t i) {
                     ran.fetch_add(1);
                     if (i == 10) throw std::runtime_error("task");
                   },
                   1),
               std::runtime_error);
  // Only a lower bound holds, since how many of the 1000 tasks start before the exception stops
  // the run depends on timing.
  EXPECT_GE(ran.load(), 1);
}

// A pool's threads live from batch to batch: every batch, run or started,
// still runs each task once, a failure is told by the batch it came from
// alone, and a started batch the pool is dropped with is waited for.
TEST(TaskPool, ThreadsKeptBetweenBatchesRunEachBatchWhole) {
  for (std::size_t threads : {2u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    platform::ThreadTaskPool pool(threads);
    for (int round = 0; round < 50; ++round) {
      std::size_t count = 1 + static_cast<std::size_t>(round) * 37 % 900;
      std::vector<std::atomic<int>> runs(count);
      auto count_run = [&runs](std::size_t i) { runs[i].fetch_add(1); };
      if (round % 2 == 0) {
        pool.start(count, count_run, 8);
        pool.finish();
      } else {
        pool.run(count, count_run, 8);
      }
      std::size_t wrong = 0;
      for (auto& r : runs) wrong += r.load() != 1;
      ASSERT_EQ(wrong, 0u) << "round " << round;
    }
    pool.start(500, [](std::size_t i) { if (i == 7) throw std::runtime_error("task"); }, 1);
    EXPECT_THROW(pool.finish(), std::runtime_error);
    std::atomic<int> after{0};
    pool.run(500, [&after](std::size_t) { after.fetch_add(1); }, 1);
    EXPECT_EQ(after.load(), 500) << "the failure went with its batch";
  }
  std::vector<std::atomic<int>> runs(2000);
  {
    platform::ThreadTaskPool pool(6);
    pool.start(runs.size(), [&runs](std::size_t i) { runs[i].fetch_add(1); }, 16);
  }
  std::size_t wrong = 0;
  for (auto& r : runs) wrong += r.load() != 1;
  EXPECT_EQ(wrong, 0u) << "dropped while its batch ran";
}

// What the host runs first on each of the pool's threads (it keeps signals
// off them) has run before any task there; the caller's thread never runs it.
TEST(TaskPool, EveryThreadOfThePoolStartsWithItsSetUp) {
  static thread_local bool set_up = false;
  std::atomic<int> set_ups{0};
  platform::ThreadTaskPool pool(6, [&set_ups] {
    set_up = true;
    set_ups.fetch_add(1);
  });
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> unprepared{0}, set_up_caller{0};
  auto check = [&](std::size_t) {
    if (std::this_thread::get_id() == caller)
      set_up_caller.fetch_add(set_up ? 1 : 0);
    else if (!set_up)
      unprepared.fetch_add(1);
  };
  for (int round = 0; round < 20; ++round) {
    pool.run(3000, check, 1);
    pool.start(3000, check, 1);
    pool.finish();
  }
  EXPECT_EQ(unprepared.load(), 0);
  EXPECT_EQ(set_up_caller.load(), 0) << "the set-up ran on the caller's thread";
  EXPECT_LE(set_ups.load(), 5) << "once per thread of the pool, never per batch";
}

}  // namespace
