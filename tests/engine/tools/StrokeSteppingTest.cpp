#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ToolBench.h"
#include "engine/tools/base/ToolIds.h"
#include "support/TestPaths.h"

namespace {

using toolbench::ManualClockScope;
using toolbench::ToolBench;

constexpr double kStepPi = 3.14159265358979323846;

// What the probe saw of one quad: its phase and both edges as LayDabs is handed them.
struct StepQuad {
  int32_t phase;
  FPoint e1, e2, p1, p2;
  FPoint head;
};

// A tool that paints nothing of its own and notes every quad the stepping lays. Pressure
// widens its head, so the peak pressure of a tap shows in the tap's width.
class CStepProbe final : public CToolBase {
 public:
  explicit CStepProbe(uint32_t id = 4999) { toolId_ = id; }
  float GetMinSize() override { return 2.0f; }
  float GetMaxSize() override { return 12.0f; }
  float GetSizeForSample(const StrokeSample& s) override { return 2.0f + 10.0f * s.pen.pressure; }
  float GetTapSize(const StrokeSample& s) override { return 3.0f * GetSizeForSample(s); }
  float GetDabSpacing(float) override { return spacing; }
  void SetUpHead() override {}
  uint32_t PaintsWhenStill() override { return fine; }
  uint32_t SuppressStillSteps() override { return suppress; }
  void ApplyDab(StrokeTarget*) override { ++applied; }
  gCStatus LayDabs(StrokeTarget* target, IRect* dirty) override {
    const float* e = CurrentState().corners;
    const float* p = PreviousState().corners;
    const StrokeSample& h = CurrentState().head;
    quads.push_back({GetSegmentPhase(),
                     {e[0], e[1]},
                     {e[2], e[3]},
                     {p[0], p[1]},
                     {p[2], p[3]},
                     {h.pen.x, h.pen.y}});
    if (failAfter >= 0 && static_cast<int32_t>(quads.size()) > failAfter) return kStatusNoMemory;
    return CToolBase::LayDabs(target, dirty);
  }
  void FixHeadAngle(float turns) {
    fixedHeadAngle_ = 1;
    headAngle_ = turns;
  }
  void SetSegmentCount(uint32_t count) { segmentCount_ = count; }
  void SetWindowSample(int32_t k, const PenState& pen) {
    stepWindow_[k] = StrokeSample{};
    stepWindow_[k].pen = pen;
  }
  // Where the walk stands in its segment and how far it has come since the last step.
  void SetWalk(float position, float carried) {
    stepPosition_ = position;
    stepDistance_ = carried;
  }

