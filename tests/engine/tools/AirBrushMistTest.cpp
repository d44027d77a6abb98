#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/tools/brushes/AirBrush.h"

namespace air49test {

// Profile, floor and hardened profile as an airbrush builds them for a hardness and spatter.
struct MistTables {
  std::vector<float> profile, hardened;
  float floor = 0.0f;
};

MistTables BuildMistTables(float hardness, float spatter) {
  CAirBrushNew brush;
  EXPECT_EQ(brush.Initialise(), kStatusOk);
  (void)brush.SetProperty(kPropSprayHardness, hardness);  // setting a field cannot fail
  (void)brush.SetProperty(kPropSpraySpatter, spatter);
  brush.ApplyModifiers();
  brush.PrepareSprayTables();
  const SprayTables* tables = GetSprayTables();
  MistTables out;
  if (!tables) return out;
  out.profile.assign(tables->profile, tables->profile + kSprayProfileSize);
  out.floor = tables->floor;
  const MistHardness curve(hardness);
  for (const float p : out.profile) out.hardened.push_back(curve.Apply(p - out.floor));
  return out;
}

// Coverage already in transit, the same on both maps: clear cells, partial and full ones.
void SeedTransit(CPaintCellMap& map, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; y += 3) {
    for (int32_t x = (y * 7) % 5; x < width; x += 5) {
      CTransitTile* tile = map.GetTransitTile(map.TileIndexOf(x, y), 0);
      ASSERT_NE(tile, nullptr);
      const uint16_t value = (x + y) % 4 == 0 ? 65535 : static_cast<uint16_t>((x * 131 + y) * 37);
      tile->coverage[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = value;
    }
  }
}

struct MistCase {
  const char* name;
  float radius, tilt, aim, hardness, spatter, amount, headX, headY;
  bool hardened, widenAll, seeded;
  int32_t left, right;  // the columns a row covers
};

// Every row of the map through both row kernels: the same coverage to the bit, the same tiles
// made, the same changed range per row.
void ExpectFastRowsMatch(const MistCase& c) {
  SCOPED_TRACE(c.name);
  constexpr int32_t kWidth = 300, kHeight = 270;  // tiles with odd tails on both axes
  const MistTables tables = BuildMistTables(c.hardness, c.spatter);
  ASSERT_EQ(tables.profile.size(), static_cast<size_t>(kSprayProfileSize));
  CPaintCellMap fast(kWidth, kHeight), slow(kWidth, kHeight);
  if (c.seeded) {
    SeedTransit(fast, kWidth, kHeight);
    SeedTransit(slow, kWidth, kHeight);
  }
  MistRowContext m;
  m.profile = tables.profile.data();
  m.floor = tables.floor;
  m.hardened = c.hardened ? tables.hardened.data() : nullptr;
  m.hardness = c.hardness;
  m.k = std::sqrt(39999.0f) / c.radius;
  m.tilt = c.tilt;
  m.sine = static_cast<float>(std::sin(c.aim));
  m.cosine = static_cast<float>(std::cos(c.aim));
  m.headX = c.headX, m.headY = c.headY;
  m.amount = c.amount;
  m.widenAll = c.widenAll;
  int32_t rowsReached = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    int32_t fastLo = 0x7FFFFFFF, fastHi = -1, slowLo = 0x7FFFFFFF, slowHi = -1;
    m.map = &fast;
    MistRowFast(m, y, c.left, c.right, &fastLo, &fastHi);
    m.map = &slow;
    MistRowReference(m, y, c.left, c.right, &slowLo, &slowHi);
    ASSERT_EQ(fastLo, slowLo) << "row " << y;
    ASSERT_EQ(fastHi, slowHi) << "row " << y;
    if (slowHi >= 0) ++rowsReached;
  }
  for (int32_t tile = 0; tile < slow.GetTileCount(); ++tile) {
    const CTransitTile* a = fast.GetTransitTile(tile, 1);
    const CTransitTile* b = slow.GetTransitTile(tile, 1);
    ASSERT_EQ(a != nullptr, b != nullptr) << "tile " << tile;
    if (!a) continue;
    for (int32_t i = 0; i < kPaintTileCells; ++i) {
      ASSERT_EQ(a->coverage[i], b->coverage[i]) << "tile " << tile << " cell " << i;
    }
  }
  // A case that reaches no row would hold the fast row to nothing.
  if (c.amount >= 1.0f && c.left < c.right) {
    EXPECT_GT(rowsReached, 0);
  }
}

