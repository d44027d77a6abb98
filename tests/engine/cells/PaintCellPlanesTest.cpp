#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CellTestSupport.h"
#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellNav.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/ScopedAllocFailure.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes StreamBytes(gCMemFile* f) {
  const auto n = static_cast<size_t>(f->GetSize());
  return Bytes(f->GetData(), f->GetData() + n);
}

// One plane's payload as the layer writer stores it: estimate, then write.
Bytes WritePlaneBytes(CPaintCellMap* map, CImNav16* mask, uint32_t plane, int forceRaw = -1) {
  uint32_t compressed = 0;
  const int64_t estimate = map->EstimatePlaneSize(mask, plane, &compressed);
  const uint32_t raw = forceRaw >= 0 ? static_cast<uint32_t>(forceRaw) : (compressed ? 0u : 1u);
  gCMemFile out;
  EXPECT_EQ(map->WritePlane(&out, mask, plane, raw), kStatusOk);
  Bytes bytes = StreamBytes(&out);
  if (forceRaw < 0) {
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), estimate) << "plane " << plane;
  }
  return bytes;
}

gCStatus ReadPlaneBytes(CPaintCellMap* map, const Bytes& bytes, uint32_t plane,
                        uint64_t recordSize = 0) {
  CMemBlock block;
  if (!bytes.empty() && block.SetSize(bytes.size(), 0) == 0) return kStatusNoMemory;
  if (!bytes.empty()) std::memcpy(block.GetData(), bytes.data(), bytes.size());
  gCMemFile in(&block);
  return map->ReadPlane(&in, plane, recordSize ? recordSize : bytes.size());
}

uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
void SetU32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    (*b)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Random tiles, a flat block (runs) and a row of alternating wet cells.
void PaintMixed(CPaintCellMap* map, uint32_t seed) {
  Rng rng(seed);
  PaintRandomTiles(map, &rng, 3);
  const IRect block{10, 10, std::min(map->GetBounds().right, 90),
                    std::min(map->GetBounds().bottom, 60)};
  CPaintCellNav nav(map, &block);
  const PaintCell flat{0xFF336699u, 700, 0x41, 12};
  nav.Fill(&flat);
  for (int32_t x = 0; x < nav.GetWidth(); x += 2) {
    int32_t n;
    nav.Span(x, 3, &n, true)->surface = 0x20;
  }
}

std::vector<PaintCell> AllCells(CPaintCellMap* map) {
  std::vector<PaintCell> out;
  const IRect b = map->GetBounds();
  for (int32_t y = 0; y < b.bottom; ++y)
    for (int32_t x = 0; x < b.right; ++x) out.push_back(Peek(map, x, y));
  return out;
}

TEST(CellPlanes, RandomMapsRoundTripRawAndRunLength) {
  struct Case {
    int32_t w, h;
    int forceRaw;
  };
  for (const Case& c : {Case{300, 200, -1}, Case{300, 200, 1}, Case{300, 200, 0}, Case{129, 9, -1},
                        Case{5, 3, 1}, Case{1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " raw " << c.forceRaw);
    CPaintCellMap map(c.w, c.h), back;
    PaintMixed(&map, static_cast<uint32_t>(c.w * 7 + c.forceRaw));
    for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
      const Bytes bytes = WritePlaneBytes(&map, nullptr, plane, c.w < 8 ? 1 : c.forceRaw);
      ASSERT_EQ(ReadPlaneBytes(&back, bytes, plane), kStatusOk) << plane;
    }
    EXPECT_EQ(AllCells(&back), AllCells(&map));
  }
}

