#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "ToolBench.h"
#include "engine/cells/GaussianFalloffTable.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/detail/GrainProbe.h"
#include "framework/core/FractalNoise.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"
#include "support/ScopedAllocFailure.h"

namespace pencil48test {

// Every way a band can be walked.
inline constexpr GrainWalk kWalks[] = {GrainWalk::kChosen, GrainWalk::kSkipping,
                                       GrainWalk::kEveryCell};

}  // namespace pencil48test

namespace pencil48btest {

// The cell walk's extremes over the head's bands of `per` rows, merged.
inline GrainExtremes CellWalkBands(const GrainSampler& sampler, const IRect& head,
                                   const GrainDisc& disc, int32_t per) {
  const int32_t rows = head.bottom - head.top;
  GrainExtremes all;
  for (int32_t first = 0; first < rows; first += per) {
    const GrainExtremes band =
        ProbeGrainCells(sampler, head, disc, first, std::min(per, rows - first));
    all.highest = std::max(all.highest, band.highest);
    all.lowest = std::min(all.lowest, band.lowest);
  }
  return all;
}

// Strengths whose grain just fits the pulls' 32-bit lanes, and just does not.
struct LaneLimitCase {
  int32_t strength, shift;
};
inline constexpr LaneLimitCase kLaneLimits[] = {{128, 0},  {129, 0},   {-128, 0},
                                                {-129, 0}, {32896, 1}, {32897, 1}};

}  // namespace pencil48btest

namespace {

// kExtremes: texels of 0 and 255 at random, so a pull spans the whole grain.
enum class Texels { kNoise, kRandom, kFlat0, kFlat255, kExtremes };

// A grain image of w x h texels and a stroke target reading it.
class ProbeGrain {
 public:
  ProbeGrain(int32_t w, int32_t h, Texels kind) {
    (void)image_.Resize(w, h);  // checked through the navigator by the tests
    nav_ = std::make_unique<CImNav8>(&image_);
    const uint32_t seed[1] = {11};
    uint32_t r = 0x2545F491u;
    for (int32_t y = 0; y < nav_->GetHeight(); ++y) {
      for (int32_t x = 0; x < nav_->GetWidth(); ++x) {
        r = r * 1664525u + 1013904223u;
        uint8_t v = 0;
        switch (kind) {
          case Texels::kNoise:
            v = static_cast<uint8_t>(ValueNoise2D(seed, x << 12, y << 12) >> 8);
            break;
          case Texels::kRandom:
            v = static_cast<uint8_t>(r >> 24);
            break;
          case Texels::kFlat0:
            v = 0;
            break;
          case Texels::kFlat255:
            v = 255;
            break;
          case Texels::kExtremes:
            v = (r >> 31) != 0 ? 255 : 0;
            break;
        }
        nav_->Row(y)[x] = v;
      }
    }
    target.paper = nav_.get();
  }
  bool Ready() const { return nav_->IsLocked(); }
  StrokeTarget target;

