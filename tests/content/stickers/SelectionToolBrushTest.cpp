// The selection brush stepped dab by dab on a real canvas, the tool's settings block, its
// property list by mode and its messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "SelectionToolTestSupport.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionInteraction.h"
#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/core/gCMemFile.h"

namespace seltooltest {
namespace {

// The brush's stroke on the painting's current layer.
struct BrushStand {
  // The painting is 40 by 30 cells. The members are built in the order they are declared, so s has
  // to come first: view and cells take its canvas and its layer. The target points at the member
  // cells, so a stand must not be copied.
  BrushStand() : s(40, 30), view(&s.p.canvas), cells(&s.p.Paint(0)->Cells(), nullptr) {
    target.layer = s.p.Paint(0);
    target.cells = &cells;
    s.tool.SetMode(kSelectBrush);
    s.tool.SetCanvas(&view);
  }
  // Moves the pen by one sample: the head that was current becomes the previous one, so the next
  // step finds both ends of its segment.
  void Head(float x, float y, float pressure) {
    s.tool.PreviousState().head = s.tool.CurrentState().head;
    PenState& pen = s.tool.CurrentState().head.pen;
    pen.x = x;
    pen.y = y;
    pen.pressure = pressure;
  }
  // A stroke through the points at full pressure; the end adds nothing (pressure 0).
  void StrokeWithoutEnd(const std::vector<FPoint>& points) {
    IRect dirty;
    // The points must not be empty, as the first is read without a check. Copying the current head
    // over the previous one gives the first step a segment of no length.
    Head(points[0].x, points[0].y, 1.0f);
    s.tool.PreviousState().head = s.tool.CurrentState().head;
    ASSERT_EQ(s.tool.StepSegmentStart(&target, &dirty), kStatusOk);
    for (size_t i = 1; i < points.size(); ++i) {
      Head(points[i].x, points[i].y, 1.0f);
      ASSERT_EQ(s.tool.StepSegment(&target, &dirty), kStatusOk);
    }
  }
  void End() {
    IRect dirty;
    Head(s.tool.CurrentState().head.pen.x, s.tool.CurrentState().head.pen.y, 0.0f);
    // Head has just copied the full-pressure state into the previous one. With that left in place
    // the closing segment would run from pressure 1 to 0 and could add coverage after a test has
    // read it.
    s.tool.PreviousState().head.pen.pressure = 0.0f;
    ASSERT_EQ(s.tool.StepSegmentEnd(&target, &dirty), kStatusOk);
  }
  // Finds the tile that holds the cell, then the cell inside it: row times tile width plus column.
  // A missing tile counts as 0. Tests must read this before End, which merges the coverage into
  // the mask and frees the tiles.
  uint32_t Coverage(int32_t x, int32_t y) {
    CPaintCellMap& map = s.p.Paint(0)->Cells();
    const CTransitTile* tile = map.GetTransitTile(map.TileIndexOf(x, y), 1);
    return tile ? tile->coverage[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)]
                : 0;
  }
  ToolStand s;
  CanvasToolView view;
  CPaintCellNav cells;
  StrokeTarget target;
};

// m after the merge of coverage t with opacity o, as the stroke's end lays it.
uint32_t Merged(uint32_t mode, uint32_t t, float opacity, uint32_t m) {
  // Opacity becomes a factor of 256 and the shift brings 16-bit coverage down to a byte. Full
  // coverage 65535 gives 255 at opacity 1, 191 at 0.75 and 127 at 0.5. The largest product, 65535
  // * 256, still fits 32 bits.
  const uint32_t o = static_cast<uint32_t>(std::lround(opacity * 256.0f));
  const uint32_t c = (t * o) >> 16;
  // Faint coverage leaves the cell as it was in each mode: at opacity 1 that is t below 256.
  if (c == 0) return m;
  // 65025 is 255 * 255. With m = 120 and c = 191 the added part is 135 * 120 * 191 / 65025 = 47,
  // so the cell becomes 167. Cells at 0 or 255 do not change.
  if (mode == kCombineIntersect) return m + (255 - m) * m * c / 65025;
  return std::min<uint32_t>(CombineSelectionAmount(mode, c, m), 255);
}

TEST(SelectionToolBrush, AReplaceStrokeStartsFromAnUnprotectedMask) {
  BrushStand b;
  // A start value of 200 makes the clearing visible in cells the stroke never reaches.
  b.s.p.FillUpper([](int32_t, int32_t) { return 200; });
  b.s.p.canvas.SetSelectionOn(1);
  // Opened before the stroke, because a replace stroke clears the mask at its very first step and
  // the undo has to bring the old values back.
  ASSERT_EQ(b.s.p.canvas.UndoBeginTileRecord(25), kStatusOk);
  b.StrokeWithoutEnd({{10, 15}, {14, 15}, {18, 15}});
  EXPECT_EQ(b.s.M(35, 5), 0) << "cleared at the start";
  // Copied out now, since the end of the stroke frees the tiles it is read from.
  std::vector<uint32_t> coverage;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) coverage.push_back(b.Coverage(x, y));
  // Cell (14, 15) is the stroke's middle point. This guards against comparing a mask with coverage
  // that was never laid.
  EXPECT_GT(coverage[15 * 40 + 14], 30000u);
  b.End();
  ASSERT_EQ(b.s.p.canvas.UndoFlushRecord(), kStatusOk);
  // The old amount passed to Merged is 0, not 200, as the mask was cleared when the stroke began.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(b.s.M(x, y), Merged(kCombineReplace, coverage[y * 40 + x], 1.0f, 0))
          << x << "," << y;
  EXPECT_GT(b.s.M(14, 15), 100) << "the stroke painted protection";
  EXPECT_FALSE(b.s.p.Paint(0)->Cells().HasTransitTiles()) << "the transit tiles are freed";
  // The record gives the mask from before the stroke back.
  b.s.p.journal.Step(1);
  EXPECT_EQ(b.s.M(35, 5), 200);
  EXPECT_EQ(b.s.M(14, 15), 200);
}

