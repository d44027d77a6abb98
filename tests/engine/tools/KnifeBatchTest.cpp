#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ToolBench.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/detail/DabStarts.h"
#include "engine/tools/detail/KnifeMixes.h"

namespace {

using toolbench::ToolBench;
using tooltest::ToolFakes;

// Pairs the knife's pickup mixes: the entry's colour (alpha above 0) and paint taken at an
// alpha inside 1..254.
struct MixPairs {
  std::vector<uint32_t> a, b;
  void Add(uint32_t x, uint32_t y) {
    if (!knifemix::TakesYCbCrOver(x, y, false)) return;
    a.push_back(x);
    b.push_back(y);
  }
};

TEST(KnifeMixes, OverManyAnswersAsTheCellsMix) {
  MixPairs pairs;
  // Extreme channels and alphas: the rounding to a byte at 0 and 255 and the alpha union.
  const uint32_t channels[] = {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x7F8081u};
  const uint32_t alphas[] = {1u, 2u, 127u, 128u, 253u, 254u, 255u};
  for (uint32_t ca : channels)
    for (uint32_t cb : channels)
      for (uint32_t aa : alphas)
        for (uint32_t ab : alphas) pairs.Add(aa << 24 | ca, ab << 24 | cb);
  std::mt19937 random(51);
  for (int32_t k = 0; k < 20003; ++k) pairs.Add(random(), random());
  const int32_t count = static_cast<int32_t>(pairs.a.size());
  ASSERT_GT(count, 20000);
  ASSERT_NE(count % 4, 0) << "the tail past the last four must be met too";
  std::vector<uint32_t> got(pairs.a.size());
  for (const bool plain : {false, true}) {
    knifemix::SetPlainOnly(plain);
    knifemix::OverMany(pairs.a.data(), pairs.b.data(), got.data(), count);
    int32_t wrong = 0;
    for (int32_t k = 0; k < count; ++k) {
      const uint32_t want = MixPaintColours(pairs.a[k], pairs.b[k]);
      if (got[k] != want && ++wrong <= 5)
        ADD_FAILURE() << std::hex << pairs.a[k] << " + " << pairs.b[k] << ": " << got[k]
                      << ", want " << want;
    }
    EXPECT_EQ(wrong, 0) << "plain " << plain;
  }
  knifemix::SetPlainOnly(false);
  // Runs shorter than four and runs with a short tail, from every offset.
  for (int32_t n = 1; n <= 7; ++n)
    for (int32_t from = 0; from < 4; ++from) {
      uint32_t out[7];
      knifemix::OverMany(pairs.a.data() + from, pairs.b.data() + from, out, n);
      for (int32_t k = 0; k < n; ++k)
        ASSERT_EQ(out[k], MixPaintColours(pairs.a[from + k], pairs.b[from + k]))
            << "pair " << k << " of " << n;
    }
}

TEST(KnifeMixes, LerpOpaqueManyAnswersAsTheCellsMix) {
  std::vector<uint32_t> under, paint;
  auto add = [&](uint32_t cell, uint32_t colour) {
    if (!knifemix::TakesYCbCrLerp(cell, colour, false)) return;
    under.push_back(cell);
    paint.push_back(colour);
  };
  const uint32_t channels[] = {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x7F8081u};
  for (uint32_t ca : channels)
    for (uint32_t cb : channels)
      for (uint32_t alpha : {1u, 2u, 127u, 128u, 253u, 254u})
        add(0xFF000000u | ca, alpha << 24 | cb);
  std::mt19937 random(52);
  for (int32_t k = 0; k < 20002; ++k)
    add(0xFF000000u | static_cast<uint32_t>(random()), static_cast<uint32_t>(random()));
  const int32_t count = static_cast<int32_t>(under.size());
  ASSERT_GT(count, 19000);
  ASSERT_NE(count % 4, 0);
  std::vector<uint32_t> got(under.size());
  for (const bool plain : {false, true}) {
    knifemix::SetPlainOnly(plain);
    knifemix::LerpOpaqueMany(under.data(), paint.data(), got.data(), count);
    int32_t wrong = 0;
    for (int32_t k = 0; k < count; ++k) {
      PaintCell cell{under[k], 100, 0x41, 9};
      MixColourIntoPaintCell(&cell, paint[k], 0x80, 200);
      if (got[k] != cell.colour && ++wrong <= 5)
        ADD_FAILURE() << std::hex << under[k] << " + " << paint[k] << ": " << got[k] << ", want "
                      << cell.colour;
    }
    EXPECT_EQ(wrong, 0) << "plain " << plain;
  }
  knifemix::SetPlainOnly(false);
  // Runs shorter than four and runs with a short tail, from every offset.
  for (int32_t n = 1; n <= 7; ++n)
    for (int32_t from = 0; from < 4; ++from) {
      uint32_t out[7];
      knifemix::LerpOpaqueMany(under.data() + from, paint.data() + from, out, n);
      for (int32_t k = 0; k < n; ++k) {
        PaintCell cell{under[from + k], 100, 0x41, 9};
        MixColourIntoPaintCell(&cell, paint[from + k], 0x80, 200);
        ASSERT_EQ(out[k], cell.colour) << "pair " << k << " of " << n;
      }
    }
}

// Paint of an opaque cell's own colour moves the cell's surface and metallic as the cells' mix
// moves them: every alpha the form takes, every byte of the cell (wet and dry) against paint
// bytes across their range. Whole or no alpha, a translucent cell or another colour is left to
// the cells' mix.
TEST(KnifeMixes, SameColourOnOpaqueAnswersAsTheCellsMix) {
  const uint32_t rgb = 0x7F3A10u, opaque = 0xFF000000u | rgb;
  EXPECT_FALSE(knifemix::TakesSameOpaque(opaque, opaque));
  EXPECT_FALSE(knifemix::TakesSameOpaque(opaque, rgb));
  EXPECT_FALSE(knifemix::TakesSameOpaque(0xFE000000u | rgb, 0x80000000u | rgb));
  EXPECT_FALSE(knifemix::TakesSameOpaque(opaque, 0x80000000u | (rgb ^ 1u)));
  for (uint32_t alpha = 1; alpha < 255; ++alpha)
    for (uint32_t x = 0; x < 256; ++x)
      for (uint32_t y = 0; y < 256; y += 3) {
        const uint32_t colour = alpha << 24 | rgb;
        ASSERT_TRUE(knifemix::TakesSameOpaque(opaque, colour));
        PaintCell want{opaque, static_cast<uint16_t>(x * 257u), static_cast<uint8_t>(x),
                       static_cast<uint8_t>(255u - x)};
        PaintCell got = want;
        MixColourIntoPaintCell(&want, colour, y & kPaintSurfaceMask, y);
        knifemix::LaySameOpaque(&got, colour, y & kPaintSurfaceMask, y);
        ASSERT_EQ(PaintCellBits(got), PaintCellBits(want))
            << "alpha " << alpha << ", cell byte " << x << ", paint byte " << y;
      }
}

TEST(KnifeMixes, OnlyThePlainAverageIsTaken) {
  const struct {
    uint32_t a, b;
    bool real, takes;
  } cases[] = {
      {0xFF102030u, 0x80405060u, false, true},  {0xFF102030u, 0x80405060u, true, false},
      {0xFF102030u, 0x80102030u, false, false},  // one colour: only the alpha changes
      {0xFF102030u, 0x00405060u, false, false}, {0xFF102030u, 0xFF405060u, false, false},
      {0x00102030u, 0x80405060u, false, false}, {0x01102030u, 0xFE405060u, false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(knifemix::TakesYCbCrOver(c.a, c.b, c.real), c.takes) << std::hex << c.a << " " << c.b;
  // Laid on a cell: only opaque cells, paint of a partial alpha and another colour.
  const struct {
    uint32_t cell, paint;
    bool real, takes;
  } lays[] = {
      {0xFF102030u, 0x80405060u, false, true},  {0xFF102030u, 0x80405060u, true, false},
      {0xFE102030u, 0x80405060u, false, false}, {0xFF102030u, 0x80102030u, false, false},
      {0xFF102030u, 0xFF405060u, false, false}, {0xFF102030u, 0x01405060u, false, true},
  };
  for (const auto& c : lays)
    EXPECT_EQ(knifemix::TakesYCbCrLerp(c.cell, c.paint, c.real), c.takes)
        << std::hex << c.cell << " " << c.paint;
}

// The knife with its pickup's edge and load opened, and the pickup one exchange at a time.
class CKnifeProbe final : public CPaletteKnifeNew {
 public:
  CKnifeProbe() { (void)Initialise(); }  // installs three lists: cannot fail
  void SetEdge(float x0, float y0, float x1, float y1) {
    currentState_.corners[0] = x0, currentState_.corners[1] = y0;
    currentState_.corners[2] = x1, currentState_.corners[3] = y1;
  }
  void SetAlternate(uint32_t a) { alternate_ = a; }
  // Whether DabRow lays its quads in VEX encoding, as a dab's jobs set it.
  void SetWideLay(bool wide) { wideLay_ = wide; }
  // Both samples of the step at `pressure`, with the working values taken from it.
  void Press(float pressure) {
    currentState_.head.pen.pressure = pressure;
    previousState_.head.pen.pressure = pressure;
    ApplyModifiers();
  }
  void PickUpOneByOne(StrokeTarget* target) { CToolBase::PickUpPaint(target); }
  bool SampleAsTheBlade(StrokeTarget* target, PaintCell* cells, bool* on) {
    return SampleBladePlaces(target, cells, on);
  }
  void SmoothAsTheBase() { CToolBase::UpdatePaintLoad(); }
  PaintLoadEntry* PreviousLoad() { return previousState_.load; }
  void SetMiddle() {
    segmentPhase_ = kPhaseMiddle;
    segmentCount_ = 1;
    currentState_.grainRange[0] = 10, currentState_.grainRange[1] = 200;
    previousState_.grainRange[0] = 30, previousState_.grainRange[1] = 180;
  }
  // A middle run with every dab laid and mixed on its own.
  void DabRowOneByOne(const DabRun& run) {
    PaintCell paint[kPaintTileSide] = {};
    float strength[kPaintTileSide] = {};
    paint::DabStart start[kPaintTileSide];
    SampleRunLoads(run, paint, strength);
    paint::DabStartsOfRun(paint, strength, run.alongAcross, run.coverage, run.count,
                          previousState_.grainRange, currentState_.grainRange, 0.99f, start);
    for (int32_t k = 0; k < run.count; ++k)
      LayDab(run.cells + k, run.grain[k], paint[k], strength[k], run.alongAcross[2 * k],
             run.coverage[k], start[k]);
  }
  PaintLoadEntry* Load() { return currentState_.load; }
  const PaintLoadEntry* Previous() const { return previousState_.load; }
};

bool SameEntry(const PaintLoadEntry& x, const PaintLoadEntry& y) {
  return x.colour == y.colour && x.amount == y.amount && x.reserve == y.reserve &&
         x.value == y.value && x.metallic == y.metallic;
}

// Gathered mixes must leave every entry as exchanging them one by one does: over wet and dry
// paint of mixed alphas, thin and thick, empty cells, full and empty entries, both blade modes,
// both directions of the load, either pressure and with real blending on and off; edges that
// start left of and above the canvas, and one thousands of times longer than the canvas.
TEST(KnifePickup, GatheredMixesAgreeWithOneByOne) {
  ToolFakes fakes;
  ToolBench bench(300, 280);
  std::mt19937 random(7);
  for (int32_t y = 0; y < 280; ++y)
    for (int32_t x = 0; x < 300; ++x) {
      const uint32_t h = random();
      uint32_t colour = random();
      if (h % 5 != 0) colour |= 0xFF000000u;  // mostly opaque paint, some thinner
      if (h % 11 == 0) colour &= 0x00FFFFFFu;
      const uint16_t amount = h % 7 == 0 ? 0 : static_cast<uint16_t>(h >> 16);
      bench.PutCell(x, y, {colour, amount, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h)});
    }
  const struct {
    float x0, y0, x1, y1;
  } edges[] = {{10.5f, 20.2f, 130.7f, 20.9f},    {127.7f, 5.0f, 127.2f, 270.0f},
               {110.3f, 100.7f, 140.9f, 150.2f}, {280.0f, 270.0f, 315.0f, 290.0f},
               {20.1f, 20.2f, 22.3f, 21.9f},     {-30.0f, 40.0f, 40.0f, 45.0f},
               {10.5f, 20.2f, 3.0e6f, 25.0f},    {-0.7f, -0.2f, 9.0f, 0.9f}};
  int32_t compared = 0;
  for (const uint32_t real : {0u, 1u})
    for (const bool wide : {false, true}) {
      SetRealBlending(real);
      knifemix::SetPickupWide(wide);
      for (const float mode : {0.0f, 1.0f}) {
        for (const float pressure : {1.0f, 0.35f}) {
          for (const uint32_t alternate : {0u, 1u}) {
            for (const auto& edge : edges) {
              CKnifeProbe fast, plain;
              for (CKnifeProbe* knife : {&fast, &plain}) {
                ASSERT_EQ(knife->SetProperty(kPropKnifeMode, mode), kStatusOk);
                knife->SetEdge(edge.x0, edge.y0, edge.x1, edge.y1);
                knife->SetAlternate(alternate);
              }
              std::mt19937 loads(static_cast<uint32_t>(compared));
              for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
                const uint32_t h = loads();
                PaintLoadEntry e{static_cast<uint32_t>(loads()), static_cast<uint16_t>(h),
                                 static_cast<uint16_t>(h % 3 == 0 ? 0 : h >> 16), (h >> 4) & 255u,
                                 (h >> 12) & 255u};
                if (h % 4 != 0) e.colour |= 0xFF000000u;
                if (h % 13 == 0) e.colour &= 0x00FFFFFFu;
                fast.Load()[k] = plain.Load()[k] = e;
              }
              for (CKnifeProbe* knife : {&fast, &plain}) knife->Press(pressure);
              fast.PickUpPaint(&bench.Target());
              plain.PickUpOneByOne(&bench.Target());
              for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
                ASSERT_TRUE(SameEntry(fast.Load()[k], plain.Load()[k]))
                    << "entry " << k << " edge " << edge.x0 << "," << edge.y0 << " real " << real
                    << " wide " << wide << " mode " << mode << " alternate " << alternate
                    << std::hex << ": colour " << fast.Load()[k].colour << ", want "
                    << plain.Load()[k].colour;
                ASSERT_TRUE(SameEntry(fast.Previous()[k], plain.Previous()[k]));
              }
              ++compared;
            }
          }
        }
      }
    }
  SetRealBlending(0);
  knifemix::SetPickupWide(true);
  EXPECT_EQ(compared, 2 * 2 * 2 * 2 * 2 * 8);
}

