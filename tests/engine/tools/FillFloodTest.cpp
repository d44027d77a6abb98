/*
 * Checks the flood fill at two levels: the coverage one colour earns against a seed colour, and
 * the region a flood marks on a map. Pictures drawn as text become cells, FloodFillCoverage writes
 * its coverage into the target map's transit rows, and those are turned back into text or read as
 * exact values. The colour formulas are restated in wider arithmetic as a reference. The last test
 * fails the flood's allocations one after another and checks that nothing is left behind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/cells/PaintCellMap.h"
#include "engine/tools/brushes/FillFlood.h"
#include "engine/tools/detail/TransitStamp.h"
#include "support/ScopedAllocFailure.h"

namespace {

// A map drawn from rows of characters: '.' empty, '#' opaque black, 'r' opaque red, 'h' black
// at half alpha, 't' black at alpha 20.
void Draw(CPaintCellMap* map, const std::vector<std::string>& rows) {
  for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y) {
    for (int32_t x = 0; x < static_cast<int32_t>(rows[y].size()); ++x) {
      uint32_t colour = 0;
      switch (rows[y][x]) {
        case '#':
          colour = 0xFF000000u;
          break;
        case 'r':
          colour = 0xFFFF0000u;
          break;
        case 'h':
          colour = 0x80000000u;
          break;
        case 't':
          colour = 0x14000000u;
          break;
        default:
          // An empty cell asks for no tile, so a blank area may have none; readers of the map must
          // allow for a null cell.
          continue;
      }
      CPaintCellMap::CPaintCellTile* tile = map->GetTile(map->TileIndexOf(x, y), 0);
      ASSERT_NE(tile, nullptr);
      tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)].colour = colour;
    }
  }
}

// The coverage as rows: '.' none, '*' full, '+' partial.
std::vector<std::string> Coverage(CPaintCellMap* map, int32_t w, int32_t h) {
  std::vector<std::string> out;
  for (int32_t y = 0; y < h; ++y) {
    std::string row;
    for (int32_t x = 0; x < w; ++x) {
      const uint16_t* t = TransitRow(map, x, y, false);
      // A missing transit row counts as no coverage, the same as a stored 0.
      row += !t || *t == 0 ? '.' : (*t == 65535 ? '*' : '+');
    }
    out.push_back(row);
  }
  return out;
}

TEST(FillColourMatch, ExtremesAgainstWideReference) {
  // The reference in double, the formulas as stated, to show nothing wraps at 32 bits.
  auto reference = [](uint32_t c, uint32_t s, double t, bool soft) -> int64_t {
    // Tolerance is scaled to 0..65535 and rounded: 0.5 becomes 32768 and 1.0 becomes 65535.
    const int64_t ac = c >> 24, as = s >> 24, T = std::llround(t * 65535.0);
    if (as == 0) {
      if (ac == 0) return 65535;
      // Against a transparent seed only alpha counts, and reaching the tolerance already stops the
      // match. At T = 65535, alpha 255 gives 255 x 257 = 65535 and so 0, while alpha 1 gives 65535
      // - 257 = 65278 with soft edges.
      if (T <= ac * 257) return 0;
      return soft ? 65535 - static_cast<int64_t>(std::floor(ac * 16842495.0 / T)) : 65535;
    }
    if (ac == 0) return 0;
    double d = 0;
    for (int k = 0; k < 24; k += 8) {
      const double delta = double((c >> k) & 255) - double((s >> k) & 255);
      d += delta * delta;
    }
    // The limit is on squared distance. At tolerance 0.5 it is 49151, so grey 0x80 against black
    // (3 x 128 x 128 = 49152) just misses and 0x7F (48387) passes.
    if (d > std::llround(t * t * 3 * 65535)) return 0;
    if (!soft) return 65535;
    int64_t w = 65535;
    // With T at 0 only an exact colour gets this far, so full coverage is right and the division
    // by T is avoided.
    if (T != 0) {
      const double q = static_cast<double>(std::llround(std::sqrt(d * 21845)));
      w = 65535 - std::min<int64_t>(static_cast<int64_t>(std::floor(q * 65535 / T)), 65535);
    }
    // A cell fainter than its seed is covered in proportion: the same colour at alpha 128 against
    // 255 gives 65535 x 128 / 255 = 32896.
    return ac < as ? w * ac / as : w;
  };
  struct Case {
    uint32_t c, s;
    float t;
    bool soft;
  } const cases[] = {
      {0x00000000u, 0x00FFFFFFu, 0.0f, true}, {0x01000000u, 0x00000000u, 1.0f, true},
      {0xFF000000u, 0x00000000u, 1.0f, true}, {0xFF000000u, 0x00000000u, 1.0f, false},
      {0xFFFFFFFFu, 0xFF000000u, 1.0f, true}, {0xFFFFFFFFu, 0xFF000000u, 1.0f, false},
      {0x01FFFFFFu, 0xFF000000u, 1.0f, true}, {0xFF123456u, 0xFF123456u, 0.0f, false},
      {0x80123456u, 0xFF123456u, 0.0f, true}, {0xFF123457u, 0xFF123456u, 0.0f, true},
      {0xFF808080u, 0xFF000000u, 0.5f, true}, {0xFF7F7F7Fu, 0xFF000000u, 0.5f, true},
      {0x00000000u, 0xFF000000u, 1.0f, true}, {0xFEFFFFFFu, 0xFFFFFFFFu, 0.0001f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.c << " " << c.s << " " << c.t);
    EXPECT_EQ(static_cast<int64_t>(FillColourMatch(c.c, c.s, c.t, c.soft)),
              reference(c.c, c.s, c.t, c.soft));
  }
  // The full-range product that overflows 32 bits still gives a small coverage, not a wrap.
  EXPECT_EQ(FillColourMatch(0xFE000000u, 0x00000000u, 1.0f, true),
            65535u - 254u * 16842495u / 65535u);
}

struct FloodCase {
  const char* name;
  std::vector<std::string> picture;
  IPoint seed;
  float tolerance;
  bool soft;
  std::vector<std::string> expected;
};

TEST(FloodFillCoverage, RegionsTable) {
  const FloodCase cases[] = {
      {"corner-touching empty regions join",
       {"..##", "..##", "##..", "#..."},
       {0, 0},
       0.1f,
       false,
       {"**..", "**..", "..**", ".***"}},
      {"tolerance 0 takes exact colour only",
       {"rr#r", "r#rr", "rrrr", "####"},
       {0, 0},
       0.0f,
       false,
       {"**.*", "*.**", "****", "...."}},
      {"transparent seed stops at alpha reaching the tolerance",
       {"..t.", "..h.", "..t.", "...."},
       {0, 0},
       0.1f,
       false,
       {"****", "**.*", "****", "****"}},
      {"soft edges grade faint paint",
       {"..t.", "....", "....", "...."},
       {0, 0},
       0.1f,
       true,
       {"**+*", "****", "****", "****"}},
  };
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPaintCellMap map(4, 4);
    Draw(&map, c.picture);
    FloodFillRequest request;
    request.sample = &map;
    request.target = &map;
    request.seed = c.seed;
    // A seed on a cell with no tile reads as colour 0, the same as an empty cell.
    request.seedColour =
        map.PeekCell(c.seed.x, c.seed.y) ? map.PeekCell(c.seed.x, c.seed.y)->colour : 0;
    request.tolerance = c.tolerance;
    request.softEdges = c.soft;
    // Both rows start at the seed's own row, and the flood moves them outwards to the rows it
    // fills.
    int32_t top = c.seed.y, bottom = c.seed.y;
    ASSERT_EQ(FloodFillCoverage(request, &top, &bottom), 0);
    EXPECT_EQ(Coverage(&map, 4, 4), c.expected);
  }
}

TEST(FloodFillCoverage, SoftEdgeValues) {
  // Alpha 20 x 257 = 5140 under T = 6554: coverage 65535 - 20 x 16842495 / 6554.
  CPaintCellMap map(3, 1);
  Draw(&map, {".t."});
  // Tolerance, soft edges and seed colour stay at the request's defaults; the value expected
  // below, 65535 - 51396 = 14139, relies on them.
  FloodFillRequest request;
  request.sample = &map;
  request.target = &map;
  request.seed = {0, 0};
  int32_t top = 0, bottom = 0;
  ASSERT_EQ(FloodFillCoverage(request, &top, &bottom), 0);
  EXPECT_EQ(*TransitRow(&map, 1, 0, false), 65535 - 20 * 16842495 / 6554);
  // In a single row the only way here is through the partly covered cell, so partial coverage must
  // not stop the flood.
  EXPECT_EQ(*TransitRow(&map, 2, 0, false), 65535);
}

TEST(FloodFillCoverage, FilledRowsAndSampleMapApart) {
  // Matching on one map, coverage into another: the target's own paint does not stop it.
  CPaintCellMap sample(5, 6), target(5, 6);
  Draw(&sample, {".....", ".....", "#####", ".....", ".....", "....."});
  Draw(&target, {"#####", "#####", "#####", "#####", "#####", "#####"});
  FloodFillRequest request;
  request.sample = &sample;
  request.target = &target;
  request.seed = {2, 4};
  int32_t top = 4, bottom = 4;
  ASSERT_EQ(FloodFillCoverage(request, &top, &bottom), 0);
  // Both ends are inclusive: the wall in row 2 of the sample holds the flood to rows 3 to 5.
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 5);
  EXPECT_EQ(Coverage(&target, 5, 6),
            (std::vector<std::string>{".....", ".....", ".....", "*****", "*****", "*****"}));
}

TEST(FloodFillCoverage, FailedAllocationLeavesNoTransitTile) {
  // A spiral-free maze that needs many seeds; every failing allocation must end with 5 and no
  // transit tile, and the run with no failure fills.
  bool filled = false;
  int failures = 0;
  for (uint64_t nth = 1; nth < 64 && !filled; ++nth) {
    // A fresh map each round keeps a failed attempt from affecting the next. The first round that
    // succeeds ends the loop.
    CPaintCellMap map(260, 9);
    std::vector<std::string> rows(9, std::string(260, '.'));
    for (int32_t x = 1; x < 260; x += 2)
      rows[static_cast<size_t>(x % 8)][static_cast<size_t>(x)] = '#';
    Draw(&map, rows);
    FloodFillRequest request;
    request.sample = &map;
    request.target = &map;
    request.seed = {0, 0};
    int32_t top = 0, bottom = 0;
    gCStatus status;
    {
      // The failure is in force only inside these braces, so drawing the map and checking the
      // result allocate normally.
      ScopedAllocFailure failure(nth);
      status = FloodFillCoverage(request, &top, &bottom);
    }
    if (status == 0) {
      filled = true;
      EXPECT_TRUE(map.HasTransitTiles());
      // The corner farthest from the seed; row 8 holds no wall, since walls go in row x % 8.
      EXPECT_EQ(*TransitRow(&map, 259, 8, false), 65535);
    } else {
      ++failures;
      EXPECT_EQ(status, kStatusNoMemory) << nth;
      EXPECT_FALSE(map.HasTransitTiles()) << nth;
    }
  }
  EXPECT_TRUE(filled);
  // At least two different allocations must have failed, so the clean-up is tried at more than one
  // stage of the flood.
  EXPECT_GT(failures, 1);
}

}  // namespace