TEST(SelectionToolBrush, MergeOfAFinishedStrokeByModeAndOpacity) {
  struct Case {
    uint32_t mode;
    float opacity;
  };
  // Replace has its own test above. The opacities differ so that the scaling is checked together
  // with the modes.
  const Case cases[] = {{kCombineAdd, 1.0f},
                        {kCombineSubtract, 0.5f},
                        {kCombineDifference, 1.0f},
                        {kCombineIntersect, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    BrushStand b;
    // A ramp from 0 to 39 * 6 = 234 lets the stroke meet many different old amounts and still fits
    // a byte.
    b.s.p.FillUpper([](int32_t x, int32_t) { return static_cast<uint8_t>(x * 6); });
    b.s.p.canvas.SetSelectionOn(1);
    b.s.tool.SetCombineMode(c.mode);
    ASSERT_EQ(b.s.tool.SetProperty(kPropSelectionOpacity, c.opacity), kStatusOk);
    b.StrokeWithoutEnd({{8, 8}, {20, 14}, {30, 20}});
    std::vector<uint32_t> coverage;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) coverage.push_back(b.Coverage(x, y));
    EXPECT_EQ(b.s.M(35, 2), 35 * 6) << "not cleared outside replace";
    b.End();
    int32_t changed = 0;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const uint32_t m = static_cast<uint32_t>(x * 6);
        ASSERT_EQ(b.s.M(x, y), Merged(c.mode, coverage[y * 40 + x], c.opacity, m)) << x << "," << y;
        changed += b.s.M(x, y) != m;
      }
    // The loop above would also pass if nothing had been painted, so a minimum of changed cells is
    // asked for.
    EXPECT_GT(changed, 20);
  }
}

