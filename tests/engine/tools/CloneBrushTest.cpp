/*
 * Drives the clone brush through whole strokes on small test canvases and checks what each stage
 * leaves behind. Without a source, a stroke paints nothing and its end picks the source; with one,
 * pen down anchors the target, the steps spray coverage, and the finish turns that coverage into
 * cells copied from the source, shifted by target minus source. Further tests hold the step
 * rectangle against the airbrush's, and cover removal and failed playback of a source, the
 * settings block, the spray tables, copying within one layer, and preview canvases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "CloneBrushTestSupport.h"
#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/gCMemFile.h"

namespace {

using clonetest::Dash;
using clonetest::NewCloneBrush;
using toolbench::ToolBench;

struct CloneStroke {
  stamptest::StrokeHashes hashes;
  int32_t covered = 0;
};

CloneStroke Stroke(CCloneBrush& brush, ToolBench& bench, float x, float y) {
  CloneStroke out;
  out.hashes.played = stamptest::PlayToStrokeEnd(brush, bench, Dash(x, y), 5);
  // Coverage has to be counted between the end of play and the finish, because the finish consumes
  // it; counted later it would be 0 even for a stroke that sprayed.
  out.covered = stamptest::CoveredPixels(bench.Cells());
  out.hashes.finished = brush.FinishStroke(&bench.Canvas(), &bench.Target());
  return out;
}

TEST(CloneBrushSource, FirstStrokePicksTheSourceAndPenDownAnchorsTheOffset) {
  for (const bool aligned : {true, false}) {
    SCOPED_TRACE(aligned);
    ToolBench bench(128, 128);
    std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
    ASSERT_EQ(brush->SetProperty(kPropCloneAligned, aligned ? 1.0f : 0.0f), kStatusOk);
    const uint64_t empty = bench.Hash();

    const CloneStroke pick = Stroke(*brush, bench, 20.0f, 30.0f);
    ASSERT_EQ(pick.hashes.played, kStatusOk);
    EXPECT_EQ(pick.covered, 0) << "without a source the stroke paints nothing";
    EXPECT_EQ(bench.Hash(), empty);
    ASSERT_TRUE(brush->HasSourcePoint());
    // Where the head stood at the stroke's end, near its last sample (38, 30).
    const int64_t sourceX = brush->SourceX();
    EXPECT_GE(sourceX, 32);
    EXPECT_LE(sourceX, 38);
    EXPECT_EQ(brush->SourceY(), 30);
    EXPECT_FALSE(brush->HasTargetPoint());
    EXPECT_EQ(brush->GetCloneCanvas(), &bench.Canvas());

    const CloneStroke first = Stroke(*brush, bench, 70.0f, 80.0f);
    ASSERT_EQ(first.hashes.played, kStatusOk);
    ASSERT_EQ(first.hashes.finished, kStatusOk);
    EXPECT_GT(first.covered, 20) << "a source set: the stroke sprays";
    EXPECT_FALSE(bench.Cells().HasTransitTiles()) << "the finish took the coverage";
    EXPECT_EQ(brush->TargetX(), 70);
    EXPECT_EQ(brush->TargetY(), 80);
    // The source's x is only known within a range, so the expected offset is derived from it: a
    // source at x = 36 would give 34. The y values are exact, 80 - 30 = 50.
    EXPECT_EQ(brush->GetCloneOffset().x, 70 - sourceX);
    EXPECT_EQ(brush->GetCloneOffset().y, 50);

    // Pen down at (90, 40) moves the target only when aligned is off; the same source point is
    // then copied again at the new place. With aligned on, the target stays (70, 80) and the
    // offset with it.
    ASSERT_EQ(Stroke(*brush, bench, 90.0f, 40.0f).hashes.played, kStatusOk);
    EXPECT_EQ(brush->TargetX(), aligned ? 70 : 90) << "aligned keeps the offset";
    EXPECT_EQ(brush->TargetY(), aligned ? 80 : 40);
    EXPECT_EQ(brush->SourceX(), sourceX) << "the source stays";

    // The property is written with the value it already has, so it is the write itself that drops
    // the target, not a change of value.
    ASSERT_EQ(brush->SetProperty(kPropCloneAligned, aligned ? 1.0f : 0.0f), kStatusOk);
    EXPECT_FALSE(brush->HasTargetPoint()) << "setting aligned re-anchors at the next stroke";
  }
}

TEST(CloneBrushMerge, TheFinishCopiesTheSourceByTheOffset) {
  ToolBench bench(128, 128);
  auto* source = dynamic_cast<CLayer*>(bench.Canvas().GetCurrentLayer());
  ASSERT_NE(source, nullptr);
  // A red band in the painting's current layer around the source point.
  const PaintCell red{0xFFFF0000u, 300, 0, 0};
  CPaintCellMap& from = source->Cells();
  for (int32_t y = 10; y < 50; ++y) {
    for (int32_t x = 10; x < 60; ++x) {
      CPaintCellMap::CPaintCellTile* tile = from.GetTile(from.TileIndexOf(x, y), 0);
      ASSERT_NE(tile, nullptr);
      tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = red;
    }
  }
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  ASSERT_EQ(brush->SetProperty(kPropCloneCells, 1.0f), kStatusOk);
  ASSERT_EQ(Stroke(*brush, bench, 20.0f, 30.0f).hashes.played, kStatusOk);
  const CloneStroke copy = Stroke(*brush, bench, 70.0f, 90.0f);
  ASSERT_EQ(copy.hashes.finished, kStatusOk);
  ASSERT_GT(copy.covered, 20);
  const IPoint offset = brush->GetCloneOffset();
  int32_t copied = 0, elsewhere = 0;
  for (int32_t y = 0; y < 128; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      const PaintCell cell = bench.CellAt(x, y);
      if (IsEmptyPaintCell(cell)) continue;
      // Subtracting the offset leads from a painted cell back to the cell it was copied from. The
      // source was picked at y = 30 and the pen went down at y = 90, so the offset in y is 60 and
      // a cell at y = 95 came from y = 35.
      const int32_t sx = x - offset.x, sy = y - offset.y;
      const bool inBand = sx >= 10 && sx < 60 && sy >= 10 && sy < 50;
      (inBand ? copied : elsewhere) += 1;
      if (inBand) {
        EXPECT_EQ(cell.colour & 0x00FFFFFFu, 0x00FF0000u) << x << "," << y;
      }
    }
  }
  EXPECT_GT(copied, 20) << "the sprayed cells take the source's paint";
  EXPECT_EQ(elsewhere, 0) << "nothing is laid where the source is empty";
}

// Both head samples of a spray tool at one point, travelling along x, as a stroke leaves them.
void PlaceSprayHead(CToolBase& tool, float x, float y) {
  // Both states get the same sample, so no travel between them can widen the step's rectangle; the
  // direction is set by hand because two equal points give none.
  tool.PreviousState().head.pen = stamptest::StylusSample(x, y, 1.0f);
  tool.CurrentState().head.pen = tool.PreviousState().head.pen;
  tool.CurrentState().direction[0] = 1.0f;
  tool.CurrentState().direction[1] = 0.0f;
  tool.ApplyModifiers();
}

// The clone brush's step covers the airbrush's rectangle for the same head grown by 4 on every
// side, then held to the canvas.
TEST(CloneBrushSpray, TheStepRectangleIsTheAirbrushsGrownByFour) {
  struct Case {
    float x, y;
    IRect grow;  // what the clone adds to the airbrush's held rectangle on each side
  };
  const Case cases[] = {
      {64.0f, 64.0f, {-4, -4, 4, 4}},
      {2.0f, 3.0f, {0, 0, 4, 4}},        // the airbrush's rectangle already starts at 0
      {125.0f, 126.0f, {-4, -4, 0, 0}},  // and ends at the canvas's far edges
  };
  for (const Case& c : cases) {
    ToolBench airBench(128, 128);
    CToolBase* made = nullptr;
    RegisterBrushTools();
    ASSERT_EQ(MakeTool(kToolAirBrush, &made), kStatusOk);
    std::unique_ptr<CToolBase> air(made);
    // The size has to equal the one NewCloneBrush sets, since the two tools' rectangles are
    // compared side by side.
    air->SetSize(0.1f);
    PlaceSprayHead(*air, c.x, c.y);
    IRect sprayed{};
    ASSERT_EQ(stamptest::StepAtHead(*air, airBench, &sprayed), 2);

    ToolBench bench(128, 128);
    std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
    // Without a source the clone brush sprays nothing on an ordinary canvas, so a stroke picks one
    // first. PlaceSprayHead then overwrites the head position which that stroke left.
    ASSERT_EQ(Stroke(*brush, bench, 60.0f, 20.0f).hashes.played, kStatusOk);  // the source
    ASSERT_TRUE(brush->HasSourcePoint());
    PlaceSprayHead(*brush, c.x, c.y);
    IRect cloned{};
    ASSERT_EQ(stamptest::StepAtHead(*brush, bench, &cloned), 2);

    const IRect want{sprayed.left + c.grow.left, sprayed.top + c.grow.top,
                     sprayed.right + c.grow.right, sprayed.bottom + c.grow.bottom};
    EXPECT_EQ(cloned, want) << c.x << ", " << c.y;
    // A growth of 0 is expected only because the canvas edge cuts it off, so these checks confirm
    // that the airbrush's own rectangle already touches that edge.
    if (c.grow.left == 0) {
      EXPECT_EQ(sprayed.left, 0);
      EXPECT_EQ(sprayed.top, 0);
    }
    if (c.grow.right == 0) {
      EXPECT_EQ(sprayed.right, 128);
      EXPECT_EQ(sprayed.bottom, 128);
    }
    EXPECT_FALSE(bench.Journal().saves.empty());
    EXPECT_TRUE(bench.Journal().saves.back() == cloned) << "undo keeps the grown rectangle";
  }
}

TEST(CloneBrushSource, RemovalClearsOnlyForItsOwnSource) {
  ToolBench bench(64, 64);
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  ASSERT_EQ(Stroke(*brush, bench, 10.0f, 10.0f).hashes.played, kStatusOk);
  ASSERT_TRUE(brush->HasSourcePoint());
  const auto canvas = reinterpret_cast<uintptr_t>(&bench.Canvas());
  struct Case {
    uint64_t sender;
    int32_t last;
    bool clears;
  };
  // The order matters: the three messages that must be ignored come first, while the source is
  // still there, and the one that clears it comes last. canvas + 8 is a foreign address, and 0
  // names no object, which does not clear a canvas source.
  for (const Case c : {Case{canvas + 8, 1, false}, Case{canvas, 0, false}, Case{0, 1, false},
                       Case{canvas, 1, true}}) {
    EXPECT_EQ(brush->HandleMessage(kMsgCloneSourceGone, c.sender, 0, c.last), 0);
    EXPECT_EQ(brush->HasSourcePoint(), !c.clears);
    EXPECT_EQ(brush->GetCloneCanvas() == nullptr, c.clears);
  }
  EXPECT_EQ(brush->GetSourceKind(), -1) << "the finish then has nothing to copy";
}

TEST(CloneBrushSource, PlaybackWithoutACanvasOrWithANonFinitePointClears) {
  ToolBench bench(64, 64);
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float x : {5.0f, nan, std::numeric_limits<float>::infinity()}) {
    ASSERT_EQ(Stroke(*brush, bench, 10.0f, 10.0f).hashes.played, kStatusOk);
    ASSERT_TRUE(brush->HasSourcePoint());
    // The fakes' engine names no current canvas.
    EXPECT_EQ(brush->SetSourceFromScript(nullptr, x, 3.0f, 7, 9), kStatusOk);
    // The call answers kStatusOk although it sets no source: it drops the old source and target
    // instead of keeping them, and the target (7, 9) given to it is not stored.
    EXPECT_FALSE(brush->HasSourcePoint()) << x;
    EXPECT_FALSE(brush->HasTargetPoint());
    EXPECT_EQ(brush->GetCloneCanvas(), nullptr);
  }
}

TEST(CloneBrushSource, FarPointsKeepAnOffsetThatDoesNotWrap) {
  ToolBench bench(64, 64);
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  ASSERT_EQ(Stroke(*brush, bench, 10.0f, 10.0f).hashes.played, kStatusOk);
  // A huge offset from a stroke far off the canvas: target minus source in 64 bits, held.
  std::vector<PenState> far = stamptest::StylusLine(-3.0e9f, 2.5e9f, 1.0f, 0.0f, 1, 0.5f);
  PenState pen = far.front();
  ASSERT_EQ(brush->PenDown(&bench.Canvas(), &bench.Target(), &pen), kStatusOk);
  EXPECT_EQ(brush->TargetX(), -3000000000ll);
  const IPoint offset = brush->GetCloneOffset();
  // The signs tell a held value from a wrapped one. With the source near (28, 10), the true x is
  // about -3000000028, which would wrap in 32 bits to about +1294967268; the true y is about
  // 2499999990 and would wrap to about -1794967306.
  EXPECT_LT(offset.x, 0);
  EXPECT_GT(offset.y, 0);
}

TEST(CloneBrushSettings, OwnBlockAndPropertyList) {
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  EXPECT_EQ(brush->GetProperty(kPropCloneIncludePaper), 0.0f) << "fresh: no paper";
  ASSERT_EQ(brush->ResetToDefaults(), kStatusOk);
  EXPECT_EQ(brush->GetProperty(kPropCloneIncludePaper), 1.0f);
  EXPECT_EQ(brush->GetProperty(kPropCloneAligned), 1.0f);

  auto ids = [](CCloneBrush& b) {
    gCArray<CToolProperty*> list;
    EXPECT_EQ(b.GetPropertyList(&list), kStatusOk);
    std::vector<uint32_t> out;
    // The caller owns the entries the list is filled with, so each is deleted once its id has been
    // copied.
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list[i]->propertyId), delete list[i];
    return out;
  };
  EXPECT_EQ(ids(*brush).size(), 10u);
  // With this on, 8 entries are listed instead of 10, and kPropCloneAllLayers is not among them.
  // Being listed and being stored are separate: the value can still be set, and it survives the
  // round trip through the settings block below.
  ASSERT_EQ(brush->SetProperty(kPropCloneCells, 1.0f), kStatusOk);
  const std::vector<uint32_t> cells = ids(*brush);
  EXPECT_EQ(cells.size(), 8u);
  EXPECT_EQ(std::count(cells.begin(), cells.end(), kPropCloneAllLayers), 0);
  ASSERT_EQ(brush->SetProperty(kPropCloneAllLayers, 0.0f), kStatusOk);
  EXPECT_EQ(brush->GetProperty(kPropCloneAllLayers), 0.0f) << "still stored while unlisted";
  ASSERT_EQ(brush->SetProperty(kPropSpraySpatter, 1.0f), kStatusOk);
  EXPECT_EQ(brush->GetProperty(kPropSpraySpatter), 0.0f) << "the clone never spatters";

  (void)brush->SetProperty(kPropSprayHardness, 0.5f);
  (void)brush->SetProperty(kPropCloneAligned, 0.0f);
  gCMemFile file;
  ASSERT_EQ(brush->WriteOwnSettings(&file), kStatusOk);
  ASSERT_EQ(file.GetSize(), 32u);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  std::unique_ptr<CCloneBrush> read = NewCloneBrush();
  ASSERT_EQ(read->ReadOwnSettings(&file, 32), kStatusOk);
  for (const uint32_t id : {kPropSprayHardness, kPropCloneAligned, kPropCloneCells,
                            kPropCloneAllLayers, kPropCloneIncludePaper, kPropSprayBuildUp})
    EXPECT_EQ(read->GetProperty(id), brush->GetProperty(id)) << id;

  // Only 4 bytes are there while 32 are announced, so the reader has to report a failure rather
  // than accept a partial block.
  gCMemFile truncated;
  ASSERT_EQ(truncated.WriteUInt32(1), kStatusOk);
  ASSERT_EQ(truncated.Seek(0), kStatusOk);
  EXPECT_NE(NewCloneBrush()->ReadOwnSettings(&truncated, 32), kStatusOk);
}

TEST(CloneBrushTables, TheCloneTakesThePlainGaussian) {
  ToolBench bench(64, 64);
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  brush->PrepareSprayTables();
  SprayTables* tables = GetSprayTables();
  EXPECT_EQ(tables->builtBy, kToolCloneBrush);
  EXPECT_FLOAT_EQ(tables->profile[0], 1.0f);
  // The profile is a bell curve that starts at 1 and reaches 3.5 standard deviations at index
  // 39999, where exp(-6.125) is about 0.0022; the floor is that same value.
  EXPECT_NEAR(tables->profile[39999], std::exp(-3.5 * 3.5 / 2.0), 1e-6);
  EXPECT_FLOAT_EQ(tables->floor, tables->profile[39999]);
}

// The painting's own current layer is source and target at once. With the source above, each
// row is read before the rows above it are overwritten: every fully covered cell takes the
// paint that lay kDown rows above it before the stroke.
TEST(CloneBrushMerge, ADownwardOffsetWithinOneLayerReadsRowsBeforeTheyAreOverwritten) {
  constexpr int32_t kDown = 5;
  ToolBench bench(128, 128);
  auto* layer = dynamic_cast<CLayer*>(bench.Canvas().GetCurrentLayer());
  ASSERT_NE(layer, nullptr);
  CPaintCellMap& map = layer->Cells();
  // The colour encodes the cell's own position, y in the red byte and x in the green one, so a
  // copied cell tells where it came from: (40, 60) gives 0xFF3C2840. Coordinates below 128 fit in
  // a byte.
  auto original = [](int32_t x, int32_t y) {
    return PaintCell{0xFF000040u | static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x) << 8,
                     200, 0, 0};
  };
  for (int32_t y = 0; y < 128; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 0);
      ASSERT_NE(tile, nullptr);
      tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] =
          original(x, y);
    }
  }
  CPaintCellNav nav(&map, nullptr);
  // Only the layer and its cells are redirected; the rest of the target stays the bench's. The nav
  // works on the very map the brush reads its source from, which is what makes the row order
  // matter.
  StrokeTarget target = bench.Target();
  target.layer = layer;
  target.cells = &nav;
  clonetest::CurrentCanvasEngine engine(&bench.Canvas());
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  ASSERT_EQ(brush->SetProperty(kPropCloneCells, 1.0f), kStatusOk);
  ASSERT_EQ(brush->SetProperty(kPropSprayHardness, 1.0f), kStatusOk);
  // Source (40, 55) and target (40, 60) give the offset (0, 5). The pen goes down on (40, 60) too,
  // so anchoring again would give the same offset.
  ASSERT_EQ(brush->SetSourceFromScript(nullptr, 40.0f, 60.0f - kDown, 40, 60), kStatusOk);
  ASSERT_EQ(
      stamptest::PlayToStrokeEnd(*brush, &bench.Canvas(), &target, Dash(40.0f, 60.0f, 1.0f), 5),
      kStatusOk);
  ASSERT_EQ(brush->GetCloneOffset().y, kDown);

  // Coverage that weighs in fully (255 of 255) once the stroke's opacity of 1 is applied.
  std::vector<bool> full(128 * 128, false);
  // Full coverage is noted before the finish, which removes the transit tiles it is read from.
  int32_t fullCount = 0;
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x)
      if (stamptest::TransitAt(map, x, y) >= 65408u) full[y * 128 + x] = true, ++fullCount;
  ASSERT_GT(fullCount, 100);
  ASSERT_EQ(brush->FinishStroke(&bench.Canvas(), &target), kStatusOk);
  EXPECT_FALSE(map.HasTransitTiles());

  int32_t chained = 0;
  // Starting at kDown keeps the source row y - kDown from falling below 0. A fully covered cell at
  // (45, 60) must hold the paint of (45, 55); had row 55 been overwritten first, it could show row
  // 50's instead.
  for (int32_t y = kDown; y < 128; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      const PaintCell* cell = map.PeekCell(x, y);
      ASSERT_NE(cell, nullptr);
      if (!full[y * 128 + x]) continue;
      // A source cell the stroke also covered: read late, it would hold the row above it.
      chained += full[(y - kDown) * 128 + x];
      EXPECT_EQ(cell->colour, original(x, y - kDown).colour) << x << "," << y;
    }
  }
  EXPECT_GT(chained, 50) << "the stroke must overwrite rows it also reads";
  EXPECT_EQ(map.PeekCell(100, 100)->colour, original(100, 100).colour) << "outside: untouched";
}

// A preview canvas sprays the airbrush's mist whatever the source; its end picks no source, and
// the finish, having nothing to read, lays nothing.
TEST(CloneBrushPreview, APreviewCanvasSpraysWithoutASource) {
  ToolBench bench(64, 64);  // the fakes and the journal
  CProxyCanvas proxy;
  ASSERT_EQ(proxy.Init(), kStatusOk);
  CProjectInfo painting;
  painting.width = 120;
  painting.height = 82;
  ASSERT_EQ(proxy.SetUp(&painting), kStatusOk);
  // The preview kind is what lets the brush spray without a source, so it is checked before the
  // stroke; on an ordinary canvas the same stroke would leave no coverage and pick a source at its
  // end.
  ASSERT_EQ(proxy.GetCanvasKind(), kCanvasPreview);
  auto* layer = dynamic_cast<CLayer*>(proxy.GetLayer(0));
  ASSERT_NE(layer, nullptr);
  CPaintCellNav nav(&layer->Cells(), nullptr);
  StrokeTarget target = bench.Target();
  target.layer = layer;
  target.cells = &nav;

  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  ASSERT_EQ(stamptest::PlayToStrokeEnd(*brush, &proxy, &target, Dash(30.0f, 40.0f), 5), kStatusOk);
  EXPECT_GT(stamptest::CoveredPixels(layer->Cells()), 100) << "sprayed without a source";
  EXPECT_FALSE(brush->HasSourcePoint()) << "a preview's stroke picks no source";
  EXPECT_EQ(brush->GetSourceKind(), -1);
  // Having no source is not an error for the finish: it returns kStatusOk and still takes the
  // coverage away, so no transit tiles stay behind on the preview.
  ASSERT_EQ(brush->FinishStroke(&proxy, &target), kStatusOk);
  EXPECT_FALSE(layer->Cells().HasTransitTiles());
  int32_t painted = 0;
  for (int32_t y = 0; y < 82; ++y)
    for (int32_t x = 0; x < 120; ++x)
      if (const PaintCell* cell = layer->Cells().PeekCell(x, y))
        painted += !IsEmptyPaintCell(*cell);
  EXPECT_EQ(painted, 0);
}

}  // namespace
