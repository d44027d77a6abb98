// A stroke through the canvas's own pen handler and a tool of the tool base across the stencil
// map, then the engine's notice before an undo step: the stencil manager holds the paint back
// from the tiles the tools kept before their first paint.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilMapMath.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/GoldenImage.h"
#include "support/ScopedAllocFailure.h"

namespace hold_back_stroke_test {

constexpr int32_t kWide = 300;
constexpr int32_t kHigh = 200;
constexpr int32_t kRow = 50;  // the stroke's row
const PaintCell kOld{0xFF0000FFu, 0, 0, 0};

// Between samples the pen handler flushes the mouse messages: the pointer moves on there.
class HoldBackApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  void FlushMouseMessages() override {
    if (walk) walk();
  }
  std::function<void()> walk;
};

// An 8-pixel head that lays opaque red by coverage.
class RedBrush final : public CToolBase {
 public:
  RedBrush() { toolId_ = 4999; }
  float GetMinSize() override { return 8.0f; }
  float GetMaxSize() override { return 8.0f; }
  float GetDabSpacing(float) override { return 2.0f; }
  void SetUpHead() override {}
  void Dab(PaintCell* cell, int32_t, const float*, float, int32_t coverage) override {
    const uint32_t alpha = static_cast<uint32_t>(coverage) * 255u / 256u;
    cell->colour = 0xFF0000u | alpha << 24;
  }
};

// Keeps each tile as it was at its first save in a stroke, as the journal's tile record does,
// and puts them back on Undo.
class CopyingJournal final : public CNoUndoJournal {
 public:
  gCStatus SaveTilesInRect(CLayer* layer, const IRect& rect) override {
    CPaintCellMap& map = layer->Cells();
    const IRect b = map.GetBounds();
    for (int32_t ty = std::max(rect.top, b.top) & ~kPaintTileMask;
         ty < std::min(rect.bottom, b.bottom); ty += kPaintTileSide)
      for (int32_t tx = std::max(rect.left, b.left) & ~kPaintTileMask;
           tx < std::min(rect.right, b.right); tx += kPaintTileSide) {
        const int32_t index = map.TileIndexOf(tx, ty);
        if (tiles.count(index) != 0) continue;
        const CPaintCellMap::CPaintCellTile* tile = map.GetTile(index, 1);
        std::vector<PaintCell>& copy = tiles[index];
        copy.assign(kPaintTileSide * kPaintTileSide, PaintCell{});
        if (tile) std::memcpy(copy.data(), tile->cells, sizeof(PaintCell) * copy.size());
      }
    layerSaved = layer;
    return kStatusOk;
  }
  void Undo() {
    CPaintCellMap& map = layerSaved->Cells();
    for (auto& [index, copy] : tiles) {
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(index, 0);
      if (tile) std::memcpy(tile->cells, copy.data(), sizeof(PaintCell) * copy.size());
    }
  }
  std::map<int32_t, std::vector<PaintCell>> tiles;
  CLayer* layerSaved = nullptr;
};

