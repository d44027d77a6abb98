#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ToolStrokeScripts.h"
#include "engine/tools/brushes/PaintTube.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/gCMemFile.h"

namespace {

using toolbench::ToolBench;
using tooltest::ToolFakes;

class CTubeProbe final : public CTubeNew {
 public:
  CTubeProbe() { (void)Initialise(); }  // one list: cannot fail
  void SetPhase(SegmentPhase phase) { segmentPhase_ = phase; }
  // Both heads pressed at p, the grain range [lo, hi] on both edges of the quad.
  void Prime(float p, int32_t lo, int32_t hi) {
    for (StrokeState* state : {&currentState_, &previousState_}) {
      state->head.pen.pressure = p;
      state->grainRange[0] = lo;
      state->grainRange[1] = hi;
    }
    BeforeDab(nullptr);
  }
};

void DefaultTube(CToolBase&, ToolBench&) {}
void WideTube(CToolBase& tool, ToolBench&) { tool.SetSize(1.6f); }

TEST(PaintTube, ScriptedStrokesKeepTheirCells) {
  const uint64_t plain[] = {0x5D6805706C4FBBE8ull, 0x0DA8954DADC144D0ull, 0xA6FD2AC0D844328Aull};
  strokescripts::ExpectGoldenStrokes("tube", kToolTube, CTubeNew::Make, DefaultTube, plain);
  const uint64_t wide[] = {0x906BC46E2DEE95EDull, 0x003722E946487525ull, 0x2E1155D3E252EBE9ull};
  strokescripts::ExpectGoldenStrokes("tube-wide", kToolTube, CTubeNew::Make, WideTube, wide);
}

// The noise worked from its definition: a column hash per lattice point, joined by a cubic.
uint16_t ModelNoise1D(uint32_t seed, int32_t x) {
  auto column = [seed](uint32_t i) {
    const uint32_t h = ((seed + 0x9E3779B9u + i * 214013u) * (i + 0x9E3779B9u)) * 0xD5B132B9u;
    return static_cast<int64_t>((h >> 16) ^ (h & 0xFFFFu));
  };
  const int32_t i = x >> 16;
  const int64_t f = static_cast<uint32_t>(x) & 0xFFFFu;
  const int64_t s = (((f * f) >> 16) * (0x18000 - f) * 2) >> 16;
  const int64_t l0 = column(static_cast<uint32_t>(i)), l1 = column(static_cast<uint32_t>(i) + 1u);
  const int64_t diff = (l1 - l0) * s;
  const int64_t step = diff >= 0 ? diff / 65536 : -((-diff + 65535) / 65536);
  return static_cast<uint16_t>(l0 + step);
}

TEST(PaintTube, ValueNoise1DFollowsItsModel) {
  const int32_t xs[] = {0,        1,        0x8000,     0xFFFF,    0x10000,   0x12345,  -1,
                        -0x10000, -0x18000, 0x7FFFFFFF, INT32_MIN, 123456789, -98765432};
  for (const uint32_t seed : {0u, 1u, 11u, 0xFFFFFFFFu, 0x9E3779B9u}) {
    const uint32_t state[1] = {seed};
    for (const int32_t x : xs)
      EXPECT_EQ(ValueNoise1D(state, x), ModelNoise1D(seed, x)) << seed << " " << x;
    // Many points between: the cubic is continuous across lattice points too.
    for (int32_t x = -300000; x < 300000; x += 977)
      ASSERT_EQ(ValueNoise1D(state, x), ModelNoise1D(seed, x)) << seed << " " << x;
  }
}

TEST(PaintTube, HeadRowsAndSizes) {
  ToolFakes fakes;
  CTubeProbe tool;
  tool.SetSize(1.0f);
  EXPECT_FLOAT_EQ(tool.HeadProfileAt(0, 1), 0.0f);
  EXPECT_FLOAT_EQ(tool.HeadProfileAt(60, 1), 1.0f);
  // Full pressure at size 1 is the whole 75: round(75 / 120 x 7.5) = 5 ramp entries.
  const float ramp[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(tool.HeadProfileAt(i, 0), ramp[i]) << i;
    EXPECT_FLOAT_EQ(tool.HeadProfileAt(119 - i, 0), ramp[i]) << i;
  }
  EXPECT_NEAR(tool.RidgeAt(0), 0.0f, 1e-6f);
  EXPECT_NEAR(tool.RidgeAt(60), 1.0f, 1e-3f);
  StrokeSample s;
  s.pen.pressure = 0.0f;
  EXPECT_FLOAT_EQ(tool.GetSizeForSample(s), 4.0f + 71.0f * 20.0f / 50.0f);
  s.pen.pressure = 1.0f;
  EXPECT_FLOAT_EQ(tool.GetSizeForSample(s), 75.0f);
  s.pen.pressure = 3.0f;  // held to full pressure
  EXPECT_FLOAT_EQ(tool.GetSizeForSample(s), 75.0f);
  EXPECT_FLOAT_EQ(tool.GetDabSpacing(16.0f), 3.6f);
  EXPECT_EQ(tool.GetModifierAmount(kModifiersWheel, kPropSize), 1.0f);
  EXPECT_EQ(tool.ModifierList(kModifiersPressure).Count(), 0);
  // No block of its own.
  gCMemFile block;
  ASSERT_EQ(tool.WriteOwnSettings(&block), kStatusOk);
  EXPECT_EQ(block.GetSize(), 0u);
  gCArray<CToolProperty*> list;
  ASSERT_EQ(tool.GetPropertyList(&list), kStatusOk);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0]->propertyId, kPropWeight);
  EXPECT_EQ(list[1]->propertyId, kPropSize);
  EXPECT_EQ(list[1]->valueType, static_cast<uint32_t>(kPropertySize));
  for (CToolProperty* p : list) delete p;
  ASSERT_EQ(tool.SetProperty(kPropWeight, 0.25f), kStatusOk);
  EXPECT_EQ(tool.GetProperty(kPropWeight), 0.25f);
  EXPECT_EQ(tool.GetProperty(kPropSize), 1.0f);
  EXPECT_EQ(tool.GetProperty(12345u), 0.0f);
}