// The run-length rows of one plane built cell by cell with the shared run finder, the way the
// packets are defined, from the cells as the plane stores them.
Bytes ReferenceRows(CPaintCellMap* map, uint32_t plane) {
  const IRect b = map->GetBounds();
  const uint32_t e = CellPlaneValueBytes(plane);
  Bytes out;
  auto put = [&](uint32_t v, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(b.right), 4), put(static_cast<uint32_t>(b.bottom), 4);
  put(plane, 4), put(1, 4);
  std::vector<uint32_t> row(static_cast<size_t>(b.right));
  auto stored = [&](uint32_t v) { return plane == kCellPlaneWet && v ? 0xFFFFu : v; };
  for (int32_t y = 0; y < b.bottom; ++y) {
    for (int32_t x = 0; x < b.right; ++x) {
      const PaintCell c = Peek(map, x, y);
      const uint32_t fields[] = {c.colour, c.amount, c.surface & 1u, c.surface & 254u, c.metallic};
      row[static_cast<size_t>(x)] = fields[plane];
    }
    for (int32_t x = 0; x < b.right;) {
      const int32_t r = CountPlaneRun(row.data(), x, b.right, plane);
      if (r >= 2) {
        put(static_cast<uint32_t>(r), 4), put(stored(row[static_cast<size_t>(x)]), e);
        x += r;
        continue;
      }
      const int32_t n = CountPlaneLiterals(row.data(), x, b.right, plane);
      put(static_cast<uint32_t>(n) | 0x80000000u, 4);
      for (int32_t i = 0; i < n; ++i) put(stored(row[static_cast<size_t>(x + i)]), e);
      x += n;
    }
  }
  return out;
}

TEST(CellPlanes, RunLengthRowsMatchTheRunFinder) {
  // Runs of 1, 2, 3 and longer in every field, across tile borders and beside missing tiles,
  // with transparent colours that differ only in red, green and blue.
  struct Case {
    int32_t w, h;
  };
  for (const Case& c : {Case{300, 20}, Case{129, 11}, Case{64, 64}, Case{200, 9}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    CPaintCellMap map(c.w, c.h);
    Rng rng(static_cast<uint32_t>(c.w + c.h));
    {
      CPaintCellNav nav(&map, nullptr);
      for (int32_t y = 0; y < c.h; ++y) {
        PaintCell cell{};
        for (int32_t x = 0, left = 0; x < c.w; ++x, --left) {
          if (left <= 0) {
            const uint32_t r = rng();
            left = static_cast<int32_t>(r % 4 == 0 ? 5 + r % 40 : 1 + r % 3);
            const uint32_t pick = rng();
            cell = PaintCell{(pick & 4 ? 0xFF000000u : 0u) | (pick & 3) * 0x10101u,
                             static_cast<uint16_t>(pick >> 8 & 3),
                             static_cast<uint8_t>(pick >> 12 & 7),
                             static_cast<uint8_t>(pick >> 16 & 1)};
          }
          // Whole stretches of the right part of wide maps stay without tiles.
          if (x >= 256) continue;
          int32_t n;
          nav.Span(x, y, &n, true)[0] = cell;
        }
      }
    }
    for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
      SCOPED_TRACE(plane);
      const Bytes expected = ReferenceRows(&map, plane);
      const Bytes written = WritePlaneBytes(&map, nullptr, plane, 0);
      EXPECT_EQ(written, expected);
      uint32_t compressed = 0;
      const int64_t estimate = map.EstimatePlaneSize(nullptr, plane, &compressed);
      // Run-length rows are chosen exactly when they come in 10 bytes under raw ones.
      const auto size = static_cast<int64_t>(expected.size());
      const int64_t raw = int64_t{c.w} * c.h * CellPlaneValueBytes(plane);
      EXPECT_EQ(compressed != 0, size < raw - 10);
      EXPECT_EQ(estimate, compressed ? size : raw + 16);
    }
  }
}

TEST(CellPlanes, WritesUseTheEstimateOnlyForItsOwnPlaneAndMask) {
  CPaintCellMap map(300, 40);
  PaintMixed(&map, 21);
  CImage16 image(300, 40);
  const IRect maskRect{20, 5, 280, 35};
  CImNav16 mask(&image, &maskRect);
  ASSERT_TRUE(mask.IsLocked());
  auto write = [&](CImNav16* m, uint32_t plane) {
    gCMemFile out;
    EXPECT_EQ(map.WritePlane(&out, m, plane, 0), kStatusOk);
    return StreamBytes(&out);
  };
  uint32_t compressed = 0;
  // An estimate of the colours, then a write of the amounts: the amounts' own rows.
  ASSERT_GT(map.EstimatePlaneSize(nullptr, kCellPlaneColour, &compressed), 0);
  ASSERT_EQ(compressed, 1u);
  EXPECT_EQ(write(nullptr, kCellPlaneAmount), ReferenceRows(&map, kCellPlaneAmount));
  // An estimate without the mask, then a write through it: the masked rectangle.
  ASSERT_GT(map.EstimatePlaneSize(nullptr, kCellPlaneColour, &compressed), 0);
  const Bytes masked = write(&mask, kCellPlaneColour);
  EXPECT_EQ(U32(masked, 0), 260u);
  EXPECT_EQ(U32(masked, 4), 30u);
  // A write without an estimate before it, and one after a write, encode the cells anew.
  const Bytes expected = ReferenceRows(&map, kCellPlaneColour);
  EXPECT_EQ(write(nullptr, kCellPlaneColour), expected);
  ASSERT_GT(map.EstimatePlaneSize(nullptr, kCellPlaneColour, &compressed), 0);
  EXPECT_EQ(write(nullptr, kCellPlaneColour), expected);
  EXPECT_EQ(write(nullptr, kCellPlaneColour), expected);
}