TEST(SelectionToolBrush, TheStylusTurnedOverSubtractsAndTheModeComesBack) {
  BrushStand b;
  // Full protection throughout, so that whatever subtracting does can be seen.
  b.s.p.FillUpper([](int32_t, int32_t) { return 255; });
  b.s.p.canvas.SetSelectionOn(1);
  b.s.tool.SetCombineMode(kCombineAdd);
  SelectionEditHolder holder;
  // The holder itself comes back when the edit has taken hold. It remembers the tool's mode, and
  // the tool subtracts until the holder is finished.
  EXPECT_EQ(BeginSelectionEdit(&holder, &b.s.tool), &holder);
  EXPECT_EQ(b.s.tool.GetCombineMode(), kCombineSubtract);
  b.StrokeWithoutEnd({{10, 10}, {20, 10}});
  const uint32_t t = b.Coverage(15, 10);
  b.End();
  // Comes after End, because the merge at the stroke's end still has to run in subtract mode.
  FinishSelectionEdit(&holder);
  EXPECT_EQ(b.s.tool.GetCombineMode(), kCombineAdd);
  EXPECT_EQ(b.s.M(15, 10), Merged(kCombineSubtract, t, 1.0f, 255));
  EXPECT_LT(b.s.M(15, 10), 128) << "protection removed where it painted";
  EXPECT_EQ(b.s.M(39, 29), 255) << "beyond the dabs";
  // The canvas finishing a pending edit (it goes away mid-stroke) puts the mode back too.
  auto* pending = new SelectionEditHolder();
  (void)BeginSelectionEdit(pending, &b.s.tool);
  b.s.p.canvas.SetPendingEdit(pending);
  // Finishing through the holder's own method has to do the same as FinishSelectionEdit above.
  pending->Finish();
  EXPECT_EQ(b.s.tool.GetCombineMode(), kCombineAdd);
}

TEST(SelectionToolBrush, TheCanvasHoldsTheEditWhileTheStrokeLasts) {
  ToolStand s(8, 8);
  // Intersect is neither the default nor the mode of the edit, so seeing it again proves that it
  // was put back.
  s.tool.SetCombineMode(kCombineIntersect);
  CanvasContentHost* content = TheSelectionToolContent();
  content->BeginSelectionEdit(&s.tool);
  EXPECT_EQ(s.tool.GetCombineMode(), kCombineSubtract);
  EXPECT_NE(s.p.canvas.GetPendingEdit(), nullptr);
  EXPECT_EQ(GetSelectionDisplayState().brushCombineMode, kCombineSubtract) << "the tint follows";
  content->FinishSelectionEdit(&s.tool);
  EXPECT_EQ(s.tool.GetCombineMode(), kCombineIntersect);
  EXPECT_EQ(s.p.canvas.GetPendingEdit(), nullptr);
  // A tool of another class is not the selection tool's: nothing is held.
  seltest::IdTool other(4922);
  // This tool carries the selection tool's own id, 4922, so the host has to tell them apart by
  // class and not by id.
  content->BeginSelectionEdit(&other);
  EXPECT_EQ(s.p.canvas.GetPendingEdit(), nullptr);
  content->FinishSelectionEdit(&other);
}

// A canvas may finish the held edit itself: the scrap canvas and the view reference before
// their pen work (taken off, finished, freed), any canvas as it goes. The tool has its mode
// back, the stroke's own end then finds nothing to finish, and the next stroke holds anew.
TEST(SelectionToolBrush, ACanvasThatFinishesTheEditItselfLeavesNothingToFinishTwice) {
  CanvasContentHost* content = TheSelectionToolContent();
  // false takes the edit off the canvas by hand; true destroys the canvas with the edit still on
  // it.
  for (const bool canvasGoes : {false, true}) {
    ToolStand s(8, 8);
    auto away = std::make_unique<seltest::Painting>(8, 8);
    // The edit is held on the tool's home canvas, so this sends it to the second painting.
    s.tool.SetHomeCanvas(&away->canvas);
    s.tool.SetCombineMode(kCombineIntersect);
    content->BeginSelectionEdit(&s.tool);
    ASSERT_NE(away->canvas.GetPendingEdit(), nullptr) << canvasGoes;
    if (canvasGoes) {
      // Destroying the painting takes the canvas and its held edit along. The tool still points at
      // that canvas, so it gets a living one before anything else is asked of it.
      away.reset();
      s.tool.SetHomeCanvas(&s.p.canvas);
    } else {
      CanvasPendingEdit* edit = away->canvas.GetPendingEdit();
      // Taken off before it is finished and freed, so the canvas never points at a deleted edit.
      away->canvas.SetPendingEdit(nullptr);
      edit->Finish();
      delete edit;
    }
    EXPECT_EQ(s.tool.GetCombineMode(), kCombineIntersect) << canvasGoes;
    // Differs from the intersect mode that the edit remembered, so a second restore would show up
    // as intersect.
    s.tool.SetCombineMode(kCombineAdd);
    content->FinishSelectionEdit(&s.tool);
    EXPECT_EQ(s.tool.GetCombineMode(), kCombineAdd) << "nothing put back a second time";
    // Needed for the pass in which the second canvas is still alive and still the tool's home.
    s.tool.SetHomeCanvas(&s.p.canvas);
    content->BeginSelectionEdit(&s.tool);
    EXPECT_NE(s.p.canvas.GetPendingEdit(), nullptr) << "the next stroke holds its own edit";
    EXPECT_EQ(s.tool.GetCombineMode(), kCombineSubtract);
    content->FinishSelectionEdit(&s.tool);
    EXPECT_EQ(s.p.canvas.GetPendingEdit(), nullptr);
    EXPECT_EQ(s.tool.GetCombineMode(), kCombineAdd);
  }
}