std::string Fields(const PaintLoadEntry& e) {
  std::ostringstream out;
  out << std::hex << e.colour << " " << e.reserve << " " << e.amount << " " << e.value << " "
      << e.metallic;
  return out.str();
}

// Places over wet paint are exchanged side by side; every entry must come out as exchanging
// the places one by one leaves it: paint from the thinnest to the thickest, reserves empty,
// nearly empty and full, metallic entries, the strength from none to full, and wet paint broken
// by dry cells or damaged entries so that the places' lanes and single exchanges mix.
TEST(KnifePickup, WetPlacesTogetherAgreeWithOneByOne) {
  ToolFakes fakes;
  std::mt19937 engine(19);
  auto random = [&] { return static_cast<uint32_t>(engine()); };
  const struct {
    const char* name;
    uint16_t lo, hi;  // the cells' thickness
    uint16_t reserveLo, reserveHi;
    int32_t dryEvery;  // a dry cell every so many; 0 for none
  } grounds[] = {
      {"thin paint, empty reserves", 1, 3, 0, 2, 0},
      {"thick paint, full reserves", 65000, 65535, 65000, 65535, 0},
      {"any paint, any reserve", 1, 65535, 0, 65535, 0},
      {"paint and reserves alike", 200, 900, 2000, 9000, 0},
      {"wet broken by dry", 1, 65535, 0, 65535, 3},
      // 300 units of paint weigh as 1280 of reserve: shares of whole and half quotients.
      {"reserves level with the paint", 300, 300, 1279, 1281, 0},
  };
  int32_t compared = 0;
  for (const auto& ground : grounds) {
    ToolBench bench(160, 160);
    for (int32_t y = 0; y < 160; ++y)
      for (int32_t x = 0; x < 160; ++x) {
        const uint32_t h = random();
        const uint32_t alpha = h % 3 == 0 ? 255u : (h % 3 == 1 ? 128u : 1u + (h >> 24) % 255u);
        const auto amount =
            static_cast<uint16_t>(ground.lo + random() % (uint32_t{ground.hi} - ground.lo + 1u));
        const bool dry = ground.dryEvery != 0 && random() % ground.dryEvery == 0;
        bench.PutCell(x, y,
                      {alpha << 24 | (random() & 0xFFFFFFu), amount,
                       static_cast<uint8_t>((h >> 8 & 0xFEu) | (dry ? 0u : 1u)),
                       static_cast<uint8_t>(h >> 16)});
      }
    for (const float pressure : {1.0f, 0.6f, 0.0f}) {
      for (const float mode : {0.0f, 1.0f}) {
        const bool wide = compared % 4 < 2;
        knifemix::SetPickupWide(wide);
        CKnifeProbe fast, plain;
        for (CKnifeProbe* knife : {&fast, &plain}) {
          ASSERT_EQ(knife->SetProperty(kPropKnifeMode, mode), kStatusOk);
          knife->SetEdge(12.3f, 30.6f, 150.2f, 120.9f);
          knife->SetAlternate(compared % 2 == 0 ? 0u : 1u);
        }
        for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
          const uint32_t h = random();
          const auto reserve = static_cast<uint16_t>(
              ground.reserveLo + random() % (uint32_t{ground.reserveHi} - ground.reserveLo + 1u));
          PaintLoadEntry e{random(), static_cast<uint16_t>(h), reserve,
                           h % 7 == 0 ? 255u : h & 255u, h % 5 == 0 ? 255u : (h >> 8) & 255u};
          if (h % 4 == 0) e.colour &= 0x00FFFFFFu;
          // Damaged fields past a byte take the one-by-one exchange amid the others.
          if (h % 23 == 0) e.metallic = 256u + (h >> 20);
          if (h % 29 == 0) e.value = 0xFFFFFFFFu - (h >> 24);
          fast.Load()[k] = plain.Load()[k] = e;
        }
        for (CKnifeProbe* knife : {&fast, &plain}) knife->Press(pressure);
        fast.PickUpPaint(&bench.Target());
        plain.PickUpOneByOne(&bench.Target());
        for (int32_t k = 0; k < kPaintLoadEntries; ++k)
          ASSERT_TRUE(SameEntry(fast.Load()[k], plain.Load()[k]))
              << ground.name << " pressure " << pressure << " mode " << mode << " wide " << wide
              << " entry " << k << std::hex << ": colour, reserve, amount, value, metallic "
              << Fields(fast.Load()[k]) << ", want " << Fields(plain.Load()[k]);
        ++compared;
      }
    }
  }
  knifemix::SetPickupWide(true);
  EXPECT_EQ(compared, 6 * 3 * 2);
}

