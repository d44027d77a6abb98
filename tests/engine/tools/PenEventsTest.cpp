/*
 * Drives a probe tool through pen down, move, hover, replay and pen up on a headless canvas, and
 * checks which samples are queued, which are stepped into quads and what ends a slice. A case sets
 * up its own canvas, clock and tool, so nothing queued or timed carries over to the next. Time is
 * set by hand: it passes when a test advances the clock or when the probe charges its clockPerQuad
 * for a quad laid. Many tests first build a backlog with ReplayQueueSample, which queues without
 * stepping, and then let one move step it. The remaining tests cover the default content hooks and
 * the rectangle a canvas view invalidates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../layers/CanvasTestSupport.h"
#include "PenProbe.h"
#include "ToolBench.h"
#include "engine/layers/canvas/PreviewValues.h"
#include "engine/tools/base/ToolIds.h"
#include "platform/Input.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using penprobe::At;
using penprobe::CPenProbe;
using penprobe::HookScope;
using toolbench::ManualClockScope;
using toolbench::ToolBench;

using PenStand = penprobe::ProbeStand;

// The stall guard's switch, off again however the test ends.
struct StallGuardScope {
  StallGuardScope() {
    TakePreviewStartTime();
    PreviewPainting = 1;
  }
  ~StallGuardScope() { PreviewPainting = 0; }
  // A copy would clear PreviewPainting when it died, while the first scope still counted on it.
  StallGuardScope(const StallGuardScope&) = delete;
  StallGuardScope& operator=(const StallGuardScope&) = delete;
};

// A headless backend and an application, so keys, buttons and ticks are there to be had.
struct AppScope {
  // The backend goes in before the application is made, so the application starts with it active.
  AppScope() {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<penprobe::CProbeApp>();
  }
  ~AppScope() {
    // The application goes first, while its backend is still the active one. Left to member
    // destruction it would go only after this body had already unset the backend.
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  AppScope(const AppScope&) = delete;
  AppScope& operator=(const AppScope&) = delete;
  plat::HeadlessBackend backend;
  // Held by pointer because a plain member would be constructed before the constructor's body had
  // set the backend.
  std::unique_ptr<penprobe::CProbeApp> app;
};

TEST(PenEvents, SamplesAreTakenByTimeDistanceAndKind) {
  struct Case {
    const char* name;
    // Handed to Move as its last argument; 0 stands for a made sample, which is not held to the 18
    // ms wait.
    uint32_t live;
    uint32_t state;  // 0 a mouse
    uint64_t afterMs;
    float x;
    float zoom;
    uint32_t fine, suppress, smooths;
    bool taken;
    // The x of the newest queued sample afterwards: 20 if the move was refused, the pen's own x if
    // taken as it is, and the middle if averaged, as (20 + 24) / 2 = 22.
    float newestX;
  };
  // Each case puts the pen down at x 20, so a row's distance is its x less 20: 23 is 3 units off
  // and waits, 25 is exactly 5 and still waits, 26 is 6 and is taken at once. The least move is
  // judged with the zoom: 0.9 units at zoom 1 is refused, while 0.6 at zoom 4 makes 2.4 view
  // pixels and counts.
  const Case cases[] = {
      {"a near pen sample waits for 18 ms", 1, 1, 10, 23.0f, 1.0f, 0, 0, 0, false, 20.0f},
      {"at 18 ms it is taken", 1, 1, 18, 23.0f, 1.0f, 0, 0, 0, true, 23.0f},
      {"more than 5 units is taken at once", 1, 1, 0, 26.0f, 1.0f, 0, 0, 0, true, 26.0f},
      {"exactly 5 units waits", 1, 1, 0, 25.0f, 1.0f, 0, 0, 0, false, 20.0f},
      {"a mouse is not taken early however far", 1, 0, 0, 40.0f, 1.0f, 0, 0, 0, false, 20.0f},
      {"a mouse sample is averaged", 1, 0, 18, 24.0f, 1.0f, 0, 0, 0, true, 22.0f},
      {"a smoothing engine averages the pen", 1, 1, 18, 24.0f, 1.0f, 0, 0, 1, true, 22.0f},
      {"a made sample needs no time", 0, 1, 0, 23.0f, 1.0f, 0, 0, 0, true, 23.0f},
      {"within the least move", 0, 1, 0, 20.9f, 1.0f, 0, 0, 0, false, 20.0f},
      {"a still-painting tool takes it", 0, 1, 0, 20.9f, 1.0f, 1, 0, 0, true, 20.9f},
      {"unless still steps are suppressed", 0, 1, 0, 20.9f, 1.0f, 1, 1, 0, false, 20.0f},
      {"zoomed in a smaller move counts", 0, 1, 0, 20.6f, 4.0f, 0, 0, 0, true, 20.6f},
  };
  for (const Case& c : cases) {
    PenStand s;
    s.bench.Fakes().engine.smooths = c.smooths;
    s.canvas()->SetZoom(c.zoom);
    CPenProbe tool;
    tool.fine = c.fine;
    tool.suppress = c.suppress;
    ASSERT_EQ(s.Down(tool, At(20.0f, 20.0f, 0.5f, c.state)), kStatusOk) << c.name;
    // The clock counts in microseconds, the table in milliseconds.
    s.clock.Advance(c.afterMs * 1000);
    EXPECT_EQ(s.Move(tool, At(c.x, 20.0f, 0.5f, c.state), c.live), kStatusOk) << c.name;
    // Pen down has queued one sample already, so a taken move makes two.
    EXPECT_EQ(tool.GetPendingSampleCount(), c.taken ? 2 : 1) << c.name;
    EXPECT_FLOAT_EQ(tool.GetNewestSample().pen.x, c.newestX) << c.name;
    // The move is counted even when its sample is refused.
    EXPECT_EQ(tool.GetPenMoveCount(), 1u) << c.name;
  }
}

TEST(PenEvents, FortyPendingSamplesKeepTheNewest) {
  // The two sides of the limit: with 39 queued the move's sample still fits as the fortieth, with
  // 40 it is dropped. The move reports success both times, so a caller can't tell from the status
  // that a sample was lost.
  for (const int32_t queued : {39, 40}) {
    PenStand s;
    CPenProbe tool;
    ASSERT_EQ(s.Down(tool, At(10.0f, 10.0f)), kStatusOk);
    // Starts at 1 because pen down queued the first sample. ReplayQueueSample is used since a move
    // would also step the queue and could shorten it.
    for (int32_t k = 1; k < queued; ++k) {
      PenState pen = At(10.0f + 2.0f * static_cast<float>(k), 10.0f);
      ASSERT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
    }
    ASSERT_EQ(tool.GetPendingSampleCount(), queued);
    // Copies taken before the move, because an accepted sample becomes the newest and pushes the
    // old newest into the previous place.
    const StrokeSample newest = tool.GetNewestSample(), previous = tool.GetPreviousSample();
    ASSERT_EQ(s.Move(tool, At(120.0f, 60.0f)), kStatusOk);
    if (queued == 40) {
      EXPECT_EQ(tool.GetNewestSample().pen.x, newest.pen.x);
      EXPECT_EQ(tool.GetPreviousSample().pen.x, previous.pen.x);
    } else {
      EXPECT_EQ(tool.GetNewestSample().pen.x, 120.0f);
      EXPECT_EQ(tool.GetPreviousSample().pen.x, newest.pen.x);
    }
  }
}

TEST(PenEvents, ASampleThatTurnsBackIsACorner) {
  struct Case {
    const char* name;
    float x, y;
    uint32_t corner;
  };
  // The path runs along +x to (30, 10), so a case is judged by its step from there. To (30, 20)
  // the step is (0, 10), square to the path, and the dot product of 0 makes no corner. To (21,
  // 10.5) it is (-9, 0.5), whose negative dot product does.
  const Case cases[] = {{"straight on", 40.0f, 10.0f, 0},
                        {"a right angle", 30.0f, 20.0f, 0},
                        {"sharper than a right angle", 21.0f, 10.5f, 1},
                        {"back along the way", 15.0f, 10.0f, 1}};
  for (const Case& c : cases) {
    PenStand s;
    CPenProbe tool;
    ASSERT_EQ(s.Down(tool, At(10.0f, 10.0f)), kStatusOk);
    ASSERT_EQ(s.Move(tool, At(20.0f, 10.0f)), kStatusOk);
    ASSERT_EQ(s.Move(tool, At(30.0f, 10.0f)), kStatusOk);
    ASSERT_EQ(s.Move(tool, At(c.x, c.y)), kStatusOk);
    // The moves may already have stepped samples off the queue, so the latest one is found from
    // the count and not at a fixed index.
    const int32_t last = tool.GetPendingSampleCount() - 1;
    ASSERT_GE(last, 0);
    EXPECT_EQ(tool.Pending(last).pen.x, c.x) << c.name;
    EXPECT_EQ(tool.Pending(last).corner, c.corner) << c.name;
    // The mark sits on the queued entry alone; the separate newest sample keeps 0.
    EXPECT_EQ(tool.GetNewestSample().corner, 0u) << c.name;
  }
}

TEST(PenEvents, PressureRisesToThePeakOnlyBeforeTheFirstSegment) {
  PenStand s;
  CPenProbe tool;
  tool.spacing = 2.0f;
  ASSERT_EQ(s.Down(tool, At(10.0f, 10.0f, 0.3f)), kStatusOk);
  ASSERT_EQ(s.Move(tool, At(16.0f, 10.0f, 0.6f)), kStatusOk);
  ASSERT_EQ(s.Move(tool, At(22.0f, 10.0f, 0.4f)), kStatusOk);
  // Three samples don't yet make a segment, so up to here a higher pressure may still be written
  // back into what is waiting. The 0.6 lifts the 0.3 before it, and the later 0.4 is raised to 0.6
  // as well.
  EXPECT_EQ(tool.GetSegmentCount(), 0);
  for (int32_t k = 0; k < tool.GetPendingSampleCount(); ++k)
    EXPECT_FLOAT_EQ(tool.Pending(k).pen.pressure, 0.6f) << k;
  // The step window holds samples of its own, so it has to be lifted along with the queue or the
  // stroke would start at the old 0.3.
  for (int32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(tool.GetStepWindow(k).pen.pressure, 0.6f) << k;
  // The fourth sample brings the first segment, which closes the time for lifting earlier samples.
  ASSERT_EQ(s.Move(tool, At(28.0f, 10.0f, 0.5f)), kStatusOk);
  ASSERT_GT(tool.GetSegmentCount(), 0);
  ASSERT_EQ(s.Move(tool, At(34.0f, 10.0f, 0.9f)), kStatusOk);
  EXPECT_FLOAT_EQ(tool.GetPeakPressure(), 0.9f);
  const int32_t last = tool.GetPendingSampleCount() - 1;
  EXPECT_FLOAT_EQ(tool.Pending(last).pen.pressure, 0.9f);
  // With a segment made, 0.9 raises the peak and its own sample but leaves the ones queued before
  // it as they were.
  for (int32_t k = 0; k < last; ++k) EXPECT_LT(tool.Pending(k).pen.pressure, 0.9f) << k;
}

// Samples 6 units apart along a gentle curve, more than a step apart at spacing 2.
std::vector<PenState> CurvePath() {
  std::vector<PenState> path;
  for (int32_t k = 0; k < 16; ++k) {
    const float t = static_cast<float>(k);
    // Six units in x alone are past the 5 unit limit, so a live move is taken even while the clock
    // stands still.
    path.push_back(At(10.0f + 6.0f * t, 40.0f + 12.0f * std::sin(t / 4.0f), 0.5f));
  }
  return path;
}

// Holds values rather than references, because the stand and the tool are gone once the painting
// function returns.
struct StrokeResult {
  uint64_t hash;
  size_t quads;
  std::vector<int32_t> phases;
};

// One stroke of the path; `sliced` moves the clock past every slice with each quad, `replay`
// feeds the moves through ReplayMove.
StrokeResult PaintPath(const std::vector<PenState>& path, bool sliced, bool replay) {
  PenStand s;
  CPenProbe tool;
  tool.spacing = 2.0f;
  // With 0 the quads cost no time, so a slice is not cut short by the clock.
  tool.clockPerQuad = sliced ? 61'000 : 0;  // past the short and the long slice
  // EXPECT and not ASSERT, here and in PaintBatch: a fatal assertion returns without a value and
  // can't be used in a function that returns a result.
  EXPECT_EQ(s.Down(tool, path.front()), kStatusOk);
  for (size_t k = 1; k < path.size(); ++k) {
    // The replay calls take a pointer to a changeable state, so each gets a copy and the path
    // stays the same for the next stroke.
    PenState pen = path[k];
    const gCStatus status =
        replay ? tool.ReplayMove(s.canvas(), s.target(), &pen, 1) : s.Move(tool, pen);
    EXPECT_EQ(status, kStatusOk) << k;
    if (sliced) {
      EXPECT_LE(tool.quads.size(), k) << "one quad a move when sliced";
    }
  }
  // Pen up also lays what the slices left waiting, which is why a sliced stroke can end up the
  // same as a whole one.
  EXPECT_EQ(s.Up(tool, path.back()), kStatusOk);
  StrokeResult r{s.bench.Hash(), tool.quads.size(), {}};
  for (const penprobe::Quad& q : tool.quads) r.phases.push_back(q.phase);
  return r;
}

// The stroke queued whole and stepped in one go, as a backlog is.
StrokeResult PaintBatch(const std::vector<PenState>& path) {
  PenStand s;
  CPenProbe tool;
  tool.spacing = 2.0f;
  EXPECT_EQ(s.Down(tool, path.front()), kStatusOk);
  for (size_t k = 1; k < path.size(); ++k) {
    PenState pen = path[k];
    EXPECT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
  }
  // The queue already ends at this point; it is passed again for the stepping that ReplayMove does
  // and ReplayQueueSample does not.
  PenState last = path.back();
  EXPECT_EQ(tool.ReplayMove(s.canvas(), s.target(), &last, 1), kStatusOk);
  EXPECT_EQ(s.Up(tool, path.back()), kStatusOk);
  StrokeResult r{s.bench.Hash(), tool.quads.size(), {}};
  for (const penprobe::Quad& q : tool.quads) r.phases.push_back(q.phase);
  return r;
}

TEST(PenEvents, SlicedMovesPaintWhatOneBatchPaints) {
  const std::vector<PenState> path = CurvePath();
  const StrokeResult sliced = PaintPath(path, true, false);
  const StrokeResult batch = PaintBatch(path);
  // Makes sure slicing really left a backlog. The 16 points give 15 moves of at most one quad
  // each, so more than 16 quads means that pen up laid some of them.
  ASSERT_GT(sliced.quads, path.size());
  EXPECT_EQ(sliced.phases, batch.phases);
  EXPECT_EQ(sliced.hash, batch.hash);
}

TEST(PenEvents, AReplayedStrokePaintsTheLiveOne) {
  const std::vector<PenState> path = CurvePath();
  const StrokeResult live = PaintPath(path, false, false);
  const StrokeResult replayed = PaintPath(path, false, true);
  // Two strokes that laid next to nothing would also match, so the comparison needs a stroke of
  // some length.
  ASSERT_GT(live.quads, 4u);
  EXPECT_EQ(live.phases, replayed.phases);
  EXPECT_EQ(live.hash, replayed.hash);
}

TEST(PenEvents, OnlyALiveMovePollsThePen) {
  for (const uint32_t live : {0u, 1u}) {
    AppScope app;
    PenStand s;
    // The button is held in both runs, so the live argument alone decides whether a sample is
    // polled.
    app.backend.InjectButton(plat::vk::LButton, true);
    CPenProbe tool;
    tool.spacing = 2.0f;
    tool.clockPerQuad = 10'000;
    ASSERT_EQ(s.Down(tool, At(10.0f, 10.0f)), kStatusOk);
    // Three pending, so the move's slice is short: it polls after 25 ms and ends after 30.
    for (const float x : {16.0f, 22.0f}) {
      PenState pen = At(x, 10.0f);
      ASSERT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
    }
    auto& ui = s.bench.Fakes().ui;
    // Drops what pen down sent, so the count below belongs to this move.
    ui.heard.clear();
    ASSERT_EQ(s.Move(tool, At(28.0f, 10.0f), live), kStatusOk);
    // At 10 ms a quad the third brings the slice to 30 ms, which is past 25, so the poll falls
    // due, but not past 30. The fourth quad brings it to 40 ms and ends the slice.
    EXPECT_EQ(tool.quads.size(), 4u) << "live " << live;
    EXPECT_EQ(ui.Count(kMsgStrokeSample), live != 0 ? 1 : 0) << "live " << live;
    EXPECT_EQ(app.app->ticks, 0) << "a short slice lets nothing tick";
  }
}

TEST(PenEvents, ALongSliceTicksAndEndsAfterSixtyMilliseconds) {
  for (const uint32_t kind : {kCanvasDocument, kCanvasPreview}) {
    AppScope app;
    PenStand s;
    s.canvas()->SetCanvasKind(kind);
    CPenProbe tool;
    tool.spacing = 2.0f;
    tool.clockPerQuad = 10'000;
    ASSERT_EQ(s.Down(tool, At(10.0f, 10.0f)), kStatusOk);
    // Pen down and eleven queued samples leave twelve waiting, a backlog that gets the long slice
    // where three pending got the short one.
    for (int32_t k = 1; k < 12; ++k) {
      PenState pen = At(10.0f + 6.0f * static_cast<float>(k), 10.0f);
      ASSERT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
    }
    ASSERT_EQ(s.Move(tool, At(80.0f, 10.0f)), kStatusOk);
    // Six quads make 60 ms, which is not yet past the limit; the seventh makes 70 ms and ends the
    // slice.
    EXPECT_EQ(tool.quads.size(), 7u) << "kind " << kind;
    // A document canvas ticks once for each quad of the slice. A preview canvas doesn't tick, yet
    // its slice ends at the same quad.
    EXPECT_EQ(app.app->ticks, kind == kCanvasDocument ? 7 : 0) << "kind " << kind;
    // The head shown during the tick is put back.
    EXPECT_EQ(tool.CurrentState().head.pen.x, tool.quads.back().head.x);
  }
}

TEST(PenEvents, EscapeAndTheStallGuardEndTheSliceAndTheNextMoveGoesOn) {
  for (const bool escape : {true, false}) {
    AppScope app;
    PenStand s;
    CPenProbe tool;
    tool.spacing = 2.0f;
    ASSERT_EQ(s.Down(tool, At(10.0f, 10.0f)), kStatusOk);
    for (int32_t k = 1; k < 8; ++k) {
      PenState pen = At(10.0f + 6.0f * static_cast<float>(k), 10.0f);
      ASSERT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
    }
    // Held by pointer so the guard can be switched off in mid-test, and is still switched off if
    // an assertion leaves early.
    std::unique_ptr<StallGuardScope> stall;
    if (escape) {
      app.backend.InjectKey(plat::vk::Escape, true);
    } else {
      // The scope comes before the advance, so the 1.001 seconds pass after it has taken the
      // preview start time.
      stall = std::make_unique<StallGuardScope>();
      s.clock.Advance(1'001'000);
    }
    // Repeats the last queued point, 10 + 6 * 7 = 52, so the move is here to step the backlog and
    // not to lengthen the path.
    ASSERT_EQ(s.Move(tool, At(52.0f, 10.0f)), kStatusOk);
    // The stop ends the slice after a quad, not before it, so even a stopped move gets one step
    // further.
    EXPECT_EQ(tool.quads.size(), 1u) << (escape ? "escape" : "stall");
    PenState same = At(52.0f, 10.0f);
    // The same stop is reported differently: the live move above returns success, while a replay
    // returns kStatusCancelled so that its caller can break off. It too lays its one quad first.
    EXPECT_EQ(tool.ReplayMove(s.canvas(), s.target(), &same, 1), kStatusCancelled);
    EXPECT_EQ(tool.quads.size(), 2u);
    // Both causes are lifted whichever was used; resetting the empty pointer in the escape case
    // does nothing.
    app.backend.InjectKey(plat::vk::Escape, false);
    stall.reset();
    ASSERT_EQ(s.Move(tool, At(52.0f, 10.0f)), kStatusOk);
    // The stopped slices kept their backlog, so nothing needs queueing again.
    EXPECT_GT(tool.quads.size(), 10u) << "the next move steps the rest";
  }
}

TEST(PenEvents, HoverTurnsTheHeadAfterAViewPixel) {
  PenStand s;
  CPenProbe tool;
  PenState pen = At(10.0f, 10.0f);
  ASSERT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk);
  pen = At(10.5f, 10.0f);
  ASSERT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk);
  EXPECT_EQ(tool.CurrentState().direction[0], 0.0f) << "half a unit does not turn it";
  // The head's position follows the pen even when its direction stays.
  EXPECT_EQ(tool.CurrentState().head.pen.x, 10.5f);
  pen = At(20.0f, 10.0f);
  ASSERT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk);
  // The move from 10 to 20 runs along +x, which gives the direction (1, 0) and, a quarter turn
  // from it, the normal (0, 1).
  EXPECT_FLOAT_EQ(tool.CurrentState().direction[0], 1.0f);
  EXPECT_FLOAT_EQ(tool.CurrentState().normal[1], 1.0f);
  EXPECT_EQ(tool.GetStepWindow(0).pen.x, 20.0f);
  // Zoomed in, half a unit is two view pixels.
  s.canvas()->SetZoom(4.0f);
  pen = At(20.0f, 10.5f);
  ASSERT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk);
  EXPECT_EQ(tool.GetStepWindow(0).pen.y, 10.5f);
}

// The head turns to a hover sample only when it moved more than 0.901 view pixels: the
// distance in canvas units times the zoom.
TEST(PenEvents, HoverTurnsPastNineHundredAndOneThousandthsOfAViewPixel) {
  struct Case {
    float zoom;
    float dx;
    bool turns;
  };
  // Each zoom has a move just under and just over the limit: 0.45025 * 2 = 0.9005 does not turn
  // the head and 0.45075 * 2 = 0.9015 does, as do 1.801 and 1.803 at zoom 0.5.
  const Case cases[] = {
      {1.0f, 0.9005f, false}, {1.0f, 0.9015f, true}, {2.0f, 0.45025f, false},
      {2.0f, 0.45075f, true}, {0.5f, 1.801f, false}, {0.5f, 1.803f, true},
  };
  for (const Case& c : cases) {
    PenStand s;
    s.canvas()->SetZoom(c.zoom);
    CPenProbe tool;
    PenState pen = At(2.0f, 2.0f);
    ASSERT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk);  // from the origin: turns
    ASSERT_EQ(tool.GetStepWindow(0).pen.x, 2.0f);
    pen = At(2.0f + c.dx, 2.0f);
    ASSERT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk);
    // The first entry of the step window moves only with a turn, so it tells a turn from a head
    // that merely followed.
    EXPECT_EQ(tool.GetStepWindow(0).pen.x, c.turns ? 2.0f + c.dx : 2.0f)
        << "zoom " << c.zoom << " move " << c.dx;
    EXPECT_EQ(tool.CurrentState().head.pen.x, 2.0f + c.dx) << "the head follows either way";
  }
}

// The airbrush's hover points its spray by the pen's azimuth while the mean tilt of the last two
// head samples is 0.98 or less; with a more upright pen the normal stays square to the path.
TEST(PenEvents, AnAirbrushHoverTiltedTo098OrLessAimsByTheAzimuth) {
  struct Case {
    float before, last;  // the tilts of the last two hover samples
    bool tilted;
  };
  // The last two rows show that the mean decides and not the last tilt: 0.96 and 1.0 average 0.98
  // and aim by the azimuth, 0.97 and 1.0 average 0.985 and do not.
  const Case cases[] = {
      {0.98f, 0.98f, true}, {0.981f, 0.981f, false}, {0.5f, 0.5f, true},
      {1.0f, 1.0f, false},  {0.96f, 1.0f, true},     {0.97f, 1.0f, false},
  };
  for (const Case& c : cases) {
    PenStand s;
    CPenProbe tool(kToolAirBrush);
    const float tilts[3] = {c.before, c.before, c.last};
    for (int32_t k = 0; k < 3; ++k) {
      PenState pen = At(10.0f + 4.0f * static_cast<float>(k), 10.0f);
      pen.tilt = tilts[k];
      pen.azimuth = 0.0f;
      ASSERT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk);
    }
    const float* n = tool.CurrentState().normal;
    const float* d = tool.CurrentState().direction;
    // With the path along x the square normal is close to (0, 1), far from the (-1, 0) of the
    // azimuth, so the two outcomes can't be mistaken for each other.
    ASSERT_GT(d[0], 0.9f) << "along the path";
    if (c.tilted) {
      // (sin a, cos a) with a = 1.75 turns.
      EXPECT_NEAR(n[0], -1.0f, 1e-6f) << c.before << " " << c.last;
      EXPECT_NEAR(n[1], 0.0f, 1e-6f) << c.before << " " << c.last;
    } else {
      EXPECT_EQ(n[0], -d[1]) << c.before << " " << c.last;
      EXPECT_EQ(n[1], d[0]) << c.before << " " << c.last;
    }
  }
}

TEST(PenEvents, TheAirbrushHoverKeepsThreeQueuedSamples) {
  PenStand s;
  CPenProbe tool(kToolAirBrush);
  // The last is within a unit of the one before: the queue stays.
  for (const float x : {10.0f, 14.0f, 18.0f, 22.0f, 26.0f, 26.5f}) {
    PenState pen = At(x, 10.0f);
    ASSERT_EQ(tool.Hover(s.canvas(), &pen), kStatusOk);
  }
  // Of the five samples 4 units apart the oldest two, 10 and 14, have dropped off; 26.5 was not
  // queued.
  ASSERT_EQ(tool.GetPendingSampleCount(), 3);
  EXPECT_EQ(tool.Pending(0).pen.x, 18.0f);
  EXPECT_EQ(tool.Pending(1).pen.x, 22.0f);
  EXPECT_EQ(tool.Pending(2).pen.x, 26.0f);
  EXPECT_EQ(tool.GetNewestSample().pen.x, 26.0f);
  // Unlike the plain tool's head, the airbrush's stays at 26 when the pen moves only half a unit.
  EXPECT_EQ(tool.CurrentState().head.pen.x, 26.0f);
  // Along the path, still bent a little by the head's start at the origin.
  EXPECT_GT(tool.CurrentState().direction[0], 0.98f);
  EXPECT_FLOAT_EQ(tool.CurrentState().normal[1], tool.CurrentState().direction[0]);
}

TEST(PenEvents, StencilSnappingWalksTheEdgeAndSnapsThePenDown) {
  for (const uint32_t snapping : {0u, 1u}) {
    ManualClockScope clock(5'000'000);
    ToolBench bench(128, 128);
    HookScope hooks;
    CanvasInViewport scene(128, 128, 128, 128);
    hooks.content.snapping = snapping;
    hooks.content.snapY = 12.0f;
    // The points the fake returns for the edge; the pen's own point at x 16 follows them in the
    // queue.
    hooks.content.walk = {{12.0f, 12.0f}, {14.0f, 12.0f}};
    CPenProbe tool;
    // An index other than 0, so that the ruler call can be seen to receive this clone's number.
    tool.SetCloneIndex(2);
    PenState pen = At(10.0f, 10.0f, 0.2f);
    ASSERT_EQ(tool.PenDown(scene.canvas.get(), &bench.Target(), &pen), kStatusOk);
    EXPECT_EQ(tool.GetNewestSample().pen.y, snapping ? 12.0f : 10.0f);
    EXPECT_EQ(hooks.content.rulerCalls,
              snapping ? std::vector<uint32_t>{2} : std::vector<uint32_t>{});
    pen = At(16.0f, 12.0f, 0.8f);
    // Sent as a made sample, which needs no time to pass; the clock stands still here.
    ASSERT_EQ(tool.PenMove(scene.canvas.get(), &bench.Target(), &pen, 0), kStatusOk);
    EXPECT_EQ(hooks.content.walks, static_cast<int32_t>(snapping));
    if (snapping) {
      // The walk's points in turn (the down sample passed by the stepping).
      ASSERT_EQ(tool.GetPendingSampleCount(), 3);
      EXPECT_EQ(tool.Pending(0).pen.x, 12.0f);
      EXPECT_EQ(tool.Pending(1).pen.x, 14.0f);
      EXPECT_EQ(tool.Pending(2).pen.x, 16.0f);
      EXPECT_FLOAT_EQ(tool.Pending(0).pen.pressure, 0.8f) << "risen to the peak";
      // Each point of the walk goes through as a move of its own: 12, 14 and the pen's 16. Without
      // snapping there is just the one.
      EXPECT_EQ(tool.GetPenMoveCount(), 3u);
    } else {
      EXPECT_EQ(tool.GetPendingSampleCount(), 2);
      EXPECT_EQ(tool.GetPenMoveCount(), 1u);
    }
    EXPECT_EQ(tool.GetStrokeActive(), 1u);
    // A walk that fails is returned with the walk over.
    hooks.content.walkStatus = kStatusNoMemory;
    pen = At(30.0f, 12.0f);
    EXPECT_EQ(tool.PenMove(scene.canvas.get(), &bench.Target(), &pen, 0),
              snapping ? kStatusNoMemory : kStatusOk);
    EXPECT_EQ(tool.GetStrokeActive(), 1u);
  }
}

TEST(PenEvents, MovesUpdateTheCursorAndRefreshWhatTheyPainted) {
  PenStand s;
  FakeCanvasRenderer renderer;
  ScopedCanvasRenderer installed(&renderer);
  CPenProbe tool;
  tool.spacing = 2.0f;
  ASSERT_EQ(s.Down(tool, At(10.0f, 10.0f)), kStatusOk);
  ASSERT_EQ(s.Move(tool, At(16.0f, 10.0f)), kStatusOk);
  // A reference, so the updates of later moves show up in it too.
  auto& cursors = s.hooks.ui.cursors;
  ASSERT_EQ(cursors.size(), 1u);
  EXPECT_EQ(cursors[0].x, 16.0f);
  // Two samples lay no quad yet, so the cursor moves with nothing painted and no render is asked
  // for.
  EXPECT_EQ(cursors[0].painted, 0u);
  EXPECT_EQ(renderer.renders, 0);
  ASSERT_EQ(s.Move(tool, At(22.0f, 10.0f)), kStatusOk);
  ASSERT_EQ(s.Move(tool, At(28.0f, 10.0f)), kStatusOk);
  ASSERT_GT(tool.quads.size(), 0u);
  EXPECT_EQ(cursors.back().painted, 1u);
  EXPECT_EQ(renderer.renders, 1);
  EXPECT_EQ(renderer.lastWhole, 0u) << "only the dirty rows";
  // A last row of -1 marks the dirty rows as empty; left unreset, the next refresh would take in
  // these rows again.
  EXPECT_EQ(s.canvas()->GetDirtyRows().lastRow, -1) << "reset after the refresh";
  // A clone draws no cursor; a failed render is the move's failure.
  tool.SetCloneIndex(1);
  renderer.status = kStatusNoMemory;
  const size_t before = cursors.size();
  EXPECT_EQ(s.Move(tool, At(40.0f, 10.0f)), kStatusNoMemory);
  EXPECT_EQ(cursors.size(), before);
  // A failed render is returned but doesn't end the stroke.
  EXPECT_EQ(tool.GetStrokeActive(), 1u);
}

}  // namespace

namespace {

TEST(ToolHooks, TheDefaultsSnapNothingEraseNothingAndDrawNothing) {
  ToolContentHooks* content = DefaultToolContentHooks();
  ASSERT_EQ(GetToolContentHooks(), content);
  EXPECT_EQ(content->StencilSnappingOn(nullptr), 0u);
  PenState pen = At(12.5f, 7.0f);
  content->SnapToRuler(nullptr, &pen, 0);
  EXPECT_EQ(pen.x, 12.5f);
  EXPECT_EQ(pen.y, 7.0f);
  gCArray<FPoint> points;
  // A point put in beforehand shows that the call replaces the array's contents and doesn't add to
  // them.
  ASSERT_EQ(points.Add(FPoint{1.0f, 1.0f}), kStatusOk);
  ASSERT_EQ(content->SnapToStencilEdge(nullptr, pen, 0, &points), kStatusOk);
  ASSERT_EQ(points.Count(), 1) << "the sample's own point alone";
  EXPECT_EQ(points[0], (FPoint{12.5f, 7.0f}));
  // Without an array to fill the call is refused, even by the default that snaps nothing.
  EXPECT_EQ(content->SnapToStencilEdge(nullptr, pen, 0, nullptr), kStatusBadParameter);
  IRect rect{1, 2, 3, 4};
  EXPECT_EQ(content->EraseStickersAt(nullptr, FPoint{1.0f, 1.0f}, 5.0f, 1.0f, &rect), kStatusOk);
  EXPECT_EQ(rect, (IRect{1, 2, 3, 4}));
  penprobe::CFakeContentHooks fake;
  SetToolContentHooks(&fake);
  EXPECT_EQ(GetToolContentHooks(), &fake);
  // Null brings the default back. This has to happen before the local fake goes out of scope, or
  // the installed pointer would outlive it.
  SetToolContentHooks(nullptr);
  EXPECT_EQ(GetToolContentHooks(), content);
  EXPECT_EQ(GetToolUiHooks(), DefaultToolUiHooks());
}

}  // namespace

namespace {

TEST(PenEvents, ZoomedInTheSpacingShrinksToEachToolsLeast) {
  struct Case {
    uint32_t id;
    float expected;
  };
  // At zoom 4 a spacing of 3 shrinks to 3 / 4 = 0.75. The oil paint and the palette knife stop at
  // their own least of 1.1.
  const Case cases[] = {{4999, 0.75f}, {kToolOilPaint, 1.1f}, {kToolPaletteKnife, 1.1f}};
  for (const Case& c : cases) {
    PenStand s;
    s.canvas()->SetZoom(4.0f);
    CPenProbe tool(c.id);
    tool.spacing = 3.0f;
    ASSERT_EQ(s.Down(tool, At(10.0f, 40.0f)), kStatusOk);
    for (int32_t k = 1; k < 8; ++k)
      ASSERT_EQ(s.Move(tool, At(10.0f + 3.0f * static_cast<float>(k), 40.0f)), kStatusOk);
    // The comparison starts at quad 10, so more than 12 quads give it at least three gaps to
    // check.
    ASSERT_GT(tool.quads.size(), 12u) << c.id;
    // The smoothing of the window settles after the first steps; then the head moves on by
    // the spacing.
    for (size_t k = 10; k < tool.quads.size(); ++k)
      EXPECT_NEAR(tool.quads[k].head.x - tool.quads[k - 1].head.x, c.expected, 2e-3f)
          << c.id << " quad " << k;
  }
}

TEST(PenEvents, AStillPenKeepsAStillPaintingToolStepping) {
  for (const uint32_t suppress : {0u, 1u}) {
    PenStand s;
    CPenProbe tool;
    tool.fine = 1;
    tool.suppress = suppress;
    tool.spacing = 2.0f;
    ASSERT_EQ(s.Down(tool, At(30.0f, 30.0f)), kStatusOk);
    for (int32_t k = 0; k < 8; ++k) {
      s.clock.Advance(4000);  // more than 3 ms between still steps
      ASSERT_EQ(s.Move(tool, At(30.0f, 30.0f)), kStatusOk);
    }
    if (suppress != 0) {
      EXPECT_EQ(tool.quads.size(), 0u);
      EXPECT_EQ(tool.GetPendingSampleCount(), 1) << "a resting pen adds nothing";
    } else {
      // A lower bound and not one quad for each of the eight moves, as the first samples lay
      // nothing by themselves.
      EXPECT_GE(tool.quads.size(), 3u);
      for (const penprobe::Quad& q : tool.quads) EXPECT_EQ(q.head.x, 30.0f);
    }
  }
}

}  // namespace

namespace {

TEST(CanvasToolView, ARefreshInvalidatesTheRectangleHeldToTheCanvas) {
  CanvasInViewport scene(128, 96, 200, 150);
  CCanvas* canvas = scene.canvas.get();
  canvas->SetZoom(2.0f);
  canvas->SetViewRect(IRect{0, 0, 200, 150});
  CanvasToolView view(canvas);
  struct Case {
    const char* name;
    IRect cells;  // inclusive
    std::vector<IRect> invalidated;
  };
  // Cells are inclusive and view rectangles are not, so the far edge gains one before the zoom: 10
  // to 30 becomes 20 to (30 + 1) * 2 = 62. In the second row the right edge, 128 * 2 = 256, is cut
  // to the view's 200. The last row takes the ends of the int range, where adding one or doubling
  // before holding to the canvas would overflow.
  const Case cases[] = {
      {"inside", {10, 20, 30, 40}, {{20, 40, 62, 82}}},
      {"held to the canvas", {-5, 60, 140, 200}, {{0, 120, 200, 150}}},
      {"off the canvas", {200, 10, 220, 20}, {}},
      {"saturated", {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, {{0, 0, 200, 150}}},
  };
  for (const Case& c : cases) {
    // Forgets what earlier cases and the setup invalidated.
    scene.view.Forget();
    EXPECT_EQ(view.RefreshRect(c.cells, 0), kStatusOk) << c.name;
    std::vector<IRect> seen;
    for (const IRect& r : scene.view.invalidated)
      if (!RectIsEmpty(r)) seen.push_back(r);
    EXPECT_EQ(seen.size(), c.invalidated.size()) << c.name;
    if (!seen.empty() && !c.invalidated.empty()) {
      EXPECT_EQ(seen[0].left, c.invalidated[0].left) << c.name;
      EXPECT_EQ(seen[0].top, c.invalidated[0].top) << c.name;
    }
  }
}

TEST(PenEvents, AQueuedReplaySampleLiftsTheFirstSampleToThePeak) {
  for (const int32_t before : {1, 2}) {
    PenStand s;
    CPenProbe tool;
    ASSERT_EQ(s.Down(tool, At(10.0f, 10.0f, 0.2f)), kStatusOk);
    for (int32_t k = 1; k < before; ++k) {
      PenState pen = At(20.0f, 10.0f, 0.3f);
      ASSERT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
    }
    PenState pen = At(30.0f, 10.0f, 0.6f);
    ASSERT_EQ(tool.ReplayQueueSample(s.canvas(), s.target(), &pen), kStatusOk);
    // With two pending the first queued sample has lifted them to its own 0.3 already.
    EXPECT_FLOAT_EQ(tool.Pending(0).pen.pressure, before == 1 ? 0.6f : 0.3f);
    EXPECT_FLOAT_EQ(tool.GetStepWindow(0).pen.pressure, before == 1 ? 0.6f : 0.3f);
    EXPECT_FLOAT_EQ(tool.GetPeakPressure(), 0.6f);
    EXPECT_EQ(tool.GetNewestSample().pen.x, 30.0f);
    EXPECT_EQ(tool.GetPenMoveCount(), static_cast<uint32_t>(before));
  }
}

}  // namespace

namespace {

TEST(PenEvents, EscapeAtPenUpStillLaysTheTailAndTheEnd) {
  // Quads laid by pen up alone, indexed by whether escape was held.
  size_t laid[2] = {0, 0};
  for (const int32_t escape : {0, 1}) {
    AppScope app;
    PenStand s;
    CPenProbe tool;
    tool.spacing = 2.0f;
    tool.clockPerQuad = 61'000;  // one quad a move: a backlog waits for pen up
    ASSERT_EQ(s.Stroke(tool, 8), kStatusOk);
    ASSERT_GT(tool.GetSegmentCount(), 1);
    // Pressed after the stroke's moves, so both runs reach pen up with the same backlog.
    if (escape != 0) app.backend.InjectKey(plat::vk::Escape, true);
    const size_t before = tool.quads.size();
    ASSERT_EQ(s.Up(tool, At(PenStand::LastX(8), 40.0f)), kStatusOk);
    laid[escape] = tool.quads.size() - before;
    EXPECT_EQ(tool.quads.back().phase, kPhaseEnd);
    EXPECT_EQ(tool.GetStrokeCount(), 1);
  }
  EXPECT_EQ(laid[1], 3u) << "one step, the tail and the end";
  // Without escape pen up works through the whole backlog first; with it most of the backlog is
  // given up, but the stroke is still closed and counted.
  EXPECT_GT(laid[0], laid[1]);
}

}  // namespace
