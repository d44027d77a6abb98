#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "support/ScopedAllocFailure.h"

namespace {

constexpr uint32_t A = 0xFF102030u, B = 0xFF405060u, C = 0xFF708090u, D = 0xFFA0B0C0u,
                   E = 0xFFD0E0F0u;

CImage* MakeImage(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  auto* image = new CImage(width, height);
  CImNav nav(image);
  for (int32_t y = 0; y < height; ++y) std::copy_n(pixels.begin() + y * width, width, nav.Row(y));
  return image;
}

std::vector<uint32_t> Data(const CRLE& plane) {
  return std::vector<uint32_t>(plane.GetData(), plane.GetData() + plane.GetSize());
}

// Codes one row exactly into a block of `units`, bypassing the measurement.
std::vector<uint32_t> CodeRow(const std::vector<uint32_t>& row, uint64_t units) {
  CImage* image = MakeImage(static_cast<int32_t>(row.size()), 1, row);
  CRLE plane;
  EXPECT_EQ(plane.SetSize(units, 1), 1u);
  CImNav nav(image);
  EXPECT_EQ(plane.EncodeRows(nav), 0u);
  std::vector<uint32_t> out = Data(plane);
  nav.Release();
  delete image;
  return out;
}

TEST(CRLETest, PacketVectors) {
  const uint32_t lit = 0x80000000u;
  struct Case {
    std::vector<uint32_t> row;
    std::vector<uint32_t> coded;
  };
  const Case cases[] = {
      {{A, B, B, C}, {1, lit | 2, A, B, lit | 2, B, C, 0}},
      {{A, A, B}, {1, 2, A, lit | 1, B, 0}},
      {{A, A, A, B, C, D, E}, {1, 3, A, lit | 4, B, C, D, E, 0}},
      {{A}, {1, lit | 1, A, 0}},
      {{A, B}, {1, lit | 2, A, B, 0}},
      {{B, B}, {1, 2, B, 0}},
      // Fully transparent pixels of any colour form one run holding the first.
      {{0x00112233u, 0x00445566u, 0x00FFFFFFu, A}, {1, 3, 0x00112233u, lit | 1, A, 0}},
      {{A, 0x00000001u, 0x01000000u}, {1, lit | 3, A, 0x00000001u, 0x01000000u, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeRow(c.row, c.coded.size()), c.coded);
  }
}

TEST(CRLETest, ShortBlockFailsWithSix) {
  CImage* image = MakeImage(4, 1, {A, B, B, C});
  CRLE plane;
  ASSERT_EQ(plane.SetSize(5, 1), 1u);
  CImNav nav(image);
  EXPECT_EQ(plane.EncodeRows(nav), 6u);
  EXPECT_FALSE(plane.IsCoded());
  // Room for the packets (table 1, two literals of 2: 7 units) but not for the unit after them,
  // where reading the last pixel looks for the next header.
  ASSERT_EQ(plane.SetSize(7, 1), 1u);
  EXPECT_EQ(plane.EncodeRows(nav), 6u);
  EXPECT_FALSE(plane.IsCoded());
  ASSERT_EQ(plane.SetSize(8, 1), 1u);
  EXPECT_EQ(plane.EncodeRows(nav), 0u);
  EXPECT_TRUE(plane.IsCoded());
  plane.SeekPixel(0, 0);
  for (const uint32_t expected : {A, B, B, C}) EXPECT_EQ(plane.ReadNext(), expected);
  nav.Release();
  delete image;
}

TEST(CRLETest, UniformImageCodesOneRunPerRow) {
  std::vector<uint32_t> pixels(100 * 100, C);
  CImage* image = MakeImage(100, 100, pixels);
  EXPECT_EQ(CRLE::MeasureImage(image), 301u);
  CRLE plane;
  ASSERT_EQ(plane.Encode(image), 0u);
  ASSERT_TRUE(plane.IsCoded());
  ASSERT_EQ(plane.GetSize(), 301u);
  const uint32_t* data = plane.GetData();
  for (uint32_t r = 0; r < 100; ++r) {
    EXPECT_EQ(data[r], 100 + 2 * r);
    EXPECT_EQ(data[100 + 2 * r], 100u);
    EXPECT_EQ(data[101 + 2 * r], C);
  }
  EXPECT_EQ(data[300], 0u);
  delete image;
}

TEST(CRLETest, NarrowOrShortPlanesStayRaw) {
  for (auto [w, h] : {std::pair{8, 100}, std::pair{100, 8}, std::pair{1, 1}}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, A);
    CImage* image = MakeImage(w, h, pixels);
    EXPECT_EQ(CRLE::MeasureImage(image), static_cast<uint64_t>(w) * h);
    CRLE plane;
    ASSERT_EQ(plane.Encode(image), 0u);
    EXPECT_FALSE(plane.IsCoded());
    EXPECT_EQ(Data(plane), pixels);
    delete image;
  }
}

TEST(CRLETest, EightBitRunsAndLiteralsStopAt126) {
  CImage8 image(300, 9);
  CImNav8 nav(&image);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 300; ++x) nav.Row(y)[x] = static_cast<uint8_t>(y == 1 ? x % 200 : 77);
  nav.Release();
  CRLE8 plane;
  ASSERT_EQ(plane.EncodeImage8(&image), 0u);
  ASSERT_TRUE(plane.IsCoded());
  const uint8_t* data = plane.GetData();
  auto tableEntry = [&](int r) {
    return static_cast<uint32_t>(data[4 * r]) | static_cast<uint32_t>(data[4 * r + 1]) << 8 |
           static_cast<uint32_t>(data[4 * r + 2]) << 16 |
           static_cast<uint32_t>(data[4 * r + 3]) << 24;
  };
  EXPECT_EQ(tableEntry(0), 36u);
  const uint8_t row0[] = {126, 77, 126, 77, 48, 77};
  EXPECT_TRUE(std::equal(std::begin(row0), std::end(row0), data + 36));
  // Row 1 holds no equal neighbours: literals of 126, 126 and 48.
  const uint32_t row1 = tableEntry(1);
  EXPECT_EQ(row1, 42u);
  EXPECT_EQ(data[row1], 0x80 | 126);
  EXPECT_EQ(data[row1 + 1], 0);
  EXPECT_EQ(data[row1 + 127], 0x80 | 126);
  EXPECT_EQ(data[row1 + 254], 0x80 | 48);
  EXPECT_EQ(tableEntry(2), row1 + 300 + 3);
  EXPECT_EQ(plane.GetSize(), CRLE8::MeasureImage(&image));
}

