// A stroke under symmetry painted live and then replayed from the samples the tool took, as a
// script gives them back: the real engine, tools and symmetry manager on a 128 x 128 painting.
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
#include "platform/Clock.h"

namespace {

using backbonetest::Ptr;

constexpr int32_t kReplaySide = 128;

enum class CopyMoves { kLive, kReplayed, kLiveMovesForReplay };

struct ReplayCase {
  const char* what;
  uint32_t toolId;
  uint32_t type;
  int32_t segments;
};

// The samples of a curve on the left of the painting, clear of the vertical axis, with the
// stylus flag a live pen sets.
std::vector<PenState> LeftCurve() {
  std::vector<PenState> path;
  for (int32_t k = 0; k <= 30; ++k) {
    PenState p;
    p.x = 10.0f + 1.3f * static_cast<float>(k);
    p.y = 30.0f + 0.021f * static_cast<float>(k * k) + 0.37f * static_cast<float>(k % 3);
    p.pressure = 0.3f + 0.02f * static_cast<float>(k);
    p.tilt = 1.0f;
    p.state = 1;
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

  // A fresh engine with the case's tool in hand and its symmetry on.
  void Prepare(const ReplayCase& c) {
    Remake();
    StartEngine();
    CProjectInfo painting(kReplaySide, kReplaySide, gCString(u"r"), gCString(), nullptr);
    ASSERT_EQ(Send(engine_msg::kNewPainting, Ptr(&painting)), 0);
    ASSERT_EQ(Send(engine_msg::kSelectTool, c.toolId), 0);
    auto& sym = dynamic_cast<CPaintSymmetryManager&>(engine->GetSymmetry());
    uint32_t type = c.type, on = 1;
    int32_t segments = c.segments;
    ASSERT_EQ(sym.HandleMessage(0xFF00116B, 0, Ptr(&type), 1), 0);
    ASSERT_EQ(sym.HandleMessage(0xFF00116C, 0, Ptr(&segments), 1), 0);
    ASSERT_EQ(sym.HandleMessage(0xFF00116A, 0, Ptr(&on), 1), 0);
    ASSERT_TRUE(GetCanvasPenHost()->SymmetryOn());
  }

  // One stroke as the canvas or the script player drives it. Live, the tool and its copies
  // are moved with every sample; replayed, the tool replays each sample (stylus flag gone, as a
  // script's point lines keep none) and its copies are moved as `copies` says.
  void Stroke(const std::vector<PenState>& path, CopyMoves copies) {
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
    CanvasPenHost* pens = GetCanvasPenHost();
    const bool live = copies == CopyMoves::kLive;
    PenState pen = path.front();
    pens->RoutePenDown(&canvas, &locks.target, &pen);
    ASSERT_EQ(tool->PenDown(&canvas, &locks.target, &pen), kStatusOk);
    for (size_t k = 1; k < path.size(); ++k) {
      plat::AdvanceManualClock(4'000);
      pen = path[k];
      if (!live) pen.state = 0;
      if (copies == CopyMoves::kReplayed)
        pens->RouteReplayMove(&canvas, &locks.target, &pen, 0);
      else
        pens->RoutePenMove(&canvas, &locks.target, &pen);
      if (live)
        ASSERT_EQ(tool->PenMove(&canvas, &locks.target, &pen, 0), kStatusOk);
      else
        ASSERT_EQ(tool->ReplayMove(&canvas, &locks.target, &pen, 0), kStatusOk);
    }
    plat::AdvanceManualClock(4'000);
    pen = path.back();
    if (!live) pen.state = 0;
    ASSERT_EQ(pens->RoutePenUp(tool, &canvas, &locks.target, &pen), kStatusOk);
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

  std::vector<PaintCell> Painted(const ReplayCase& c, CopyMoves copies) {
    Prepare(c);
    Stroke(LeftCurve(), copies);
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
    {"oil, three turns", kToolOilPaint, kSymmetryRotate, 3},
};

TEST_F(SymmetryReplay, ReplayedCopiesGiveEveryCellOfTheLiveStrokeBack) {
  for (const ReplayCase& c : kReplayCases) {
    SCOPED_TRACE(c.what);
    const std::vector<PaintCell> live = Painted(c, CopyMoves::kLive);
    ASSERT_GT(PaintedCount(live, 0, kReplaySide / 2), 0);
    ASSERT_GT(PaintedCount(live, kReplaySide / 2, kReplaySide), 0) << "the copies painted";
    const std::vector<PaintCell> replayed = Painted(c, CopyMoves::kReplayed);
    EXPECT_EQ(FirstDifference(live, replayed, 0, kReplaySide), "");
    // Twice from the same samples: nothing of the first replay stays with the tools.
    EXPECT_EQ(FirstDifference(replayed, Painted(c, CopyMoves::kReplayed), 0, kReplaySide), "");
  }
}

// Moved as live pen samples, the copies average each unflagged sample with their own newest
// and stroke apart from the tool; the tool's own stroke, which shares the layer with them but
// none of their state, is the same either way.
TEST_F(SymmetryReplay, CopiesMovedAsLiveStrokeApartAndLeaveTheToolsStrokeAlone) {
  const ReplayCase& c = kReplayCases[0];
  const std::vector<PaintCell> live = Painted(c, CopyMoves::kLive);
  const std::vector<PaintCell> moved = Painted(c, CopyMoves::kLiveMovesForReplay);
  EXPECT_EQ(FirstDifference(live, moved, 0, kReplaySide / 2), "");
  EXPECT_NE(FirstDifference(live, moved, kReplaySide / 2, kReplaySide), "");
}

}  // namespace