  float spacing = 2.0f;
  uint32_t fine = 0;
  uint32_t suppress = 0;
  int32_t failAfter = -1;  // LayDabs fails from this many quads on
  int32_t applied = 0;
  std::vector<StepQuad> quads;
};

PenState Pen(float x, float y, float pressure = 0.5f, float azimuth = 0.0f) {
  PenState p = kDefaultPenSample;
  p.x = x;
  p.y = y;
  p.pressure = pressure;
  p.azimuth = azimuth;
  p.state = 1;
  return p;
}

void BeginStroke(CStepProbe& tool, const PenState& first) {
  StrokeSample s;
  s.pen = first;
  tool.StartStepping(s);
  tool.CurrentState().head = s;
  tool.PreviousState().head = s;
  tool.SetPeakPressure(first.pressure);
}

// Takes every step the pending samples allow, as a pen move does.
gCStatus TakeSteps(CStepProbe& tool, StrokeTarget* target, float zoom) {
  IRect rect;
  while (tool.StepStroke(zoom) != 0) {
    const gCStatus status = tool.StepHead(target, &rect);
    if (status != kStatusOk && status != kStatusHandled) return status;
  }
  return kStatusOk;
}

// A pen path walked the way the pen events will walk it: the first sample starts the stroke,
// each later one is queued and stepped as far as it goes (4 ms apart on the clock when one is
// given), and the end paints the last quad.
gCStatus RunPath(CStepProbe& tool, ToolBench& bench, const std::vector<PenState>& path,
                 float zoom = 1.0f, ManualClockScope* clock = nullptr) {
  BeginStroke(tool, path.front());
  float peak = path.front().pressure;
  for (size_t k = 1; k < path.size(); ++k) {
    if (clock) clock->Advance(4000);
    StrokeSample s;
    s.pen = path[k];
    if (s.pen.pressure > peak) peak = s.pen.pressure;
    tool.SetPeakPressure(peak);
    EXPECT_EQ(tool.QueueStepSample(s), kStatusOk);
    const gCStatus status = TakeSteps(tool, &bench.Target(), zoom);
    if (status != kStatusOk) return status;
    tool.SetPenMoveCount(static_cast<uint32_t>(k));
  }
  IRect rect;
  return tool.StepSegmentEnd(&bench.Target(), &rect);
}

std::vector<PenState> LinePath() {
  std::vector<PenState> path;
  for (int32_t k = 0; k <= 20; ++k)
    path.push_back(Pen(10.0f + 4.0f * static_cast<float>(k), 10.0f + 2.0f * static_cast<float>(k)));
  return path;
}

std::vector<PenState> CirclePath() {
  std::vector<PenState> path;
  for (int32_t k = 0; k <= 40; ++k) {
    const double a = kStepPi * 2.0 * k / 40.0;
    path.push_back(Pen(static_cast<float>(64.0 + 30.0 * std::cos(a)),
                       static_cast<float>(64.0 + 30.0 * std::sin(a)),
                       static_cast<float>(0.4 + 0.2 * std::sin(a))));
  }
  return path;
}

// Legs (30, 10) and (-30, 10): each turn is about 143 degrees.
std::vector<PenState> ZigZagPath() {
  std::vector<PenState> path;
  for (int32_t leg = 0; leg < 5; ++leg) {
    const float x0 = leg % 2 == 0 ? 10.0f : 40.0f;
    const float dx = leg % 2 == 0 ? 30.0f : -30.0f;
    const float y0 = 10.0f + 10.0f * static_cast<float>(leg);
    for (int32_t k = 0; k < 6; ++k) {
      const float f = static_cast<float>(k) / 6.0f;
      path.push_back(Pen(x0 + dx * f, y0 + 10.0f * f));
    }
  }
  return path;
}

std::string Quantised(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(std::lround(v * 64.0f)) / 64.0);
  return text;
}

void AppendTrace(std::string& out, const char* name, const std::vector<StepQuad>& quads) {
  out += std::string("stroke ") + name + "\n";
  for (const StepQuad& q : quads) {
    out += std::to_string(q.phase);
    for (const FPoint& p : {q.e1, q.e2, q.p1, q.p2})
      out += " " + Quantised(p.x) + " " + Quantised(p.y);
    out += "\n";
  }
}

TEST(StrokeStepping, TracesMatchTheReviewedOnes) {
  ManualClockScope clock(1000000);
  std::string trace;
  struct Script {
    const char* name;
    std::vector<PenState> path;
    uint32_t fine;
  };
  const std::vector<Script> scripts = {
      {"line", LinePath(), 0},
      {"circle", CirclePath(), 0},
      {"zigzag", ZigZagPath(), 0},
      {"tap", {Pen(40.0f, 40.0f, 0.7f)}, 0},
      {"still", std::vector<PenState>(8, Pen(50.0f, 50.0f, 0.6f)), 1},
  };
  for (const Script& script : scripts) {
    ToolBench bench(128, 128);
    CStepProbe tool;
    tool.SetCanvas(&bench.View());
    tool.fine = script.fine;
    ASSERT_EQ(RunPath(tool, bench, script.path, 1.0f, &clock), kStatusOk) << script.name;
    ASSERT_FALSE(tool.quads.empty()) << script.name;
    AppendTrace(trace, script.name, tool.quads);
  }
  const std::string path = std::string(testpaths::kGoldenDir) + "/stroke_steps.txt";
  std::ifstream in(path);
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() != trace) {
    // Written beside the reviewed trace for a person to compare; it becomes the reviewed one
    // only by renaming it after reading it.
    std::ofstream(std::string(testpaths::kGoldenDir) + "/stroke_steps.actual.txt") << trace;
    std::istringstream a(expected.str()), b(trace);
    std::string la, lb;
    int32_t line = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
    FAIL() << "the trace differs from " << path << " at line " << line << ":\n  reviewed: " << la
           << "\n  now:      " << lb;
  }
}

