#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ToolStrokeScripts.h"
#include "ToolTestSupport.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/detail/OilLayLanes.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/gCMemFile.h"

namespace {

using toolbench::ToolBench;
using tooltest::ToolFakes;

// The oil brush with the stroke fields the pen events will drive opened to the tests.
class COilProbe final : public COilPaintNew {
 public:
  COilProbe() { (void)Initialise(); }  // installs three lists: cannot fail
  using COilPaintNew::ShapeStrength;
  void SetStrokeLength(float length) { strokeLength_ = length; }
  void SetSegments(uint32_t count) { segmentCount_ = count; }
  void SetPhase(SegmentPhase phase) { segmentPhase_ = phase; }
  void SetHeadDirty(uint32_t dirty) { headDirty_ = dirty; }
  void SetPressure(float p) { currentState_.head.pen.pressure = p; }
  void SetDirection(float x, float y) {
    currentState_.direction[0] = x;
    currentState_.direction[1] = y;
  }
  void SetSampleThinning(float t) { sampleThinning_ = t; }
  void SetHeadRows(int32_t place, float deposit, float release) {
    headProfile_[place][0] = deposit;
    headProfile_[place][1] = release;
  }
  // The streak noise of every place pinned to r for the present travel and random state.
  void PinStreakNoise(float r) {
    std::memcpy(&streakNoise_.mix, &streakMix_, sizeof streakNoise_.mix);
    std::memcpy(&streakNoise_.frequency, &streakFrequency_, sizeof streakNoise_.frequency);
    streakNoise_.travel = travelDistance_;
    streakNoise_.a = random_.a;
    streakNoise_.b = random_.b;
    for (float& v : streakNoise_.r) v = r;
    streakNoise_.valid = true;
  }
};

uint32_t Packed(const CColourValue& c) { return PackColour(c); }

CColourValue Blue() {
  CColourValue c;
  c.red = 0.1f;
  c.green = 0.2f;
  c.blue = 0.9f;
  return c;
}

// A brush in a stroke's middle, wet or dry, with the thinning given.
void SetUpMiddle(COilProbe& tool, uint32_t dry, float thinning) {
  (void)tool.SetProperty(kPropDryPaint, static_cast<float>(dry));
  (void)tool.SetProperty(kPropThinning, thinning);
  tool.ApplyModifiers();
  tool.SetPhase(kPhaseMiddle);
}

// A middle run's inputs, laid by DabRow on a copy of its cells.
struct LayRun {
  LayRun(int32_t n, float width)
      : cells(static_cast<size_t>(n)),
        grain(cells.size()),
        coverage(cells.size()),
        alongAcross(2 * cells.size()),
        widths(cells.size(), width) {}
  // Laid at most `widest` cells at a time (16, 8, 4, or 1 for cell by cell).
  std::vector<PaintCell> LaidBy(COilProbe& tool, int32_t widest) const {
    const bool oldSixteen = oillay::SetSixteenCellLays(widest >= 16);
    const bool oldEight = oillay::SetEightCellLays(widest >= 8);
    const bool oldFour = oillay::SetFourCellLays(widest >= 4);
    std::vector<PaintCell> out = cells;
    DabRun run;
    run.cells = out.data();
    run.count = static_cast<int32_t>(out.size());
    run.grain = grain.data();
    run.alongAcross = alongAcross.data();
    run.width = widths.data();
    run.coverage = coverage.data();
    tool.DabRow(run);
    oillay::SetFourCellLays(oldFour);
    oillay::SetEightCellLays(oldEight);
    oillay::SetSixteenCellLays(oldSixteen);
    return out;
  }
  std::vector<PaintCell> cells;
  std::vector<int32_t> grain, coverage;
  std::vector<float> alongAcross, widths;
};

// Two lays of one run leave the same cells, or the first cell where they part.
testing::AssertionResult SameCells(const std::vector<PaintCell>& a,
                                   const std::vector<PaintCell>& b) {
  for (size_t k = 0; k < a.size(); ++k)
    if (PaintCellBits(a[k]) != PaintCellBits(b[k]))
      return testing::AssertionFailure()
             << "cell " << k << ": " << PaintCellBits(a[k]) << " against " << PaintCellBits(b[k]);
  return testing::AssertionSuccess();
}

// ---- Strokes ----

void SmallBrush(CToolBase& tool, ToolBench&) { tool.SetSize(0.25f); }

void ThinFlatBrush(CToolBase& tool, ToolBench&) {
  tool.SetSize(0.3f);
  (void)tool.SetProperty(kPropThinning, 0.8f);
  (void)tool.SetProperty(kPropHeadAspect, 0.4f);
  (void)tool.SetProperty(kPropStreakMix, 0.8f);
  (void)tool.SetProperty(kPropLoading, 0.8f);
}

void BluntDryBrush(CToolBase& tool, ToolBench&) {
  tool.SetSize(0.2f);
  (void)tool.SetProperty(kPropBlunt, 1.0f);
  (void)tool.SetProperty(kPropDryPaint, 1.0f);
  (void)tool.SetProperty(kPropStreakMix, 0.2f);
}

TEST(OilBrush, ScriptedStrokesKeepTheirCells) {
  const uint64_t small[] = {0x8B0079D121334A64ull, 0xE8C99404A139670Cull, 0xD2B8F63959409B81ull};
  strokescripts::ExpectGoldenStrokes("oil", kToolOilPaint, COilPaintNew::Make, SmallBrush, small);
  const uint64_t thin[] = {0x5228CC6BDC184C5Dull, 0x5224C2D68544B8C2ull, 0xAFADC419627FF579ull};
  strokescripts::ExpectGoldenStrokes("oil-thin-flat", kToolOilPaint, COilPaintNew::Make,
                                     ThinFlatBrush, thin);
  const uint64_t blunt[] = {0xC8F184F16C9927EDull, 0x662A8DD63DE47F80ull, 0x85866C7B4F5BEB90ull};
  strokescripts::ExpectGoldenStrokes("oil-blunt-dry", kToolOilPaint, COilPaintNew::Make,
                                     BluntDryBrush, blunt);
}

TEST(OilBrush, OnlyWetPaintCarriesTheWetMark) {
  for (const bool dry : {false, true}) {
    ToolBench bench(strokescripts::kScriptSide, strokescripts::kScriptSide);
    const strokescripts::ScriptHashes run = strokescripts::RunScripts(
        kToolOilPaint, COilPaintNew::Make,
        [dry](CToolBase& tool, ToolBench&) {
          tool.SetSize(0.25f);
          (void)tool.SetProperty(kPropDryPaint, dry ? 1.0f : 0.0f);
        },
        &bench);
    ASSERT_EQ(run.status, kStatusOk);
    int32_t wet = 0, painted = 0;
    for (int32_t y = 0; y < strokescripts::kScriptSide; ++y) {
      for (int32_t x = 0; x < strokescripts::kScriptSide; ++x) {
        const PaintCell c = bench.CellAt(x, y);
        wet += (c.surface & kPaintCellWet) != 0;
        painted += c.amount != 0;
      }
    }
    EXPECT_GT(painted, 1000) << dry;
    if (dry) {
      EXPECT_EQ(wet, 0);
    } else {
      EXPECT_GT(wet, painted / 2);
    }
  }
}

// ---- Head and load ----

TEST(OilBrush, HeadRowsFollowSizeAndThinning) {
  ToolFakes fakes;
  COilProbe tool;
  tool.SetSize(0.5f);
  EXPECT_NEAR(tool.HeadProfileAt(60, 1), 0.0532f, 1e-3f);  // little released in the middle
  EXPECT_NEAR(tool.HeadProfileAt(0, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(tool.HeadProfileAt(0, 0), 0.0f, 1e-6f);  // no deposit at the edge
  EXPECT_NEAR(tool.HeadProfileAt(59, 0), 1.0f, 1e-6f);
  // F = 120 / (0.5 x 8 + 2) = 20 places of ramp.
  EXPECT_LT(tool.HeadProfileAt(10, 0), 1.0f);
  EXPECT_NEAR(tool.HeadProfileAt(20, 0), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(tool.GetStreakFrequency(), 0.5f * 7100.0f + 28400.0f);

  // Thinning above one half evens both rows, once a sample has taken it.
  (void)tool.SetProperty(kPropThinning, 1.0f);
  tool.ApplyModifiers();
  EXPECT_NEAR(tool.HeadProfileAt(60, 1), 0.0532f + (0.6f - 0.0532f) * 0.9f, 1e-3f);
  EXPECT_NEAR(tool.HeadProfileAt(0, 0), 0.72f, 1e-5f);
}

TEST(OilBrush, PenDownLoadsTheBrush) {
  ToolFakes fakes;
  fakes.engine.colour = Blue();
  fakes.engine.metallic = 0.2f;
  const uint32_t blue = Packed(Blue());
  const uint32_t red40 = 0x40E01010u;
  const struct {
    float loading, thinning;
    uint32_t autoClean, dirty, before, after;
    uint16_t reserve;
  } cases[] = {
      {0.5f, 0.25f, 1, 1, red40, blue, 13750},
      {1.0f, 0.25f, 1, 1, red40, blue, 55000},
      // Thinning 1 scales the alpha by 13: 14 / 256 of it.
      {0.5f, 1.0f, 1, 1, red40, paint::ScaleAlpha(blue, 13), 13750},
      {0.0f, 0.25f, 1, 0, red40, 0u, 0},     // auto-clean empties the brush
      {0.0f, 0.25f, 0, 0, red40, red40, 0},  // without it the carried colour stays
      {0.0f, 0.25f, 0, 1, red40, 0u, 0},     // a dirty head is emptied anyway
      {0.5f, 0.25f, 1, 0, red40, MixColoursWeighted(red40, blue, 50.0f / 255.0f), 13750},
      // Without auto-clean the carried colour is raised to the current colour's alpha.
      {0.5f, 0.25f, 0, 0, red40,
       paint::WithAlpha(MixColoursWeighted(red40, blue, 50.0f / 255.0f), 255), 13750},
  };
  for (const auto& c : cases) {
    COilProbe tool;
    (void)tool.SetProperty(kPropLoading, c.loading);
    (void)tool.SetProperty(kPropThinning, c.thinning);
    tool.SetAutoClean(c.autoClean);
    tool.ApplyModifiers();
    for (PaintLoadEntry& e : tool.CurrentState().load) e.colour = c.before;
    tool.SetHeadDirty(c.dirty);
    tool.ResetPaintLoad();
    for (const PaintLoadEntry& e : tool.CurrentState().load) {
      ASSERT_EQ(e.colour, c.after) << c.loading << " " << c.autoClean << " " << c.dirty;
      ASSERT_EQ(e.reserve, c.reserve);
      ASSERT_EQ(e.amount, 0u);
      ASSERT_EQ(e.value, 250u);
      ASSERT_EQ(e.metallic, 51u);
    }
  }
}

// ---- Pickup ----

struct PickupCase {
  const char* what;
  float loading;
  uint32_t dryPaint;
  bool withCell;
  PaintCell cell;
};

// One exchange near the edge of a freshly loaded head (where most is released), pressed at 0.8.
PaintLoadEntry ExchangeOnce(const PickupCase& c, PaintLoadEntry* before) {
  COilProbe tool;
  (void)tool.SetProperty(kPropLoading, c.loading);
  (void)tool.SetProperty(kPropDryPaint, static_cast<float>(c.dryPaint));
  tool.SetPressure(0.8f);
  tool.ApplyModifiers();
  tool.SetHeadDirty(1);
  tool.ResetPaintLoad();
  PaintLoadEntry e = tool.CurrentState().load[10];
  *before = e;
  PaintCell cell = c.cell;
  tool.ExchangePaint(c.withCell ? &cell : nullptr, &e, 10);
  return e;
}

TEST(OilBrush, PickupTable) {
  ToolFakes fakes;
  fakes.engine.colour = Blue();
  const PaintCell wetRed{0xFFE01010u, 2000, 200 | kPaintCellWet, 0};
  const PaintCell dryRed{0xFFE01010u, 2000, 200, 0};
  const PaintCell thickWet{0xFFE01010u, 65535, 200 | kPaintCellWet, 0};
  auto red = [](uint32_t colour) { return (colour >> 16) & 255u; };

  PaintLoadEntry before;
  // Wet paint tints the load.
  PaintLoadEntry e = ExchangeOnce({"wet", 0.5f, 0, true, wetRed}, &before);
  EXPECT_GT(red(e.colour), red(before.colour) + 4);
  EXPECT_GT(e.amount, 0u);
  // Dry paint, and wet paint under a dry-paint brush, are not lifted as wet.
  e = ExchangeOnce({"dry", 0.5f, 0, true, dryRed}, &before);
  EXPECT_EQ(e.colour, before.colour);
  e = ExchangeOnce({"wet under dryPaint", 0.5f, 1, true, wetRed}, &before);
  EXPECT_EQ(e.colour, before.colour);
  // The reserve releases into the deposit on and off the canvas.
  for (const bool withCell : {false, true}) {
    e = ExchangeOnce({"release", 0.5f, 0, withCell, dryRed}, &before);
    EXPECT_GT(e.amount, 0u) << withCell;
    EXPECT_LT(e.reserve, before.reserve) << withCell;
  }
  // A full load never falls.
  for (const bool withCell : {false, true}) {
    e = ExchangeOnce({"full", 1.0f, 0, withCell, wetRed}, &before);
    EXPECT_EQ(e.reserve, before.reserve) << withCell;
    EXPECT_GT(e.amount, 0u);
  }
  // One thick wet cell lifts 5.6 million units: the reserve is full, not wrapped to a film.
  e = ExchangeOnce({"thick", 0.5f, 0, true, thickWet}, &before);
  EXPECT_EQ(e.reserve, 65535u);
}

// The exchange at one place by hand, pressed fully, with both head rows 1 and the streak noise r
// pinned. A reserve of 1000 holds R = 20000 units; the cap is (1.3 - min(2T, 1)) x 2000 = 600
// and q = (1 - r) 0.8 T + r leaves the deposit d at the cap. A wet cell holds amount x 256 / 3
// (integer) units; above 0.5 the thinning lifts round((2T - 1) r 500) of them. Less wet paint
// than the reserve: R - lift - d is left; more: (wet - lift - d) + R. The reserve keeps a
// twentieth of what is left.
TEST(OilBrush, ExchangeByWorkedValues) {
  ToolFakes fakes;
  const struct {
    float thinning, r;
    uint16_t cellAmount;
    uint16_t reserve;
  } rows[] = {
      {0.5f, 1.0f, 30, 970},     // wet 2560: 20000 - 600 = 19400
      {0.5f, 1.0f, 250, 2036},   // wet 21333: 20733 + 20000 = 40733
      {0.5f, 1.0f, 300, 2250},   // wet 25600: 25000 + 20000 = 45000
      {1.0f, 1.0f, 30, 945},     // lift 500: 20000 - 500 - 600 = 18900
      {1.0f, 0.4f, 30, 960},     // lift 200 (q = 0.88): 19200
      {1.0f, 1.0f, 300, 2225},   // 25600 - 500 - 600 + 20000 = 44500
      {0.75f, 1.0f, 300, 2237},  // lift 250: 44750
  };
  for (const auto& row : rows) {
    COilProbe tool;
    tool.SetPressure(1.0f);
    tool.ApplyModifiers();
    tool.SetSampleThinning(row.thinning);
    tool.SetHeadRows(10, 1.0f, 1.0f);
    tool.PinStreakNoise(row.r);
    PaintLoadEntry e{};
    e.colour = 0xFF204080u;
    e.reserve = 1000;
    PaintCell cell{0xFFE01010u, row.cellAmount, 200 | kPaintCellWet, 0};
    tool.ExchangePaint(&cell, &e, 10);
    EXPECT_EQ(e.amount, 600u) << row.thinning << " " << row.r << " " << row.cellAmount;
    EXPECT_EQ(e.reserve, row.reserve) << row.thinning << " " << row.r << " " << row.cellAmount;
  }
}

// The whole load exchanged in one pass, four places' terms at a time or place by place, leaves
// every entry as ExchangePaint entry by entry does: thin and thick, wet and dry, full and empty
// brushes, streaky or not, both pickup orders, places off the canvas, cells thick enough to
// pass the 32-bit sums, damaged metallic words, and loads and cells drawn from a few colours,
// so neighbouring entries often mix the same two.
TEST(OilBrush, OnePassExchangeEqualsEntryByEntry) {
  ToolFakes fakes;
  fakes.engine.colour = Blue();
  tooltest::XorShift next{0x9E3779B9u};
  const uint32_t few[] = {0xFFE01010u, 0xFF2040A0u, 0x80E01010u, 0u};
  auto colour = [&](bool fromFew) {
    if (fromFew) return few[next() % 4];
    const uint32_t alpha = next() % 3 == 0 ? 255u : next() % 256;
    return alpha << 24 | (next() & 0xFFFFFFu);
  };
  int32_t round = 0;
  for (const float thinning : {0.25f, 0.8f}) {
    for (const float loading : {0.0f, 0.5f, 1.0f}) {
      for (const uint32_t dry : {0u, 1u}) {
        for (const float streakMix : {0.2f, 0.9f}) {
          for (int32_t repeat = 0; repeat < 4; ++repeat, ++round) {
            COilProbe tool;
            (void)tool.SetProperty(kPropThinning, thinning);  // setting a field cannot fail
            (void)tool.SetProperty(kPropLoading, loading);
            (void)tool.SetProperty(kPropDryPaint, static_cast<float>(dry));
            (void)tool.SetProperty(kPropStreakMix, streakMix);
            tool.ApplyModifiers();
            tool.SetPressure(static_cast<float>(1 + next() % 100) / 100.0f);
            tool.PickUpPaint(nullptr);  // the streak frequency of this pressure
            tool.SetTravelDistance(next() % 5000);
            tool.Random().a = next();
            tool.Random().b = next();
            tool.SetAlternate(repeat & 1);
            const bool fromFew = repeat >= 2;
            // Now and then a damaged load's metallic word, past 2^31 or not.
            for (PaintLoadEntry& e : tool.CurrentState().load) {
              e = {colour(fromFew), static_cast<uint16_t>(next()), static_cast<uint16_t>(next()),
                   next() % 256, next() % 64 == 0 ? next() : next() % 256};
            }
            PaintCell sampled[kPaintLoadEntries];
            bool onCanvas[kPaintLoadEntries];
            for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
              const uint32_t kind = next() % 4;
              const uint16_t amount = static_cast<uint16_t>(
                  kind == 0 ? 0xFFFFu : (kind == 1 ? next() & 0xFFFFu : next() % 3000u));
              sampled[k] = {colour(fromFew), amount, static_cast<uint8_t>(next()),
                            static_cast<uint8_t>(next())};
              onCanvas[k] = next() % 8 != 0;
            }
            PaintLoadEntry before[kPaintLoadEntries], want[kPaintLoadEntries];
            std::memcpy(before, tool.CurrentState().load, sizeof before);
            std::memcpy(want, before, sizeof want);
            for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
              const int32_t index = (repeat & 1) != 0 ? kPaintLoadEntries - 1 - k : k;
              PaintCell cell = sampled[k];
              tool.ExchangePaint(onCanvas[k] ? &cell : nullptr, &want[index], index);
            }
            for (const bool lanes : {true, false}) {
              std::memcpy(tool.CurrentState().load, before, sizeof before);
              const bool old = oillay::SetFourPlaceTerms(lanes);
              tool.ExchangeLoad(sampled, onCanvas);
              oillay::SetFourPlaceTerms(old);
              for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
                const PaintLoadEntry& got = tool.CurrentState().load[k];
                SCOPED_TRACE(testing::Message()
                             << "round " << round << ", lanes " << lanes << ", entry " << k);
                ASSERT_EQ(got.colour, want[k].colour);
                ASSERT_EQ(got.amount, want[k].amount);
                ASSERT_EQ(got.reserve, want[k].reserve);
                ASSERT_EQ(got.value, want[k].value);
                ASSERT_EQ(got.metallic, want[k].metallic);
              }
            }
          }
        }
      }
    }
  }
}

// ---- Dab ----

// Wet paint under the head is pulled to the new thickness; dry paint is built upon, its
// thickness raising the surface by half.
TEST(OilBrush, WetPaintIsPulledAndDryPaintBuiltUpon) {
  ToolFakes fakes;
  // Full strength at the head's middle (a head wide enough to be sampled at a point), the load
  // 2600 thick: A = 0.6 x 2600 = 1560 with the default thinning, t = 1560 x 255 / 1900 = 209.
  const struct {
    uint32_t dryPaint;
    uint8_t surface;
    uint16_t amount, after;
    bool wetAfter;
  } cases[] = {
      {0, kPaintCellWet, 100, 209, true},   // pulled to t
      {0, kPaintCellWet, 900, 209, true},   // thinned to t as well
      {0, 0, 100, 259, true},               // 100 + (209 - 50)
      {0, 0, 900, 900, true},               // its surface stands above t: nothing added
      {1, kPaintCellWet, 100, 259, false},  // dryPaint treats the wet cell as dry
  };
  for (const auto& c : cases) {
    COilProbe tool;
    (void)tool.SetProperty(kPropDryPaint, static_cast<float>(c.dryPaint));
    tool.ApplyModifiers();
    for (StrokeState* state : {&tool.CurrentState(), &tool.PreviousState()}) {
      for (PaintLoadEntry& e : state->load) e = {0xFF2040C0u, 2600, 0, 250, 0};
      state->grainRange[0] = state->grainRange[1] = 0;
    }
    tool.SetPhase(kPhaseMiddle);
    PaintCell cell{0xFF808080u, c.amount, static_cast<uint8_t>(200 | c.surface), 0};
    const float at[2] = {0.5f, 0.5f};
    tool.Dab(&cell, 0, at, 200.0f, 256);
    EXPECT_EQ(cell.amount, c.after) << c.dryPaint << " " << int{c.surface} << " " << c.amount;
    EXPECT_EQ((cell.surface & kPaintCellWet) != 0, c.wetAfter);
    EXPECT_NE(cell.colour, 0xFF808080u);
  }
}

// The tap's ridge terms are drawn from the tool's own random state.
TEST(OilBrush, TapRidgesFollowTheRandomState) {
  ToolFakes fakes;
  COilProbe tool;
  (void)tool.SetProperty(kPropStreakMix, 0.5f);
  (void)tool.SetProperty(kPropLoading, 0.7f);
  tool.ApplyModifiers();
  tool.SetPhase(kPhaseTap);
  const float u = 0.4f, v = 0.55f, width = 30.0f;
  uint16_t amounts[2] = {};
  for (const int32_t seed : {3, 4}) {
    tool.Random().Seed(seed);
    PaintCell paint{};
    (void)tool.ShapeStrength(1.0f, u, v, width, &paint);
    // The thickness worked from the formula with the same state.
    const uint32_t state[1] = {static_cast<uint32_t>(seed)};
    const float fu = tool.GetStreakFrequency() * u * width;
    const float fv = tool.GetStreakFrequency() * v * width;
    const int64_t b = FractalNoise(state, paint::Round(fu * 1.5f), paint::Round(fv * 4.0f));
    const int64_t c = FractalNoise(state, paint::Round(fu * 5.0f), paint::Round(fv * 10.0f));
    const int64_t ridge = (32768 - std::llabs(b - 32768)) >> 1;
    const int64_t r2 = std::max<int64_t>(((ridge * ridge) >> 15) - 512, 0);
    const float l2 = 0.49f, tc = 0.5f;
    const float amount =
        (1.0f - tc * 0.8f) * static_cast<float>(r2) * l2 + 60.0f - static_cast<float>(c) / 256.0f;
    EXPECT_EQ(paint.amount, std::max(paint::Round(amount), 0)) << seed;
    amounts[seed - 3] = paint.amount;
  }
  EXPECT_NE(amounts[0], amounts[1]);
}

// ---- Sizes and angles ----

TEST(OilBrush, TaperedStartNeverFallsBelowItsFloor) {
  ToolFakes fakes;
  COilProbe tool;
  StrokeSample s;
  s.pen.pressure = 1.0f;
  // A record's size 50 at a load scale of 2, and the largest size a load scale reaches (10 x
  // 10): past 55 the log's argument is negative at the stroke's start without the floor.
  for (const float scale : {2.0f, 10.0f}) {
    tool.SetScaledSize(50.0f, scale);
    for (const float length : {0.0f, 1.0f, 2.0f, 2.25f, 10.0f, 49.0f}) {
      tool.SetStrokeLength(length);
      const float size = tool.GetSizeForSample(s);
      EXPECT_TRUE(std::isfinite(size)) << scale << " " << length;
      EXPECT_GE(size, 1.5f) << scale << " " << length;
    }
  }
  tool.SetStrokeLength(0.0f);
  EXPECT_EQ(tool.GetSizeForSample(s), 1.5f);

  // An ordinary brush grows through the first 50 units; blunt, empty and tapped ones do not.
  tool.SetSize(0.3f);
  const float full = tool.GetSampleSize(s);
  tool.SetStrokeLength(5.0f);
  EXPECT_LT(tool.GetSizeForSample(s), full);
  tool.SetStrokeLength(10000.0f);
  EXPECT_EQ(tool.GetSizeForSample(s), full);
  tool.SetStrokeLength(5.0f);
  (void)tool.SetProperty(kPropBlunt, 1.0f);
  EXPECT_EQ(tool.GetSizeForSample(s), full);
  (void)tool.SetProperty(kPropBlunt, 0.0f);
  (void)tool.SetProperty(kPropLoading, 0.0f);
  EXPECT_EQ(tool.GetSizeForSample(s), full);
}

TEST(OilBrush, FlatHeadNarrowsEdgeOnAndPanelQueriesChangeNothing) {
  ToolFakes fakes;
  COilProbe tool;
  tool.SetSize(0.3f);
  (void)tool.SetProperty(kPropHeadAspect, 0.5f);
  tool.SetStrokeLength(100.0f);
  StrokeSample s;
  s.pen.pressure = 1.0f;
  const float full = tool.GetSampleSize(s);
  const struct {
    float dx, dy, share;
  } cases[] = {{0.0f, 1.0f, 0.55f}, {1.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.55f}};
  for (const auto& c : cases) {
    tool.SetDirection(c.dx, c.dy);
    EXPECT_NEAR(tool.GetSizeForSample(s), full * c.share, 1e-3f) << c.dx << " " << c.dy;
  }
  // Mid-stroke the factor is eased; the cursor's and the panel's sizes leave it alone.
  tool.SetSegments(3);
  tool.SetDirection(1.0f, 0.0f);
  (void)tool.GetSizeForSample(s);
  const float eased = tool.GetDirectionFactor();
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(tool.GetSampleSize(s), full);
    (void)tool.GetNominalSize(s);
    (void)tool.GetTapSize(s);
  }
  EXPECT_EQ(tool.GetDirectionFactor(), eased);
  // Asked again within the same segment the factor holds.
  EXPECT_EQ(tool.GetSizeForSample(s), tool.GetSizeForSample(s));
}

