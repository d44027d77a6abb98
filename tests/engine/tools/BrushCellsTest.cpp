#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ToolBench.h"
#include "ToolStrokeScripts.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/Eraser.h"
#include "engine/tools/brushes/FeltPen.h"
#include "engine/tools/brushes/PaintRoller.h"

namespace {

using strokescripts::ExpectGoldenStrokes;
using strokescripts::kScriptCount;
using strokescripts::kScriptSide;
using toolbench::ToolBench;

template <class Tool>
std::unique_ptr<Tool> MadeBrush(uint32_t id) {
  RegisterBrushTools();  // over the fakes' stand-ins
  CToolBase* made = nullptr;
  EXPECT_EQ(MakeTool(id, &made), kStatusOk) << id;
  return std::unique_ptr<Tool>(static_cast<Tool*>(made));
}

// Both head samples at one pressure, flat grain ranges, and the previous load a copy of the
// current one: a dab then depends on nothing but its arguments and the settings.
void SteadyHead(CToolBase& tool, float pressure) {
  for (StrokeState* s : {&tool.CurrentState(), &tool.PreviousState()}) {
    s->head.pen.pressure = pressure;
    s->grainRange[0] = s->grainRange[1] = 0;
  }
  tool.ApplyModifiers();
}

void CopyLoadBack(CToolBase& tool) {
  std::memcpy(tool.PreviousPaintLoad(), tool.PaintLoad(),
              sizeof(PaintLoadEntry) * kPaintLoadEntries);
}

PaintCell RandomCell(std::mt19937& rng) {
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
  PaintCell cell{};
  cell.colour = any(rng);
  cell.amount = static_cast<uint16_t>(any(rng) % 4 == 0 ? 0 : any(rng) & 0x7FFu);
  cell.surface = static_cast<uint8_t>(any(rng));
  cell.metallic = static_cast<uint8_t>(any(rng));
  return cell;
}

// A layer of wet, thick, coloured paint in bands, for the tools that scrape, pick up or erase.
void PaintBands(ToolBench& bench) {
  for (int32_t y = 0; y < kScriptSide; ++y) {
    for (int32_t x = 0; x < kScriptSide; ++x) {
      const uint32_t band = static_cast<uint32_t>((x / 32 + y / 48) % 3);
      const uint32_t colours[3] = {0xFFD02020u, 0xC020A040u, 0x80F0E010u};
      PaintCell cell{colours[band], static_cast<uint16_t>(200 + 300 * band),
                     static_cast<uint8_t>(band == 1 ? 0x80 : 0x81),
                     static_cast<uint8_t>(40 * band)};
      bench.PutCell(x, y, cell);
    }
  }
}

// The cell's colour as it shows over white paper.
uint32_t OverWhite(const PaintCell& cell) { return MixPaintColours(0xFFFFFFFFu, cell.colour); }

TEST(BrushCells, CrayonCellWorkedFromTheFormulas) {
  ToolBench bench(64, 64);
  CColourValue colour;
  colour.red = 0.2f;
  colour.green = 0.4f;
  colour.blue = 0.6f;
  bench.Fakes().engine.colour = colour;
  auto crayon = MadeBrush<CCrayonNew>(kToolCrayon);
  ASSERT_TRUE(crayon);
  SteadyHead(*crayon, 0.3f);
  crayon->ResetPaintLoad();
  CopyLoadBack(*crayon);

  // A cell in the middle of a wide head (the point path: entry 59 exactly), in the start quad
  // where it lies past the ramp, so the strength is the head profile's value.
  const float t = (59.0f - 60.0f) / 60.0f * 0.95f;
  const double s = 0.9025f - t * t;
  const double pp = 0.3 * 0.3;
  const int32_t a = static_cast<int32_t>(std::lround(255.0 * 256.0 * s)) >> 8;
  const double scraped = std::fmin(pp * 0.8 * s, 1.0);
  const double f = (1.0 - 0.5) * 0.2 + pp * 0.2;  // contrast 0.5
  const double depth = f - (-0.05 - scraped);     // a flat grain: threshold -0.05
  const long alpha = std::lround(std::fmin(a * pp * depth / f, 0.5 * 25 + 230));
  EXPECT_EQ(a, 230);
  EXPECT_EQ(alpha, 41);
  // Surface: the empty load moved 180/256 of the way to 230 at pen down.
  const uint8_t surface = static_cast<uint8_t>((230 * 180 + 127) / 256) & 0xFE;

  PaintCell cell{};
  const float at[2] = {0.9f, 0.5f};
  crayon->Dab(&cell, 0, at, 240.0f, 256);
  EXPECT_EQ(cell.colour, 0x336699u | static_cast<uint32_t>(alpha) << 24);
  EXPECT_EQ(cell.amount, 0);
  EXPECT_EQ(cell.surface, surface);
  EXPECT_EQ(cell.metallic, 0);

  // Chalk lays the same alpha with a drawn surface, and never the wet mark.
  ASSERT_EQ(crayon->SetProperty(4903, 1.0f), kStatusOk);
  PaintCell chalk{};
  crayon->DabAt(&chalk, 5, 9, 0, at, 240.0f, 256);
  EXPECT_EQ(chalk.colour, cell.colour);
  const uint32_t draw = ChalkDraw(crayon->GetQuadSeed(), 5, 9);
  EXPECT_EQ(chalk.surface, ((draw * static_cast<uint32_t>(alpha)) >> 16) & 0xFEu);
  EXPECT_EQ(chalk.surface & 1u, 0u);
}

// A crayon whose quad a test names.
class CrayonInPhase final : public CCrayonNew {
 public:
  void SetPhase(SegmentPhase phase) { segmentPhase_ = phase; }
};

// What the crayon smears into an empty load entry from an opaque cell of its own colour:
// f = round(200 P) of the cell's alpha in the start quad, round(128 P) in every other, then
// the fresh colour at j = round(P^5 x 255 x 0.9025) (the middle of the head, at least 3). Same
// colours mix to the union of the two alphas, 255 - (255 - a)(255 - b) in 16 bits.
TEST(BrushCells, CrayonPicksUpMoreInTheStartQuad) {
  ToolBench bench(64, 64);
  CColourValue colour;
  colour.red = 0.2f;
  colour.green = 0.4f;
  colour.blue = 0.6f;
  bench.Fakes().engine.colour = colour;
  RegisterBrushTools();
  CrayonInPhase crayon;
  ASSERT_EQ(crayon.Initialise(), kStatusOk);
  struct Case {
    float pressure;
    uint32_t start, other;  // the entry's alpha after the exchange
  };
  const Case cases[] = {
      {0.3f, 62, 40},    // f 60 and 38, j held to 3
      {0.7f, 158, 115},  // f 140 and 90, j 39
      {0.9f, 220, 190},  // f 180 and 115, j 136
      {1.0f, 250, 243},  // f 200 and 128, j 230
  };
  const SegmentPhase phases[] = {kPhaseStart,       kPhaseMiddle,     kPhaseEnd,
                                 kPhaseCornerClose, kPhaseCornerOpen, kPhaseTap};
  for (const Case& c : cases) {
    SteadyHead(crayon, c.pressure);
    for (const SegmentPhase phase : phases) {
      crayon.SetPhase(phase);
      PaintCell cell{0xFF336699u, 0, 0, 0};
      PaintLoadEntry entry;
      crayon.ExchangePaint(&cell, &entry, 60);
      const uint32_t alpha = phase == kPhaseStart ? c.start : c.other;
      EXPECT_EQ(entry.colour, 0x336699u | alpha << 24) << c.pressure << " phase " << phase;
      EXPECT_EQ(cell.colour, 0xFF336699u) << "the cell gives without losing";
    }
  }
}

// The whole load exchanged in one pass leaves every entry as ExchangePaint entry by entry does:
// the start quad and the others, light and full pressure, both pickup orders, places off the
// canvas, both ways of mixing, and loads and cells drawn from a few colours, so neighbouring
// entries often mix the same two.
TEST(BrushCells, CrayonOnePassExchangeEqualsEntryByEntry) {
  ToolBench bench(64, 64);
  CColourValue colour;
  colour.red = 0.8f;
  colour.green = 0.3f;
  colour.blue = 0.1f;
  bench.Fakes().engine.colour = colour;
  RegisterBrushTools();
  std::mt19937 rng(0x5EEDC0DEu);
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
  const uint32_t few[] = {0xFFE01010u, 0xFF2040A0u, 0x80E01010u, 0u};
  auto pick = [&](bool fromFew) { return fromFew ? few[any(rng) % 4] : any(rng); };
  const uint32_t savedBlending = GetRealBlending();
  int32_t round = 0;
  for (const uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    for (const SegmentPhase phase : {kPhaseStart, kPhaseMiddle}) {
      for (const float pressure : {0.35f, 0.8f, 1.0f}) {
        for (int32_t repeat = 0; repeat < 4; ++repeat, ++round) {
          CrayonInPhase crayon;
          ASSERT_EQ(crayon.Initialise(), kStatusOk);
          SteadyHead(crayon, pressure);
          crayon.SetPhase(phase);
          crayon.SetAlternate(static_cast<uint32_t>(repeat & 1));
          const bool fromFew = repeat >= 2;
          for (int32_t k = 0; k < kPaintLoadEntries; ++k)
            crayon.PaintLoad()[k] = {pick(fromFew), static_cast<uint16_t>(any(rng)),
                                     static_cast<uint16_t>(any(rng)), any(rng) % 256,
                                     any(rng) % 256};
          PaintCell sampled[kPaintLoadEntries];
          bool onCanvas[kPaintLoadEntries];
          for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
            sampled[k] = RandomCell(rng);
            sampled[k].colour = pick(fromFew);
            onCanvas[k] = any(rng) % 8 != 0;
          }
          PaintLoadEntry before[kPaintLoadEntries], want[kPaintLoadEntries];
          std::memcpy(before, crayon.PaintLoad(), sizeof before);
          std::memcpy(want, before, sizeof want);
          for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
            const int32_t index = (repeat & 1) != 0 ? kPaintLoadEntries - 1 - k : k;
            PaintCell cell = sampled[k];
            crayon.ExchangePaint(onCanvas[k] ? &cell : nullptr, &want[index], index);
          }
          crayon.ExchangeLoad(sampled, onCanvas);
          for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
            const PaintLoadEntry& got = crayon.PaintLoad()[k];
            SCOPED_TRACE(testing::Message() << "round " << round << ", entry " << k);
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
  SetRealBlending(savedBlending);
}

TEST(BrushCells, EraserCellWorkedFromTheFormulas) {
  ToolBench bench(64, 64);
  auto eraser = MadeBrush<CEraserNew>(kToolEraser);
  ASSERT_TRUE(eraser);
  SteadyHead(*eraser, 1.0f);  // strength 0.5 x pressure 1, softness 0.5
  EXPECT_EQ(eraser->GetSampleStrength(), 0.5f);

  const float x = (59.0f - 60.0f) / 60.0f * 3.5f;
  const double g = std::exp(-0.5 * x * x);
  const double b = g / ((1.0 / (1.0 - 0.25) - 2.0) * (1.0 - g) + 1.0);
  const long q = std::lround(1.0 * 0.5 * b * 256.0 / 240.0 * (40 + 280));
  EXPECT_EQ(q, 171);
  // 40 of thickness go first; the rest comes off alpha, surface and metallic.
  const long rest = q - 40;
  PaintCell cell{0xC0112233u, 40, 0x51, 90};
  const float at[2] = {1.0f, 0.5f};
  eraser->Dab(&cell, 0, at, 240.0f, 256);
  EXPECT_EQ(cell.colour, 0x00112233u | static_cast<uint32_t>(0xC0 - rest) << 24);
  EXPECT_EQ(cell.amount, 0);
  EXPECT_EQ(cell.surface, 0);  // 80 of surface, less than 2 x rest; the wet mark goes too
  EXPECT_EQ(cell.metallic, 0);

  // An empty cell stays empty.
  PaintCell empty{};
  eraser->Dab(&empty, 0, at, 240.0f, 256);
  EXPECT_EQ(empty, PaintCell{});
}

TEST(BrushCells, EraserNeverRaisesAndTranslucentPenNeverLightens) {
  ToolBench bench(64, 64);
  CColourValue colour;
  auto eraser = MadeBrush<CEraserNew>(kToolEraser);
  auto pen = MadeBrush<CPenNew>(kToolPen);
  ASSERT_TRUE(eraser && pen);
  std::mt19937 rng(47);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int32_t round = 0; round < 400; ++round) {
    colour.red = unit(rng);
    colour.green = unit(rng);
    colour.blue = unit(rng);
    colour.alpha = unit(rng);
    bench.Fakes().engine.colour = colour;
    const float pressure = unit(rng);
    SteadyHead(*eraser, pressure);
    SteadyHead(*pen, pressure);
    pen->ResetPaintLoad();
    CopyLoadBack(*pen);
    const float at[2] = {unit(rng), unit(rng)};
    const float width = 1.0f + unit(rng) * 200.0f;
    const int32_t coverage = static_cast<int32_t>(unit(rng) * 256.0f);
    const int32_t grain = static_cast<int32_t>(unit(rng) * 255.0f);

    const PaintCell before = RandomCell(rng);
    PaintCell erased = before;
    eraser->Dab(&erased, grain, at, width, coverage);
    EXPECT_LE(erased.amount, before.amount) << round;
    EXPECT_LE(erased.colour >> 24, before.colour >> 24) << round;
    EXPECT_LE(erased.surface & 0xFE, before.surface & 0xFE) << round;
    EXPECT_LE(erased.metallic, before.metallic) << round;
    EXPECT_EQ(erased.colour & 0xFFFFFFu, before.colour & 0xFFFFFFu) << round;

    PaintCell inked = before;
    pen->Dab(&inked, grain, at, width, coverage);
    const uint32_t was = OverWhite(before), now = OverWhite(inked);
    // The colour laid is, channel by channel, the darker of ink and the cell over white; where
    // paint thickness stays, the cell over white darkens or keeps its level (one level of
    // rounding between the mixing spaces aside). A bare cell's paint thins by the pen's fade.
    for (const int32_t shift : {16, 8, 0}) {
      EXPECT_LE((inked.colour >> shift) & 255u, (was >> shift) & 255u) << round << " " << shift;
      if (inked.amount != 0) {
        EXPECT_LE((now >> shift) & 255u, ((was >> shift) & 255u) + 1u) << round << " " << shift;
      }
    }
  }
}

// With no pressure the crayon lays and scrapes nothing, and the eraser takes nothing.
TEST(BrushCells, NoPressureChangesNoCell) {
  for (const uint32_t id : {kToolCrayon, kToolEraser}) {
    ToolBench bench(kScriptSide, kScriptSide);
    strokescripts::PrepareScriptBench(bench);
    PaintBands(bench);
    const uint64_t before = bench.Hash();
    auto tool = MadeBrush<CToolBase>(id);
    ASSERT_TRUE(tool);
    for (int32_t k = 0; k < kScriptCount; ++k) {
      std::vector<PenState> path =
          strokescripts::ScriptPath(static_cast<strokescripts::StrokeScript>(k));
      for (PenState& p : path) p.pressure = 0.0f;
      ASSERT_EQ(strokescripts::PlayStroke(*tool, bench, path, 3), kStatusOk);
    }
    EXPECT_EQ(bench.Hash(), before) << id;
    // The same strokes pressed do change the layer, so the stand can see a change.
    ASSERT_EQ(strokescripts::PlayStroke(*tool, bench,
                                        strokescripts::ScriptPath(strokescripts::kScriptLine), 3),
              kStatusOk);
    EXPECT_NE(bench.Hash(), before) << id;
  }
}

// Chalk keeps the load it was given at pen down over wet paint; the crayon picks some up.
TEST(BrushCells, ChalkNeitherPicksUpNorChangesItsLoad) {
  for (const bool chalk : {true, false}) {
    ToolBench bench(kScriptSide, kScriptSide);
    strokescripts::PrepareScriptBench(bench);
    PaintBands(bench);
    auto fresh = MadeBrush<CCrayonNew>(kToolCrayon);
    auto crayon = MadeBrush<CCrayonNew>(kToolCrayon);
    ASSERT_TRUE(fresh && crayon);
    ASSERT_EQ(crayon->SetProperty(4903, chalk ? 1.0f : 0.0f), kStatusOk);
    EXPECT_EQ(crayon->UsesPickup(), chalk ? 0u : 1u);
    fresh->ResetPaintLoad();
    ASSERT_EQ(strokescripts::PlayStroke(*crayon, bench,
                                        strokescripts::ScriptPath(strokescripts::kScriptLine), 5),
              kStatusOk);
    const bool same = std::memcmp(fresh->PaintLoad(), crayon->PaintLoad(),
                                  sizeof(PaintLoadEntry) * kPaintLoadEntries) == 0;
    EXPECT_EQ(same, chalk);
  }
}

// Chalk gives the cells it paints a random surface; the crayon's surface changes smoothly from
// cell to cell. Neither leaves paint wet.
TEST(BrushCells, ChalkRoughensTheSurfaceTheCrayonLaysEvenly) {
  double roughness[2] = {};
  for (const bool chalk : {true, false}) {
    ToolBench bench(kScriptSide, kScriptSide);
    const strokescripts::ScriptHashes hashes = strokescripts::RunScripts(
        kToolCrayon, CCrayonNew::Make,
        [chalk](CToolBase& tool, ToolBench&) { (void)tool.SetProperty(4903, chalk ? 1.0f : 0.0f); },
        &bench);
    ASSERT_EQ(hashes.status, kStatusOk);
    int32_t pairs = 0, wet = 0;
    double steps = 0.0;
    for (int32_t y = 0; y < kScriptSide; ++y) {
      for (int32_t x = 0; x + 1 < kScriptSide; ++x) {
        const PaintCell a = bench.CellAt(x, y), b = bench.CellAt(x + 1, y);
        wet += a.surface & 1;
        if ((a.colour >> 24) < 128 || (b.colour >> 24) < 128) continue;
        ++pairs;
        steps += std::abs((a.surface >> 1) - (b.surface >> 1));
      }
    }
    EXPECT_GT(pairs, 500);
    EXPECT_EQ(wet, 0);
    roughness[chalk ? 0 : 1] = steps / std::max(pairs, 1);
  }
  EXPECT_GT(roughness[0], 4.0 * roughness[1]) << roughness[0] << " " << roughness[1];
}

TEST(BrushCells, ChalkDrawsByPlaceAndQuad) {
  // Neighbouring places and quads draw apart; the same pair always draws the same.
  EXPECT_EQ(ChalkDraw(77, 10, 20), ChalkDraw(77, 10, 20));
  int32_t repeats = 0;
  for (int32_t x = 0; x < 64; ++x) repeats += ChalkDraw(77, x, 20) == ChalkDraw(77, x + 1, 20);
  for (int32_t y = 0; y < 64; ++y) repeats += ChalkDraw(77, 3, y) == ChalkDraw(77, 3, y + 1);
  for (uint32_t s = 0; s < 64; ++s) repeats += ChalkDraw(s, 3, 4) == ChalkDraw(s + 1, 3, 4);
  EXPECT_LE(repeats, 2);
  uint64_t sum = 0;
  for (int32_t k = 0; k < 4096; ++k) sum += ChalkDraw(5, k % 64, k / 64);
  EXPECT_NEAR(static_cast<double>(sum) / 4096.0, 32767.5, 1500.0);
}

// A thick wet cell holds more reserve than 16 bits: the roller stays full instead of wrapping
// to nearly empty.
TEST(BrushCells, RollerReserveSaturatesOverThickWetPaint) {
  ToolBench bench(64, 64);
  auto roller = MadeBrush<CPaintRoller>(kToolPaintRoller);
  ASSERT_TRUE(roller);
  SteadyHead(*roller, 0.5f);
  roller->ResetPaintLoad();
  PaintLoadEntry& entry = roller->PaintLoad()[60];
  EXPECT_EQ(entry.reserve, static_cast<uint16_t>(std::lround((9550.0 - 0.5 * 6685.0) * 0.25)));
  PaintCell thick{0xFF204080u, 65535, 0x81, 0};
  roller->ExchangePaint(&thick, &entry, 60);
  EXPECT_EQ(entry.reserve, 65535);
  EXPECT_EQ(entry.colour >> 24, 255u);
  // Dry paint adds nothing to the reserve: it only spends.
  PaintLoadEntry dry = roller->PaintLoad()[10];
  const uint16_t had = dry.reserve;
  PaintCell dryCell{0xFF204080u, 65535, 0x80, 0};
  roller->ExchangePaint(&dryCell, &dry, 10);
  EXPECT_LE(dry.reserve, had);
}

// The roller gives less the harder it is pressed: its cap per place falls from
// 60 x (1.5 - thinning) + 10 with no pressure to 10 at full pressure.
TEST(BrushCells, RollerDepositCapFollowsPressure) {
  ToolBench bench(64, 64);
  auto roller = MadeBrush<CPaintRoller>(kToolPaintRoller);
  ASSERT_TRUE(roller);
  const struct {
    float pressure;
    uint16_t deposit;
  } cases[] = {{0.0f, 70}, {1.0f, 10}, {0.5f, 63}};
  for (const auto& c : cases) {
    SteadyHead(*roller, c.pressure);
    roller->ResetPaintLoad();
    PaintLoadEntry entry = roller->PaintLoad()[60];
    const uint16_t reserve = entry.reserve;
    roller->ExchangePaint(nullptr, &entry, 60);  // off the canvas: the reserve still flows
    EXPECT_EQ(entry.amount, c.deposit) << c.pressure;
    EXPECT_EQ(entry.reserve, (reserve * 20 - c.deposit) / 20) << c.pressure;
    EXPECT_EQ(entry.colour >> 24, 255u);
  }
}

// The translucent pen's ink: dark colours as they are, light ones a half-lightness ink that
// thins towards white, greys a mid grey.
TEST(BrushCells, FeltInkFromTheCurrentColour) {
  ToolBench bench(64, 64);
  auto pen = MadeBrush<CPenNew>(kToolPen);
  ASSERT_TRUE(pen);
  const struct {
    float r, g, b;
    uint32_t ink;
  } cases[] = {
      {0.2f, 0.4f, 0.6f, 0xFF336699u},  // lightness 0.4: unchanged
      {1.0f, 1.0f, 1.0f, 0x00808080u},  // white: no ink at all
      // Lightness 0.75: f = 0.5, alpha 255 x f / ((1 - f) x 4/3 + 1).
      {0.75f, 0.75f, 0.75f, 0x4D808080u},
      {1.0f, 0.5f, 0.5f, 0x4CFF0000u},  // saturation 1: pure red
  };
  for (const auto& c : cases) {
    CColourValue colour;
    colour.red = c.r;
    colour.green = c.g;
    colour.blue = c.b;
    bench.Fakes().engine.colour = colour;
    pen->ResetPaintLoad();
    const uint32_t ink = pen->GetInkColour();
    EXPECT_EQ(ink, c.ink) << c.r << " " << c.g;
    EXPECT_EQ(pen->PaintLoad()[0].colour, ink);
    EXPECT_EQ(pen->PaintLoad()[119].amount, 0);
  }
  // Opaque ink takes the colour as it is.
  ASSERT_EQ(pen->SetProperty(3000000067u, 1.0f), kStatusOk);
  pen->ResetPaintLoad();
  EXPECT_EQ(pen->GetInkColour(), 0xFFFF8080u);

  // Lines thinner than 2.5 are drawn at 2.5.
  ASSERT_EQ(pen->SetProperty(kPropSize, 0.01f), kStatusOk);
  StrokeSample light;
  light.pen.pressure = 0.05f;
  EXPECT_EQ(pen->GetSizeForSample(light), 2.5f);
}

TEST(BrushCells, HeadsOfTheBrushes) {
  tooltest::ToolFakes fakes;
  // The opaque pen at the largest size: every profile value finite and within 0..1.
  auto pen = MadeBrush<CPenNew>(kToolPen);
  ASSERT_TRUE(pen);
  pen->SetSize(10.0f);
  ASSERT_EQ(pen->SetProperty(3000000067u, 1.0f), kStatusOk);
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    for (int32_t k = 0; k < 2; ++k) {
      const float v = pen->HeadProfile()[i][k];
      EXPECT_TRUE(std::isfinite(v)) << i;
      EXPECT_GE(v, 0.0f) << i;
      EXPECT_LE(v, 1.0f) << i;
    }
  }
  // At size 1 and above the opaque head no longer changes with the size.
  float atOne[120][2];
  pen->SetSize(1.0f);
  std::memcpy(atOne, pen->HeadProfile(), sizeof atOne);
  pen->SetSize(7.0f);
  EXPECT_EQ(std::memcmp(atOne, pen->HeadProfile(), sizeof atOne), 0);

  // The eraser: softness 0 a hard head of full strength, 1 the plain Gaussian.
  auto eraser = MadeBrush<CEraserNew>(kToolEraser);
  ASSERT_TRUE(eraser);
  for (const float softness : {0.0f, 1.0f}) {
    ASSERT_EQ(eraser->SetProperty(3000000055u, softness), kStatusOk);
    SteadyHead(*eraser, 1.0f);
    for (int32_t i = 0; i < kPaintLoadEntries; i += 7) {
      float first = 0.0f, second = 0.0f;
      (void)eraser->SampleHeadProfile(&first, &second,
                                      static_cast<float>(i) / 119.0f + 0.5f / 119.0f, 1000.0f);
      const double x = (i - 60) / 60.0 * 3.5;
      const double want = softness == 0.0f ? 1.0 : std::exp(-0.5 * x * x);
      EXPECT_NEAR(first, want, 2e-3) << softness << " " << i;
      EXPECT_EQ(second, 0.0f);
    }
  }

  // The roller: square but for five entries fading at each edge.
  auto roller = MadeBrush<CPaintRoller>(kToolPaintRoller);
  ASSERT_TRUE(roller);
  float mid = 0.0f, unused = 0.0f;
  (void)roller->SampleHeadProfile(&mid, &unused, 0.5f, 1000.0f);
  EXPECT_NEAR(mid, 0.96f * 0.97f / (1.0f - 0.03f * 0.97959185f), 1e-5);
  float edge = 0.0f;
  (void)roller->SampleHeadProfile(&edge, &unused, 0.0f, 1000.0f);
  EXPECT_EQ(edge, 0.0f);
}

// The eraser on a sticker layer steps no dabs: each step hands the pen to the stickers.
class CFakeStickerHooks final : public ToolContentHooks {
 public:
  struct Call {
    CLayerBase* layer;
    FPoint position;
    float r, pm;
  };
  void SnapToRuler(CCanvas*, PenState*, uint32_t) override {}
  gCStatus SnapToStencilEdge(CCanvas*, const PenState&, uint32_t, gCArray<FPoint>*) override {
    return kStatusOk;
  }
  gCStatus EraseStickersAt(CLayerBase* layer, const FPoint& position, float r, float pm,
                           IRect* rect) override {
    calls.push_back({layer, position, r, pm});
    if (rect) *rect = IRect{1, 2, 3, 4};
    return answer;
  }
  std::vector<Call> calls;
  gCStatus answer = kStatusOk;
};

TEST(BrushCells, EraserOnAStickerLayerErasesStickers) {
  ToolBench bench(kScriptSide, kScriptSide);
  strokescripts::PrepareScriptBench(bench);
  PaintBands(bench);
  const uint64_t cells = bench.Hash();
  CLayerBase stickers;
  stickers.SetType(kLayerSticker);
  CLayerBase* paintLayer = bench.Target().layer;
  bench.Target().layer = &stickers;
  CFakeStickerHooks hooks;
  hooks.answer = 0xFF0010CFu;  // a locked layer refuses: the step goes on regardless
  SetToolContentHooks(&hooks);
  struct Restore {
    ToolBench& bench;
    CLayerBase* layer;
    ~Restore() {
      SetToolContentHooks(nullptr);
      bench.Target().layer = layer;
    }
  } restore{bench, paintLayer};

  auto eraser = MadeBrush<CEraserNew>(kToolEraser);
  ASSERT_TRUE(eraser);
  const std::vector<PenState> path = strokescripts::ScriptPath(strokescripts::kScriptLine);
  EXPECT_EQ(strokescripts::PlayStroke(*eraser, bench, path, 1), kStatusOk);
  ASSERT_GE(hooks.calls.size(), 5u);
  const float r = (1.0f + 99.0f * (0.5f + 0.01f)) / 2.0f;  // size 0.5; pressure leaves it
  for (const CFakeStickerHooks::Call& call : hooks.calls) {
    EXPECT_EQ(call.layer, &stickers);
    EXPECT_FLOAT_EQ(call.r, r);
    EXPECT_FLOAT_EQ(call.pm, 0.6f);
    // On the line the script draws.
    EXPECT_NEAR((call.position.x - 36.0f) / 5.0f * 3.0f + 70.0f, call.position.y, 0.5f);
  }
  // Steps by hand: each answers 2, asks the hook once more and grows the stroke length by the
  // distance the head moved (the finished stroke left it at 0).
  const size_t calls = hooks.calls.size();
  const float length = eraser->GetStrokeLength();
  IRect dirty{};
  for (int32_t k = 1; k <= 2; ++k) {
    eraser->CurrentState().head.pen.x += 3.0f;
    eraser->CurrentState().head.pen.y += 4.0f;
    EXPECT_EQ(eraser->StepSegment(&bench.Target(), &dirty), kStatusHandled);
    EXPECT_FLOAT_EQ(eraser->GetStrokeLength(), length + 5.0f * static_cast<float>(k));
  }
  EXPECT_EQ(hooks.calls.size(), calls + 2);
  EXPECT_EQ(hooks.calls.back().position.x, eraser->CurrentState().head.pen.x);
  EXPECT_EQ(dirty.right, 3);
  EXPECT_EQ(bench.Hash(), cells);
}

// Pinned cell hashes of the three scripted strokes, the same on every worker count.
TEST(BrushCells, GoldenStrokes) {
  const uint64_t crayon[kScriptCount] = {0x932C4FB5B3D85717ull, 0x85F0EF2EFAE4084Bull,
                                         0x8461CFBFE842FF86ull};
  const uint64_t chalk[kScriptCount] = {0x0E1CE514FDF3592Dull, 0xB6B6596B73A8BAE5ull,
                                        0x5517DA04F20CEE82ull};
  const uint64_t feltTranslucent[kScriptCount] = {0xFC15C0118B753898ull, 0x371EB2427E7D5EE8ull,
                                                  0x0FD8FC3F8B627389ull};
  const uint64_t feltOpaque[kScriptCount] = {0xB1635E0AB9E32598ull, 0x08E3EFEB850D87C1ull,
                                             0x647A55DEA4980C9Dull};
  const uint64_t roller[kScriptCount] = {0x24941853CE9B68E9ull, 0xDAAE0F074A1FB506ull,
                                         0x122C3E323B97B2EBull};
  const uint64_t eraser[kScriptCount] = {0xF53DC91575DA5869ull, 0x33CEAB4751414526ull,
                                         0xD975F556B37A949Bull};
  ExpectGoldenStrokes("crayon", kToolCrayon, CCrayonNew::Make, nullptr, crayon);
  ExpectGoldenStrokes(
      "chalk", kToolCrayon, CCrayonNew::Make,
      [](CToolBase& tool, ToolBench&) { (void)tool.SetProperty(4903, 1.0f); }, chalk);
  ExpectGoldenStrokes("felt", kToolPen, CPenNew::Make, nullptr, feltTranslucent);
  ExpectGoldenStrokes(
      "felt-opaque", kToolPen, CPenNew::Make,
      [](CToolBase& tool, ToolBench&) { (void)tool.SetProperty(3000000067u, 1.0f); }, feltOpaque);
  ExpectGoldenStrokes("roller", kToolPaintRoller, CPaintRoller::Make, nullptr, roller);
  ExpectGoldenStrokes(
      "eraser", kToolEraser, CEraserNew::Make,
      [](CToolBase&, ToolBench& bench) { PaintBands(bench); }, eraser);
}

}  // namespace
