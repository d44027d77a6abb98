/*
 * Checks the message queue both directly and through the headless backend's GetMessage. Hand-built
 * messages give window, id, w, l and payload in that order, and the tests read them back to prove
 * ordering, wake-up, filtering and the quit signal. Two tests use real threads, and both join them
 * before the final checks. The last test covers the packing of a width and height into one
 * integer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Backend.h"
#include "platform/MessageQueue.h"

namespace plat {
namespace {

TEST(MessageQueue, PostsFromManyThreadsAllArriveInOrderPerThread) {
  MessageQueue q;
  constexpr int kThreads = 8, kPerThread = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&q, t] {
      for (int i = 0; i < kPerThread; ++i)
        q.Post(Message{0, 0x400, static_cast<uint64_t>(t), i, nullptr});
    });
  // next[t] is the l value expected from thread t. Messages of different threads may interleave
  // freely, but each thread's own must come as 0, 1, 2 and so on.
  std::vector<int64_t> next(kThreads, 0);
  int taken = 0;
  while (taken < kThreads * kPerThread) {
    Message m;
    if (!q.TryTake(m)) {
      // TryTake does not block, so an empty queue leads here. After the wait the loop tries again,
      // whatever woke it.
      q.WaitForPost(-1);
      continue;
    }
    ASSERT_LT(m.w, static_cast<uint64_t>(kThreads));
    ASSERT_EQ(m.l, next[m.w]) << "thread " << m.w << " out of order";
    ++next[m.w];
    ++taken;
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kPerThread);
  EXPECT_EQ(q.Size(), 0u);
}

TEST(MessageQueue, BlockedWaitWakesOnPost) {
  auto backend = CreateBackend(BackendKind::Headless);
  ASSERT_TRUE(backend);
  std::atomic<bool> got{false};
  Message m;
  // m is plain shared data: the waiter writes it, and this thread may read it only after the join.
  std::thread waiter([&] { got = backend->GetMessage(m); });
  // The waiter blocks until this post; joining proves it woke.
  backend->Queue().Post(Message{0, 0x1234, 7, -9, nullptr});
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(m.id, 0x1234u);
  EXPECT_EQ(m.w, 7u);
  EXPECT_EQ(m.l, -9);
}

TEST(MessageQueue, QuitEndsTheLoopOnlyAfterQueuedMessages) {
  auto backend = CreateBackend(BackendKind::Headless);
  backend->Queue().Post(Message{0, 1, 0, 0, nullptr});
  backend->Queue().Post(Message{0, 2, 0, 0, nullptr});
  backend->Queue().PostQuit(42);
  Message m;
  ASSERT_TRUE(backend->GetMessage(m));
  EXPECT_EQ(m.id, 1u);
  ASSERT_TRUE(backend->GetMessage(m));
  EXPECT_EQ(m.id, 2u);
  EXPECT_FALSE(backend->GetMessage(m));
  EXPECT_EQ(backend->Queue().QuitCode(), 42);
}

TEST(MessageQueue, PeekByWindowAndIdRange) {
  MessageQueue q;
  q.Post(Message{1, 0x200, 0, 0, nullptr});
  q.Post(Message{2, 0x201, 0, 0, nullptr});
  q.Post(Message{2, 0x100, 0, 0, nullptr});
  Message m;
  // Window 0 matches any window, and the range 0 to 0 matches any id. The third case must skip
  // 0x201, which was queued earlier for the same window, to reach 0x100.
  struct Case {
    WindowId window;
    uint32_t lo, hi;
    bool found;
    uint32_t id;
  } cases[] = {
      {0, 0, 0, true, 0x200},      {2, 0, 0, true, 0x201}, {2, 0x100, 0x109, true, 0x100},
      {1, 0x100, 0x109, false, 0}, {3, 0, 0, false, 0},    {0, 0x201, 0x20E, true, 0x201},
  };
  for (const Case& c : cases) {
    // Peeking without removal leaves the same three messages for every case.
    EXPECT_EQ(q.Peek(m, c.window, c.lo, c.hi, false), c.found) << c.window << " " << c.lo;
    if (c.found) {
      EXPECT_EQ(m.id, c.id);
    }
  }
  EXPECT_EQ(q.Size(), 3u);
  ASSERT_TRUE(q.Peek(m, 2, 0x100, 0x109, true));
  EXPECT_EQ(q.Size(), 2u);
  EXPECT_FALSE(q.Peek(m, 2, 0x100, 0x109, false));
}

TEST(MessageQueue, PayloadTravelsWithTheMessage) {
  struct Text : Payload {
    std::string s;
  };
  MessageQueue q;
  auto p = std::make_shared<Text>();
  p->s = "dropped.png";
  q.Post(Message{1, 0x233, 0, 0, p});
  Message m;
  ASSERT_TRUE(q.TryTake(m));
  auto* t = dynamic_cast<Text*>(m.payload.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->s, "dropped.png");
}

TEST(SizePacking, RoundTrips) {
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {1920, 1080}, {65535, 65535}, {300, 7}}) {
    int64_t l = PackSize(w, h);
    EXPECT_EQ(SizeWidth(l), w);
    EXPECT_EQ(SizeHeight(l), h);
  }
  // The height sits above the low 16 bits: 0x34 shifted left by 16, plus 0x12, is 0x340012.
  EXPECT_EQ(PackSize(0x12, 0x34), 0x340012);
}

}  // namespace
}  // namespace plat
