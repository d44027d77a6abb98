// One tick, the pump's passes and the tick thread.
#include <atomic>

#include "RecordingAudioDevice.h"
#include "ShellFixture.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/CSoundVoice.h"
#include "platform/Clock.h"
#include "support/WavFixture.h"

namespace shelltest {
namespace {

// Plays the sound on the application's device; with `finish` the output reports its one block
// played, which finishes a sound shorter than one buffer.
void PlayVoice(StreamedSound& s, bool finish) {
  ASSERT_TRUE(s.ok);
  ASSERT_NE(s.sound.Play(0), 0xFFFFFFFFu);
  if (finish) {
    ASSERT_TRUE(RecordingDeviceScope::last->last->CompleteNext());
  }
}

// A window on a recording root, created the way the program creates its windows.
CAppWindow* MakeWindow(std::vector<std::string>* log, const char* name, RecordingRoot** root) {
  auto* window = new CAppWindow();
  *root = new RecordingRoot(log, name);
  window->SetRootWidget(*root, 0);
  if (window->Create(100, 80, gCString(u"w"), -1) == 0) {
    delete window;
    return nullptr;
  }
  EXPECT_EQ(kStatusOk, window->Show(1));
  return window;
}

// Windows a, b and c on recording roots, a the main window, idle work on.
bool MakeThreeWindows(FakeApp& app, std::vector<std::string>& log, RecordingRoot*& a,
                      RecordingRoot*& b, RecordingRoot*& c, CAppWindow*& wa, CAppWindow*& wb,
                      CAppWindow*& wc) {
  wa = MakeWindow(&log, "a", &a);
  wb = MakeWindow(&log, "b", &b);
  wc = MakeWindow(&log, "c", &c);
  app.EnableIdleWork();  // creating windows turned it off
  SetMainWindow(wa);
  return wa && wb && wc;
}

class TickTest : public ShellTest {};

TEST_F(TickTest, IdleOffStillTicksWindowsVoicesAndPaintButRunsNoIdleWork) {
  RecordingDeviceScope devices;
  FakeApp app;
  // A finished voice, freed by the 256th tick below.
  StreamedSound played(Ramp(2000));
  PlayVoice(played, true);
  // A tick answers kStatusHandled while idle work is off; what it did is checked below.
  for (uint32_t i = 1; i < 255; ++i) (void)app.Tick();
  std::vector<std::string> log;
  RecordingRoot* root = nullptr;
  CAppWindow* window = MakeWindow(&log, "a", &root);
  ASSERT_NE(window, nullptr);
  SetMainWindow(window);
  SetApplicationActive(1);
  root->SetColour(0xFF123456u);
  ASSERT_EQ(root->SetSize(100, 80, 1), 0u);

  app.DisableIdleWork();
  ASSERT_TRUE(Backend().PaintPending());
  EXPECT_EQ(app.Tick(), 2u);
  EXPECT_EQ(app.GetVoiceList()->VoiceCount(), 1);
  EXPECT_EQ(app.TickOnce(), 0u);  // tick 256
  EXPECT_EQ(app.GetVoiceList()->VoiceCount(), 0);
  EXPECT_EQ(app.idleCalls, 0);
  EXPECT_EQ(root->heartbeats, 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:pointer"), 0);
  EXPECT_EQ(root->cursorMoves, 2);
  // The pending paint was done by the tick.
  EXPECT_FALSE(Backend().PaintPending());
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(Backend().ReadPixels(window->GetHandle(), pixels, w, h));
  EXPECT_EQ(pixels[0], 0xFF123456u);

  app.EnableIdleWork();
  EXPECT_EQ(app.Tick(), 0u);
  EXPECT_EQ(app.idleCalls, 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:pointer"), 1);
  EXPECT_EQ(root->heartbeats, 1);
  window->Destroy();
}

TEST_F(TickTest, FinishedVoicesAreFreedOnEvery256thTick) {
  RecordingDeviceScope devices;
  FakeApp app;
  CSoundDevice* device = app.GetVoiceList();
  StreamedSound first(Ramp(2000)), playing(Ramp(200000)), second(Ramp(2000));
  PlayVoice(first, true);
  PlayVoice(playing, false);  // still has both its buffers queued
  PlayVoice(second, true);
  CSoundVoice* unfinished = device->GetVoice(1);
  for (int i = 0; i < 255; ++i) (void)app.Tick();
  EXPECT_EQ(app.GetTickCounter(), 255u);
  EXPECT_EQ(device->VoiceCount(), 3);
  (void)app.Tick();
  ASSERT_EQ(device->VoiceCount(), 1);
  EXPECT_EQ(device->GetVoice(0), unfinished);
  EXPECT_EQ(devices.last->log->closed, 2);
  StreamedSound third(Ramp(2000));
  PlayVoice(third, true);
  for (int i = 0; i < 255; ++i) (void)app.Tick();
  EXPECT_EQ(device->VoiceCount(), 2);
  (void)app.Tick();  // tick 512
  EXPECT_EQ(device->VoiceCount(), 1);
  EXPECT_EQ(devices.last->log->closed, 3);
}

TEST_F(TickTest, QuittingEndsTheTickBeforeIdleWork) {
  FakeApp app;
  app.EnableIdleWork();
  app.CAppBase::Quit();
  EXPECT_EQ(app.Tick(), 0u);
  EXPECT_EQ(app.idleCalls, 0);
}

TEST_F(TickTest, IdleResultEndsTheTickAndWithoutMainWindowNoWindowIdles) {
  FakeApp app;
  app.EnableIdleWork();
  app.onIdle = [](FakeApp&) { return gCStatus{7}; };
  EXPECT_EQ(app.Tick(), 7u);
  app.onIdle = nullptr;
  std::vector<std::string> log;
  RecordingRoot* root = nullptr;
  CAppWindow* window = MakeWindow(&log, "a", &root);
  ASSERT_NE(window, nullptr);
  app.EnableIdleWork();  // creating a window turned it off
  log.clear();
  EXPECT_EQ(app.Tick(), 0u);  // no main window: the windows are left alone
  EXPECT_TRUE(log.empty());
  window->Destroy();
}

TEST_F(TickTest, WindowsRefreshThePointerThenIdleAndTheFirstAnswerStops) {
  FakeApp app;
  std::vector<std::string> log;
  RecordingRoot *a = nullptr, *b = nullptr, *c = nullptr;
  CAppWindow *wa = nullptr, *wb = nullptr, *wc = nullptr;
  ASSERT_TRUE(MakeThreeWindows(app, log, a, b, c, wa, wb, wc));
  Backend().SetWindowUnderPointer(wb->GetHandle());
  EXPECT_EQ(kStatusOk, wc->Show(0));
  log.clear();
  b->heartbeatAnswer = 9;
  EXPECT_EQ(app.Tick(), 9u);
  // a is inactive and not under the pointer; b is under it; c is hidden.
  EXPECT_EQ(log, (std::vector<std::string>{"a:clear-pointer", "b:pointer", "c:clear-pointer",
                                           "a:heartbeat", "b:heartbeat"}));
  wc->Destroy();
  wb->Destroy();
  wa->Destroy();
}

// A window that destroys itself in its idle handler takes its root with it; the walk goes on
// with the windows still there and never visits one twice.
TEST_F(TickTest, WindowDestroyingItselfInItsIdleHandler) {
  FakeApp app;
  std::vector<std::string> log;
  RecordingRoot *a = nullptr, *b = nullptr, *c = nullptr;
  CAppWindow *wa = nullptr, *wb = nullptr, *wc = nullptr;
  ASSERT_TRUE(MakeThreeWindows(app, log, a, b, c, wa, wb, wc));
  bool bDeleted = false;
  b->deleted = &bDeleted;
  b->onHeartbeat = [wb](RecordingRoot&) {
    wb->Destroy();
    return gCStatus{0};
  };
  const plat::WindowId bHandle = wb->GetHandle();
  log.clear();
  EXPECT_EQ(app.Tick(), 0u);
  EXPECT_TRUE(bDeleted);
  EXPECT_FALSE(Backend().WindowExists(bHandle));
  EXPECT_EQ(WindowCount(), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:heartbeat"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "b:heartbeat"), 1);
  EXPECT_LE(std::count(log.begin(), log.end(), "c:heartbeat"), 1);

  // The last window going empties the list in the middle of the walk.
  a->onHeartbeat = [wa, wc](RecordingRoot&) {
    wc->Destroy();
    wa->Destroy();
    return gCStatus{0};
  };
  EXPECT_EQ(app.Tick(), 0u);
  EXPECT_EQ(WindowCount(), 0);
  EXPECT_EQ(GetMainWindow(), nullptr);
  EXPECT_EQ(app.Tick(), 0u);
}

// The pump: a tick is run wherever the pass meets one; messages are offered to the hook.
class PumpTest : public ShellTest {
 protected:
  void Post(uint32_t id, uint64_t w = 0) {
    Backend().Queue().Post(plat::Message{0, id, w, 0, nullptr});
  }
  void PostTick() { Post(plat::msg::Timer, plat::msg::TickTimerId); }
};

TEST_F(PumpTest, EveryTickMetInAPassRuns) {
  FakeApp app;
  Post(0x400);
  PostTick();
  Post(0x401);
  PostTick();
  EXPECT_EQ(app.PumpMessages(), 0u);
  EXPECT_EQ(app.GetTickCounter(), 2u);
  EXPECT_EQ(app.seen, (std::vector<uint32_t>{0x400, plat::msg::Timer, 0x401, plat::msg::Timer}));
  EXPECT_EQ(app.IsTickPending(), 0u);
  EXPECT_EQ(Backend().Queue().Size(), 0u);
}

TEST_F(PumpTest, ATickOtherThanZeroOrTwoEndsThePass) {
  FakeApp app;
  app.EnableIdleWork();
  app.onIdle = [](FakeApp&) { return gCStatus{6}; };
  Post(0x400);
  PostTick();
  Post(0x401);
  EXPECT_EQ(app.PumpMessages(), 6u);
  EXPECT_EQ(app.seen, std::vector<uint32_t>{0x400});
  EXPECT_EQ(Backend().Queue().Size(), 1u);
  // Idle work off: the tick answers 2, which the pump takes as 0.
  app.DisableIdleWork();
  PostTick();
  EXPECT_EQ(app.PumpMessages(), 0u);
}

TEST_F(PumpTest, QuitComesLastAndIsOfferedOnlyAfterOtherMessages) {
  FakeApp app;
  Backend().Queue().PostQuit(0);
  EXPECT_EQ(app.PumpMessages(), 0u);
  EXPECT_EQ(app.IsQuitting(), 1u);
  EXPECT_TRUE(app.seen.empty());

  FakeApp second;
  Post(0x400);
  Post(0x401);
  EXPECT_EQ(second.PumpMessages(), 0u);
  EXPECT_EQ(second.IsQuitting(), 1u);
  EXPECT_EQ(second.seen, (std::vector<uint32_t>{0x400, 0x401, plat::msg::Quit}));
}

TEST_F(PumpTest, ThePassClearsTheTickPendingFlag) {
  FakeApp app;
  EXPECT_EQ(app.IsTickPending(), 1u);
  Post(0x400);
  EXPECT_EQ(app.PumpMessages(), 0u);
  EXPECT_EQ(app.IsTickPending(), 0u);
}

class ManualClock {
 public:
  ManualClock() { plat::SetManualClock(true, 5'000'000); }
  ~ManualClock() { plat::SetManualClock(false); }
};

// At most one tick is queued: the thread posts again only after a pass cleared the flag.
TEST_F(PumpTest, TickThreadPostsOneTickPerPeriodWhileNonePending) {
  ManualClock clock;
  FakeApp app;
  ASSERT_TRUE(app.StartTicks());
  EXPECT_EQ(app.IsTickThreadAlive(), 1u);
  // The pending flag starts set: nothing is posted before the pump first runs.
  plat::AdvanceManualClock(3000);
  ASSERT_TRUE(app.WaitForTickPeriods(1));
  EXPECT_EQ(Backend().Queue().Size(), 0u);
}

TEST_F(PumpTest, TickThreadProtocol) {
  ManualClock clock;
  FakeApp app;
  Post(0x400);
  EXPECT_EQ(app.PumpMessages(), 0u);  // clears the pending flag
  ASSERT_TRUE(app.StartTicks());
  plat::AdvanceManualClock(2999);
  plat::Message m;
  EXPECT_FALSE(Backend().Queue().Peek(m, 0, 0, 0, false));
  plat::AdvanceManualClock(1);
  ASSERT_TRUE(app.WaitForTickPeriods(1));
  ASSERT_TRUE(Backend().Queue().Peek(m, 0, 0, 0, false));
  EXPECT_EQ(m.id, plat::msg::Timer);
  EXPECT_EQ(m.w, plat::msg::TickTimerId);
  EXPECT_EQ(m.l, 0);
  EXPECT_EQ(m.window, 0u);
  EXPECT_EQ(app.IsTickPending(), 1u);
  // Pending: further periods post nothing.
  plat::AdvanceManualClock(3000);
  ASSERT_TRUE(app.WaitForTickPeriods(2));
  plat::AdvanceManualClock(3000);
  ASSERT_TRUE(app.WaitForTickPeriods(3));
  EXPECT_EQ(Backend().Queue().Size(), 1u);
  // The pass runs the tick and clears the flag; the next period posts again.
  EXPECT_EQ(app.PumpMessages(), 0u);
  EXPECT_EQ(app.GetTickCounter(), 1u);
  plat::AdvanceManualClock(3000);
  ASSERT_TRUE(app.WaitForTickPeriods(4));
  EXPECT_EQ(Backend().Queue().Size(), 1u);
  // Clearing the running flag ends the thread; stopping joins it.
  app.StopTicks();
  EXPECT_EQ(app.IsTickThreadAlive(), 0u);
  EXPECT_EQ(app.IsRunning(), 0u);
}

}  // namespace
}  // namespace shelltest
