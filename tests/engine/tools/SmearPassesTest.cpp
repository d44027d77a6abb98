#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ToolBench.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/detail/AlphaCellMix.h"
#include "engine/tools/detail/SmearWide.h"

namespace smear51test {

using toolbench::ThreadingScope;
using toolbench::ToolBench;

// The smear with its working values, its pooling and its cell-by-cell passes opened to the tests.
class CSmearPassProbe final : public CSmudgeNew {
 public:
  CSmearPassProbe() {
    (void)Initialise();  // no lists to install: cannot fail
    mode_ = kSmudgeSmear;
  }
  void Set(float size, float carry, float strength, float before, bool cellwise, bool pooled,
           bool wide, bool widest) {
    smearWide_ = wide;
    smearWidest_ = widest;
    size_ = (size - GetMinSize()) / (GetMaxSize() - GetMinSize());
    workingSmearCarry_ = carry;
    strength_ = strength;
    previousStrength_ = before;
    smearCellwise_ = cellwise;
    if (pooled) smearPooledCells_ = 0;
  }
  gCStatus Move(StrokeTarget* target, float x, float y, bool first) {
    currentState_.head.pen.x = x;
    currentState_.head.pen.y = y;
    currentState_.head.pen.pressure = 1.0f;
    IRect dirty{};
    if (first) {
      segmentCount_ = 0;
      const gCStatus status = StepSegmentStart(target, &dirty);
      segmentCount_ = 1;
      return status;
    }
    const gCStatus status = StepSegment(target, &dirty);
    ++segmentCount_;
    return status;
  }
};

struct RealBlendingOn {
  RealBlendingOn() : saved(GetRealBlending()) { SetRealBlending(1); }
  ~RealBlendingOn() { SetRealBlending(saved); }
  uint32_t saved;
};

// Past the first tile both ways, so a corner tile of its own.
constexpr int32_t kSide = 160;

// Wet paint of every kind the passes tell apart: opaque cells of many colours and amounts (the
// extremes among them), translucent and empty cells with tiles, and the lower right tile left
// missing.
void PaintFixture(ToolBench& bench) {
  uint32_t seed = 51u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const uint16_t amounts[] = {0, 1, 255, 256, 32768, 65534, 65535};
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      if (x >= 128 && y >= 128) continue;
      const uint32_t v = next();
      uint32_t alpha = 255;
      if (x >= 96 && x < 112) alpha = (v >> 20) % 3 == 0 ? 0x80 : (v >> 20) % 3 == 1 ? 1 : 254;
      if (y >= 100 && y < 108) alpha = 0;
      const uint16_t amount =
          (v & 15) == 0 ? amounts[(v >> 4) % 7] : static_cast<uint16_t>(200 + (v & 4095));
      const uint32_t rgb = 0xFFFFFFu & (v * 2654435761u);
      bench.PutCell(x, y,
                    {alpha << 24 | (alpha == 0 ? 0u : rgb), alpha == 0 ? uint16_t{0} : amount,
                     static_cast<uint8_t>(next() & 0xFF), static_cast<uint8_t>(next() & 0xFF)});
    }
}

struct Stroke {
  uint64_t layer = 0;
  std::vector<PaintCell> carried;
  int32_t carriedWidth = 0;
  std::vector<int32_t> dirty;  // first and last row and column, then each row's span
  std::vector<int32_t> kept;   // the tiles the before-paint map holds
};

struct Case {
  const char* name;
  float size, carry, strength, before;
  bool locked, masked, real;
};