TEST(OilBrush, HeadAngleEasesThroughTheNearerSideOfTheTurn) {
  ToolFakes fakes;
  COilProbe tool;
  (void)tool.SetProperty(kPropHeadAngle, 0.95f);
  tool.ApplyModifiers();
  EXPECT_NEAR(tool.GetSampleAngle(), 0.95f, 1e-6f);
  tool.SetSegments(1);
  (void)tool.SetProperty(kPropHeadAngle, 0.05f);
  tool.ApplyModifiers();
  EXPECT_NEAR(tool.GetSampleAngle(), 0.96f, 1e-5f);  // 0.95 x 0.9 + 1.05 x 0.1, wrapped
  // The dab angle: wrap01(1 - angle + 0.25 - azimuth) turns.
  StrokeSample s;
  s.pen.azimuth = 0.1f;
  EXPECT_NEAR(tool.GetDabAngle(s), paint::Wrap01(1.0f - 0.05f + 0.25f - 0.1f) * 6.2831853f, 1e-4f);
}

// ---- Properties and settings ----

TEST(OilBrush, PropertiesAndDefaults) {
  ToolFakes fakes;
  COilProbe tool;
  gCArray<CToolProperty*> list;
  ASSERT_EQ(tool.GetPropertyList(&list), kStatusOk);
  const uint32_t ids[] = {kPropWeight,    kPropThinning,   kPropLoading,   kPropDryPaint,
                          kPropAutoClean, kPropHeadAspect, kPropHeadAngle, kPropStreakMix,
                          kPropBlunt,     kPropSize};
  ASSERT_EQ(list.Count(), 10);
  for (int32_t k = 0; k < 10; ++k) {
    EXPECT_EQ(list[k]->propertyId, ids[k]);
    delete list[k];
  }
  EXPECT_EQ(tool.GetProperty(kPropLoading), 0.5f);
  EXPECT_EQ(tool.GetProperty(kPropThinning), 0.25f);
  EXPECT_EQ(tool.GetProperty(kPropAutoClean), 1.0f);
  EXPECT_EQ(tool.GetModifierAmount(kModifiersWheel, kPropThinning), 1.0f);
  EXPECT_EQ(tool.GetModifierAmount(kModifiersTwist, kPropHeadAngle), 1.0f);
  EXPECT_EQ(tool.GetModifierAmount(kModifiersPressure, kPropSize), 1.0f);
  EXPECT_EQ(tool.GetMinSize(), 1.6f);
  EXPECT_EQ(tool.GetMaxSize(), 120.0f);
  EXPECT_FLOAT_EQ(tool.GetDabSpacing(20.0f), 2.6f);

  // Values are stored as given; a reset brings the defaults back but leaves the size.
  (void)tool.SetProperty(kPropThinning, 1.5f);
  (void)tool.SetProperty(kPropBlunt, 0.5f);
  tool.SetSize(0.7f);
  (void)tool.SetProperty(kPropHeadAspect, 0.25f);
  EXPECT_EQ(tool.GetProperty(kPropThinning), 1.5f);
  EXPECT_EQ(tool.GetProperty(kPropBlunt), 1.0f);
  EXPECT_FLOAT_EQ(tool.GetEndSegmentFactor(), 0.8f);
  EXPECT_EQ(tool.KeepsStrokeEndWidth(), 1u);
  ASSERT_EQ(tool.ResetToDefaults(), kStatusOk);
  EXPECT_EQ(tool.GetProperty(kPropThinning), 0.25f);
  EXPECT_EQ(tool.GetProperty(kPropBlunt), 0.0f);
  EXPECT_EQ(tool.GetProperty(kPropHeadAspect), 1.0f);
  EXPECT_EQ(tool.GetScaledSize(), 0.7f);
}