TEST(CRLETest, ChannelPlanesOfThirtyTwoBitImages) {
  std::vector<uint32_t> pixels(20 * 10);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = (i % 20 < 10 ? 0x11000000u : 0xEE000000u) | static_cast<uint32_t>(i % 3) << 8;
  CImage* image = MakeImage(20, 10, pixels);
  CRLE8 alpha, green;
  ASSERT_EQ(alpha.Encode(image, true), 0u);
  ASSERT_EQ(green.Encode(image, false), 0u);
  EXPECT_TRUE(alpha.IsCoded());
  EXPECT_FALSE(green.IsCoded());  // no two neighbours alike
  for (int32_t y = 0; y < 10; ++y) {
    alpha.SeekPixel(0, y);
    green.SeekPixel(0, y);
    for (int32_t x = 0; x < 20; ++x) {
      EXPECT_EQ(alpha.ReadNext(), pixels[y * 20 + x] >> 24);
      EXPECT_EQ(green.ReadNext(), (pixels[y * 20 + x] >> 8) & 255);
    }
  }
  delete image;
}

TEST(CRLETest, SeekLandsInsideTheRightPacket) {
  // Each row: a run of 3, a literal of 4 (B, C, D, E) and a run of the remaining E.
  std::vector<uint32_t> pixels;
  for (int r = 0; r < 9; ++r) {
    pixels.insert(pixels.end(), {A, A, A, B, C, D, E});
    pixels.insert(pixels.end(), 23, E);
  }
  CImage* image = MakeImage(30, 9, pixels);
  CRLE plane;
  ASSERT_EQ(plane.Encode(image), 0u);
  ASSERT_TRUE(plane.IsCoded());
  plane.SeekPixel(5, 4);
  EXPECT_TRUE(plane.IsInLiteral());
  EXPECT_EQ(plane.GetRemaining(), 2u);
  EXPECT_EQ(plane.ReadNext(), D);
  plane.SeekPixel(1, 4);
  EXPECT_FALSE(plane.IsInLiteral());
  EXPECT_EQ(plane.GetRemaining(), 2u);
  // Outside the plane the cursor stays where it was.
  const uint64_t at = plane.GetCursorOffset();
  plane.SeekPixel(30, 0);
  plane.SeekPixel(0, -1);
  EXPECT_EQ(plane.GetCursorOffset(), at);
  delete image;
}