TEST(CellPlanes, AWriteAfterItsEstimateKeepsTheSizeGivenWhenCellsChange) {
  CPaintCellMap map(200, 30);
  PaintMixed(&map, 22);
  const Bytes before = ReferenceRows(&map, kCellPlaneColour);
  uint32_t compressed = 0;
  const int64_t estimate = map.EstimatePlaneSize(nullptr, kCellPlaneColour, &compressed);
  ASSERT_EQ(compressed, 1u);
  {
    // A wash over the cells between the two calls: the record header already holds the size.
    CPaintCellNav nav(&map, nullptr);
    const PaintCell wash{0xFF102030u, 5, 0, 0};
    nav.Fill(&wash);
  }
  gCMemFile out;
  ASSERT_EQ(map.WritePlane(&out, nullptr, kCellPlaneColour, 0), kStatusOk);
  EXPECT_EQ(static_cast<int64_t>(out.GetSize()), estimate);
  EXPECT_EQ(StreamBytes(&out), before);
}

TEST(CellPlanes, AnEstimateShortOfMemoryStillGivesTheBytesWritten) {
  CPaintCellMap map(300, 60);
  PaintMixed(&map, 23);
  const std::vector<PaintCell> cells = AllCells(&map);
  // Every allocation of the estimate fails in turn, and all after it: the estimate falls back on
  // counting, or on raw rows, and the write that follows matches it.
  for (uint64_t nth = 1; nth <= 4; ++nth) {
    SCOPED_TRACE(nth);
    CPaintCellMap back;
    for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
      uint32_t compressed = 0;
      int64_t estimate = 0;
      {
        ScopedAllocFailure fail(nth, true);
        estimate = map.EstimatePlaneSize(nullptr, plane, &compressed);
      }
      gCMemFile out;
      ASSERT_EQ(map.WritePlane(&out, nullptr, plane, compressed ? 0u : 1u), kStatusOk);
      ASSERT_EQ(static_cast<int64_t>(out.GetSize()), estimate) << plane;
      if (compressed) {
        EXPECT_EQ(StreamBytes(&out), ReferenceRows(&map, plane));
      }
      ASSERT_EQ(ReadPlaneBytes(&back, StreamBytes(&out), plane), kStatusOk);
    }
    EXPECT_EQ(AllCells(&back), cells);
  }
}

TEST(CellPlanes, MaskedPlanesScaleAlphaAndClipToTheMap) {
  CPaintCellMap map(200, 150);
  PaintMixed(&map, 77);
  // A mask reaching past the map's right and bottom edges: only the part inside is written.
  CImage16 image(260, 200);
  {
    CImNav16 all(&image);
    Rng rng(3);
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 260; ++x) all.Row(y)[x] = static_cast<uint16_t>(rng());
  }
  const IRect maskRect{40, 30, 260, 200};
  CImNav16 mask(&image, &maskRect);
  ASSERT_TRUE(mask.IsLocked());
  CPaintCellMap back;
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    const Bytes bytes = WritePlaneBytes(&map, &mask, plane);
    EXPECT_EQ(U32(bytes, 0), 160u);
    EXPECT_EQ(U32(bytes, 4), 120u);
    ASSERT_EQ(ReadPlaneBytes(&back, bytes, plane), kStatusOk);
  }
  for (int32_t y = 0; y < 120; y += 3)
    for (int32_t x = 0; x < 160; x += 2) {
      PaintCell expected = Peek(&map, 40 + x, 30 + y);
      const uint64_t keep = 256u - (mask.Row(y)[x] >> 8);
      expected.colour = (expected.colour & 0x00FFFFFFu) |
                        static_cast<uint32_t>((keep * (expected.colour >> 8)) >> 24) << 24;
      const PaintCell got = Peek(&back, x, y);
      if ((expected.colour >> 24) == 0) {
        // Transparent colours share runs: only the alpha is kept.
        EXPECT_EQ(got.colour >> 24, 0u);
        expected.colour = got.colour;
      }
      ASSERT_EQ(got, expected) << x << "," << y;
    }
}

