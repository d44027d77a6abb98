// A step's own time: the step the tick runs gives way after 50 ms between two units, and a
// step that cannot end (a function run for its value) lets the interface run from inside,
// holding where it stands while the script is paused or waits, and ending at once when the
// user stops it, its frames freed only after it has returned.
#include <gtest/gtest.h>

#include <vector>

#include "ScriptTestSupport.h"
#include "framework/shell/CTimer.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

// A manual clock that each line read moves on.
class StepClock {
 public:
  explicit StepClock(PlayedScript& script, uint64_t microsPerLine) {
    plat::SetManualClock(true, 1'000'000);
    TestScriptRuntime* runtime = &script.runtime;
    script.runtime.onRead = [microsPerLine, runtime](int read) {
      plat::AdvanceManualClock(microsPerLine);
      // A step that never gives way fails its test rather than hang it.
      if (read > 20000) runtime->state = 5;
    };
  }
  ~StepClock() { plat::SetManualClock(false); }
  StepClock(const StepClock&) = delete;
  StepClock& operator=(const StepClock&) = delete;
};

// A function that spins for ever, called for its value; what follows it never runs.
const std::vector<std::u16string> kSpinForValue = {
    u"int global_n = 0;", u"int r = 0;",
    u"int spin() {",      u"  while (true) { global_n = global_n + 1; }",
    u"  return 1;",       u"}",
    u"r = spin();",       u"r = r + 10;",
};

int GlobalN(PlayedScript& script) {
  auto* n = dynamic_cast<CScriptVarDef::CIntVariable*>(
      FindScriptVariable(gCString(u"global_n"), script.runtime.Lookup()));
  return n != nullptr ? n->Value() : -1;
}