// A middle run over `cells`, a place, grain, width and coverage each.
DabRun RunOver(std::vector<PaintCell>& cells, const std::vector<int32_t>& grain,
               const std::vector<float>& uv, const std::vector<float>& width,
               const std::vector<int32_t>& coverage) {
  DabRun run;
  run.count = static_cast<int32_t>(cells.size());
  run.grain = grain.data();
  run.alongAcross = uv.data();
  run.width = width.data();
  run.coverage = coverage.data();
  run.cells = cells.data();
  return run;
}

// A middle run's colours laid on opaque paint are blended in lanes, a quad's four at once or
// gathered for the run's end; the cells must come out as laying and mixing each dab on its own
// leaves them: runs over opaque, thin, empty, wet and dry cells, loads of one colour and of many,
// thick and thin, cells of the load's own colour, narrow and wide heads, both pressures and real
// blending on and off. `opaque`: every cell opaque, so that most quads blend all four cells at
// once.
void LayRunsAgreeWithOneByOne(bool wideLay, bool opaque = false) {
  ToolFakes fakes;
  std::mt19937 engine(11);
  auto random = [&] { return static_cast<uint32_t>(engine()); };
  auto unit = [&] { return static_cast<float>(random() % 10001u) / 10000.0f; };
  int32_t runs = 0;
  for (const uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    for (const float pressure : {1.0f, 0.4f}) {
      for (int32_t round = 0; round < 40; ++round) {
        CKnifeProbe fast, plain;
        // Some rounds lay thin paint, whose shares follow the grain, and some lay the load's
        // own colour on cells already of it.
        const bool ownColour = round % 5 == 1, thin = round % 5 == 2 || round % 10 == 6;
        const bool oneColour = round % 4 == 0 || ownColour;
        const uint32_t loadColour = 0xFF000000u | (random() & 0xFFFFFFu);
        for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
          const uint32_t h = random();
          const uint32_t colour =
              oneColour ? loadColour : (h % 5 == 0 ? random() : 0xFF000000u | random());
          const auto amount = static_cast<uint16_t>(thin ? h % 48u : h >> 20);
          const PaintLoadEntry now{colour, amount, static_cast<uint16_t>(h), h & 255u,
                                   (h >> 8) & 255u};
          const PaintLoadEntry before{oneColour ? loadColour : random(),
                                      static_cast<uint16_t>(thin ? (h >> 9) % 48u : h >> 18),
                                      static_cast<uint16_t>(h >> 3), (h >> 4) & 255u,
                                      (h >> 12) & 255u};
          fast.Load()[k] = plain.Load()[k] = now;
          fast.PreviousLoad()[k] = plain.PreviousLoad()[k] = before;
        }
        for (CKnifeProbe* knife : {&fast, &plain}) {
          knife->Press(pressure);
          knife->SetMiddle();
        }
        fast.SetWideLay(wideLay);
        const int32_t n = 1 + static_cast<int32_t>(random() % kPaintTileSide);
        std::vector<PaintCell> cellsFast(static_cast<size_t>(n)), cellsPlain;
        std::vector<int32_t> grain(static_cast<size_t>(n)), coverage(static_cast<size_t>(n));
        std::vector<float> uv(2 * static_cast<size_t>(n)), width(static_cast<size_t>(n));
        const float w = round % 3 == 0 ? 200.0f : 4.0f + 30.0f * unit();
        const float across = unit();
        for (int32_t k = 0; k < n; ++k) {
          const uint32_t h = random();
          uint32_t colour = random();
          if (h % 4 != 0 || opaque) colour |= 0xFF000000u;
          if (ownColour && h % 3 != 0) colour = loadColour;
          cellsFast[static_cast<size_t>(k)] = {
              colour, static_cast<uint16_t>(h % 7 == 0 ? 0 : h >> 16), static_cast<uint8_t>(h >> 3),
              static_cast<uint8_t>(h >> 9)};
          grain[static_cast<size_t>(k)] = static_cast<int32_t>(random() % 256u);
          coverage[static_cast<size_t>(k)] =
              h % 6 == 0 ? static_cast<int32_t>(random() % 257u) : 256;
          uv[2 * static_cast<size_t>(k)] = static_cast<float>(k) / static_cast<float>(n);
          uv[2 * static_cast<size_t>(k) + 1] = round % 2 == 0 ? across : unit();
          width[static_cast<size_t>(k)] = w;
        }
        cellsPlain = cellsFast;
        DabRun run = RunOver(cellsFast, grain, uv, width, coverage);
        fast.DabRow(run);
        run.cells = cellsPlain.data();
        plain.DabRowOneByOne(run);
        for (int32_t k = 0; k < n; ++k) {
          const PaintCell& a = cellsFast[static_cast<size_t>(k)];
          const PaintCell& b = cellsPlain[static_cast<size_t>(k)];
          ASSERT_TRUE(a.colour == b.colour && a.amount == b.amount && a.surface == b.surface &&
                      a.metallic == b.metallic)
              << "real " << real << " round " << round << " cell " << k << std::hex << ": "
              << a.colour << " " << a.surface << " " << a.metallic << ", want " << b.colour << " "
              << b.surface << " " << b.metallic;
        }
        ++runs;
      }
    }
  }
  SetRealBlending(0);
  EXPECT_EQ(runs, 160);
}