TEST(CellPlanes, KnownVectors) {
  // An empty 100 x 100 colour plane: one run of 100 transparent colours a row.
  CPaintCellMap empty(100, 100);
  const Bytes plane0 = WritePlaneBytes(&empty, nullptr, kCellPlaneColour);
  ASSERT_EQ(plane0.size(), 816u);
  EXPECT_EQ(U32(plane0, 12), 1u);
  EXPECT_EQ(U32(plane0, 16), 100u);
  CPaintCellMap back;
  ASSERT_EQ(ReadPlaneBytes(&back, plane0, 0), kStatusOk);
  EXPECT_FALSE(back.HasTile(0));

  // A plane number past the five: sized as raw 4-byte values, and refused by the writer before
  // anything reaches the stream.
  uint32_t compressed = 1;
  EXPECT_EQ(empty.EstimatePlaneSize(nullptr, kCellPlaneCount, &compressed), 100 * 100 * 4 + 16);
  EXPECT_EQ(compressed, 0u);
  gCMemFile unknown;
  EXPECT_EQ(empty.WritePlane(&unknown, nullptr, kCellPlaneCount, 1), kStatusBadParameter);
  EXPECT_EQ(unknown.GetSize(), 0u);

  const uint32_t abccd[] = {1, 2, 3, 3, 4};
  EXPECT_EQ(CountPlaneLiterals(abccd, 0, 5, kCellPlaneAmount), 3);
  EXPECT_EQ(CountPlaneRun(abccd, 2, 5, kCellPlaneAmount), 2);
  EXPECT_EQ(CountPlaneRun(abccd, 4, 5, kCellPlaneAmount), 1);
  const uint32_t clear[] = {0x00FF0000u, 0x0000FF00u, 0x01000000u};
  EXPECT_EQ(CountPlaneRun(clear, 0, 3, kCellPlaneColour), 2);
  EXPECT_EQ(CountPlaneRun(clear, 0, 3, kCellPlaneAmount), 1);
  const uint32_t distinct[] = {5, 6, 7, 8};
  EXPECT_EQ(CountPlaneLiterals(distinct, 0, 4, kCellPlaneMetallic), 4);
}

// Empty maps, whose rows are one run each: a side below 9 is written raw whatever the runs
// would save (width x height x value bytes + 16); from 9 on each row is one run packet, 4
// bytes and one value, after the 16-byte header.
TEST(CellPlanes, SidesBelowNineAreWrittenRaw) {
  const struct {
    int32_t w, h;
    uint32_t plane;
    int64_t size;
    uint32_t compressed;
  } rows[] = {
      {8, 8, kCellPlaneColour, 8 * 8 * 4 + 16, 0},   {9, 9, kCellPlaneColour, 16 + 9 * 8, 1},
      {8, 20, kCellPlaneAmount, 8 * 20 * 2 + 16, 0}, {20, 8, kCellPlaneSurface, 20 * 8 + 16, 0},
      {9, 9, kCellPlaneAmount, 16 + 9 * 6, 1},       {9, 9, kCellPlaneSurface, 16 + 9 * 5, 1},
      {8, 8, kCellPlaneMetallic, 8 * 8 + 16, 0},
  };
  for (const auto& row : rows) {
    CPaintCellMap map(row.w, row.h);
    uint32_t compressed = 7;
    EXPECT_EQ(map.EstimatePlaneSize(nullptr, row.plane, &compressed), row.size)
        << row.w << " x " << row.h << " plane " << row.plane;
    EXPECT_EQ(compressed, row.compressed) << row.w << " x " << row.h << " plane " << row.plane;
  }
  // An 8 x 8 layer with paint goes out raw and comes back whole.
  CPaintCellMap small(8, 8);
  const IRect inside{2, 3, 7, 8};
  CPaintCellNav nav(&small, &inside);
  const PaintCell paint{0xFF336699u, 700, 0x41, 12};
  nav.Fill(&paint);
  CPaintCellMap back(8, 8);
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    const Bytes bytes = WritePlaneBytes(&small, nullptr, plane);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(U32(bytes, 12), 0u) << "plane " << plane;
    ASSERT_EQ(ReadPlaneBytes(&back, bytes, plane), kStatusOk) << "plane " << plane;
  }
  EXPECT_EQ(AllCells(&back), AllCells(&small));
}

