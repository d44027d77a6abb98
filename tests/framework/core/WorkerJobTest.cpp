#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <latch>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "framework/core/WorkerJob.h"
#include "platform/WorkerPool.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Restores the process-wide settings every test may change.
class WorkerJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedThreading_ = WorkerJob::Threading();
    savedCount_ = WorkerJob::WorkerCount();
  }
  void TearDown() override {
    WorkerJob::SetThreading(savedThreading_);
    WorkerJob::SetWorkerCount(savedCount_);
  }

 private:
  uint32_t savedThreading_ = 1;
  int32_t savedCount_ = 1;
};

uint32_t Increment(void* counter, uint64_t by) {
  static_cast<std::atomic<uint64_t>*>(counter)->fetch_add(by);
  return 0;
}

std::atomic<uint64_t> gPlainTotal{0};
uint32_t AddToTotal(uint64_t by) {
  gPlainTotal.fetch_add(by);
  return 7;  // ignored
}

// Waits for `group` on a thread of its own, for at most `limit`. A wait that does not return is
// left running, so that the test fails instead of hanging; the caller then leaves the group and
// its pool alive, as the wait still uses them.
bool WaitReturnsWithin(WorkerJob* group, std::chrono::seconds limit) {
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> done = returned->get_future();
  std::thread waiter([group, returned] {
    group->Wait();
    returned->set_value();
  });
  if (done.wait_for(limit) != std::future_status::ready) {
    waiter.detach();
    return false;
  }
  waiter.join();
  return true;
}

TEST_F(WorkerJobTest, EmptyGroupWaitReturnsAtOnce) {
  auto pool = std::make_unique<plat::WorkerPool>(2);
  for (plat::WorkerPool* on : {static_cast<plat::WorkerPool*>(nullptr), pool.get()}) {
    auto group = std::make_unique<WorkerJob>();
    group->Init(on);
    // The second wait on the same empty group must return too.
    for (int wait = 0; wait < 2; ++wait) {
      if (!WaitReturnsWithin(group.get(), std::chrono::seconds(10))) {
        group.release();
        pool.release();
        FAIL() << "the wait on a group without jobs did not return, " << (on ? "pool" : "default");
      }
    }
    group->Destroy();
  }
}

TEST_F(WorkerJobTest, BothCallingFormsRunEveryJob) {
  plat::WorkerPool pool(4);
  std::atomic<uint64_t> counter{0};
  gPlainTotal = 0;
  WorkerJob group;
  group.Init(&pool);
  for (uint64_t i = 1; i <= 100; ++i) {
    ASSERT_EQ(group.Queue(&Increment, &counter, i), 0u);
    ASSERT_EQ(group.QueueFunction(&AddToTotal, i), 0u);
  }
  group.Wait();
  group.Destroy();
  EXPECT_EQ(counter.load(), 5050u);
  EXPECT_EQ(gPlainTotal.load(), 5050u);
}