// Images of several kinds, with their expected coding.
std::vector<uint32_t> Pattern(int kind, int32_t w, int32_t h, std::mt19937& rng) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& v = p[static_cast<size_t>(y) * w + x];
      switch (kind) {
        case 0:
          v = (x / 5 + y) % 3 ? A : B;
          break;  // runs
        case 1:
          v = rng() % 4 ? (rng() & 0x00FFFFFFu) : C | (rng() % 2);  // transparent mixed
          break;
        case 2:
          v = x % 2 ? rng() | 0xFF000000u : D;
          break;  // literals
        default:
          v = rng();
          break;  // noise
      }
    }
  }
  return p;
}

TEST(CRLETest, MeasureEqualsEncodeAndSeekReadsEveryStart) {
  std::mt19937 rng(42);
  for (int kind = 0; kind < 4; ++kind) {
    for (auto [w, h] : {std::pair{9, 9}, std::pair{37, 11}, std::pair{64, 20}, std::pair{8, 12}}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " " << w << " x " << h);
      const std::vector<uint32_t> pixels = Pattern(kind, w, h, rng);
      CImage* image = MakeImage(w, h, pixels);
      CRLE plane;
      ASSERT_EQ(plane.Encode(image), 0u);
      const uint64_t measured = CRLE::MeasureImage(image);
      if (plane.IsCoded()) {
        EXPECT_EQ(plane.GetSize(), measured);
        EXPECT_LT(static_cast<int64_t>(measured), RunLengthCodeLimit(w, h));
        // The packets fill the block but for its last unit.
        const uint32_t* data = plane.GetData();
        uint64_t pos = static_cast<uint64_t>(h);
        for (int32_t y = 0; y < h; ++y) {
          ASSERT_EQ(data[y], pos);
          uint64_t covered = 0;
          while (covered < static_cast<uint64_t>(w)) {
            const uint32_t n = data[pos] & 0x7FFFFFFFu;
            pos += (data[pos] & 0x80000000u) ? n + 1 : 2;
            covered += n;
          }
          ASSERT_EQ(covered, static_cast<uint64_t>(w));
        }
        EXPECT_EQ(pos + 1, plane.GetSize());
      } else {
        EXPECT_GE(static_cast<int64_t>(measured), RunLengthCodeLimit(w, h));
        EXPECT_EQ(plane.GetSize(), static_cast<uint64_t>(w) * h);
      }
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x0 = 0; x0 < w; ++x0) {
          plane.SeekPixel(x0, y);
          for (int32_t x = x0; x < w; ++x) {
            const uint32_t want = pixels[static_cast<size_t>(y) * w + x];
            const uint32_t got = plane.ReadNext();
            // Transparent pixels come back with the colour of their run's first pixel.
            if (want >> 24)
              ASSERT_EQ(got, want) << x0 << "," << x << "," << y;
            else
              ASSERT_EQ(got >> 24, 0u) << x0 << "," << x << "," << y;
          }
        }
      }
      // A row decoded a packet at a time is what the reads from its start give.
      std::vector<uint32_t> row(static_cast<size_t>(w));
      for (int32_t y = 0; y < h; ++y) {
        plane.DecodeRow(y, row.data());
        plane.SeekPixel(0, y);
        for (int32_t x = 0; x < w; ++x) ASSERT_EQ(row[static_cast<size_t>(x)], plane.ReadNext());
      }
      delete image;
    }
  }
}

TEST(CRLETest, EightBitSeekReadsEveryStart) {
  std::mt19937 rng(9);
  for (int kind = 0; kind < 3; ++kind) {
    const int32_t w = 140, h = 10;
    CImage8 image(w, h);
    CImNav8 nav(&image);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        nav.Row(y)[x] = static_cast<uint8_t>(kind == 0   ? (x < 130 ? 5 : x)
                                             : kind == 1 ? (x / 3)
                                                         : rng());
    CRLE8 plane;
    ASSERT_EQ(plane.EncodeImage8(&image), 0u);
    EXPECT_EQ(plane.IsCoded(), kind != 2);
    if (plane.IsCoded()) {
      EXPECT_EQ(plane.GetSize(), CRLE8::MeasureImage(&image));
    }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x0 = 0; x0 < w; ++x0) {
        plane.SeekPixel(x0, y);
        for (int32_t x = x0; x < w; ++x) ASSERT_EQ(plane.ReadNext(), nav.Row(y)[x]);
      }
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
      plane.DecodeRow(y, row.data());
      for (int32_t x = 0; x < w; ++x) ASSERT_EQ(row[static_cast<size_t>(x)], nav.Row(y)[x]);
    }
  }
}