TEST(OilBrush, OwnBlockReadsOnlyWhatItHolds) {
  ToolFakes fakes;
  COilProbe source;
  (void)source.SetProperty(kPropThinning, 0.75f);
  (void)source.SetProperty(kPropLoading, 0.125f);
  (void)source.SetProperty(kPropBlunt, 1.0f);
  (void)source.SetProperty(kPropStreakMix, 0.625f);
  gCMemFile block;
  ASSERT_EQ(source.WriteOwnSettings(&block), kStatusOk);
  ASSERT_EQ(block.GetSize(), 28u);
  // A trailing word stands for the next record: no length may reach it.
  ASSERT_EQ(block.WriteUInt32(0xFFFFFFFFu), kStatusOk);
  for (const uint32_t length : {4u, 8u, 12u, 28u}) {
    COilProbe tool;
    ASSERT_EQ(block.Seek(0), kStatusOk);
    ASSERT_EQ(tool.ReadOwnSettings(&block, length), kStatusOk) << length;
    EXPECT_EQ(block.Tell(), static_cast<int64_t>(length));
    EXPECT_EQ(tool.GetProperty(kPropThinning), 0.75f);
    EXPECT_EQ(tool.GetProperty(kPropLoading), length >= 8 ? 0.125f : 0.5f);
    EXPECT_EQ(tool.GetProperty(kPropBlunt), length >= 12 ? 1.0f : 0.0f);
    EXPECT_EQ(tool.GetProperty(kPropStreakMix), length >= 28 ? 0.625f : 0.5f);
  }
  // Out-of-range and NaN values are held to 0..1.
  gCMemFile odd;
  ASSERT_EQ(odd.WriteFloat(std::nanf("")), kStatusOk);
  ASSERT_EQ(odd.WriteFloat(7.0f), kStatusOk);
  ASSERT_EQ(odd.Seek(0), kStatusOk);
  COilProbe tool;
  ASSERT_EQ(tool.ReadOwnSettings(&odd, 8), kStatusOk);
  EXPECT_EQ(tool.GetProperty(kPropThinning), 0.0f);
  EXPECT_EQ(tool.GetProperty(kPropLoading), 1.0f);
  // A block longer than the stream fails with the stream's status.
  ASSERT_EQ(odd.Seek(0), kStatusOk);
  EXPECT_NE(tool.ReadOwnSettings(&odd, 28), kStatusOk);
}

}  // namespace