TEST(StrokeStepping, StepsFallAtTheSpacing) {
  struct Case {
    uint32_t tool;
    float spacing, zoom, expected;
  };
  const Case cases[] = {
      {4999, 2.0f, 1.0f, 2.0f},          {4999, 2.0f, 0.5f, 2.0f},  // zoomed out the spacing stays
      {4999, 3.0f, 4.0f, 0.75f},         {4999, 1.0f, 4.0f, 0.5f},  // held to the least spacing
      {kToolOilPaint, 3.0f, 4.0f, 1.1f}, {kToolPaletteKnife, 3.0f, 4.0f, 1.1f},
  };
  for (const Case& c : cases) {
    ToolBench bench(128, 64);
    CStepProbe tool(c.tool);
    tool.SetCanvas(&bench.View());
    tool.spacing = c.spacing;
    // Every new step point lies the spacing beyond the last one along the pen's line.
    BeginStroke(tool, Pen(10.0f, 30.0f));
    std::vector<float> points;
    for (int32_t k = 1; k <= 12; ++k) {
      StrokeSample s;
      s.pen = Pen(10.0f + 5.0f * static_cast<float>(k), 30.0f);
      ASSERT_EQ(tool.QueueStepSample(s), kStatusOk);
      while (tool.StepStroke(c.zoom) != 0) {
        EXPECT_EQ(tool.GetStepWindow(2).pen.y, 30.0f);
        points.push_back(tool.GetStepWindow(2).pen.x);
        IRect rect;
        ASSERT_EQ(tool.StepHead(&bench.Target(), &rect), kStatusOk);
      }
      tool.SetPenMoveCount(static_cast<uint32_t>(k));
    }
    ASSERT_GT(points.size(), 10u) << "tool " << c.tool << " zoom " << c.zoom;
    // Past the first segment, whose curve leaves the first sample without a backward tangent.
    for (size_t k = 1; k < points.size(); ++k) {
      if (points[k - 1] < 15.0f) continue;
      ASSERT_NEAR(points[k] - points[k - 1], c.expected, 1e-3f)
          << "tool " << c.tool << " zoom " << c.zoom << " step " << k;
    }
    // The head follows the smoothed window and settles to the same spacing.
    const size_t n = tool.quads.size();
    EXPECT_NEAR(tool.quads[n - 1].head.x - tool.quads[n - 2].head.x, c.expected, 1e-2f);
  }
}

TEST(StrokeStepping, FewerThanFourSamplesGiveNoStep) {
  ToolBench bench(64, 64);
  CStepProbe tool;
  tool.SetCanvas(&bench.View());
  BeginStroke(tool, Pen(10.0f, 10.0f));
  StrokeSample s;
  for (float x : {20.0f, 30.0f}) {
    s.pen = Pen(x, 10.0f);
    ASSERT_EQ(tool.QueueStepSample(s), kStatusOk);
  }
  tool.SetPenMoveCount(7);
  EXPECT_EQ(tool.StepStroke(1.0f), 0);
  EXPECT_EQ(tool.GetStepPosition(), 0.0f);
  s.pen = Pen(40.0f, 10.0f);
  ASSERT_EQ(tool.QueueStepSample(s), kStatusOk);
  EXPECT_EQ(tool.StepStroke(1.0f), 1);
  // A chord-stepping pen that stands still has no chord to step along.
  ToolBench still(64, 64);
  CStepProbe chord;
  chord.SetCanvas(&still.View());
  ASSERT_EQ(RunPath(chord, still, std::vector<PenState>(10, Pen(20.0f, 20.0f))), kStatusOk);
  ASSERT_EQ(chord.quads.size(), 1u);
  EXPECT_EQ(chord.quads[0].phase, kPhaseTap);
}

TEST(StrokeStepping, ACornerClosesAndReopensTheSegment) {
  ToolBench bench(128, 128);
  CStepProbe tool;
  tool.SetCanvas(&bench.View());
  ASSERT_EQ(tool.GetAlternate(), 0u);
  ASSERT_EQ(RunPath(tool, bench, ZigZagPath()), kStatusOk);
  int32_t corners = 0;
  for (size_t k = 0; k < tool.quads.size(); ++k) {
    if (tool.quads[k].phase == kPhaseCornerOpen) {
      ASSERT_GT(k, 0u);
      EXPECT_EQ(tool.quads[k - 1].phase, kPhaseCornerClose);
    }
    if (tool.quads[k].phase != kPhaseCornerClose) continue;
    ++corners;
    ASSERT_LT(k + 1, tool.quads.size());
    EXPECT_EQ(tool.quads[k + 1].phase, kPhaseCornerOpen);
  }
  // Four turns of the zig-zag; each flips the order of the load across the head.
  EXPECT_GE(corners, 4);
  EXPECT_EQ(tool.GetAlternate(), static_cast<uint32_t>(corners % 2));
  // The straight line has none.
  ToolBench plain(128, 128);
  CStepProbe line;
  line.SetCanvas(&plain.View());
  ASSERT_EQ(RunPath(line, plain, LinePath()), kStatusOk);
  for (const StepQuad& q : line.quads) EXPECT_NE(q.phase, kPhaseCornerClose);
}

