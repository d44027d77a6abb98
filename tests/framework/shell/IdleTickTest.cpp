// The tick thread sleeps while nothing is due and wakes for input, messages and asked ticks.
#include <chrono>
#include <thread>

#include "ShellFixture.h"
#include "framework/shell/TickDemand.h"
#include "platform/Clock.h"

namespace shelltest {
namespace {

class IdleManualClock {
 public:
  IdleManualClock() { plat::SetManualClock(true, 5'000'000); }
  ~IdleManualClock() { plat::SetManualClock(false); }
};

class IdleApp : public FakeApp {
 public:
  uint32_t IsIdleWorkDue() override { return workDue ? 1 : 0; }
  bool workDue = false;
};

class IdleTickTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Backend().SetSleepsWhenIdle(true);
  }
  void Post(uint32_t id) { Backend().Queue().Post(plat::Message{0, id, 0, 0, nullptr}); }
  bool TickQueued() {
    plat::Message m;
    return Backend().Queue().Peek(m, 0, plat::msg::Timer, plat::msg::Timer, false);
  }
  // Waits (real time, boundedly) until the thread completed `count` periods.
  static bool Periods(const FakeApp& app, uint64_t count) {
    for (int i = 0; i < 2000 && app.TickThread().Periods() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return app.TickThread().Periods() >= count;
  }
  // Moves the clock on and lets the thread act on it: true when a tick was posted, which the
  // pass then runs.
  bool Step(FakeApp& app, uint64_t micros) {
    const uint64_t before = app.TickThread().Periods();
    plat::AdvanceManualClock(micros);
    if (!Periods(app, before + 1)) return false;
    if (!TickQueued()) return false;
    EXPECT_EQ(app.PumpMessages(), 0u);
    return true;
  }
  // Runs ticks until the thread sleeps; false when it never does within `limitMicros`.
  bool RunUntilAsleep(FakeApp& app, uint64_t limitMicros) {
    for (uint64_t t = 0; t <= limitMicros; t += CAppWin::kTickPeriodMicros) {
      if (!Step(app, CAppWin::kTickPeriodMicros)) return app.IsTickAsleep();
    }
    return false;
  }
  // No period passes for a while of real waiting, however far the clock moves.
  static bool StaysAsleep(const FakeApp& app, uint64_t micros) {
    const uint64_t before = app.TickThread().Periods();
    plat::AdvanceManualClock(micros);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return app.IsTickAsleep() && app.TickThread().Periods() == before;
  }
};

TEST_F(IdleTickTest, AnIdleProgramSleepsAndAMessageWakesItAtOnce) {
  IdleManualClock clock;
  FakeApp app;
  Post(0x400);
  EXPECT_EQ(app.PumpMessages(), 0u);
  ASSERT_TRUE(app.StartTicks());
  // Ticks keep their pace through the grace after the message, then stop.
  const uint64_t ticksBefore = app.GetTickCounter();
  ASSERT_TRUE(RunUntilAsleep(app, 2 * CAppWin::kInputGraceMicros));
  EXPECT_GE(app.GetTickCounter() - ticksBefore,
            CAppWin::kInputGraceMicros / CAppWin::kTickPeriodMicros - 2);
  EXPECT_TRUE(StaysAsleep(app, 60'000'000));
  EXPECT_FALSE(TickQueued());
  // A message from another thread: the pass handles it and the tick follows with no time
  // passing at all.
  std::thread poster([this] { Post(0x401); });
  poster.join();
  const uint64_t periods = app.TickThread().Periods();
  const uint64_t ticks = app.GetTickCounter();
  EXPECT_EQ(app.PumpMessages(), 0u);
  ASSERT_TRUE(Periods(app, periods + 1));
  // The tick came so soon that the same pass may have run it already.
  if (app.GetTickCounter() == ticks) {
    ASSERT_TRUE(TickQueued());
    EXPECT_EQ(app.PumpMessages(), 0u);
  }
  EXPECT_EQ(app.GetTickCounter(), ticks + 1);
  EXPECT_FALSE(app.IsTickAsleep());
  app.StopTicks();
}

TEST_F(IdleTickTest, ATickAskedForComesAtItsTimeAndOnlyThen) {
  IdleManualClock clock;
  FakeApp app;
  ASSERT_TRUE(app.StartTicks());
  Post(0x400);
  EXPECT_EQ(app.PumpMessages(), 0u);
  ASSERT_TRUE(RunUntilAsleep(app, 2 * CAppWin::kInputGraceMicros));
  RequestTickAt(plat::MicroClock() + 50'000);
  EXPECT_TRUE(StaysAsleep(app, 49'999));
  const uint64_t ticks = app.GetTickCounter();
  EXPECT_TRUE(Step(app, 1));
  EXPECT_EQ(app.GetTickCounter(), ticks + 1);
  // The request was used up: the thread sleeps again at its next period.
  EXPECT_FALSE(Step(app, CAppWin::kTickPeriodMicros));
  EXPECT_TRUE(app.IsTickAsleep());
  EXPECT_EQ(RequestedTick(), UINT64_MAX);
  // A request that falls due while a tick is still pending stays until a tick is posted for it.
  RequestTickAt(plat::MicroClock() + 10'000);
  uint64_t periods = app.TickThread().Periods();
  plat::AdvanceManualClock(10'000);
  ASSERT_TRUE(Periods(app, periods + 1));
  ASSERT_TRUE(TickQueued());
  RequestTickAt(plat::MicroClock() + 3'000);
  periods = app.TickThread().Periods();
  plat::AdvanceManualClock(3'000);
  ASSERT_TRUE(Periods(app, periods + 1));
  EXPECT_EQ(Backend().Queue().Size(), 1u);
  EXPECT_EQ(app.PumpMessages(), 0u);
  EXPECT_TRUE(Step(app, CAppWin::kTickPeriodMicros));
  EXPECT_FALSE(Step(app, CAppWin::kTickPeriodMicros));
  app.StopTicks();
}

// Each way of having work due keeps the tick's pace for as long as it lasts.
TEST_F(IdleTickTest, WorkDueKeepsThePaceUntilItEnds) {
  struct Case {
    const char* name;
    std::function<void(IdleApp&, plat::HeadlessBackend&, bool)> set;
  };
  const Case cases[] = {
      {"noted by the tick",
       [](IdleApp& app, plat::HeadlessBackend&, bool on) {
         app.onIdle = [on](FakeApp&) {
           if (on) NoteTickDue();
           return gCStatus{0};
         };
       }},
      {"the idle work's own",
       [](IdleApp& app, plat::HeadlessBackend&, bool on) { app.workDue = on; }},
      {"a held key", [](IdleApp&, plat::HeadlessBackend& backend,
                        bool on) { backend.InjectKey(plat::vk::Shift, on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdleManualClock clock;
    IdleApp app;
    app.EnableIdleWork();
    ASSERT_TRUE(app.StartTicks());
    Post(0x400);
    EXPECT_EQ(app.PumpMessages(), 0u);
    c.set(app, Backend(), true);
    // Far past every grace, ticks still come at the period.
    for (uint64_t t = 0; t < 3 * CAppWin::kInputGraceMicros; t += 30'000)
      ASSERT_TRUE(Step(app, 30'000)) << "stopped after " << t << " us";
    c.set(app, Backend(), false);
    Post(0x400);  // the key's release, like any message, starts the grace again
    EXPECT_EQ(app.PumpMessages(), 0u);
    EXPECT_TRUE(RunUntilAsleep(app, 2 * CAppWin::kInputGraceMicros));
    app.StopTicks();
  }
}

TEST_F(IdleTickTest, ABackendThatKeepsItsTickNeverSleeps) {
  IdleManualClock clock;
  Backend().SetSleepsWhenIdle(false);
  FakeApp app;
  ASSERT_TRUE(app.StartTicks());
  Post(0x400);
  EXPECT_EQ(app.PumpMessages(), 0u);
  for (uint64_t t = 0; t < 2 * CAppWin::kInputGraceMicros; t += 30'000)
    ASSERT_TRUE(Step(app, 30'000)) << "stopped after " << t << " us";
  EXPECT_FALSE(app.IsTickAsleep());
  app.StopTicks();
}

}  // namespace
}  // namespace shelltest
