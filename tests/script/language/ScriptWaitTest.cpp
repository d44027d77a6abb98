/*
 * Feeds single wait lines to ReadWaitLine and checks the status, the pending wait in milliseconds
 * and the text left in lineRest. The second test puts its own target in the UI's place and checks
 * which waits are announced to it, in seconds. Each case gets a fresh runtime, so no wait or
 * variable carries over to the next.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace {

// Keeps the seconds of every long-wait message it gets.
class WaitInterface : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    // The parameter carries the address of a float, so the value itself is copied out during the
    // call.
    if (id == 0xFF001169) seconds.push_back(*reinterpret_cast<float*>(static_cast<uintptr_t>(b)));
    return 1;
  }
  std::vector<float> seconds;
};

TEST(ScriptWait, SetsThePendingWaitAndLeavesTheRest) {
  const struct {
    std::u16string line;
    gCStatus status;
    uint32_t wait;
    std::u16string rest;
  } cases[] = {
      {u"Wait: 1.5", 0, 1500, u""},
      {u"Wait: 2:3.25\tEvType: Command", 0, 123250, u"EvType: Command"},
      {u"Wait: 0.0004", 0, 0, u""},
      {u"Wait: 0.0005 x", 0, 1, u"x"},
      {u"Wait: (0.5)", 0, 500, u""},
      {u"Wait: (pause * 2) next", 0, 3000, u"next"},
      {u"Wait: 1.5 a:b", 0, 1500, u"a:b"},
      {u"Wait: soon", 0, 0, u""},
      {u"Wait: -2", 0, 0, u""},
      {u"Wait: (nothing)", kStatusBadParameter, 0, u"(nothing)"},
  };
  for (const auto& c : cases) {
    ScriptFixture fixture;
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kReal, u"pause = 1.5"), 0u);
    TestScriptRuntime& runtime = fixture.runtime;
    // No case expects 77, so a line that left the old wait standing would fail: "Wait: soon" has
    // to set 0.
    runtime.pendingWait = 77;
    const gCString line(c.line.c_str());
    runtime.SetCurrentLine(line);
    EXPECT_EQ(runtime.ReadWaitLine(), c.status) << Narrow(c.line);
    // A number before a colon counts sixty seconds, so 2:3.25 is 123.25 s or 123250. Half a
    // millisecond rounds up: 0.0005 gives 1 and 0.0004 gives 0.
    EXPECT_EQ(runtime.pendingWait, c.wait) << Narrow(c.line);
    if (c.status == 0) {
      EXPECT_EQ(
          std::u16string(runtime.lineRest.Data(), static_cast<size_t>(runtime.lineRest.Length())),
          c.rest)
          << Narrow(c.line);
    }
  }
}

TEST(ScriptWait, LongWaitsAreToldWhenWaitsAreHonoured) {
  const struct {
    const char16_t* line;
    uint32_t honour;
    std::vector<float> posted;
  } cases[] = {
      {u"Wait: 4", 1, {}},
      {u"Wait: 4.001", 1, {4.001f}},
      {u"Wait: 1:0", 1, {60.0f}},
      {u"Wait: 10", 0, {}},
  };
  WaitInterface ui;
  SetUICommandTarget(&ui);
  for (const auto& c : cases) {
    ui.seconds.clear();
    TestScriptRuntime runtime;
    runtime.honourWaits = c.honour;
    runtime.SetCurrentLine(gCString(c.line));
    EXPECT_EQ(runtime.ReadWaitLine(), 0u);
    EXPECT_EQ(ui.seconds, c.posted) << Narrow(c.line);
  }
  // The target is a local of this test, so it is taken back before it goes out of scope.
  SetUICommandTarget(nullptr);
}

}  // namespace
