#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "CellTestSupport.h"
#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellNav.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCMemFile.h"

namespace perf57test {

using Bytes = std::vector<uint8_t>;
using Records = std::vector<CPaintCellMap::PlaneRecord>;

// Random tiles, and packets that meet tile edges: a run over every column edge, literals over
// it, a transparent colour with red, green and blue in a tile other planes make lower down.
void PaintOverEdges(CPaintCellMap* map, uint32_t seed) {
  Rng rng(seed);
  PaintRandomTiles(map, &rng, 3);
  const IRect b = map->GetBounds();
  CPaintCellNav nav(map, nullptr);
  int32_t n;
  for (int32_t y : {0, 127, 128, 129, 255, 256, b.bottom - 1}) {
    if (y >= b.bottom) continue;
    for (int32_t x = 100; x < std::min(b.right, 300); ++x)
      *nav.Span(x, y, &n, true) = PaintCell{0xFF00AA00u, 50, 0x21, 3};
  }
  for (int32_t x = 120; x < std::min(b.right, 140); ++x)
    *nav.Span(x, std::min(5, b.bottom - 1), &n, true) =
        PaintCell{0xFF000000u | static_cast<uint32_t>(x) * 2654435761u >> 8,
                  static_cast<uint16_t>(x), static_cast<uint8_t>(x * 2), 0};
  if (b.bottom > 256 && b.right > 256) {
    // Tile (1, 1) made by the metallic plane above colours that have no alpha.
    const IRect tile{128, 128, 256, 256};
    CPaintCellNav clear(map, &tile);
    clear.Fill(nullptr);
    *nav.Span(130, 150, &n, true) = PaintCell{0, 0, 0, 9};
    // The row starts with them, so its run of colours without alpha carries their bytes.
    for (int32_t x = 0; x < 132; ++x) *nav.Span(x, 200, &n, true) = PaintCell{0x00ABCDEFu, 0, 0, 0};
  }
}

// The five planes back to back as the layer writer stores them; plane `raw` stored raw.
Bytes WritePlanes(CPaintCellMap* map, Records* records, uint32_t raw) {
  gCMemFile out;
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    uint32_t compressed = 0;
    (void)map->EstimatePlaneSize(nullptr, plane, &compressed);  // only the kind is wanted
    const auto start = static_cast<uint64_t>(out.GetSize());
    EXPECT_EQ(map->WritePlane(&out, nullptr, plane, plane == raw || !compressed ? 1u : 0u),
              kStatusOk);
    records->push_back({start, static_cast<uint64_t>(out.GetSize()) - start});
  }
  return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

struct Outcome {
  gCStatus status = kStatusOk;
  uint64_t end = 0;
  std::vector<bool> tiles;
  std::vector<PaintCell> cells;  // every cell of every tile, beyond the bounds too
};

// The planes read together (on `workers` workers), or each alone as the one-plane reader does.
Outcome ReadPlanes(const Bytes& bytes, const Records& records, bool together, int32_t workers) {
  CMemBlock block;
  EXPECT_NE(block.SetSize(bytes.size(), 0), 0u);
  std::memcpy(block.GetData(), bytes.data(), bytes.size());
  gCMemFile in(&block);
  CPaintCellMap map;
  Outcome out;
  WorkerJob::SetWorkerCount(workers);
  if (together) {
    out.status = map.ReadPlanes(&in, records.data(), static_cast<uint32_t>(records.size()));
  } else {
    for (uint32_t i = 0; i < records.size() && out.status == kStatusOk; ++i) {
      EXPECT_EQ(in.Seek(records[i].start), kStatusOk);
      out.status = map.ReadPlane(&in, i, records[i].size);
    }
  }
  WorkerJob::SetWorkerCount(1);
  EXPECT_EQ(in.GetPosition(&out.end), kStatusOk);
  for (int32_t i = 0; i < map.GetTileCount(); ++i) {
    const CPaintCellMap::CPaintCellTile* tile = map.GetTile(i, 1);
    out.tiles.push_back(tile != nullptr);
    if (tile) out.cells.insert(out.cells.end(), tile->cells, tile->cells + kPaintTileCells);
  }
  return out;
}

void ExpectSame(const Outcome& got, const Outcome& want) {
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.tiles, want.tiles);
  ASSERT_EQ(got.cells.size(), want.cells.size());
  for (size_t i = 0; i < want.cells.size(); ++i)
    ASSERT_EQ(got.cells[i], want.cells[i]) << "tile cell " << i;
}