namespace oil47test {

// Each place's exchange is the one a fresh brush makes there, whatever places came before and
// whatever changed since: the travel, the streak mix, the random state, and the pressure, which
// sets the streak frequency.
TEST(OilBrush, AnExchangeDoesNotDependOnTheOnesBefore) {
  ToolFakes fakes;
  fakes.engine.colour = Blue();
  const struct {
    uint32_t travel;
    float streakMix, pressure;
    uint32_t seed;
    int32_t place;
  } steps[] = {
      {0, 0.5f, 0.8f, 1, 10},  {0, 0.5f, 0.8f, 1, 11},  {0, 0.5f, 0.8f, 1, 119},
      {40, 0.5f, 0.8f, 1, 11}, {40, 0.9f, 0.8f, 1, 11}, {40, 0.9f, 0.8f, 7, 11},
      {40, 0.9f, 0.3f, 7, 11}, {40, 0.9f, 0.3f, 7, 0},  {41, 0.9f, 0.3f, 7, 60},
      {41, 0.1f, 1.0f, 9, 59}, {41, 0.1f, 1.0f, 9, 59},
  };
  auto prepare = [](COilProbe& tool, float streakMix, float pressure, uint32_t travel,
                    uint32_t seed) {
    (void)tool.SetProperty(kPropStreakMix, streakMix);  // setting a field cannot fail
    tool.SetPressure(pressure);
    tool.PickUpPaint(nullptr);  // takes the streak frequency from the pressure, picks nothing up
    tool.SetTravelDistance(travel);
    tool.Random().a = seed;
    tool.Random().b = seed * 3u;
  };
  const PaintCell wet{0xFFE01010u, 2000, 200 | kPaintCellWet, 0};
  COilProbe carried;
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message()
                 << "travel " << s.travel << ", mix " << s.streakMix << ", pressure " << s.pressure
                 << ", seed " << s.seed << ", place " << s.place);
    prepare(carried, s.streakMix, s.pressure, s.travel, s.seed);
    PaintLoadEntry got{0xFF2040A0u, 0, 3000, 250, 0};
    PaintCell cell = wet;
    carried.ExchangePaint(&cell, &got, s.place);
    COilProbe fresh;
    prepare(fresh, s.streakMix, s.pressure, s.travel, s.seed);
    PaintLoadEntry want{0xFF2040A0u, 0, 3000, 250, 0};
    cell = wet;
    fresh.ExchangePaint(&cell, &want, s.place);
    EXPECT_EQ(got.colour, want.colour);
    EXPECT_EQ(got.amount, want.amount);
    EXPECT_EQ(got.reserve, want.reserve);
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.metallic, want.metallic);
  }
}

