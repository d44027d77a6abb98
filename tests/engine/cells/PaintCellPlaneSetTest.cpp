#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CellTestSupport.h"
#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellNav.h"
#include "framework/core/gCMemFile.h"

namespace {

using SetBytes = std::vector<uint8_t>;

// Wide enough for a last tile column of 75 cells, which no vector width divides.
constexpr int32_t kSetWidth = 203;

// Random tiles, a flat block of runs, and cells left from an earlier picture in `under`.
void PaintForSet(CPaintCellMap* map, uint32_t seed) {
  Rng rng(seed);
  PaintRandomTiles(map, &rng, 2);
  const IRect block{20, 30, 150, 80};
  CPaintCellNav nav(map, &block);
  const PaintCell flat{0xFF336699u, 700, 0x41, 12};
  nav.Fill(&flat);
}

// Five planes back to back as the layer writer stores them; plane `rawPlane` is stored raw.
SetBytes WriteSet(CPaintCellMap* map, std::vector<CPaintCellMap::PlaneRecord>* records,
                  uint32_t rawPlane) {
  gCMemFile out;
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    uint32_t compressed = 0;
    (void)map->EstimatePlaneSize(nullptr, plane, &compressed);  // only the kind is wanted
    const uint64_t start = static_cast<uint64_t>(out.GetSize());
    EXPECT_EQ(map->WritePlane(&out, nullptr, plane, plane == rawPlane || !compressed ? 1u : 0u),
              kStatusOk);
    records->push_back({start, static_cast<uint64_t>(out.GetSize()) - start});
  }
  return SetBytes(out.GetData(), out.GetData() + out.GetSize());
}

struct SetResult {
  gCStatus status;
  std::vector<PaintCell> cells;
  std::vector<bool> tiles;
  IRect bounds;
};

SetResult ReadSet(const SetBytes& bytes, const std::vector<CPaintCellMap::PlaneRecord>& records,
                  bool together, uint32_t seedBefore) {
  CMemBlock block;
  EXPECT_NE(block.SetSize(bytes.size(), 0), 0u);
  std::memcpy(block.GetData(), bytes.data(), bytes.size());
  gCMemFile in(&block);
  CPaintCellMap map(kSetWidth, 100);
  if (seedBefore) PaintForSet(&map, seedBefore);
  SetResult r{kStatusOk, {}, {}, {}};
  const auto count = static_cast<uint32_t>(records.size());
  if (together) {
    r.status = map.ReadPlanes(&in, records.data(), count);
  } else {
    for (uint32_t i = 0; i < count && r.status == kStatusOk; ++i) {
      EXPECT_EQ(in.Seek(records[i].start), kStatusOk);
      r.status = map.ReadPlane(&in, i, records[i].size);
    }
  }
  r.bounds = map.GetBounds();
  for (int32_t i = 0; i < map.GetTileCount(); ++i) r.tiles.push_back(map.GetTile(i, 1) != nullptr);
  for (int32_t y = 0; y < r.bounds.bottom; ++y)
    for (int32_t x = 0; x < r.bounds.right; ++x) {
      const PaintCell* cell = map.PeekCell(x, y);
      r.cells.push_back(cell ? *cell : PaintCell{});
    }
  return r;
}

// Reading the planes together leaves what reading them one after the other leaves: the same
// status, cells and tiles, intact or damaged anywhere, into an empty or a painted map.
TEST(CellPlaneSet, ReadTogetherEqualsOneAfterAnother) {
  CPaintCellMap map(kSetWidth, 100);
  PaintForSet(&map, 3);
  std::vector<CPaintCellMap::PlaneRecord> records;
  const SetBytes good = WriteSet(&map, &records, kCellPlaneSurface);
  struct Case {
    const char* name;
    uint32_t plane;
    void (*spoil)(SetBytes*, std::vector<CPaintCellMap::PlaneRecord>*, uint32_t plane);
    gCStatus status;
  };
  const Case cases[] = {
      {"intact", 0, [](SetBytes*, std::vector<CPaintCellMap::PlaneRecord>*, uint32_t) {},
       kStatusOk},
      {"plane number", 2,
       [](SetBytes* b, std::vector<CPaintCellMap::PlaneRecord>* r, uint32_t p) {
         (*b)[(*r)[p].start + 8] = 7;
       },
       kStatusReadWrite},
      {"other size", 3,
       [](SetBytes* b, std::vector<CPaintCellMap::PlaneRecord>* r, uint32_t p) {
         (*b)[(*r)[p].start] = 150;
       },
       kStatusReadWrite},
      {"colour plane ends halfway", 0,
       [](SetBytes*, std::vector<CPaintCellMap::PlaneRecord>* r, uint32_t p) { (*r)[p].size /= 2; },
       kStatusReadWrite},
      {"wet plane ends halfway", 2,
       [](SetBytes*, std::vector<CPaintCellMap::PlaneRecord>* r, uint32_t p) {
         (*r)[p].size = (*r)[p].size * 2 / 3;
       },
       kStatusReadWrite},
      {"raw plane ends halfway", 3,
       [](SetBytes*, std::vector<CPaintCellMap::PlaneRecord>* r, uint32_t p) {
         (*r)[p].size = (*r)[p].size / 2 + 1;
       },
       kStatusReadWrite},
      {"oversized run mid-plane", 1,
       [](SetBytes* b, std::vector<CPaintCellMap::PlaneRecord>* r, uint32_t p) {
         // The first packet header after the middle of the payload.
         const uint64_t s = (*r)[p].start + kCellPlaneHeaderBytes;
         uint64_t at = s;
         for (int32_t x = 0, row = 0; row < 50 && at + 8 <= b->size();) {
           uint32_t h;
           std::memcpy(&h, b->data() + at, 4);
           const uint32_t n = h & 0x7FFFFFFFu;
           at += 4 + ((h >> 31) ? n * 2u : 2u);
           x += static_cast<int32_t>(n);
           if (x == kSetWidth) x = 0, ++row;
         }
         const uint32_t bad = kSetWidth + 1;
         std::memcpy(b->data() + at, &bad, 4);
       },
       kStatusReadWrite},
      {"metallic plane missing", 4,
       [](SetBytes*, std::vector<CPaintCellMap::PlaneRecord>* r, uint32_t) { r->pop_back(); },
       kStatusOk},
  };
  for (const Case& c : cases) {
    for (uint32_t before : {0u, 9u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", painted before " << before);
      SetBytes bytes = good;
      std::vector<CPaintCellMap::PlaneRecord> spoilt = records;
      c.spoil(&bytes, &spoilt, c.plane);
      const SetResult apart = ReadSet(bytes, spoilt, false, before);
      const SetResult together = ReadSet(bytes, spoilt, true, before);
      EXPECT_EQ(apart.status, c.status);
      EXPECT_EQ(together.status, apart.status);
      EXPECT_EQ(together.bounds, apart.bounds);
      EXPECT_EQ(together.tiles, apart.tiles);
      ASSERT_EQ(together.cells.size(), apart.cells.size());
      for (size_t i = 0; i < apart.cells.size(); ++i)
        ASSERT_EQ(together.cells[i], apart.cells[i]) << "cell " << i;
    }
  }
}