// Read together in bands, on one worker or several, the planes leave every cell, tile, status
// and stream position that reading each plane alone leaves: sides that are and are not
// multiples of 128, several bands, raw and run-length planes.
TEST(CellPlaneBands, BandsEqualOnePlaneAtATime) {
  const struct {
    int32_t width, height;
    uint32_t raw;
  } cases[] = {
      {300, 290, kCellPlaneCount},   {257, 257, kCellPlaneCount},   {256, 256, kCellPlaneCount},
      {129, 300, kCellPlaneColour},  {1000, 131, kCellPlaneAmount}, {8, 600, kCellPlaneCount},
      {203, 385, kCellPlaneSurface},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " raw " << c.raw);
    CPaintCellMap map(c.width, c.height);
    PaintOverEdges(&map, static_cast<uint32_t>(c.width + c.height));
    Records records;
    const Bytes bytes = WritePlanes(&map, &records, c.raw);
    const Outcome alone = ReadPlanes(bytes, records, false, 1);
    ASSERT_EQ(alone.status, kStatusOk);
    EXPECT_EQ(alone.end, records.back().start + records.back().size);
    for (int32_t workers : {1, 4}) {
      SCOPED_TRACE(workers);
      const Outcome bands = ReadPlanes(bytes, records, true, workers);
      ExpectSame(bands, alone);
      EXPECT_EQ(bands.end, alone.end);
    }
    // What was painted comes back, and cells outside the map are empty.
    CMemBlock block;
    ASSERT_NE(block.SetSize(bytes.size(), 0), 0u);
    std::memcpy(block.GetData(), bytes.data(), bytes.size());
    gCMemFile in(&block);
    CPaintCellMap back;
    ASSERT_EQ(back.ReadPlanes(&in, records.data(), kCellPlaneCount), kStatusOk);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const PaintCell* a = map.PeekCell(x, y);
        const PaintCell* b = back.PeekCell(x, y);
        // A colour without alpha keeps its other bytes only where the colour plane has a tile.
        PaintCell want = a ? *a : PaintCell{}, got = b ? *b : PaintCell{};
        if ((want.colour >> 24) == 0) want.colour = got.colour = 0;
        ASSERT_EQ(got, want) << x << ", " << y;
      }
    for (int32_t i = 0; i < back.GetTileCount(); ++i) {
      const CPaintCellMap::CPaintCellTile* tile = back.GetTile(i, 1);
      if (!tile) continue;
      const IRect r = back.TileRect(i);
      for (int32_t k = 0; k < kPaintTileCells; ++k) {
        const bool outside =
            r.left + (k & kPaintTileMask) >= c.width || r.top + (k >> kPaintTileShift) >= c.height;
        if (outside) {
          ASSERT_EQ(tile->cells[k], PaintCell{}) << "tile " << i << " cell " << k;
        }
      }
    }
  }
}

// Damage in a later band, in any plane, is answered as the one-plane reader answers it: 16,
// with the rows before the damage kept alike.
TEST(CellPlaneBands, DamageInALaterBandKeepsTheOnePlaneAnswer) {
  CPaintCellMap map(300, 290);
  PaintOverEdges(&map, 11);
  Records records;
  const Bytes good = WritePlanes(&map, &records, kCellPlaneCount);
  // The byte offset of row `row`'s first packet header in run-length plane `plane`.
  auto rowStart = [&](uint32_t plane, int32_t row) {
    uint64_t at = records[plane].start + kCellPlaneHeaderBytes;
    const uint32_t e = CellPlaneValueBytes(plane);
    for (int32_t y = 0, x = 0; y < row;) {
      uint32_t h;
      std::memcpy(&h, good.data() + at, 4);
      const uint32_t n = h & 0x7FFFFFFFu;
      at += 4 + ((h >> 31) ? n * e : e);
      x += static_cast<int32_t>(n);
      if (x >= 300) x = 0, ++y;
    }
    return at;
  };
  struct Case {
    const char* name;
    uint32_t plane;
    int32_t row;
    uint32_t header;  // written over the row's first packet header; 0 keeps the bytes
    bool cut;         // the plane's record ends at that row instead
  };
  const Case cases[] = {
      {"run past its row", kCellPlaneColour, 200, 301, false},
      {"literal past its row", kCellPlaneAmount, 140, 0x80000000u | 400, false},
      {"run past the plane", kCellPlaneMetallic, 289, 0x7FFFFFFFu, false},
      {"colour plane ends", kCellPlaneColour, 260, 0, true},
      {"wet plane ends", kCellPlaneWet, 130, 0, true},
      {"metallic plane ends", kCellPlaneMetallic, 200, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    Records cut = records;
    const uint64_t at = rowStart(c.plane, c.row);
    if (c.cut) {
      cut[c.plane].size = at + 2 - cut[c.plane].start;
    } else {
      std::memcpy(bytes.data() + at, &c.header, 4);
    }
    const Outcome alone = ReadPlanes(bytes, cut, false, 1);
    EXPECT_EQ(alone.status, kStatusReadWrite);
    ExpectSame(ReadPlanes(bytes, cut, true, 4), alone);
  }
}

// Packet headers of zero cells store nothing and are read past alike.
TEST(CellPlaneBands, EmptyPacketsAreReadPast) {
  CPaintCellMap map(140, 140);
  PaintOverEdges(&map, 5);
  Records records;
  Bytes bytes = WritePlanes(&map, &records, kCellPlaneCount);
  // Two empty packets (a run of 0, a literal of 0) before row 0 of the amount plane.
  const uint64_t at = records[kCellPlaneAmount].start + kCellPlaneHeaderBytes;
  const uint8_t empties[] = {0, 0, 0, 0, 0x7B, 0, 0, 0, 0, 0x80};
  bytes.insert(bytes.begin() + static_cast<int64_t>(at), empties, empties + sizeof empties);
  records[kCellPlaneAmount].size += sizeof empties;
  for (uint32_t i = kCellPlaneAmount + 1; i < kCellPlaneCount; ++i)
    records[i].start += sizeof empties;
  const Outcome alone = ReadPlanes(bytes, records, false, 1);
  ASSERT_EQ(alone.status, kStatusOk);
  ExpectSame(ReadPlanes(bytes, records, true, 4), alone);
}

}  // namespace perf57test
