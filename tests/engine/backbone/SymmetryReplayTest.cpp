// A stroke under symmetry painted as the canvas drives it and then replayed from the samples the
// tool took, as a script keeps them: the real engine, tools and symmetry manager on a 128 x 128
// painting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackboneTestSupport.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "platform/Clock.h"

namespace {

using backbonetest::Ptr;

constexpr int32_t kReplaySide = 128;

// The samples the tool took, as a recording sink hears them.
class TakenSamples final : public ToolScriptSink {
 public:
  uint32_t IsRecording() override { return 1; }
  bool PlaybackScale(float*) override { return false; }
  gCStatus RecordToolSettingEffect(CToolBase*, uint32_t, uint32_t, float) override { return 0; }
  gCStatus RecordStrokeSample(CToolBase*, const PenState& pen, uint32_t) override {
    samples.push_back(pen);
    return 0;
  }
  gCStatus EndRecordedStroke(CToolBase*, const PenState& last) override {
    up = last;
    return 0;
  }
  std::vector<PenState> samples;
  PenState up;
};

struct ReplayCase {
  const char* what;
  uint32_t toolId;
  uint32_t type;
  int32_t segments;
  uint32_t stylus = 1;  // 0: mouse samples, which the tool averages with its newest
};

// The samples of a curve on the left of the painting, clear of the vertical axis, with the
// stylus flag and rising pressure of a live pen, or as the mouse gives them.
std::vector<PenState> LeftCurve(uint32_t stylus) {
  std::vector<PenState> path;
  for (int32_t k = 0; k <= 30; ++k) {
    PenState p;
    p.x = 10.0f + 1.3f * static_cast<float>(k);
    p.y = 30.0f + 0.021f * static_cast<float>(k * k) + 0.37f * static_cast<float>(k % 3);
    // A mouse's pressure is the tool's own, the same all along.
    p.pressure = stylus != 0 ? 0.3f + 0.02f * static_cast<float>(k) : 0.5f;
    p.tilt = 1.0f;
    p.state = stylus;
    path.push_back(p);
  }
  return path;
}

class SymmetryReplay : public backbonetest::BackboneStand {
 protected:
  void SetUp() override {
    BackboneStand::SetUp();
    plat::SetManualClock(true, 3'000'000);
  }
  void TearDown() override {
    plat::SetManualClock(false);
    BackboneStand::TearDown();
  }

  // A fresh engine with the case's tool in hand and its symmetry on (or left off).
  void Prepare(const ReplayCase& c, uint32_t on = 1) {
    Remake();
    StartEngine();
    CProjectInfo painting(kReplaySide, kReplaySide, gCString(u"r"), gCString(), nullptr);
    ASSERT_EQ(Send(engine_msg::kNewPainting, Ptr(&painting)), 0);
    ASSERT_EQ(Send(engine_msg::kSelectTool, c.toolId), 0);
    auto& sym = dynamic_cast<CPaintSymmetryManager&>(engine->GetSymmetry());
    uint32_t type = c.type;
    int32_t segments = c.segments;
    ASSERT_EQ(sym.HandleMessage(0xFF00116B, 0, Ptr(&type), 1), 0);
    ASSERT_EQ(sym.HandleMessage(0xFF00116C, 0, Ptr(&segments), 1), 0);
    ASSERT_EQ(sym.HandleMessage(0xFF00116A, 0, Ptr(&on), 1), 0);
    ASSERT_EQ(GetCanvasPenHost()->SymmetryOn(), on != 0);
  }

