// The run function: its order, its failure paths and the loop's end.
#include "ShellFixture.h"
#include "framework/core/ErrorReporter.h"
#include "framework/shell/AppEntry.h"
#include "platform/Process.h"

namespace shelltest {
namespace {

using Calls = std::vector<std::string>;

// Makes the main window on a recording root and, when asked, lets the user close it at once.
gCStatus OpenMainWindow(FakeApp& app, bool closeAtOnce, plat::HeadlessBackend* backend) {
  auto* root = new RecordingRoot();
  const gCString title(u"Test");
  const gCStatus status = app.CreateMainWindow(root, -1, 320, 200, &title, 0);
  // The root passes to the window only when creation succeeds; after a failure it is still the
  // caller's, so it is deleted here.
  if (status != 0) {
    delete root;
    return status;
  }
  if (closeAtOnce) {
    // This runs inside ProcessCommandLine, before the loop. The tests expect OnCloseRequest after
    // InitPlatform, so the request has to wait in the backend until the loop takes it.
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    backend->InjectCloseRequest(main->GetHandle());
  }
  return 0;
}

class RunTest : public ShellTest {};

// The lock is held under the same name before the application asks for it, so Run must return
// before InitInstance: no step logged, no tick thread, no box and nothing queued.
TEST_F(RunTest, SecondInstanceReturnsZeroAndDoesNothing) {
  plat::InstanceLock other;
  ASSERT_EQ(other.Acquire("KolvaneRunTest"), plat::InstanceLock::Result::Acquired);
  FakeApp app;
  app.CreateInstanceMutex(gCString(u"KolvaneRunTest"));
  EXPECT_EQ(app.Run(gCString(u"\"x\""), 1), 0u);
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(app.TickThread().Periods(), 0u);
  EXPECT_EQ(app.IsTickThreadAlive(), 0u);
  EXPECT_EQ(app.IsRunning(), 0u);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
  EXPECT_EQ(Backend().Queue().Size(), 0u);
}

TEST_F(RunTest, FirstInstanceHoldsTheLockAndRuns) {
  FakeApp app;
  app.CreateInstanceMutex(gCString(u"KolvaneRunTest"));
  plat::InstanceLock other;
  // The lock is already taken here, before Run, so it is CreateInstanceMutex that acquires it.
  EXPECT_EQ(other.Acquire("KolvaneRunTest"), plat::InstanceLock::Result::AlreadyHeld);
  app.onProcessCommandLine = [&](FakeApp& a) { return OpenMainWindow(a, true, &Backend()); };
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  EXPECT_EQ(app.calls.back(), "ExitInstance");
}

// A failing InitInstance is the one early exit that skips ExitInstance too, so its own code, 14,
// is both shown and returned.
TEST_F(RunTest, InitInstanceFailureIsReportedAndEndsTheRun) {
  FakeApp app;
  app.initInstanceResult = 14;
  EXPECT_EQ(app.Run(gCString(), 1), 14u);
  EXPECT_EQ(app.calls, Calls{"InitInstance"});
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{StatusText(14)});
  EXPECT_EQ(app.IsTickThreadAlive(), 0u);
  EXPECT_EQ(app.IsRunning(), 0u);
}

// A failure after start-up is reported, the main window goes, and the exit slot still runs and
// gives the result.
TEST_F(RunTest, FailureAfterStartUpDestroysTheMainWindowAndStillExits) {
  // At most one of process, platform and idle is nonzero in a case, and it names the step that
  // fails. The exit field is what ExitInstance answers and so what Run returns: the process case
  // shows 9 in a box but returns 0.
  struct Case {
    const char* name;
    gCStatus process, platform, idle, exit;
    Calls calls;
  };
  const Case cases[] = {
      {"process", 9, 0, 0, 0, {"InitInstance", "ProcessCommandLine", "ExitInstance"}},
      {"platform",
       0,
       7,
       0,
       0,
       {"InitInstance", "ProcessCommandLine", "InitPlatform", "ExitInstance"}},
      {"platform with exit code",
       0,
       7,
       0,
       3,
       {"InitInstance", "ProcessCommandLine", "InitPlatform", "ExitInstance"}},
      {"loop",
       0,
       0,
       12,
       0,
       {"InitInstance", "ProcessCommandLine", "InitPlatform", "OnMessageLoopEnd", "ExitInstance"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessMessageBoxes().Clear();
    Backend().Queue().Clear();  // the last case's main window posted quit as it went
    FakeApp app;
    plat::WindowId handle = 0;
    bool rootDeleted = false;
    // The window is made in every case, even when the step then fails with c.process, so that Run
    // has a window to take down.
    app.onProcessCommandLine = [&](FakeApp& a) {
      auto* root = new RecordingRoot();
      root->deleted = &rootDeleted;
      const gCStatus s = a.CreateMainWindow(root, -1, 320, 200, nullptr, 0);
      handle = dynamic_cast<CWinWindow*>(GetMainWindow())->GetHandle();
      // Only the loop case needs idle work: its first OnIdle answers 12, which ends the loop. The
      // other cases fail before the loop starts.
      if (c.idle != 0) a.EnableIdleWork();
      return s != 0 ? s : c.process;
    };
    app.initPlatformResult = c.platform;
    app.onIdle = [&](FakeApp&) { return c.idle; };
    app.exitResult = c.exit;
    EXPECT_EQ(app.Run(gCString(), 1), c.exit);
    EXPECT_EQ(app.calls, c.calls);
    // With a single nonzero term the sum is the failing code. For "platform with exit code" it is
    // 0 + 7 + 0, so the boxes are the texts of 7 and then of 3.
    std::vector<std::u16string> boxes{StatusText(c.process + c.platform + c.idle)};
    if (c.exit != 0) boxes.push_back(StatusText(c.exit));
    EXPECT_EQ(BoxTexts(), boxes);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_TRUE(rootDeleted);
    // The handle was copied while the window lived, since the window object is gone by now and
    // cannot be asked.
    EXPECT_FALSE(Backend().WindowExists(handle));
    EXPECT_EQ(app.IsTickThreadAlive(), 0u);
  }
}

TEST_F(RunTest, ClosingTheMainWindowEndsTheRunWithTheExitResult) {
  FakeApp app;
  app.exitResult = 0;
  app.onProcessCommandLine = [&](FakeApp& a) { return OpenMainWindow(a, true, &Backend()); };
  // The program name is left out, the argument with a space stays one quoted word, and the tab
  // after c is dropped, which gives "a b" "c".
  const char* argv[] = {"kolvane", "a b", "c\t"};
  gCString line;
  ASSERT_EQ(BuildCommandLine(3, argv, line), 0u);
  EXPECT_EQ(app.Run(line, 1), 0u);
  EXPECT_EQ(app.commandLine, u"\"a b\" \"c\"");
  EXPECT_EQ(app.calls,
            (Calls{"InitInstance", "ProcessCommandLine", "InitPlatform", "OnCloseRequest",
                   "OnMainWindowClosing", "OnMessageLoopEnd", "ExitInstance"}));
  EXPECT_EQ(app.IsQuitting(), 1u);
  EXPECT_EQ(app.IsTickThreadAlive(), 0u);
  EXPECT_EQ(GetMainWindow(), nullptr);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
}

// The loop ends normally here, so the only box is for the 16 from ExitInstance.
TEST_F(RunTest, ExitFailureIsReportedAndReturned) {
  FakeApp app;
  app.exitResult = 16;
  app.onProcessCommandLine = [&](FakeApp& a) { return OpenMainWindow(a, true, &Backend()); };
  EXPECT_EQ(app.Run(gCString(), 1), 16u);
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{StatusText(16)});
}

// The tick thread paces the program: idle work runs on ticks, and quitting from it closes the
// main window and ends the loop.
TEST_F(RunTest, TicksRunIdleWorkUntilTheApplicationQuits) {
  FakeApp app;
  app.onProcessCommandLine = [&](FakeApp& a) {
    const gCStatus s = OpenMainWindow(a, false, &Backend());
    a.EnableIdleWork();
    return s;
  };
  app.onIdle = [](FakeApp& a) {
    // FakeApp counts the call before it runs this, so 3 means the third call. The status stays 0,
    // so the loop ends through Quit and not through a failure.
    if (a.idleCalls == 3) a.Quit();
    return gCStatus{0};
  };
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  EXPECT_EQ(app.idleCalls, 3);
  // The tick thread counts on its own and may run ahead of the idle calls, so only a lower bound
  // can be tested.
  EXPECT_GE(app.GetTickCounter(), 3u);
  EXPECT_EQ(app.calls,
            (Calls{"InitInstance", "ProcessCommandLine", "InitPlatform", "OnCloseRequest",
                   "OnMainWindowClosing", "OnMessageLoopEnd", "ExitInstance"}));
  EXPECT_EQ(WindowCount(), 0);
}

TEST_F(RunTest, MessageHookAndResolverEndTheLoop) {
  for (const bool resolver : {false, true}) {
    SCOPED_TRACE(resolver ? "resolver" : "hook");
    HeadlessMessageBoxes().Clear();
    Backend().Queue().Clear();
    FakeApp app;
    app.onProcessCommandLine = [&](FakeApp& a) {
      // Posted before the loop starts, so it is waiting when the loop first reads the queue. The 1
      // is the value the resolver handler looks for in m.w.
      Backend().Queue().Post(plat::Message{0, plat::msg::HostLookupDone, 1, 0, nullptr});
      return OpenMainWindow(a, false, &Backend());
    };
    // Static, so that the handler below can count without a capture; it is set back to zero for
    // each pass.
    static int resolved = 0;
    resolved = 0;
    if (resolver) {
      SetResolverMessageHandler([](const plat::Message& m) {
        ++resolved;
        return gCStatus{m.w == 1 ? 2u : 0u};
      });
    } else {
      app.onMessage = [](const plat::Message& m) {
        return gCStatus{m.id == plat::msg::HostLookupDone ? 2u : 0u};
      };
    }
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    // The handler is set through a free function and not on the application, so it would outlive
    // this pass if it were not cleared.
    SetResolverMessageHandler(nullptr);
    EXPECT_EQ(resolved, resolver ? 1 : 0);
    // Even 2 ends the loop when the hook or the resolver answers it.
    EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{StatusText(2)});
    EXPECT_EQ(WindowCount(), 0);
  }
}

}  // namespace
}  // namespace shelltest