// One stroke from off the canvas across tile edges, into the missing tile and out at the far
// corner, then back left and up (rows then meet their sources from the other side), its
// segments from a fraction of a unit to many units long.
Stroke Smear(const Case& c, bool cellwise, bool threading, int32_t workers, bool pooled,
             bool wide = true, bool widest = true) {
  ThreadingScope threads(threading, workers);
  ToolBench bench(kSide, kSide);
  PaintFixture(bench);
  if (c.locked) {
    bench.SetPaperColour(0xFFF0E0D0u);
    bench.Layer().SetLocked(1);
  }
  if (c.masked) {
    bench.EnableMask();
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        if ((x * 7 + y * 3) % 11 == 0) bench.SetMask(x, y, (x & 1) != 0 ? 0xFF00 : 0x0040);
  }
  CSmearPassProbe tool;
  tool.SetCanvas(&bench.View());
  tool.Set(c.size, c.carry, c.strength, c.before, cellwise, pooled, wide, widest);
  const FPoint path[] = {{-6.0f, 118.0f},  {10.0f, 121.5f},  {10.4f, 121.7f},  {60.0f, 125.25f},
                         {126.5f, 126.5f}, {131.0f, 131.5f}, {158.0f, 157.0f}, {140.0f, 140.0f},
                         {100.0f, 140.0f}, {100.5f, 100.0f}, {70.0f, 60.25f}};
  Stroke out;
  for (size_t i = 0; i < sizeof path / sizeof path[0]; ++i) {
    const gCStatus status = tool.Move(&bench.Target(), path[i].x, path[i].y, i == 0);
    EXPECT_EQ(status, i == 0 ? kStatusOk : gCStatus{2u}) << c.name << ", point " << i;
  }
  out.layer = bench.Hash();
  out.carriedWidth = tool.CarriedWidth();
  for (int32_t y = 0; y < tool.CarriedHeight(); ++y)
    for (int32_t x = 0; x < tool.CarriedWidth(); ++x) out.carried.push_back(tool.CarriedCell(x, y));
  CanvasDirtyRows* rows = &bench.Canvas().GetDirtyRows();
  if (rows) {
    out.dirty = {rows->firstRow, rows->lastRow, rows->firstColumn, rows->lastColumn};
    if (const int32_t* starts = DirtyRowStarts(rows, kSide))
      for (int32_t y = 0; y < kSide; ++y) {
        out.dirty.push_back(starts[y]);
        out.dirty.push_back(rows->rowMaximum.GetData()[y]);
      }
  }
  for (int32_t index = 0; index < bench.BeforePaint().GetTileCount(); ++index)
    if (bench.BeforePaint().HasTile(index)) out.kept.push_back(index);
  return out;
}

bool SameCells(const std::vector<PaintCell>& a, const std::vector<PaintCell>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PaintCell)) == 0);
}

// The passes that take four cells at a time give what the cell-by-cell passes give: the layer,
// the carried patch, the dirty spans and the kept tiles, at every weight the pickup and the
// deposit meet, on plain and locked layers, under a mask, and in bands on 1, 2, 3 and 8
// workers, four or eight cells at a time.
TEST(SmudgeSmearPasses, MatchTheCellByCellPasses) {
  const Case cases[] = {
      {"carry 0.2", 24.0f, 0.2f, 1.0f, 1.0f, false, false, false},
      {"large head", 64.0f, 0.25f, 0.9f, 1.0f, false, false, false},
      {"carry 0: pickup copies", 24.0f, 0.0f, 1.0f, 0.6f, false, false, false},
      {"carry 1: no pickup after the first", 24.0f, 1.0f, 1.0f, 1.0f, false, false, false},
      {"carry 0.5", 18.0f, 0.5f, 0.5f, 0.5f, false, false, false},
      {"tiny pickup weight", 24.0f, 0.9999999f, 1.0f, 1.0f, false, false, false},
      {"tiny deposit weight", 24.0f, 0.3f, 1.0e-6f, 2.0e-6f, false, false, false},
      {"no strength", 24.0f, 0.3f, 0.0f, 0.0f, false, false, false},
      {"small head: whole weights", 9.0f, 0.2f, 1.0f, 1.0f, false, false, false},
      {"locked transparency", 20.0f, 0.2f, 1.0f, 1.0f, true, false, false},
      {"mask", 20.0f, 0.2f, 1.0f, 1.0f, false, true, false},
      {"real blending", 20.0f, 0.2f, 1.0f, 1.0f, false, false, true},
  };
  struct Run {
    bool threading;
    int32_t workers;
    bool pooled;
    bool wide;    // eight cells at a time where the processor allows
    bool widest;  // and sixteen
  };
  const Run runs[] = {{false, 1, false, true, true},   {false, 1, false, true, false},
                      {false, 1, false, false, false}, {true, 2, true, true, true},
                      {true, 3, true, false, false},   {true, 8, true, true, false},
                      {true, 8, true, true, true}};
  // The first two cases on every run; the rest inline, and in bands on 3 and 8 workers.
  int32_t k = 0;
  for (const Case& c : cases) {
    std::unique_ptr<RealBlendingOn> real;
    if (c.real) real = std::make_unique<RealBlendingOn>();
    const Stroke reference = Smear(c, true, false, 1, false);
    ASSERT_FALSE(reference.carried.empty()) << c.name;
    const bool every = k++ < 2;
    for (const Run& run : runs) {
      if (!every && (run.workers == 2 || (!run.threading && !run.wide))) continue;
      const Stroke fast =
          Smear(c, false, run.threading, run.workers, run.pooled, run.wide, run.widest);
      const std::string where = std::string(c.name) + ", workers " + std::to_string(run.workers) +
                                ", wide " + std::to_string(run.wide) + ", widest " +
                                std::to_string(run.widest);
      EXPECT_EQ(fast.layer, reference.layer) << where;
      EXPECT_TRUE(SameCells(fast.carried, reference.carried)) << where;
      EXPECT_EQ(fast.dirty, reference.dirty) << where;
      EXPECT_EQ(fast.kept, reference.kept) << where;
    }
  }
}

