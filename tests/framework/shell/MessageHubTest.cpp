// Broadcasts: the application, then the hub's listeners in order, then the main window's root.
#include "ShellFixture.h"
#include "framework/shell/CMessageHub.h"

namespace shelltest {
namespace {

// Writes its name to a log that several listeners share, so one vector shows who was called and in
// what order. The answer is fixed at construction, and the default of 0 lets a broadcast go on to
// the next listener.
class Listener : public gCCmdTarget {
 public:
  Listener(std::vector<std::string>* log, const char* name, uint32_t answer = 0)
      : log_(log), name_(name), answer_(answer) {}
  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t b) override {
    log_->push_back(name_);
    lastId = id;
    lastA = a;
    lastB = b;
    // The hook runs after the name is logged, so a listener that changes the hub from inside a
    // broadcast still appears in the log itself.
    if (onBroadcast) onBroadcast();
    return answer_;
  }
  uint32_t lastId = 0;
  uint64_t lastA = 0, lastB = 0;
  std::function<void()> onBroadcast;

 private:
  std::vector<std::string>* log_;
  const char* name_;
  uint32_t answer_;
};

class MessageHubTest : public ShellTest {};

// A hub without listeners answers 0. With two, the 3 from the first is returned and the second,
// which would answer 4, is not called, so the log holds one name.
TEST_F(MessageHubTest, FirstNonZeroAnswerEndsTheBroadcast) {
  std::vector<std::string> log;
  CMessageHub hub;
  EXPECT_EQ(hub.Broadcast(0xF0000000u, 1, 2), 0u);
  Listener first(&log, "first", 3), second(&log, "second", 4);
  ASSERT_EQ(hub.AddListener(&first), 0u);
  ASSERT_EQ(hub.AddListener(&second), 0u);
  EXPECT_EQ(hub.Broadcast(0xF1000302u, 7, 16777215u), 3u);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  EXPECT_EQ(first.lastId, 0xF1000302u);
  EXPECT_EQ(first.lastA, 7u);
  EXPECT_EQ(first.lastB, 16777215u);
}

// The hub does not merge duplicates: registering a, b, a calls a twice. Each removal takes out one
// of a's two registrations, which leaves only b.
TEST_F(MessageHubTest, ListenersInRegistrationOrderAndRemovalTakesOneRegistration) {
  std::vector<std::string> log;
  CMessageHub hub;
  Listener a(&log, "a"), b(&log, "b");
  EXPECT_EQ(kStatusOk, hub.AddListener(&a));
  EXPECT_EQ(kStatusOk, hub.AddListener(&b));
  EXPECT_EQ(kStatusOk, hub.AddListener(&a));
  EXPECT_EQ(hub.Broadcast(1, 0, 0), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
  hub.RemoveListener(&a);
  hub.RemoveListener(&a);
  hub.RemoveListener(&a);  // absent: nothing happens
  log.clear();
  hub.Broadcast(1, 0, 0);
  EXPECT_EQ(log, std::vector<std::string>{"b"});
}

// The first listener adds another while it is being called, and the newcomer is not called in that
// same broadcast. The removal half uses a hub of its own, so the three earlier registrations play
// no part.
TEST_F(MessageHubTest, ChangesDuringABroadcastDoNotReachIt) {
  std::vector<std::string> log;
  CMessageHub hub;
  Listener a(&log, "a"), b(&log, "b"), late(&log, "late");
  a.onBroadcast = [&] { EXPECT_EQ(kStatusOk, hub.AddListener(&late)); };
  EXPECT_EQ(kStatusOk, hub.AddListener(&a));
  EXPECT_EQ(kStatusOk, hub.AddListener(&b));
  hub.Broadcast(1, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  // A listener removing another mid-way shortens the walk rather than reading past the end.
  log.clear();
  CMessageHub second;
  Listener x(&log, "x"), y(&log, "y");
  x.onBroadcast = [&] { second.RemoveListener(&y); };
  EXPECT_EQ(kStatusOk, second.AddListener(&x));
  EXPECT_EQ(kStatusOk, second.AddListener(&y));
  second.Broadcast(1, 0, 0);
  EXPECT_EQ(log, std::vector<std::string>{"x"});
}

TEST_F(MessageHubTest, ApplicationThenListenersThenTheMainRoot) {
  FakeApp app;
  std::vector<std::string> log;
  Listener listener(&log, "listener");
  ASSERT_EQ(app.AddListener(&listener), 0u);
  // No main window: only the application and the listeners.
  EXPECT_EQ(app.BroadcastMessage(0xF000000Au, 0, 0), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"listener"});

  auto* root = new RecordingRoot(&log);
  root->broadcastAnswer = 8;
  ASSERT_EQ(app.CreateMainWindow(root, -1, 100, 100, nullptr, 0), 0u);
  // Making the window has already logged the root's entry into it, which is not part of the
  // broadcast.
  log.clear();
  EXPECT_EQ(app.BroadcastMessage(0xF000000Au, 0, 0), 8u);
  EXPECT_EQ(log, (std::vector<std::string>{"listener", "root:broadcast"}));

  // The application answering first ends it there.
  app.broadcastAnswer = 6;
  log.clear();
  EXPECT_EQ(app.BroadcastMessage(0xF000000Au, 0, 0), 6u);
  EXPECT_TRUE(log.empty());
  // The application would still answer 6 and the root 8, so a result of 0 shows that this call
  // asks neither.
  EXPECT_EQ(app.BroadcastToListeners(0xF000000Au, 0, 0), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"listener"});
  // The listener was declared after the application and is destroyed before it, so it is taken off
  // the list first.
  app.RemoveListener(&listener);
  GetMainWindow()->Destroy();
}

}  // namespace
}  // namespace shelltest
