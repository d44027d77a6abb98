// PNG and TIFF layouts our writers never produce, built byte by byte: palette and grey
// transparency, small and 16-bit samples, interlacing, associated alpha, separate planes,
// inverted grey, narrow colour maps, tiles, and multi-page files.
#include <gtest/gtest.h>

#include <map>

#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"

namespace {

using namespace imagefiles;

class PngTiffLayoutTest : public CodecTablesTest {};

void PutBE(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes out;
  PutBE(out, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBE(out, Crc32(body.data(), body.size()));
  return out;
}

// A zlib stream of stored (uncompressed) blocks.
Bytes Stored(const Bytes& data) {
  Bytes out{0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(data.size() - at, 65535);
    out.push_back(at + n == data.size() ? 1 : 0);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n));
    out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(at),
               data.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  } while (at < data.size());
  uint32_t a = 1, b = 0;
  for (uint8_t c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBE(out, (b << 16) | a);
  return out;
}

// `scanlines` are the filtered rows (each starting with its filter byte), all passes in order.
Bytes Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
          const Bytes& scanlines, const std::vector<Bytes>& extra = {}, uint8_t interlace = 0) {
  Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  PutBE(header, width);
  PutBE(header, height);
  header.insert(header.end(), {depth, colourType, 0, 0, interlace});
  const Bytes ihdr = PngChunk("IHDR", header);
  out.insert(out.end(), ihdr.begin(), ihdr.end());
  for (const Bytes& chunk : extra) out.insert(out.end(), chunk.begin(), chunk.end());
  const Bytes idat = PngChunk("IDAT", Stored(scanlines));
  const Bytes iend = PngChunk("IEND", {});
  out.insert(out.end(), idat.begin(), idat.end());
  out.insert(out.end(), iend.begin(), iend.end());
  return out;
}

std::vector<uint32_t> As32(const Bytes& file) {
  CImage image;
  EXPECT_EQ(Load(file, image), 0u);
  return fixtures::Read32(&image);
}
std::vector<uint8_t> As8(const Bytes& file) {
  CImage8 image;
  EXPECT_EQ(Load(file, image), 0u);
  return fixtures::Read8(&image);
}
std::vector<uint16_t> As16(const Bytes& file) {
  CImage16 image;
  EXPECT_EQ(Load(file, image), 0u);
  return fixtures::Read16(&image);
}