TEST_F(WorkerJobTest, NullFunctionsStillCompleteTheGroup) {
  plat::WorkerPool pool(2);
  WorkerJob group;
  group.Init(&pool);
  EXPECT_EQ(group.Queue(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(group.QueueFunction(nullptr, 0), 0u);
  group.Wait();
  group.Destroy();
  EXPECT_EQ(WorkerJob::RunJob(nullptr), 0u);
}

TEST_F(WorkerJobTest, ThreadingOffRunsJobsBeforeQueueReturns) {
  WorkerJob::SetThreading(0);
  std::atomic<uint64_t> counter{0};
  struct Where {
    std::thread::id id;
  } where;
  WorkerJob group;
  group.Init();
  ASSERT_EQ(group.Queue(&Increment, &counter, 3), 0u);
  EXPECT_EQ(counter.load(), 3u);
  ASSERT_EQ(group.Queue(
                [](void* w, uint64_t) -> uint32_t {
                  static_cast<Where*>(w)->id = std::this_thread::get_id();
                  return 0;
                },
                &where, 0),
            0u);
  EXPECT_EQ(where.id, std::this_thread::get_id());
  group.Wait();
  group.Destroy();
}

TEST_F(WorkerJobTest, RefusedSubmitRunsTheJobInline) {
  plat::WorkerPool pool(1);
  pool.Shutdown();
  std::atomic<uint64_t> counter{0};
  WorkerJob group;
  group.Init(&pool);
  ASSERT_EQ(group.Queue(&Increment, &counter, 5), 0u);
  EXPECT_EQ(counter.load(), 5u);
  group.Wait();  // would never return if the refused job were still counted
  group.Destroy();
}

TEST_F(WorkerJobTest, FailedRecordAllocationQueuesNothing) {
  plat::WorkerPool pool(1);
  std::atomic<uint64_t> counter{0};
  WorkerJob group;
  group.Init(&pool);
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(group.Queue(&Increment, &counter, 1), 5u);
    EXPECT_EQ(group.QueueFunction(&AddToTotal, 1), 0u) << "only the first allocation fails";
    // Inside the failure's scope: the pool thread reads the hooks as it frees the record.
    group.Wait();
  }
  group.Destroy();
  EXPECT_EQ(counter.load(), 0u);
}

// A batch runs each object once, whatever the pool does with it: taken by threads, refused by a
// pool shut down (run here), or without threading (run before the call returns). A record
// that cannot be allocated ends the batch there and the caller keeps the rest.
TEST_F(WorkerJobTest, QueueAllRunsEachObjectOnceOrLeavesTheRestToTheCaller) {
  std::atomic<uint64_t> counts[40];
  void* objects[40];
  for (int i = 0; i < 40; ++i) objects[i] = &counts[i];
  auto one = [](void* c, uint64_t argument) -> uint32_t {
    static_cast<std::atomic<uint64_t>*>(c)->fetch_add(1 + argument);
    return 0;
  };
  struct Case {
    uint32_t threading, threads, objects;
    bool shutDown;
    uint64_t failAt;  // 0: every allocation succeeds
    uint32_t queued;
  };
  const Case cases[] = {
      {1, 3, 40, false, 0, 40},  // more than one step of records
      {1, 1, 3, false, 0, 3},   {1, 3, 0, false, 0, 0},    {1, 2, 7, true, 0, 7},
      {0, 3, 5, false, 0, 5},   {1, 3, 20, false, 18, 17}, {1, 3, 6, false, 1, 0},
  };
  for (const Case& c : cases) {
    for (auto& k : counts) k = 0;
    WorkerJob::SetThreading(c.threading);
    auto pool = std::make_unique<plat::WorkerPool>(c.threads);
    if (c.shutDown) pool->Shutdown();
    auto group = std::make_unique<WorkerJob>();
    group->Init(pool.get());
    // Held until the jobs are done: a pool thread reads the hooks as it frees a record.
    std::unique_ptr<ScopedAllocFailure> fail;
    if (c.failAt != 0) fail = std::make_unique<ScopedAllocFailure>(c.failAt, true);
    const uint32_t queued = group->QueueAll(one, objects, c.objects);
    EXPECT_EQ(queued, c.queued) << c.objects << " objects, failing at " << c.failAt;
    if (c.threading == 0 || c.shutDown) {
      for (uint32_t i = 0; i < c.objects; ++i) EXPECT_EQ(counts[i].load(), 1u) << "ran at once";
    }
    if (!WaitReturnsWithin(group.get(), std::chrono::seconds(20))) {
      ADD_FAILURE() << c.objects << " objects: a job was lost and the wait never returned";
      (void)group.release();  // still used by the wait left running
      (void)pool.release();
      return;
    }
    fail.reset();
    group->Destroy();
    for (uint32_t i = 0; i < 40; ++i)
      EXPECT_EQ(counts[i].load(), i < c.queued ? 1u : 0u) << c.objects << " objects, " << i;
  }
}

// Jobs of a one-thread pool wait for groups of their own; the only thread is busy with the
// outer job, so the inner groups finish only because Wait runs its queued jobs itself.
TEST_F(WorkerJobTest, NestedWaitOnOneThreadPoolFinishes) {
  plat::WorkerPool pool(1);
  struct Outer {
    plat::WorkerPool* pool;
    std::atomic<uint64_t> inner{0};
    std::latch done{1};
  } outer{&pool};
  auto runOuter = [](void* p) {
    auto* o = static_cast<Outer*>(p);
    WorkerJob group;
    group.Init(o->pool);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(kStatusOk, group.Queue(
                               [](void* q, uint64_t) -> uint32_t {
                                 auto* oo = static_cast<Outer*>(q);
                                 // One level deeper still.
                                 WorkerJob deeper;
                                 deeper.Init(oo->pool);
                                 for (int k = 0; k < 3; ++k)
                                   EXPECT_EQ(kStatusOk, deeper.Queue(&Increment, &oo->inner, 1));
                                 deeper.Wait();
                                 deeper.Destroy();
                                 return 0;
                               },
                               o, 0));
    }
    group.Wait();
    group.Destroy();
    o->done.count_down();
  };
  // Submitted straight to the pool with a key nobody helps with, so the pool thread runs it.
  static const int kForeignOwner = 0;
  ASSERT_TRUE(pool.Submit(runOuter, &outer, &kForeignOwner));
  outer.done.wait();
  EXPECT_EQ(outer.inner.load(), 24u);
}

