/*
 * Plays strokes on a probe tool that notes its quads and pressures, and checks what the release or
 * the end of a replay leaves: closing quads, paint in the cells, the stroke count, the generator's
 * seed and cleared stroke state. A test builds a stand and a tool, presses with Down or Stroke,
 * and finishes with Up, PenUp or ReplayEnd. Stroke leaves the pen down, so quads and transit tiles
 * can be looked at before the finish changes them. The script sink and the colour sampler are set
 * through free functions, outside the stand, so tests that replace them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PenProbe.h"
#include "ToolBench.h"
#include "engine/cells/CloneSource.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"

namespace {

using penprobe::At;
using penprobe::CPenProbe;
using penprobe::HookScope;

using FinishStand = penprobe::ProbeStand;

TEST(StrokeFinish, ATapLaysOnlyTheEndQuadAtThePeakPressure) {
  // The result must not depend on whether the tool suppresses still steps: a tap has no way to
  // step along, so its one quad comes from the end alone.
  for (const uint32_t suppress : {0u, 1u}) {
    FinishStand s;
    CPenProbe tool;
    tool.spacing = 2.0f;
    tool.suppress = suppress;
    // Pressed at 0.4 and released at 0.7, so a quad laid at the pressure of the press would show
    // as 0.4 below.
    ASSERT_EQ(s.Down(tool, At(20.0f, 20.0f, 0.4f)), kStatusOk);
    ASSERT_EQ(s.Up(tool, At(20.0f, 20.0f, 0.7f)), kStatusOk);
    ASSERT_EQ(tool.quads.size(), 1u);
    EXPECT_EQ(tool.quads[0].phase, kPhaseTap);
    EXPECT_FLOAT_EQ(tool.pressures[0], 0.7f);
    // The finish lets go of the stroke: inactive, no canvas held and no samples left over for the
    // next press.
    EXPECT_EQ(tool.GetStrokeActive(), 0u);
    EXPECT_EQ(tool.GetCanvas(), nullptr);
    EXPECT_EQ(tool.GetPendingSampleCount(), 0);
  }
}

TEST(StrokeFinish, AMovedStrokeEndsWithTheTailAndTheEndQuad) {
  FinishStand s;
  CPenProbe tool;
  tool.spacing = 2.0f;
  ASSERT_EQ(s.Stroke(tool, 8), kStatusOk);
  // The count before the release splits the quads: those from index `during` on were laid by Up.
  const size_t during = tool.quads.size();
  ASSERT_GT(during, 2u);
  ASSERT_EQ(s.Up(tool, At(s.LastX(8), 40.0f)), kStatusOk);
  // At least three more quads: one or more steps over the samples still pending, then the tail and
  // the end quad.
  ASSERT_GT(tool.quads.size(), during + 2);
  EXPECT_EQ(tool.quads.front().phase, kPhaseStart);
  EXPECT_EQ(tool.quads.back().phase, kPhaseEnd);
  // The bound is written k + 1 < size rather than k < size - 1, so the unsigned size cannot wrap
  // below zero.
  for (size_t k = 1; k + 1 < tool.quads.size(); ++k)
    EXPECT_EQ(tool.quads[k].phase, kPhaseMiddle) << k;
  // The last head stands within a step of the pen's last sample.
  EXPECT_NEAR(tool.quads.back().head.x, s.LastX(8), 2.5f);
  // One segment per quad holds here because the line is straight: no corner lays two quads and no
  // turn of the head splits a step into several.
  EXPECT_EQ(tool.GetSegmentCount(), static_cast<int32_t>(tool.quads.size()));
}

// Under load the pointer's moves arrive few and far apart: a drag can end before its first
// step was taken. The release then steps everything the moves brought, not just the end.
TEST(StrokeFinish, AReleaseBeforeAnyStepCoversTheWholeDrag) {
  // A step needs four pending samples, so the press and at most two moves leave the whole drag
  // unstepped until the release.
  struct Case {
    std::vector<float> moves;  // x of each move along y = 40, the press at x = 10
    float release;
  };
  // The cases run from two samples in all (10, then 130) to four (10, 70, 130, 250). The last one
  // repeats its final point, so the stretch into the release has no length.
  const Case cases[] = {
      {{}, 130.0f},                // the press, then the release far off
      {{130.0f}, 250.0f},          // one move
      {{70.0f, 130.0f}, 250.0f},   // two moves
      {{130.0f, 250.0f}, 250.0f},  // released where the last move was
  };
  for (const Case& c : cases) {
    FinishStand s;
    CPenProbe tool;
    tool.spacing = 2.0f;
    ASSERT_EQ(s.Down(tool, At(10.0f, 40.0f)), kStatusOk);
    // A third move would already step.
    for (const float x : c.moves) ASSERT_EQ(s.Move(tool, At(x, 40.0f)), kStatusOk);
    // If a step had already been taken, the case would test the ordinary tail of a stroke instead
    // of a release that has everything still to walk.
    ASSERT_EQ(tool.GetSegmentCount(), 0) << "no step before the release";
    ASSERT_EQ(s.Up(tool, At(c.release, 40.0f)), kStatusOk);
    ASSERT_GT(tool.quads.size(), 2u) << c.moves.size() << " moves";
    EXPECT_EQ(tool.quads.front().phase, kPhaseStart);
    EXPECT_EQ(tool.quads.back().phase, kPhaseEnd);
    // Both ends are pinned: a release that stepped only its last stretch would put the first head
    // far from x = 10.
    EXPECT_NEAR(tool.quads.front().head.x, 10.0f, 2.5f);
    EXPECT_NEAR(tool.quads.back().head.x, c.release, 2.5f) << c.moves.size() << " moves";
    // Step by step along the whole way: no gap wider than a few spacings.
    for (size_t k = 1; k < tool.quads.size(); ++k)
      EXPECT_LT(std::fabs(tool.quads[k].head.x - tool.quads[k - 1].head.x), 6.0f)
          << c.moves.size() << " moves, quad " << k;
  }
}

TEST(StrokeFinish, TheOilBrushFadesOverTheLastSteps) {
  // The second pass is the control: with fullEnd at 1 the same release must keep the held pressure
  // to its last quad.
  for (const float fullEnd : {0.0f, 1.0f}) {
    FinishStand s;
    CPenProbe tool(kToolOilPaint);
    tool.spacing = 2.0f;
    tool.fullEnd = fullEnd;
    ASSERT_EQ(s.Stroke(tool, 8), kStatusOk);
    // Up appends to the same lists, so this index marks where the pressures of the release begin.
    const size_t during = tool.quads.size();
    // The pen lifts beyond the last sample taken: the stretch to it fades.
    ASSERT_EQ(s.Up(tool, At(s.LastX(8) + 6.0f, 40.0f)), kStatusOk);
    // The factors 0.95, 0.95 x 0.99995, ... on the held pressure 0.5, each quad one further.
    std::vector<float> faded(tool.pressures.begin() + static_cast<std::ptrdiff_t>(during),
                             tool.pressures.end());
    // More than three also keeps faded.size() - 2 below from wrapping, since the size is unsigned.
    ASSERT_GT(faded.size(), 3u);
    if (fullEnd != 0.0f) {
      for (const float p : faded) EXPECT_FLOAT_EQ(p, 0.5f);
      continue;
    }
    // The release first steps what the earlier samples left, still at full pressure. 0.5 is exact
    // in binary, so comparing with == finds the first faded quad reliably.
    size_t first = 0;
    while (first < faded.size() && faded[first] == 0.5f) ++first;
    // At least three faded quads remain: one stepped, then the tail and the end.
    ASSERT_LT(first + 2, faded.size());
    float m = 0.95f;
    // The factor shrinks by itself, faster each time: 0.95, then 0.95 x (0.95 + 0.04995) =
    // 0.9499525, then that x 0.9999025 = about 0.94986. The last two quads are left to the checks
    // after the loop.
    for (size_t k = first; k < faded.size() - 2; ++k) {
      EXPECT_FLOAT_EQ(faded[k], 0.5f * m) << k;
      m *= m + 0.04995f;
    }
    // The tail and end quads go on with 0.0499.
    EXPECT_FLOAT_EQ(faded[faded.size() - 2], 0.5f * m);
    // m already holds the tail's factor when the loop ends, so it is advanced once more, with the
    // other constant, only for the end quad.
    m *= m + 0.0499f;
    EXPECT_FLOAT_EQ(faded.back(), 0.5f * m);
  }
}

// The first faded step has 0.105 x 0.95 = 0.09975, just under the limit, so the stepping stops
// after it although much of the way is left.
TEST(StrokeFinish, AFadeBelowOneTenthEndsTheStepping) {
  // Quads laid by the release, indexed by fullEnd: [0] with the fade, [1] without it.
  size_t after[2] = {0, 0};
  for (const int32_t fullEnd : {0, 1}) {
    FinishStand s;
    CPenProbe tool(kToolOilPaint);
    // From the last move at x = 34 to the release at 46 there is room for 12 / 0.5 = 24 steps, so
    // a walk cut short clearly differs from a full one.
    tool.spacing = 0.5f;
    tool.fullEnd = static_cast<float>(fullEnd);
    // Faded once, 0.105 falls under 0.1.
    ASSERT_EQ(s.Down(tool, At(10.0f, 40.0f, 0.105f)), kStatusOk);
    for (int32_t k = 1; k < 5; ++k)
      ASSERT_EQ(s.Move(tool, At(10.0f + 6.0f * static_cast<float>(k), 40.0f, 0.105f)), kStatusOk);
    const size_t during = tool.quads.size();
    ASSERT_EQ(s.Up(tool, At(46.0f, 40.0f, 0.105f)), kStatusOk);
    after[fullEnd] = tool.quads.size() - during;
    const std::vector<float>& p = tool.pressures;
    // Three quads are the least a release can add here, which keeps p.size() - 3 inside those it
    // laid.
    ASSERT_GE(p.size(), during + 3);
    if (fullEnd == 0) {
      // The step that fell under 0.1 was the last one stepped; the tail and end follow.
      EXPECT_LT(p[p.size() - 3], 0.1f);
      // k + 3 < size leaves out the step that fell under the limit, the tail and the end, so what
      // is checked are release steps before the cut.
      for (size_t k = during; k + 3 < p.size(); ++k) EXPECT_GE(p[k], 0.1f) << k;
    }
  }
  EXPECT_LT(after[0], after[1]) << "the fade cut the stepping short";
}

// The count goes from the largest int32_t to 0, not to a negative number, and the generator is
// seeded from the new count.
TEST(StrokeFinish, TheStrokeCountWrapsAndReseedsTheGenerator) {
  FinishStand s;
  CPenProbe tool;
  ASSERT_EQ(tool.SetStrokeCount(2147483647), kStatusOk);
  (void)tool.Random().Next();
  ASSERT_EQ(s.Down(tool, At(20.0f, 20.0f)), kStatusOk);
  ASSERT_EQ(s.Up(tool, At(20.0f, 20.0f)), kStatusOk);
  EXPECT_EQ(tool.GetStrokeCount(), 0);
  // Next() moved the generator before the stroke, so zeros in both words come from the reseeding
  // and not from an untouched state.
  EXPECT_EQ(tool.Random().a, 0u);
  EXPECT_EQ(tool.Random().b, 0u);
  ASSERT_EQ(s.Down(tool, At(20.0f, 20.0f)), kStatusOk);
  ASSERT_EQ(s.Up(tool, At(20.0f, 20.0f)), kStatusOk);
  EXPECT_EQ(tool.GetStrokeCount(), 1);
  EXPECT_EQ(tool.Random().a, 1u);
  // A tap sets the stroke length to 10000 when it lays its quad, so zero here shows that the
  // finish cleared it.
  EXPECT_EQ(tool.GetStrokeLength(), 0.0f);
}

TEST(StrokeFinish, CoverageIsCommittedOnceInTheColourAndNeverByAClone) {
  // Index 0 is the tool itself; index 1 stands for a copy, which must leave the shared coverage in
  // transit.
  for (const uint32_t clone : {0u, 1u}) {
    FinishStand s;
    s.bench.Fakes().engine.colour = CColourValue{0.2f, 0.4f, 0.6f};
    s.bench.Fakes().engine.metallic = 0.5f;
    CPenProbe tool;
    tool.spacing = 2.0f;
    tool.transit = true;
    tool.SetCloneIndex(clone);
    ASSERT_EQ(s.Stroke(tool, 6), kStatusOk);
    ASSERT_TRUE(s.bench.Cells().HasTransitTiles());
    ASSERT_EQ(s.Up(tool, At(s.LastX(6), 40.0f)), kStatusOk);
    EXPECT_EQ(s.bench.Cells().HasTransitTiles(), clone != 0) << "clone " << clone;
    // Truncating the head's x gives the cell that holds it, and the stroke runs along y = 40. The
    // third quad lies well inside the painted stretch.
    const PaintCell cell = s.bench.CellAt(static_cast<int32_t>(tool.quads[2].head.x), 40);
    if (clone == 0) {
      // Scaled by 255, 0.2, 0.4 and 0.6 give 51, 102 and 153, which are 0x33, 0x66 and 0x99. The
      // mask drops the top byte.
      EXPECT_EQ(cell.colour & 0xFFFFFFu, 0x336699u);
      // 0.5 x 255 = 127.5 ends up as 127, so the metallic value is not rounded up.
      EXPECT_EQ(cell.metallic, 127u);
    } else {
      // An empty cell proves that the copy laid nothing, not merely that its coverage is still
      // there.
      EXPECT_EQ(cell.colour, 0u);
    }
  }
}

TEST(StrokeFinish, SettingsChangedIsSentOnlyAfterAWheelChange) {
  for (const bool wheel : {false, true}) {
    FinishStand s;
    CPenProbe tool;
    // The wheel list is set in both passes, so having one is not enough to send the message: a
    // value must have been applied through it.
    const ToolModifier wheelList[] = {{kPropWeight, 1.0f}};
    ASSERT_EQ(tool.SetModifierList(kModifiersWheel, wheelList, 1), kStatusOk);
    ASSERT_EQ(s.Down(tool, At(20.0f, 20.0f)), kStatusOk);
    if (wheel) tool.ApplyLivePenValue(0.5f);
    auto& engine = s.bench.Fakes().engineTarget;
    EXPECT_EQ(engine.Count(kMsgToolSettingsChanged), 0) << "not while the stroke runs";
    ASSERT_EQ(s.Up(tool, At(20.0f, 20.0f)), kStatusOk);
    EXPECT_EQ(engine.Count(kMsgToolSettingsChanged), wheel ? 1 : 0);
    // The pending mark is down in both passes, so the change is not announced again by a later
    // finish.
    EXPECT_EQ(tool.GetEngineChangePending(), 0u);
  }
}

TEST(StrokeFinish, ALockedLayerRefusesTheStrokeAndLeavesTheTool) {
  // Either lock alone must refuse the stroke: the paint lock in the first pass, the lock of
  // everything in the second.
  for (const int32_t lock : {0, 1}) {
    FinishStand s;
    CPenProbe tool;
    // A whole tap first gives the tool a newest sample and a peak pressure, so there is something
    // a refused event could wrongly overwrite.
    ASSERT_EQ(s.Down(tool, At(20.0f, 20.0f, 0.3f)), kStatusOk);
    ASSERT_EQ(s.Up(tool, At(20.0f, 20.0f, 0.3f)), kStatusOk);
    const StrokeSample newest = tool.GetNewestSample();
    const int32_t pending = tool.GetPendingSampleCount();
    const float peak = tool.GetPeakPressure();
    if (lock == 0)
      s.bench.Layer().SetPaintLocked(1);
    else
      s.bench.Layer().SetLockAll(1);
    auto& ui = s.bench.Fakes().ui;
    // Both place and pressure differ from the tap's (60 against 20, 0.9 against 0.3), so a leak
    // into the sample or the peak would show.
    PenState pen = At(60.0f, 60.0f, 0.9f);
    EXPECT_EQ(tool.PenDown(s.canvas(), s.target(), &pen), kStatusOk) << "the interface's answer";
    EXPECT_EQ(tool.ReplayMove(s.canvas(), s.target(), &pen, 1), kStatusOk);
    EXPECT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
    // One message from each of the three entry points. The lock is checked in the replay calls
    // too, not only at the press.
    EXPECT_EQ(ui.Count(kMsgLayerLocked), 3);
    EXPECT_EQ(tool.GetStrokeActive(), 0u);
    EXPECT_EQ(tool.GetNewestSample().pen.x, newest.pen.x);
    EXPECT_EQ(tool.GetPendingSampleCount(), pending);
    EXPECT_EQ(tool.GetPeakPressure(), peak);
    EXPECT_EQ(tool.GetCanvas(), nullptr);
  }
}

TEST(StrokeFinish, AReplayedMoveWithinAUnitIsIgnoredUnlessTheToolPaintsStill) {
  struct Case {
    const char* name;
    uint32_t testMove;
    uint32_t fine;
    bool taken;
  };
  const Case cases[] = {
      {"tested", 1, 0, false}, {"not tested", 0, 0, true}, {"a still-painting tool", 1, 1, true}};
  for (const Case& c : cases) {
    FinishStand s;
    CPenProbe tool;
    tool.fine = c.fine;
    ASSERT_EQ(s.Down(tool, At(20.0f, 20.0f)), kStatusOk);
    // 0.7 on both axes is about 0.99 in a straight line, so the move is within a unit whether
    // measured by axis or by distance.
    PenState pen = At(20.7f, 20.7f);
    EXPECT_EQ(tool.ReplayMove(s.canvas(), s.target(), &pen, c.testMove), kStatusOk) << c.name;
    EXPECT_EQ(tool.GetPendingSampleCount(), c.taken ? 2 : 1) << c.name;
    EXPECT_EQ(tool.GetNewestSample().pen.x, c.taken ? 20.7f : 20.0f) << c.name;
    // The move is counted even when its sample is ignored; only the queue and the newest sample
    // tell the cases apart.
    EXPECT_EQ(tool.GetPenMoveCount(), 1u) << c.name;
  }
}

TEST(StrokeFinish, ReplayEndStepsAndFinishesARecordedStroke) {
  FinishStand s;
  CPenProbe tool;
  tool.spacing = 2.0f;
  tool.transit = true;
  ASSERT_EQ(s.Down(tool, At(10.0f, 40.0f)), kStatusOk);
  for (int32_t k = 1; k < 6; ++k) {
    PenState pen = At(10.0f + 6.0f * static_cast<float>(k), 40.0f);
    // Queues without stepping: six samples are pending after the loop, where pen moves would have
    // stepped from the fourth on.
    ASSERT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
  }
  ASSERT_EQ(tool.GetSegmentCount(), 0);
  // The same place as the last queued sample, 10 + 6 x 5 = 40, so the quads come from the queue
  // and not from a further stretch.
  PenState last = At(40.0f, 40.0f);
  ASSERT_EQ(tool.ReplayEnd(s.canvas(), s.target(), &last), kStatusOk);
  ASSERT_GT(tool.quads.size(), 6u);
  EXPECT_EQ(tool.quads.front().phase, kPhaseStart);
  EXPECT_EQ(tool.quads.back().phase, kPhaseEnd);
  // ReplayEnd does the finish as well: the coverage is laid down and the count raised without a
  // PenUp.
  EXPECT_FALSE(s.bench.Cells().HasTransitTiles());
  EXPECT_EQ(tool.GetStrokeCount(), 1);
  EXPECT_EQ(tool.GetStrokeActive(), 0u);
  EXPECT_EQ(tool.GetPendingSampleCount(), 0);
}

// A failing end used to skip the finish: its coverage stayed in transit and the next stroke laid
// it in that stroke's colour.
TEST(StrokeFinish, AFailedEndStillCommitsTheStrokeOnce) {
  for (const bool replayEnd : {false, true}) {
    FinishStand s;
    s.bench.Fakes().engine.colour = CColourValue{1.0f, 0.0f, 0.0f};
    CPenProbe tool;
    tool.spacing = 2.0f;
    tool.transit = true;
    ASSERT_EQ(s.Stroke(tool, 6), kStatusOk);
    ASSERT_TRUE(s.bench.Cells().HasTransitTiles());
    // Quads already laid stay good and the next one fails, so the error strikes in the end steps
    // with coverage in transit.
    tool.failFrom = static_cast<int32_t>(tool.quads.size());
    PenState last = At(s.LastX(6), 40.0f);
    const gCStatus status = replayEnd ? tool.ReplayEnd(s.canvas(), s.target(), &last)
                                      : tool.PenUp(s.canvas(), s.target(), &last);
    // The error of the end steps is still what the caller gets; the finish that follows does not
    // hide it.
    EXPECT_EQ(status, kStatusNoMemory);
    EXPECT_FALSE(s.bench.Cells().HasTransitTiles());
    EXPECT_EQ(tool.GetStrokeCount(), 1);
    EXPECT_EQ(tool.GetStrokeActive(), 0u);
    // The second quad was laid before the failure, so its cell must hold the stroke's own red.
    const PaintCell cell = s.bench.CellAt(static_cast<int32_t>(tool.quads[1].head.x), 40);
    EXPECT_EQ(cell.colour & 0xFFFFFFu, 0xFF0000u);
  }
}

TEST(StrokeFinish, SamplesThatAreNotNumbersAreDropped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* field;
    // Puts the bad value into one field and leaves the others valid, so each check of a field is
    // tested alone.
    void (*spoil)(PenState*, float);
  };
  const Case cases[] = {
      {"x", [](PenState* p, float v) { p->x = v; }},
      {"y", [](PenState* p, float v) { p->y = v; }},
      {"pressure", [](PenState* p, float v) { p->pressure = v; }},
      {"tilt", [](PenState* p, float v) { p->tilt = v; }},
      {"azimuth", [](PenState* p, float v) { p->azimuth = v; }},
      {"twist", [](PenState* p, float v) { p->twist = v; }},
      {"tangent", [](PenState* p, float v) { p->tangentPressure = v; }},
  };
  for (const Case& c : cases) {
    for (const float bad : {nan, inf}) {
      FinishStand s;
      CPenProbe tool;
      tool.spacing = 2.0f;
      PenState spoilt = At(30.0f, 40.0f);
      c.spoil(&spoilt, bad);
      // A bad press is refused with an error and starts nothing, while the bad moves below are
      // dropped and still answer kStatusOk.
      EXPECT_EQ(tool.PenDown(s.canvas(), s.target(), &spoilt), kStatusBadParameter) << c.field;
      EXPECT_EQ(tool.GetStrokeActive(), 0u) << c.field;
      ASSERT_EQ(s.Stroke(tool, 5), kStatusOk);
      const int32_t pending = tool.GetPendingSampleCount();
      const StrokeSample newest = tool.GetNewestSample();
      // A fresh copy for each call, so nothing one call might write to the sample reaches the
      // next.
      PenState pen = spoilt;
      EXPECT_EQ(tool.PenMove(s.canvas(), s.target(), &pen, 1), kStatusOk) << c.field;
      pen = spoilt;
      EXPECT_EQ(tool.ReplayMove(s.canvas(), s.target(), &pen, 0), kStatusOk) << c.field;
      pen = spoilt;
      EXPECT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk) << c.field;
      pen = spoilt;
      EXPECT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk) << c.field;
      EXPECT_EQ(tool.GetPendingSampleCount(), pending) << c.field;
      EXPECT_EQ(tool.GetNewestSample().pen.x, newest.pen.x) << c.field;
      // A spoilt last sample ends the stroke at the newest one.
      pen = spoilt;
      EXPECT_EQ(tool.PenUp(s.canvas(), s.target(), &pen), kStatusOk) << c.field;
      // One NaN or infinity taken into the queue would spread through the curve into the edges of
      // later quads.
      for (const penprobe::Quad& q : tool.quads)
        for (const float v : q.e) ASSERT_TRUE(std::isfinite(v)) << c.field;
      EXPECT_NEAR(tool.quads.back().head.x, newest.pen.x, 2.5f) << c.field;
    }
  }
}

// Near 1e30 neighbouring floats lie far more than a spacing of 2 apart, so adding a step no longer
// moves a point. The walk has to end by a rule of its own; otherwise these calls would not return.
TEST(StrokeFinish, AFarJumpOfAStillPaintingToolEndsItsWalk) {
  FinishStand s;
  CPenProbe tool;
  tool.fine = 1;
  tool.spacing = 2.0f;
  ASSERT_EQ(s.Stroke(tool, 5), kStatusOk);
  EXPECT_EQ(s.Move(tool, At(1e30f, 40.0f)), kStatusOk);
  EXPECT_EQ(s.Move(tool, At(1e30f, 46.0f)), kStatusOk);
  EXPECT_EQ(s.Up(tool, At(1e30f, 46.0f)), kStatusOk);
  // Only NaN is ruled out. Infinite edges are allowed, since squaring 1e30 already overflows a
  // float.
  for (const penprobe::Quad& q : tool.quads)
    for (const float v : q.e) EXPECT_FALSE(std::isnan(v));
}

TEST(StrokeFinish, OwnStrokesAreRecordedWhileAScriptRecords) {
  struct Case {
    const char* name;
    uint32_t recording;
    uint32_t clone;
    uint32_t kind;
    bool recorded;
  };
  // Each refused case changes a single condition from the first one, so recording, clone index and
  // canvas kind are shown to matter separately.
  const Case cases[] = {{"recording", 1, 0, kCanvasDocument, true},
                        {"not recording", 0, 0, kCanvasDocument, false},
                        {"a clone", 1, 1, kCanvasDocument, false},
                        {"a preview", 1, 0, kCanvasPreview, false}};
  for (const Case& c : cases) {
    FinishStand s;
    penprobe::CStrokeSink sink;
    SetToolScriptSink(&sink);
    sink.recording = c.recording;
    s.canvas()->SetCanvasKind(c.kind);
    CPenProbe tool;
    tool.SetCloneIndex(c.clone);
    ASSERT_EQ(tool.SetStrokeCount(4), kStatusOk);
    // A seed other than zero lets the check of randoms[0] tell the generator's two words apart.
    tool.Random().Seed(4);
    ASSERT_EQ(s.Stroke(tool, 4), kStatusOk);
    ASSERT_EQ(s.Up(tool, At(s.LastX(4), 40.0f)), kStatusOk);
    // The stand's script fake takes over again before the checks on the sink, which can leave the
    // test early, because sink lives only for this pass.
    SetToolScriptSink(&s.bench.Fakes().script);
    ASSERT_EQ(sink.downs.size(), c.recorded ? 1u : 0u) << c.name;
    // Stroke(tool, 4) is one press and three moves. The press is noted as a down and the release
    // as an end, which leaves three samples.
    ASSERT_EQ(sink.samples.size(), c.recorded ? 3u : 0u) << c.name;
    ASSERT_EQ(sink.ends.size(), c.recorded ? 1u : 0u) << c.name;
    if (!c.recorded) continue;
    EXPECT_EQ(sink.downs[0].x, 10.0f);
    EXPECT_EQ(sink.windows[0], 3);
    EXPECT_EQ(sink.randoms[0], 0u) << "the generator's second word first";
    EXPECT_EQ(sink.samples[2].x, s.LastX(4));
    EXPECT_EQ(sink.ends[0].x, s.LastX(4));
  }
}

TEST(StrokeFinish, AStrokeRecordResetsToItsDocumentedStart) {
  CStrokeRecord record;
  CPenProbe tool;
  // The tool and the record both hold 7, so the record has it before the reset whether or not the
  // fill copies the range.
  tool.PreviousState().grainRange[0] = 7;
  record.previousState.grainRange[0] = 7;
  tool.FillStrokeRecord(&record, StrokeSample{});
  // A filled window makes the zero count after the reset mean something.
  ASSERT_EQ(record.stepWindow.Count(), 3);
  CToolBase::ResetStrokeRecord(&record);
  EXPECT_EQ(record.down.pen.x, -1e20f);
  EXPECT_EQ(record.down.pen.y, -1e20f);
  EXPECT_EQ(record.down.pen.pressure, 1.0f);
  EXPECT_EQ(record.stepWindow.Count(), 0);
  EXPECT_EQ(record.tool, nullptr);
  EXPECT_EQ(record.random[0], 0xFFFFFFFFu);
  EXPECT_EQ(record.random[1], 0xFFFFFFFFu);
  EXPECT_EQ(record.flag, 1u);
  EXPECT_EQ(record.currentState.corners[0], 0.0f);
  EXPECT_EQ(record.previousState.grainRange[0], 7) << "grain ranges stay";
}

TEST(StrokeFinish, StrokeStateSurvivesAPreviewStroke) {
  FinishStand s;
  CPenProbe tool;
  tool.spacing = 2.0f;
  tool.SetTravelDistance(1234);
  ASSERT_EQ(tool.SetStrokeCount(9), kStatusOk);
  // The stroke is left unfinished, so the state saved next is that of a pen still down, with
  // samples, step position and travel in progress.
  ASSERT_EQ(s.Stroke(tool, 6), kStatusOk);
  ToolStrokeState saved;
  tool.SaveStrokeState(&saved);
  tool.ResetStrokeState();
  EXPECT_EQ(tool.GetStrokeCount(), 0);
  EXPECT_EQ(tool.GetTravelDistance(), 0u);
  EXPECT_EQ(tool.GetSegmentCount(), 0);
  EXPECT_EQ(tool.GetStepPosition(), 0.0f);
  // The preview paints a stroke of its own, then the user's state comes back.
  ASSERT_EQ(s.Stroke(tool, 3), kStatusOk);
  // Finishing the preview raises the count from 0 to 1 and overwrites the last sample, so the
  // restore has real differences to undo.
  ASSERT_EQ(s.Up(tool, At(s.LastX(3), 40.0f)), kStatusOk);
  tool.RestoreStrokeState(saved);
  ToolStrokeState again;
  tool.SaveStrokeState(&again);
  // LastX(6) belongs to the user's stroke; the preview ended at LastX(3).
  EXPECT_EQ(again.lastSample.x, s.LastX(6));
  EXPECT_EQ(again.travelled, saved.travelled);
  EXPECT_EQ(again.stepPosition, saved.stepPosition);
  EXPECT_EQ(again.stepDistance, saved.stepDistance);
  EXPECT_EQ(again.strokeLength, saved.strokeLength);
  // Still 9, because the count goes up at the finish and the user's stroke has not reached it.
  EXPECT_EQ(again.strokeCounters[0], 9);
  EXPECT_EQ(again.strokeCounters[1], saved.strokeCounters[1]);
  EXPECT_GT(saved.travelled, 1234.0f) << "the stroke travelled";
  // The saved state keeps the travel as a float while the tool counts in whole units, hence the
  // cast.
  EXPECT_EQ(tool.GetTravelDistance(), static_cast<uint32_t>(saved.travelled));
}

}  // namespace

namespace {

// Notes where the canvas was asked for a colour.
class CountingSampler final : public CanvasColourSampler {
 public:
  // Notes the point and hands back an empty cell, so the caller does not read an unset one.
  void Sample(CCanvas*, const FPoint& point, uint32_t, uint32_t, PaintCell* out) override {
    points.push_back(point);
    *out = PaintCell{};
  }
  bool LightingOn() override { return false; }
  std::vector<FPoint> points;
};

// Replayed moves pick at each step, playing or not. The release adds a single pick, and only
// during playback, however many quads it lays.
TEST(StrokeFinish, TheSamplerPicksAtEveryReplayedStepAndAtTheEndOfPlayback) {
  for (const bool playing : {false, true}) {
    FinishStand s;
    CountingSampler sampler;
    SetCanvasColourSampler(&sampler);
    s.bench.Fakes().script.playing = playing;
    CPenProbe tool(kToolSampler);
    tool.spacing = 2.0f;
    ASSERT_EQ(s.Down(tool, At(10.0f, 40.0f)), kStatusOk);
    for (int32_t k = 1; k < 5; ++k) {
      PenState pen = At(10.0f + 6.0f * static_cast<float>(k), 40.0f);
      ASSERT_EQ(tool.ReplayMove(s.canvas(), s.target(), &pen, 1), kStatusOk);
    }
    const size_t replayed = tool.quads.size();
    ASSERT_GT(replayed, 0u);
    EXPECT_EQ(sampler.points.size(), replayed);
    EXPECT_EQ(sampler.points.back().x, tool.quads.back().head.x);
    // Taken after the moves, so the picks made by the release can be counted alone.
    const size_t before = sampler.points.size();
    ASSERT_EQ(s.Up(tool, At(40.0f, 40.0f)), kStatusOk);
    EXPECT_EQ(sampler.points.size(), before + (playing ? 1u : 0u));
    // The sampler is local to this pass, so the pointer to it is taken back before it goes.
    SetCanvasColourSampler(nullptr);
  }
}

// A clone brush that reads its source from a fixed colour, or fails to.
class CCloneProbe final : public CPenProbe, public CCloneSource {
 public:
  CCloneProbe() : CPenProbe(kToolCloneBrush) {}
  uint32_t GetToolId() const override { return CPenProbe::GetToolId(); }
  int32_t GetSourceKind() const override { return 0; }
  IPoint GetCloneOffset() const override { return IPoint{0, 0}; }
  // Fills the whole row with one green, or returns readStatus before touching the cells.
  gCStatus ReadSourceRow(int32_t, int32_t, int32_t count, PaintCell* cells) override {
    if (readStatus != kStatusOk) return readStatus;
    for (int32_t k = 0; k < count; ++k) cells[k] = PaintCell{0xFF00C000u, 40, 0, 0};
    return kStatusOk;
  }
  gCStatus readStatus = kStatusOk;
};

TEST(StrokeFinish, TheCloneBrushCommitsFromItsSourceAndAFailedCommitIsReported) {
  for (const gCStatus read : {kStatusOk, kStatusReadWrite}) {
    FinishStand s;
    // Red in the engine against green in the source: the colour of the cell tells which of the two
    // the commit used.
    s.bench.Fakes().engine.colour = CColourValue{1.0f, 0.0f, 0.0f};
    CCloneProbe tool;
    tool.spacing = 2.0f;
    tool.transit = true;
    tool.readStatus = read;
    ASSERT_EQ(s.Stroke(tool, 6), kStatusOk);
    // The strokes lay their quads without error in both passes; a failing read first shows in the
    // commit, and Up returns that very status.
    ASSERT_EQ(s.Up(tool, At(s.LastX(6), 40.0f)), read);
    // The stroke is counted and ended even when its commit failed, so the tool is ready for the
    // next press.
    EXPECT_EQ(tool.GetStrokeCount(), 1);
    EXPECT_EQ(tool.GetStrokeActive(), 0u);
    const PaintCell cell = s.bench.CellAt(static_cast<int32_t>(tool.quads[1].head.x), 40);
    if (read == kStatusOk) {
      EXPECT_FALSE(s.bench.Cells().HasTransitTiles());
      EXPECT_EQ(cell.colour & 0xFFFFFFu, 0x00C000u) << "the source's colour, not the engine's";
    } else {
      // A failed read leaves the cell empty instead of falling back to the engine's red.
      EXPECT_EQ(cell.colour, 0u);
    }
  }
}

}  // namespace
