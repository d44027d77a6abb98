/*
 * Exercises the glitter gun in two ways. Single steps run on a probe whose head is placed by hand
 * and whose random stream is seeded, so each flake, undo rectangle and draw can be inspected.
 * Whole strokes run on a tool made through the brush registry, and their cells are checked by hash
 * or against a stored picture. Most checks lean on the stream: a flake draws its place, corners,
 * colour and shape in a fixed order, so two runs from one seed can be compared flake by flake.
 * Each run needs a fresh bench and a freshly seeded tool, since paint already laid and draws
 * already taken change what follows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "engine/cells/PaintCell.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/GlitterGun.h"
#include "framework/core/gCMemFile.h"

namespace {

using toolbench::ToolBench;

// A glitter gun whose head a test may place, and which notes each flake's colour call and the
// shape it paints with the shape a following 16-bit draw would have chosen.
class GlitterProbe final : public stamptest::HeadProbe<CGlitterGun> {
 public:
  // The qualified call skips the override below, so asking for a colour here neither raises
  // colourCalls nor replaces the saved random state. Only the rectangle of the flake is filled in.
  // Draws the colour makes still advance the tool's own stream, which is why repeated calls can
  // give different colours once variation is on.
  uint32_t ColourOfFlakeAt(const IRect& rect) {
    Flake flake;
    flake.rect = rect;
    return CGlitterGun::FlakeColour(flake);
  }

  struct Painted {
    int32_t shape;
    int32_t drawn;  // what the draw after the colour gives, >> 14
    int64_t heights[4];
  };
  // One entry for each flake that reaches PaintFlake, gathered over every step the probe takes. It
  // can be shorter than the number of colour calls, because a flake may be coloured and then not
  // painted.
  std::vector<Painted> painted;
  int32_t colourCalls = 0;

 protected:
  // Runs the real colour first and then copies the random state, so the copy stands exactly where
  // the tool's next draw will start. Taking the copy before the colour would replay the colour's
  // own draws instead of the shape's.
  uint32_t FlakeColour(const Flake& flake) override {
    ++colourCalls;
    const uint32_t colour = CGlitterGun::FlakeColour(flake);
    afterColour_ = Random();
    return colour;
  }
  void PaintFlake(StepFrame& frame, const Flake& flake, int32_t shape) override {
    // Draws from a second copy, so the tool's stream is not advanced and the flakes land as they
    // would without the probe. The low 16 bits shifted by 14 leave 0 to 3: a draw ending in 0xC123
    // gives 3, one ending in 0x3FFF gives 0.
    ToolRandom next = afterColour_;
    painted.push_back({shape,
                       static_cast<int32_t>((next.Next() & 0xFFFFu) >> 14),
                       {flake.heights[0], flake.heights[1], flake.heights[2], flake.heights[3]}});
    CGlitterGun::PaintFlake(frame, flake, shape);
  }

 private:
  ToolRandom afterColour_;
};

// The fixed seed is what makes runs comparable: two probes made here take the same draws until a
// setting or the paint beneath makes them part ways. Seeding comes last, after the initialisation
// and the size.
std::unique_ptr<GlitterProbe> NewGlitter(int32_t seed = 7) {
  auto probe = std::make_unique<GlitterProbe>();
  EXPECT_EQ(probe->Initialise(), kStatusOk);
  probe->SetSize(0.3f);
  probe->Random().Seed(seed);
  return probe;
}

// Registration has to come before the tool is asked for by its id. The result is a raw pointer
// that the caller must own; the tests here that call it directly put it in a unique_ptr.
CToolBase* MakeGlitter() {
  CToolBase* made = nullptr;
  RegisterBrushTools();
  EXPECT_EQ(MakeTool(kToolGlitter, &made), kStatusOk);
  return made;
}

// Steps at one spot with a given shape; the undo rectangles the flakes saved.
std::vector<IRect> FlakeBoxes(int32_t shape, float variation, uint64_t* hash = nullptr) {
  ToolBench bench(128, 128);
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  (void)probe->SetProperty(kPropFlakeShape, static_cast<float>(shape));
  (void)probe->SetProperty(kPropColourVariation, variation);
  (void)probe->SetProperty(kPropWeight, 1.0f);
  probe->PlaceHead(64.0f, 64.0f, 1.0f, 1.0f);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(stamptest::StepAtHead(*probe, bench), 2);
  if (hash) *hash = bench.Hash();
  return bench.Journal().saves;
}

// Compares in order, so the same rectangles saved in another sequence count as different. The size
// check must come first, as the loop indexes both lists by the length of the first. Two empty
// lists are equal, so a caller should also check that there is something to compare.
bool SameBoxes(const std::vector<IRect>& a, const std::vector<IRect>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
        a[i].bottom != b[i].bottom)
      return false;
  return true;
}

// The two rows cover a plain upright stroke with one shape and no variation, and a tilted one that
// also draws its shape and colour at random. A change in the number or order of draws shows up in
// these hashes even when the stroke looks much the same.
TEST(GlitterStrokes, HashesHoldAcrossWorkerCountsAndBuilds) {
  struct Case {
    const char* name;
    int32_t shape;
    float variation, tilt;
    uint64_t transit, committed;
  };
  const Case cases[] = {
      {"plates", 0, 0.0f, 1.0f, 0x7C3B5404321478D3ull, 0x7C3B5404321478D3ull},
      {"mixed", 4, 0.6f, 0.5f, 0x8592891F278B6CBDull, 0x8592891F278B6CBDull},
  };
  for (const Case& c : cases) {
    stamptest::ExpectStrokeHashes(
        c.name, MakeGlitter,
        [&c](CToolBase& t) {
          t.SetSize(0.2f);
          (void)t.SetProperty(kPropFlakeShape, static_cast<float>(c.shape));
          (void)t.SetProperty(kPropColourVariation, c.variation);
        },
        stamptest::StylusLine(60.0f, 80.0f, 6.0f, 4.0f, 20, 0.8f, c.tilt, 0.125f), c.transit,
        c.committed);
  }
}

TEST(GlitterStrokes, AFinishReseedsSoTheSameStrokeCountRepeats) {
  const std::vector<PenState> path = stamptest::StylusLine(40.0f, 60.0f, 8.0f, 2.0f, 10, 0.9f);
  // Plays the same path with the tool brought to stroke count 11 in two ways: by finishing an
  // earlier stroke, or by setting it by hand. Equal hashes mean the finish leaves nothing else
  // behind that alters the next stroke.
  auto second = [&](bool afterFinish) {
    ToolBench bench(160, 128);
    std::unique_ptr<CToolBase> tool(MakeGlitter());
    tool->SetSize(0.2f);
    if (afterFinish) {
      // A first stroke with count 10; its finish counts 11 and reseeds.
      EXPECT_EQ(stamptest::PlayAndFinish(*tool, bench, path, 10).finished, kStatusOk);
      EXPECT_EQ(tool->GetStrokeCount(), 11);
    }
    // The stroke being compared goes on an untouched canvas; on the first bench the earlier
    // stroke's paint would enter the hash.
    ToolBench fresh(160, 128);
    if (!afterFinish) {
      (void)tool->SetStrokeCount(11);
      // The count and the generator are set separately, since the finish is expected to change
      // both: the count to 11 and the seed to that same number.
      tool->Random().Seed(11);
    }
    // Both runs start at the same time and advance 4000 per sample, so real elapsed time cannot
    // make the two strokes differ.
    toolbench::ManualClockScope clock(1000000);
    // A copy is passed because the pen calls take a pointer to a state they may change, while the
    // path has to stay the same for the second run.
    PenState pen = path.front();
    EXPECT_EQ(tool->PenDown(&fresh.Canvas(), &fresh.Target(), &pen), kStatusOk);
    for (size_t k = 1; k < path.size(); ++k) {
      clock.Advance(4000);
      pen = path[k];
      EXPECT_EQ(tool->PenMove(&fresh.Canvas(), &fresh.Target(), &pen, 0), kStatusOk);
    }
    clock.Advance(4000);
    EXPECT_EQ(tool->PenUp(&fresh.Canvas(), &fresh.Target(), &pen), kStatusOk);
    // Two blank canvases would also have equal hashes, so the stroke must be seen to paint.
    EXPECT_GT(stamptest::PaintedCells(fresh), 50);
    return fresh.Hash();
  };
  EXPECT_EQ(second(true), second(false));
}

// Shape 5 goes through the whole flake path except the painting: flakes are counted, coloured and
// saved for undo, and the dirty rectangle is still not empty.
TEST(GlitterFlakes, ShapeFiveLaysNothingButSavesUndoAndWidensTheDirtyRectangle) {
  ToolBench bench(128, 128);
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  (void)probe->SetProperty(kPropFlakeShape, 5.0f);
  probe->PlaceHead(64.0f, 64.0f, 1.0f, 1.0f);
  IRect dirty{};
  ASSERT_EQ(stamptest::StepAtHead(*probe, bench, &dirty), 2);
  EXPECT_GT(probe->GetLastStepCounts().flakes, 0);
  EXPECT_EQ(stamptest::PaintedCells(bench), 0);
  EXPECT_TRUE(probe->painted.empty());
  EXPECT_EQ(probe->colourCalls, probe->GetLastStepCounts().flakes) << "the colour still drawn";
  EXPECT_FALSE(bench.Journal().saves.empty());
  EXPECT_LT(dirty.left, dirty.right);
  EXPECT_LT(dirty.top, dirty.bottom);
}

TEST(GlitterFlakes, RandomShapeTakesTheTopTwoBitsOfADraw) {
  ToolBench bench(160, 160);
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  probe->SetSize(0.6f);
  (void)probe->SetProperty(kPropWeight, 1.0f);
  (void)probe->SetProperty(kPropFlakeShape, 4.0f);
  probe->PlaceHead(80.0f, 80.0f, 1.0f, 1.0f);
  for (int32_t k = 0; k < 4; ++k) ASSERT_EQ(stamptest::StepAtHead(*probe, bench), 2);
  // Enough flakes are needed for all four shapes to turn up. The seed is fixed, so the set seen is
  // the same on every run.
  ASSERT_GT(probe->painted.size(), 30u);
  std::set<int32_t> seen;
  for (const GlitterProbe::Painted& p : probe->painted) {
    // Equality holds only if the shape is the very next draw after the colour; an extra draw
    // between the two would shift the replayed value.
    EXPECT_EQ(p.shape, p.drawn);
    seen.insert(p.shape);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(GlitterFlakes, PlatesRestOnOnePlaneTiltedByAtMostTheirLimit) {
  // Thick paint on the left, none on the right: flakes over the edge stand on uneven corners.
  ToolBench bench(160, 160);
  for (int32_t y = 0; y < 160; ++y)
    for (int32_t x = 0; x < 80; ++x) bench.PutCell(x, y, {0xFF808080u, 3000, 0, 0});
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  probe->SetSize(0.6f);
  (void)probe->SetProperty(kPropWeight, 1.0f);
  probe->PlaceHead(80.0f, 80.0f, 1.0f, 1.0f);
  for (int32_t k = 0; k < 3; ++k) ASSERT_EQ(stamptest::StepAtHead(*probe, bench), 2);
  // At the default flake size of 0.25 this is 1.3 + 1.6 = 2.9. The next line then gives 1.4 * 2.9
  // = 4.06, rounded to 4, plus 1 for rounding, so most is 5 and a diagonal may differ by up to 10.
  const float half = 0.25f * 5.2f + 1.6f;
  const int64_t most = std::lround(1.4 * half) + 1;
  int32_t uneven = 0;
  for (const GlitterProbe::Painted& p : probe->painted) {
    const int64_t* H = p.heights;
    // Corners 0 and 2 face each other, as do 1 and 3. On a flat square both pairs have the same
    // sum; rounding each height to a whole number can put them 1 apart.
    EXPECT_LE(std::llabs((H[0] + H[2]) - (H[1] + H[3])), 1) << "one plane";
    // Only the more level diagonal is bounded. A plate across the edge may stand at about 1500,
    // 3000, 1500, 0: both sums are 3000, the first diagonal differs by 0, and the second follows
    // the full step in the paint.
    EXPECT_LE(std::min(std::llabs(H[0] - H[2]), std::llabs(H[1] - H[3])), 2 * most);
    const int64_t top = std::max({H[0], H[1], H[2], H[3]});
    const int64_t bottom = std::min({H[0], H[1], H[2], H[3]});
    uneven += top - bottom > 1000;
  }
  EXPECT_GT(uneven, 2) << "some flakes lie across the paint's edge";
}

TEST(GlitterFlakes, PlacesDoNotDependOnShapeOrColourDraws) {
  uint64_t plates = 0, domes = 0;
  const std::vector<IRect> base = FlakeBoxes(0, 0.0f, &plates);
  // Guards the comparisons below, which would also hold for lists with nothing in them.
  ASSERT_GT(base.size(), 10u);
  EXPECT_TRUE(SameBoxes(FlakeBoxes(3, 0.0f, &domes), base)) << "rough domes draw their noise";
  EXPECT_TRUE(SameBoxes(FlakeBoxes(4, 0.0f), base)) << "the random shape draws once more";
  EXPECT_TRUE(SameBoxes(FlakeBoxes(5, 0.0f), base));
  EXPECT_TRUE(SameBoxes(FlakeBoxes(0, 0.9f), base));
  // Shows that the shape setting did reach the paint, so the equal rectangles are not merely the
  // result of the same flakes being laid twice.
  EXPECT_NE(plates, domes);
}

// Three kinds of column alternate across the canvas, so one step meets empty, half and opaque
// cells side by side. The lock must hold alpha in each while colour and thickness may still change
// where there is paint.
TEST(GlitterFlakes, TransparencyLockKeepsEveryAlpha) {
  ToolBench bench(96, 96);
  // Columns of no paint, half and full alpha.
  for (int32_t y = 0; y < 96; ++y)
    for (int32_t x = 0; x < 96; ++x)
      if (x % 3 != 0) bench.PutCell(x, y, {x % 3 == 1 ? 0x80406080u : 0xFF406080u, 0, 0, 0});
  bench.Layer().SetLocked(1);
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  probe->PlaceHead(48.0f, 48.0f, 1.0f, 1.0f);
  ASSERT_EQ(stamptest::StepAtHead(*probe, bench), 2);
  ASSERT_GT(probe->GetLastStepCounts().flakes, 0);
  int32_t recoloured = 0, thickened = 0;
  for (int32_t y = 0; y < 96; ++y) {
    for (int32_t x = 0; x < 96; ++x) {
      const PaintCell cell = bench.CellAt(x, y);
      const uint32_t alpha = x % 3 == 0 ? 0u : (x % 3 == 1 ? 0x80u : 0xFFu);
      ASSERT_EQ(cell.colour >> 24, alpha) << x << "," << y;
      if (alpha == 0) {
        EXPECT_EQ(cell.amount, 0u) << "a transparent cell takes no thickness";
      }
      // The alpha byte is left out of this comparison, as it was checked above; what counts is a
      // change in red, green or blue.
      if (alpha != 0 && (cell.colour & 0xFFFFFFu) != 0x406080u) ++recoloured;
      thickened += cell.amount != 0;
    }
  }
  EXPECT_GT(recoloured, 20);
  EXPECT_GT(thickened, 20);
}

// The mask leaves three regions: the left half blocked, the upper right at half value, and the
// lower right free. The head is placed at 128,128, where all three meet, so the same steps lay
// flakes against each of them.
TEST(GlitterFlakes, MaskBlocksAndKeepsTheTilesItPartlyCovers) {
  ToolBench bench(256, 256);
  bench.EnableMask();
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      if (x < 128)
        bench.SetMask(x, y, 0xFFFF);  // blocked
      else if (y < 128)
        bench.SetMask(x, y, 0x8000);  // partly masked
    }
  }
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  probe->SetSize(0.6f);
  (void)probe->SetProperty(kPropWeight, 1.0f);
  probe->PlaceHead(128.0f, 128.0f, 1.0f, 1.0f);
  for (int32_t k = 0; k < 2; ++k) ASSERT_EQ(stamptest::StepAtHead(*probe, bench), 2);
  int32_t left = 0, right = 0;
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      const bool painted = !IsEmptyPaintCell(bench.CellAt(x, y));
      (x < 128 ? left : right) += painted;
    }
  }
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 50);
  CPaintCellMap& before = bench.BeforePaint();
  // The cell 200,50 lies in the partly masked quarter, whose earlier paint has to be kept; 200,200
  // lies in the free quarter, where no copy is made.
  EXPECT_TRUE(before.HasTile(bench.Cells().TileIndexOf(200, 50)));
  EXPECT_FALSE(before.HasTile(bench.Cells().TileIndexOf(200, 200))) << "free cells keep nothing";
}

// The journal is set to refuse every save. The step must hand back that status and leave the
// canvas blank, so the save has to come before any cell is written. The refused flake is still in
// the count, which is why it reads 1 and not 0.
TEST(GlitterFlakes, AFlakeUndoCannotKeepIsNotLaid) {
  ToolBench bench(96, 96);
  bench.Journal().status = kStatusNoMemory;
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  (void)probe->SetProperty(kPropWeight, 1.0f);
  probe->PlaceHead(48.0f, 48.0f, 1.0f, 1.0f);
  EXPECT_EQ(stamptest::StepAtHead(*probe, bench), kStatusNoMemory);
  EXPECT_EQ(stamptest::PaintedCells(bench), 0);
  EXPECT_EQ(probe->GetLastStepCounts().flakes, 1) << "the step stops at the first such flake";
}

TEST(GlitterFlakes, TiltZeroIsUprightAndANearlyFlatPenIsBounded) {
  // Each call uses a new bench and a probe with the same seed, so equal hashes mean that the two
  // tilts were treated alike. The two counts are written through the pointers and overwrite what
  // an earlier call left there.
  auto step = [](float tilt, int64_t* candidates, int64_t* flakes) {
    ToolBench bench(128, 128);
    std::unique_ptr<GlitterProbe> probe = NewGlitter();
    probe->PlaceHead(64.0f, 64.0f, 1.0f, tilt, 0.3f);
    IRect dirty{};
    EXPECT_EQ(stamptest::StepAtHead(*probe, bench, &dirty), 2);
    EXPECT_GE(dirty.left, 0);
    EXPECT_LE(dirty.right, 128);
    *candidates = probe->GetLastStepCounts().candidates;
    *flakes = probe->GetLastStepCounts().flakes;
    return bench.Hash();
  };
  int64_t n = 0, f = 0;
  const uint64_t upright = step(1.0f, &n, &f);
  EXPECT_EQ(step(0.0f, &n, &f), upright);
  EXPECT_GT(f, 0);
  // A pen all but flat: its footprint, and with it the candidates, stop at the tilt floor.
  const uint64_t flat = step(1e-9f, &n, &f);
  int64_t floorCandidates = 0, floorFlakes = 0;
  // Separate variables take these counts, so n and f still hold the results of the nearly flat pen
  // for the checks that follow.
  EXPECT_EQ(step(0.01f, &floorCandidates, &floorFlakes), flat);
  EXPECT_EQ(n, floorCandidates);
  // With the size of 0.3 this is 0.5 * (5 + 24.3 + 16.2) = 22.75. The reach is then 45.5 + 227.5 +
  // 22.75 + 2 = 297.75, and its square times 0.0204 is about 1808.6, so at most 1809 candidates
  // are allowed. Dividing by 0.1 bounds how far a low pen stretches the footprint.
  const double r = 0.5 * (5.0 + 135.0 * 0.3 * 30.0 / 50.0 + 135.0 * 0.3 * 20.0 / 50.0);
  const double reach = 2.0 * r + r / 0.1 + r + 2.0;  // any turn of the footprint fits
  EXPECT_LE(n, static_cast<int64_t>(reach * reach * 0.0204) + 1);
  EXPECT_GT(f, 0);
}

TEST(GlitterFlakes, ColourVariationTracingAndItsFallback) {
  ToolBench bench(32, 32);
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  probe->PlaceHead(16.0f, 16.0f, 1.0f, 1.0f);
  const IRect rect{4, 6, 12, 16};
  const uint32_t colours[] = {0xFF204080u, 0xFF808080u, 0xFFFF0000u, 0xFF01FE7Fu, 0xFF000000u};
  for (const uint32_t colour : colours) {
    SCOPED_TRACE(colour);
    CColourValue value;
    value.red = static_cast<float>((colour >> 16) & 255u) / 255.0f;
    value.green = static_cast<float>((colour >> 8) & 255u) / 255.0f;
    value.blue = static_cast<float>(colour & 255u) / 255.0f;
    bench.Fakes().engine.colour = value;
    const uint32_t laid = probe->ColourOfFlakeAt(rect);
    EXPECT_EQ(laid >> 24, 0xFFu);
    // Going from bytes to floats and back may move a channel by one step, so each is compared on
    // its own with a tolerance of 1. Comparing the packed values would let a small change in red
    // look huge.
    for (const int shift : {0, 8, 16})
      EXPECT_LE(std::abs(static_cast<int>((laid >> shift) & 255u) -
                         static_cast<int>((colour >> shift) & 255u)),
                1);
  }
  // The paint colour is still the last one of the loop, opaque black. A traced colour with zero
  // alpha therefore has to give black, where ignoring the alpha would give red.
  bench.Fakes().engine.tracing = true;
  bench.Fakes().engine.tracingColour = 0x00FF0000u;
  EXPECT_EQ(probe->ColourOfFlakeAt(rect) & 0xFFFFFFu, 0x000000u) << "transparent: paint colour";
  bench.Fakes().engine.tracingColour = 0xFFFF0000u;
  EXPECT_EQ(probe->ColourOfFlakeAt(rect), 0xFFFF0000u);
  ASSERT_FALSE(bench.Fakes().engine.tracedAt.empty());
  EXPECT_EQ(bench.Fakes().engine.tracedAt.back().x, 8.0f) << "sampled at the flake's centre";
  EXPECT_EQ(bench.Fakes().engine.tracedAt.back().y, 11.0f);

  // With variation, a grey turns mostly reddish: the saturation draw leans upwards.
  (void)probe->SetProperty(kPropColourVariation, 0.3f);
  probe->PlaceHead(16.0f, 16.0f, 1.0f, 1.0f);
  // Tracing has to be off again, or the flakes would take the traced red and the count below would
  // say nothing about variation.
  bench.Fakes().engine.tracing = false;
  CColourValue grey;
  grey.red = grey.green = grey.blue = 0.5f;
  bench.Fakes().engine.colour = grey;
  int32_t reddish = 0;
  for (int32_t k = 0; k < 40; ++k) {
    const uint32_t c = probe->ColourOfFlakeAt(rect);
    // Red must be strictly above both other channels, so a flake left grey adds nothing. More than
    // 20 of the 40 draws have to pass.
    reddish += ((c >> 16) & 255u) > (c & 255u) && ((c >> 16) & 255u) > ((c >> 8) & 255u);
  }
  EXPECT_GT(reddish, 20);
}

// Over paint at 65535 every corner already stands above the limit, so each candidate is dropped
// before its colour is asked for or its undo saved, and the canvas hash stays as it was. Over
// 20000 the same setup lays flakes, which shows that thickness alone made the difference.
TEST(GlitterFlakes, ACornerStandingTooHighDropsTheFlakeAndItsDraws) {
  for (const uint16_t amount : {uint16_t{65535}, uint16_t{20000}}) {
    SCOPED_TRACE(amount);
    ToolBench bench(96, 96);
    for (int32_t y = 0; y < 96; ++y)
      for (int32_t x = 0; x < 96; ++x) bench.PutCell(x, y, {0xFF808080u, amount, 0, 0});
    const uint64_t before = bench.Hash();
    std::unique_ptr<GlitterProbe> probe = NewGlitter();
    probe->PlaceHead(48.0f, 48.0f, 1.0f, 1.0f);
    ASSERT_EQ(stamptest::StepAtHead(*probe, bench), 2);
    if (amount == 65535) {
      EXPECT_EQ(probe->GetLastStepCounts().flakes, 0);
      EXPECT_EQ(probe->colourCalls, 0);
      EXPECT_TRUE(bench.Journal().saves.empty());
      EXPECT_EQ(bench.Hash(), before);
    } else {
      EXPECT_GT(probe->GetLastStepCounts().flakes, 0);
      EXPECT_NE(bench.Hash(), before);
    }
  }
}

// Flakes of the smallest size (half-side 1.6) stand their corners 0 to 88 above the paint.
// Over paint 63447 thick no corner can pass 63535, so the same flakes land as over bare paint;
// over 63448 a corner drawn within half a unit of the top stands at 63536 and its flake is
// dropped, which changes every flake after it. Shape 5 paints nothing, so no flake rests on
// another, yet each one laid still saves its undo rectangle.
TEST(GlitterFlakes, TheSkipLimitIsTheHighestCornerAbove63535) {
  struct Laid {
    int32_t flakes = 0;
    std::vector<IRect> saves;
  };
  // The paint thickness is the only thing that varies between calls. As the seed is the same, any
  // difference in the saved rectangles has to come from a flake being dropped.
  const auto lay = [](uint16_t amount) {
    ToolBench bench(160, 160);
    for (int32_t y = 0; y < 160; ++y)
      for (int32_t x = 0; x < 160; ++x) bench.PutCell(x, y, {0xFF808080u, amount, 0, 0});
    std::unique_ptr<GlitterProbe> probe = NewGlitter();
    probe->SetSize(0.6f);
    (void)probe->SetProperty(kPropWeight, 1.0f);
    (void)probe->SetProperty(kPropFlakeSize, 0.0f);
    (void)probe->SetProperty(kPropFlakeShape, 5.0f);
    probe->PlaceHead(80.0f, 80.0f, 1.0f, 1.0f);
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(stamptest::StepAtHead(*probe, bench), 2);
    // Colour calls add up over all six steps, one for each flake that passed the height limit,
    // whereas the tool's own step counts describe just the last step.
    return Laid{probe->colourCalls, bench.Journal().saves};
  };
  const Laid bare = lay(0);
  ASSERT_GT(bare.flakes, 100);
  const Laid below = lay(63447);
  EXPECT_EQ(below.flakes, bare.flakes);
  EXPECT_TRUE(SameBoxes(below.saves, bare.saves)) << "no flake dropped";
  const Laid above = lay(63448);
  // The rectangles are compared and not the totals: a dropped flake shifts the later draws, so the
  // total could go up, down or stay the same.
  EXPECT_FALSE(SameBoxes(above.saves, bare.saves)) << "a flake at 63536 dropped";
  EXPECT_GT(above.flakes, 0);
}

TEST(GlitterFlakes, DomesSinkIntoThickPaintAndRiseFromThin) {
  ToolBench bench(96, 96);
  for (int32_t y = 0; y < 96; ++y)
    for (int32_t x = 0; x < 96; ++x) bench.PutCell(x, y, {0xFF808080u, 30, 0, 0});
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  (void)probe->SetProperty(kPropFlakeShape, 2.0f);
  (void)probe->SetProperty(kPropFlakeSize, 1.0f);
  probe->PlaceHead(48.0f, 48.0f, 1.0f, 1.0f);
  ASSERT_EQ(stamptest::StepAtHead(*probe, bench), 2);
  int32_t raised = 0, wetCleared = 0;
  for (int32_t y = 0; y < 96; ++y) {
    for (int32_t x = 0; x < 96; ++x) {
      const PaintCell cell = bench.CellAt(x, y);
      // The paint starts at exactly 30 everywhere, so only cells that a dome built higher are
      // counted, not those it merely recoloured.
      raised += cell.amount > 30;
      wetCleared += cell.colour != 0xFF808080u && (cell.surface & kPaintCellWet) == 0;
    }
  }
  EXPECT_GT(raised, 20);
  EXPECT_GT(wetCleared, 20);
}

TEST(GlitterSettings, OwnBlockPropertiesAndDefaults) {
  std::unique_ptr<GlitterProbe> probe = NewGlitter();
  EXPECT_EQ(probe->GetToolId(), kToolGlitter);
  EXPECT_FLOAT_EQ(probe->GetProperty(kPropFlakeSize), 0.25f);
  (void)probe->SetProperty(kPropFlakeShape, 2.5f);
  // Setting a shape rounds to the nearest whole number with halves going away from zero: 2.5
  // becomes 3 and -0.5 becomes -1. The setter does not clamp, so -1 stays until the block is
  // written and read back.
  EXPECT_EQ(probe->GetProperty(kPropFlakeShape), 3.0f);
  (void)probe->SetProperty(kPropFlakeShape, -0.5f);
  EXPECT_EQ(probe->GetProperty(kPropFlakeShape), -1.0f);
  (void)probe->SetProperty(kPropFlakeSize, 0.5f);
  (void)probe->SetProperty(kPropColourVariation, 0.25f);

  gCMemFile file;
  ASSERT_EQ(probe->WriteOwnSettings(&file), kStatusOk);
  // Three floats and one 32-bit integer, 4 bytes each. The shape is the integer at the end, which
  // is why a block of 12 bytes can leave it out.
  ASSERT_EQ(file.GetSize(), 16u);
  ToolBench bench(8, 8);  // its fake host holds the load scale
  bench.Fakes().engine.loadScale = 1.5f;
  struct Case {
    uint32_t length;
    float size, shape;
  };
  // -1 reads as 0; a 12-byte block leaves the shape as it was (2).
  for (const Case c : {Case{16, 0.75f, 0.0f}, Case{12, 0.75f, 2.0f}}) {
    SCOPED_TRACE(c.length);
    // The write, and then each read, moves the file position, so every case has to go back to the
    // start of the block.
    ASSERT_EQ(file.Seek(0), kStatusOk);
    std::unique_ptr<GlitterProbe> read = NewGlitter();
    (void)read->SetProperty(kPropFlakeShape, 2.0f);
    ASSERT_EQ(read->ReadOwnSettings(&file, c.length), kStatusOk);
    EXPECT_FLOAT_EQ(read->GetProperty(kPropFlakeSize), c.size) << "0.5 times the load scale";
    EXPECT_FLOAT_EQ(read->GetProperty(kPropColourVariation), 0.25f);
    EXPECT_EQ(read->GetProperty(kPropFlakeShape), c.shape);
  }
  // Back to a scale of 1, so that the values read below are changed by clamping alone.
  bench.Fakes().engine.loadScale = 1.0f;

  gCMemFile stored;
  for (const float v : {3.0f, -2.0f, 7.0f}) ASSERT_EQ(stored.WriteFloat(v), kStatusOk);
  // Reading clamps what setting a property does not: the size of -2 becomes 0, the variation of 7
  // becomes 1 and the shape of 9 becomes 4. The highest shape a block can bring in is thus the
  // random one, although 5 can be set as a property.
  ASSERT_EQ(stored.WriteInt32(9), kStatusOk);
  ASSERT_EQ(stored.Seek(0), kStatusOk);
  std::unique_ptr<GlitterProbe> clamped = NewGlitter();
  ASSERT_EQ(clamped->ReadOwnSettings(&stored, 16), kStatusOk);
  EXPECT_EQ(clamped->GetProperty(kPropFlakeSize), 0.0f);
  EXPECT_EQ(clamped->GetProperty(kPropColourVariation), 1.0f);
  EXPECT_EQ(clamped->GetProperty(kPropFlakeShape), 4.0f);

  gCMemFile truncated;
  ASSERT_EQ(truncated.WriteFloat(0.5f), kStatusOk);
  ASSERT_EQ(truncated.Seek(0), kStatusOk);
  // The file holds 4 bytes while the caller announces 16, so the read runs out and must report a
  // failure.
  EXPECT_NE(NewGlitter()->ReadOwnSettings(&truncated, 16), kStatusOk);

  // Pressure scales the density, not the flake size, with the default lists.
  probe->PlaceHead(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(probe->GetWorkingDensity(), 0.0f);
  EXPECT_FLOAT_EQ(probe->GetWorkingFlakeSize(), 0.5f);
  // The reset has to undo the size of 0.5 and the shape of -1 set at the top of the test.
  ASSERT_EQ(probe->ResetToDefaults(), kStatusOk);
  EXPECT_FLOAT_EQ(probe->GetProperty(kPropFlakeSize), 0.25f);
  EXPECT_EQ(probe->GetProperty(kPropFlakeShape), 0.0f);
  EXPECT_EQ(probe->GetPropertyList(nullptr), kStatusOk);
}

// Draws one stroke with random shapes and some colour variation and compares its cell colours with
// a stored picture. Colour, size, weight and stroke count are all fixed here, because each of them
// alters the flakes.
TEST(GlitterGolden, StrokeOfFlakes) {
  ToolBench bench(128, 80);
  std::unique_ptr<CToolBase> tool(MakeGlitter());
  tool->SetSize(0.15f);
  tool->SetWeight(0.9f);
  (void)tool->SetProperty(kPropFlakeShape, 4.0f);
  (void)tool->SetProperty(kPropColourVariation, 0.3f);
  (void)tool->SetProperty(kPropFlakeSize, 0.3f);
  CColourValue gold;
  gold.red = 0.85f, gold.green = 0.65f, gold.blue = 0.15f;
  bench.Fakes().engine.colour = gold;
  const stamptest::StrokeHashes h = stamptest::PlayAndFinish(
      *tool, bench, stamptest::StylusLine(18.0f, 52.0f, 4.5f, -1.2f, 20, 0.9f), 3);
  // Stops here if the stroke itself failed, so that a broken stroke is not reported as a
  // difference in the picture.
  ASSERT_EQ(h.played, kStatusOk);
  EXPECT_TRUE(stamptest::CellColoursMatch(bench, "glitter_stroke.png"));
}

}  // namespace