// A head wider than the columns worked out once per band: the columns' distances are worked
// out row by row in chunks, to the same cells.
TEST(SmudgeSmearPasses, BoxesWiderThanTheHoistedColumnsMatch) {
  auto smear = [](bool cellwise, int32_t workers) {
    ThreadingScope threads(workers > 1, workers);
    ToolBench bench(1200, 48);
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 1200; ++x)
        bench.PutCell(
            x, y,
            {0xFF000000u | static_cast<uint32_t>(x * 2654435761u >> 8),
             static_cast<uint16_t>(300 + ((x ^ y) & 1023)), 0x81, static_cast<uint8_t>(y)});
    CSmearPassProbe tool;
    tool.SetCanvas(&bench.View());
    tool.Set(1100.0f, 0.3f, 1.0f, 1.0f, cellwise, true, true, true);
    const uint64_t before = bench.Hash();
    EXPECT_EQ(tool.Move(&bench.Target(), 600.0f, 20.0f, true), kStatusOk);
    EXPECT_EQ(tool.Move(&bench.Target(), 602.5f, 21.0f, false), gCStatus{2u});
    EXPECT_NE(bench.Hash(), before);
    return bench.Hash();
  };
  const uint64_t reference = smear(true, 1);
  EXPECT_EQ(smear(false, 1), reference);
  EXPECT_EQ(smear(false, 3), reference);
}

// The stroke moves paint at all: a fixture or path that left the layer alone would make the
// comparison above hold for nothing.
TEST(SmudgeSmearPasses, TheStrokeMovesPaint) {
  ToolBench bench(kSide, kSide);
  PaintFixture(bench);
  const uint64_t untouched = bench.Hash();
  const Case c{"carry 0.2", 40.0f, 0.2f, 1.0f, 1.0f, false, false, false};
  EXPECT_NE(Smear(c, false, false, 1, false).layer, untouched);
  EXPECT_NE(Smear(c, true, false, 1, false).layer, untouched);
}

#if defined(__SSE2__)
// `count` opaque cells and their sources, the byte values x and y in every byte lane both ways
// round, the amounts from them across the whole range.
void BytePairCells(uint32_t x, uint32_t y, uint32_t count, PaintCell* d, PaintCell* s) {
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t a = (j & 1) != 0 ? y : x, b = (j & 1) != 0 ? x : y;
    d[j] = {0xFF000000u | a << 16 | b << 8 | (a ^ 0x5Au),
            static_cast<uint16_t>((j & 2) != 0 ? a * 257u : a << 8 | b), static_cast<uint8_t>(a),
            static_cast<uint8_t>(b)};
    s[j] = {0xFF000000u | b << 16 | a << 8 | (b ^ 0xA5u),
            static_cast<uint16_t>((j & 2) != 0 ? b * 257u : b << 8 | a), static_cast<uint8_t>(b),
            static_cast<uint8_t>(a)};
  }
}