TEST_F(WorkerJobTest, ThousandGroupsWithRandomSleepsAllComplete) {
  plat::WorkerPool pool(3);
  struct Group {
    std::atomic<uint64_t> runs{0};
  };
  constexpr int kOwners = 4, kGroupsPerOwner = 250, kJobs = 8;
  std::atomic<int> incomplete{0};
  auto sleepy = [](void* g, uint64_t micros) -> uint32_t {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    static_cast<Group*>(g)->runs.fetch_add(1);
    return 0;
  };
  std::vector<std::thread> owners;
  for (int o = 0; o < kOwners; ++o) {
    owners.emplace_back([&, o] {
      std::mt19937 rng(1234 + o);
      for (int g = 0; g < kGroupsPerOwner; ++g) {
        Group counts;
        WorkerJob group;
        group.Init(&pool);
        for (int j = 0; j < kJobs; ++j)
          EXPECT_EQ(kStatusOk, group.Queue(sleepy, &counts, rng() % 40));
        group.Wait();
        group.Destroy();
        if (counts.runs.load() != kJobs) incomplete.fetch_add(1);
      }
    });
  }
  for (std::thread& t : owners) t.join();
  EXPECT_EQ(incomplete.load(), 0);
}

// The running job holds its group open, so it may queue a follow-up that the wait covers too.
TEST_F(WorkerJobTest, AJobMayQueueAnotherIntoItsOwnGroup) {
  plat::WorkerPool pool(2);
  struct Shared {
    WorkerJob group;
    std::atomic<uint64_t> runs{0};
  } shared;
  shared.group.Init(&pool);
  ASSERT_EQ(shared.group.Queue(
                [](void* s, uint64_t) -> uint32_t {
                  auto* sh = static_cast<Shared*>(s);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
                  EXPECT_EQ(sh->group.Queue(&Increment, &sh->runs, 10), kStatusOk);
                  sh->runs.fetch_add(1);
                  return 0;
                },
                &shared, 0),
            kStatusOk);
  shared.group.Wait();
  EXPECT_EQ(shared.runs.load(), 11u) << "the follow-up ran before the wait returned";
  shared.group.Destroy();
}