TEST(ScriptStepTime, TheTicksStepGivesWayAfterFiftyMillisecondsAndGoesOnWhereItWas) {
  PlayedScript script({u"int i = 0;", u"while (i < 2000) { i = i + 1; }", u"i = i * 2;"});
  StepClock clock(script, 1'000);
  // A declaration ends its step; the loop's first step reads about 50 lines.
  ASSERT_EQ(script.runtime.PlayStep(), kStatusOk);
  ASSERT_EQ(script.runtime.linesRead, 1);
  ASSERT_EQ(script.runtime.PlayStep(), kStatusOk);
  EXPECT_EQ(script.runtime.state, 3u);
  EXPECT_GE(script.runtime.linesRead, 51);
  EXPECT_LE(script.runtime.linesRead, 53);
  const std::string partway = script.Value(u"i");
  EXPECT_NE(partway, "int 0");
  EXPECT_NE(partway, "int 2000");
  script.Play();
  EXPECT_EQ(script.Value(u"i"), "int 4000");
  EXPECT_GT(script.steps, 30);
  EXPECT_FALSE(script.Reported());
  // A top-level step never runs the interface from inside.
  EXPECT_EQ(script.runtime.interfaceRuns, 0);
}

TEST(ScriptStepTime, AFunctionSpinningForItsValueLetsTheInterfaceRunAndIsStoppedFromThere) {
  PlayedScript script(kSpinForValue);
  StepClock clock(script, 10'000);
  std::vector<uint32_t> runsAt;
  int framesWhenStopped = -1;
  bool busyInside = false;
  script.runtime.onInterface = [&](int run) {
    runsAt.push_back(GetMilliseconds());
    busyInside = script.runtime.IsBusy();
    if (run == 4) {
      script.runtime.UserStops();
      // Nothing is freed while the call's frames are on the stack.
      framesWhenStopped = script.runtime.context.frames.Count();
    }
    return true;
  };
  script.Play();
  EXPECT_EQ(script.runtime.state, 5u);
  EXPECT_EQ(script.runtime.interfaceRuns, 4);
  EXPECT_TRUE(busyInside);
  EXPECT_EQ(framesWhenStopped, 1);
  // Freed once the step returned; the statement after the call never ran.
  EXPECT_EQ(script.runtime.context.frames.Count(), 0);
  EXPECT_FALSE(script.runtime.IsBusy());
  EXPECT_EQ(script.Value(u"r"), "none");
  ASSERT_EQ(runsAt.size(), 4u);
  for (size_t i = 1; i < runsAt.size(); ++i) {
    EXPECT_GE(runsAt[i] - runsAt[i - 1], 50u) << i;
    EXPECT_LE(runsAt[i] - runsAt[i - 1], 60u) << i;
  }
  EXPECT_FALSE(script.Reported());
}

TEST(ScriptStepTime, APauseOrAnEscapeTapInsideAFunctionHoldsItWhereItStands) {
  for (const bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape ? "Escape" : "the strip's pause");
    plat::HeadlessBackend backend;
    plat::Backend* before = plat::ActiveBackend();
    plat::SetActiveBackend(&backend);
    PlayedScript script(kSpinForValue);
    StepClock clock(script, 10'000);
    int heldAt = -1;
    int resumedTo = -1;
    bool moved = false;
    uint32_t stateHeld = 0;
    script.runtime.onInterface = [&](int run) {
      if (run == 2) {
        if (byEscape) {
          backend.InjectKey(27, true);
          backend.InjectKey(27, false);
        } else {
          script.runtime.SetScriptState(4);
        }
      }
      if (run == 3) {
        heldAt = GlobalN(script);
        stateHeld = script.runtime.state;
      }
      if (run > 3 && run < 8) moved = moved || GlobalN(script) != heldAt;
      if (run == 8) {
        script.runtime.SetScriptState(3);
        script.runtime.ForgetEscapePresses();
      }
      if (run == 12) {
        resumedTo = GlobalN(script);
        script.runtime.UserStops();
      }
      return true;
    };
    script.Play();
    EXPECT_EQ(stateHeld, 4u);
    EXPECT_FALSE(moved) << "the paused script ran on";
    // Resumed, it went on inside the same call.
    EXPECT_GT(resumedTo, heldAt);
    EXPECT_EQ(script.runtime.interfaceRuns, 12);
    EXPECT_EQ(script.runtime.state, 5u);
    EXPECT_EQ(script.runtime.context.frames.Count(), 0);
    plat::SetActiveBackend(before);
  }
}

TEST(ScriptStepTime, AWaitInsideAFunctionIsHeldUntilThePaneEndsIt) {
  PlayedScript script({u"int global_n = 1;", u"int r = 0;", u"int ask() {",
                       u"  InputBox(\"How many? $$global_n\");", u"  return global_n * 2;", u"}",
                       u"r = ask();", u"r = r + 1;"});
  StepClock clock(script, 1'000);
  uint32_t stateWhileAsked = 0;
  script.runtime.onInterface = [&](int run) {
    if (run == 1) stateWhileAsked = script.runtime.state;
    if (run == 3) {
      // The pane writes the answer and puts the saved state back.
      auto* n = dynamic_cast<CScriptVarDef::CIntVariable*>(
          FindScriptVariable(gCString(u"global_n"), script.runtime.Lookup()));
      if (n) n->SetValue(21);
      script.runtime.SetScriptState(script.runtime.savedState);
    }
    return true;
  };
  script.Play();
  EXPECT_EQ(stateWhileAsked, 6u);
  EXPECT_EQ(script.Count("ShowScriptInputPane How many? $$global_n global_n"), 1);
  EXPECT_EQ(script.Value(u"r"), "int 43");
  EXPECT_FALSE(script.Reported());
}

TEST(ScriptStepTime, WithoutAnInterfaceAPauseInsideAFunctionStopsTheScript) {
  PlayedScript script(kSpinForValue);
  StepClock clock(script, 10'000);
  script.runtime.onRead = [&script](int read) {
    plat::AdvanceManualClock(10'000);
    if (read == 40) script.runtime.escapeDown = true;
  };
  script.Play();
  EXPECT_EQ(script.runtime.state, 5u);
  EXPECT_EQ(script.Count("StopScript"), 1);
  EXPECT_EQ(script.runtime.context.frames.Count(), 0);
  EXPECT_FALSE(script.runtime.IsBusy());
  EXPECT_LT(script.runtime.linesRead, 45);
}

}  // namespace
