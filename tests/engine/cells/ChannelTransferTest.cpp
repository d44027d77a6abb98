/*
 * Checks CPaintCellMap::TransferChannels, which copies colour and alpha planes between a cell map
 * and a pixel buffer: 0 as its second argument reads the map into the buffer, 1 writes the buffer
 * into the map. The tests plant cells, describe a Buffer, make a request from it and compare
 * samples or cells afterwards. A request only points at its Buffer's description, so the Buffer
 * must outlive it, and each successful call reports the part of the buffer it covered in
 * desc.area. The cases run from plane and depth tables through clipping and scaling to refused
 * descriptions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "CellTestSupport.h"
#include "engine/cells/ChannelTransfer.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"

namespace {

// The nav covers just this one cell, so offset 0, 0 is the cell itself and the run length in n is
// not needed.
void Poke(CPaintCellMap* map, int32_t x, int32_t y, const PaintCell& c) {
  const IRect r{x, y, x + 1, y + 1};
  CPaintCellNav nav(map, &r);
  int32_t n;
  *nav.Span(0, 0, &n, true) = c;
}

// A buffer of width x height pixels and its description.
struct Buffer {
  // Rows are packed without padding: 3 pixels of 4 two-byte samples take 24 bytes. desc.data
  // points into this object's own vector, so a copied Buffer would still describe the original's
  // bytes.
  Buffer(int32_t w, int32_t h, uint32_t mode, uint32_t samples) {
    desc.width = w;
    desc.height = h;
    desc.mode = mode;
    desc.samples = samples;
    desc.sampleBytes = (mode == kChannelModeGrey16 || mode == kChannelModeColour16) ? 2 : 1;
    desc.rowBytes = static_cast<uint32_t>(w) * samples * desc.sampleBytes;
    // The 0xEE fill shows which samples were never written, and the one extra byte catches a write
    // past the end.
    bytes.assign(static_cast<size_t>(desc.rowBytes) * static_cast<size_t>(h) + 1, 0xEE);
    desc.data = bytes.data();
  }
  // Two-byte samples are put together low byte first, matching SetSample.
  uint32_t Sample(int32_t x, int32_t y, uint32_t s) const {
    const size_t at = static_cast<size_t>(y) * desc.rowBytes +
                      (static_cast<size_t>(x) * desc.samples + s) * desc.sampleBytes;
    return desc.sampleBytes == 1 ? bytes[at] : bytes[at] | uint32_t{bytes[at + 1]} << 8;
  }
  void SetSample(int32_t x, int32_t y, uint32_t s, uint32_t v) {
    const size_t at = static_cast<size_t>(y) * desc.rowBytes +
                      (static_cast<size_t>(x) * desc.samples + s) * desc.sampleBytes;
    bytes[at] = static_cast<uint8_t>(v);
    if (desc.sampleBytes == 2) bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  // The rectangle is in map cells. When its size differs from the buffer's, the request is a
  // scaled one.
  ChannelRequest Request(int32_t first, int32_t last, IRect rect) {
    ChannelRequest r;
    r.buffer = &desc;
    r.firstPlane = first;
    r.lastPlane = last;
    r.rect = rect;
    return r;
  }
  CPSFilterImageBuffer desc;
  std::vector<uint8_t> bytes;
};

// Expected values are listed per sample of one pixel, in buffer order.
struct ReadCase {
  const char* name;
  uint32_t mode, samples;
  int32_t first, last;
  std::vector<uint32_t> opaque;       // samples of the cell 0xFF336699
  std::vector<uint32_t> transparent;  // of the cell 0x00FFFFFF
};

TEST(ChannelTransfer, ReadTable) {
  // In the grey modes plane 0 is grey and 1 alpha; in the colour modes 0 to 3 are red, green, blue
  // and alpha. Full scale at 16 bits is 32768, so 0x66 reads as 102 * 32768 / 255 = 13107. A
  // transparent white cell reads as grey 0xFF but as 0 in each colour plane. A second grey sample
  // receives alpha though only plane 0 is asked for.
  const ReadCase cases[] = {
      {"grey", kChannelModeGrey8, 1, 0, 0, {0x66}, {0xFF}},
      {"alpha", kChannelModeGrey8, 1, 1, 1, {0xFF}, {0}},
      {"grey and alpha", kChannelModeGrey8, 2, 0, 0, {0x66, 0xFF}, {0xFF, 0}},
      {"grey 16", kChannelModeGrey16, 1, 0, 0, {0x66 * 32768 / 255}, {32768}},
      {"alpha 16", kChannelModeGrey16, 2, 0, 0, {0x66 * 32768 / 255, 32768}, {32768, 0}},
      {"rgb", kChannelModeColour8, 3, 0, 2, {0x33, 0x66, 0x99}, {0, 0, 0}},
      {"green to alpha", kChannelModeColour8, 3, 1, 3, {0x66, 0x99, 0xFF}, {0, 0, 0}},
      {"red 16", kChannelModeColour16, 1, 0, 0, {0x33 * 32768 / 255}, {0}},
      {"rgba 16",
       kChannelModeColour16,
       4,
       0,
       3,
       {0x33 * 32768 / 255, 0x66 * 32768 / 255, 0x99 * 32768 / 255, 32768},
       {0, 0, 0, 0}},
  };
  CPaintCellMap map(200, 200);
  Poke(&map, 130, 10, PaintCell{0xFF336699u, 5, 0, 0});
  Poke(&map, 131, 10, PaintCell{0x00FFFFFFu, 0, 0, 0});
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b(3, 1, c.mode, c.samples);
    ChannelRequest r = b.Request(c.first, c.last, {130, 10, 133, 11});
    ASSERT_EQ(map.TransferChannels(&r, 0), kStatusOk);
    // The area is in buffer pixels, so it starts at 0 although the request starts at cell 130, 10.
    EXPECT_EQ(b.desc.area, (IRect{0, 0, 3, 1}));
    for (uint32_t s = 0; s < c.samples; ++s) {
      EXPECT_EQ(b.Sample(0, 0, s), c.opaque[s]) << s;
      EXPECT_EQ(b.Sample(1, 0, s), c.transparent[s]) << s;
      EXPECT_EQ(b.Sample(2, 0, s), 0u) << s;  // a missing tile
    }
    EXPECT_EQ(b.bytes.back(), 0xEE);
  }
}

// The expected cell includes amount, surface and metallic, to show which writes leave them alone.
struct WriteCase {
  const char* name;
  uint32_t mode, samples;
  int32_t first, last;
  std::vector<uint32_t> samplesIn;
  PaintCell expected;  // from the cell {0x80102030, 77, 0x41, 9}
};

TEST(ChannelTransfer, WriteTable) {
  // Grey alone also makes the cell opaque, while grey with alpha replaces the whole cell and
  // zeroes its other fields. Single planes leave the remaining bytes as they were. From 16 bits
  // values round down: 16384 gives 127, and an alpha of 128 gives 0 with the RGB still stored.
  // Anything above 32768 counts as full.
  const WriteCase cases[] = {
      {"grey", kChannelModeGrey8, 1, 0, 0, {128}, {0xFF808080u, 77, 0x41, 9}},
      {"alpha", kChannelModeGrey8, 1, 1, 1, {200}, {0xC8102030u, 77, 0x41, 9}},
      {"grey and alpha", kChannelModeGrey8, 2, 0, 0, {16, 100}, {0x64101010u, 0, 0, 0}},
      {"grey 16 full", kChannelModeGrey16, 1, 0, 0, {32768}, {0xFFFFFFFFu, 77, 0x41, 9}},
      {"grey 16 past the range", kChannelModeGrey16, 1, 0, 0, {65535}, {0xFFFFFFFFu, 77, 0x41, 9}},
      {"blue", kChannelModeColour8, 1, 2, 2, {0xAB}, {0x801020ABu, 77, 0x41, 9}},
      {"rgba 16",
       kChannelModeColour16,
       4,
       0,
       3,
       {32768, 0, 16384, 128},
       {0x00FF007Fu, 77, 0x41, 9}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new map for each case, because every write changes the cell it starts from.
    CPaintCellMap map(200, 200);
    Poke(&map, 5, 140, PaintCell{0x80102030u, 77, 0x41, 9});
    Buffer b(1, 1, c.mode, c.samples);
    for (uint32_t s = 0; s < c.samples; ++s) b.SetSample(0, 0, s, c.samplesIn[s]);
    ChannelRequest r = b.Request(c.first, c.last, {5, 140, 6, 141});
    ASSERT_EQ(map.TransferChannels(&r, 1), kStatusOk);
    EXPECT_EQ(Peek(&map, 5, 140), c.expected);
  }
}

// White in every pixel, but transparent in the first 200, so only alpha can decide which tiles get
// made.
TEST(ChannelTransfer, SixteenBitRoundTripAndTileMaking) {
  CPaintCellMap map(300, 10);
  Buffer b(300, 1, kChannelModeGrey16, 2);
  for (int32_t x = 0; x < 300; ++x) {
    b.SetSample(x, 0, 0, 32768);
    b.SetSample(x, 0, 1, x < 200 ? 0u : 32768u);
  }
  ChannelRequest r = b.Request(0, 0, {0, 0, 300, 1});
  ASSERT_EQ(map.TransferChannels(&r, 1), kStatusOk);
  // Grey with alpha makes tiles only where the alpha is not 0.
  EXPECT_FALSE(map.HasTile(0));
  EXPECT_TRUE(map.HasTile(1));
  EXPECT_EQ(Peek(&map, 250, 0), (PaintCell{0xFFFFFFFFu, 0, 0, 0}));
  // A second buffer, still full of 0xEE, so matching samples must have come from the map.
  Buffer back(300, 1, kChannelModeGrey16, 2);
  ChannelRequest rb = back.Request(0, 0, {0, 0, 300, 1});
  ASSERT_EQ(map.TransferChannels(&rb, 0), kStatusOk);
  EXPECT_EQ(back.Sample(250, 0, 0), 32768u);
  EXPECT_EQ(back.Sample(250, 0, 1), 32768u);
  // Reading a missing tile writes 0 rather than leaving the fill.
  EXPECT_EQ(back.Sample(10, 0, 1), 0u);
}

// The request is 20 x 10 at full size, with 5 columns left of the map and 5 rows below it. Columns
// 5 to 19 and rows 0 to 4 remain, so cell 0, 99 lands on pixel 5, 4.
TEST(ChannelTransfer, HalfOutsideRequestReportsItsArea) {
  CPaintCellMap map(100, 100);
  Poke(&map, 0, 99, PaintCell{0xFF000010u, 0, 0, 0});
  Buffer b(20, 10, kChannelModeColour8, 1);
  ChannelRequest r = b.Request(2, 2, {-5, 95, 15, 105});
  ASSERT_EQ(map.TransferChannels(&r, 0), kStatusOk);
  EXPECT_EQ(b.desc.area, (IRect{5, 0, 20, 5}));
  EXPECT_EQ(b.Sample(5, 4, 0), 0x10u);
  EXPECT_EQ(b.Sample(0, 0, 0), 0xEEu);  // outside the area: untouched
  EXPECT_EQ(b.Sample(5, 5, 0), 0xEEu);

  // Missing the map altogether is a success with an empty area, which must replace the area left
  // by the call before.
  ChannelRequest away = b.Request(0, 0, {500, 500, 520, 510});
  ASSERT_EQ(map.TransferChannels(&away, 0), kStatusOk);
  EXPECT_TRUE(b.desc.area.right <= b.desc.area.left);
}

// 64 x 64 cells against 16 x 16 pixels is a 4 to 1 reduction. It is allowed for reading only.
TEST(ChannelTransfer, ScaledRequests) {
  Rng rng(4);
  CPaintCellMap map(64, 64);
  PaintRandomTiles(&map, &rng, 1);
  CPaintCellMap before;
  ASSERT_EQ(before.CopyFrom(&map), kStatusOk);
  Buffer b(16, 16, kChannelModeColour8, 4);
  ChannelRequest r = b.Request(0, 3, {0, 0, 64, 64});
  // The refused write must also leave the map as it was, which the copy in before proves cell by
  // cell.
  EXPECT_EQ(map.TransferChannels(&r, 1), kStatusBadParameter);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(Peek(&map, x, y), Peek(&before, x, y));

  ASSERT_EQ(map.TransferChannels(&r, 0), kStatusOk);
  EXPECT_EQ(b.desc.area, (IRect{0, 0, 16, 16}));
  // Averaging: the alpha of pixel (3, 2) is the mean alpha of its 4 x 4 box.
  uint32_t alpha = 0;
  for (int32_t y = 8; y < 12; ++y)
    for (int32_t x = 12; x < 16; ++x) alpha += Peek(&map, x, y).colour >> 24;
  // The mean is rounded down, as the integer division here is.
  EXPECT_EQ(b.Sample(3, 2, 3), alpha / 16);

  // Half the request outside the map: the buffer area is cut in proportion.
  Buffer half(10, 10, kChannelModeGrey8, 1);
  // 10 pixels span 64 cells from 32 to 96, and the map ends at 64, so half of each side is left: 5
  // pixels.
  ChannelRequest rh = half.Request(1, 1, {32, 32, 96, 96});
  ASSERT_EQ(map.TransferChannels(&rh, 0), kStatusOk);
  EXPECT_EQ(half.desc.area, (IRect{0, 0, 5, 5}));

  // A rectangle wider than an int holds is measured without overflow.
  ChannelRequest wide = b.Request(0, 3, {INT32_MIN, 0, INT32_MAX, 64});
  EXPECT_EQ(map.TransferChannels(&wide, 0), kStatusOk);
  EXPECT_LE(b.desc.area.right - b.desc.area.left, 1);

  // An empty rectangle is nothing to do, not a division by zero.
  ChannelRequest empty = b.Request(0, 3, {10, 10, 10, 30});
  EXPECT_EQ(map.TransferChannels(&empty, 0), kStatusOk);
}

// Each case starts from a valid request and spoils it, then expects a refusal in both directions.
TEST(ChannelTransfer, BadDescriptionsAreRefused) {
  // spoil is a plain function pointer, which the lambdas in the table convert to because they
  // capture nothing.
  struct Case {
    const char* name;
    void (*spoil)(ChannelRequest&);
  };
  const Case cases[] = {
      {"no buffer", [](ChannelRequest& r) { r.buffer = nullptr; }},
      {"no data", [](ChannelRequest& r) { r.buffer->data = nullptr; }},
      {"plane below 0", [](ChannelRequest& r) { r.firstPlane = -1; }},
      {"plane above 3", [](ChannelRequest& r) { r.lastPlane = 4; }},
      {"first above last", [](ChannelRequest& r) { r.firstPlane = 3, r.lastPlane = 2; }},
      {"mode 4", [](ChannelRequest& r) { r.buffer->mode = 4; }},
      {"8-bit mode, 2-byte samples", [](ChannelRequest& r) { r.buffer->sampleBytes = 2; }},
      {"16-bit mode, 1-byte samples",
       [](ChannelRequest& r) { r.buffer->mode = kChannelModeColour16; }},
      {"fewer samples than planes", [](ChannelRequest& r) { r.buffer->samples = 2; }},
      {"rows too short", [](ChannelRequest& r) { r.buffer->rowBytes -= 1; }},
      {"negative width", [](ChannelRequest& r) { r.buffer->width = -4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPaintCellMap map(16, 16);
    // Built anew for each case, since several spoilers change the description through r.buffer. A
    // row here takes 4 * 3 = 12 bytes, so one byte less is already too short.
    Buffer b(4, 4, kChannelModeColour8, 3);
    ChannelRequest r = b.Request(0, 2, {0, 0, 4, 4});
    // The untouched request must succeed first, otherwise the refusals below could have some other
    // cause.
    ASSERT_EQ(map.TransferChannels(&r, 1), kStatusOk);
    c.spoil(r);
    EXPECT_EQ(map.TransferChannels(&r, 0), kStatusBadParameter);
    EXPECT_EQ(map.TransferChannels(&r, 1), kStatusBadParameter);
  }
}

}  // namespace