TEST(KnifeLay, GatheredBlendsAgreeWithOneByOne) { LayRunsAgreeWithOneByOne(false); }

// The same runs with the quads laid in VEX encoding, as a dab's jobs lay them where the
// processor has it.
TEST(KnifeLay, VexQuadsAgreeWithOneByOne) {
  if (!knifemix::PickupEncodedWide()) GTEST_SKIP() << "the processor has no AVX2";
  LayRunsAgreeWithOneByOne(true);
}

// Runs over opaque paint only, where a quad mixes its four blends in its own lanes.
TEST(KnifeLay, OpaqueRunsAgreeWithOneByOne) {
  LayRunsAgreeWithOneByOne(false, true);
  if (knifemix::PickupEncodedWide()) LayRunsAgreeWithOneByOne(true, true);
}

// The wide lay takes eight cells a step where every lane of them keeps to the lanes' range and
// mixes, and leaves the rest to the quads: runs laid wide, by quads and dab by dab must end alike,
// for run lengths about the steps' multiples, places along at 0, -0, 1, just past 1, infinite
// and not a number, coverage at 0, at 256 and between, and each of those at a run's ends.
TEST(KnifeLay, EightsAgreeWithQuadsAndOneByOne) {
  if (!knifemix::PickupEncodedWide()) GTEST_SKIP() << "the processor has no AVX2";
  ToolFakes fakes;
  std::mt19937 engine(31);
  auto random = [&] { return static_cast<uint32_t>(engine()); };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    float along;
  } odd[] = {{"0", 0.0f},  {"-0", -0.0f},  {"1", 1.0f},  {"past 1", 1.0000001f},
             {"inf", inf}, {"-inf", -inf}, {"NaN", nan}, {"tiny", 1e-40f}};
  const int32_t lengths[] = {1, 4, 7, 8, 9, 12, 15, 16, 17, 24, 31, 33, 63, 64};
  int32_t runs = 0;
  for (const uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    for (const int32_t n : lengths) {
      for (int32_t round = 0; round < 2 * static_cast<int32_t>(std::size(odd)); ++round) {
        CKnifeProbe wide, quads, plain;
        const bool thin = round % 4 == 3;
        const uint32_t loadColour = 0xFF000000u | (random() & 0xFFFFFFu);
        for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
          const uint32_t h = random();
          const auto amount = static_cast<uint16_t>(thin ? h % 48u : 200u + (h >> 21));
          const PaintLoadEntry now{round % 3 == 0 ? 0xFF000000u | random() : loadColour, amount,
                                   static_cast<uint16_t>(h), h & 255u, (h >> 8) & 255u};
          const PaintLoadEntry before{loadColour, amount, static_cast<uint16_t>(h >> 3),
                                      (h >> 4) & 255u, (h >> 12) & 255u};
          for (CKnifeProbe* knife : {&wide, &quads, &plain}) {
            knife->Load()[k] = now;
            knife->PreviousLoad()[k] = before;
          }
        }
        for (CKnifeProbe* knife : {&wide, &quads, &plain}) {
          knife->Press(round % 2 == 0 ? 1.0f : 0.6f);
          knife->SetMiddle();
        }
        wide.SetWideLay(true);
        quads.SetWideLay(false);
        std::vector<PaintCell> cellsWide(static_cast<size_t>(n));
        std::vector<int32_t> grain(static_cast<size_t>(n)), coverage(static_cast<size_t>(n));
        std::vector<float> uv(2 * static_cast<size_t>(n)), width(static_cast<size_t>(n), 24.0f);
        for (int32_t k = 0; k < n; ++k) {
          const uint32_t h = random();
          // Mostly opaque cells under thick paint, so that whole eights lay and mix at once.
          const uint32_t colour = h % 8 == 0 ? random() : 0xFF000000u | random();
          cellsWide[static_cast<size_t>(k)] = {colour, static_cast<uint16_t>(h >> 20),
                                               static_cast<uint8_t>(h >> 3),
                                               static_cast<uint8_t>(h >> 9)};
          grain[static_cast<size_t>(k)] = static_cast<int32_t>(random() % 256u);
          const uint32_t c = random() % 8u;
          coverage[static_cast<size_t>(k)] =
              c == 0 ? 0 : (c == 1 ? static_cast<int32_t>(random() % 257u) : 256);
          uv[2 * static_cast<size_t>(k)] = static_cast<float>(k) / static_cast<float>(n);
          uv[2 * static_cast<size_t>(k) + 1] = 0.4f;
        }
        // The odd place along at the run's first cell, its last, or one inside.
        const auto& o = odd[static_cast<size_t>(round) % std::size(odd)];
        const int32_t at = round < static_cast<int32_t>(std::size(odd))
                               ? (round % 2 == 0 ? 0 : n - 1)
                               : static_cast<int32_t>(random() % static_cast<uint32_t>(n));
        uv[2 * static_cast<size_t>(at)] = o.along;
        std::vector<PaintCell> cellsQuads = cellsWide, cellsPlain = cellsWide;
        DabRun run = RunOver(cellsWide, grain, uv, width, coverage);
        wide.DabRow(run);
        run.cells = cellsQuads.data();
        quads.DabRow(run);
        run.cells = cellsPlain.data();
        plain.DabRowOneByOne(run);
        for (int32_t k = 0; k < n; ++k) {
          const auto i = static_cast<size_t>(k);
          ASSERT_EQ(PaintCellBits(cellsWide[i]), PaintCellBits(cellsPlain[i]))
              << "wide, real " << real << " length " << n << " " << o.name << " at " << at
              << " round " << round << " cell " << k;
          ASSERT_EQ(PaintCellBits(cellsQuads[i]), PaintCellBits(cellsPlain[i]))
              << "quads, real " << real << " length " << n << " " << o.name << " at " << at
              << " round " << round << " cell " << k;
        }
        ++runs;
      }
    }
  }
  SetRealBlending(0);
  EXPECT_EQ(runs, 2 * 14 * 16);
}