class StencilHoldBackStroke : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    plat::SetManualClock(true, 5'000'000);
    app = std::make_unique<HoldBackApp>();
    SetUndoJournal(&journal);
    SetEngineCommandTarget(&quiet);
    SetUICommandTarget(&quiet);
    root = std::make_unique<CBackdrop>();
    ASSERT_EQ(root->SetSize(kWide, kHigh, 0), kStatusOk);
    view = new CWidget();
    ASSERT_EQ(view->SetSize(kWide, kHigh, 0), kStatusOk);
    ASSERT_EQ(root->AddChild(view, 0), kStatusOk);
    canvas = std::make_unique<CCanvas>();
    ASSERT_EQ(canvas->Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = kWide;
    painting.height = kHigh;
    ASSERT_EQ(canvas->SetUp(&painting), kStatusOk);
    ASSERT_EQ(canvas->AttachView(view), kStatusOk);
    canvas->SetZoom(1.0f);
    canvas->SetRotation(0.0f);
    canvas->SetViewRect({0, 0, kWide, kHigh});
    manager = std::make_unique<CKV3FrisketManager>();
    manager->HandleMessage(kMsgFrisketCanvas, 0, reinterpret_cast<uint64_t>(canvas.get()), 1);
    layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
    ASSERT_NE(layer, nullptr);
    // Blue under the whole band the stroke crosses, so what is held back shows.
    for (int32_t y = kRow - 10; y < kRow + 10; ++y)
      for (int32_t x = 0; x < kWide; ++x) *Cell(x, y) = kOld;
  }
  void TearDown() override {
    manager.reset();
    canvas.reset();
    root.reset();
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    SetUndoJournal(nullptr);
    app.reset();
    plat::SetManualClock(false);
    plat::SetActiveBackend(nullptr);
  }
  PaintCell* Cell(int32_t x, int32_t y) {
    CPaintCellMap& cells = layer->Cells();
    CPaintCellMap::CPaintCellTile* tile = cells.GetTile(cells.TileIndexOf(x, y), 0);
    return tile ? &tile->cells[(y & kPaintTileMask) * kPaintTileSide + (x & kPaintTileMask)]
                : nullptr;
  }
  // The stencil map's coverage over columns [from, to) of every row.
  void Cover(int32_t from, int32_t to, uint16_t value) {
    CImNav16 nav(canvas->GetSelectionMask());
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = from; x < to; ++x) nav.Row(y)[x] = value;
  }
  // A mouse stroke along row y from x0 to x1.
  gCStatus Stroke(int32_t x0, int32_t x1, int32_t y = kRow) {
    std::vector<IPoint> path;
    for (int32_t x = x0 + 4; x <= x1; x += 4) path.push_back({x, y});
    size_t next = 0;
    app->walk = [&, path]() mutable {
      plat::AdvanceManualClock(20'000);
      if (next < path.size()) {
        backend.InjectPointerMove(path[next].x, path[next].y);
        ++next;
      } else {
        backend.InjectButton(plat::vk::LButton, false);
      }
    };
    canvas->SetCurrentTool(&brush);
    backend.InjectPointerMove(x0, y);
    backend.InjectButton(plat::vk::LButton, true);
    CWidget* handledBy = nullptr;
    const gCStatus status = CCanvas::OnViewLeftDown(canvas.get(), view, handledBy, {x0, y});
    app->walk = nullptr;
    return status;
  }
  std::vector<PaintCell> Row(int32_t y) {
    std::vector<PaintCell> row;
    for (int32_t x = 0; x < kWide; ++x) row.push_back(*Cell(x, y));
    return row;
  }

  plat::HeadlessBackend backend;
  std::unique_ptr<HoldBackApp> app;
  CopyingJournal journal;
  gCCmdTarget quiet;
  std::unique_ptr<CBackdrop> root;
  CWidget* view = nullptr;
  std::unique_ptr<CCanvas> canvas;
  std::unique_ptr<CKV3FrisketManager> manager;
  CLayer* layer = nullptr;
  RedBrush brush;
};