TEST(CellPlanes, WetFlagFormsAndRowsOfDistinctValues) {
  CPaintCellMap map(20, 20);
  {
    CPaintCellNav nav(&map, nullptr);
    const PaintCell wet{0xFF000000u, 0, 0x01, 0};
    nav.Fill(&wet);
    int32_t n;
    PaintCell* row = nav.Span(0, 0, &n, true);
    for (int32_t x = 0; x < 20; ++x) row[x].amount = static_cast<uint16_t>(x + 1);
  }
  const Bytes raw = WritePlaneBytes(&map, nullptr, kCellPlaneWet, 1);
  EXPECT_EQ(raw[16], 0xFF);
  EXPECT_EQ(raw[17], 0x0F);
  const Bytes runs = WritePlaneBytes(&map, nullptr, kCellPlaneWet, 0);
  EXPECT_EQ(U32(runs, 16), 20u);
  EXPECT_EQ(runs[20], 0xFF);
  EXPECT_EQ(runs[21], 0xFF);
  for (const Bytes* bytes : {&raw, &runs}) {
    CPaintCellMap back(20, 20);
    ASSERT_EQ(ReadPlaneBytes(&back, *bytes, kCellPlaneWet), kStatusOk);
    EXPECT_EQ(Peek(&back, 7, 7).surface, 1);
  }
  // The first row's amounts all differ: one literal packet of 20 values.
  const Bytes amounts = WritePlaneBytes(&map, nullptr, kCellPlaneAmount, 0);
  EXPECT_EQ(U32(amounts, 16), 0x80000014u);
  EXPECT_EQ(U32(amounts, 16 + 4 + 40), 20u);  // the second row: one run of 0
}

TEST(CellPlanes, EmptyPacketsStoreNothing) {
  // Hand-made: each row a run header 0, a literal header of length 0, then a run of 9.
  Bytes bytes(16);
  SetU32(&bytes, 0, 9);
  SetU32(&bytes, 4, 9);
  SetU32(&bytes, 8, kCellPlaneMetallic);
  SetU32(&bytes, 12, 1);
  for (int row = 0; row < 9; ++row) {
    const size_t at = bytes.size();
    bytes.resize(at + 4 + 1 + 4 + 4 + 1);
    SetU32(&bytes, at, 0);  // run of 0, value 0xAB
    bytes[at + 4] = 0xAB;
    SetU32(&bytes, at + 5, 0x80000000u);  // literal of 0
    SetU32(&bytes, at + 9, 9);            // run of 9, value 0x11
    bytes[at + 13] = 0x11;
  }
  CPaintCellMap map(9, 9);
  ASSERT_EQ(ReadPlaneBytes(&map, bytes, kCellPlaneMetallic), kStatusOk);
  EXPECT_EQ(Peek(&map, 8, 8).metallic, 0x11);
}