// The edge set on `knife` sampled as the blade and as the tool base, junk in both where nothing
// is sampled: the places on the canvas must agree. Whether every place was on the canvas.
template <typename Random>
bool BladeAgreesWithTheBase(CKnifeProbe& knife, ToolBench& bench, Random& random) {
  PaintCell blade[kPaintLoadEntries], base[kPaintLoadEntries];
  bool bladeOn[kPaintLoadEntries], baseOn[kPaintLoadEntries];
  for (PaintCell* cells : {blade, base})
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) cells[k] = {random(), 7, 7, 7};
  const bool sampled = knife.SampleAsTheBlade(&bench.Target(), blade, bladeOn);
  EXPECT_EQ(sampled, knife.SamplePickupPlaces(&bench.Target(), base, baseOn));
  if (!sampled) return false;
  bool allOn = true;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    allOn = allOn && baseOn[k];
    if (bladeOn[k] == baseOn[k] &&
        (!baseOn[k] || PaintCellBits(blade[k]) == PaintCellBits(base[k])))
      continue;
    ADD_FAILURE() << "place " << k << (bladeOn[k] == baseOn[k] ? ": cells differ" : ": on differs");
    return false;
  }
  return allOn;
}

// The blade's walk of the places must sample every cell and miss every place as the tool base's
// walk does: blocks of one alpha, of mixed and of no alpha, wet, dry and half wet, inside a
// tile, across tile edges, in a tile never made, over the canvas's edges and off it, edges
// along whole columns and rows, too short, not finite or far away, and under a selection.
TEST(KnifePickup, BladeWalkSamplesAsTheBase) {
  ToolFakes fakes;
  ToolBench bench(300, 280);
  bench.EnableMask();
  std::mt19937 engine(23);
  auto random = [&] { return static_cast<uint32_t>(engine()); };
  for (int32_t y = 279; y >= 0; --y)
    for (int32_t x = 299; x >= 0; --x) {
      if (x >= 128 && x < 256 && y >= 128 && y < 256) continue;  // that tile is never made
      const uint32_t h = random();
      uint32_t colour = random();
      // Rows of one alpha, of mixed alphas and of none; some columns repeat their neighbour.
      if (y % 5 < 3) colour = (colour & 0xFFFFFFu) | (y % 5 == 2 ? 0x80000000u : 0xFF000000u);
      if (y % 5 == 4) colour &= 0xFFFFFFu;
      const auto surface = static_cast<uint8_t>(x % 9 == 0 ? h & 0xFEu : (y % 4 == 0 ? h : h | 1u));
      PaintCell cell{colour, static_cast<uint16_t>(h >> 8), surface, static_cast<uint8_t>(h >> 24)};
      if (x % 6 == 5) cell = bench.CellAt(x + 1 < 300 ? x + 1 : x, y);
      bench.PutCell(x, y, cell);
    }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    float x0, y0, x1, y1;
  } edges[] = {
      {"inside a tile", 20.1f, 20.2f, 36.3f, 31.9f},
      {"across a tile corner", 110.3f, 100.7f, 140.9f, 150.2f},
      {"along a tile's last row", 10.0f, 127.5f, 250.0f, 127.6f},
      {"along a tile's last column", 127.7f, 5.0f, 127.2f, 270.0f},
      {"down a whole column", 40.0f, 60.0f, 40.0f, 76.0f},
      {"along a whole row", 60.0f, 40.0f, 76.0f, 40.0f},
      {"into the missing tile", 100.0f, 120.0f, 200.0f, 170.0f},
      {"over the canvas's far edges", 280.0f, 270.0f, 315.0f, 290.0f},
      {"on the last column", 299.0f, 3.0f, 299.0f, 40.0f},
      {"from left of and above the canvas", -30.0f, -9.5f, 40.0f, 45.0f},
      {"thousands of canvases long", 10.5f, 20.2f, 3.0e6f, 25.0f},
      {"far off the canvas", -2.0e9f, 5.0f, 2.0e9f, 9.0f},
      {"too short", 3.0f, 3.0f, 4.0f, 3.0f},
      {"not a number", nan, 5.0f, 40.0f, 9.0f},
      {"infinite", 5.0f, 5.0f, inf, 9.0f},
  };
  CImNav16* selection = bench.Target().selection;
  CKnifeProbe knife;
  for (const bool view : {false, true}) {
    knife.SetCanvas(view ? &bench.View() : nullptr);
    for (const bool masked : {false, true}) {
      bench.Target().selection = masked ? selection : nullptr;
      if (masked) {
        for (int32_t k = 0; k < 400; ++k)
          bench.SetMask(static_cast<int32_t>(random() % 300), static_cast<int32_t>(random() % 280),
                        static_cast<uint16_t>(random() % 3 == 0 ? 0xFF00u : random()));
      }
      for (const auto& edge : edges)
        for (const bool wide : {false, true}) {
          SCOPED_TRACE(testing::Message() << edge.what << (view ? ", view" : "")
                                          << (masked ? ", masked" : "") << (wide ? ", wide" : ""));
          knifemix::SetPickupWide(wide);
          knife.SetEdge(edge.x0, edge.y0, edge.x1, edge.y1);
          (void)BladeAgreesWithTheBase(knife, bench, random);
          if (HasFailure()) break;
        }
    }
  }
  knifemix::SetPickupWide(true);
}

