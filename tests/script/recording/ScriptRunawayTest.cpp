// A script whose step cannot end (a function spinning for its value) in the script manager:
// the interface runs from inside it, the manager's own tick plays nothing meanwhile, another
// script cannot be loaded under it, and the strip's Pause, Resume and Stop take effect at the
// next unit, the runtime freed only once the step has returned.
#include <gtest/gtest.h>

#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace {

const std::vector<std::u16string> kSpinForValue = {
    u"<Events>",        u"int global_n = 0;",
    u"int spin() {",    u"  while (true) { global_n = global_n + 1; }",
    u"  return 1;",     u"}",
    u"int r = spin();", u"Wait: 0",
};

int RunawayGlobal(CScriptManager& m) {
  auto* n = dynamic_cast<CScriptVarDef::CIntVariable*>(
      FindScriptVariable(gCString(u"global_n"), m.Lookup()));
  return n != nullptr ? n->Value() : -1;
}

// The spinning script saved and started; steps give way on the wall clock.
void StartSpin(RecordingFixture& fx, gCString* text) {
  plat::SetManualClock(false);
  const std::string path = fx.Path("spin.ksr");
  WriteWhole(path, ScriptBytes(kSpinForValue));
  *text = PathOf(path);
  ASSERT_EQ(fx.manager->OpenForPlayback(text), kStatusOk);
  ASSERT_EQ(fx.manager->StartPlayback(0), kStatusOk);
}

TEST(ScriptRunaway, TheStripStopsAFunctionSpinningForItsValue) {
  RecordingFixture fx;
  gCString text;
  StartSpin(fx, &text);
  if (HasFatalFailure()) return;
  CScriptManager& m = *fx.manager;
  bool busy = false;
  gCStatus startAgain = kStatusOk, openAgain = kStatusOk, headerAgain = kStatusOk;
  uint32_t lineBefore = 0, lineAfter = 0;
  int spunAtStop = -1, framesAtStop = -1;
  fx.host.onInterface = [&](int run) {
    busy = m.IsBusy();
    if (run == 2) {
      // What a person may do while the interface runs: a tick, another script, a recording.
      lineBefore = m.currentLine;
      const int before = RunawayGlobal(m);
      EXPECT_EQ(m.Tick(), kStatusOk);
      EXPECT_EQ(RunawayGlobal(m), before) << "the tick played the script from inside its step";
      lineAfter = m.currentLine;
      startAgain = m.StartPlayback(0);
      openAgain = m.OpenForPlayback(&text);
      headerAgain = m.WriteScriptHeader(0);
    }
    if (run == 4) {
      spunAtStop = RunawayGlobal(m);
      EXPECT_EQ(m.Stop(), kStatusOk);  // the strip's Stop
      framesAtStop = m.context.frames.Count();
    }
    return true;
  };
  for (int i = 0; i < 50 && m.GetState() == kScriptPlaying; ++i) EXPECT_EQ(m.Tick(), kStatusOk);
  EXPECT_EQ(m.GetState(), kScriptLoaded);
  EXPECT_EQ(fx.host.interfaceRuns, 4);
  EXPECT_TRUE(busy);
  EXPECT_EQ(startAgain, kStatusBusy);
  EXPECT_EQ(openAgain, kStatusBusy);
  EXPECT_EQ(headerAgain, kStatusBusy);
  EXPECT_EQ(lineAfter, lineBefore);
  EXPECT_GT(spunAtStop, 0);
  // The call's frame stood while the interface ran; it went after the step.
  EXPECT_EQ(framesAtStop, 1);
  EXPECT_EQ(m.context.frames.Count(), 0);
  EXPECT_FALSE(m.IsBusy());
  EXPECT_TRUE(fx.BoxTexts().empty());
  const std::vector<uint64_t> states = fx.ui.States();
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[states.size() - 2], kScriptPlaying);
  EXPECT_EQ(states.back(), kScriptLoaded);
  // Played again from its start, it runs as before.
  EXPECT_EQ(m.StartPlayback(0), kStatusOk);
  fx.host.onInterface = [&](int) {
    (void)m.Stop();
    return true;
  };
  for (int i = 0; i < 50 && m.GetState() == kScriptPlaying; ++i) EXPECT_EQ(m.Tick(), kStatusOk);
  EXPECT_EQ(m.GetState(), kScriptLoaded);
}

TEST(ScriptRunaway, TheStripPausesAndResumesInsideTheCall) {
  RecordingFixture fx;
  gCString text;
  StartSpin(fx, &text);
  if (HasFatalFailure()) return;
  CScriptManager& m = *fx.manager;
  int atPause = -1, atResume = -1, atStop = -1;
  fx.host.onInterface = [&](int run) {
    if (run == 2) {
      EXPECT_EQ(m.SetPaused(true), kStatusOk);
    }
    if (run == 3) atPause = RunawayGlobal(m);
    if (run == 6) {
      atResume = RunawayGlobal(m);
      EXPECT_EQ(m.GetState(), kScriptPlaybackPaused);
      EXPECT_EQ(m.SetPaused(false), kStatusOk);
    }
    if (run == 9) {
      atStop = RunawayGlobal(m);
      (void)m.Stop();
    }
    return true;
  };
  for (int i = 0; i < 50 && m.GetState() == kScriptPlaying; ++i) EXPECT_EQ(m.Tick(), kStatusOk);
  EXPECT_EQ(atResume, atPause) << "the paused script ran on";
  EXPECT_GT(atStop, atResume);
  EXPECT_EQ(m.GetState(), kScriptLoaded);
  EXPECT_EQ(m.context.frames.Count(), 0);
  const std::vector<uint64_t> states = fx.ui.States();
  const std::vector<uint64_t> tail(states.end() - 4, states.end());
  EXPECT_EQ(tail, (std::vector<uint64_t>{kScriptPlaying, kScriptPlaybackPaused, kScriptPlaying,
                                         kScriptLoaded}));
}

}  // namespace
}  // namespace kvrec