TEST(SelectionToolBrush, HardnessAndSizeFollowThePressureModifiers) {
  struct Case {
    // The base is 0.5. Amount 0.5 at pressure 1 gives 0.5 * 1 * 0.5 = 0.25; amount -0.5 at
    // pressure 0.6 gives 0.5 * (1 - 0.3) = 0.35. An amount of -2 counts as no modifier.
    float amount, pressure, hardness;
  };
  // hardness 0.5: a > 0 gives h p a; -2 < a <= 0 gives h (1 + p a); absent leaves h.
  const Case cases[] = {{0.0f, 0.6f, 0.5f},   {1.0f, 0.6f, 0.3f},  {0.5f, 1.0f, 0.25f},
                        {-0.5f, 0.6f, 0.35f}, {-1.0f, 1.0f, 0.0f}, {-2.0f, 0.6f, 0.5f}};
  for (const Case& c : cases) {
    BrushStand b;
    ASSERT_EQ(b.s.tool.SetModifierAmount(kModifiersPressure, kPropSelectionHardness, c.amount),
              kStatusOk);
    b.Head(5, 5, c.pressure);
    // Both states get the same pressure, so the result does not depend on which of them the
    // modifiers read.
    b.s.tool.PreviousState().head.pen.pressure = c.pressure;
    b.s.tool.ApplyModifiers();
    EXPECT_NEAR(b.s.tool.GetBrushHardness(), c.hardness, 1e-6) << c.amount << " " << c.pressure;
  }
  BrushStand b;
  b.s.tool.SetSize(0.4f);
  StrokeSample sample;
  sample.pen.pressure = 0.5f;
  // Size follows the pressure by 1: s = 0.4 x 0.5; 2.5 + 72.5 s.
  EXPECT_FLOAT_EQ(b.s.tool.GetSizeForSample(sample), 2.5f + 72.5f * 0.2f);
  // Without pressure the formula leaves 2.5. The size for a sample is held at 3, while the brush
  // size itself stays 2.5.
  sample.pen.pressure = 0.0f;
  EXPECT_FLOAT_EQ(b.s.tool.GetSizeForSample(sample), 3.0f) << "never below 3";
  EXPECT_FLOAT_EQ(b.s.tool.GetBrushSize(), 2.5f);
  b.s.tool.SetMode(kSelectRectangle);
  // Outside brush mode the size no longer follows the brush formula.
  EXPECT_FLOAT_EQ(b.s.tool.GetSizeForSample(sample), 0.1f);
  EXPECT_FLOAT_EQ(b.s.tool.GetDabSpacing(16.0f), 2.0f);
}

// A brush under 3 pixels lays a dab of its share of the full amount (40000 at full pressure),
// size / 3 of it; from 3 pixels on the whole of it.
TEST(SelectionToolBrush, ABrushUnderThreePixelsLaysItsShareOfTheAmount) {
  const struct {
    float size, pressure;
    float brush;     // 2.5 + 72.5 x size x pressure
    // 64 bits, because 65535 * 40000 is about 2.6 billion and would overflow a signed 32-bit
    // product.
    int64_t amount;  // pressure x 40000, times brush / 3 under 3
  } cases[] = {
      {0.01f, 0.5f, 2.8625f, 19083}, {0.01f, 1.0f, 3.225f, 40000}, {0.2f, 0.5f, 9.75f, 20000}};
  // First row: 2.5 + 72.5 * 0.01 * 0.5 = 2.8625 is under 3, so the amount is 20000 * 2.8625 / 3 =
  // 19083 and the centre reads 65535 * 19083 >> 16 = 19082. The second row, at 3.225, is just past
  // the limit and keeps its full 40000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.brush);
    BrushStand b;
    b.s.tool.SetSize(c.size);
    ASSERT_EQ(b.s.tool.SetProperty(kPropSelectionHardness, 0.5f), kStatusOk);
    b.Head(10, 15, c.pressure);
    // Equal heads make a segment of no length, so that a single dab is laid.
    b.s.tool.PreviousState().head = b.s.tool.CurrentState().head;
    IRect dirty;
    ASSERT_EQ(b.s.tool.StepSegmentStart(&b.target, &dirty), kStatusOk);  // one dab
    EXPECT_FLOAT_EQ(b.s.tool.GetBrushSize(), c.brush);
    // The centre cell takes the whole dab over nothing: 65535 x amount >> 16.
    EXPECT_EQ(b.Coverage(10, 15), static_cast<uint32_t>((65535 * c.amount) >> 16));
  }
}