 private:
  CImage8 image_;
  std::unique_ptr<CImNav8> nav_;
};

struct ProbeCase {
  const char* name;
  int32_t grainW, grainH;
  Texels texels;
  int32_t strength, inverseScale, shift;
  float x, y, diameter;
};

// Square heads around the centre as the dab jobs cut them, over a 300 x 200 canvas.
IRect HeadAround(const ProbeCase& c) {
  const float r = c.diameter / 2.0f;
  return {static_cast<int32_t>(c.x - r - 1.0f), static_cast<int32_t>(c.y - r - 1.0f),
          static_cast<int32_t>(c.x + r + 2.0f), static_cast<int32_t>(c.y + r + 2.0f)};
}

// The run-skipping walk keeps the cell-by-cell walk's soft extremes exactly, over every band
// split the dab jobs use: grains of every texel pattern, strengths of both signs (a huge one
// saturating), whole, fractional and coarse texel steps, heads from a cell to a wide disc,
// centred off the cell grid and cut by the canvas edge.
TEST(GrainProbe, SkippingWalkMatchesCellByCellWalk) {
  const ProbeCase cases[] = {
      {"noise r32", 256, 256, Texels::kNoise, 256, 65536, 1, 100.3f, 90.7f, 64.0f},
      {"noise r128", 256, 256, Texels::kNoise, 256, 65536, 1, 150.0f, 100.0f, 256.0f},
      {"random r8", 64, 64, Texels::kRandom, 256, 65536, 1, 40.5f, 40.5f, 16.0f},
      {"random r1", 64, 64, Texels::kRandom, 512, 65536, 1, 7.0f, 9.0f, 2.0f},
      {"fine steps", 64, 48, Texels::kNoise, 300, 40000, 1, 120.2f, 80.9f, 90.0f},
      {"coarse steps", 37, 53, Texels::kRandom, 256, 65536 * 3, 1, 60.0f, 60.0f, 70.0f},
      {"fractional coarse", 64, 64, Texels::kRandom, 256, 100000, 1, 61.7f, 33.1f, 50.0f},
      {"negative", 256, 256, Texels::kNoise, -256, 65536, 1, 99.0f, 99.0f, 80.0f},
      {"negative odd", 31, 17, Texels::kRandom, -37, 51234, 1, 99.9f, 70.2f, 41.0f},
      {"unshifted", 128, 128, Texels::kNoise, 419, 65536, 0, 120.0f, 95.0f, 120.0f},
      {"saturating", 64, 64, Texels::kRandom, 1 << 30, 65536, 0, 50.0f, 50.0f, 40.0f},
      {"one texel row", 97, 1, Texels::kRandom, 256, 65536, 1, 70.0f, 40.0f, 60.0f},
      {"one texel", 1, 1, Texels::kRandom, 256, 65536, 1, 30.0f, 30.0f, 20.0f},
      {"all zero", 64, 64, Texels::kFlat0, 256, 65536, 1, 50.0f, 50.0f, 40.0f},
      {"all full", 64, 64, Texels::kFlat255, 256, 65536, 1, 50.0f, 50.0f, 40.0f},
      {"edge cut", 256, 256, Texels::kNoise, 256, 65536, 1, 3.0f, 196.0f, 100.0f},
      {"below a cell", 64, 64, Texels::kRandom, 256, 65536, 1, 20.25f, 20.75f, 0.5f},
  };
  for (const ProbeCase& c : cases) {
    ProbeGrain grain(c.grainW, c.grainH, c.texels);
    ASSERT_TRUE(grain.Ready()) << c.name;
    grain.target.paperStrength = c.strength;
    grain.target.inversePaperScale = c.inverseScale;
    grain.target.paperOffsetX = 3;
    grain.target.paperOffsetY = -5;
    GrainSampler sampler;
    ASSERT_TRUE(sampler.Init(grain.target, 300, 200, c.shift)) << c.name;
    IRect head = HeadAround(c);
    if (head.left < 0) head.left = 0;
    if (head.top < 0) head.top = 0;
    if (head.right > 300) head.right = 300;
    if (head.bottom > 200) head.bottom = 200;
    const GrainDisc disc{c.x, c.y, c.diameter};
    const int32_t rows = head.bottom - head.top;
    for (const int32_t bands : {1, 3, 8}) {
      const int32_t per = rows / bands + 1;
      bool measured = false;
      GrainExtremes merged;
      for (int32_t first = 0; first < rows; first += per) {
        const int32_t count = rows - first < per ? rows - first : per;
        const GrainExtremes want = ProbeGrainCells(sampler, head, disc, first, count);
        for (const GrainWalk walk : pencil48test::kWalks) {
          const GrainExtremes got = ProbeGrainRows(sampler, head, disc, first, count, walk);
          EXPECT_EQ(got.highest, want.highest)
              << c.name << " band at " << first << " of " << bands << ", walk " << int(walk);
          EXPECT_EQ(got.lowest, want.lowest)
              << c.name << " band at " << first << " of " << bands << ", walk " << int(walk);
        }
        measured = measured || want.lowest != kGrainUnmeasured;
        merged.highest = std::max(merged.highest, want.highest);
        merged.lowest = std::min(merged.lowest, want.lowest);
      }
      // All the bands walked one after another by one walker, as the dab jobs probe here.
      for (const GrainWalk walk : pencil48test::kWalks) {
        const GrainExtremes banded = ProbeGrainBandRows(sampler, head, disc, per, bands, walk);
        EXPECT_EQ(banded.highest, merged.highest)
            << c.name << ", " << bands << " bands, walk " << int(walk);
        EXPECT_EQ(banded.lowest, merged.lowest)
            << c.name << ", " << bands << " bands, walk " << int(walk);
      }
      EXPECT_TRUE(measured) << c.name << ": the disc covers some cell";
    }
  }
}

// Heads of every size the brushes use, from half a cell to a 128-cell radius, centred on and
// off the cell grid and cut by the canvas's edges, over whole, fine and coarse texel steps:
// each walk gives the cell walk's extremes in every band of the dab jobs' split (at least 4
// rows a band, at most 8 bands) and with the head in one band.
TEST(GrainProbe, EveryWalkMatchesTheCellWalkAtEveryHeadSize) {
  struct Step {
    int32_t inverseScale, strength;
  };
  const Step steps[] = {{65536, 256}, {40000, -300}, {65536 * 3 + 7, 700}};
  const float radii[] = {0.5f,  1.0f,  1.5f,  2.0f,  3.0f,  4.5f,  8.0f,
                         12.3f, 16.0f, 31.0f, 32.0f, 33.5f, 64.0f, 128.0f};
  const FPoint centres[] = {{150.0f, 100.0f}, {150.37f, 99.81f}, {2.6f, 197.2f}};
  ProbeGrain grain(97, 61, Texels::kRandom);
  ASSERT_TRUE(grain.Ready());
  for (const Step& step : steps) {
    grain.target.paperStrength = step.strength;
    grain.target.inversePaperScale = step.inverseScale;
    GrainSampler sampler;
    ASSERT_TRUE(sampler.Init(grain.target, 300, 200, 1));
    for (const float r : radii) {
      for (const FPoint& centre : centres) {
        const ProbeCase c{"", 97,       61,       Texels::kRandom, step.strength, step.inverseScale,
                          1,  centre.x, centre.y, 2.0f * r};
        IRect head = HeadAround(c);
        head.left = std::max(head.left, 0), head.top = std::max(head.top, 0);
        head.right = std::min(head.right, 300), head.bottom = std::min(head.bottom, 200);
        const GrainDisc disc{centre.x, centre.y, 2.0f * r};
        const int32_t rows = head.bottom - head.top;
        const int32_t split = std::max(rows / 7 + 1, 4);
        for (const int32_t per : {split, rows}) {
          const GrainExtremes want = pencil48btest::CellWalkBands(sampler, head, disc, per);
          ASSERT_NE(want.lowest, kGrainUnmeasured) << "r " << r;
          // The every-cell walk's pulls with and without AVX-VNNI where the processor has it.
          for (const bool dot : {true, false}) {
            SetGrainPullsDot(dot);
            for (const GrainWalk walk : pencil48test::kWalks) {
              const GrainExtremes got = ProbeGrainBandRows(sampler, head, disc, per, 8, walk);
              EXPECT_EQ(got.highest, want.highest)
                  << "r " << r << " at " << centre.x << "," << centre.y << " step "
                  << step.inverseScale << " per " << per << " walk " << int(walk) << " dot " << dot;
              EXPECT_EQ(got.lowest, want.lowest)
                  << "r " << r << " at " << centre.x << "," << centre.y << " step "
                  << step.inverseScale << " per " << per << " walk " << int(walk) << " dot " << dot;
            }
          }
          SetGrainPullsDot(true);
        }
      }
    }
  }
}

// A row's grain in lanes, short last groups included, is the grain of its cells one by one:
// runs of every length from none to a tile's width, from every column of texel rows narrow
// enough to wrap inside a group, whole and fractional steps, strengths inside and past the
// lanes' 16 bits of both signs, shifted or not; nothing is written past the run, or past the
// seven spare cells after it when the caller has them.
TEST(GrainProbe, RowGrainInLanesMatchesEachCell) {
  ProbeGrain grain(37, 5, Texels::kRandom);
  ASSERT_TRUE(grain.Ready());
  const int32_t strengths[] = {256, -300, 70000, -1 << 20, 0};
  for (const int32_t step : {65536, 40000, 65536 * 2}) {
    for (const int32_t strength : strengths) {
      for (const int32_t shift : {0, 1}) {
        grain.target.paperStrength = strength;
        grain.target.inversePaperScale = step;
        GrainSampler sampler;
        ASSERT_TRUE(sampler.Init(grain.target, 300, 200, shift));
        const GrainSampler::Rows rows = sampler.RowsAt(sampler.PhaseV(7));
        for (int32_t x = 0; x < 40; ++x) {
          for (int32_t count = 0; count <= 128; count += count < 20 ? 1 : 27) {
            for (const bool spare : {false, true}) {
              int32_t out[128 + 8];
              std::fill_n(out, 128 + 8, -7);
              const int64_t after = sampler.FillRow(rows, sampler.PhaseU(x), count, out, spare);
              for (int32_t k = 0; k < count; ++k)
                ASSERT_EQ(out[k], sampler.Value(rows, sampler.PhaseU(x + k)))
                    << "step " << step << " strength " << strength << " shift " << shift << " at "
                    << x << " + " << k << " of " << count << " spare " << spare;
              for (int32_t k = count + (spare ? 7 : 0); k < count + 8; ++k)
                ASSERT_EQ(out[k], -7) << "past the run, spare " << spare;
              EXPECT_EQ(after, sampler.PhaseU(x + count)) << x << " + " << count;
            }
          }
        }
      }
    }
  }
}

// Without room for its texel rows the walk falls back to the cell-by-cell one: the same
// extremes, nothing lost.
TEST(GrainProbe, WalkWithoutScratchRoomFallsBack) {
  ProbeGrain grain(64, 64, Texels::kNoise);
  ASSERT_TRUE(grain.Ready());
  grain.target.paperStrength = 256;
  GrainSampler sampler;
  ASSERT_TRUE(sampler.Init(grain.target, 300, 200, 1));
  // Wider than any head probed before on this thread, so the scratch must grow.
  const IRect head{0, 0, 300, 200};
  const GrainDisc disc{150.5f, 100.5f, 2000.0f};
  const GrainExtremes want = ProbeGrainCells(sampler, head, disc, 0, 200);
  ASSERT_NE(want.lowest, kGrainUnmeasured);
  for (const GrainWalk walk : pencil48test::kWalks) {
    GrainExtremes got, banded;
    {
      ScopedAllocFailure fail(1, true);
      got = ProbeGrainRows(sampler, head, disc, 0, 200, walk);
      banded = ProbeGrainBandRows(sampler, head, disc, 200, 1, walk);
      EXPECT_GE(fail.Attempts(), 2u);
    }
    EXPECT_EQ(got.highest, want.highest) << "walk " << int(walk);
    EXPECT_EQ(got.lowest, want.lowest) << "walk " << int(walk);
    EXPECT_EQ(banded.highest, want.highest) << "walk " << int(walk);
    EXPECT_EQ(banded.lowest, want.lowest) << "walk " << int(walk);
  }
}

// The every-cell walk pulls in lanes only while the grain stays below 2^15: grain of only its
// lowest and highest values, reaching just below and just past that limit, of both signs,
// gives the cell walk's extremes in every band, for a small head and one of a 32-cell radius.
TEST(GrainProbe, PullsMatchTheCellWalkEitherSideOfTheLaneLimit) {
  ProbeGrain grain(61, 43, Texels::kExtremes);
  ASSERT_TRUE(grain.Ready());
  for (const pencil48btest::LaneLimitCase& c : pencil48btest::kLaneLimits) {
    grain.target.paperStrength = c.strength;
    GrainSampler sampler;
    ASSERT_TRUE(sampler.Init(grain.target, 300, 200, c.shift));
    for (const float r : {8.0f, 32.0f}) {
      const ProbeCase pc{"",      61,     43,    Texels::kExtremes, c.strength, 65536,
                         c.shift, 120.4f, 90.6f, 2.0f * r};
      const IRect head = HeadAround(pc);
      const GrainDisc disc{pc.x, pc.y, pc.diameter};
      const int32_t rows = head.bottom - head.top;
      const int32_t per = std::max(rows / 7 + 1, 4);
      const GrainExtremes want = pencil48btest::CellWalkBands(sampler, head, disc, per);
      ASSERT_NE(want.lowest, kGrainUnmeasured);
      const GrainExtremes got =
          ProbeGrainBandRows(sampler, head, disc, per, 8, GrainWalk::kEveryCell);
      EXPECT_EQ(got.highest, want.highest) << "strength " << c.strength << " r " << r;
      EXPECT_EQ(got.lowest, want.lowest) << "strength " << c.strength << " r " << r;
    }
  }
}

// A head stepped whole cells along a stroke meets the distances of the walk before it; each
// walk still gives the cell walk's extremes when its centre moves within a cell across or
// down, its size changes, the canvas cuts it, the bands split its rows anew, or the grain
// leaves the pulls' lanes and comes back. Steps of each kind follow one another, so a walk
// that took the last one's distances or weights wrongly would show.
TEST(GrainProbe, HeadsSteppedAlongAStrokeMatchTheCellWalk) {
  ProbeGrain grain(61, 43, Texels::kRandom);
  ASSERT_TRUE(grain.Ready());
  struct Step {
    float x, y, diameter;
    int32_t strength, bands;
  };
  const Step steps[] = {
      {40.25f, 30.5f, 16.0f, 256, 8},   {44.25f, 30.5f, 16.0f, 256, 8},
      {48.25f, 31.5f, 16.0f, 256, 8},   {48.5f, 31.5f, 16.0f, 256, 8},     // across within a cell
      {52.5f, 31.75f, 16.0f, 256, 8},                                      // down within a cell
      {56.5f, 31.75f, 16.5f, 256, 8},   {60.5f, 31.75f, 15.0f, 256, 8},    // sizes
      {64.5f, 31.75f, 15.0f, 32897, 8}, {68.5f, 31.75f, 15.0f, 32897, 8},  // past the lanes
      {72.5f, 31.75f, 15.0f, 256, 8},   {76.5f, 31.75f, 15.0f, 256, 1},    // one band
      {3.5f, 31.75f, 15.0f, 256, 8},    {3.5f, 3.75f, 15.0f, 256, 8},      // cut by the canvas
      {7.5f, 3.75f, 15.0f, 256, 8},     {120.0f, 90.0f, 64.0f, -300, 8},
      {136.0f, 90.0f, 64.0f, -300, 8},  {136.0f, 90.0f, 64.0f, -300, 3},
  };
  for (const Step& step : steps) {
    grain.target.paperStrength = step.strength;
    GrainSampler sampler;
    ASSERT_TRUE(sampler.Init(grain.target, 300, 200, 1));
    const ProbeCase c{"",    61, 43,     Texels::kRandom, step.strength,
                      65536, 1,  step.x, step.y,          step.diameter};
    IRect head = HeadAround(c);
    head.left = std::max(head.left, 0), head.top = std::max(head.top, 0);
    const GrainDisc disc{step.x, step.y, step.diameter};
    const int32_t rows = head.bottom - head.top;
    const int32_t per = step.bands == 8 ? std::max(rows / 7 + 1, 4) : rows / step.bands + 1;
    const GrainExtremes want = pencil48btest::CellWalkBands(sampler, head, disc, per);
    ASSERT_NE(want.lowest, kGrainUnmeasured);
    for (int32_t again = 0; again < 2; ++again) {
      const GrainExtremes got =
          ProbeGrainBandRows(sampler, head, disc, per, step.bands, GrainWalk::kEveryCell);
      EXPECT_EQ(got.highest, want.highest) << "at " << step.x << "," << step.y << " walk " << again;
      EXPECT_EQ(got.lowest, want.lowest) << "at " << step.x << "," << step.y << " walk " << again;
    }
  }
}

// A walk past the lanes' 16 bits leaves its grain in this thread's scratch; a walk in lanes
// after it, whose short bands pull through the room beyond their cells, still gives the cell
// walk's extremes.
TEST(GrainProbe, LanesAfterAWalkPastTheLaneLimitMatchTheCellWalk) {
  ProbeGrain grain(61, 43, Texels::kExtremes);
  ASSERT_TRUE(grain.Ready());
  auto probe = [&](int32_t strength, float r, bool check) {
    grain.target.paperStrength = strength;
    GrainSampler sampler;
    ASSERT_TRUE(sampler.Init(grain.target, 300, 200, 1));
    const ProbeCase pc{"", 61, 43, Texels::kExtremes, strength, 65536, 1, 120.4f, 90.6f, 2.0f * r};
    const IRect head = HeadAround(pc);
    const GrainDisc disc{pc.x, pc.y, pc.diameter};
    const int32_t per = std::max((head.bottom - head.top) / 7 + 1, 4);
    const GrainExtremes got =
        ProbeGrainBandRows(sampler, head, disc, per, 8, GrainWalk::kEveryCell);
    if (!check) return;
    const GrainExtremes want = pencil48btest::CellWalkBands(sampler, head, disc, per);
    ASSERT_NE(want.lowest, kGrainUnmeasured);
    EXPECT_EQ(got.highest, want.highest) << "r " << r;
    EXPECT_EQ(got.lowest, want.lowest) << "r " << r;
  };
  for (const float r : {8.0f, 20.0f, 32.0f}) {
    probe(1 << 20, 39.0f, false);  // every band long, its grain far past 2^16
    probe(256, r, true);
  }
}

// Grain past the 16-bit lanes pulls eight chains at once in 32-bit lanes where the processor
// has them, else a chain at a time in 64 bits, and grain inside them steps the eight in one AVX2
// lane group, with or without AVX-VNNI, or in two SSE2 ones: each gives the cell walk's extremes,
// for grain of only its lowest and highest values, of random texels and of noise blended across
// texels, of both signs, either side of where a step times the strongest weight leaves 31 bits, for
// heads of radius 8 to 48.
TEST(GrainProbe, WidePullsMatchTheChainsAndTheCellWalk) {
  struct WideCase {
    int32_t strength, shift;
  };
  const WideCase cases[] = {{256, 1},     {-300, 1},    {129, 0},     {-129, 0},   {1000, 0},
                            {-4000, 0},   {32896, 0},   {-32896, 0},  {32897, 0},  {-32897, 0},
                            {1 << 20, 1}, {1 << 20, 0}, {8421504, 1}, {8421505, 1}};
  const bool before = SetGrainPullsWide(true);
  const bool dotBefore = SetGrainPullsDot(true);
  for (const Texels texels : {Texels::kExtremes, Texels::kRandom, Texels::kNoise}) {
    ProbeGrain grain(61, 43, texels);
    ASSERT_TRUE(grain.Ready());
    for (const WideCase& c : cases) {
      grain.target.paperStrength = c.strength;
      // Whole texels, and fractions of them that blend texels into grain of every value.
      grain.target.inversePaperScale = texels == Texels::kNoise ? 40000 : 65536;
      GrainSampler sampler;
      ASSERT_TRUE(sampler.Init(grain.target, 300, 200, c.shift));
      for (const float r : {8.0f, 32.0f, 48.0f}) {
        const ProbeCase pc{"", 61, 43, texels, c.strength, 65536, c.shift, 120.4f, 90.6f, 2.0f * r};
        const IRect head = HeadAround(pc);
        const GrainDisc disc{pc.x, pc.y, pc.diameter};
        const int32_t rows = head.bottom - head.top;
        const int32_t per = std::max(rows / 7 + 1, 4);
        const GrainExtremes want = pencil48btest::CellWalkBands(sampler, head, disc, per);
        ASSERT_NE(want.lowest, kGrainUnmeasured);
        // Wide with the AVX-VNNI step where the processor has it, wide without, and SSE2.
        const struct { bool wide, dot; } ways[] = {{true, true}, {true, false}, {false, false}};
        for (const auto& way : ways) {
          SetGrainPullsWide(way.wide);
          SetGrainPullsDot(way.dot);
          const GrainExtremes got =
              ProbeGrainBandRows(sampler, head, disc, per, 8, GrainWalk::kEveryCell);
          EXPECT_EQ(got.highest, want.highest)
              << "strength " << c.strength << " shift " << c.shift << " r " << r << " wide "
              << way.wide << " dot " << way.dot;
          EXPECT_EQ(got.lowest, want.lowest)
              << "strength " << c.strength << " shift " << c.shift << " r " << r << " wide "
              << way.wide << " dot " << way.dot;
        }
        SetGrainPullsWide(true);
        SetGrainPullsDot(true);
      }
    }
  }
  SetGrainPullsWide(before);
  SetGrainPullsDot(dotBefore);
}

}  // namespace