TEST_F(PngTiffLayoutTest, PngLayouts) {
  const Bytes palette = PngChunk("PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255});
  const Bytes paletteAlpha = PngChunk("tRNS", {0x00, 0x80});
  const Bytes greyKey = PngChunk("tRNS", {0x00, 0x40});
  struct Case {
    const char* name;
    Bytes file;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"2-bit palette with transparency",
       Png(3, 1, 2, 3, {0, 0x18}, {palette, paletteAlpha}),
       {0x00FF0000u, 0x8000FF00u, 0xFF0000FFu}},
      {"1-bit grey", Png(3, 1, 1, 0, {0, 0xA0}), {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
      {"grey with alpha", Png(1, 1, 8, 4, {0, 0x40, 0x80}), {0x80404040u}},
      {"grey with a transparent value",
       Png(2, 1, 8, 0, {0, 0x40, 0x41}, {greyKey}),
       {0x00404040u, 0xFF414141u}},
      {"16-bit colour with alpha keeps high bytes",
       Png(1, 1, 16, 6, {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}),
       {0xDE12569Au}},
      // Adam7 over 3 x 3: passes 1, 4, 5, 6 and 7 hold pixels.
      {"interlaced",
       Png(3, 3, 8, 0, {0, 10, 0, 30, 0, 70, 90, 0, 20, 0, 80, 0, 40, 50, 60}, {}, 1),
       {0xFF0A0A0A, 0xFF141414, 0xFF1E1E1E, 0xFF282828, 0xFF323232, 0xFF3C3C3C, 0xFF464646,
        0xFF505050, 0xFF5A5A5A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Detect(c.file), DecoderId(u"PNG"));
    EXPECT_EQ(As32(c.file), c.expected);
  }
  // 16-bit colour into grey images: the mean of the high bytes, or of the 16-bit samples.
  const Bytes wide = Png(1, 1, 16, 6, {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
  EXPECT_EQ(As8(wide), std::vector<uint8_t>{0x56});
  EXPECT_EQ(As16(wide), std::vector<uint16_t>{0x5678});
  // Grey rows are copied, an opaque palette's entries averaged, truncating.
  const Bytes colours = PngChunk("PLTE", {10, 20, 31, 255, 255, 254, 0, 0, 2});
  EXPECT_EQ(As8(Png(3, 1, 8, 3, {0, 0, 1, 2}, {colours})), (std::vector<uint8_t>{20, 254, 0}));
  EXPECT_EQ(As8(Png(2, 1, 8, 0, {0, 7, 200})), (std::vector<uint8_t>{7, 200}));
  // The interlaced file into a grey image goes through a buffer of its own.
  EXPECT_EQ(As8(cases[5].file), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

// A little-endian TIFF, page by page: each page's tags, and its strips (or tiles).
struct TiffPage {
  std::map<uint16_t, std::vector<uint32_t>> shorts;
  std::map<uint16_t, std::vector<uint32_t>> longs;
  std::vector<Bytes> strips;
  bool tiled = false;
  std::map<size_t, uint32_t> movedStrips;  // strips whose stated offset lies elsewhere
};

Bytes Tiff(const std::vector<TiffPage>& pages) {
  ByteWriter w;
  w.Text8("II").U16(42).U32(0);
  size_t nextPointer = 4;
  for (const TiffPage& page : pages) {
    TiffPage p = page;
    std::vector<uint32_t> offsets, counts;
    for (const Bytes& strip : p.strips) {
      offsets.push_back(static_cast<uint32_t>(w.bytes.size()));
      counts.push_back(static_cast<uint32_t>(strip.size()));
      w.Append(strip);
      if (w.bytes.size() & 1) w.U8(0);
    }
    for (const auto& [strip, offset] : p.movedStrips) offsets[strip] = offset;
    p.longs[p.tiled ? 324 : 273] = offsets;
    p.longs[p.tiled ? 325 : 279] = counts;
    // Values that do not fit in an entry go before the directory.
    struct Entry {
      uint16_t tag, type;
      std::vector<uint32_t> values;
      uint32_t at = 0;
    };
    std::map<uint16_t, Entry> entries;
    for (auto& [tag, v] : p.shorts) entries[tag] = {tag, 3, v};
    for (auto& [tag, v] : p.longs) entries[tag] = {tag, 4, v};
    for (auto& [tag, e] : entries) {
      const size_t bytes = e.values.size() * (e.type == 3 ? 2 : 4);
      if (bytes <= 4) continue;
      e.at = static_cast<uint32_t>(w.bytes.size());
      for (uint32_t v : e.values) e.type == 3 ? w.U16(v) : w.U32(v);
    }
    const uint32_t directory = static_cast<uint32_t>(w.bytes.size());
    for (int i = 0; i < 4; ++i)
      w.bytes[nextPointer + i] = static_cast<uint8_t>(directory >> (8 * i));
    w.U16(static_cast<uint32_t>(entries.size()));
    for (auto& [tag, e] : entries) {
      w.U16(tag).U16(e.type).U32(static_cast<uint32_t>(e.values.size()));
      const size_t bytes = e.values.size() * (e.type == 3 ? 2 : 4);
      if (bytes > 4) {
        w.U32(e.at);
      } else if (e.type == 3) {
        w.U16(e.values[0]).U16(e.values.size() > 1 ? e.values[1] : 0);
      } else {
        w.U32(e.values[0]);
      }
    }
    nextPointer = w.bytes.size();
    w.U32(0);
  }
  return w.bytes;
}

TiffPage Page(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples,
              uint32_t photometric, std::vector<Bytes> strips) {
  TiffPage p;
  p.longs[256] = {width};
  p.longs[257] = {height};
  p.shorts[258] = std::vector<uint32_t>(samples, bits);
  p.shorts[259] = {1};
  p.shorts[262] = {photometric};
  p.shorts[277] = {samples};
  p.longs[278] = {height};
  p.strips = std::move(strips);
  return p;
}

uint32_t Unpremultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  auto u = [&](uint32_t c) { return a ? std::min(255u, (c * 255 + a / 2) / a) : c; };
  return (a << 24) | (u(r) << 16) | (u(g) << 8) | u(b);
}

TEST_F(PngTiffLayoutTest, TiffLayouts) {
  TiffPage associated = Page(2, 1, 8, 4, 2, {{100, 50, 25, 128, 0, 0, 0, 0}});
  associated.shorts[338] = {1};
  TiffPage planes = Page(2, 1, 8, 3, 2, {{1, 2}, {3, 4}, {5, 6}});
  planes.shorts[284] = {2};
  TiffPage paletted = Page(2, 1, 4, 1, 3, {{0x12}});
  std::vector<uint32_t> map(48, 0);
  for (int i = 0; i < 16; ++i) {
    map[i] = 0x10 * i;  // a narrow map: values below 256
    map[16 + i] = 0x20 * (i & 7);
    map[32 + i] = 0x30 * (i & 3);
  }
  paletted.shorts[320] = map;
  Bytes tile(16 * 16 * 3);
  for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<uint8_t>(i * 7);
  TiffPage tiled = Page(16, 16, 8, 3, 2, {tile});
  tiled.tiled = true;
  tiled.longs.erase(278);
  tiled.longs[322] = {16};
  tiled.longs[323] = {16};
  std::vector<uint32_t> tiledPixels;
  for (size_t i = 0; i < 256; ++i)
    tiledPixels.push_back(0xFF000000u | (tile[3 * i] << 16) | (tile[3 * i + 1] << 8) |
                          tile[3 * i + 2]);
  struct Case {
    const char* name;
    Bytes file;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"first of two pages",
       Tiff({Page(2, 1, 8, 1, 1, {{10, 20}}), Page(2, 1, 8, 1, 1, {{30, 40}})}),
       {0xFF0A0A0Au, 0xFF141414u}},
      {"associated alpha is divided out",
       Tiff({associated}),
       {Unpremultiplied(100, 50, 25, 128), 0u}},
      {"separate planes", Tiff({planes}), {0xFF010305u, 0xFF020406u}},
      {"1-bit white is zero",
       Tiff({Page(3, 1, 1, 1, 0, {{0xA0}})}),
       {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u}},
      {"4-bit palette with a narrow map", Tiff({paletted}), {0xFF102030u, 0xFF204060u}},
      {"tiles", Tiff({tiled}), tiledPixels},
      // Inks go through libtiff's general reader.
      {"cmyk",
       Tiff({Page(2, 1, 8, 4, 5, {{0, 0, 0, 0, 255, 0, 0, 0}})}),
       {0xFFFFFFFFu, 0xFF00FFFFu}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Detect(c.file), DecoderId(u"TIFF"));
    EXPECT_EQ(As32(c.file), c.expected);
  }
  // 16-bit grey keeps all its bits in a 16-bit image, its high byte elsewhere.
  const Bytes wide = Tiff({Page(2, 1, 16, 1, 1, {{0x34, 0x12, 0xDC, 0xFE}})});
  EXPECT_EQ(As16(wide), (std::vector<uint16_t>{0x1234, 0xFEDC}));
  EXPECT_EQ(As32(wide), (std::vector<uint32_t>{0xFF121212u, 0xFFFEFEFEu}));
  // A strip that cannot be read loses its rows; the strips before it stay.
  TiffPage twoStrips = Page(2, 2, 8, 1, 1, {{10, 20}, {30, 40}});
  twoStrips.longs[278] = {1};
  twoStrips.movedStrips[1] = 100000;
  const Bytes cut = Tiff({twoStrips});
  EXPECT_EQ(As32(cut), (std::vector<uint32_t>{0xFF0A0A0Au, 0xFF141414u, 0u, 0u}));
}

TEST_F(PngTiffLayoutTest, TiledAlphaStaysExact) {
  // 20 x 20 in 16 x 16 tiles: the right and bottom tiles reach past the image.
  std::vector<uint32_t> expected(20 * 20);
  std::vector<Bytes> tiles(4, Bytes(16 * 16 * 4, 0));
  for (uint32_t y = 0; y < 20; ++y) {
    for (uint32_t x = 0; x < 20; ++x) {
      const uint32_t r = x * 12, g = y * 11, b = (x * y) & 0xFF, a = (x + y) * 6;
      expected[y * 20 + x] = (a << 24) | (r << 16) | (g << 8) | b;
      uint8_t* p = tiles[(y / 16) * 2 + x / 16].data() + 4 * ((y % 16) * 16 + x % 16);
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(b);
      p[3] = static_cast<uint8_t>(a);
    }
  }
  TiffPage page = Page(20, 20, 8, 4, 2, tiles);
  page.tiled = true;
  page.longs.erase(278);
  page.longs[322] = {16};
  page.longs[323] = {16};
  page.shorts[338] = {2};  // unassociated
  EXPECT_EQ(As32(Tiff({page})), expected);
}

TEST_F(PngTiffLayoutTest, AlphaDeclaredBeyondTheSamplesStaysInsideTheRows) {
  // An extra sample named alpha that the pixel has no room for: the last pixel of every row
  // would otherwise take its alpha from past the row.
  struct Case {
    const char* name;
    TiffPage page;
    gCStatus status;
    std::vector<uint32_t> expected;  // when loaded
  } cases[] = {
      {"grey, one sample",
       Page(2, 2, 8, 1, 1, {{10, 20, 30, 40}}),
       0,
       {0xFF0A0A0Au, 0xFF141414u, 0xFF1E1E1Eu, 0xFF282828u}},
      {"16-bit grey, one sample",
       Page(2, 1, 16, 1, 1, {{0x34, 0x12, 0xDC, 0xFE}}),
       0,
       {0xFF121212u, 0xFFFEFEFEu}},
      // Two colour samples left: nothing to read them as.
      {"rgb, three samples", Page(2, 1, 8, 3, 2, {{1, 2, 3, 4, 5, 6}}), kStatusInvalidFile, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.page.shorts[338] = {2};  // unassociated alpha
    const Bytes file = Tiff({c.page});
    EXPECT_EQ(Detect(file), DecoderId(u"TIFF"));
    CImage image;
    EXPECT_EQ(Load(file, image), c.status);
    if (c.status == 0) {
      EXPECT_EQ(fixtures::Read32(&image), c.expected);
    }
  }
}

TEST_F(PngTiffLayoutTest, PixelsWiderThanEightWideSamplesAreRefused) {
  // Eight 16-bit samples still load, the colour from the first three.
  Bytes eight;
  for (uint8_t i = 0; i < 8; ++i) eight.insert(eight.end(), {0, static_cast<uint8_t>(0x10 * i)});
  EXPECT_EQ(As32(Tiff({Page(1, 1, 16, 8, 2, {eight})})), std::vector<uint32_t>{0xFF001020u});
  // One sample more, or many narrow ones, would only have libtiff clear strips many times the
  // image's size: damaged, before the image is touched.
  struct Case {
    const char* name;
    uint32_t bits, samples;
  } cases[] = {{"nine 16-bit samples", 16, 9}, {"200 8-bit samples", 8, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file =
        Tiff({Page(2, 1, c.bits, c.samples, 2, {Bytes(c.bits / 8 * c.samples * 2, 7)})});
    EXPECT_EQ(Detect(file), DecoderId(u"TIFF"));
    CImage image(3, 3);
    EXPECT_EQ(Load(file, image), kStatusInvalidFile);
    EXPECT_EQ(image.GetWidth(), 3);
  }
}

}  // namespace