// The head at (44, 40) after (40, 40), its normal turned by `degrees` since the last step.
void PlaceTurn(CStepProbe& tool, double degrees, double previousAngle = 0.3) {
  BeginStroke(tool, Pen(40.0f, 40.0f));
  tool.CurrentState().head.pen.x = 44.0f;
  const double a = previousAngle + degrees * kStepPi / 180.0;
  float* np = tool.PreviousState().normal;
  float* n = tool.CurrentState().normal;
  np[0] = static_cast<float>(std::cos(previousAngle));
  np[1] = static_cast<float>(std::sin(previousAngle));
  n[0] = static_cast<float>(std::cos(a));
  n[1] = static_cast<float>(std::sin(a));
  // Directions a quarter turn from their normals, as the stepping keeps them.
  tool.PreviousState().direction[0] = np[1];
  tool.PreviousState().direction[1] = -np[0];
  tool.CurrentState().direction[0] = n[1];
  tool.CurrentState().direction[1] = -n[0];
  tool.SetSegmentCount(3);
}

TEST(StrokeStepping, TurnsOfTheHeadSplitIntoSubQuads) {
  struct Case {
    double degrees;
    size_t quads;
  };
  const Case cases[] = {{0.0, 1},   {10.0, 1}, {19.0, 1}, {25.0, 2},
                        {-25.0, 2}, {40.0, 4}, {120.0, 4}};
  for (const Case& c : cases) {
    ToolBench bench(96, 96);
    CStepProbe tool;
    tool.SetCanvas(&bench.View());
    PlaceTurn(tool, c.degrees);
    const FPoint n{tool.CurrentState().normal[0], tool.CurrentState().normal[1]};
    const FPoint d{tool.CurrentState().direction[0], tool.CurrentState().direction[1]};
    IRect dirty;
    ASSERT_EQ(tool.StepSegment(&bench.Target(), &dirty), kStatusOk);
    ASSERT_EQ(tool.quads.size(), c.quads) << c.degrees << " degrees";
    for (const StepQuad& q : tool.quads) EXPECT_EQ(q.phase, kPhaseMiddle);
    // The last quad ends on the head's own edge, and the fields are the head's again.
    const float r = tool.GetHeadRadius(tool.CurrentState().head);
    const StepQuad& end = tool.quads.back();
    EXPECT_NEAR((end.e1.x + end.e2.x) / 2.0f, 44.0f, 1e-4f) << c.degrees;
    EXPECT_NEAR((end.e1.y + end.e2.y) / 2.0f, 40.0f, 1e-4f) << c.degrees;
    EXPECT_NEAR(std::hypot(end.e2.x - end.e1.x, end.e2.y - end.e1.y), 2.0f * r, 1e-4f);
    if (c.quads != 2) {
      EXPECT_NEAR(end.e1.x, 44.0f - n.x * r, 1e-4f) << c.degrees;
      EXPECT_NEAR(end.e2.y, 40.0f + n.y * r, 1e-4f) << c.degrees;
    }
    EXPECT_EQ(tool.CurrentState().normal[0], n.x);
    EXPECT_EQ(tool.CurrentState().direction[1], d.y);
    EXPECT_EQ(tool.applied, static_cast<int32_t>(c.quads));
  }
}