namespace {

// Walks of one head kept in this thread's layout, cut into bands of one height, then another
// and back: each split reads its own bands' weights. Grain of 0 and 255 texels starts many
// bands' chains late, past cells of no grain, and a flat grain of 0 starts none.
TEST(GrainProbe, KeptLayoutsMatchTheCellWalkAcrossBandSplits) {
  const struct {
    Texels texels;
    int32_t strength;
  } grains[] = {{Texels::kExtremes, 256},
                {Texels::kExtremes, -300},
                {Texels::kRandom, 256},
                {Texels::kFlat0, 256}};
  for (const auto& g : grains) {
    ProbeGrain grain(53, 37, g.texels);
    ASSERT_TRUE(grain.Ready());
    grain.target.paperStrength = g.strength;
    grain.target.inversePaperScale = 65536 * 2 + 5;  // texels spread over a few cells
    GrainSampler sampler;
    ASSERT_TRUE(sampler.Init(grain.target, 300, 200, 1));
    for (const float diameter : {9.0f, 31.0f, 65.0f}) {
      const ProbeCase c{"", 53,     37,     g.texels, g.strength, 65536 * 2 + 5,
                        1,  150.5f, 100.5f, diameter};
      const IRect head = HeadAround(c);
      const GrainDisc disc{c.x, c.y, diameter};
      const int32_t rows = head.bottom - head.top;
      for (const int32_t per :
           {std::max(rows / 7 + 1, 4), rows / 3 + 1, std::max(rows / 7 + 1, 4), rows, 1}) {
        const int32_t count = std::min((rows + per - 1) / per, 8);
        if (count * per < rows) continue;  // more bands than a walk takes
        const GrainExtremes want = pencil48btest::CellWalkBands(sampler, head, disc, per);
        for (const bool dot : {true, false}) {
          SetGrainPullsDot(dot);
          const GrainExtremes got =
              ProbeGrainBandRows(sampler, head, disc, per, count, GrainWalk::kEveryCell);
          EXPECT_EQ(got.highest, want.highest)
              << "grain " << int(g.texels) << " d " << diameter << " per " << per;
          EXPECT_EQ(got.lowest, want.lowest)
              << "grain " << int(g.texels) << " d " << diameter << " per " << per;
        }
        SetGrainPullsDot(true);
      }
    }
  }
}

}  // namespace

