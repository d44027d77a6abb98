#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/HostLookup.h"
#include "platform/MessageQueue.h"
#include "platform/Sockets.h"

namespace plat {
namespace {

// A resolver that holds the lookup until the test opens the gate, then answers 1.2.3.4.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int entered = 0;
};
Gate gGate;

uint32_t HeldResolver(const std::string&, uint32_t& address) {
  std::unique_lock<std::mutex> lock(gGate.mutex);
  ++gGate.entered;
  gGate.changed.notify_all();
  gGate.changed.wait(lock, [] { return gGate.open; });
  address = 0x04030201u;
  return 0;
}

class HostLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(gGate.mutex);
    gGate.open = false;
    gGate.entered = 0;
  }
  void TearDown() override {
    OpenGate();
    StopHostLookups();
    SetHostResolver(nullptr);
    SetHostLookupTimeout(0);
  }
  static void OpenGate() {
    std::lock_guard<std::mutex> lock(gGate.mutex);
    gGate.open = true;
    gGate.changed.notify_all();
  }
  // The next answer, waiting at most 20 s (a real lookup has 10 s of its own).
  bool NextAnswer(Message& m) {
    for (int i = 0; i < 200; ++i) {
      if (queue_.TryTake(m)) return true;
      (void)queue_.WaitForPost(100);
    }
    return false;
  }
  static uint32_t ErrorOf(const Message& m) {
    return static_cast<uint32_t>((static_cast<uint64_t>(m.l) >> 16) & 0xFFFF);
  }
  MessageQueue queue_;
};

TEST_F(HostLookup, LocalhostIsAnsweredWithTheLoopbackAddress) {
  auto answer = std::make_shared<HostLookupAnswer>();
  ASSERT_EQ(LookupHost("localhost", 77, 5, answer, queue_), 0u);
  Message m;
  ASSERT_TRUE(NextAnswer(m));
  EXPECT_EQ(m.id, msg::HostLookupDone);
  EXPECT_EQ(m.window, 5u);
  EXPECT_EQ(m.w, 77u);
  EXPECT_EQ(ErrorOf(m), 0u);
  EXPECT_EQ(m.l & 0xFFFF, 0);
  EXPECT_EQ(answer->FirstAddress(), kLoopbackAddress);
}

TEST_F(HostLookup, NameThatCannotResolveFailsWithALookupError) {
  auto answer = std::make_shared<HostLookupAnswer>();
  ASSERT_EQ(LookupHost("no-such-host.invalid", 9, 0, answer, queue_), 0u);
  Message m;
  ASSERT_TRUE(NextAnswer(m));
  EXPECT_EQ(m.w, 9u);
  const uint32_t error = ErrorOf(m);
  EXPECT_TRUE(error == sockerr::HostNotFound || error == sockerr::TryAgain) << error;
  EXPECT_EQ(answer->FirstAddress(), 0u);
}

TEST_F(HostLookup, HeldLookupIsAnsweredTryAgainAtTheLimitAndTheNextStillRuns) {
  SetHostResolver(&HeldResolver);
  SetHostLookupTimeout(150);
  auto held = std::make_shared<HostLookupAnswer>();
  auto next = std::make_shared<HostLookupAnswer>();
  ASSERT_EQ(LookupHost("held.example", 1, 0, held, queue_), 0u);
  ASSERT_EQ(LookupHost("next.example", 2, 0, next, queue_), 0u);
  Message m;
  ASSERT_TRUE(NextAnswer(m));
  EXPECT_EQ(m.w, 1u);
  EXPECT_EQ(ErrorOf(m), sockerr::TryAgain);
  EXPECT_EQ(held->FirstAddress(), 0u);
  // The second lookup is held too; opening the gate lets it answer in time.
  {
    std::unique_lock<std::mutex> lock(gGate.mutex);
    gGate.changed.wait(lock, [] { return gGate.entered >= 2; });
  }
  SetHostLookupTimeout(20000);
  OpenGate();
  ASSERT_TRUE(NextAnswer(m));
  EXPECT_EQ(m.w, 2u);
  EXPECT_EQ(ErrorOf(m), 0u);
  EXPECT_EQ(next->FirstAddress(), 0x04030201u);
  // The late answer of the first lookup never arrives.
  StopHostLookups();
  EXPECT_FALSE(queue_.TryTake(m));
}

TEST_F(HostLookup, StoppingDropsLookupsThatAreNotAnswered) {
  SetHostResolver(&HeldResolver);
  auto answer = std::make_shared<HostLookupAnswer>();
  ASSERT_EQ(LookupHost("held.example", 3, 0, answer, queue_), 0u);
  ASSERT_EQ(LookupHost("queued.example", 4, 0, answer, queue_), 0u);
  {
    std::unique_lock<std::mutex> lock(gGate.mutex);
    gGate.changed.wait(lock, [] { return gGate.entered >= 1; });
  }
  // Returns with the resolver still held: nothing waits for the 10 s limit.
  StopHostLookups();
  Message m;
  EXPECT_FALSE(queue_.TryTake(m));
  OpenGate();
  // The worker starts again for the next lookup.
  SetHostResolver(nullptr);
  ASSERT_EQ(LookupHost("127.0.0.1", 5, 0, answer, queue_), 0u);
  ASSERT_TRUE(NextAnswer(m));
  EXPECT_EQ(m.w, 5u);
  EXPECT_EQ(answer->FirstAddress(), kLoopbackAddress);
}

}  // namespace
}  // namespace plat