TEST(AirBrushMistRows, FastRowsLayWhatTheMeasureLays) {
  const float pi = 3.14159265f;
  const MistCase cases[] = {
      // name, radius, tilt, aim, hardness, spatter, amount, head x, y, hardened, widen, seeded,
      // columns
      {"upright soft", 32.0f, 1.0f, 0.0f, 0.0f, 0.0f, 65535.0f, 150.5f, 130.5f, false, false, false,
       0, 300},
      {"upright half hard, table", 40.3f, 1.0f, 0.7f, 0.5f, 0.0f, 65535.0f, 127.3f, 128.9f, true,
       false, true, 0, 300},
      {"upright half hard, curve", 40.3f, 1.0f, 0.7f, 0.5f, 0.0f, 30000.0f, 127.3f, 128.9f, false,
       false, true, 0, 300},
      {"hard edge", 25.0f, 1.0f, 1.1f, 1.0f, 0.0f, 65535.0f, 64.0f, 200.0f, true, false, true, 0,
       300},
      {"tilted", 30.0f, 0.5f, 2.3f, 0.0f, 0.0f, 50000.0f, 140.0f, 120.0f, false, false, true, 0,
       300},
      {"tilted hard", 30.0f, 0.35f, 4.0f, 0.7f, 0.3f, 65535.0f, 200.7f, 90.2f, true, false, true, 0,
       300},
      {"nearly flat", 12.0f, kSprayTiltFloor, 0.25f * pi, 0.2f, 0.0f, 65535.0f, 150.0f, 135.0f,
       false, false, false, 0, 300},
      {"spatter half", 50.0f, 0.8f, 5.5f, 0.4f, 0.5f, 65535.0f, 128.0f, 128.0f, true, false, true,
       0, 300},
      {"small", 1.5f, 1.0f, 0.0f, 0.5f, 0.0f, 20000.0f, 128.0f, 127.5f, false, false, true, 0, 300},
      {"odd columns", 60.0f, 0.9f, 1.9f, 0.3f, 0.0f, 65535.0f, 130.0f, 140.0f, true, false, true, 5,
       283},
      {"narrow columns", 60.0f, 1.0f, 0.0f, 0.3f, 0.0f, 65535.0f, 130.0f, 140.0f, true, false, true,
       126, 131},
      {"head off the map", 90.0f, 0.6f, 3.0f, 0.5f, 0.0f, 65535.0f, -40.0f, 300.0f, false, false,
       true, 0, 300},
      {"clone widening", 20.0f, 1.0f, 0.5f, 0.95f, 0.0f, 100.0f, 100.0f, 100.0f, true, true, true,
       0, 300},
      {"faint", 40.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.6f, 128.0f, 128.0f, true, false, false, 0, 300},
      {"nothing to lay", 40.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.2f, 128.0f, 128.0f, true, false, true, 0,
       300},
      // Beyond any amount a step makes: the rows hand such lanes to the measure.
      {"over 16 bits", 35.0f, 1.0f, 0.0f, 1.0f, 0.0f, 90000.0f, 150.0f, 150.0f, true, false, true,
       0, 300},
      {"whole map", 200.0f, 0.7f, 0.9f, 0.5f, 0.0f, 65535.0f, 150.0f, 135.0f, true, false, true, 0,
       300},
  };
  for (const MistCase& c : cases) ExpectFastRowsMatch(c);
}

// What a stroke leaves before its finish: the layer with its coverage and the canvas's dirty
// rows.
struct BandedStroke {
  gCStatus status = kStatusOk;
  uint64_t hash = 0;
  std::vector<int32_t> dirty;  // per row: first and last column, then the bounds
};

