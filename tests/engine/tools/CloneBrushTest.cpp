#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/core/gCMemFile.h"

namespace {

using toolbench::ToolBench;

std::unique_ptr<CCloneBrush> NewCloneBrush() {
  CToolBase* made = nullptr;
  RegisterBrushTools();
  EXPECT_EQ(MakeTool(kToolCloneBrush, &made), kStatusOk);
  auto brush = std::unique_ptr<CCloneBrush>(static_cast<CCloneBrush*>(made));
  brush->SetSize(0.1f);
  return brush;
}

std::vector<PenState> Dash(float x, float y) {
  return stamptest::StylusLine(x, y, 3.0f, 0.0f, 6, 0.8f);
}

struct CloneStroke {
  stamptest::StrokeHashes hashes;
  int32_t covered = 0;
};

CloneStroke Stroke(CCloneBrush& brush, ToolBench& bench, float x, float y) {
  CloneStroke out;
  out.hashes.played = stamptest::PlayToStrokeEnd(brush, bench, Dash(x, y), 5);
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
    EXPECT_EQ(brush->GetCloneOffset().x, 70 - sourceX);
    EXPECT_EQ(brush->GetCloneOffset().y, 50);

    ASSERT_EQ(Stroke(*brush, bench, 90.0f, 40.0f).hashes.played, kStatusOk);
    EXPECT_EQ(brush->TargetX(), aligned ? 70 : 90) << "aligned keeps the offset";
    EXPECT_EQ(brush->TargetY(), aligned ? 80 : 40);
    EXPECT_EQ(brush->SourceX(), sourceX) << "the source stays";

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
    EXPECT_EQ(brush->SetSourceFromScript(x, 3.0f, 7, 9), kStatusOk);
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
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list[i]->propertyId), delete list[i];
    return out;
  };
  EXPECT_EQ(ids(*brush).size(), 10u);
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
  EXPECT_NEAR(tables->profile[39999], std::exp(-3.5 * 3.5 / 2.0), 1e-6);
  EXPECT_FLOAT_EQ(tables->floor, tables->profile[39999]);
}

}  // namespace