namespace grainbandtest {

// Whether cell (x, y) lies inside the disc, and its squared distance in hundredths of the
// radius, summed in the order the probe sums it so both round alike.
bool InDisc(const GrainDisc& disc, int32_t x, int32_t y, double* d) {
  const double radius = std::max(1.0, static_cast<double>(disc.diameter) / 2.0);
  const double k2 = (100.0 / radius) * (100.0 / radius);
  *d = (x - disc.x) * (x - disc.x) * k2 + (y - disc.y) * (y - disc.y) * k2;
  return *d < kGaussianFalloffSize - 0.5;
}

// The soft extremes of head rows [top, bottom), every cell read in one loop from nothing.
GrainExtremes PlainBand(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
                        int32_t top, int32_t bottom) {
  const float* falloff = GaussianFalloffTable();
  GrainExtremes e;
  for (int32_t y = head.top + top; y < head.top + bottom; ++y) {
    for (int32_t x = head.left; x < head.right; ++x) {
      double d = 0.0;
      if (!InDisc(disc, x, y, &d)) continue;
      const int64_t g = grain.Value(grain.PhaseU(x), grain.PhaseV(y));
      const int64_t w = std::lround(falloff[static_cast<int32_t>(d + 0.5)] * 256.0);
      if (e.highest == 0)
        e.highest = e.lowest = g;
      else if (g > e.highest)
        e.highest += ((g - e.highest) * w + 127) / 256;
      else if (g < e.lowest)
        e.lowest -= ((e.lowest - g) * w + 127) / 256;
    }
  }
  return e;
}

// The bands of `per` rows merged; `moved` moves the first row of every band but the first
// (and so the last row of the one before), which a fixture must notice.
GrainExtremes PlainProbe(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
                         int32_t per, int32_t moved = 0) {
  const int32_t rows = head.bottom - head.top;
  GrainExtremes all;
  for (int32_t top = 0; top < rows; top += per) {
    const int32_t from = top == 0 ? 0 : top + moved;
    const int32_t to = std::min(top + per + moved, rows);
    const GrainExtremes band = PlainBand(grain, head, disc, from, to);
    all.highest = std::max(all.highest, band.highest);
    all.lowest = std::min(all.lowest, band.lowest);
  }
  return all;
}

bool Same(const GrainExtremes& a, const GrainExtremes& b) {
  return a.highest == b.highest && a.lowest == b.lowest;
}

enum class BandRow { kFirst, kLast };

struct BandStartCase {
  const char* name;
  float x, y, diameter;  // the head's centre and size
  int32_t band;          // the band whose first row holds the texel, or whose last row
  BandRow row;
  uint8_t texel;  // on a flat grain of 100
  int32_t strength;
};

// A lone texel on the first or last row of a band, at the row's first cell inside the disc: a
// band starts its extremes at its first cell in full, while a cell at the rim, in the middle of
// a band, hardly pulls them. So a band that starts a row early or late gives other extremes.
// Heads of 130, 131 and 132 rows (7 bands of 19, the last shorter), the last cut by the
// canvas; heads of 42 and 20 rows (bands of 7, and of the fewest rows a band takes); texels
// high and low, in the first band after the top, a middle one and the last; both strengths.
// The heads of 130 rows and more are large enough for the pool to probe their bands.
TEST(GrainProbe, BandStartsGiveThePlainProbesExtremes) {
  const BandStartCase cases[] = {
      {"r64 band 1 first high", 100.0f, 100.0f, 128.0f, 1, BandRow::kFirst, 250, 384},
      {"r64 band 3 first low", 100.0f, 100.0f, 128.0f, 3, BandRow::kFirst, 5, 384},
      {"r64 band 6 first high", 100.0f, 100.0f, 128.0f, 6, BandRow::kFirst, 250, 384},
      {"r64 band 2 last high", 100.0f, 100.0f, 128.0f, 2, BandRow::kLast, 250, 384},
      {"r64.5 band 4 first high", 100.5f, 100.5f, 129.0f, 4, BandRow::kFirst, 250, 384},
      {"r64.5 band 5 last low", 100.5f, 100.5f, 129.0f, 5, BandRow::kLast, 5, 384},
      {"r64.5 band 2 first, inverted", 100.5f, 100.5f, 129.0f, 2, BandRow::kFirst, 5, -300},
      {"cut r90 band 5 first high", 128.0f, 215.0f, 180.0f, 5, BandRow::kFirst, 250, 384},
      {"cut r90 band 6 first low", 128.0f, 215.0f, 180.0f, 6, BandRow::kFirst, 5, 384},
      {"r20 band 3 first high", 60.0f, 60.0f, 40.0f, 3, BandRow::kFirst, 250, 384},
      {"r20 band 2 last low", 60.0f, 60.0f, 40.0f, 2, BandRow::kLast, 5, 384},
      {"r9 band 2 first high", 30.0f, 30.0f, 18.0f, 2, BandRow::kFirst, 250, 384},
      {"r9 band 4 first low", 30.0f, 30.0f, 18.0f, 4, BandRow::kFirst, 5, 384},
  };
  constexpr int32_t kSide = 256;  // canvas and grain alike: no texel repeats under a head
  for (const BandStartCase& c : cases) {
    toolbench::ToolBench bench(kSide, kSide);
    bench.SetGrain(kSide, 1, c.strength);  // its texels are laid below
    const float r = c.diameter / 2.0f;
    // The head's square widened by a cell, cut by the canvas, and its bands as the tool
    // splits it: at most 8, of at least 4 rows.
    const IRect head{
        std::max(RoundToInt32(c.x - r - 1.0), 0), std::max(RoundToInt32(c.y - r - 1.0), 0),
        std::min(RoundToInt32(c.x + r + 1.0), kSide), std::min(RoundToInt32(c.y + r + 1.0), kSide)};
    const int32_t rows = head.bottom - head.top;
    const int32_t per = std::max(rows / 7 + 1, 4);
    const int32_t count = (rows + per - 1) / per;
    ASSERT_LE(count, 8) << c.name;
    ASSERT_LT(c.band, count) << c.name;
    const GrainDisc disc{c.x, c.y, c.diameter};
    GrainSampler sampler;
    ASSERT_TRUE(sampler.Init(bench.Target(), kSide, kSide, 1)) << c.name;
    {
      CImNav8 nav(&bench.Grain());
      ASSERT_TRUE(nav.IsLocked()) << c.name;
      for (int32_t y = 0; y < kSide; ++y) std::fill_n(nav.Row(y), kSide, uint8_t{100});
      const int32_t y = head.top + c.band * per - (c.row == BandRow::kLast ? 1 : 0);
      int32_t x = head.left;
      double d = 0.0;
      while (x < head.right && !InDisc(disc, x, y, &d)) ++x;
      ASSERT_LT(x, head.right) << c.name << ": the row meets the disc";
      const int32_t texelRow = static_cast<int32_t>(sampler.PhaseV(y) >> 16);
      nav.Row(texelRow)[static_cast<int32_t>(sampler.PhaseU(x) >> 16)] = c.texel;
    }
    const GrainExtremes want = PlainProbe(sampler, head, disc, per);
    ASSERT_NE(want.lowest, kGrainUnmeasured) << c.name;
    // The fixture shows the fault: a band that starts a row early takes the texel at its
    // first cell (or no longer does), and one that starts a row late loses it from there.
    EXPECT_FALSE(Same(PlainProbe(sampler, head, disc, per, -1), want)) << c.name << ": a row early";
    if (c.row == BandRow::kFirst) {
      EXPECT_FALSE(Same(PlainProbe(sampler, head, disc, per, 1), want)) << c.name << ": a row late";
    }

    // The probe on this thread, each way of walking, and each band alone.
    for (const GrainWalk walk : pencil48test::kWalks) {
      const GrainExtremes got = ProbeGrainBandRows(sampler, head, disc, per, count, walk);
      EXPECT_EQ(got.highest, want.highest) << c.name << ", walk " << int(walk);
      EXPECT_EQ(got.lowest, want.lowest) << c.name << ", walk " << int(walk);
    }
    for (int32_t top = 0; top < rows; top += per) {
      const int32_t n = std::min(per, rows - top);
      const GrainExtremes band = PlainBand(sampler, head, disc, top, top + n);
      for (const GrainWalk walk : pencil48test::kWalks) {
        const GrainExtremes got = ProbeGrainRows(sampler, head, disc, top, n, walk);
        EXPECT_EQ(got.highest, band.highest)
            << c.name << ", band at " << top << ", walk " << int(walk);
        EXPECT_EQ(got.lowest, band.lowest)
            << c.name << ", band at " << top << ", walk " << int(walk);
      }
    }

    // The tool's probe of the same head, here with one worker, on the pool with more.
    for (const int32_t workers : {1, 2, 3, 8}) {
      toolbench::ThreadingScope scope(true, workers);
      toolbench::CBenchTool tool;
      tool.minSize = tool.maxSize = c.diameter;
      tool.mode = toolbench::CBenchTool::DabMode::kNothing;
      bench.Attach(tool);
      ASSERT_EQ(bench.LayQuad(tool, {c.x - 15.0f, c.y - 10.0f}, {c.x + 15.0f, c.y - 10.0f},
                              {c.x - 15.0f, c.y}, {c.x + 15.0f, c.y}),
                kStatusOk)
          << c.name;
      EXPECT_EQ(tool.CurrentState().grainRange[0], want.lowest)
          << c.name << ", " << workers << " workers";
      EXPECT_EQ(tool.CurrentState().grainRange[1], want.highest)
          << c.name << ", " << workers << " workers";
    }
  }
}

}  // namespace grainbandtest