BandedStroke PlayLargeSpray(bool threading, int32_t workers, bool masked, float hardness) {
  toolbench::ThreadingScope threads(threading, workers);
  toolbench::ToolBench bench(320, 300);
  if (masked) {
    bench.EnableMask();
    for (int32_t y = 0; y < 300; ++y) {
      for (int32_t x = (y * 3) % 7; x < 320; x += 7)
        bench.SetMask(x, y, y % 2 == 0 ? 0x4040 : 0xFFFF);  // partly painted or blocked
    }
  }
  CAirBrushNew brush;
  BandedStroke out;
  if (brush.Initialise() != kStatusOk) return out;
  brush.SetSize(1.9f);  // a mist of some 280 x 280 cells, shared out in bands
  (void)brush.SetProperty(kPropSprayHardness, hardness);  // setting a field cannot fail
  const std::vector<PenState> path =
      stamptest::StylusLine(110.0f, 120.0f, 9.0f, 5.0f, 12, 0.8f, 0.6f, 0.3f);
  out.status = stamptest::PlayToStrokeEnd(brush, bench, path, 3);
  out.hash = bench.Hash();
  CanvasDirtyRows* rows = bench.View().GetDirtyRows();
  for (int32_t y = 0; rows && y < 300; ++y) {
    out.dirty.push_back(rows->rowMinimum.GetData()[y]);
    out.dirty.push_back(rows->rowMaximum.GetData()[y]);
  }
  if (rows)
    out.dirty.insert(out.dirty.end(),
                     {rows->firstRow, rows->lastRow, rows->firstColumn, rows->lastColumn});
  return out;
}

TEST(AirBrushMistBands, LargeMistsComeOutTheSameInAnyNumberOfBands) {
  for (const bool masked : {false, true}) {
    for (const float hardness : {0.0f, 0.5f}) {
      SCOPED_TRACE(testing::Message() << (masked ? "masked" : "free") << ", hardness " << hardness);
      const BandedStroke alone = PlayLargeSpray(false, 1, masked, hardness);
      ASSERT_EQ(alone.status, kStatusOk);
      ASSERT_FALSE(alone.dirty.empty());
      for (const int32_t workers : {1, 2, 3, 8}) {
        const BandedStroke banded = PlayLargeSpray(true, workers, masked, hardness);
        ASSERT_EQ(banded.status, kStatusOk) << workers;
        EXPECT_EQ(banded.hash, alone.hash) << workers << " workers";
        EXPECT_EQ(banded.dirty, alone.dirty) << workers << " workers";
      }
    }
  }
}

TEST(AirBrushMistBands, BandsOnlyWhereEachPaysForItsWorker) {
  toolbench::ThreadingScope restore(true, 1);
  struct Case {
    bool threading;
    int32_t workers, rows, columns, bands;
  };
  const int32_t full = static_cast<int32_t>(kMistBandCells);
  const Case cases[] = {
      {true, 8, 16, 16, 1},       // a small dab stays on the calling thread
      {true, 8, 64, 64, 1},       //
      {true, 8, 256, 256, 2},     // two bands' worth
      {true, 8, 2 * full, 1, 2},  // tall and thin: cells decide, not rows
      {true, 8, 8, full, 2},      // wide and short: bands of at least 4 rows
      {true, 8, 7, full, 1},      //
      {true, 8, 1024, 1024, 8},   // never more than 8
      {true, 2, 1024, 1024, 5},   // nor more than 2 per worker and one
      {true, 1, 1024, 1024, 1},   // one worker: all here
      {false, 8, 1024, 1024, 1},  // threading off
      {true, 8, 0, 1024, 1},      // nothing
  };
  for (const Case& c : cases) {
    toolbench::ThreadingScope threads(c.threading, c.workers);
    EXPECT_EQ(MistBandCount(c.rows, c.columns), c.bands)
        << c.workers << " workers, " << c.rows << " x " << c.columns;
  }
}

}  // namespace air49test