// A middle run laid four cells at a time leaves every cell as the cell-by-cell dab does: wet
// and dry cells and brushes, thinning that stains emptied cells, thin paint that catches on the
// grain, empty and opaque loads, cells without colour, grain windows turned over or far out of
// range, and runs whose length is no multiple of four.
TEST(OilBrush, FourCellLaysEqualCellByCellLays) {
  ToolFakes fakes;
  tooltest::XorShift next{0x2545F491u};
  for (const uint32_t dry : {0u, 1u}) {
    for (const float thinning : {0.25f, 0.8f}) {
      for (int32_t round = 0; round < 100; ++round) {
        // Later rounds lay opaque loads at full strength across the head's middle, where most
        // cells take the whole colour; the last ones lay one colour on cells of one other
        // colour (now and then the same), where neighbouring mixes repeat.
        const bool whole = round >= 60 && round < 80;
        const bool plain = round >= 80;
        const uint32_t plainLoad = 0xFF000000u | (next() & 0xFFFFFFu);
        const uint32_t plainCell = round % 4 == 0 ? plainLoad : 0xFF000000u | (next() & 0xFFFFFFu);
        COilProbe tool;
        SetUpMiddle(tool, dry, thinning);
        // Thin loads in some rounds, so their paint catches on the grain's peaks.
        const uint32_t thickest = round % 3 == 0 ? 60u : 65536u;
        for (StrokeState* state : {&tool.CurrentState(), &tool.PreviousState()}) {
          for (PaintLoadEntry& e : state->load) {
            const uint32_t alpha = next() % 4 == 0 || whole ? 255u : next() % 256;
            e = {alpha << 24 | (next() & 0xFFFFFFu), static_cast<uint16_t>(next() % thickest), 0,
                 next() % 256, next() % 256};
            if (plain) e.colour = plainLoad;
          }
          const int32_t spread = round % 5 == 4 ? (1 << 26) : 3000;
          state->grainRange[0] = static_cast<int32_t>(next() % 2000);
          state->grainRange[1] = static_cast<int32_t>(next() % static_cast<uint32_t>(spread));
        }
        const int32_t count = 1 + static_cast<int32_t>(next() % 64);
        const float width = 20.0f + static_cast<float>(next() % 3000) / 10.0f;
        const float across = whole ? 0.5f : static_cast<float>(next() % 1001) / 1000.0f;
        LayRun r(count, width);
        std::vector<PaintCell>& cells = r.cells;
        std::vector<int32_t>& grain = r.grain;
        std::vector<int32_t>& coverage = r.coverage;
        std::vector<float>& alongAcross = r.alongAcross;
        for (size_t k = 0; k < cells.size(); ++k) {
          uint32_t alpha = next() % 3 == 0 ? 255u : next() % 256;
          // Some cells without colour, which take any colour laid on them whole.
          if (k % 9 == 4) alpha = 0;
          // Mostly thin enough that a dry cell's surface does not hide the target.
          const uint32_t kind = next() % 4;
          const uint16_t amount = static_cast<uint16_t>(
              kind == 0 ? 0u : (kind == 1 ? next() & 0xFFFFu : next() % 2000u));
          cells[k] = {alpha << 24 | (next() & 0xFFFFFFu), amount, static_cast<uint8_t>(next()),
                      static_cast<uint8_t>(next())};
          if (plain) cells[k].colour = plainCell;
          grain[k] = static_cast<int32_t>(next() % 4000) - 500;
          coverage[k] = next() % 4 == 0 || whole ? 256 : static_cast<int32_t>(next() % 257);
          alongAcross[2 * k] = static_cast<float>(next() % 1001) / 1000.0f;
          alongAcross[2 * k + 1] = across;
        }
        const std::vector<PaintCell> byFour = r.LaidBy(tool, 4), byCell = r.LaidBy(tool, 1);
        ASSERT_TRUE(SameCells(byFour, byCell))
            << "dry " << dry << ", thinning " << thinning << ", round " << round;
      }
    }
  }
}

}  // namespace oil47test