TEST(CRLETest, EncodingFailsWithFiveWithoutMemory) {
  std::vector<uint32_t> pixels(50 * 50, A);
  CImage* image = MakeImage(50, 50, pixels);
  CRLE plane;
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(plane.Encode(image), 5u);
  }
  CImage empty;
  EXPECT_EQ(plane.Encode(&empty), 5u);
  CRLE8 bytes;
  ScopedAllocFailure fail(1);
  EXPECT_EQ(bytes.Allocate(10, 10), 5u);
  delete image;
}

// Reads every pixel a plane claims to hold; under the address checks a plane whose flags or
// size disagree with its data fails here.
template <typename Plane>
void ReadAll(const Plane& plane) {
  if (!plane.GetData()) return;
  if (!plane.IsCoded()) {
    ASSERT_GE(plane.GetSize(), static_cast<uint64_t>(plane.GetWidth()) * plane.GetHeight());
  }
  for (int32_t y = 0; y < plane.GetHeight(); ++y) {
    plane.SeekPixel(0, y);
    for (int32_t x = 0; x < plane.GetWidth(); ++x) plane.ReadNext();
  }
}

// A plane that fails to take new data keeps none of its old data under the new shape: a plane
// coded before and re-encoded, raw or coded, or turned into a raw plane to fill.
TEST(CRLETest, FailedReencodingLeavesNoStaleData) {
  CImage* small = MakeImage(20, 20, std::vector<uint32_t>(400, A));
  CImage* uniform = MakeImage(100, 100, std::vector<uint32_t>(10000, B));
  std::mt19937 rng(5);
  std::vector<uint32_t> noise(60 * 60);
  for (auto& p : noise) p = rng() | 0xFF000000u;
  CImage* noisy = MakeImage(60, 60, noise);
  for (CImage* next : {uniform, noisy}) {
    CRLE plane;
    ASSERT_EQ(plane.Encode(small), 0u);
    ASSERT_TRUE(plane.IsCoded());
    {
      ScopedAllocFailure fail(1);
      EXPECT_EQ(plane.Encode(next), 5u);
    }
    EXPECT_FALSE(plane.IsCoded());
    ReadAll(plane);
    // The plane is whole again after the next successful coding.
    ASSERT_EQ(plane.Encode(next), 0u);
    ReadAll(plane);
  }
  CRLE8 bytes;
  CImage8 grey(20, 20);
  CImNav8(&grey).Fill(7);
  ASSERT_EQ(bytes.EncodeImage8(&grey), 0u);
  ASSERT_TRUE(bytes.IsCoded());
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(bytes.Allocate(100, 100), 5u);
  }
  EXPECT_FALSE(bytes.IsCoded());
  ReadAll(bytes);
  CImage8 wide(100, 100);
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(bytes.EncodeImage8(&wide), 5u);
  }
  ReadAll(bytes);
  delete small;
  delete uniform;
  delete noisy;
}

uint32_t Lerp4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    auto c = [s](uint32_t v) { return (v >> s) & 255u; };
    out |= LerpChannel(LerpChannel(c(p00), c(p10), fx), LerpChannel(c(p01), c(p11), fx), fy) << s;
  }
  return out;
}

TEST(CRLETest, RowPairsMatchClampedBilinearReads) {
  std::mt19937 rng(3);
  // Raw (8 wide) and coded planes; rows A and B include the last row of the block.
  for (int32_t w : {8, 30}) {
    const int32_t h = 12;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 8) % 4 ? A : 0xFF000000u | rng();
    CImage* image = MakeImage(w, h, pixels);
    CRLE plane;
    ASSERT_EQ(plane.Encode(image), 0u);
    EXPECT_EQ(plane.IsCoded(), w > 8);
    auto pix = [&](int32_t x, int32_t y) {
      return pixels[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    };
    for (auto [ra, rb] : {std::pair{0, 1}, std::pair{10, 11}, std::pair{11, 12}}) {
      CRLERowPair pair(&plane);
      pair.SetRows(-1, ra, rb);
      for (int32_t x = -1; x < w; ++x) {
        const int32_t right = x < 0 ? 0 : std::min(x + 1, w - 1);
        uint32_t got = 0;
        pair.Sample(&got, x, 77, 200);
        ASSERT_EQ(got, Lerp4(pix(x, ra), pix(right, ra), pix(x, rb), pix(right, rb), 77, 200))
            << "w " << w << " x " << x << " rows " << ra << "," << rb;
      }
      // Setting the pair straight on the last column reads no pixel beyond it.
      CRLERowPair last(&plane);
      last.SetRows(w - 1, h - 1, h - 1);
      uint32_t got = 0;
      last.Sample(&got, w - 1, 128, 128);
      EXPECT_EQ(got, pix(w - 1, h - 1));
      // Jumps reseek.
      pair.Sample(&got, 3, 0, 0);
      EXPECT_EQ(got, pix(3, ra));
    }
    delete image;
  }
}