TEST(SelectionToolSettings, BlockRoundTripsClampsAndStopsWhereItEnds) {
  ToolStand s(8, 8);
  const uint32_t ids[] = {
      kPropSelectionMode,         kPropSelectionCombine, kPropSelectionFeather,
      kPropWandTolerance,         kPropWandSoftEdges,    kPropWandLayerOnly,
      kPropSelectionStillSamples, kPropSelectionOpacity, kPropSelectionHardness};
  // Chosen away from the defaults that the reset test below checks, so a field lost on the way
  // would show.
  const float values[] = {4.0f, 3.0f, 0.25f, 0.5f, 0.0f, 1.0f, 0.0f, 0.75f, 0.125f};
  for (size_t k = 0; k < std::size(ids); ++k)
    ASSERT_EQ(s.tool.SetProperty(ids[k], values[k]), kStatusOk);
  gCMemFile file;
  ASSERT_EQ(s.tool.WriteOwnSettings(&file), kStatusOk);
  // Nine fields of 4 bytes each.
  ASSERT_EQ(file.GetSize(), 36u);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  // A fresh tool without a canvas, so the values can only come from the block.
  CSelectionTool read;
  ASSERT_EQ(read.Initialise(), kStatusOk);
  ASSERT_EQ(read.ReadOwnSettings(&file, 36), kStatusOk);
  for (size_t k = 0; k < std::size(ids); ++k)
    EXPECT_FLOAT_EQ(read.GetProperty(ids[k]), s.tool.GetProperty(ids[k])) << k;

  // Out of range and not a number: held to the range, or the tool's default.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  gCMemFile odd;
  // The block has no tags, so the order is the format: mode, combine mode, feather, tolerance,
  // soft edges, current layer only, skip still samples, opacity, hardness. Here 9 is held to the
  // brush, 77 to intersect and the tolerance of 2 to 1.
  ASSERT_EQ(odd.WriteUInt32(9), kStatusOk);
  ASSERT_EQ(odd.WriteUInt32(77), kStatusOk);
  ASSERT_EQ(odd.WriteFloat(nan), kStatusOk);
  ASSERT_EQ(odd.WriteFloat(2.0f), kStatusOk);
  ASSERT_EQ(odd.WriteUInt32(5), kStatusOk);
  ASSERT_EQ(odd.WriteUInt32(0), kStatusOk);
  ASSERT_EQ(odd.WriteUInt32(3), kStatusOk);
  ASSERT_EQ(odd.WriteFloat(nan), kStatusOk);
  // Minus infinity is not held to the low end of the range; like NaN it gives way to the default.
  ASSERT_EQ(odd.WriteFloat(-inf), kStatusOk);
  ASSERT_EQ(odd.Seek(0), kStatusOk);
  CSelectionTool clamped;
  ASSERT_EQ(clamped.Initialise(), kStatusOk);
  ASSERT_EQ(clamped.ReadOwnSettings(&odd, 36), kStatusOk);
  EXPECT_EQ(clamped.GetMode(), kSelectBrush);
  EXPECT_EQ(clamped.GetCombineMode(), kCombineIntersect);
  EXPECT_EQ(clamped.GetFeather(), 0.0f) << "NaN takes the default";
  EXPECT_EQ(clamped.GetTolerance(), 1.0f);
  // A stored 5 reads as 1, and so does the 3 in the still-samples field.
  EXPECT_EQ(clamped.GetSoftEdges(), 1u);
  EXPECT_EQ(clamped.GetSampleCurrentLayerOnly(), 0u);
  EXPECT_EQ(clamped.SkipsStillSamples(), 1u);
  EXPECT_EQ(clamped.GetOpacity(), 1.0f) << "NaN takes the default";
  EXPECT_EQ(clamped.GetHardness(), 0.5f) << "infinity takes the default";

  // A block that ends early stops with the stream's status; what was read stays.
  gCMemFile truncated;
  // Three fields, 12 bytes of the 36 that the reader is told to expect, so the fourth read fails.
  ASSERT_EQ(truncated.WriteUInt32(2), kStatusOk);
  ASSERT_EQ(truncated.WriteUInt32(1), kStatusOk);
  ASSERT_EQ(truncated.WriteFloat(0.5f), kStatusOk);
  ASSERT_EQ(truncated.Seek(0), kStatusOk);
  CSelectionTool partial;
  ASSERT_EQ(partial.Initialise(), kStatusOk);
  // Gives the fields that are never reached a known value, which the last check relies on.
  ASSERT_EQ(partial.ResetToDefaults(), kStatusOk);
  EXPECT_NE(partial.ReadOwnSettings(&truncated, 36), kStatusOk);
  EXPECT_EQ(partial.GetMode(), kSelectPolygon);
  EXPECT_EQ(partial.GetCombineMode(), kCombineAdd);
  EXPECT_FLOAT_EQ(partial.GetFeather(), 0.5f);
  EXPECT_FLOAT_EQ(partial.GetTolerance(), 0.1f) << "not reached";
}