// Over paint of one alpha the blade's lanes serve every place on the canvas with no place
// redone on its own; they must still sample as the tool base does: opaque and thin paint, wet,
// dry and half wet blocks, every thickness and metallic, a patch of another alpha, and random
// edges of every slope and length, some running off the canvas.
TEST(KnifePickup, BladeWalkOverOneAlphaSamplesAsTheBase) {
  ToolFakes fakes;
  std::mt19937 engine(41);
  auto random = [&] { return static_cast<uint32_t>(engine()); };
  auto unit = [&] { return static_cast<float>(random() % 100001u) / 100000.0f; };
  const struct {
    const char* what;
    uint32_t alpha;
    bool patch;  // a square of alpha 0x40 in the middle
  } fields[] = {{"opaque", 0xFFu, false}, {"thin", 0x21u, false}, {"opaque, a patch", 0xFFu, true}};
  int32_t served = 0;
  for (const auto& field : fields) {
    ToolBench bench(300, 280);
    for (int32_t y = 0; y < 280; ++y)
      for (int32_t x = 0; x < 300; ++x) {
        const uint32_t h = random();
        const bool inPatch = field.patch && x >= 120 && x < 180 && y >= 110 && y < 170;
        const uint32_t alpha = inPatch ? 0x40u : field.alpha;
        // Wet bits in stripes, checks and at random, so blocks vote every way.
        const uint32_t wet = (x / 7 + y / 5) % 3 == 0 ? (h >> 31) : ((x + y) & 1u);
        bench.PutCell(x, y,
                      {alpha << 24 | (random() & 0xFFFFFFu), static_cast<uint16_t>(random()),
                       static_cast<uint8_t>((h & 0xFEu) | wet), static_cast<uint8_t>(h >> 8)});
      }
    CKnifeProbe knife;
    for (int32_t round = 0; round < 120; ++round) {
      const float x0 = unit() * 340.0f - 20.0f, y0 = unit() * 320.0f - 20.0f;
      const float length = round % 3 == 0 ? 4.0f + unit() * 30.0f : unit() * 300.0f;
      const float turn = unit() * 6.2831853f;
      knife.SetEdge(x0, y0, x0 + length * std::cos(turn), y0 + length * std::sin(turn));
      for (const bool wide : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << field.what << ", round " << round << (wide ? ", wide" : ""));
        knifemix::SetPickupWide(wide);
        const bool allOn = BladeAgreesWithTheBase(knife, bench, random);
        if (HasFailure()) break;
        if (wide && allOn) ++served;
      }
    }
  }
  knifemix::SetPickupWide(true);
  // Most edges lie wholly on the canvas, where no place falls back.
  EXPECT_GT(served, 150);
}