// Four opaque cells mixed at once, each by its own weight, give each cell's own mix: every pair
// of byte values meets every weight's share in colour, surface and metallic, both ways round,
// and the amounts run over their range at each end.
TEST(SmudgeSmearPasses, OpaqueQuadsMatchTheCellByCellMix) {
  const float weights[] = {0.0f,  1.0e-6f, 0.001953125f, 0.2f,   0.5f,
                           0.75f, 0.998f,  0.99609375f,  0.9999f};
  constexpr int32_t kWeights = 9;
  for (int32_t first = 0; first < kWeights; ++first) {
    cellmix::AlphaMixWeight mix[4] = {cellmix::AlphaMixWeight(weights[first]),
                                      cellmix::AlphaMixWeight(weights[(first + 1) % kWeights]),
                                      cellmix::AlphaMixWeight(weights[(first + 2) % kWeights]),
                                      cellmix::AlphaMixWeight(weights[(first + 3) % kWeights])};
    const cellmix::QuadLanes lanes(
        _mm_setr_epi32(
            static_cast<int32_t>(mix[0].opaque256), static_cast<int32_t>(mix[1].opaque256),
            static_cast<int32_t>(mix[2].opaque256), static_cast<int32_t>(mix[3].opaque256)),
        _mm_setr_epi32(static_cast<int32_t>(mix[0].w256), static_cast<int32_t>(mix[1].w256),
                       static_cast<int32_t>(mix[2].w256), static_cast<int32_t>(mix[3].w256)));
    for (uint32_t x = 0; x < 256; ++x)
      for (uint32_t y = 0; y < 256; ++y) {
        PaintCell d[4], s[4];
        BytePairCells(x, y, 4, d, s);
        __m128i dv[2], sv[2], out[2];
        std::memcpy(dv, d, sizeof dv);
        std::memcpy(sv, s, sizeof sv);
        cellmix::MixedOpaqueQuad(dv[0], dv[1], sv[0], sv[1], lanes, &out[0], &out[1]);
        PaintCell got[4];
        std::memcpy(got, out, sizeof got);
        for (int32_t j = 0; j < 4; ++j)
          ASSERT_EQ(PaintCellBits(got[j]),
                    PaintCellBits(cellmix::MixedWithAlpha(d[j], s[j], mix[j], false)))
              << "weight " << weights[(first + j) % kWeights] << ", bytes " << x << " " << y
              << ", cell " << j;
      }
  }
}

