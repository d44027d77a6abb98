/*
 * Drives script playback by hand on a manual clock and checks what a single tick does: run the
 * next step, hold for a recorded wait, repeat a still-pen sample or nothing. Most tick tests write
 * a short script, open it through Play and then alternate clock advances with Tick, while
 * CountingManager tallies the outcome. The last part skips the script and hands serialised tool
 * settings straight to the manager's binary reader, to see how a recorded brush size reaches the
 * current tool.
 */
#include <gtest/gtest.h>

#include "framework/core/gCMemFile.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace {

// A tool that may paint while the pen stands still, or skip those samples.
class StillTool final : public CToolBase {
 public:
  StillTool(uint32_t paints, uint32_t skips) : paints_(paints), skips_(skips) {}
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  uint32_t PaintsWhenStill() override { return paints_; }
  uint32_t SuppressStillSteps() override { return skips_; }

 private:
  uint32_t paints_;
  uint32_t skips_;
};

// Counts the steps and the stroke samples played again.
class CountingManager final : public CScriptManager {
 public:
  // Counts before it looks at failStep, so a step that is made to fail still adds one to the
  // tally.
  gCStatus PlayStep() override {
    ++steps;
    return failStep != kStatusOk ? failStep : CScriptManager::PlayStep();
  }
  // Samples are tallied and not passed on to the base class, so no canvas or real stroke is
  // needed.
  gCStatus PlayStrokeSample(uint32_t mode) override {
    if (mode == kStrokeSampleRepeat) ++repeats;
    return kStatusOk;
  }
  int steps = 0;
  int repeats = 0;
  gCStatus failStep = kStatusOk;
};

// The script file must already be written. A failed open is returned as it is and playback is not
// started, so one status check covers both calls.
gCStatus Play(CScriptManager& manager, const std::string& path, uint32_t honour) {
  const gCString text = PathOf(path);
  const gCStatus opened = manager.OpenForPlayback(&text);
  return opened != kStatusOk ? opened : manager.StartPlayback(honour);
}

TEST(ScriptTickTest, WaitsHonouredOnTheClock) {
  for (const uint32_t honour : {1u, 0u}) {
    RecordingFixture fx;
    WriteWhole(fx.Path("w.ksr"), ScriptBytes({u"<Events>", u"Wait: 0.5", u"int a = 1;",
                                              u"Wait: 0.5", u"int b = 2;"}));
    CountingManager manager;
    ASSERT_EQ(Play(manager, fx.Path("w.ksr"), honour), kStatusOk);
    // The first tick runs the wait line itself, which counts as a step and leaves 0.5 s pending as
    // 500 ms.
    ASSERT_EQ(manager.Tick(), kStatusOk);
    EXPECT_EQ(manager.steps, 1);
    EXPECT_EQ(manager.pendingWait, 500u);
    plat::AdvanceManualClock(499'000);
    ASSERT_EQ(manager.Tick(), kStatusOk);
    // Honoured waits hold the next step; without them every tick steps.
    EXPECT_EQ(manager.steps, honour ? 1 : 2) << honour;
    // This completes 499 + 1 = 500 ms, exactly the recorded wait, so the hold must end at equality
    // and not one millisecond later.
    plat::AdvanceManualClock(1'000);
    ASSERT_EQ(manager.Tick(), kStatusOk);
    EXPECT_EQ(manager.steps, honour ? 2 : 3) << honour;
  }
}

TEST(ScriptTickTest, StepStampWrapsInThirtyTwoBits) {
  RecordingFixture fx;
  WriteWhole(fx.Path("w.ksr"), ScriptBytes({u"<Events>", u"Wait: 0.5", u"int a = 1;"}));
  CountingManager manager;
  ASSERT_EQ(Play(manager, fx.Path("w.ksr"), 1), kStatusOk);
  ASSERT_EQ(manager.Tick(), kStatusOk);
  // A stamp 256 ms before the counter wraps: 400 ms later (past the wrap) the wait is not over.
  manager.stepStampMilliseconds = 0xFFFFFF00u;
  const uint32_t now = GetMilliseconds();
  // The target is computed in 32 bits: 0xFFFFFF00 + 400 wraps to 144, and subtracting now still
  // gives the forward distance modulo 2^32. Only then is it widened, because the product in
  // microseconds would overflow 32 bits.
  plat::AdvanceManualClock(static_cast<uint64_t>(0xFFFFFF00u + 400u - now) * 1000u);
  ASSERT_EQ(GetMilliseconds(), 0xFFFFFF00u + 400u);
  ASSERT_EQ(manager.Tick(), kStatusOk);
  EXPECT_EQ(manager.steps, 1);
  // Now 500 ms after the stamp, with the counter at 244. Comparing the raw values would go wrong
  // here; only the unsigned difference gives the elapsed time.
  plat::AdvanceManualClock(100'000);
  ASSERT_EQ(GetMilliseconds(), 0xFFFFFF00u + 500u);
  ASSERT_EQ(manager.Tick(), kStatusOk);
  EXPECT_EQ(manager.steps, 2);
}

TEST(ScriptTickTest, StillPenRepeatOnlyForToolsThatPaintWhenStill) {
  const struct {
    uint32_t paints;
    uint32_t skips;
    int repeats;
  } cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    RecordingFixture fx;
    StillTool tool(c.paints, c.skips);
    fx.engine.tool = &tool;
    WriteWhole(fx.Path("w.ksr"), ScriptBytes({u"<Events>", u"Wait: 0.5", u"int a = 1;"}));
    CountingManager manager;
    ASSERT_EQ(Play(manager, fx.Path("w.ksr"), 0), kStatusOk);
    ASSERT_EQ(manager.Tick(), kStatusOk);
    // Inside a played stroke, before the recorded wait has passed.
    manager.context.frame.current.blockId = 8;
    ASSERT_EQ(manager.Tick(), kStatusOk);
    EXPECT_EQ(manager.repeats, c.repeats) << c.paints << c.skips;
    // A tick that repeats a sample does so instead of stepping, so the count stays at 1. Otherwise
    // the wait, not honoured here, lets the second step run.
    EXPECT_EQ(manager.steps, c.repeats ? 1 : 2) << c.paints << c.skips;
  }
}

TEST(ScriptTickTest, FailingStepPausesOnce) {
  RecordingFixture fx;
  WriteWhole(fx.Path("w.ksr"), ScriptBytes({u"<Events>", u"Wait: 0", u"int a = 1;"}));
  CountingManager manager;
  ASSERT_EQ(Play(manager, fx.Path("w.ksr"), 0), kStatusOk);
  // Drops the messages sent while starting, so that the state list below holds the pause alone.
  fx.ui.messages.clear();
  manager.failStep = kStatusInvalidFile;
  EXPECT_EQ(manager.Tick(), kStatusInvalidFile);
  EXPECT_EQ(manager.GetState(), 4u);
  EXPECT_EQ(fx.ui.States(), std::vector<uint64_t>{4});
  // Paused: the tick does nothing more.
  EXPECT_EQ(manager.Tick(), kStatusOk);
  // failStep is still set, so a tick that stepped would have returned the error and raised the
  // count to 2.
  EXPECT_EQ(manager.steps, 1);
  EXPECT_EQ(fx.ui.States(), std::vector<uint64_t>{4});
  // The end of the script (4) is no failure for the backbone.
  manager.failStep = kStatusOk;
  ASSERT_EQ(manager.SetPaused(false), kStatusOk);
  // The bound of 10 ticks keeps a playback that never leaves state 3 from hanging the test.
  for (int i = 0; i < 10 && manager.GetState() == 3; ++i) EXPECT_EQ(manager.Tick(), kStatusOk);
  EXPECT_EQ(manager.GetState(), 5u);
}

// No script is opened: the state is forced directly, with a new manager for each value so that
// nothing carries over.
TEST(ScriptTickTest, IdleStatesDoNotStep) {
  for (const uint32_t state : {0u, 1u, 2u, 5u}) {
    RecordingFixture fx;
    CountingManager manager;
    manager.SetScriptState(state);
    EXPECT_EQ(manager.Tick(), kStatusOk);
    EXPECT_EQ(manager.steps, 0) << state;
    EXPECT_EQ(manager.annotations.IsAudioStopped(), 1u);
  }
}

}  // namespace
}  // namespace kvrec