TEST(StrokeStepping, AHalfTurnOfAFixedHeadKeepsFiniteEdges) {
  ToolBench bench(96, 96);
  CStepProbe tool;
  tool.SetCanvas(&bench.View());
  PlaceTurn(tool, 180.0);
  IRect dirty;
  ASSERT_EQ(tool.StepSegment(&bench.Target(), &dirty), kStatusOk);
  ASSERT_EQ(tool.quads.size(), 4u);
  for (const StepQuad& q : tool.quads)
    for (const FPoint& p : {q.e1, q.e2, q.p1, q.p2})
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

  // The same through the stepping: a fixed head whose azimuth jumps by half a turn. Smoothing
  // would keep the first azimuth in the window; the stencil walk steps the samples as they are.
  ToolBench walk(128, 64);
  CStepProbe fixed;
  fixed.SetCanvas(&walk.View());
  fixed.FixHeadAngle(0.25f);
  std::vector<PenState> path;
  for (int32_t k = 0; k <= 16; ++k)
    path.push_back(Pen(10.0f + 5.0f * static_cast<float>(k), 30.0f, 0.5f, k < 8 ? 0.1f : 0.6f));
  BeginStroke(fixed, path.front());
  fixed.SetStencilWalk(1);
  for (size_t k = 1; k < path.size(); ++k) {
    StrokeSample s;
    s.pen = path[k];
    ASSERT_EQ(fixed.QueueStepSample(s), kStatusOk);
    ASSERT_EQ(TakeSteps(fixed, &walk.Target(), 1.0f), kStatusOk);
    fixed.SetPenMoveCount(static_cast<uint32_t>(k));
  }
  bool split = false;
  for (size_t k = 0; k < fixed.quads.size(); ++k) {
    const StepQuad& q = fixed.quads[k];
    for (const FPoint& p : {q.e1, q.e2, q.p1, q.p2})
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "quad " << k;
    split =
        split || (k >= 3 && q.phase == kPhaseMiddle && fixed.quads[k - 3].phase == kPhaseMiddle &&
                  q.head.x == fixed.quads[k - 3].head.x);
  }
  EXPECT_TRUE(split);  // the half turn was painted as four sub-quads of one step
}

TEST(StrokeStepping, ATapPaintsOneQuadAtThePeakPressure) {
  ToolBench bench(96, 96);
  CStepProbe tool;
  tool.SetCanvas(&bench.View());
  BeginStroke(tool, Pen(40.0f, 40.0f, 0.2f));
  tool.SetPeakPressure(0.7f);
  IRect dirty;
  ASSERT_EQ(tool.StepSegmentEnd(&bench.Target(), &dirty), kStatusOk);
  ASSERT_EQ(tool.quads.size(), 1u);
  const StepQuad& q = tool.quads[0];
  EXPECT_EQ(q.phase, kPhaseTap);
  EXPECT_EQ(tool.applied, 2);  // once on its own, once with the quad
  EXPECT_EQ(tool.GetStrokeLength(), 10000.0f);
  EXPECT_EQ(tool.CurrentState().head.pen.pressure, 0.7f);
  EXPECT_EQ(tool.PreviousState().head.pen.pressure, 0.7f);
  // GetTapSize at the peak: 3 x (2 + 7) = 27 across, and as long, centred on the head.
  EXPECT_NEAR(std::hypot(q.e2.x - q.e1.x, q.e2.y - q.e1.y), 27.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(q.e1.x - q.p1.x, q.e1.y - q.p1.y), 27.0f, 1e-3f);
  EXPECT_NEAR((q.e1.x + q.e2.x + q.p1.x + q.p2.x) / 4.0f, 40.0f, 1e-3f);
  EXPECT_NEAR((q.e1.y + q.e2.y + q.p1.y + q.p2.y) / 4.0f, 40.0f, 1e-3f);
  EXPECT_GT(dirty.right - dirty.left, 27);
}

TEST(StrokeStepping, TravelDistanceGrowsOnlyWithPaint) {
  enum class Step { kStart, kMiddle, kEnd, kTap };
  struct Case {
    const char* what;
    Step step;
    float pressure;  // of the head; the previous head has 0.2
    uint32_t grows;
  };
  const Case cases[] = {
      // r = 3.5 and rp = 2 give m = 2.75.
      {"start", Step::kStart, 0.5f, 8},
      {"middle", Step::kMiddle, 0.5f, 16},  // 15.5 rounds away from zero
      {"middle unclamped", Step::kMiddle, 1.3f, 32},
      {"end", Step::kEnd, 0.5f, 500},
      {"tap", Step::kTap, 0.5f, 500},
  };
  for (const Case& c : cases) {
    for (const bool fail : {false, true}) {
      ToolBench bench(96, 96);
      CStepProbe tool;
      tool.SetCanvas(&bench.View());
      if (fail) tool.failAfter = 0;
      PlaceTurn(tool, 0.0);
      tool.PreviousState().head.pen.pressure = 0.2f;
      tool.CurrentState().head.pen.pressure = c.pressure;
      tool.SetTravelDistance(1000);
      IRect dirty;
      gCStatus status = kStatusOk;
      switch (c.step) {
        case Step::kStart:
          tool.SetSegmentCount(0);
          status = tool.StepSegmentStart(&bench.Target(), &dirty);
          break;
        case Step::kMiddle:
          status = tool.StepSegment(&bench.Target(), &dirty);
          break;
        case Step::kEnd:
          status = tool.StepSegmentEnd(&bench.Target(), &dirty);
          break;
        case Step::kTap:
          tool.SetSegmentCount(0);
          status = tool.StepSegmentEnd(&bench.Target(), &dirty);
          break;
      }
      EXPECT_EQ(status, fail ? kStatusNoMemory : kStatusOk) << c.what;
      EXPECT_EQ(tool.GetTravelDistance(), fail ? 1000u : 1000u + c.grows) << c.what;
    }
  }
}