TEST_F(StencilHoldBackStroke, PaintUnderAStencilIsHeldBackByTheKeepWeight) {
  struct Band {
    int32_t from, to;
    uint16_t map;
  };
  // Across tile columns 0, 1 and 2; the half-covered band straddles the tile edge at 128.
  const Band bands[] = {
      {60, 90, 0x00FF}, {110, 150, 0x0080}, {180, 210, 0x0040}, {230, 250, 0x8000}};
  for (const Band& b : bands) Cover(b.from, b.to, b.map);
  canvas->SetStencilMaskOn(1);
  const std::vector<PaintCell> before = Row(kRow);

  ASSERT_EQ(Stroke(10, 290), kStatusOk);
  const std::vector<PaintCell> laid = Row(kRow);
  // Under a full stencil the tool lays nothing; the kept tiles wait for the settling.
  for (int32_t x = 60; x < 90; ++x) EXPECT_EQ(laid[x], kOld) << x;
  EXPECT_EQ(laid[20].colour, 0xFFFF0000u);
  ASSERT_NE(canvas->GetSavedCells(), nullptr);
  EXPECT_TRUE(canvas->GetSavedCells()->HasTile(layer->Cells().TileIndexOf(110, kRow)));

  // The engine's notice before an undo step settles the paint.
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaint, 0, 0, 1), 0);
  const std::vector<PaintCell> settled = Row(kRow);
  for (int32_t x = 0; x < kWide; ++x) {
    uint32_t map = 0;
    for (const Band& b : bands)
      if (x >= b.from && x < b.to) map = b.map;
    const uint32_t keep = StencilKeepWeight(static_cast<uint16_t>(map));
    PaintCell want = laid[x];
    if (keep != 255) MixPaintCellsByte(&want, before[x], 255 - keep);
    EXPECT_EQ(settled[x], want) << x;
  }
  // Worked values: red over blue with half the coverage, a quarter, and outside any stencil.
  struct Worked {
    int32_t x;
    uint32_t red;
  };
  const Worked worked[] = {{20, 255}, {75, 0}, {120, 127}, {140, 127}, {195, 191}, {240, 127}};
  for (const Worked& w : worked)
    EXPECT_NEAR(static_cast<double>((settled[w.x].colour >> 16) & 0xFF), static_cast<double>(w.red),
                1.0)
        << w.x;
  // The kept tiles are released, and a second settling changes nothing.
  for (int32_t i = 0; i < canvas->GetSavedCells()->GetTileCount(); ++i)
    EXPECT_FALSE(canvas->GetSavedCells()->HasTile(i)) << i;
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaint, 0, 0, 1), 0);
  EXPECT_EQ(Row(kRow), settled);

  // Undo puts back the layer as it was before the stroke.
  journal.Undo();
  EXPECT_EQ(Row(kRow), before);
}

TEST_F(StencilHoldBackStroke, WithoutAStencilNothingIsKeptAndNothingHeldBack) {
  Cover(100, 200, 0x0080);  // a map the canvas does not use
  ASSERT_EQ(Stroke(10, 290), kStatusOk);
  const std::vector<PaintCell> laid = Row(kRow);
  EXPECT_EQ(laid[150].colour, 0xFFFF0000u);
  CPaintCellMap* saved = canvas->GetSavedCells();
  ASSERT_NE(saved, nullptr);
  for (int32_t i = 0; i < saved->GetTileCount(); ++i) EXPECT_FALSE(saved->HasTile(i)) << i;
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaintLayers, 0, 0, 1), 0);
  EXPECT_EQ(Row(kRow), laid);
}

TEST_F(StencilHoldBackStroke, TheLayersAboutToChangeSettleASelectionToo) {
  Cover(100, 200, 0x8000);  // the selection's half
  canvas->SetSelectionOn(1);
  const std::vector<PaintCell> before = Row(kRow);
  ASSERT_EQ(Stroke(10, 290), kStatusOk);
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaintLayers, 0, 0, 1), 0);
  const PaintCell& mid = *Cell(150, kRow);
  EXPECT_NEAR(static_cast<double>((mid.colour >> 16) & 0xFF), 127.0, 1.0);
  EXPECT_NEAR(static_cast<double>(mid.colour & 0xFF), 128.0, 1.0);
  EXPECT_EQ(*Cell(20, kRow), (PaintCell{0xFFFF0000u, 0, 0, 0}));
  canvas->SetSelectionOn(0);
  journal.Undo();
  EXPECT_EQ(Row(kRow), before);
}

// When the layer's cells cannot be brought back into memory the settling reports it and keeps
// both the layer and its kept tiles, so a later settling still holds the paint back.
TEST_F(StencilHoldBackStroke, ASettlingThatCannotPageTheLayerInChangesNothing) {
  Cover(110, 150, 0x0080);
  canvas->SetStencilMaskOn(1);
  ASSERT_EQ(Stroke(10, 290), kStatusOk);
  const std::vector<PaintCell> laid = Row(kRow);
  ASSERT_EQ(layer->Cells().PageOut(), kStatusOk);
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaint, 0, 0, 1),
              static_cast<int64_t>(kStatusNoMemory));
  }
  ASSERT_EQ(layer->Cells().PageIn(), kStatusOk);
  EXPECT_EQ(Row(kRow), laid);
  EXPECT_TRUE(canvas->GetSavedCells()->HasTile(layer->Cells().TileIndexOf(120, kRow)));
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaint, 0, 0, 1), 0);
  EXPECT_NEAR(static_cast<double>((Cell(120, kRow)->colour >> 16) & 0xFF), 127.0, 1.0);
}