TEST(CellPlanes, DamageGivesSixteen) {
  CPaintCellMap map(64, 40);
  PaintMixed(&map, 5);
  const Bytes good = WritePlaneBytes(&map, nullptr, kCellPlaneColour);
  ASSERT_EQ(U32(good, 12), 1u);
  struct Case {
    const char* name;
    void (*spoil)(Bytes*);
  };
  const Case cases[] = {
      {"plane number", [](Bytes* b) { SetU32(b, 8, 1); }},
      {"compressed flag 2", [](Bytes* b) { SetU32(b, 12, 2); }},
      {"oversized run", [](Bytes* b) { SetU32(b, 16, 65); }},
      {"literal past the row", [](Bytes* b) { SetU32(b, 16, 0x80000041u); }},
      {"short plane", [](Bytes* b) { b->erase(b->end() - 30, b->end()); }},
      {"header only", [](Bytes* b) { b->erase(b->begin() + 16, b->end()); }},
      {"side 40000", [](Bytes* b) { SetU32(b, 0, 40000); }},
      {"side 0", [](Bytes* b) { SetU32(b, 4, 0); }},
      {"7 x 7 run-length", [](Bytes* b) { SetU32(b, 0, 7), SetU32(b, 4, 7); }},
      {"more rows than bytes", [](Bytes* b) { SetU32(b, 4, 30000); }},
      {"raw rows past the record", [](Bytes* b) { SetU32(b, 12, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    c.spoil(&bytes);
    CPaintCellMap back;
    EXPECT_EQ(ReadPlaneBytes(&back, bytes, kCellPlaneColour), kStatusReadWrite);
  }
  // A later plane of another size than the first is refused before the cells are dropped.
  CPaintCellMap back;
  ASSERT_EQ(ReadPlaneBytes(&back, good, kCellPlaneColour), kStatusOk);
  CPaintCellMap other(70, 40);
  const Bytes amounts = WritePlaneBytes(&other, nullptr, kCellPlaneAmount);
  EXPECT_EQ(ReadPlaneBytes(&back, amounts, kCellPlaneAmount), kStatusReadWrite);
  EXPECT_EQ(back.GetBounds(), map.GetBounds());
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(Peek(&back, x, y).colour, Peek(&map, x, y).colour);
}

TEST(CellPlanes, ReadsStopAtTheRecordEnd) {
  CPaintCellMap map(200, 100);
  PaintMixed(&map, 8);
  Bytes colour = WritePlaneBytes(&map, nullptr, kCellPlaneColour);
  const Bytes amount = WritePlaneBytes(&map, nullptr, kCellPlaneAmount);
  ASSERT_EQ(U32(colour, 12), 1u);
  // The colour plane cut short, then the next record: the reader must not take the amount
  // plane's bytes for rows, and keeps the rows it read.
  const size_t cut = colour.size() / 2;
  Bytes joined(colour.begin(), colour.begin() + static_cast<ptrdiff_t>(cut));
  joined.insert(joined.end(), amount.begin(), amount.end());
  CPaintCellMap back;
  EXPECT_EQ(ReadPlaneBytes(&back, joined, kCellPlaneColour, cut), kStatusReadWrite);
  EXPECT_EQ(Peek(&back, 0, 0), (PaintCell{Peek(&map, 0, 0).colour, 0, 0, 0}));
  EXPECT_EQ(Peek(&back, 199, 99), PaintCell{});

  // Whole records back to back read one after the other.
  Bytes both = colour;
  both.insert(both.end(), amount.begin(), amount.end());
  CMemBlock block;
  ASSERT_NE(block.SetSize(both.size(), 0), 0u);
  std::memcpy(block.GetData(), both.data(), both.size());
  gCMemFile in(&block);
  CPaintCellMap two;
  ASSERT_EQ(two.ReadPlane(&in, kCellPlaneColour, colour.size()), kStatusOk);
  uint64_t at = 0;
  ASSERT_EQ(in.GetPosition(&at), kStatusOk);
  EXPECT_EQ(at, colour.size());
  ASSERT_EQ(two.ReadPlane(&in, kCellPlaneAmount, amount.size()), kStatusOk);
  EXPECT_EQ(Peek(&two, 20, 20).amount, Peek(&map, 20, 20).amount);
}

TEST(CellPlanes, PagedMapsAreWrittenAndReadAndStayPaged) {
  CPaintCellMap map(150, 140), back(150, 140);
  PaintMixed(&map, 9);
  const std::vector<PaintCell> cells = AllCells(&map);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  ASSERT_EQ(back.PageOut(), kStatusOk);
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane)
    ASSERT_EQ(ReadPlaneBytes(&back, WritePlaneBytes(&map, nullptr, plane), plane), kStatusOk);
  EXPECT_FALSE(map.IsResident());
  EXPECT_FALSE(back.IsResident());
  ASSERT_EQ(back.PageIn(), kStatusOk);
  EXPECT_EQ(AllCells(&back), cells);
}

}  // namespace