TEST(StrokeStepping, AFailedStepStopsAtOnce) {
  // A corner paints two quads: the first failure ends the step before the second.
  ToolBench bench(96, 96);
  CStepProbe tool;
  tool.SetCanvas(&bench.View());
  PlaceTurn(tool, 0.0);
  tool.CurrentState().head.corner = 1;
  tool.failAfter = 0;
  IRect dirty;
  EXPECT_EQ(tool.StepSegment(&bench.Target(), &dirty), kStatusNoMemory);
  EXPECT_EQ(tool.quads.size(), 1u);
  EXPECT_EQ(tool.GetAlternate(), 0u);
  // The pen events count no segment for a step that failed.
  ToolBench walk(128, 64);
  CStepProbe failing;
  failing.SetCanvas(&walk.View());
  failing.failAfter = 0;
  EXPECT_EQ(RunPath(failing, walk, LinePath()), kStatusNoMemory);
  EXPECT_EQ(failing.GetSegmentCount(), 0);
}

TEST(StrokeStepping, SamplesThatAreNotNumbersAreRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ToolBench bench(64, 64);
  CStepProbe tool;
  tool.SetCanvas(&bench.View());
  BeginStroke(tool, Pen(10.0f, 10.0f));
  PenState bad[7];
  for (PenState& p : bad) p = Pen(20.0f, 10.0f);
  bad[0].x = nan;
  bad[1].y = inf;
  bad[2].pressure = nan;
  bad[3].tilt = -inf;
  bad[4].azimuth = nan;
  bad[5].twist = inf;
  bad[6].tangentPressure = nan;
  for (const PenState& p : bad) {
    StrokeSample s;
    s.pen = p;
    EXPECT_EQ(tool.QueueStepSample(s), kStatusBadParameter);
  }
  EXPECT_EQ(tool.GetPendingSampleCount(), 1);
  // A stroke with them mixed in paints as the one without them.
  std::vector<PenState> clean = LinePath();
  ToolBench mixedBench(128, 128), cleanBench(128, 128);
  CStepProbe mixed, plain;
  mixed.SetCanvas(&mixedBench.View());
  plain.SetCanvas(&cleanBench.View());
  ASSERT_EQ(RunPath(plain, cleanBench, clean), kStatusOk);
  BeginStroke(mixed, clean.front());
  for (size_t k = 1; k < clean.size(); ++k) {
    StrokeSample s;
    s.pen = bad[k % 7];
    (void)mixed.QueueStepSample(s);  // refused, as checked above
    s.pen = clean[k];
    ASSERT_EQ(mixed.QueueStepSample(s), kStatusOk);
    ASSERT_EQ(TakeSteps(mixed, &mixedBench.Target(), 1.0f), kStatusOk);
    mixed.SetPenMoveCount(static_cast<uint32_t>(k));
  }
  IRect rect;
  ASSERT_EQ(mixed.StepSegmentEnd(&mixedBench.Target(), &rect), kStatusOk);
  ASSERT_EQ(mixed.quads.size(), plain.quads.size());
  EXPECT_EQ(mixedBench.Hash(), cleanBench.Hash());
}