TEST(CRLETest, EightBitRowPairs) {
  CRLE8 plane;
  ASSERT_EQ(plane.Allocate(5, 3), 0u);
  for (int i = 0; i < 15; ++i) plane.GetData()[i] = static_cast<uint8_t>(i * 10);
  CRLE8RowPair pair(&plane);
  pair.SetRows(4, 2, 2);  // the block's last byte
  EXPECT_EQ(pair.Sample(4, 255, 0), 140);
  pair.SetRows(-1, 0, 1);
  EXPECT_EQ(pair.Sample(-1, 128, 128), LerpChannel(0, 50, 128));
  EXPECT_EQ(pair.Sample(0, 128, 0), LerpChannel(0, 10, 128));
  EXPECT_EQ(pair.Sample(1, 0, 255), LerpChannel(10, 60, 255));
  EXPECT_EQ(pair.Sample(4, 0, 0), 40);
}

}  // namespace

namespace {

// A wrapper reads the plane's pixels through a cursor of its own: interleaved with the plane's
// own reads it neither moves nor is moved by them, it cannot be resized or coded into, and the
// plane keeps its units after the wrapper goes.
TEST(CRLEWrapperTest, ReadsAnotherPlaneWithItsOwnCursor) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 10; ++x) pixels.push_back(x < 7 ? (y & 1 ? A : B) : C);
  std::unique_ptr<CImage> image(MakeImage(10, 12, pixels));
  CRLE plane;
  ASSERT_EQ(plane.Encode(image.get()), 0u);
  ASSERT_TRUE(plane.IsCoded());
  const std::vector<uint32_t> before = Data(plane);
  {
    CRLEWrapper wrapper(plane);
    EXPECT_EQ(wrapper.GetWidth(), 10);
    EXPECT_EQ(wrapper.GetHeight(), 12);
    EXPECT_TRUE(wrapper.IsCoded());
    EXPECT_EQ(wrapper.GetData(), plane.GetData());
    for (int32_t y = 0; y < 12; ++y) {
      plane.SeekPixel(0, 11 - y);
      wrapper.SeekPixel(2, y);
      for (int32_t x = 2; x < 10; ++x) {
        EXPECT_EQ(wrapper.ReadNext(), pixels[static_cast<size_t>(y * 10 + x)]) << x << "," << y;
        EXPECT_EQ(plane.ReadNext(), pixels[static_cast<size_t>((11 - y) * 10 + x - 2)]);
      }
    }
    EXPECT_EQ(wrapper.SetSize(4, 1), 0u);
    CImNav nav(image.get());
    EXPECT_NE(wrapper.EncodeNav(nav), 0u);
    EXPECT_EQ(wrapper.GetData(), plane.GetData());
  }
  EXPECT_EQ(Data(plane), before);
}

}  // namespace

namespace {

// A decoded row whose packets end short (units not of a coder) has the rest 0.
TEST(CRLETest, ADecodedRowWhosePacketsEndShortEndsInZeros) {
  // Nine rows of one run each: the table, the packets and the unit after them; the last row's
  // run cut to four by hand ends on that unit's 0.
  std::unique_ptr<CImage> runs(MakeImage(9, 9, std::vector<uint32_t>(81, A)));
  CRLE plane;
  ASSERT_EQ(plane.Encode(runs.get()), 0u);
  ASSERT_TRUE(plane.IsCoded());
  ASSERT_EQ(plane.GetSize(), 9u + 9u * 2u + 1u);
  ASSERT_EQ(plane.GetData()[25], 9u);
  const_cast<uint32_t*>(plane.GetData())[25] = 4;
  std::vector<uint32_t> row(9, 7u);
  plane.DecodeRow(8, row.data());
  EXPECT_EQ(row, (std::vector<uint32_t>{A, A, A, A, 0, 0, 0, 0, 0}));
  plane.DecodeRow(7, row.data());
  EXPECT_EQ(row, std::vector<uint32_t>(9, A));
}

}  // namespace