// Joins of every kind in quick succession: jobs done before the owner waits, done while it
// waits awake, and done after it went to sleep; none may be lost or hang.
TEST_F(WorkerJobTest, ManyTinyGroupsJoinWhateverTheTiming) {
  plat::WorkerPool pool(3);
  constexpr int kOwners = 3, kGroups = 1500;
  std::atomic<int> incomplete{0};
  std::vector<std::thread> owners;
  for (int o = 0; o < kOwners; ++o) {
    owners.emplace_back([&, o] {
      std::mt19937 rng(99 + o);
      for (int g = 0; g < kGroups; ++g) {
        std::atomic<uint64_t> runs{0};
        WorkerJob group;
        group.Init(&pool);
        const uint64_t jobs = 1 + rng() % 3;
        for (uint64_t j = 0; j < jobs; ++j) EXPECT_EQ(group.Queue(&Increment, &runs, 1), kStatusOk);
        if (g % 3 == 1) {
          // Every job finished first: the wait has nothing left but its own count.
          while (runs.load() < jobs) std::this_thread::yield();
        } else if (g % 50 == 2) {
          ASSERT_EQ(group.Queue(
                        [](void*, uint64_t) -> uint32_t {
                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          return 0;
                        },
                        nullptr, 0),
                    kStatusOk);  // outlasts the awake wait
        }
        group.Wait();
        group.Wait();  // a second wait on a joined group returns at once
        group.Destroy();
        if (runs.load() != jobs) incomplete.fetch_add(1);
      }
    });
  }
  for (std::thread& t : owners) t.join();
  EXPECT_EQ(incomplete.load(), 0);
}

TEST_F(WorkerJobTest, SettingsAndBandCounts) {
  EXPECT_EQ(WorkerJob::Threading(), 1u);
  WorkerJob::SetWorkerCount(0);
  EXPECT_EQ(WorkerJob::WorkerCount(), 1);
  WorkerJob::SetWorkerCount(-5);
  EXPECT_EQ(WorkerJob::WorkerCount(), 1);
  struct Case {
    uint32_t threading;
    int32_t workers;
    uint32_t bands;
  } cases[] = {{1, 1, 1},         {1, 2, 5}, {1, 3, 7}, {1, 4, 8}, {1, 16, 8},
               {1, INT32_MAX, 8}, {0, 2, 1}, {0, 8, 1}, {0, 1, 1}};
  for (const Case& c : cases) {
    WorkerJob::SetThreading(c.threading);
    WorkerJob::SetWorkerCount(c.workers);
    EXPECT_EQ(WorkerJob::BandCount(), c.bands) << c.threading << " " << c.workers;
  }
}

// A band kernel writes its own rows; the image must come out byte for byte the same whatever
// the threading setting, band count or pool size.
struct Image {
  int width = 97, height = 61;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(97 * 61);
  uint32_t bands = 1;
};

uint32_t FillBand(void* image, uint64_t band) {
  auto* im = static_cast<Image*>(image);
  const int y0 = static_cast<int>(band * im->height / im->bands);
  const int y1 = static_cast<int>((band + 1) * im->height / im->bands);
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < im->width; ++x) {
      im->pixels[y * im->width + x] = 0xFF000000u | ((x * 2654435761u) ^ (y * 40503u));
    }
  }
  return 0;
}

TEST_F(WorkerJobTest, PixelsDoNotDependOnWorkerCount) {
  std::vector<uint32_t> reference;
  for (uint32_t threading : {0u, 1u}) {
    for (uint32_t threads : {1u, 2u, 8u}) {
      plat::WorkerPool pool(threads);
      WorkerJob::SetThreading(threading);
      WorkerJob::SetWorkerCount(static_cast<int32_t>(threads));
      Image image;
      image.bands = WorkerJob::BandCount();
      WorkerJob group;
      group.Init(&pool);
      for (uint32_t b = 0; b < image.bands; ++b)
        EXPECT_EQ(kStatusOk, group.Queue(&FillBand, &image, b));
      group.Wait();
      group.Destroy();
      if (reference.empty()) {
        reference = image.pixels;
      } else {
        EXPECT_EQ(std::memcmp(reference.data(), image.pixels.data(), reference.size() * 4), 0)
            << "threading " << threading << " threads " << threads;
      }
    }
  }
}

}  // namespace