// The thickness at the middle of a tap on an empty cell, grain flat.
uint16_t TapCentre(float size) {
  CTubeProbe tool;
  tool.SetSize(size);
  tool.Prime(0.4f, 0, 0);
  tool.SetPhase(kPhaseTap);
  PaintCell cell{};
  const float at[2] = {0.5f, 0.5f};
  tool.Dab(&cell, 0, at, 30.0f, 256);
  return cell.amount;
}

TEST(PaintTube, ThicknessIsCappedAtSizeOne) {
  ToolFakes fakes;
  const uint16_t half = TapCentre(0.5f), one = TapCentre(1.0f);
  EXPECT_LT(half, one);
  EXPECT_EQ(TapCentre(2.0f), one);
  EXPECT_EQ(TapCentre(10.0f), one);
  // The dollop's centre stands about four times the ribbon's scale, 4 x 20000 x 255 / 1760 =
  // 11 590, give or take the outline's noise.
  EXPECT_GT(one, 8000u);
  EXPECT_LE(one, 13000u);
}

TEST(PaintTube, ATapLaysARoundDollop) {
  ToolFakes fakes;
  ToolBench bench(128, 128);
  bench.SetGrain(64, 5, 0);
  ASSERT_EQ(RegisterTool(kToolTube, CTubeNew::Make), kStatusOk);
  CToolBase* made = nullptr;
  ASSERT_EQ(MakeTool(kToolTube, &made), kStatusOk);
  std::unique_ptr<CToolBase> tool(made);
  tool->SetSize(1.0f);
  ASSERT_EQ(strokescripts::PlayStroke(*tool, bench, {[] {
              PenState p = kDefaultPenSample;
              p.x = 64.0f;
              p.y = 64.0f;
              p.pressure = 0.4f;
              return p;
            }()},
                                      3),
            kStatusOk);
  StrokeSample s;
  s.pen.pressure = 0.4f;
  const float r = tool->GetTapSize(s) / 2.0f;
  const PaintCell centre = bench.CellAt(64, 64);
  EXPECT_GT(centre.amount, 6000u);
  EXPECT_NE(centre.surface & kPaintCellWet, 0);
  int32_t inside = 0;
  for (int32_t y = 0; y < 128; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      const PaintCell c = bench.CellAt(x, y);
      const float d =
          std::hypot(static_cast<float>(x) + 0.5f - 64.0f, static_cast<float>(y) + 0.5f - 64.0f);
      if (c.amount != 0) ++inside;
      // Thickness only inside the wobbly rim (0.9 of the radius, noise up to a sixth more).
      if (d > r * 1.1f) {
        EXPECT_EQ(c.amount, 0u) << x << " " << y;
      }
      // Thickest at the middle, falling outwards.
      if (d > r * 0.6f) {
        EXPECT_LT(c.amount, centre.amount) << x << " " << y;
      }
    }
  }
  EXPECT_GT(inside, static_cast<int32_t>(3.0f * r * r));  // about round, not a sliver
}

TEST(PaintTube, DisplacedWetPaintNeverWrapsBelowZero) {
  ToolFakes fakes;
  const struct {
    uint8_t surface;
    uint16_t amount;
    int32_t grain;
    uint16_t after;
  } cases[] = {
      // The crest pushes the wet paint away and the thin new paint sits below the old: 0, not
      // 65 000 and more.
      {kPaintCellWet, 40000, 255, 0},
      {kPaintCellWet, 3000, 255, 0},
  };
  for (const auto& c : cases) {
    CTubeProbe tool;
    tool.SetSize(0.01f);
    tool.Prime(0.3f, 0, 255);
    tool.SetPhase(kPhaseMiddle);
    PaintCell cell{0xFF406080u, c.amount, static_cast<uint8_t>(100 | c.surface), 0};
    const float at[2] = {0.5f, 0.5f};
    tool.Dab(&cell, c.grain, at, 20.0f, 256);
    EXPECT_EQ(cell.amount, c.after) << c.amount;
  }
  // Dry paint is not displaced by the crest: the ribbon ends thicker on it than on wet paint,
  // and wet.
  uint16_t after[2] = {};
  for (const uint8_t surface : {uint8_t{0}, kPaintCellWet}) {
    CTubeProbe tool;
    tool.Prime(0.3f, 0, 0);
    tool.SetPhase(kPhaseMiddle);
    PaintCell cell{0xFF406080u, 3000, static_cast<uint8_t>(100 | surface), 0};
    const float at[2] = {0.5f, 0.5f};
    tool.Dab(&cell, 0, at, 20.0f, 256);
    EXPECT_NE(cell.surface & kPaintCellWet, 0);
    after[surface] = cell.amount;
  }
  EXPECT_GT(after[0], after[1]);
}

}  // namespace
