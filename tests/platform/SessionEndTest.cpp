// Signals that end the session become messages for the main loop while watched, and go back
// to the handlers that stood before when the watch ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/SessionEnd.h"

namespace {

volatile sig_atomic_t gOwnHandlerRan = 0;
void OwnHandler(int) { gOwnHandlerRan = 1; }

bool HandlerIs(int signal, void (*handler)(int)) {
  struct sigaction now = {};
  return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == handler;
}

// The 32-bit tree's emulator loses the main thread's own identity once a handler has run on it:
// joining any thread afterwards fails, so signals are tested on the real kernel only.
bool Emulated() {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  return emulated != nullptr && std::string(emulated) == "1";
}

TEST(SessionEnd, EndSignalsArePostedForTheThreadUntilTheWatchEnds) {
  if (Emulated()) GTEST_SKIP() << "the emulator cannot join a thread after a signal handler ran";
  struct sigaction own = {};
  own.sa_handler = &OwnHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction before[2];
  ASSERT_EQ(::sigaction(SIGTERM, &own, &before[0]), 0);
  ASSERT_EQ(::sigaction(SIGHUP, &own, &before[1]), 0);

  plat::MessageQueue queue;
  ASSERT_TRUE(plat::StartSessionEndWatch(queue));
  EXPECT_TRUE(plat::SessionEndWatched());
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ASSERT_EQ(::raise(signal), 0);
    ASSERT_TRUE(queue.WaitForPost(10000));
    plat::Message end;
    ASSERT_TRUE(queue.TryTake(end));
    EXPECT_EQ(end.window, 0u);
    EXPECT_EQ(end.id, plat::msg::EndSession);
    EXPECT_EQ(end.l, 1) << "the end is certain";
    EXPECT_EQ(end.w, static_cast<uint64_t>(signal));
  }
  EXPECT_EQ(gOwnHandlerRan, 0) << "the program is not ended";

  // Starting again moves the watch; stopping puts the earlier handlers back.
  plat::MessageQueue other;
  ASSERT_TRUE(plat::StartSessionEndWatch(other));
  plat::StopSessionEndWatch();
  EXPECT_FALSE(plat::SessionEndWatched());
  EXPECT_TRUE(HandlerIs(SIGTERM, &OwnHandler));
  EXPECT_TRUE(HandlerIs(SIGHUP, &OwnHandler));
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(gOwnHandlerRan, 1);
  EXPECT_EQ(queue.Size() + other.Size(), 0u);
  plat::StopSessionEndWatch();  // a second stop does nothing

  ASSERT_EQ(::sigaction(SIGTERM, &before[0], nullptr), 0);
  ASSERT_EQ(::sigaction(SIGHUP, &before[1], nullptr), 0);
}

}  // namespace
