// The pixel display composing a plug-in's pixel map over the checkerboard, in process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/image/CImage.h"
#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/SuiteServices.h"
#include "support/GoldenImage.h"

namespace displaypixelstest {

struct Shown {
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0, column = 0, row = 0;
  uint32_t window = 0;
  int count = 0;
};
Shown gShown;

int16_t RecordPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t column,
                      int32_t row, uint32_t window) {
  gShown.window = window;
  gShown.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  gShown.width = width;
  gShown.height = height;
  gShown.column = column;
  gShown.row = row;
  ++gShown.count;
  return 0;
}

uint32_t Checker(int32_t x, int32_t y) { return ((x ^ y) & 4) ? 0xFFF0F0F0u : 0xFFE0E0E0u; }

// The blend as its rule reads: t = a * 0x40807F / 2^22, and each component moves from the
// background by the rounded share of the distance, the same amount up as down.
uint32_t ReferenceBlend(uint32_t f, uint32_t b, int a) {
  if (a == 0) return b;
  if (a == 255) return f;
  const int64_t t = (int64_t{a} * 0x40807F) / (int64_t{1} << 22);
  uint32_t out = b & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int64_t fc = (f >> shift) & 255, bc = (b >> shift) & 255;
    const int64_t step = (std::llabs(fc - bc) * t + 127) / 256;
    out |= static_cast<uint32_t>(fc >= bc ? bc + step : bc - step) << shift;
  }
  return out;
}

class DisplayPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    runner::SuiteServices s{};
    s.showPixels = &RecordPicture;
    runner::SetSuiteServices(s);
    gShown = Shown{};
  }
  void TearDown() override { runner::SetSuiteServices(runner::DefaultSuiteServices()); }

  // An interleaved RGB map of w x h at (left, top), each pixel's bytes given by `fill`.
  KvPixelMap RgbMap(int32_t w, int32_t h, std::vector<uint8_t>& bytes, int32_t left = 0,
                    int32_t top = 0) {
    KvPixelMap map{};
    map.version = 1;
    map.bounds = {top, left, top + h, left + w};
    map.imageMode = 3;
    map.rowBytes = w * 3;
    map.colBytes = 3;
    map.planeBytes = 1;
    bytes.resize(static_cast<size_t>(w * h * 3));
    map.baseAddr = bytes.data();
    return map;
  }

  ::testing::AssertionResult Golden(const char* name) {
    CImage image(gShown.width, gShown.height);
    for (int32_t y = 0; y < gShown.height; ++y)
      std::memcpy(image.GetPixels() + y * image.GetStride(),
                  gShown.pixels.data() + static_cast<size_t>(y * gShown.width),
                  static_cast<size_t>(gShown.width) * 4);
    return golden::MatchesGolden(image, std::string(testpaths::kGoldenDir) + "/" + name);
  }
};