namespace kvrec {
namespace {

class SizedTool final : public CToolBase {
 public:
  SizedTool() { toolId_ = 5; }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
};

std::string SettingsOf(CToolBase& tool) {
  gCMemFile out;
  EXPECT_EQ(tool.WriteSettings(&out), kStatusOk);
  // Built from pointer and length because the settings are binary and may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(out.GetData()),
                     static_cast<size_t>(out.GetSize()));
}

// Puts the manager in the position of having just collected a "Tool Data" block: a scope is
// pushed, the progress named and the bytes placed in binaryData before the read. Each call pushes
// a scope of its own.
gCStatus FeedToolData(CScriptManager& manager, const std::string& bytes) {
  EXPECT_EQ(manager.context.frame.PushScope(gCString()), kStatusOk);
  manager.BeginProgress(gCString(u"Tool Data"));
  EXPECT_TRUE(manager.binaryData.SetSize(bytes.size(), 0));
  std::copy(bytes.begin(), bytes.end(), manager.binaryData.GetData());
  return manager.ReadBinaryData();
}

TEST(ScriptToolDataTest, RecordedSizeScaledAndAbsentSizeKept) {
  SizedTool recorded;
  recorded.SetSize(0.8f);
  const std::string withSize = SettingsOf(recorded);
  // The same record with its common block cut before the size.
  std::string withoutSize = withSize.substr(0, 8 + 4);
  // Bytes 4 to 7 hold the common block's length, low byte first, and the block starts at byte 8.
  // Keeping 12 bytes leaves 4 of the block, so the length becomes 4.
  withoutSize[4] = 4;
  withoutSize[5] = withoutSize[6] = withoutSize[7] = 0;
  // Resumes after the original block: a length of 20 would continue at byte 28. Only the low
  // length byte is read, so the block must be shorter than 256 bytes; the unsigned cast keeps
  // values from 128 up from turning negative.
  withoutSize += withSize.substr(8 + static_cast<unsigned char>(withSize[4]));

  RecordingFixture fx;
  SizedTool current;
  fx.engine.tool = &current;
  fx.manager->playbackScaleX = 0.5f;
  fx.manager->playbackScaleY = 0.5f;
  current.SetSize(0.3f);
  ASSERT_EQ(FeedToolData(*fx.manager, withSize), kStatusOk);
  // The recorded 0.8 times the playback scale 0.5 gives 0.4, distinct from the 0.3 set beforehand.
  EXPECT_FLOAT_EQ(current.GetScaledSize(), 0.4f);
  EXPECT_EQ(fx.engine.Count(0xFF001102), 1);
  EXPECT_EQ(fx.ui.Count(0xFF001112), 1);

  current.SetSize(0.3f);
  ASSERT_EQ(FeedToolData(*fx.manager, withoutSize), kStatusOk);
  // With no size in the record the tool's own 0.3 stays, and is not scaled to 0.15 either.
  EXPECT_FLOAT_EQ(current.GetScaledSize(), 0.3f);

  fx.engine.tool = nullptr;
  EXPECT_EQ(FeedToolData(*fx.manager, withSize), kStatusBadParameter);
}

}  // namespace
}  // namespace kvrec