TEST(SelectionToolSettings, ResetGivesTheDefaults) {
  ToolStand s(8, 8);
  for (uint32_t id : {kPropSelectionMode, kPropSelectionCombine, kPropSelectionFeather,
                      kPropWandTolerance, kPropSelectionOpacity, kPropSelectionHardness})
    ASSERT_EQ(s.tool.SetProperty(id, 0.9f), kStatusOk);
  // These two are on by default, so they are switched off here.
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionStillSamples, 0.0f), kStatusOk);
  ASSERT_EQ(s.tool.SetProperty(kPropWandSoftEdges, 0.0f), kStatusOk);
  ASSERT_EQ(s.tool.ResetToDefaults(), kStatusOk);
  EXPECT_EQ(s.tool.GetMode(), kSelectRectangle);
  EXPECT_EQ(s.tool.GetCombineMode(), kCombineReplace);
  EXPECT_EQ(s.tool.GetFeather(), 0.0f);
  EXPECT_FLOAT_EQ(s.tool.GetTolerance(), 0.1f);
  EXPECT_EQ(s.tool.GetSoftEdges(), 1u);
  EXPECT_EQ(s.tool.SkipsStillSamples(), 0u);
  EXPECT_FLOAT_EQ(s.tool.GetHardness(), 0.5f);
  EXPECT_FLOAT_EQ(s.tool.GetOpacity(), 1.0f);
  EXPECT_FLOAT_EQ(s.tool.GetWeight(), 0.5f);
  EXPECT_EQ(s.tool.GetModifierAmount(kModifiersPressure, kPropSize), 1.0f);
  EXPECT_EQ(s.tool.GetModifierAmount(kModifiersPressure, kPropSelectionHardness), 0.0f);
  EXPECT_EQ(s.tool.GetToolId(), 4922u);
  EXPECT_EQ(s.tool.PaintsWhenStill(), 1u);
}

TEST(SelectionToolProperties, TheListFollowsTheMode) {
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {kSelectRectangle, {3000000107u, 3000000108u, 3000000109u, 3000000110u, 3000000638u}},
      {kSelectMagicWand,
       {3000000107u, 3000000108u, 3000000109u, 3000000087u, 3000000088u, 3000000068u, 3000000110u,
        3000000638u}},
      {kSelectBrush,
       {3000000107u, 3000000108u, 3000000052u, 3000000101u, 3000000111u, 3000000059u, 3000000110u,
        3000000638u, 3000000100u}},
  };
  for (const Case& c : cases) {
    ToolStand s(8, 8);
    s.tool.SetMode(c.mode);
    gCArray<CToolProperty*> list;
    ASSERT_EQ(s.tool.GetPropertyList(&list), kStatusOk);
    std::vector<uint32_t> ids;
    for (CToolProperty* row : list) ids.push_back(row->propertyId);
    // Compares order as well as content, since the list is expected in exactly this sequence.
    EXPECT_EQ(ids, c.ids) << c.mode;
    EXPECT_EQ(list[0]->valueType, 12u);
    EXPECT_EQ(list[0]->firstListId, 105000u);
    EXPECT_EQ(list[0]->secondListId, 105005u);
    EXPECT_EQ(list[1]->valueType, 4u);
    EXPECT_EQ(list[1]->firstListId, 105015u);
    EXPECT_EQ(list[1]->secondListId, 105016u);
    // The list holds plain pointers and the rows belong to the caller, so they are deleted once
    // the checks are done.
    for (CToolProperty* row : list) delete row;
  }
}