// Eight opaque cells laid or picked up at once, by their own weights or by one, give each
// cell's own mix: every pair of byte values at each weight's share; and sixteen at once where
// the processor has the lanes. Where the processor lacks them the steps take nothing and the
// four-cell steps serve.
TEST(SmudgeSmearPasses, OpaqueEightsMatchTheCellByCellMix) {
  if (!smearwide::Available()) {
    PaintCell none[8] = {};
    const float w[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const int32_t shares[8] = {128, 128, 128, 128, 128, 128, 128, 128};
    for (const bool widest : {false, true}) {
      int32_t lo = 8, hi = -1;
      EXPECT_EQ(smearwide::DepositOpaque(none, none, w, shares, shares, 8, &lo, &hi, widest), 0);
      EXPECT_EQ(smearwide::PickUpOpaque(none, none, 8, 128, 128, widest), 0);
    }
    return;
  }
  const float weights[9] = {0.0f,  1.0e-6f, 0.001953125f, 0.2f,   0.5f,
                            0.75f, 0.998f,  0.99609375f,  0.9999f};
  struct Step {
    int32_t cells;
    bool widest;
  };
  std::vector<Step> steps = {{8, false}};
  if (smearwide::WidestAvailable()) steps.push_back({16, true});
  for (const Step& step : steps) {
    const int32_t n = step.cells;
    for (int32_t first = 0; first < 9; ++first) {
      float w[16];
      int32_t w256[16], opaque256[16];
      std::vector<cellmix::AlphaMixWeight> mix;
      for (int32_t j = 0; j < n; ++j) {
        w[j] = weights[(first + j) % 9];
        mix.emplace_back(w[j]);
        w256[j] = static_cast<int32_t>(mix.back().w256);
        opaque256[j] = static_cast<int32_t>(mix.back().opaque256);
      }
      for (uint32_t x = 0; x < 256; ++x)
        for (uint32_t y = 0; y < 256; ++y) {
          PaintCell d[16], s[16];
          BytePairCells(x, y, static_cast<uint32_t>(n), d, s);
          PaintCell laid[16], carried[16];
          std::copy_n(d, n, laid);
          std::copy_n(d, n, carried);
          int32_t lo = n, hi = -1;
          ASSERT_EQ(smearwide::DepositOpaque(laid, s, w, w256, opaque256, n, &lo, &hi, step.widest),
                    n);
          ASSERT_EQ(
              smearwide::PickUpOpaque(carried, s, n, mix[0].opaque256, mix[0].w256, step.widest),
              n);
          int32_t changedLo = n, changedHi = -1;
          for (int32_t j = 0; j < n; ++j) {
            const PaintCell want = cellmix::MixedWithAlpha(d[j], s[j], mix[j], false);
            ASSERT_EQ(PaintCellBits(laid[j]), PaintCellBits(want))
                << "weight " << w[j] << ", bytes " << x << " " << y << ", cell " << j << " of "
                << n;
            ASSERT_EQ(PaintCellBits(carried[j]),
                      PaintCellBits(cellmix::MixedWithAlpha(d[j], s[j], mix[0], false)))
                << "weight " << w[0] << ", bytes " << x << " " << y << ", cell " << j << " of "
                << n;
            if (PaintCellBits(want) != PaintCellBits(d[j])) {
              changedLo = std::min(changedLo, j);
              changedHi = std::max(changedHi, j);
            }
          }
          if (changedHi >= 0) {
            ASSERT_EQ(lo, changedLo);
            ASSERT_EQ(hi, changedHi);
          } else {
            ASSERT_EQ(hi, -1);
          }
        }
    }
  }
}

// Runs of 1 to 39 cells, eight or sixteen at a time: the last group short of the step is laid
// or picked up as one step, each cell its own mix, and the cells and weights past the run are
// neither read nor written (they hold translucent paint and NaN weights). A translucent cell
// in that group stops the step there, leaving its cells to the slower steps.
TEST(SmudgeSmearPasses, ShortRunsEndInOneStep) {
  if (!smearwide::Available()) GTEST_SKIP() << "no 256-bit lanes on this processor";
  constexpr int32_t kCells = 40;
  PaintCell d[kCells], s[kCells];
  BytePairCells(0x31, 0xE7, kCells, d, s);
  float weights[kCells];
  const float someWeights[] = {0.2f,   0.0f,  0.75f, 0.5f,   1.0e-6f, 0.998f, 0.4f, 0.1f,
                               0.001f, 0.33f, 0.6f,  0.125f, 0.9f,    0.05f,  0.45f};
  for (int32_t j = 0; j < kCells; ++j) {
    d[j].colour ^= (static_cast<uint32_t>(j) * 0x00091B2Du) & 0x00FFFFFFu;
    s[j].amount = static_cast<uint16_t>(s[j].amount + 977u * static_cast<uint32_t>(j));
    weights[j] = someWeights[j % 15];
  }
  for (const bool widest : {false, true})
    for (int32_t count = 1; count < kCells; ++count)
      for (const bool translucent : {false, true}) {
        const int32_t group = widest && smearwide::WidestAvailable() ? 16 : 8;
        const int32_t full = count - count % group;
        const std::string where = "count " + std::to_string(count) + ", group " +
                                  std::to_string(group) + ", translucent " +
                                  std::to_string(translucent);
        // The translucent cell sits in the last short group, where there is one.
        const int32_t stop = translucent && count > full ? full : count;
        PaintCell source[kCells];
        std::copy_n(s, kCells, source);
        if (translucent && count > full) source[count - 1].colour &= 0x80FFFFFFu;
        // Read, a translucent cell past the run would stop the step.
        for (int32_t j = count; j < kCells; ++j) source[j].colour &= 0x80FFFFFFu;
        float w[kCells];
        int32_t w256[kCells], opaque256[kCells];
        for (int32_t j = 0; j < kCells; ++j) {
          const cellmix::AlphaMixWeight mix(weights[j]);
          w[j] = j < count ? weights[j] : std::numeric_limits<float>::quiet_NaN();
          w256[j] = j < count ? static_cast<int32_t>(mix.w256) : 1000;
          opaque256[j] = j < count ? static_cast<int32_t>(mix.opaque256) : 1000;
        }
        const cellmix::AlphaMixWeight one(weights[0]);
        PaintCell laid[kCells], carried[kCells];
        std::copy_n(d, kCells, laid);
        std::copy_n(d, kCells, carried);
        int32_t lo = kCells, hi = -1;
        ASSERT_EQ(
            smearwide::DepositOpaque(laid, source, w, w256, opaque256, count, &lo, &hi, widest),
            stop)
            << where;
        ASSERT_EQ(smearwide::PickUpOpaque(carried, source, count, one.opaque256, one.w256, widest),
                  stop)
            << where;
        int32_t changedLo = kCells, changedHi = -1;
        for (int32_t j = 0; j < kCells; ++j) {
          const cellmix::AlphaMixWeight mix(weights[j]);
          const PaintCell wantLaid =
              j < stop ? cellmix::MixedWithAlpha(d[j], source[j], mix, false) : d[j];
          const PaintCell wantCarried =
              j < stop ? cellmix::MixedWithAlpha(d[j], source[j], one, false) : d[j];
          EXPECT_EQ(PaintCellBits(laid[j]), PaintCellBits(wantLaid)) << where << ", cell " << j;
          EXPECT_EQ(PaintCellBits(carried[j]), PaintCellBits(wantCarried))
              << where << ", cell " << j;
          if (PaintCellBits(wantLaid) != PaintCellBits(d[j])) {
            changedLo = std::min(changedLo, j);
            changedHi = std::max(changedHi, j);
          }
        }
        EXPECT_EQ(hi, changedHi) << where;
        if (changedHi >= 0) {
          EXPECT_EQ(lo, changedLo) << where;
        }
      }
}
#endif

}  // namespace smear51test