// Any one allocation of a stroke across the stencil failing, the kept tile's among them: the
// stroke may stop, but no paint under the stencil escapes being held back, a full stencil still
// keeps the old paint, and the rows the stroke never reached stay as they were.
TEST_F(StencilHoldBackStroke, AFailedAllocationInTheStrokeLetsNoPaintPastTheStencil) {
  int32_t failed = 0;
  for (uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    TearDown();
    SetUp();
    Cover(60, 90, 0x00FF);
    Cover(110, 150, 0x0080);
    canvas->SetStencilMaskOn(1);
    const std::vector<PaintCell> untouched = Row(kRow - 9);
    gCStatus status = kStatusOk;
    uint64_t attempts = 0;
    {
      ScopedAllocFailure fail(nth);
      status = Stroke(10, 290);
      attempts = fail.Attempts();
    }
    failed += status != kStatusOk;
    EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaint, 0, 0, 1), 0);
    for (int32_t x = 110; x < 150; ++x) {
      const PaintCell& c = *Cell(x, kRow);
      EXPECT_LE((c.colour >> 16) & 0xFF, 128u) << x;
      EXPECT_GE(c.colour & 0xFF, 127u) << x;
    }
    for (int32_t x = 60; x < 90; ++x) EXPECT_EQ(*Cell(x, kRow), kOld) << x;
    EXPECT_EQ(Row(kRow - 9), untouched);
    CPaintCellMap* saved = canvas->GetSavedCells();
    for (int32_t i = 0; i < saved->GetTileCount(); ++i) EXPECT_FALSE(saved->HasTile(i)) << i;
    if (attempts < nth || HasFailure()) break;
  }
  EXPECT_GT(failed, 0);
}

// What a person sees: strokes across a stencil whose cover rises from nothing at the left to
// full at the right, and a selection's half band below. The display is the same while the
// paint waits to be settled and after, when the layer itself holds it back.
TEST_F(StencilHoldBackStroke, StrokesAcrossARisingStencilLookTheSameBeforeAndAfterSettling) {
  {
    CImNav16 nav(canvas->GetSelectionMask());
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 100; x < 260; ++x)
        nav.Row(y)[x] = static_cast<uint16_t>(std::min(255, (x - 100) * 255 / 120));
    for (int32_t y = 140; y < 180; ++y)
      for (int32_t x = 120; x < 200; ++x) nav.Row(y)[x] = 0x8000;
  }
  canvas->SetStencilMaskOn(1);
  for (const int32_t y : {20, 34, 70, 90, 104, 150, 166}) ASSERT_EQ(Stroke(10, 290, y), kStatusOk);
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.InstallDefaultLights(), 0u);
  CImage waiting(kWide, kHigh);
  ASSERT_EQ(renderer.RenderTiles(&waiting, canvas.get(), 1, 0, -1, nullptr, 0), kStatusOk);
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaint, 0, 0, 1), 0);
  CImage settled(kWide, kHigh);
  ASSERT_EQ(renderer.RenderTiles(&settled, canvas.get(), 1, 0, -1, nullptr, 0), kStatusOk);
  {
    CImNav a(&waiting), b(&settled);
    ASSERT_TRUE(a.IsLocked() && b.IsLocked());
    int32_t differ = 0;
    for (int32_t y = 0; y < kHigh; ++y)
      for (int32_t x = 0; x < kWide; ++x) {
        const uint32_t p = a.Row(y)[x], q = b.Row(y)[x];
        for (int shift = 0; shift < 32; shift += 8) {
          const int d =
              static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
          if (d > 1 || d < -1) ++differ;
        }
      }
    EXPECT_EQ(differ, 0);
  }
  EXPECT_TRUE(golden::MatchesGolden(
      settled, std::string(testpaths::kGoldenDir) + "/stencil_hold_back_strokes.png"));
}

}  // namespace hold_back_stroke_test
