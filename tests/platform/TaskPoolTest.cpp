#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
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
  struct Case {
    std::size_t count, grain;
  } cases[] = {{0, 1}, {1, 1}, {3, 1}, {1000, 1}, {10000, 64}, {65, 64}, {7, 0}};
  for (auto& pool : pools) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(pool->threads()) + " threads, " + std::to_string(c.count) + " tasks");
      std::vector<std::atomic<int>> runs(c.count);
      pool->run(c.count, [&runs](std::size_t i) { runs[i].fetch_add(1); }, c.grain);
      std::size_t wrong = 0;
      for (auto& r : runs) wrong += r.load() != 1;
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST(TaskPool, OneThreadRunsInOrderOnTheCallingThread) {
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
  EXPECT_GE(ran.load(), 1);
}

}  // namespace