namespace {

// Eight cells laid at a time leave every cell as four at a time and as cell by cell. Runs of
// one colour on opaque cells of one other colour chain repeated mixes across the eight lanes'
// middle; cells that break the chain (not opaque, of the laid colour, empty) at each lane show
// where lane 4 must look back past lane 3; grain far out of range sends a whole group back to
// the four-cell lay, of which one half then lays cell by cell; lengths run from 1 to 64.
TEST(OilBrush, EightCellLaysEqualFourCellLays) {
  ToolFakes fakes;
  tooltest::XorShift next{0x9E3779B9u};
  for (const uint32_t dry : {0u, 1u}) {
    for (const float thinning : {0.25f, 0.8f}) {
      for (int32_t round = 0; round < 160; ++round) {
        const uint32_t load = 0xFF000000u | (next() & 0xFFFFFFu);
        const uint32_t plain = 0xFF000000u | (next() & 0xFFFFFFu);
        // Which lane of each eight breaks the chain, and how; 8 for none.
        const int32_t breakLane = static_cast<int32_t>(next() % 9);
        const uint32_t breakKind = next() % 3;
        const bool farGrain = round % 7 == 3;
        // Most rounds lay one share on every cell, so that neighbouring mixes repeat.
        const bool same = round % 4 != 3;
        const int32_t sameCoverage = 1 + static_cast<int32_t>(next() % 256);
        const float sameAlong = static_cast<float>(next() % 1001) / 1000.0f;
        COilProbe tool;
        SetUpMiddle(tool, dry, thinning);
        for (StrokeState* state : {&tool.CurrentState(), &tool.PreviousState()}) {
          for (PaintLoadEntry& e : state->load) {
            const uint32_t alpha = round % 2 == 0 ? 255u : 64u + next() % 192u;
            e = {alpha << 24 | (load & 0xFFFFFFu), static_cast<uint16_t>(100 + next() % 6000), 0,
                 next() % 256, next() % 256};
          }
          state->grainRange[0] = static_cast<int32_t>(next() % 2000);
          state->grainRange[1] = static_cast<int32_t>(next() % 3000);
        }
        const int32_t count = 1 + static_cast<int32_t>(next() % 64);
        const float width = 20.0f + static_cast<float>(next() % 3000) / 10.0f;
        const float across = static_cast<float>(next() % 1001) / 1000.0f;
        LayRun r(count, width);
        std::vector<PaintCell>& cells = r.cells;
        std::vector<int32_t>& grain = r.grain;
        std::vector<int32_t>& coverage = r.coverage;
        std::vector<float>& alongAcross = r.alongAcross;
        for (size_t k = 0; k < cells.size(); ++k) {
          uint32_t colour = plain;
          if (static_cast<int32_t>(k % 8) == breakLane || next() % 16 == 0) {
            const uint32_t kinds[] = {(plain & 0xFFFFFFu) | 0xC0000000u, load, plain & 0xFFFFFFu};
            colour = kinds[breakKind];
          }
          const uint16_t amount = static_cast<uint16_t>(next() % 4 == 0 ? 0u : next() % 2000u);
          cells[k] = {colour, amount, static_cast<uint8_t>(next()), static_cast<uint8_t>(next())};
          grain[k] = static_cast<int32_t>(next() % 4000) - 500;
          if (farGrain && next() % 12 == 0) grain[k] = 1 << 25;
          coverage[k] = next() % 2 == 0 ? 256 : static_cast<int32_t>(next() % 257);
          alongAcross[2 * k] = static_cast<float>(next() % 1001) / 1000.0f;
          alongAcross[2 * k + 1] = across;
          if (same) coverage[k] = sameCoverage, alongAcross[2 * k] = sameAlong;
        }
        const std::vector<PaintCell> byEight = r.LaidBy(tool, 8), byFour = r.LaidBy(tool, 4),
                                     byCell = r.LaidBy(tool, 1);
        ASSERT_TRUE(SameCells(byEight, byFour))
            << "dry " << dry << ", thinning " << thinning << ", round " << round;
        ASSERT_TRUE(SameCells(byEight, byCell))
            << "dry " << dry << ", thinning " << thinning << ", round " << round;
      }
    }
  }
}

// Sixteen cells laid at a time leave every cell as eight at a time and as cell by cell. Each
// quarter of sixteen is plain (its mixes repeat), broken at one lane or broken whole, so that
// lanes 4, 8 and 12 look back one, two or three quarters for the mix they repeat, or to the
// run's last; thin loads and far grain send single quarters back to the four-cell lay, and
// stains (high thinning) to the cell-by-cell lay; lengths run from 1 to 80, so that a run's
// last cells (and runs of 12 to 15) take the masked pass.
TEST(OilBrush, SixteenCellLaysEqualEightCellLays) {
  ToolFakes fakes;
  tooltest::XorShift next{0x6A09E667u};
  for (const uint32_t dry : {0u, 1u}) {
    for (const float thinning : {0.25f, 0.8f}) {
      for (int32_t round = 0; round < 200; ++round) {
        const uint32_t load = 0xFF000000u | (next() & 0xFFFFFFu);
        const uint32_t plain = 0xFF000000u | (next() & 0xFFFFFFu);
        const bool farGrain = round % 7 == 3;
        const bool thin = round % 11 == 5;
        const bool same = round % 4 != 3;
        // Some rounds lay two shares by turns in pairs of cells, so that a cell repeats a mix
        // laid just before it and the next one does not.
        const bool pairs = round % 8 == 1;
        const int32_t sameCoverage = 1 + static_cast<int32_t>(next() % 256);
        const int32_t otherCoverage = sameCoverage > 128 ? sameCoverage - 100 : sameCoverage + 100;
        const float sameAlong = static_cast<float>(next() % 1001) / 1000.0f;
        COilProbe tool;
        SetUpMiddle(tool, dry, thinning);
        for (StrokeState* state : {&tool.CurrentState(), &tool.PreviousState()}) {
          for (PaintLoadEntry& e : state->load) {
            const uint32_t alpha = round % 2 == 0 ? 255u : 64u + next() % 192u;
            const uint32_t amount = thin && next() % 3 == 0 ? next() % 40 : 100 + next() % 6000;
            e = {alpha << 24 | (load & 0xFFFFFFu), static_cast<uint16_t>(amount), 0, next() % 256,
                 next() % 256};
          }
          state->grainRange[0] = static_cast<int32_t>(next() % 2000);
          state->grainRange[1] = static_cast<int32_t>(next() % 3000);
        }
        // Per quarter of sixteen: 0 plain, 1 one lane broken, 2 every lane broken.
        uint32_t quarterKind[4], breakLane[4], breakKind[4];
        for (int32_t q = 0; q < 4; ++q) {
          quarterKind[q] = next() % 3;
          breakLane[q] = next() % 4;
          breakKind[q] = next() % 3;
        }
        const int32_t count = 1 + static_cast<int32_t>(next() % 80);
        const float width = 20.0f + static_cast<float>(next() % 3000) / 10.0f;
        const float across = static_cast<float>(next() % 1001) / 1000.0f;
        LayRun r(count, width);
        std::vector<PaintCell>& cells = r.cells;
        std::vector<int32_t>& grain = r.grain;
        std::vector<int32_t>& coverage = r.coverage;
        std::vector<float>& alongAcross = r.alongAcross;
        for (size_t k = 0; k < cells.size(); ++k) {
          const size_t q = (k % 16) / 4;
          const bool broken = quarterKind[q] == 2 || (quarterKind[q] == 1 && k % 4 == breakLane[q]);
          uint32_t colour = plain;
          if (broken || next() % 32 == 0) {
            const uint32_t kinds[] = {(plain & 0xFFFFFFu) | 0xC0000000u, load, plain & 0xFFFFFFu};
            colour = kinds[broken ? breakKind[q] : next() % 3];
          }
          const uint16_t amount = static_cast<uint16_t>(next() % 4 == 0 ? 0u : next() % 2000u);
          cells[k] = {colour, amount, static_cast<uint8_t>(next()), static_cast<uint8_t>(next())};
          grain[k] = static_cast<int32_t>(next() % 4000) - 500;
          if (farGrain && next() % 20 == 0) grain[k] = 1 << 25;
          coverage[k] = next() % 2 == 0 ? 256 : static_cast<int32_t>(next() % 257);
          alongAcross[2 * k] = static_cast<float>(next() % 1001) / 1000.0f;
          alongAcross[2 * k + 1] = across;
          if (same) coverage[k] = sameCoverage, alongAcross[2 * k] = sameAlong;
          if (same && pairs && k / 2 % 2 == 1) coverage[k] = otherCoverage;
        }
        const std::vector<PaintCell> bySixteen = r.LaidBy(tool, 16), byEight = r.LaidBy(tool, 8),
                                     byCell = r.LaidBy(tool, 1);
        ASSERT_TRUE(SameCells(bySixteen, byEight))
            << "dry " << dry << ", thinning " << thinning << ", round " << round;
        ASSERT_TRUE(SameCells(bySixteen, byCell))
            << "dry " << dry << ", thinning " << thinning << ", round " << round;
      }
    }
  }
}

}  // namespace
