// The shape commit and its replays: combine modes over (old, new) pairs, the replace rule while
// no selection is active, feathering through the scratch, a scratch that cannot be had, the
// undo record, the recorded commands and the replays that give the interactive masks; the
// magic wand's coverage and fill.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SelectionToolTestSupport.h"
#include "content/stickers/selection/MagicWand.h"
#include "content/stickers/selection/SelectionMask.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/journal/UndoJournal.h"
#include "support/ScopedAllocFailure.h"

namespace seltooltest {
namespace {

void PaintCellAt(CLayer* layer, int32_t x, int32_t y, uint32_t colour) {
  CPaintCellMap& map = layer->Cells();
  const IRect b = map.GetBounds();
  auto* tile = map.GetTile(map.TileIndexOf(b.left + x, b.top + y), 0);
  ASSERT_NE(tile, nullptr);
  PaintCell& cell = tile->cells[(((b.top + y) & kPaintTileMask) << kPaintTileShift) +
                                ((b.left + x) & kPaintTileMask)];
  cell = PaintCell{};
  cell.colour = colour;
}

constexpr uint8_t kOld[3] = {0, 100, 255};  // m of rows 0, 1 and 2

void FillOld(ToolStand& s) {
  s.p.FillUpper([](int32_t, int32_t y) { return kOld[y]; });
}

// A rectangle over columns 0-9 fully and half of column 10 (c >> 8 = 128); column 11 outside.
gCStatus CommitHalfColumns(ToolStand& s, uint32_t mode) {
  const FPoint corners[4] = {{0, 0}, {10.5f, 0}, {0, 3}, {10.5f, 3}};
  return ReplaySelectionQuad(&s.tool, corners, mode);
}

TEST(SelectionToolCommit, CombineModesOverOldAndNewPairs) {
  struct Case {
    const char* name;
    uint32_t mode;
    bool active;
    // m after, per old row (0, 100, 255) and coverage (255, 128, 0).
    uint8_t after[3][3];
  };
  const Case cases[] = {
      {"replace", 0, true, {{0, 127, 255}, {0, 127, 255}, {0, 127, 255}}},
      {"add", 1, true, {{0, 0, 0}, {0, 50, 100}, {0, 127, 255}}},
      {"subtract", 2, true, {{255, 128, 0}, {255, 228, 100}, {255, 255, 255}}},
      {"difference", 3, true, {{255, 128, 0}, {155, 228, 100}, {0, 127, 255}}},
      {"intersect", 4, true, {{0, 127, 255}, {100, 178, 255}, {255, 255, 255}}},
      // While no selection is active every shape replaces.
      {"subtract, inactive", 2, false, {{0, 127, 255}, {0, 127, 255}, {0, 127, 255}}},
      {"intersect, inactive", 4, false, {{0, 127, 255}, {0, 127, 255}, {0, 127, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolStand s(12, 3);
    FillOld(s);
    s.p.canvas.SetSelectionOn(c.active ? 1 : 0);
    s.tool.SetCombineMode(kCombineDifference);  // the tool's own mode is put back after
    const std::vector<uint16_t> before = s.p.Values();
    ASSERT_EQ(CommitHalfColumns(s, c.mode), kStatusOk);
    EXPECT_EQ(s.tool.GetCombineMode(), kCombineDifference);
    for (int32_t y = 0; y < 3; ++y) {
      const int32_t columns[3] = {5, 10, 11};
      for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(s.M(columns[k], y), c.after[y][k]) << "row " << y << " column " << columns[k];
      for (int32_t x = 0; x < 12; ++x)
        ASSERT_EQ(s.p.At(x, y) & 255, seltest::Painting::Stencil(x, y));
    }
    // One record of the mask's tiles; undoing it gives the mask back.
    EXPECT_EQ(s.p.journal.GetHeader().type, kUndoSelectionMask);
    s.p.journal.Step(1);
    EXPECT_EQ(s.p.Values(), before);
  }
}

TEST(SelectionToolCommit, TheSelectionFlagFollowsTheMask) {
  ToolStand s(12, 3);
  // Everything selected by a shape over the whole canvas leaves nothing protected: inactive.
  s.p.canvas.SetSelectionOn(1);
  const FPoint all[4] = {{0, 0}, {12, 0}, {0, 3}, {12, 3}};
  ASSERT_EQ(ReplaySelectionQuad(&s.tool, all, kCombineReplace), kStatusOk);
  EXPECT_EQ(s.p.canvas.GetSelectionOn(), 0u);
  EXPECT_EQ(s.p.engine.Count(kMsgSelectionChanged), 1u);
  ASSERT_EQ(CommitHalfColumns(s, kCombineReplace), kStatusOk);
  EXPECT_EQ(s.p.canvas.GetSelectionOn(), 1u);
  // A dot of an ellipse covers nothing: combined as an empty shape, the flag agrees.
  ASSERT_EQ(ReplaySelectionEllipse(&s.tool, FPoint{5, 1}, 0.5f, 0.5f, 0.0f, kCombineReplace),
            kStatusOk);
  EXPECT_EQ(s.M(5, 1), 255);
  EXPECT_EQ(s.p.canvas.GetSelectionOn(), 1u);
}

TEST(SelectionToolCommit, FeatherBlursThroughTheScratch) {
  const FPoint corners[4] = {{10, 10}, {30, 10}, {10, 20}, {30, 20}};
  std::vector<uint8_t> plain;
  for (float feather : {0.0f, 0.01f, 0.04f}) {
    SCOPED_TRACE(feather);
    ToolStand s(40, 30);
    ASSERT_EQ(s.tool.SetProperty(kPropSelectionFeather, feather), kStatusOk);
    ASSERT_EQ(ReplaySelectionQuad(&s.tool, corners, kCombineReplace), kStatusOk);
    if (feather <= 0.01f) {
      if (plain.empty()) plain = s.Upper();
      EXPECT_EQ(s.Upper(), plain) << "0.01 or less does not blur";
      EXPECT_EQ(s.M(8, 15), 255);
      EXPECT_EQ(s.M(11, 15), 0);
    } else {
      // Four pixels of blur: the edge spreads both ways, the middle stays mostly selected.
      EXPECT_LT(s.M(8, 15), 255);
      EXPECT_GT(s.M(11, 15), 0);
      EXPECT_LT(s.M(20, 15), 64);
      EXPECT_LT(s.M(20, 15), s.M(11, 15));
      EXPECT_EQ(s.M(0, 0), 255);
    }
  }
}

TEST(SelectionToolCommit, AScratchThatCannotBeHadWritesTheShapeDirectly) {
  const FPoint corners[4] = {{10, 10}, {30, 10}, {10, 20}, {30, 20}};
  ToolStand plain(40, 30);
  ASSERT_EQ(ReplaySelectionQuad(&plain.tool, corners, kCombineReplace), kStatusOk);
  ToolStand s(40, 30);
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionFeather, 0.5f), kStatusOk);
  {
    ScopedAllocFailure fail(1);
    ASSERT_EQ(ReplaySelectionQuad(&s.tool, corners, kCombineReplace), kStatusOk);
  }
  EXPECT_EQ(s.Upper(), plain.Upper()) << "unfeathered, straight into the mask";
  // The wand needs its scratch: without one it does nothing.
  s.p.FillUpper([](int32_t x, int32_t) { return static_cast<uint8_t>(x * 6); });
  s.p.canvas.SetSelectionOn(1);
  const std::vector<uint16_t> before = s.p.Values();
  {
    ScopedAllocFailure fail(1);
    ASSERT_EQ(ReplaySelectionMagicWand(&s.tool, FPoint{5, 5}, kCombineReplace), kStatusOk);
  }
  EXPECT_EQ(s.p.Values(), before);
}

TEST(SelectionToolCommit, ReplaysWithoutACanvasOrMaskAreRefused) {
  CSelectionTool tool;
  ASSERT_EQ(tool.Initialise(), kStatusOk);
  const FPoint corners[4] = {};
  gCArray<FPoint> points;
  EXPECT_EQ(ReplaySelectionQuad(&tool, corners, 0), kStatusBadParameter);
  EXPECT_EQ(ReplaySelectionEllipse(&tool, FPoint{}, 3, 2, 0, 0), kStatusBadParameter);
  EXPECT_EQ(ReplaySelectionPolygon(&tool, points, 0), kStatusBadParameter);
  EXPECT_EQ(ReplaySelectionMagicWand(&tool, FPoint{}, 0), kStatusBadParameter);
  EXPECT_EQ(CommitSelectionShape(&tool, FPoint{}, FPoint{}), kStatusOk) << "does nothing";
}

// Each interactive commit, recorded, gives the same mask when its command is replayed.
TEST(SelectionToolCommit, ReplaysGiveTheMasksOfTheInteractiveCommits) {
  for (uint32_t mode : {kSelectRectangle, kSelectEllipse, kSelectPolygon, kSelectMagicWand}) {
    SCOPED_TRACE(mode);
    RecordingRecorder recorder;
    ScopedRecorder installed(&recorder);
    ToolStand live(48, 36, 96, 72);
    live.p.Place(1.5f, 0.1f, IPoint{6, 4});
    live.p.FillUpper([](int32_t x, int32_t y) { return static_cast<uint8_t>((x * 5 + y) & 255); });
    live.p.canvas.SetSelectionOn(1);
    for (int32_t y = 8; y < 20; ++y)
      for (int32_t x = 10; x < 30; ++x) PaintCellAt(live.p.Paint(0), x, y, 0xFF3060C0u);
    live.tool.SetCombineMode(kCombineAdd);
    live.tool.SetMode(mode);
    const FPoint a{30, 24}, b{66, 50};
    if (mode == kSelectPolygon) {
      for (FPoint q : {a, FPoint{66, 30}, b, FPoint{40, 44}, a})
        GetSelectionOutlineHost()->AppendOutlinePoint(q, 0);
    }
    ASSERT_EQ(CommitSelectionShape(&live.tool, a, b), kStatusOk);
    ASSERT_EQ(recorder.lines.size(), 1u);
    recorder.recording = 0;

    ToolStand replay(48, 36, 96, 72);
    replay.p.FillUpper(
        [](int32_t x, int32_t y) { return static_cast<uint8_t>((x * 5 + y) & 255); });
    replay.p.canvas.SetSelectionOn(1);
    for (int32_t y = 8; y < 20; ++y)
      for (int32_t x = 10; x < 30; ++x) PaintCellAt(replay.p.Paint(0), x, y, 0xFF3060C0u);
    replay.p.Place(1.5f, 0.1f, IPoint{6, 4});  // the quad's rotation class comes from the view
    gCArray<FPoint> points;
    for (const FPoint& q : recorder.polygon) ASSERT_EQ(points.Add(q), kStatusOk);
    gCStatus status = kStatusOk;
    switch (mode) {
      case kSelectRectangle:
        EXPECT_EQ(recorder.lines[0], "quad 1");
        status = ReplaySelectionQuad(&replay.tool, recorder.quad, kCombineAdd);
        break;
      case kSelectEllipse:
        EXPECT_EQ(recorder.lines[0], "ellipse 1");
        EXPECT_NEAR(recorder.longRadius, 36 / 1.5 / 2, 1e-4);
        EXPECT_NEAR(recorder.shortRadius, 26 / 1.5 / 2, 1e-4);
        status = ReplaySelectionEllipse(&replay.tool, recorder.centre, recorder.longRadius,
                                        recorder.shortRadius, recorder.rotation, kCombineAdd);
        break;
      case kSelectPolygon:
        EXPECT_EQ(recorder.lines[0], "polygon 1");
        EXPECT_EQ(recorder.polygon.size(), 5u);
        status = ReplaySelectionPolygon(&replay.tool, points, kCombineAdd);
        break;
      default:
        EXPECT_EQ(recorder.lines[0], "wand 1");
        status = ReplaySelectionMagicWand(&replay.tool, recorder.wand, kCombineAdd);
        break;
    }
    ASSERT_EQ(status, kStatusOk);
    EXPECT_EQ(replay.Upper(), live.Upper());
    EXPECT_NE(live.Upper(), ToolStand(48, 36).Upper());
  }
}

TEST(SelectionToolCommit, RecordedQuadHoldsTheTurnedCanvasCorners) {
  RecordingRecorder recorder;
  ScopedRecorder installed(&recorder);
  ToolStand s(48, 48, 96, 96);
  s.p.Place(1.0f, 1.0f / 12.0f, IPoint{24, 24});  // 30 degrees
  const FPoint a{40, 44}, b{70, 64};
  ASSERT_EQ(CommitSelectionShape(&s.tool, a, b), kStatusOk);
  const FPoint view[4] = {a, {b.x, a.y}, {a.x, b.y}, b};
  for (int i = 0; i < 4; ++i) {
    FPoint expected = view[i];
    s.p.canvas.ViewToCanvas(&expected);
    EXPECT_FLOAT_EQ(recorder.quad[i].x, expected.x) << i;
    EXPECT_FLOAT_EQ(recorder.quad[i].y, expected.y) << i;
  }
  // Turned: the corners no longer line up with the canvas's axes.
  EXPECT_NE(recorder.quad[0].y, recorder.quad[1].y);
}

TEST(SelectionToolWand, CoverageTable) {
  struct Case {
    const char* name;
    uint32_t seed, cell;
    float tolerance;
    uint32_t soft;
    uint16_t expected;
  };
  const Case cases[] = {
      {"empty seed, empty cell", 0x00000000u, 0x00FFFFFFu, 0.1f, 1, 65535},
      // T = round(0.1 x 65535) = 6554; 65535 - trunc(25 x 16842495 / 6554).
      {"empty seed, alpha 25, soft", 0, 0x19000000u, 0.1f, 1, 1290},
      {"empty seed, alpha 25, hard", 0, 0x19000000u, 0.1f, 0, 65535},
      {"empty seed, alpha 26", 0, 0x1A000000u, 0.1f, 1, 0},
      {"painted seed, empty cell", 0xFF102030u, 0x00102030u, 0.1f, 1, 0},
      {"same colour", 0xFF102030u, 0xFF102030u, 0.1f, 1, 65535},
      {"T = 0, same colour", 0xFF102030u, 0xFF102030u, 0.0f, 1, 65535},
      {"T = 0, one off", 0xFF102030u, 0xFF112030u, 0.0f, 1, 0},
      // D2 = 100: d = round(sqrt(2184500)) = 1478, T = 6554.
      {"soft ramp", 0xFF102030u, 0xFF1A2030u, 0.1f, 1, 50757},
      {"hard inside", 0xFF102030u, 0xFF1A2030u, 0.1f, 0, 65535},
      // The limit is round(0.01 x 3 x 65535) = 1966. D2 = 1958: d = 6540.
      {"near the limit", 0xFF000000u, 0xFF1F1F06u, 0.1f, 1, 140},
      {"past the limit", 0xFF000000u, 0xFF1F1F07u, 0.1f, 1, 0},
      {"past the limit, hard", 0xFF000000u, 0xFF1F1F07u, 0.1f, 0, 0},
      // Pa < Sa: the soft value scaled by 128 / 255.
      {"thinner cell", 0xFF102030u, 0x80102030u, 0.1f, 1, 65535 * 128 / 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MagicWandCoverage(c.seed, c.cell, c.tolerance, c.soft), c.expected) << c.name;
  // A cell at the very edge of the tolerance is nearly unselected, never nearly selected.
  EXPECT_LT(MagicWandCoverage(0xFF000000u, 0xFF1F1F06u, 0.1f, 1), 200);
}

TEST(SelectionToolWand, TheFillStopsAtAWallAndTakesNoDiagonal) {
  ToolStand s(20, 12);
  s.tool.SetMode(kSelectMagicWand);
  ASSERT_EQ(s.tool.SetProperty(kPropWandLayerOnly, 1.0f), kStatusOk);
  CLayer* layer = s.p.Paint(0);
  // A red field left of a wall at column 10; right of it, red again; one red cell touching the
  // field only at a corner.
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) PaintCellAt(layer, x, y, x == 10 ? 0xFF0000FFu : 0xFFFF0000u);
  PaintCellAt(layer, 9, 5, 0xFF00FF00u);  // a green hole
  ASSERT_EQ(ReplaySelectionMagicWand(&s.tool, FPoint{3.4f, 4.5f}, kCombineReplace), kStatusOk);
  EXPECT_EQ(s.tool.GetSeedColour(), 0xFFFF0000u);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool selected = x < 10 && !(x == 9 && y == 5);
      ASSERT_EQ(s.M(x, y), selected ? 0 : 255) << x << "," << y;
    }
  // A click outside the canvas selects everything before the combine.
  ASSERT_EQ(ReplaySelectionMagicWand(&s.tool, FPoint{-3, 4}, kCombineReplace), kStatusOk);
  EXPECT_EQ(s.M(10, 3), 0);
  EXPECT_EQ(s.p.canvas.GetSelectionOn(), 0u);
}

TEST(SelectionToolWand, AllLayersAreSampledThroughTheirComposite) {
  // Two layers: the lower one red on the left half; the upper one empty.
  ToolStand s(16, 8, 64, 48, "pp");
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) PaintCellAt(s.p.Paint(0), x, y, 0xFFFF0000u);
  ASSERT_EQ(s.p.Layers().SetCurrentLayer(1), kStatusOk);
  s.tool.SetMode(kSelectMagicWand);
  ASSERT_EQ(ReplaySelectionMagicWand(&s.tool, FPoint{2, 2}, kCombineReplace), kStatusOk);
  EXPECT_EQ(s.M(2, 2), 0);
  EXPECT_EQ(s.M(12, 2), 255) << "the red of the layer below stops the fill";
  // The current layer alone is empty all over.
  ASSERT_EQ(s.tool.SetProperty(kPropWandLayerOnly, 1.0f), kStatusOk);
  ASSERT_EQ(ReplaySelectionMagicWand(&s.tool, FPoint{2, 2}, kCombineReplace), kStatusOk);
  EXPECT_EQ(s.M(12, 2), 0);
}

TEST(SelectionToolWand, ALayerLargerThanTheCanvasFillsOnlyTheScratch) {
  ToolStand s(12, 8);
  CLayer* layer = s.p.Paint(0);
  // The layer's cells reach past the canvas on both sides: the fill stays in the scratch.
  ASSERT_EQ(layer->SetSize(40, 30), kStatusOk);
  CImage16 scratch(12, 8);
  CImNav16 nav(&scratch);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x) nav.Row(y)[x] = 0;
  s.tool.SetSeedColour(0);
  FloodFillSelection(&s.tool, IPoint{3, 3}, &nav, &layer->Cells());
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(nav.Row(y)[x], 65535) << x << "," << y;
  // A seed outside both does nothing.
  CImage16 other(12, 8);
  CImNav16 none(&other);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x) none.Row(y)[x] = 0;
  FloodFillSelection(&s.tool, IPoint{20, 3}, &none, &layer->Cells());
  EXPECT_EQ(none.Row(3)[11], 0);
}

}  // namespace
}  // namespace seltooltest