TEST(SelectionToolProperties, SettingTheModeTellsTheListAndRepaintsAroundTheBrush) {
  ToolStand s(8, 8);
  // Cleared so that the counts below start after the set-up.
  s.p.view.contents = 0;
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionMode, 1.4f), kStatusOk);  // rounded: ellipse
  EXPECT_EQ(s.tool.GetMode(), kSelectEllipse);
  EXPECT_EQ(s.p.ui.Count(kMsgPropertyListChanged), 1u);
  EXPECT_EQ(s.p.view.contents, 0) << "no repaint between shape modes";
  // The mode is already the ellipse, so the message count has to stay at 1.
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionMode, 1.0f), kStatusOk);
  EXPECT_EQ(s.p.ui.Count(kMsgPropertyListChanged), 1u) << "the same mode changes nothing";
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionMode, 5.0f), kStatusOk);
  EXPECT_EQ(s.p.view.contents, 1) << "entering the brush repaints the view";
  EXPECT_EQ(GetSelectionDisplayState().brushMode, 1u);
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionMode, 2.0f), kStatusOk);
  EXPECT_EQ(GetSelectionDisplayState().brushMode, 0u);
  EXPECT_EQ(s.p.view.contents, 2) << "and so does leaving it";
  // Leaving the polygon drops its outline.
  GetSelectionOutlineHost()->AppendOutlinePoint(FPoint{1, 1}, 0);
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionMode, 3.0f), kStatusOk);
  EXPECT_EQ(GetSelectionOutlineHost()->OutlinePointCount(), 0);
  // The two buttons act on the canvas's selection.
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionInvert, 1.0f), kStatusOk);
  // Inverting an empty mask protects the cell in full and switches the selection on; deselecting
  // below undoes both.
  EXPECT_EQ(s.M(3, 3), 255);
  EXPECT_EQ(s.p.canvas.GetSelectionOn(), 1u);
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionDeselect, 1.0f), kStatusOk);
  EXPECT_EQ(s.M(3, 3), 0);
  EXPECT_EQ(s.p.canvas.GetSelectionOn(), 0u);
  // The still-samples toggle reads the other way round.
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionStillSamples, 0.0f), kStatusOk);
  // The property says whether still samples are used and the tool stores whether they are skipped,
  // so 0 becomes 1. The settings block holds the stored form.
  EXPECT_EQ(s.tool.SkipsStillSamples(), 1u);
  EXPECT_EQ(s.tool.GetProperty(kPropSelectionStillSamples), 0.0f);
  ASSERT_EQ(s.tool.SetProperty(kPropSelectionStillSamples, 1.0f), kStatusOk);
  EXPECT_EQ(s.tool.SkipsStillSamples(), 0u);
}

// An engine that hands the property messages to the tool, as the engine does for its current
// tool.
class ToolEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // Just these two messages reach the tool; others get 0. The tool pointer must be set before
    // this target is installed, as it is not checked here.
    if (id == kMsgPropertyNotify || id == kMsgToolSize) return tool->HandleMessage(id, a, b, flag);
    return 0;
  }
  CSelectionTool* tool = nullptr;
};