TEST(StrokeStepping, AFarOffSampleEndsItsWalk) {
  for (const uint32_t fine : {1u, 0u}) {
    for (const float zoom : {1.0f, 4.0f}) {
      ToolBench bench(64, 64);
      CStepProbe tool;
      tool.SetCanvas(&bench.View());
      tool.fine = fine;
      tool.suppress = 1;
      BeginStroke(tool, Pen(10.0f, 10.0f));
      int32_t steps = 0;
      for (const float x : {12.0f, 14.0f, 16.0f, 1e30f, 1e30f, 1e30f}) {
        StrokeSample s;
        s.pen = Pen(x, 10.0f);
        ASSERT_EQ(tool.QueueStepSample(s), kStatusOk);
        tool.SetPenMoveCount(tool.GetSegmentCount() + 4u);
        // Each step moves the walk on; a bounded count of them must use the samples up.
        int32_t guard = 0;
        while (tool.StepStroke(zoom) != 0 && guard < 1000) {
          ++guard;
          IRect rect;
          (void)tool.StepHead(&bench.Target(), &rect);  // far-off quads paint nothing
        }
        ASSERT_LT(guard, 1000) << "fine " << fine << " zoom " << zoom;
        steps += guard;
      }
      EXPECT_GT(steps, 0);
      EXPECT_TRUE(std::isfinite(tool.GetStepPosition()));
    }
  }
}

// A fine-stepping pen that rests at (30, 30) with four samples pending.
void RestPen(CStepProbe& tool) {
  tool.fine = 1;
  BeginStroke(tool, Pen(30.0f, 30.0f));
  StrokeSample s;
  s.pen = Pen(30.0f, 30.0f);
  for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(tool.QueueStepSample(s), kStatusOk);
  tool.SetPenMoveCount(4);
}

// The time is the resting samples' own, not the moment's: samples taken 3 ms after the last
// step make none, whenever they are stepped; taken 4 ms after, a step.
TEST(StrokeStepping, AStillPenStepsAfterThreeMilliseconds) {
  ManualClockScope clock(5000000);
  ToolBench bench(64, 64);
  auto& host = bench.Fakes().engine;
  CStepProbe tool;
  tool.SetCanvas(&bench.View());
  clock.Advance(10000);
  RestPen(tool);
  ASSERT_EQ(tool.StepStroke(1.0f), 1);  // stamps the step time
  clock.Advance(3000);
  RestPen(tool);
  clock.Advance(10000);
  EXPECT_EQ(tool.StepStroke(1.0f), 0);
  clock.Advance(1000);
  RestPen(tool);
  EXPECT_EQ(tool.StepStroke(1.0f), 1);
  EXPECT_EQ(tool.GetStepWindow(2).pen.x, 30.0f);
  EXPECT_EQ(host.turn, 0);

  // Suppressed, or inside a stencil walk: none.
  for (const bool walk : {false, true}) {
    clock.Advance(10000);
    RestPen(tool);
    tool.suppress = walk ? 0u : 1u;
    tool.SetStencilWalk(walk ? 1u : 0u);
    EXPECT_EQ(tool.StepStroke(1.0f), 0) << (walk ? "stencil walk" : "suppressed");
  }
}

TEST(StrokeStepping, StillStepsTakeTurnsOverTheCopies) {
  struct Case {
    int32_t copies;
    std::vector<int32_t> turns;  // the turn after each round over the copies
  };
  // A host that counts no copies has the tool itself.
  const Case cases[] = {{3, {1, 2, 0}}, {1, {0, 0, 0}}, {0, {0, 0, 0}}};
  for (const Case& c : cases) {
    ManualClockScope clock(5000000);
    ToolBench bench(64, 64);
    auto& host = bench.Fakes().engine;
    host.copies = c.copies;
    host.turn = 0;
    const int32_t count = c.copies < 1 ? 1 : c.copies;
    std::vector<std::unique_ptr<CStepProbe>> copies;
    for (int32_t k = 0; k < count; ++k) {
      copies.push_back(std::make_unique<CStepProbe>());
      copies.back()->SetCloneIndex(static_cast<uint32_t>(k));
      copies.back()->SetCanvas(&bench.View());
    }
    for (size_t round = 0; round < c.turns.size(); ++round) {
      clock.Advance(10000);
      const int32_t owner = host.turn;
      // The copies whose turn it is not step nothing and leave their samples as they were.
      for (int32_t k = 0; k < count; ++k) {
        if (k == owner) continue;
        CStepProbe& copy = *copies[static_cast<size_t>(k)];
        RestPen(copy);
        EXPECT_EQ(copy.StepStroke(1.0f), 0) << "copies " << c.copies << " copy " << k;
        EXPECT_EQ(copy.GetPendingSampleCount(), 4);
      }
      ASSERT_LT(owner, count);
      CStepProbe& copy = *copies[static_cast<size_t>(owner)];
      RestPen(copy);
      EXPECT_EQ(copy.StepStroke(1.0f), 1) << "copies " << c.copies << " copy " << owner;
      EXPECT_EQ(host.turn, c.turns[round]) << "copies " << c.copies << " round " << round;
    }
  }
}

