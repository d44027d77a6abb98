/*
 * Exercises the smear, blur and scatter of CSmudgeNew by reading back single cells and whole-layer
 * hashes. A probe subclass writes the tool's working values directly and drives its segment steps
 * by hand, while a ToolBench supplies the canvas, layer, mask and target. Stroke tests set the
 * canvas, values and paint first, then call Begin once and Step for each head position. The
 * worker-count tests repeat one stroke on fresh benches and require equal hashes, so the result
 * may not depend on how the work is divided. Blob stamp, landing and direct move are also called
 * without a stroke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ToolBench.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/brushes/SmudgeScratch.h"
#include "framework/image/CImNav.h"

namespace {

using toolbench::ThreadingScope;
using toolbench::ToolBench;

// The smudge with its working values and the stroke's segment steps opened to the tests.
class CSmearProbe final : public CSmudgeNew {
 public:
  CSmearProbe() {
    (void)Initialise();  // no lists to install: cannot fail
    // Smear at full strength at both ends of a segment is the starting point; tests that need
    // another mode or a weaker pen override it through SetMode and SetStrengths.
    mode_ = kSmudgeSmear;
    strength_ = previousStrength_ = 1.0f;
  }
  void SetCarry(float carry) { workingSmearCarry_ = carry; }
  // Every smear sub-step in bands when threading is on, however small.
  void PoolEverySmear() { smearPooledCells_ = 0; }
  void SetMode(SmudgeMode mode) { mode_ = mode; }
  void SetBlurAmount(float amount) { workingBlurAmount_ = amount; }
  void SetBlob(float size, float shape, float softness, float travel, float edge) {
    workingBlobSize_ = size;
    workingBlobShape_ = shape;
    workingBlobSoftness_ = softness;
    workingBlobTravel_ = travel;
    workingEdgeSoftness_ = edge;
  }
  void SetScatterHead(const FPoint& head, float radius, float blob) {
    scatterHead_ = head;
    scatterRadius_ = radius;
    blobRadius_ = blob;
    scatterStrength_ = 1.0f;
  }
  void Reseed(int32_t count) { random_.Seed(count); }
  // Sets the strength at the end and at the start of the next segment separately. MoveHead fixes
  // the pen pressure at 1, so a test that wants a pressure of 0 has to come through here.
  void SetStrengths(float now, float before) {
    strength_ = now;
    previousStrength_ = before;
  }
  // A head of `size` cells across.
  void SetHeadSize(float size) { size_ = (size - GetMinSize()) / (GetMaxSize() - GetMinSize()); }
  void MoveHead(float x, float y) {
    currentState_.head.pen.x = x;
    currentState_.head.pen.y = y;
    currentState_.head.pen.pressure = 1.0f;
  }
  // The head is placed before the start step runs, so the segment begins at (x, y). The count is 0
  // during that step and 1 afterwards, which makes the following Step the first real segment. No
  // target is handed over, so painting is left to Step.
  gCStatus Begin(float x, float y) {
    MoveHead(x, y);
    segmentCount_ = 0;
    const gCStatus status = StepSegmentStart(nullptr, nullptr);
    segmentCount_ = 1;
    return status;
  }
  // Returns the raw status. Besides kStatusOk the tests expect 2, which is a success too and also
  // comes back when no paint moved, so it can't be read as proof of painting. The dirty rectangle
  // is dropped; the tests look at the cells instead.
  gCStatus Step(StrokeTarget* target, float x, float y) {
    MoveHead(x, y);
    IRect dirty{};
    const gCStatus status = StepSegment(target, &dirty);
    ++segmentCount_;
    return status;
  }
};

// Colours hold alpha in the top byte, then red, green and blue: here alpha 255, red 192, green 32,
// blue 32. The second value is the paint's amount.
constexpr PaintCell kRed{0xFFC02020u, 1000, 0x11, 0};
constexpr PaintCell kBlue{0xFF2020C0u, 1000, 0x11, 0};

// Cells [x0, x1) of every row painted with `cell`.
void PaintColumns(ToolBench& bench, int32_t x0, int32_t x1, const PaintCell& cell) {
  for (int32_t y = 0; y < bench.Canvas().GetHeight(); ++y)
    for (int32_t x = x0; x < x1; ++x) bench.PutCell(x, y, cell);
}

// Centre of the paint's thickness along row y.
double AmountCentroid(ToolBench& bench, int32_t y) {
  // For a row with amount 1000 in columns 16 to 23, the sum is 8000 and the moment 156000, which
  // gives a centre of 19.5.
  double sum = 0.0, moment = 0.0;
  for (int32_t x = 0; x < bench.Canvas().GetWidth(); ++x) {
    const double a = bench.CellAt(x, y).amount;
    sum += a;
    moment += a * x;
  }
  // An empty row gives 0 instead of dividing zero by zero.
  return sum > 0.0 ? moment / sum : 0.0;
}

// Drags the head in steps of one cell, `to` included: from 18 to 34 is a Begin and sixteen Steps.
// The first status that is neither kStatusOk nor 2 ends the stroke and is returned.
gCStatus SmearRight(CSmearProbe& tool, ToolBench& bench, float from, float to, float y) {
  gCStatus status = tool.Begin(from, y);
  for (float x = from + 1.0f; status == kStatusOk && x <= to; x += 1.0f) {
    status = tool.Step(&bench.Target(), x, y);
    // Folding 2 into kStatusOk keeps the loop running and lets callers compare with a single
    // value.
    if (status == 2) status = kStatusOk;
  }
  return status;
}

TEST(SmudgeSmear, CarryZeroPullsPaintAlongTheStroke) {
  ToolBench bench(64, 64);
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(12.0f);
  tool.SetCarry(0.0f);
  // The painted strip is centred on 19.5 and the head starts at 18, so the stroke begins on paint
  // and ends on empty cells.
  PaintColumns(bench, 16, 24, kRed);
  const double before = AmountCentroid(bench, 32);
  ASSERT_EQ(SmearRight(tool, bench, 18.0f, 34.0f, 32.0f), kStatusOk);
  const double after = AmountCentroid(bench, 32);
  // Sixteen units of travel drag the paint forward, but never further than the head went.
  EXPECT_GT(after - before, 2.0);
  EXPECT_LT(after - before, 16.0);
  // Rows the head never reached keep their paint.
  EXPECT_EQ(bench.CellAt(20, 5), kRed);
}

TEST(SmudgeSmear, CarryOneDragsTheFirstPaintToTheEnd) {
  ToolBench bench(96, 32);
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(10.0f);
  tool.SetCarry(1.0f);
  PaintColumns(bench, 0, 20, kRed);
  PaintColumns(bench, 20, 96, kBlue);
  // The head, 10 across, starts at 10 wholly on red and ends 50 cells beyond the border with blue.
  ASSERT_EQ(SmearRight(tool, bench, 10.0f, 70.0f, 16.0f), kStatusOk);
  const uint32_t end = bench.CellAt(70, 16).colour;
  // Untouched blue has red 32 against blue 192, so a faint tint is not enough: red has to outweigh
  // blue at the end of the stroke.
  EXPECT_GT((end >> 16) & 255u, end & 255u) << std::hex << end;  // red reached the far end
}

// One unit of travel across an edge: the head's centre receives the paint one unit behind it,
// weighted by a strength that falls as the head grows.
TEST(SmudgeSmear, DoublingTheSizeHalvesTheMovedPaint) {
  uint16_t moved[2] = {};
  const float sizes[2] = {50.0f, 100.0f};
  for (int32_t k = 0; k < 2; ++k) {
    ToolBench bench(256, 64);
    CSmearProbe tool;
    tool.SetCanvas(&bench.View());
    tool.SetHeadSize(sizes[k]);
    tool.SetCarry(0.0f);
    // Paint ends at column 127, so column 128 starts empty and whatever amount it holds after the
    // single step was moved there.
    PaintColumns(bench, 0, 128, PaintCell{0xFFC02020u, 4000, 0x11, 0});
    ASSERT_EQ(tool.Begin(127.0f, 32.0f), kStatusOk);
    ASSERT_EQ(tool.Step(&bench.Target(), 128.0f, 32.0f), 2);
    moved[k] = bench.CellAt(128, 32).amount;
  }
  // Guards the division below, and keeps a kernel that moves nothing from passing.
  ASSERT_GT(moved[1], 0);
  // The amounts are whole numbers, so the ratio is only held to between 1.85 and 2.15.
  EXPECT_NEAR(static_cast<double>(moved[0]) / moved[1], 2.0, 0.15);
}

TEST(SmudgeSmear, MaskedCellsNeitherFeedNorReceive) {
  ToolBench bench(64, 64);
  bench.EnableMask();
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(12.0f);
  tool.SetCarry(0.0f);
  PaintColumns(bench, 16, 24, kRed);
  // Row 32 is the row the head's centre travels along, where the smear would otherwise reach for
  // the whole stroke.
  for (int32_t x = 0; x < 64; ++x) bench.SetMask(x, 32, 0xFF00);  // one row fully blocked
  bench.SetMask(30, 33, 0x8000);  // partly protected: painted, its tile kept first
  ASSERT_EQ(SmearRight(tool, bench, 18.0f, 34.0f, 32.0f), kStatusOk);
  // Columns 24 to 39 were empty before the stroke, so paint found there on the blocked row could
  // only have been smeared in.
  for (int32_t x = 24; x < 40; ++x) EXPECT_TRUE(IsEmptyPaintCell(bench.CellAt(x, 32))) << x;
  EXPECT_FALSE(IsEmptyPaintCell(bench.CellAt(30, 33)));
  EXPECT_TRUE(bench.BeforePaint().HasTile(bench.Cells().TileIndexOf(30, 33)));
}

TEST(SmudgeSmear, LockedTransparencyFillsFromThePaper) {
  ToolBench bench(64, 64);
  bench.SetPaperColour(0xFFFFFFFFu);
  bench.Layer().SetLocked(1);
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(12.0f);
  tool.SetCarry(0.0f);
  // The stroke starts over empty columns and runs into the red, so what it drags onto the paint is
  // emptiness. With transparency locked, that has to show as paper colour and not as lost alpha.
  PaintColumns(bench, 30, 64, kRed);
  ASSERT_EQ(SmearRight(tool, bench, 22.0f, 36.0f, 32.0f), kStatusOk);
  // Column 33 lies inside the red and under the stroke. Its green starts at 32, and white paper
  // can only raise it.
  const PaintCell cell = bench.CellAt(33, 32);
  EXPECT_EQ(cell.colour >> 24, 255u);                               // alpha kept
  EXPECT_GT((cell.colour >> 8) & 255u, (kRed.colour >> 8) & 255u);  // whitened by the paper
  EXPECT_TRUE(IsEmptyPaintCell(bench.CellAt(20, 32)));  // nothing appears where none was
}

TEST(SmudgeSmear, ZeroLengthSegmentMovesNothing) {
  ToolBench bench(64, 64);
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(12.0f);
  tool.SetCarry(0.0f);
  PaintColumns(bench, 16, 24, kRed);
  const uint64_t before = bench.Hash();
  // Begin and both steps share one position, so neither segment has a length to smear along.
  ASSERT_EQ(tool.Begin(20.0f, 32.0f), kStatusOk);
  EXPECT_EQ(tool.Step(&bench.Target(), 20.0f, 32.0f), 2);
  EXPECT_EQ(tool.Step(&bench.Target(), 20.0f, 32.0f), 2);
  EXPECT_EQ(bench.Hash(), before);
  EXPECT_GE(tool.CarriedWidth(), 14);  // the carried tile is still prepared
  EXPECT_TRUE(IsSmudgeFresh(tool.CarriedCell(0, 0)));
}

TEST(SmudgeSmear, SweepOutsideTheCanvasMovesNothing) {
  ToolBench bench(64, 64);
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(12.0f);
  PaintColumns(bench, 0, 64, kRed);
  const uint64_t before = bench.Hash();
  // The head reaches 6 cells around its centre and ends at x -90, so it stays far outside the
  // canvas throughout.
  ASSERT_EQ(tool.Begin(-100.0f, -100.0f), kStatusOk);
  EXPECT_EQ(tool.Step(&bench.Target(), -90.0f, -100.0f), 2);
  EXPECT_EQ(bench.Hash(), before);
}

// The layer's hash after `paint` with threading off, with 2 and with 8 workers: all equal, and
// different from `untouched` (the kernel did move paint).
void ExpectSameOnEveryWorkerCount(const std::function<uint64_t()>& paint, uint64_t untouched) {
  // The run without threading comes first because its hash is the reference for the other two.
  // `paint` is called three times, so it has to build its own layer on every call.
  const struct {
    bool on;
    int32_t workers;
  } runs[3] = {{false, 1}, {true, 2}, {true, 8}};
  uint64_t first = 0;
  for (int32_t k = 0; k < 3; ++k) {
    ThreadingScope threads(runs[k].on, runs[k].workers);
    const uint64_t hash = paint();
    // Equal hashes alone would also come from a kernel that painted nothing.
    EXPECT_NE(hash, untouched) << k;
    if (k == 0) first = hash;
    EXPECT_EQ(hash, first) << runs[k].workers;
  }
}

TEST(SmudgeSmear, WorkerCountsPaintAlike) {
  // Holds the same columns as the benches in the lambda, but no stroke. The two paintings must
  // stay in step, or the comparison with the untouched hash loses its meaning.
  ToolBench plain(128, 128);
  PaintColumns(plain, 30, 60, kRed);
  PaintColumns(plain, 60, 80, kBlue);
  ExpectSameOnEveryWorkerCount(
      [] {
        ToolBench bench(128, 128);
        CSmearProbe tool;
        tool.SetCanvas(&bench.View());
        tool.SetHeadSize(40.0f);
        tool.SetCarry(0.3f);
        tool.PoolEverySmear();
        PaintColumns(bench, 30, 60, kRed);
        PaintColumns(bench, 60, 80, kBlue);
        EXPECT_EQ(tool.Begin(30.0f, 60.0f), kStatusOk);
        // Twelve steps of (4, 1.5) lead from (30, 60) to (78, 78), across both colours and through
        // fractional rows.
        for (int32_t i = 1; i <= 12; ++i)
          EXPECT_EQ(tool.Step(&bench.Target(), 30.0f + 4.0f * static_cast<float>(i),
                              60.0f + 1.5f * static_cast<float>(i)),
                    2);
        return bench.Hash();
      },
      plain.Hash());
}

// Heads of 30 and 120 across, sub-steps in bands or on this thread, threading off or 2, 3 and
// 8 workers: the cut into bands must not show in the layer.
TEST(SmudgeSmear, BandCutsPaintAlikeAtSmallAndLargeHeads) {
  for (const float size : {30.0f, 120.0f}) {
    uint64_t reference = 0;
    struct Run {
      bool threading;
      int32_t workers;
      bool pooled;
    };
    // The run without threading has to stay first, since it sets the reference for this head size.
    // The last two leave the tool's own pooling threshold in place, so both sides of that choice
    // are compared.
    const Run runs[] = {{false, 1, false}, {true, 2, true},  {true, 3, true},
                        {true, 8, true},   {true, 8, false}, {true, 3, false}};
    for (const Run& run : runs) {
      ThreadingScope threads(run.threading, run.workers);
      ToolBench bench(256, 256);
      CSmearProbe tool;
      tool.SetCanvas(&bench.View());
      tool.SetHeadSize(size);
      tool.SetCarry(0.25f);
      if (run.pooled) tool.PoolEverySmear();
      PaintColumns(bench, 70, 110, kRed);
      PaintColumns(bench, 110, 140, kBlue);
      // A narrow strip of thin, half-transparent paint, so that blending of unequal alpha and
      // amount is compared too, not just opaque colour.
      PaintColumns(bench, 140, 143, PaintCell{0x80308040u, 200, 0x05, 90});
      ASSERT_EQ(tool.Begin(60.0f, 100.0f), kStatusOk);
      for (int32_t i = 1; i <= 6; ++i)
        ASSERT_EQ(tool.Step(&bench.Target(), 60.0f + 7.5f * static_cast<float>(i),
                            100.0f + 2.25f * static_cast<float>(i)),
                  2);
      const uint64_t hash = bench.Hash();
      if (!run.threading)
        reference = hash;
      else
        EXPECT_EQ(hash, reference) << "size " << size << ", workers " << run.workers
                                   << (run.pooled ? " in bands" : " inline");
    }
  }
}

TEST(SmudgeMode, TheCanvasReadsTheModeThroughItsToolPointer) {
  CSmearProbe tool;
  CanvasTool* asCanvasTool = &tool;
  for (SmudgeMode mode : {kSmudgeBlade, kSmudgeBlur, kSmudgeScatter}) {
    tool.SetMode(mode);
    // The mode is set on the derived tool and read through the base pointer; changing it on every
    // turn rules out a value left over from before.
    EXPECT_EQ(asCanvasTool->GetMode(), static_cast<uint32_t>(mode));
  }
}

// A blur at the head's place: the first step only records it, the second blurs.
gCStatus BlurAt(CSmearProbe& tool, ToolBench& bench, float x, float y) {
  tool.SetMode(kSmudgeBlur);
  gCStatus status = tool.Begin(x, y);
  // The step stays where Begin put the head. A smear would move nothing without travel, but a blur
  // needs none.
  if (status == kStatusOk) status = tool.Step(&bench.Target(), x, y);
  return status == 2 ? kStatusOk : status;
}

TEST(SmudgeBlur, UniformOpaquePaintKeepsItsBytes) {
  ToolBench bench(64, 64);
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(30.0f);
  tool.SetBlurAmount(1.0f);
  // The whole canvas carries one paint, so each average is taken over equal cells and should
  // return them exactly. Rounding that drifted by a single unit would change the hash.
  PaintColumns(bench, 0, 64, PaintCell{0xFFC08040u, 2000, 0x31, 7});
  const uint64_t before = bench.Hash();
  ASSERT_EQ(BlurAt(tool, bench, 32.0f, 32.0f), kStatusOk);
  EXPECT_EQ(bench.Hash(), before);
  for (int32_t x : {20, 25, 30, 32, 40}) {
    const PaintCell c = bench.CellAt(x, 32);
    EXPECT_EQ(c, (PaintCell{0xFFC08040u, 2000, 0x31, 7})) << x;
  }
}

TEST(SmudgeBlur, EmptyRegionWritesNothing) {
  ToolBench bench(64, 64);
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(30.0f);
  const uint64_t before = bench.Hash();
  ASSERT_EQ(BlurAt(tool, bench, 32.0f, 32.0f), kStatusOk);
  EXPECT_EQ(bench.Hash(), before);
  EXPECT_FALSE(bench.Cells().HasTile(0));  // not even an empty tile was made
}

TEST(SmudgeBlur, AnEdgeSpreadsAlphaAndAmountOutward) {
  ToolBench bench(64, 64);
  CSmearProbe tool;
  tool.SetCanvas(&bench.View());
  tool.SetHeadSize(30.0f);
  tool.SetBlurAmount(1.0f);
  PaintColumns(bench, 0, 32, PaintCell{0xFFC08040u, 2000, 0x31, 7});
  ASSERT_EQ(BlurAt(tool, bench, 32.0f, 32.0f), kStatusOk);
  // The last painted column is 31, so 33 was empty before the blur and 30 was fully opaque.
  const PaintCell out = bench.CellAt(33, 32), in = bench.CellAt(30, 32);
  EXPECT_GT(out.colour >> 24, 0u);
  EXPECT_GT(out.amount, 0u);
  EXPECT_LT(in.colour >> 24, 255u);                    // and thins the paint inside the edge
  EXPECT_TRUE(IsEmptyPaintCell(bench.CellAt(33, 5)));  // outside the head nothing moves
  // At pressure 0 the smallest radius still blurs a little.
  ToolBench again(64, 64);
  CSmearProbe soft;
  soft.SetCanvas(&again.View());
  soft.SetHeadSize(30.0f);
  soft.SetStrengths(0.0f, 0.0f);
  PaintColumns(again, 0, 32, PaintCell{0xFFC08040u, 2000, 0x31, 7});
  const uint64_t before = again.Hash();
  ASSERT_EQ(BlurAt(soft, again, 32.0f, 32.0f), kStatusOk);
  EXPECT_NE(again.Hash(), before);
}

TEST(SmudgeBlur, WorkerCountsPaintAlike) {
  ToolBench plain(128, 128);
  PaintColumns(plain, 30, 60, kRed);
  PaintColumns(plain, 60, 70, PaintCell{0x802020C0u, 300, 0x45, 90});
  ExpectSameOnEveryWorkerCount(
      [] {
        ToolBench bench(128, 128);
        CSmearProbe tool;
        tool.SetCanvas(&bench.View());
        tool.SetHeadSize(60.0f);
        tool.SetBlurAmount(0.6f);
        PaintColumns(bench, 30, 60, kRed);
        PaintColumns(bench, 60, 70, PaintCell{0x802020C0u, 300, 0x45, 90});
        // A head 60 across centred on column 60 spans about 30 to 90, which takes in the edges at
        // 30, 60 and 70.
        EXPECT_EQ(BlurAt(tool, bench, 60.0f, 64.0f), kStatusOk);
        return bench.Hash();
      },
      plain.Hash());
}

// Non-zero pixels of the stamp built for a shape with a hard edge.
int32_t StampPixels(CSmearProbe& tool, float shape) {
  // Softness 0 asks for a hard edge, so each stamp pixel should be either 0 or 65535; anything
  // between is reported below with its position.
  tool.SetBlob(0.5f, shape, 0.0f, 0.5f, 1.0f);
  EXPECT_EQ(tool.BuildBlobStamp(), kStatusOk);
  CImNav16 stamp(&tool.Scratch()->stamp);
  int32_t n = 0;
  for (int32_t y = 0; y < stamp.GetHeight(); ++y)
    for (int32_t x = 0; x < stamp.GetWidth(); ++x) {
      const uint16_t v = stamp.Row(y)[x];
      if (v != 0) ++n;
      if (v != 0 && v != 65535) ADD_FAILURE() << "a hard edge has soft pixels at " << x << "," << y;
    }
  return n;
}

TEST(SmudgeScatter, StampShapesRunFromDiscToTriangleToLobes) {
  // Declared before the tool, so it is destroyed after it.
  tooltest::ToolFakes fakes;
  CSmearProbe tool;
  const int32_t disc = StampPixels(tool, 0.0f);
  const int32_t triangle = StampPixels(tool, 0.5f);
  const int32_t lobes = StampPixels(tool, 1.0f);
  // The grid's points inside the unit circle, and the triangle inscribed in it (3 sqrt 3 / 4
  // of the radius squared against pi).
  int32_t inside = 0;
  for (int32_t j = 0; j < 50; ++j)
    for (int32_t i = 0; i < 50; ++i) {
      // Maps the 50 grid positions onto -1 to 1 with both ends included: index 0 gives -1, 49
      // gives 1, and 24 gives -1/49. The disc has to match this count exactly, so its stamp must
      // sample the same points.
      const double u = i / 49.0 * 2 - 1, v = j / 49.0 * 2 - 1;
      if (u * u + v * v < 1.0) ++inside;
    }
  EXPECT_EQ(disc, inside);
  EXPECT_NEAR(static_cast<double>(triangle) / disc, 0.4135, 0.03);
  EXPECT_GT(lobes, 0);
  EXPECT_NE(lobes, triangle);
  EXPECT_LT(lobes, disc);
  // Soft blobs fade towards their edge.
  tool.SetBlob(0.5f, 0.0f, 1.0f, 0.5f, 1.0f);
  ASSERT_EQ(tool.BuildBlobStamp(), kStatusOk);
  CImNav16 soft(&tool.Scratch()->stamp);
  // On row 25, column 25 is almost the centre and column 5 lies about 0.8 of the radius out, so
  // the fade is measured well inside the rim, where some weight must remain.
  EXPECT_GT(soft.Row(25)[25], soft.Row(25)[5]);
  EXPECT_GT(soft.Row(25)[5], 0);
}

TEST(SmudgeScatter, TravelZeroLandsAFifthOfTheWay) {
  CSmearProbe tool;
  // The expected points fit a share of 0.2 + 0.8 * travel of the way from source to target: over
  // 60 cells, travel 0 gives 12, 0.5 gives 36 and 1 gives 60.
  const struct {
    float travel;
    FPoint expected;
  } rows[] = {{0.0f, {12.0f, 20.0f}}, {1.0f, {60.0f, 20.0f}}, {0.5f, {36.0f, 20.0f}}};
  for (const auto& r : rows) {
    tool.SetBlob(0.5f, 0.0f, 0.5f, r.travel, 1.0f);
    const FPoint at = tool.BlobLanding({0.0f, 20.0f}, {60.0f, 20.0f});
    EXPECT_FLOAT_EQ(at.x, r.expected.x) << r.travel;
    EXPECT_FLOAT_EQ(at.y, r.expected.y) << r.travel;
  }
}

// A blob moved three cells right within its own rows reads every source cell before the walk
// overwrites it: the result equals mixing from an untouched copy.
TEST(SmudgeScatter, SidewaysBlobMatchesAnOutOfPlaceCopy) {
  tooltest::ToolFakes fakes;
  // Both directions are needed because the move works in place. Going right, a left-to-right walk
  // would read cells it had already overwritten; going left, a right-to-left walk would.
  for (const float dx : {3.0f, -3.0f}) {
    ToolBench bench(64, 64);
    ToolBench reference(64, 64);
    CSmearProbe tool;
    tool.SetCanvas(&bench.View());
    tool.SetBlob(0.5f, 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(tool.BuildBlobStamp(), kStatusOk);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        // Red and amount change with the column and blue with the row, so reading from a wrong
        // cell gives a visibly different mix.
        const PaintCell c{
            0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 4),
            static_cast<uint16_t>(100 + x * 30), 0x11, 0};
        bench.PutCell(x, y, c);
        reference.PutCell(x, y, c);
      }
    const FPoint s{32.0f, 32.0f}, d{32.0f + dx, 32.0f};
    tool.SetScatterHead(s, 20.0f, 6.0f);
    ScatterBandJob job;
    // A square of 14 cells around the head, one cell wider on each side than the blob radius of 6.
    // Right and bottom are exclusive, and the destination is the same square shifted by dx.
    job.source = {32 - 7, 32 - 7, 32 + 7, 32 + 7};
    job.destination = {job.source.left + static_cast<int32_t>(dx), job.source.top,
                       job.source.right + static_cast<int32_t>(dx), job.source.bottom};
    job.landing = d;
    CImNav16 stamp(&tool.Scratch()->stamp);
    // The job only points at the stamp, which therefore has to outlive the move.
    job.stamp = &stamp;
    tool.MoveBlobDirect(&bench.Target(), job, s);
    int32_t moved = 0;
    for (int32_t y = job.destination.top; y < job.destination.bottom; ++y)
      for (int32_t x = job.destination.left; x < job.destination.right; ++x) {
        PaintCell expect = reference.CellAt(x, y);
        // The weight comes from the tool itself, so this test checks where and when cells are
        // read, not the blob's profile. Cells of weight 0 must keep their old content.
        const float w = tool.ScatterWeight(job, x, y);
        if (w > 0.0f) {
          MixPaintCells(&expect, reference.CellAt(x - static_cast<int32_t>(dx), y), w);
          ++moved;
        }
        EXPECT_EQ(bench.CellAt(x, y), expect) << dx << " " << x << "," << y;
      }
    // Ensures that a good part of the 196 cells really took the mixing branch.
    EXPECT_GT(moved, 50);
  }
}

TEST(SmudgeScatter, SeededScatterIsTheSameOnEveryWorkerCount) {
  tooltest::ToolFakes fakes;
  for (const float blobSize : {0.1f, 0.5f}) {  // the direct and the banded path
    SCOPED_TRACE(blobSize);
    ToolBench plain(192, 192);
    for (int32_t x = 0; x < 192; x += 16) PaintColumns(plain, x, x + 8, kRed);
    ExpectSameOnEveryWorkerCount(
        [blobSize] {
          ToolBench bench(192, 192);
          CSmearProbe tool;
          tool.SetCanvas(&bench.View());
          tool.SetMode(kSmudgeScatter);
          tool.SetHeadSize(150.0f);
          tool.SetBlob(blobSize, 0.3f, 0.5f, 0.7f, 0.8f);
          // Each run builds a new tool and seeds it alike before the stroke, so the random blobs
          // match and only the threading differs.
          tool.Reseed(17);
          // Stripes of 8 painted and 8 empty columns, so a blob carried between them leaves a
          // change the hash can show.
          for (int32_t x = 0; x < 192; x += 16) PaintColumns(bench, x, x + 8, kRed);
          EXPECT_EQ(tool.Begin(96.0f, 96.0f), kStatusOk);
          EXPECT_EQ(tool.Step(&bench.Target(), 96.0f, 96.0f), 2);
          EXPECT_EQ(tool.Step(&bench.Target(), 97.0f, 96.0f), 2);
          return bench.Hash();
        },
        plain.Hash());
  }
}

}  // namespace