TEST(SelectionToolMessages, ArrowKeysNudgeOrChangeTheBrush) {
  RecordingRecorder recorder;
  // Installed before the stand is built, so it is taken out only after the stand has gone.
  ScopedRecorder installed(&recorder);
  ToolStand s(20, 12);
  // The unprotected hole covers x 4..7 and y 0..5. Moved by (1, 2) it covers x 5..8 and y 2..7, so
  // (4, 1) is protected again and (8, 7) is open.
  s.p.FillUpper([](int32_t x, int32_t y) -> uint8_t { return x >= 4 && x < 8 && y < 6 ? 0 : 255; });
  s.p.canvas.SetSelectionOn(1);
  // The message carries a pointer to two floats, x and then y.
  float step[2] = {1.0f, 2.0f};
  EXPECT_EQ(s.tool.HandleMessage(kMsgSelectionNudge, 0, reinterpret_cast<uintptr_t>(step), 1),
            kStatusOk);
  EXPECT_EQ(s.M(5, 3), 0);
  EXPECT_EQ(s.M(4, 1), 255) << "moved right by 1";
  EXPECT_EQ(s.M(8, 7), 0) << "and down by 2";
  EXPECT_GE(s.p.ui.Count(kMsgLayersAboutToChange), 1u);
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_EQ(recorder.lines[0], "pan");
  EXPECT_FLOAT_EQ(recorder.pan.y, 2.0f);
  EXPECT_EQ(s.p.journal.GetHeader().type, 26u) << "a nudge record";

  // In brush mode: up raises the base value, right the engine's size.
  ToolEngine engine;
  engine.tool = &s.tool;
  // The brush's changes go out as engine messages, and the recording target would only log them,
  // so an engine that passes them on takes its place.
  SetEngineCommandTarget(&engine);
  s.tool.SetMode(kSelectBrush);
  s.tool.SetSize(0.5f);
  const std::vector<uint16_t> before = s.p.Values();
  float up[2] = {0.0f, -1.0f};
  EXPECT_EQ(s.tool.HandleMessage(kMsgSelectionNudge, 0, reinterpret_cast<uintptr_t>(up), 1),
            kStatusOk);
  // A step of 1 is worth 0.01, and up is negative y: 0.5 + 0.01 = 0.51.
  EXPECT_FLOAT_EQ(s.tool.GetWeight(), 0.51f);
  float right[2] = {10.0f, 0.0f};
  EXPECT_EQ(s.tool.HandleMessage(kMsgSelectionNudge, 0, reinterpret_cast<uintptr_t>(right), 1),
            kStatusOk);
  // Ten steps to the right: 0.5 + 10 * 0.01 = 0.6.
  EXPECT_FLOAT_EQ(s.tool.GetScaledSize(), 0.6f);
  float down[2] = {0.0f, 100.0f};
  EXPECT_EQ(s.tool.HandleMessage(kMsgSelectionNudge, 0, reinterpret_cast<uintptr_t>(down), 1),
            kStatusOk);
  // 100 steps down would give 0.51 - 1, so the value stops at 0.
  EXPECT_FLOAT_EQ(s.tool.GetWeight(), 0.0f) << "held to 0..1";
  EXPECT_EQ(s.p.Values(), before) << "the selection stays";
  // The local engine dies before the stand does, so the global must not go on pointing at it.
  SetEngineCommandTarget(&s.p.engine);
  // A step that is not a number is refused.
  float bad[2] = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
  EXPECT_EQ(s.tool.HandleMessage(kMsgSelectionNudge, 0, reinterpret_cast<uintptr_t>(bad), 1),
            kStatusBadParameter);
}

TEST(SelectionToolMessages, AViewChangeDropsTheHalfDrawnOutline) {
  ToolStand s(8, 8);
  s.tool.SetMode(kSelectPolygon);
  GetSelectionOutlineHost()->AppendOutlinePoint(FPoint{1, 1}, 0);
  // The tool writes its reply through the pointer; starting at 0 makes a missing reply visible.
  uint32_t answer = 0;
  (void)s.tool.HandleMessage(kMsgSelectionViewChanged, 0, reinterpret_cast<uintptr_t>(&answer), 1);
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(GetSelectionOutlineHost()->OutlinePointCount(), 0);
  // The same message in a shape mode: the point added next has to survive it.
  s.tool.SetMode(kSelectRectangle);
  GetSelectionOutlineHost()->AppendOutlinePoint(FPoint{1, 1}, 0);
  (void)s.tool.HandleMessage(kMsgSelectionViewChanged, 0, reinterpret_cast<uintptr_t>(&answer), 1);
  EXPECT_EQ(GetSelectionOutlineHost()->OutlinePointCount(), 1) << "only polygon and lasso";
}

}  // namespace
}  // namespace seltooltest