// A still step pushes the resting point (30, 30) after the window W0, W1 a test sets: a turn
// of more than a quarter at W1 is a corner only when both legs are longer than 0.01 (their
// squares above 0.0001).
TEST(StrokeStepping, ChordCornersNeedBothLegsLongerThanAHundredth) {
  struct Case {
    const char* name;
    FPoint w0, w1;  // offsets from the resting point
    uint32_t corner;
  };
  const Case cases[] = {
      {"turned back, both legs long enough", {0.0f, 0.0f}, {0.01005f, 0.0f}, 1},
      {"turned back, both legs too short", {0.0f, 0.0f}, {0.00995f, 0.0f}, 0},
      {"the last leg just long enough", {0.0f, 0.02f}, {0.01005f, 0.0f}, 1},
      {"the last leg too short", {0.0f, 0.02f}, {0.00995f, 0.0f}, 0},
      {"the first leg just long enough", {0.0129f, 0.0071f}, {0.02f, 0.0f}, 1},
      {"the first leg too short", {0.013f, 0.007f}, {0.02f, 0.0f}, 0},
      {"long legs, a turn under a quarter", {2.0f, 1.0f}, {1.0f, 0.0f}, 0},
      {"long legs, a turn over a quarter", {0.0f, 1.0f}, {1.0f, 0.0f}, 1},
  };
  for (const Case& c : cases) {
    ManualClockScope clock(5000000);
    ToolBench bench(64, 64);
    CStepProbe tool;
    tool.SetCanvas(&bench.View());
    clock.Advance(10000);
    RestPen(tool);
    tool.SetWindowSample(1, Pen(30.0f + c.w0.x, 30.0f + c.w0.y));
    tool.SetWindowSample(2, Pen(30.0f + c.w1.x, 30.0f + c.w1.y));
    ASSERT_EQ(tool.StepStroke(1.0f), 1) << c.name;
    EXPECT_EQ(tool.GetStepWindow(2).pen.x, 30.0f) << c.name;
    EXPECT_EQ(tool.GetStepWindow(2).corner, c.corner) << c.name;
  }
}

// Samples 0.0002 or more apart are walked from where the last step left off (halfway); closer
// ones are taken as a still pen, whose walk starts near the segment's end, here at its start
// since one step of the walk passes the whole segment. The carried distance already reaches the
// spacing, so the step falls where the walk starts.
TEST(StrokeStepping, SamplesCloserThanTwoTenThousandthsAreAStillPen) {
  struct Case {
    float apart;
    float position;
  };
  const Case cases[] = {{0.00015f, 0.0f}, {0.00019f, 0.0f}, {0.00021f, 0.5f}, {0.0003f, 0.5f}};
  for (const Case& c : cases) {
    ToolBench bench(64, 64);
    CStepProbe tool;
    tool.SetCanvas(&bench.View());
    tool.fine = 1;
    tool.suppress = 1;
    BeginStroke(tool, Pen(1.0f, 1.0f));
    for (int32_t k = 1; k <= 3; ++k) {
      StrokeSample s;
      s.pen = Pen(1.0f + c.apart * static_cast<float>(k), 1.0f);
      ASSERT_EQ(tool.QueueStepSample(s), kStatusOk);
    }
    tool.SetPenMoveCount(4);
    tool.SetWalk(0.5f, tool.spacing);
    ASSERT_EQ(tool.StepStroke(1.0f), 1) << c.apart;
    EXPECT_EQ(tool.GetStepPosition(), c.position) << c.apart;
    // A still pen's step stands on the segment's first sample; a walked one along the curve.
    const float x = tool.GetStepWindow(2).pen.x;
    if (c.position == 0.0f) {
      EXPECT_EQ(x, 1.0f) << c.apart;
    } else {
      EXPECT_GT(x, 1.0f) << c.apart;
      EXPECT_LT(x, 1.0f + c.apart) << c.apart;
    }
  }
}

}  // namespace
