#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/WorkerPool.h"

namespace {

using plat::WorkerPool;

struct Counter {
  std::atomic<int> runs{0};
};

void Count(void* c) { static_cast<Counter*>(c)->runs.fetch_add(1); }

TEST(WorkerPool, EveryTaskRunsOnceAndDestructionDrainsTheQueue) {
  Counter counter;
  {
    WorkerPool pool(3);
    EXPECT_EQ(pool.ThreadCount(), 3u);
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(pool.Submit(&Count, &counter, nullptr));
  }
  EXPECT_EQ(counter.runs.load(), 5000);
}

TEST(WorkerPool, TasksRunOnPoolThreads) {
  struct Seen {
    std::mutex m;
    std::vector<std::thread::id> ids;
  } seen;
  {
    WorkerPool pool(2);
    for (int i = 0; i < 50; ++i) {
      pool.Submit(
          [](void* s) {
            auto* p = static_cast<Seen*>(s);
            std::lock_guard<std::mutex> lock(p->m);
            p->ids.push_back(std::this_thread::get_id());
          },
          &seen, nullptr);
    }
  }
  ASSERT_EQ(seen.ids.size(), 50u);
  for (const std::thread::id& id : seen.ids) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(WorkerPool, ShutdownRunsWhatIsQueuedThenRefuses) {
  Counter counter;
  WorkerPool pool(1);
  for (int i = 0; i < 100; ++i) pool.Submit(&Count, &counter, nullptr);
  pool.Shutdown();
  EXPECT_EQ(counter.runs.load(), 100);
  EXPECT_FALSE(pool.Submit(&Count, &counter, nullptr));
  pool.Shutdown();  // a second call is harmless
  EXPECT_EQ(counter.runs.load(), 100);
}

// Idle threads watch the queue awake for a while and then sleep: tasks must be taken in
// either state, from several submitters at once, and by a task submitting from a pool thread.
TEST(WorkerPool, TasksAreTakenByAwakeAndSleepingThreadsAlike) {
  Counter counter;
  WorkerPool pool(3);
  auto waitFor = [&counter](int runs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (counter.runs.load() < runs && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    return counter.runs.load();
  };
  std::vector<std::thread> submitters;
  for (int t = 0; t < 4; ++t) {
    submitters.emplace_back([&] {
      for (int i = 0; i < 3000; ++i) EXPECT_TRUE(pool.Submit(&Count, &counter, nullptr));
    });
  }
  for (std::thread& t : submitters) t.join();
  EXPECT_EQ(waitFor(12000), 12000) << "tiny tasks from several threads";
  // Long past the awake spell: every thread sleeps on the queue now.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(pool.Submit(&Count, &counter, nullptr));
  EXPECT_EQ(waitFor(12001), 12001) << "a task for sleeping threads";
  struct Chain {
    WorkerPool* pool;
    Counter* counter;
  } chain{&pool, &counter};
  ASSERT_TRUE(pool.Submit(
      [](void* c) {
        auto* ch = static_cast<Chain*>(c);
        EXPECT_TRUE(ch->pool->Submit(&Count, ch->counter, nullptr));
        Count(ch->counter);
      },
      &chain, nullptr));
  EXPECT_EQ(waitFor(12003), 12003) << "a task queued by a task";
}

// A batch goes to threads awake or asleep (one broadcast, or single wakes where far more sleep
// than it has tasks), each task once; a shut-down pool takes none of it.
TEST(WorkerPool, SubmitAllQueuesEveryTaskForAwakeOrSleepingThreads) {
  Counter counter[64];
  void* contexts[64];
  for (int i = 0; i < 64; ++i) contexts[i] = &counter[i];
  struct Case {
    uint32_t threads, tasks;
    bool asleep;
  };
  const Case cases[] = {{3, 64, true}, {6, 2, true}, {4, 4, true}, {3, 64, false}, {1, 1, true}};
  for (const Case& c : cases) {
    for (Counter& k : counter) k.runs = 0;
    {
      WorkerPool pool(c.threads);
      // Long past the awake spell the threads sleep; just made, they are still looking.
      if (c.asleep) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(pool.SubmitAll(&Count, contexts, c.tasks, &counter), c.tasks);
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      auto total = [&] {
        int n = 0;
        for (uint32_t i = 0; i < c.tasks; ++i) n += counter[i].runs.load();
        return n;
      };
      // Taken by the pool's own threads, not by the destructor's drain.
      while (total() < static_cast<int>(c.tasks) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    for (uint32_t i = 0; i < 64; ++i)
      EXPECT_EQ(counter[i].runs.load(), i < c.tasks ? 1 : 0)
          << c.threads << " threads, " << c.tasks << " tasks, task " << i;
  }
  WorkerPool pool(2);
  pool.Shutdown();
  for (Counter& k : counter) k.runs = 0;
  EXPECT_EQ(pool.SubmitAll(&Count, contexts, 5, nullptr), 0u);
  EXPECT_EQ(pool.SubmitAll(&Count, contexts, 0, nullptr), 0u);
  for (Counter& k : counter) EXPECT_EQ(k.runs.load(), 0);
}

TEST(WorkerPool, SpinWhileEndsWhenTheWaitIsOverOrTheTimeIsUp) {
  std::atomic<bool> busy{true};
  std::thread releaser([&busy] {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    busy.store(false);
  });
  // Long enough for the other thread, however loaded the machine.
  EXPECT_TRUE(plat::SpinWhile([&busy] { return busy.load(); }, 20000000));
  releaser.join();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(plat::SpinWhile([] { return true; }, 1000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(1000));
  EXPECT_TRUE(plat::SpinWhile([] { return false; }, 0)) << "nothing to wait for";
}

TEST(WorkerPool, ZeroThreadsStillStartsOne) {
  Counter counter;
  {
    WorkerPool pool(0);
    EXPECT_EQ(pool.ThreadCount(), 1u);
    EXPECT_TRUE(pool.Submit(&Count, &counter, nullptr));
  }
  EXPECT_EQ(counter.runs.load(), 1);
}

// The single thread is held by a gate task, so queued tasks stay queued until the test lets
// the caller run them.
TEST(WorkerPool, RunQueuedTakesOnlyTheOwnersTasksInOrder) {
  std::latch started(1);
  std::latch release(1);
  struct Gate {
    std::latch* started;
    std::latch* release;
  } gate{&started, &release};
  struct Log {
    std::vector<int> order;
  } log;
  struct Item {
    Log* log;
    int value;
  };
  int ownerA = 0, ownerB = 0;
  Item items[] = {{&log, 1}, {&log, 2}, {&log, 3}, {&log, 4}};
  auto record = [](void* p) {
    auto* it = static_cast<Item*>(p);
    it->log->order.push_back(it->value);
  };

  WorkerPool pool(1);
  pool.Submit(
      [](void* g) {
        auto* gt = static_cast<Gate*>(g);
        gt->started->count_down();
        gt->release->wait();
      },
      &gate, nullptr);
  started.wait();
  pool.Submit(record, &items[0], &ownerA);
  pool.Submit(record, &items[1], &ownerB);
  pool.Submit(record, &items[2], &ownerA);
  pool.Submit(record, &items[3], &ownerB);

  EXPECT_TRUE(pool.RunQueued(&ownerA));
  EXPECT_TRUE(pool.RunQueued(&ownerA));
  EXPECT_FALSE(pool.RunQueued(&ownerA));
  EXPECT_EQ(log.order, (std::vector<int>{1, 3}));

  release.count_down();
  pool.Shutdown();
  EXPECT_EQ(log.order, (std::vector<int>{1, 3, 2, 4}));
}

TEST(WorkerPool, ProcessorCountIsPositiveAndSharedPoolMatches) {
  EXPECT_GE(WorkerPool::ProcessorCount(), 1u);
  EXPECT_EQ(WorkerPool::Shared().ThreadCount(), WorkerPool::ProcessorCount());
  EXPECT_EQ(&WorkerPool::Shared(), &WorkerPool::Shared());
}

}  // namespace