TEST_F(DisplayPixels, ATransparentPixelShowsTheCheckerboardAndAnOpaqueOneItsColour) {
  std::vector<uint8_t> bytes;
  KvPixelMap map = RgbMap(16, 8, bytes);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    bytes[i] = 0x12;
    bytes[i + 1] = 0xAB;
    bytes[i + 2] = 0xFE;
  }
  std::vector<uint8_t> maskBytes(16 * 8, 255);
  for (int32_t x = 0; x < 8; ++x)
    for (int32_t y = 0; y < 8; ++y) maskBytes[static_cast<size_t>(y * 16 + x)] = 0;
  KvPixelMask mask{nullptr, maskBytes.data(), 16, 1, 0};
  map.masks = &mask;
  const KvRect32 all{0, 0, 8, 16};
  ASSERT_EQ(runner::PSDisplayPixels(&map, &all, 3, 5, nullptr), 0);
  ASSERT_EQ(gShown.count, 1);
  EXPECT_EQ(gShown.width, 16);
  EXPECT_EQ(gShown.height, 8);
  EXPECT_EQ(gShown.column, 5);
  EXPECT_EQ(gShown.row, 3);
  size_t wrong = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const uint32_t want = x < 8 ? Checker(x + 5, y + 3) : 0xFF12ABFEu;
      wrong += gShown.pixels[static_cast<size_t>(y * 16 + x)] != want;
    }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(DisplayPixels, OffsetsAndStridesPickThePixelsOfTheSourceRect) {
  // Planar gray-free RGB: planes 64 bytes apart, a column stride of 0 taken as row bytes over
  // the width, the map standing at (10, 20).
  std::vector<uint8_t> planes(3 * 64);
  for (int i = 0; i < 64; ++i) {
    planes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    planes[static_cast<size_t>(64 + i)] = static_cast<uint8_t>(100 + i);
    planes[static_cast<size_t>(128 + i)] = static_cast<uint8_t>(200 - i);
  }
  KvPixelMap map{};
  map.version = 1;
  map.bounds = {20, 10, 28, 18};
  map.imageMode = 3;
  map.rowBytes = 8;
  map.colBytes = 0;
  map.planeBytes = 64;
  map.baseAddr = planes.data();
  const KvRect32 part{22, 13, 24, 16};  // rows 2-3, columns 3-5 of the map
  ASSERT_EQ(runner::PSDisplayPixels(&map, &part, 0, 0, nullptr), 0);
  ASSERT_EQ(gShown.pixels.size(), 6u);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const uint32_t i = static_cast<uint32_t>((2 + y) * 8 + 3 + x);
      EXPECT_EQ(gShown.pixels[static_cast<size_t>(y * 3 + x)],
                0xFF000000u | i << 16 | (100 + i) << 8 | (200 - i));
    }
  // A plane stride of 0 is 1: three bytes in a row are one pixel; gray repeats its byte.
  const uint8_t rgb[3] = {0x0A, 0x0B, 0x0C};
  KvPixelMap packed{};
  packed.bounds = {0, 0, 1, 1};
  packed.imageMode = 3;
  packed.rowBytes = 3;
  packed.colBytes = 3;
  packed.baseAddr = const_cast<uint8_t*>(rgb);
  const KvRect32 one{0, 0, 1, 1};
  ASSERT_EQ(runner::PSDisplayPixels(&packed, &one, 0, 0, nullptr), 0);
  EXPECT_EQ(gShown.pixels[0], 0xFF0A0B0Cu);
  packed.imageMode = 1;
  ASSERT_EQ(runner::PSDisplayPixels(&packed, &one, 0, 0, nullptr), 0);
  EXPECT_EQ(gShown.pixels[0], 0xFF0A0A0Au);
  packed.imageMode = 4;  // not converted: only the checkerboard shows
  ASSERT_EQ(runner::PSDisplayPixels(&packed, &one, 0, 4, nullptr), 0);
  EXPECT_EQ(gShown.pixels[0], 0xFFF0F0F0u);
}