// The load's smoothing, with its shortcut for entries among paint of one alpha, leaves every
// entry as the tool base's: loads of one alpha, of alphas in runs, of random alphas and with
// empty entries, the fields at their extremes.
TEST(KnifePickup, SmoothingAgreesWithTheBase) {
  ToolFakes fakes;
  std::mt19937 engine(3);
  auto random = [&] { return static_cast<uint32_t>(engine()); };
  const uint32_t extremes[] = {0u, 1u, 2u, 3u, 0xFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x7FFFFFFFu};
  auto field = [&](uint32_t h) { return h % 3 == 0 ? extremes[(h >> 8) % 8] : random(); };
  const char* kinds[] = {"one alpha", "runs of alphas", "random alphas", "with empty entries"};
  for (int32_t kind = 0; kind < 4; ++kind) {
    for (int32_t round = 0; round < 50; ++round) {
      // Half the rounds hold the 128-bit lanes.
      knifemix::SetPickupWide(round % 2 == 0);
      CKnifeProbe fast, base;
      uint32_t alpha = 1u + random() % 255u;
      for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
        if (kind == 1 && random() % 9 == 0) alpha = 1u + random() % 255u;
        if (kind == 2) alpha = random() % 256u;
        const uint32_t a = kind == 3 && random() % 4 == 0 ? 0u : alpha;
        const uint32_t h = random();
        const PaintLoadEntry e{a << 24 | (random() & 0xFFFFFFu), static_cast<uint16_t>(random()),
                               static_cast<uint16_t>(h % 5 == 0 ? 0xFFFFu : random()), field(h),
                               field(h >> 3)};
        fast.Load()[k] = base.Load()[k] = e;
      }
      fast.UpdatePaintLoad();
      base.SmoothAsTheBase();
      for (int32_t k = 0; k < kPaintLoadEntries; ++k)
        ASSERT_TRUE(SameEntry(fast.Load()[k], base.Load()[k]))
            << kinds[kind] << " round " << round << " entry " << k << std::hex << ": colour "
            << fast.Load()[k].colour << ", want " << base.Load()[k].colour;
    }
  }
  knifemix::SetPickupWide(true);
}

