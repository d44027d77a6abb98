/*
 * Checks the timer and the stepped animation value against a clock that moves only when the test
 * says so. A CTimeStep turns the time since its stamp into whole steps from start towards target,
 * and Update returns that progress after easing. The stored value stays linear, which lets a
 * change of target carry on from where the value stands. The clock scope has to come before the
 * objects that take stamps from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ManualClock.h"
#include "framework/core/Interpolation.h"
#include "framework/shell/CTimeStep.h"
#include "framework/shell/CTimer.h"

namespace {

TEST(CTimerTest, StampsFollowTheClocks) {
  ManualClockScope clock(5000);
  CTimer timer;
  EXPECT_EQ(timer.GetStartMilliseconds(), 0u);
  timer.Start();
  EXPECT_EQ(timer.GetStartMilliseconds(), 5000u);
  EXPECT_EQ(timer.GetStartMicroseconds(), 5000000u);
  EXPECT_NE(timer.GetStartSeconds(), 0u);
  clock.AdvanceMs(37);
  EXPECT_EQ(timer.ElapsedMilliseconds(), 37u);
  EXPECT_EQ(GetMilliseconds(), 5037u);
  EXPECT_EQ(GetMicroseconds(), 5037000u);
}

// One animation and the moment it is looked at. The period is the milliseconds for one step and
// step is the distance it covers; only its size counts, since the direction comes from start and
// target. The field expected is the eased value returned by Update, not the stored one.
struct StepCase {
  const char* what;
  float start, target, period, step;
  uint32_t mode;
  float curve;
  uint64_t afterMs;
  float expected;
  uint32_t runningAfter;
};

class TimeStepTable : public testing::TestWithParam<StepCase> {};

TEST_P(TimeStepTable, ValueAfterTime) {
  const StepCase& c = GetParam();
  ManualClockScope clock;
  // The last argument starts the animation in the constructor, so the stamp is taken here. Setting
  // mode and curve afterwards does not move it.
  CTimeStep value(c.start, c.target, c.period, c.step, 1);
  value.SetEaseMode(c.mode);
  value.SetCurveParameter(c.curve);
  clock.AdvanceMs(c.afterMs);
  const float got = value.Update();
  // Some curves lead to a division by zero. Curve 0 makes 1 / curve infinite, and curve 1 at
  // progress 0 turns the bias formula into 0 / ((1 - 2) * 1 + 1), which is 0 / 0. Those cases must
  // give the linear value and the start instead.
  EXPECT_TRUE(std::isfinite(got));
  EXPECT_FLOAT_EQ(got, c.expected);
  EXPECT_EQ(value.IsRunning(), c.runningAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeStepTable,
    testing::Values(
        StepCase{"linear after 250 ms", 0, 10, 100, 1, 0, 0.75f, 250, 2, 1},
        StepCase{"linear reaches the target", 0, 10, 100, 1, 0, 0.75f, 1000, 10, 0},
        StepCase{"linear past the target stops there", 0, 10, 100, 3, 0, 0.75f, 450, 10, 0},
        StepCase{"negative step still moves up", 0, 10, 100, -1, 0, 0.75f, 300, 3, 1},
        StepCase{"downwards", 10, 0, 100, 1, 0, 0.75f, 300, 7, 1},
        StepCase{"downwards, negative step", 10, 0, 100, -2, 0, 0.75f, 300, 4, 1},
        StepCase{"start equals target", 4, 4, 100, 1, 1, 0.75f, 0, 4, 0},
        StepCase{"no time passed", 0, 10, 100, 1, 1, 0.75f, 0, 0, 1},
        StepCase{"smoothstep halfway is halfway", 0, 10, 100, 1, 1, 0.75f, 500, 5, 1},
        StepCase{"smoothstep at a fifth", 0, 10, 100, 1, 1, 0.75f, 200, 10 * 0.104f, 1},
        StepCase{"bias 0.5 is linear", 0, 10, 100, 1, 3, 0.5f, 300, 3, 1},
        StepCase{"bias 0.75 at 0.3", 0, 10, 100, 1, 3, 0.75f, 300,
                 10 * (0.3f / ((1 / 0.75f - 2) * 0.7f + 1)), 1},
        StepCase{"gain 0.5 is linear, low half", 0, 10, 100, 1, 4, 0.5f, 300, 3, 1},
        StepCase{"gain 0.5 is linear, high half", 0, 10, 100, 1, 4, 0.5f, 700, 7, 1},
        StepCase{"gain 0.75 high half", 0, 10, 100, 1, 4, 0.75f, 700,
                 10 * (((1 - 1.4f) * (1 / 0.75f - 2) - 0.7f) / ((1 - 1.4f) * (1 / 0.75f - 2) - 1)),
                 1},
        StepCase{"unknown mode is linear", 0, 10, 100, 1, 9, 0.75f, 300, 3, 1},
        StepCase{"period 0 finishes at once", 0, 10, 0, 1, 1, 0.75f, 0, 10, 0},
        StepCase{"negative period finishes at once", 0, 10, -5, 1, 0, 0.75f, 0, 10, 0},
        StepCase{"bias with curve 0 gives the linear value", 0, 10, 100, 1, 3, 0.0f, 300, 3, 1},
        StepCase{"gain with curve 0 gives the linear value", 0, 10, 100, 1, 4, 0.0f, 700, 7, 1},
        StepCase{"bias 1 before the first step", 0, 10, 100, 1, 3, 1.0f, 50, 0, 1},
        StepCase{"gain 1 before the first step", 0, 10, 100, 1, 4, 1.0f, 50, 0, 1}),
    [](const testing::TestParamInfo<StepCase>& param) { return std::to_string(param.index); });

TEST(CTimeStepTest, OvershootRunsOnFourFifthsOfTheTime) {
  ManualClockScope clock;
  CTimeStep value(0, 10, 100, 1, 1);
  // Mode 2 stretches the run: 500 ms count as 400, so the stored value is 4 where the other modes
  // would have 5.
  value.SetEaseMode(2);
  clock.AdvanceMs(500);  // 400 ms of overshoot time: four steps
  EXPECT_FLOAT_EQ(value.Update(), 10 * EaseWithOvershoot(0.4f, 0.75f));
  EXPECT_FLOAT_EQ(value.GetCurrent(), 4.0f);  // the stored value stays linear
}

TEST(CTimeStepTest, StoredValueStaysLinearWhileReturnedValueEases) {
  ManualClockScope clock;
  CTimeStep value(0, 10, 100, 1, 1);
  clock.AdvanceMs(200);
  EXPECT_FLOAT_EQ(value.Update(), 1.04f);
  EXPECT_FLOAT_EQ(value.GetCurrent(), 2.0f);
  clock.AdvanceMs(100);
  // Reading the current value does not look at the clock; only Update moves it on.
  EXPECT_FLOAT_EQ(value.GetCurrent(), 2.0f);
  value.Update();
  EXPECT_FLOAT_EQ(value.GetCurrent(), 3.0f);
}

TEST(CTimeStepTest, MillisecondClockWrapDoesNotDisturbTheSteps) {
  // The 32-bit millisecond count wraps 100 ms after the stamp and reads 150 at the end. Unsigned
  // subtraction still gives the true 250 ms, so two steps; comparing the raw counts would break
  // here.
  ManualClockScope clock(0xFFFFFFFFull - 99);  // wraps 100 ms in
  CTimeStep value(0, 10, 100, 1, 1);
  value.SetEaseMode(0);
  clock.AdvanceMs(250);
  EXPECT_FLOAT_EQ(value.Update(), 2.0f);
}

TEST(CTimeStepTest, NotRunningHasNoStamp) {
  ManualClockScope clock(700);
  // A 0 as the last argument leaves the timer unstarted, with a stamp of 0. Ease mode 1 and curve
  // 0.75 are what a new object has before any setter is called.
  CTimeStep idle(0, 10, 100, 1, 0);
  EXPECT_EQ(idle.IsRunning(), 0u);
  EXPECT_EQ(idle.GetTimer().GetStartMilliseconds(), 0u);
  EXPECT_EQ(idle.GetEaseMode(), 1u);
  EXPECT_FLOAT_EQ(idle.GetCurveParameter(), 0.75f);
}

}  // namespace

namespace timestepmoves {

// A look that changes its way half done starts from where it stands; a jump leaves nothing to
// run.
TEST(CTimeStepMoves, AnimateToStartsFromTheCurrentValueAndSetNowJumps) {
  ManualClockScope clock;
  CTimeStep value(160, 240, 1, 1, 1);
  value.SetEaseMode(0);
  clock.AdvanceMs(40);
  EXPECT_FLOAT_EQ(value.Update(), 200.0f);
  // The value stands at 200 after 40 steps of 1 in 40 ms. AnimateTo makes that the new start and
  // takes a new stamp, so 10 ms later the value is 190; with the old stamp it would be further
  // along.
  value.AnimateTo(160.0f);
  EXPECT_EQ(value.IsRunning(), 1u);
  EXPECT_FLOAT_EQ(value.GetStart(), 200.0f);
  EXPECT_FLOAT_EQ(value.GetTarget(), 160.0f);
  clock.AdvanceMs(10);
  EXPECT_FLOAT_EQ(value.Update(), 190.0f);
  clock.AdvanceMs(100);
  EXPECT_FLOAT_EQ(value.Update(), 160.0f);
  EXPECT_EQ(value.IsRunning(), 0u);
  // SetNow sets start, current and target alike and stops the run, so later updates return 240
  // however much time passes.
  value.SetNow(240.0f);
  EXPECT_EQ(value.IsRunning(), 0u);
  EXPECT_FLOAT_EQ(value.GetStart(), 240.0f);
  EXPECT_FLOAT_EQ(value.GetCurrent(), 240.0f);
  EXPECT_FLOAT_EQ(value.GetTarget(), 240.0f);
  clock.AdvanceMs(50);
  EXPECT_FLOAT_EQ(value.Update(), 240.0f);
}

}  // namespace timestepmoves