// A colour without alpha keeps its bytes only in tiles the colour plane itself finds or makes,
// even where a later plane made the tile rows above.
TEST(CellPlaneSet, TransparentColoursGoWhereTheColourPlaneFindsTiles) {
  CPaintCellMap map(300, 300);
  {
    CPaintCellNav nav(&map, nullptr);
    int32_t n;
    const struct {
      int32_t x, y;
      PaintCell cell;
    } cells[] = {
        {3, 5, {0, 300, 0, 0}},              // makes the first tile in the amount plane
        {0, 10, {0x00FFFFFFu, 0, 0, 0}},     // starts a transparent run of its row
        {128, 130, {0, 0, 0, 9}},            // the second tile, made by metallic
        {130, 140, {0x00123456u, 0, 0, 0}},  // a transparent literal
        {131, 140, {0x00654321u, 0, 0, 0}},
        {132, 140, {0x00FF00FFu, 0, 0, 0}},
        {140, 200, {0xFF102030u, 0, 0, 0}},  // the colour plane reaches that tile lower down
    };
    for (const auto& c : cells) *nav.Span(c.x, c.y, &n, true) = c.cell;
  }
  for (uint32_t rawPlane : {kCellPlaneColour, kCellPlaneCount}) {
    SCOPED_TRACE(rawPlane);
    std::vector<CPaintCellMap::PlaneRecord> records;
    const SetBytes bytes = WriteSet(&map, &records, rawPlane);
    const SetResult apart = ReadSet(bytes, records, false, 0);
    const SetResult together = ReadSet(bytes, records, true, 0);
    ASSERT_EQ(apart.status, kStatusOk);
    ASSERT_EQ(together.status, kStatusOk);
    EXPECT_EQ(together.tiles, apart.tiles);
    ASSERT_EQ(together.cells.size(), apart.cells.size());
    for (size_t i = 0; i < apart.cells.size(); ++i)
      ASSERT_EQ(together.cells[i], apart.cells[i]) << i % 300 << ", " << i / 300;
  }
}

// An intact set gives the cells written and leaves the stream where the last plane ends.
TEST(CellPlaneSet, IntactSetRoundTrips) {
  CPaintCellMap map(kSetWidth, 100);
  PaintForSet(&map, 4);
  std::vector<CPaintCellMap::PlaneRecord> records;
  SetBytes bytes = WriteSet(&map, &records, kCellPlaneAmount);
  bytes.push_back(0xAB);
  CMemBlock block;
  ASSERT_NE(block.SetSize(bytes.size(), 0), 0u);
  std::memcpy(block.GetData(), bytes.data(), bytes.size());
  gCMemFile in(&block);
  CPaintCellMap back;
  ASSERT_EQ(back.ReadPlanes(&in, records.data(), kCellPlaneCount), kStatusOk);
  uint64_t at = 0;
  ASSERT_EQ(in.GetPosition(&at), kStatusOk);
  EXPECT_EQ(at, bytes.size() - 1);
  ASSERT_EQ(back.GetBounds(), map.GetBounds());
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < kSetWidth; ++x) {
      const PaintCell* a = map.PeekCell(x, y);
      const PaintCell* b = back.PeekCell(x, y);
      ASSERT_EQ(a ? *a : PaintCell{}, b ? *b : PaintCell{}) << x << ", " << y;
    }
}

}  // namespace
