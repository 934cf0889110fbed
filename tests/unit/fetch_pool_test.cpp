/*
 * Drives FetchPool with tasks that sleep for chosen times, so that they end in a known or
 * deliberately mixed order, and counts them with atomics. submit hands back a future that carries
 * the value or the exception, while map runs one function over a list and answers in list order,
 * for failures too. The later tests pin down lifetime: no call may leave a pool behind with tasks
 * unfinished, and a closed pool takes no more work.
 */
#include "net/fetch_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace corvelle::net {
namespace {

using namespace std::chrono_literals;

TEST(FetchPool, DefaultSizeFollowsTheProcessorCount) {
  // hardware_concurrency may return 0 when the count is unknown. It then counts as 1 and the pool
  // gets 5 threads, while 64 processors are capped at 32.
  const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(FetchPool::default_size(), std::min<std::size_t>(32, cpus + 4));
  EXPECT_EQ(FetchPool().size(), FetchPool::default_size());
}

TEST(FetchPool, MapKeepsInputOrderWhateverOrderTasksFinishIn) {
  std::vector<int> items(40);
  for (int i = 0; i < 40; ++i) items[i] = i;
  for (int round = 0; round < 3; ++round) {
    // Seeding with the round number gives the same delays on each run, so a failure can be
    // repeated.
    std::mt19937 rng(round);
    std::vector<int> delays_ms(items.size());
    for (auto& d : delays_ms) d = static_cast<int>(rng() % 15);
    if (round == 1) delays_ms[0] = 40;  // the first item is the slowest
    // In the last round three threads serve 40 items, so results must stay in order even when
    // tasks have to queue.
    FetchPool pool(round == 2 ? 3 : FetchPool::default_size());
    auto values = pool.map(
        [&](int i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(delays_ms[i]));
          return std::to_string(i);
        },
        items);
    // Stops the test here, since the loop below indexes values up to 39.
    ASSERT_EQ(values.size(), items.size());
    for (int i = 0; i < 40; ++i) EXPECT_EQ(values[i], std::to_string(i));
  }
}

TEST(FetchPool, SubmitYieldsValueOrRaisesItsFailure) {
  FetchPool pool;
  auto ok = pool.submit([] { return 42; });
  // The exception must travel through the future: submit returns normally and get throws.
  auto bad = pool.submit([]() -> int { throw std::invalid_argument("bad value"); });
  EXPECT_EQ(ok.get(), 42);
  EXPECT_THROW(bad.get(), std::invalid_argument);
}

TEST(FetchPool, MapRaisesTheFirstFailureInListOrder) {
  FetchPool pool;
  // Item 5 fails at once, item 2 later: the caller still meets item 2's failure.
  try {
    pool.map(
        [](int i) {
          if (i == 2) {
            std::this_thread::sleep_for(30ms);
            throw std::runtime_error("item 2");
          }
          if (i == 5) throw std::runtime_error("item 5");
          return i;
        },
        std::vector<int>{0, 1, 2, 3, 4, 5, 6});
    // Reached only if map returns without throwing.
    FAIL() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item 2");
  }
}

// The shape of every fetch function: a failure leaves the call only after all of its tasks ended.
TEST(FetchPool, FailureReachesTheCallerOnlyAfterEveryTaskEnded) {
  std::atomic<int> finished{0};
  auto fetch = [&] {
    FetchPool pool;
    // The future is dropped on purpose: nobody waits for this task by name, yet it must end before
    // fetch is left. At 60 ms it outlasts every mapped item.
    pool.submit([&] {
      std::this_thread::sleep_for(60ms);
      ++finished;
    });
    pool.map(
        [&](int i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10 * i));
          // Counted before the throw, so the failing item is included: one submitted task and four
          // mapped ones make 5.
          ++finished;
          if (i == 0) throw std::runtime_error("first");
          return i;
        },
        std::vector<int>{0, 1, 2, 3});
  };
  EXPECT_THROW(fetch(), std::runtime_error);
  EXPECT_EQ(finished.load(), 5);
}

TEST(FetchPool, NeverRunsMoreTasksAtOnceThanItsSizeAndFinishesThemAll) {
  std::atomic<int> running{0}, peak{0}, done{0}, started{0};
  {
    // The inner scope destroys the pool before the counters are read.
    FetchPool pool(5);
    std::vector<int> items(17);
    pool.map(
        [&](int) {
          const int now = ++running;
          int seen = peak.load();
          // Raises peak to now unless another thread has already stored more. With now 3 and seen
          // 2, a failed exchange reloads seen; if it is now 4, the loop ends.
          while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
          // The first task waits for a second one to run beside it (however slowly the machine starts threads;
          // the bound only ends a pool that never runs two).
          if (started++ == 0) {
            const auto give_up = std::chrono::steady_clock::now() + 60s;
            while (peak.load() < 2 && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
          }
          std::this_thread::sleep_for(5ms);
          --running;
          return ++done;
        },
        items);
  }
  EXPECT_EQ(done.load(), 17);
  EXPECT_LE(peak.load(), 5);
  // Only two at once are required, since reaching all five would depend on the scheduler.
  EXPECT_GE(peak.load(), 2);
}

TEST(FetchPool, CloseWaitsForQueuedTasksAndRefusesNewOnes) {
  std::atomic<int> done{0};
  // With a single thread, tasks are still waiting in the queue when close is called.
  FetchPool pool(1);
  for (int i = 0; i < 4; ++i) pool.submit([&] {
    std::this_thread::sleep_for(5ms);
    ++done;
  });
  pool.close();
  EXPECT_EQ(done.load(), 4);
  // Refused by submit itself, not through a future.
  EXPECT_THROW(pool.submit([] { return 0; }), std::logic_error);
  pool.close();  // a second close is harmless
}

}  // namespace
}  // namespace corvelle::net