  // A stroke as the canvas drives it, the pen's samples 4 ms apart (`taken` hears what the tool
  // took), or, with `replay`, as the script player drives it: each sample replayed with its
  // stylus flag gone, as a script's point lines keep none.
  void Stroke(const std::vector<PenState>& path, bool replay, TakenSamples* taken = nullptr,
              const PenState* up = nullptr) {
    CCanvas& canvas = *engine->GetCanvas();
    auto* layer = dynamic_cast<CLayer*>(canvas.GetCurrentLayer());
    ASSERT_NE(layer, nullptr);
    StrokeLocks locks;
    ASSERT_EQ(BuildStrokeTarget(&canvas, layer, &locks), kStatusOk);
    CToolBase* tool = engine->GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    if (tool->GetToolId() == kToolPencil) tool->SetMode(0);
    ASSERT_EQ(canvas.UndoBeginTileRecord(0), kStatusOk);
    canvas.SetStrokeTool(tool);
    if (taken) SetToolScriptSink(taken);
    CanvasPenHost* pens = GetCanvasPenHost();
    PenState pen = path.front();
    if (pens->SymmetryOn()) pens->RoutePenDown(&canvas, &locks.target, &pen);
    ASSERT_EQ(tool->PenDown(&canvas, &locks.target, &pen), kStatusOk);
    for (size_t k = 1; k < path.size(); ++k) {
      plat::AdvanceManualClock(4'000);
      pen = path[k];
      if (replay) pen.state = 0;
      if (pens->SymmetryOn()) pens->RoutePenMove(&canvas, &locks.target, &pen);
      if (replay)
        ASSERT_EQ(tool->ReplayMove(&canvas, &locks.target, &pen, 0), kStatusOk);
      else
        ASSERT_EQ(tool->PenMove(&canvas, &locks.target, &pen, 1), kStatusOk);
    }
    plat::AdvanceManualClock(4'000);
    pen = up ? *up : path.back();
    if (replay) pen.state = 0;
    ASSERT_EQ(pens->RoutePenUp(tool, &canvas, &locks.target, &pen), kStatusOk);
    SetToolScriptSink(nullptr);
    canvas.SetStrokeTool(nullptr);
    ASSERT_EQ(canvas.UndoFlushRecord(), kStatusOk);
  }

  std::vector<PaintCell> Cells() {
    auto* layer = dynamic_cast<CLayer*>(engine->GetCanvas()->GetCurrentLayer());
    std::vector<PaintCell> cells;
    for (int32_t y = 0; y < kReplaySide; ++y)
      for (int32_t x = 0; x < kReplaySide; ++x) {
        const PaintCell* p = layer ? layer->Cells().PeekCell(x, y) : nullptr;
        cells.push_back(p ? *p : PaintCell{});
      }
    return cells;
  }

  // The cells of a live stroke along `path`, the samples the tool took into `taken`.
  std::vector<PaintCell> PaintedLive(const ReplayCase& c, const std::vector<PenState>& path,
                                     TakenSamples* taken, uint32_t symmetry = 1) {
    Prepare(c, symmetry);
    Stroke(path, false, taken);
    return Cells();
  }
  // The cells of the taken samples played on a fresh engine, from the pen-down sample to the
  // pen-up one.
  std::vector<PaintCell> PaintedReplay(const ReplayCase& c, const PenState& down,
                                       const TakenSamples& taken) {
    Prepare(c);
    std::vector<PenState> path{down};
    path.insert(path.end(), taken.samples.begin(), taken.samples.end());
    Stroke(path, true, nullptr, &taken.up);
    return Cells();
  }
};

// The first differing cell with x in [x0, x1), or "".
std::string FirstDifference(const std::vector<PaintCell>& a, const std::vector<PaintCell>& b,
                            int32_t x0, int32_t x1) {
  for (int32_t y = 0; y < kReplaySide; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const size_t i = static_cast<size_t>(y * kReplaySide + x);
      if (!(a[i] == b[i])) return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  return "";
}

int PaintedCount(const std::vector<PaintCell>& cells, int32_t x0, int32_t x1) {
  int n = 0;
  for (int32_t y = 0; y < kReplaySide; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const PaintCell& cell = cells[static_cast<size_t>(y * kReplaySide + x)];
      n += cell.amount != 0 || (cell.colour >> 24) != 0 ? 1 : 0;
    }
  return n;
}

const ReplayCase kReplayCases[] = {
    {"oil, one mirror", kToolOilPaint, kSymmetryMirrorH, 2},
    {"pencil, one mirror", kToolPencil, kSymmetryMirrorH, 2},
    {"ink pen, one mirror", kToolInkPen, kSymmetryMirrorH, 2},
    {"oil, three turns", kToolOilPaint, kSymmetryRotate, 3},
    {"oil, one mirror, mouse", kToolOilPaint, kSymmetryMirrorH, 2, 0},
    {"pencil, three turns, mouse", kToolPencil, kSymmetryRotate, 3, 0},
};

// The pen gives a sample every 4 ms and the tool takes one in 18 ms: the copies paint from the
// ones it took, so a replay of those gives every cell back, copies and all, and twice alike.
TEST_F(SymmetryReplay, ReplayedCopiesGiveEveryCellOfTheLiveStrokeBack) {
  for (const ReplayCase& c : kReplayCases) {
    SCOPED_TRACE(c.what);
    const std::vector<PenState> path = LeftCurve(c.stylus);
    TakenSamples taken;
    const std::vector<PaintCell> live = PaintedLive(c, path, &taken);
    ASSERT_GT(taken.samples.size(), 3u);
    ASSERT_LT(taken.samples.size() * 2, path.size()) << "the tool thinned the samples";
    ASSERT_GT(PaintedCount(live, 0, kReplaySide / 2), 0);
    ASSERT_GT(PaintedCount(live, kReplaySide / 2, kReplaySide), 0) << "the copies painted";
    const std::vector<PaintCell> replayed = PaintedReplay(c, path.front(), taken);
    EXPECT_EQ(FirstDifference(live, replayed, 0, kReplaySide), "");
    EXPECT_EQ(FirstDifference(replayed, PaintedReplay(c, path.front(), taken), 0, kReplaySide), "");
  }
}

// With one mirror the copy paints only the other half: the tool's own stroke is the stroke it
// paints with symmetry off, so nothing of its copy's state or turn reaches it.
TEST_F(SymmetryReplay, TheToolsOwnStrokeIsTheOneItPaintsAlone) {
  for (const ReplayCase& c : kReplayCases) {
    // The ink pen's nib as it comes reaches over the axis.
    if (c.type != kSymmetryMirrorH || c.toolId == kToolInkPen) continue;
    SCOPED_TRACE(c.what);
    const std::vector<PenState> path = LeftCurve(c.stylus);
    TakenSamples mirrored, alone;
    const std::vector<PaintCell> withCopy = PaintedLive(c, path, &mirrored);
    const std::vector<PaintCell> single = PaintedLive(c, path, &alone, 0);
    EXPECT_EQ(FirstDifference(withCopy, single, 0, kReplaySide / 2), "");
    EXPECT_EQ(PaintedCount(single, kReplaySide / 2, kReplaySide), 0);
    ASSERT_EQ(mirrored.samples.size(), alone.samples.size());
  }
}

}  // namespace