// A load of one alpha but for a single entry, or of no alpha at all, is not one the shortcut
// takes: wherever the odd entry lies, the first, the last, next to them or in the middle, and
// whether its alpha is 0 or another, every entry must come out as the tool base's.
TEST(KnifePickup, SmoothingFindsTheOneOddAlpha) {
  ToolFakes fakes;
  std::mt19937 engine(29);
  auto random = [&] { return static_cast<uint32_t>(engine()); };
  const int32_t last = kPaintLoadEntries - 1;
  const struct {
    int32_t at;     // the odd entry; -1 for none
    uint32_t odd;   // its alpha
    uint32_t rest;  // every other entry's
  } loads[] = {{0, 0x80u, 0xFFu},        {1, 0x80u, 0xFFu},        {59, 0x00u, 0xFFu},
               {last - 4, 0xFEu, 0xFFu}, {last - 3, 0xFEu, 0xFFu}, {last - 1, 0x00u, 0x40u},
               {last, 0x41u, 0x40u},     {last, 0x00u, 0xFFu},     {-1, 0x00u, 0x00u}};
  for (const bool wide : {false, true}) {
    knifemix::SetPickupWide(wide);
    for (const auto& load : loads) {
      CKnifeProbe fast, base;
      for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
        const uint32_t alpha = k == load.at ? load.odd : load.rest;
        const PaintLoadEntry e{alpha << 24 | (random() & 0xFFFFFFu),
                               static_cast<uint16_t>(random()), static_cast<uint16_t>(random()),
                               random() & 255u, random() & 255u};
        fast.Load()[k] = base.Load()[k] = e;
      }
      fast.UpdatePaintLoad();
      base.SmoothAsTheBase();
      for (int32_t k = 0; k < kPaintLoadEntries; ++k)
        ASSERT_TRUE(SameEntry(fast.Load()[k], base.Load()[k]))
            << "odd entry " << load.at << " wide " << wide << " entry " << k << std::hex
            << ": colour " << fast.Load()[k].colour << ", want " << base.Load()[k].colour;
    }
  }
  knifemix::SetPickupWide(true);
}

}  // namespace