// The device context names the plug-in's window by its X11 id; none, or a value no X11 id can
// be, names no window.
TEST_F(DisplayPixels, TheDeviceContextIsTheWindowThePictureIsFor) {
  std::vector<uint8_t> bytes;
  KvPixelMap map = RgbMap(2, 2, bytes);
  const KvRect32 one{0, 0, 1, 1};
  struct Case {
    uintptr_t context;
    uint32_t window;
  };
  std::vector<Case> cases = {{0, 0}, {0x1E00004, 0x1E00004}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  if (sizeof(uintptr_t) > 4) cases.push_back({static_cast<uintptr_t>(uint64_t{1} << 32), 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    gShown.window = 7;
    ASSERT_EQ(runner::PSDisplayPixels(&map, &one, 0, 0, reinterpret_cast<void*>(c.context)), 0);
    EXPECT_EQ(gShown.window, c.window);
  }
}

TEST_F(DisplayPixels, MissingMapsAndPicturesThatCannotBeMade) {
  const KvRect32 one{0, 0, 1, 1};
  EXPECT_EQ(runner::PSDisplayPixels(nullptr, &one, 0, 0, nullptr), -50);
  std::vector<uint8_t> bytes;
  KvPixelMap map = RgbMap(4, 4, bytes);
  EXPECT_EQ(runner::PSDisplayPixels(&map, nullptr, 0, 0, nullptr), -50);
  const KvRect32 empty{2, 2, 2, 3};
  EXPECT_EQ(runner::PSDisplayPixels(&map, &empty, 0, 0, nullptr), -108);
  runner::SuiteServices s{};
  s.showPixels = &RecordPicture;
  s.allocate = [](uint64_t) -> void* { return nullptr; };
  runner::SetSuiteServices(s);
  EXPECT_EQ(runner::PSDisplayPixels(&map, &one, 0, 0, nullptr), -108);
  EXPECT_EQ(gShown.count, 0);
}

TEST(DisplayBlend, EveryStrengthMatchesTheRuleOnSeveralColourPairs) {
  const uint32_t pairs[][2] = {{0xFFFFFFFFu, 0xFF000000u}, {0xFF000000u, 0xFFFFFFFFu},
                               {0xFF123456u, 0xFFE0E0E0u}, {0xFFF0F0F0u, 0xFF0F80F1u},
                               {0xFF7F7F7Fu, 0xFF808080u}, {0xFF336699u, 0xFF336699u}};
  size_t wrong = 0;
  for (const auto& p : pairs)
    for (int a = 0; a <= 255; ++a) {
      const uint32_t got = runner::BlendOver(p[0], p[1], static_cast<uint32_t>(a));
      if (got != ReferenceBlend(p[0], p[1], a)) {
        ++wrong;
        ADD_FAILURE() << std::hex << p[0] << " over " << p[1] << " at " << std::dec << a;
      }
    }
  EXPECT_EQ(wrong, 0u);
  // Rounding is the same both ways: a step up and the same step down meet halfway alike.
  EXPECT_EQ(runner::BlendOver(0xFF000001u, 0xFF000000u, 128), 0xFF000001u);
  EXPECT_EQ(runner::BlendOver(0xFF000000u, 0xFF000001u, 128), 0xFF000000u);
}

// Pictures of 64 x 48: a colour ramp, masks and overlays in bands, looked at by eye.
TEST_F(DisplayPixels, PicturesOfEachKindMatchTheirGoldens) {
  constexpr int32_t w = 64, h = 48;
  std::vector<uint8_t> rgb;
  KvPixelMap map = RgbMap(w, h, rgb);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = rgb.data() + (y * w + x) * 3;
      p[0] = static_cast<uint8_t>(x * 4);
      p[1] = static_cast<uint8_t>(y * 5);
      p[2] = static_cast<uint8_t>(255 - x * 2);
    }
  // A mask from transparent on the left to opaque on the right, the lower half inverted.
  std::vector<uint8_t> ramp(static_cast<size_t>(w * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      ramp[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(x * 4);
  // An overlay of horizontal bands.
  std::vector<uint8_t> bands(static_cast<size_t>(w * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      bands[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>((y / 8) % 2 ? 255 : 32);
  const KvRect32 all{0, 0, h, w};

  ASSERT_EQ(runner::PSDisplayPixels(&map, &all, 0, 0, nullptr), 0);
  EXPECT_TRUE(Golden("display-rgb.png"));

  std::vector<uint8_t> gray(static_cast<size_t>(w * h));
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = rgb[i * 3 + 2];
  KvPixelMap grayMap = map;
  grayMap.imageMode = 1;
  grayMap.rowBytes = w;
  grayMap.colBytes = 1;
  grayMap.baseAddr = gray.data();
  KvPixelMask plain{nullptr, ramp.data(), w, 1, 0};
  grayMap.masks = &plain;
  ASSERT_EQ(runner::PSDisplayPixels(&grayMap, &all, 0, 0, nullptr), 0);
  EXPECT_TRUE(Golden("display-gray-mask.png"));

  KvPixelMask inverted{nullptr, ramp.data(), w, 1, 4};
  map.masks = &inverted;
  ASSERT_EQ(runner::PSDisplayPixels(&map, &all, 0, 0, nullptr), 0);
  EXPECT_TRUE(Golden("display-inverted-mask.png"));
  // Description 4 inverts: a mask byte of 0 is opaque, 255 all but transparent.
  EXPECT_EQ(gShown.pixels[0], 0xFF0000FFu);

  map.masks = nullptr;
  map.version = 2;
  KvPixelOverlay overlay{nullptr, bands.data(), w, 1, 255, 0, 0, 200, 1};
  map.pixelOverlays = &overlay;
  ASSERT_EQ(runner::PSDisplayPixels(&map, &all, 0, 0, nullptr), 0);
  EXPECT_TRUE(Golden("display-overlay-amount.png"));
  overlay.overlayAlgorithm = 2;
  ASSERT_EQ(runner::PSDisplayPixels(&map, &all, 0, 0, nullptr), 0);
  EXPECT_TRUE(Golden("display-overlay-inverted.png"));
  // The overlay's strength: ((amount + 1) * opacity) / 256 with amount 255 - 32.
  const uint32_t base = 0xFF000000u | 0u << 16 | 0u << 8 | 255u;
  EXPECT_EQ(gShown.pixels[0], runner::BlendOver(0xFFFF0000u, base, (224 * 200) / 256));
  map.version = 1;  // before version 2 there are no overlays
  ASSERT_EQ(runner::PSDisplayPixels(&map, &all, 0, 0, nullptr), 0);
  EXPECT_EQ(gShown.pixels[0], base);
}

// The picture as the display's steps read, one pixel at a time from the map's own layout: the
// reference every layout and size must give byte for byte.
struct DisplayLayout {
  const char* what;
  int32_t mode;           // 3 RGB, 1 gray, another not converted
  int32_t column;         // column stride of the colours; 0 as the map says it
  int32_t plane;          // plane stride; 0 is 1
  int32_t maskColumn;     // 0: no mask
  int32_t description;    // 4 inverts the mask
  int32_t overlayColumn;  // 0: no overlay
  int32_t algorithm;
  int32_t version;
  int32_t width, height;  // of the source rect
  int32_t row, columnAt;  // where the picture goes: the checkerboard's phase
};

uint32_t ReferencePixel(const KvPixelMap& map, int64_t mx, int64_t my, int32_t x, int32_t y,
                        int32_t row, int32_t column) {
  const int64_t mapWidth = int64_t{map.bounds.right} - map.bounds.left;
  const int64_t col = map.colBytes != 0 ? map.colBytes : map.rowBytes / mapWidth;
  const int64_t plane = map.planeBytes != 0 ? map.planeBytes : 1;
  const uint8_t* p = static_cast<const uint8_t*>(map.baseAddr) + my * map.rowBytes + mx * col;
  const uint32_t check = Checker(column + x, row + y);
  uint32_t colour = check;
  if (map.imageMode == 3)
    colour = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[plane]} << 8 | p[2 * plane];
  else if (map.imageMode == 1)
    colour = 0xFF000000u | uint32_t{p[0]} * 0x010101u;
  int opacity = 255;
  if (const KvPixelMask* m = map.masks) {
    const int v = static_cast<const uint8_t*>(m->maskData)[my * m->rowBytes + mx * m->colBytes];
    opacity = m->maskDescription == 4 ? (256 - v) * 255 / 256 : v;
  }
  if (const KvPixelOverlay* o = map.version >= 2 ? map.pixelOverlays : nullptr) {
    const int byte = static_cast<const uint8_t*>(o->data)[my * o->rowBytes + mx * o->colBytes];
    const int amount = o->overlayAlgorithm == 1 ? byte : 255 - byte;
    const uint32_t tint = 0xFF000000u | uint32_t{o->red} << 16 | uint32_t{o->green} << 8 | o->blue;
    colour = ReferenceBlend(tint, colour, ((amount + 1) * o->opacity) / 256);
  }
  return ReferenceBlend(colour, check, opacity) | 0xFF000000u;
}

const DisplayLayout kDisplayLayouts[] = {
    {"interleaved RGB, mask and overlay", 3, 3, 1, 1, 0, 1, 1, 2, 61, 5, 0, 0},
    {"interleaved RGB, inverted mask, overlay of 255 less", 3, 3, 1, 1, 4, 1, 2, 2, 40, 4, 3, 5},
    {"a row wider than the gathered stretch", 3, 3, 1, 1, 0, 1, 1, 2, 600, 2, 7, 1},
    {"one pixel", 3, 3, 1, 1, 4, 1, 1, 2, 1, 1, 1, 1},
    {"seven, eight and nine pixels", 3, 3, 1, 1, 0, 1, 1, 2, 9, 3, 0, 6},
    {"padded RGB of four bytes", 3, 4, 1, 2, 0, 3, 1, 2, 33, 3, 2, 2},
    {"planar RGB", 3, 1, 0, 1, 4, 1, 2, 2, 27, 3, 1, 3},
    {"column stride from the row bytes", 3, 0, 1, 0, 0, 0, 1, 1, 19, 2, 0, 0},
    {"gray, mask and overlay", 1, 1, 1, 1, 0, 1, 1, 2, 45, 3, 5, 4},
    {"gray of two bytes, masks of two", 1, 2, 1, 2, 4, 2, 2, 2, 23, 3, 0, 7},
    {"a mode not converted", 4, 3, 1, 1, 0, 1, 1, 2, 30, 3, 2, 0},
    {"version 1 has no overlays", 3, 3, 1, 1, 0, 1, 1, 1, 26, 2, 0, 0},
    {"colours alone", 3, 3, 1, 0, 0, 0, 1, 2, 50, 2, 4, 4},
};

TEST_F(DisplayPixels, EveryLayoutAndSizeGivesThePictureOfTheRule) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (const DisplayLayout& c : kDisplayLayouts) {
    SCOPED_TRACE(c.what);
    // The map is larger than the rect on every side, so offsets into it are exercised too.
    const int32_t mw = c.width + 5, mh = c.height + 3;
    const int32_t col = c.column != 0 ? c.column : 3;
    const int32_t rowBytes = c.column == 1 ? mw : mw * col;
    const size_t planeSpan = c.column == 1 && c.mode == 3 ? static_cast<size_t>(rowBytes * mh) : 0;
    std::vector<uint8_t> colours(static_cast<size_t>(rowBytes * mh) * 3 + 8);
    std::vector<uint8_t> maskBytes(static_cast<size_t>(mw * mh * 2) + 8);
    std::vector<uint8_t> overlayBytes(maskBytes.size());
    // Masks and overlays at 0 and 255 often enough that the ends of the rule are met.
    auto edgy = [&next] {
      const uint8_t b = next();
      return b < 16 ? uint8_t{0} : b > 240 ? uint8_t{255} : b;
    };
    for (uint8_t& b : colours) b = next();
    for (uint8_t& b : maskBytes) b = edgy();
    for (uint8_t& b : overlayBytes) b = edgy();
    KvPixelMap map{};
    map.version = c.version;
    map.bounds = {10, -4, 10 + mh, -4 + mw};
    map.imageMode = c.mode;
    map.rowBytes = rowBytes;
    map.colBytes = c.column;
    map.planeBytes = planeSpan != 0 ? static_cast<int32_t>(planeSpan) : c.plane;
    map.baseAddr = colours.data();
    KvPixelMask mask{nullptr, maskBytes.data(), mw * c.maskColumn, c.maskColumn, c.description};
    if (c.maskColumn != 0) map.masks = &mask;
    KvPixelOverlay overlay{
        nullptr, overlayBytes.data(), mw * c.overlayColumn, c.overlayColumn, next(), next(), next(),
        next(),  c.algorithm};
    if (c.overlayColumn != 0) map.pixelOverlays = &overlay;
    // Two columns and one row in from the map's corner.
    const KvRect32 rect{11, -2, 11 + c.height, -2 + c.width};
    ASSERT_EQ(runner::PSDisplayPixels(&map, &rect, c.row, c.columnAt, nullptr), 0);
    ASSERT_EQ(gShown.pixels.size(), static_cast<size_t>(c.width * c.height));
    size_t wrong = 0;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const uint32_t want = ReferencePixel(map, x + 2, y + 1, x, y, c.row, c.columnAt);
        const uint32_t got = gShown.pixels[static_cast<size_t>(y * c.width + x)];
        if (got != want && ++wrong <= 3)
          ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << got << " not " << want;
      }
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace displaypixelstest
