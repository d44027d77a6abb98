/*
 * Checks image resampling in two ways: small pictures whose result can be worked out by hand, and
 * random pictures compared with slow references that compute each target pixel alone. Several
 * references share Start, Lerp, PerChannel or EdgeRule, so a change to one of these moves the
 * expected values of several tests. A test fills a source, hands it to the resampler through
 * navigators or as an image, checks the returned status and then compares pixels exactly. Statuses
 * matter as much as pixels, with 5 and 6 standing for refusals. The random generators have fixed
 * seeds, so a failing round repeats on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Resample.h"
#include "framework/image/ops/detail/ResampleKernels.h"
#include "support/ImageFixtures.h"

using fixtures::Make32;
using fixtures::Make8;
using fixtures::Read32;
using fixtures::Read8;

namespace {

// ---- Plain references written from the rules, pixel by pixel ----

uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  // Moves from a towards b by f/256, working on the distance so that the unsigned subtraction
  // cannot wrap. Adding 127 before the division rounds an exact half down: a = 0, b = 255, f = 128
  // gives (32640 + 127) / 256 = 127. As f stops at 255, b itself may not be reached: f = 255 gives
  // 254 here.
  return b >= a ? a + ((b - a) * f + 127) / 256 : a - ((a - b) * f + 127) / 256;
}

// Applies one weight to all four bytes, alpha included, without weighting colour by alpha. Each
// Lerp result stays between its two inputs, so it fits its byte and cannot carry into the next.
uint32_t PerChannel(uint32_t p, uint32_t q, uint32_t f) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= Lerp((p >> (8 * c)) & 255, (q >> (8 * c)) & 255, f) << (8 * c);
  return out;
}

// Blends two rows for a column that has no neighbour to blend with sideways. It rounds differently
// from Lerp, so the two cannot be swapped.
uint32_t EdgeRule(uint32_t r0, uint32_t r1, uint32_t fy) {
  // Stretches 0..255 to 0..256, so the last fraction reaches r1 completely: 127 stays 127, 128
  // becomes 129 and 255 becomes 256. The product for 255 is 2155872255, which still fits 32
  // unsigned bits.
  const uint32_t f = fy * 8454401u / 8388608u;
  auto ch = [](uint32_t p, int c) { return static_cast<int64_t>((p >> (8 * c)) & 255); };
  uint32_t out = 0;
  // Rows that differ in alpha alone keep their colour bytes untouched, and the alpha is rounded
  // with 127 as in Lerp. Otherwise all four channels, alpha too, drop the fraction of the distance
  // and so lean towards r0.
  const bool sameColour = (r0 & 0xFFFFFF) == (r1 & 0xFFFFFF);
  for (int c = 0; c < 4; ++c) {
    const int64_t a = ch(r0, c), b = ch(r1, c);
    const int64_t d = b >= a ? b - a : a - b, sign = b >= a ? 1 : -1;
    int64_t v;
    if (sameColour) {
      v = c == 3 ? a + sign * ((d * f + 127) / 256) : a;
    } else {
      v = a + sign * (d * f / 256);
    }
    out |= static_cast<uint32_t>(v) << (8 * c);
  }
  return out;
}

// First sample position in 16.16 for a given step. A step of 1.0 starts at 0, so equal sizes land
// on whole pixels; a step of 2.0 starts at 1.0; steps of 0.5 or less start at -0.5, which is
// before the first pixel.
int32_t Start(int32_t step) { return std::max(step - 32768, 0) - 32768; }

// Gives the expected bilinear picture. The steps are truncated to 16.16 once and then multiplied
// by the index, so the target positions carry no accumulated rounding beyond that of the step.
std::vector<uint32_t> ReferenceBilinear32(const std::vector<uint32_t>& src, int32_t w, int32_t h,
                                          int32_t tw, int32_t th) {
  const int32_t sx = static_cast<int32_t>(int64_t{w} * 65536 / tw);
  const int32_t sy = static_cast<int32_t>(int64_t{h} * 65536 / th);
  std::vector<uint32_t> out;
  for (int32_t j = 0; j < th; ++j) {
    const int32_t py = Start(sy) + j * sy;
    // The shift rounds down for negative positions too: -0.5 gives row -1 with fraction 128, not
    // row 0.
    const int32_t iy = py >> 16;
    const uint32_t fy = (py >> 8) & 255;
    // Before the first row both rows become row 0, so the fraction has no effect there. At the
    // last row r1 is held at h - 1 for the same reason.
    const int32_t r0 = iy < 0 ? 0 : std::min(iy, h - 1);
    const int32_t r1 = iy < 0 ? 0 : std::min(iy + 1, h - 1);
    for (int32_t i = 0; i < tw; ++i) {
      const int32_t px = Start(sx) + i * sx;
      const int32_t ix = px >> 16;
      const uint32_t fx = (px >> 8) & 255;
      auto at = [&](int32_t y, int32_t x) { return src[static_cast<size_t>(y) * w + x]; };
      // The column needs a right neighbour, so the last source column is left to the edge rule
      // together with positions before column 0.
      if (ix >= 0 && ix < w - 1) {
        // Blends along the rows first and then between them. The order is part of the expected
        // value, because each Lerp rounds and swapping the two passes can change the last bit.
        out.push_back(PerChannel(PerChannel(at(r0, ix), at(r0, ix + 1), fx),
                                 PerChannel(at(r1, ix), at(r1, ix + 1), fx), fy));
      } else {
        // No upper clamp is needed: the last position, Start(sx) + (tw - 1) * sx, stays below w *
        // 65536, so ix is at most w - 1.
        const int32_t cx = ix < 0 ? 0 : ix;
        out.push_back(EdgeRule(at(r0, cx), at(r1, cx), fy));
      }
    }
  }
  return out;
}

// Gives the expected box averages, each channel on its own and with the fraction dropped. It must
// be called with steps of at least 1.0 both ways, since a smaller step can make an empty box and n
// would be 0.
std::vector<uint32_t> ReferenceBox32(const std::vector<uint32_t>& src, int32_t w, int32_t h,
                                     int32_t tw, int32_t th) {
  const int64_t sx = int64_t{w} * 65536 / tw, sy = int64_t{h} * 65536 / th;
  std::vector<uint32_t> out;
  for (int32_t j = 0; j < th; ++j) {
    for (int32_t i = 0; i < tw; ++i) {
      // A box ends where the next one begins, so no pixel is counted twice. The truncated step can
      // leave a source edge unread: 10 columns into 3 give a step of 218453 and the boxes [0, 3),
      // [3, 6) and [6, 9), without the tenth column.
      const int64_t x0 = i * sx >> 16, x1 = (i * sx + sx) >> 16;
      const int64_t y0 = j * sy >> 16, y1 = (j * sy + sy) >> 16;
      uint64_t sum[4] = {};
      for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
          for (int c = 0; c < 4; ++c) sum[c] += (src[y * w + x] >> (8 * c)) & 255;
      const uint64_t n = (x1 - x0) * (y1 - y0);
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>(sum[c] / n) << (8 * c);
      out.push_back(p);
    }
  }
  return out;
}

// Wraps both images in navigators that live just for this call and hands back the status of
// ResampleImage, so tests can work with plain images.
gCStatus Resample(CImageBase* target, CImageBase* source, bool box) {
  CImNavBase t(target, nullptr), s(source, nullptr);
  return ResampleImage(&t, &s, box);
}

// The step is 0.5, so the positions are -0.5, 0, 0.5 and 1.0. The first and last fall to the edge
// rule and give 0 and 255, the second hits pixel 0, and the third blends 0 and 255 with fraction
// 128 to 127.
TEST(ResampleTest, TwoToFourRowOfBytes) {
  auto source = Make8(2, 1, {0, 255});
  CImage8 target(4, 1);
  ASSERT_EQ(Resample(&target, source.get(), false), 0u);
  EXPECT_EQ(Read8(&target), (std::vector<uint8_t>{0, 0, 127, 255}));
}

TEST(ResampleTest, EqualSizesCopyExactlyWithTheDepthRule) {
  std::mt19937 rng(7);
  const auto pixels = fixtures::Noise32(rng, 13 * 9);
  auto source = Make32(13, 9, pixels);
  // The box flag must make no difference at equal sizes.
  for (const bool box : {false, true}) {
    CImage same(13, 9);
    ASSERT_EQ(Resample(&same, source.get(), box), 0u);
    EXPECT_EQ(Read32(&same), pixels);
    CImage8 grey(13, 9);
    ASSERT_EQ(Resample(&grey, source.get(), box), 0u);
    const auto bytes = Read8(&grey);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      // Going from 32 to 8 bits takes the plain mean of the three colour bytes, rounded down.
      // Alpha plays no part, even for a transparent pixel.
      ASSERT_EQ(bytes[i], (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3);
    }
  }
  auto bytes = Make8(3, 1, {0, 128, 255});
  CImage wide(3, 1);
  ASSERT_EQ(Resample(&wide, bytes.get(), false), 0u);
  // Going from 8 to 32 bits repeats the byte in the three colour channels and sets alpha to 255.
  EXPECT_EQ(Read32(&wide), (std::vector<uint32_t>{0xFF000000u, 0xFF808080u, 0xFFFFFFFFu}));
}

// Random sizes against the plain references: bilinear both ways, box averages shrinking by two
// or more.
TEST(ResampleTest, ResamplingMatchesTheRules) {
  std::mt19937 rng(11);
  for (const bool box : {false, true}) {
    for (int round = 0; round < 50; ++round) {
      // Yields 1..n, so no side is ever 0 and the step divisions in the references are defined.
      auto side = [&](int32_t n) { return 1 + static_cast<int32_t>(rng() % n); };
      int32_t tw = side(90), th = side(90), w = side(40), h = side(40);
      if (box) {
        tw = side(20);
        th = side(20);
        // Makes each source side two to nine times the target side, which keeps both steps at 2.0
        // or more. Below that the box flag does not average, and ReferenceBox32 would be the wrong
        // yardstick.
        w = tw * 2 + static_cast<int32_t>(rng() % (tw * 7 + 1));
        h = th * 2 + static_cast<int32_t>(rng() % (th * 7 + 1));
      }
      // Equal sizes are a copy and have their own test.
      if (w == tw && h == th) continue;
      const auto pixels = fixtures::Noise32(rng, static_cast<size_t>(w) * h);
      auto source = Make32(w, h, pixels);
      CImage target(tw, th);
      ASSERT_EQ(Resample(&target, source.get(), box), 0u);
      ASSERT_EQ(Read32(&target), box ? ReferenceBox32(pixels, w, h, tw, th)
                                     : ReferenceBilinear32(pixels, w, h, tw, th))
          << w << "x" << h << " -> " << tw << "x" << th << (box ? " box" : "");
    }
  }
}

// Runs each fast kernel and its reference on the same random input. The lengths run from 0 to 66,
// so they include empty rows and many that are no multiple of a vector width.
TEST(ResampleTest, FastKernelsEqualTheirReferences) {
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    const int32_t n = static_cast<int32_t>(rng() % 67);
    // One pixel more than n keeps the vectors non-empty when n is 0 and gives the last column a
    // right neighbour to read. In the outputs the extra entry is compared as well, so a write one
    // past n can show up.
    const auto a = fixtures::Noise32(rng, n + 1), b = fixtures::Noise32(rng, n + 1);
    const uint32_t f = rng() & 255;
    std::vector<uint32_t> fast(n + 1), slow(n + 1);
    resample_kernels::LerpRows(fast.data(), a.data(), b.data(), n, f);
    resample_kernels::LerpRowsReference(slow.data(), a.data(), b.data(), n, f);
    ASSERT_EQ(fast, slow);

    std::vector<int32_t> column(n);
    std::vector<uint8_t> fraction(n);
    for (int32_t i = 0; i < n; ++i) {
      // The modulo is evaluated just inside this loop, which does not run for n = 0. Columns come
      // in random order and may repeat, so the kernel cannot lean on rising positions.
      column[i] = static_cast<int32_t>(rng() % n);
      fraction[i] = static_cast<uint8_t>(rng());
    }
    resample_kernels::LerpColumns(fast.data(), a.data(), column.data(), fraction.data(), n);
    resample_kernels::LerpColumnsReference(slow.data(), a.data(), column.data(), fraction.data(),
                                           n);
    ASSERT_EQ(fast, slow);

    // Boxes of every size, some past the 16-bit lane limit.
    const int32_t rowCount = 1 + static_cast<int32_t>(rng() % 6);
    std::vector<std::vector<uint32_t>> rows;
    std::vector<const uint32_t*> rowPointers;
    for (int32_t r = 0; r < rowCount; ++r) rows.push_back(fixtures::Noise32(rng, 700));
    for (const auto& r : rows) rowPointers.push_back(r.data());
    // Six edges bound five neighbouring boxes. A step of 0 makes an empty box, and once 700 is
    // reached the remaining boxes are empty as well. A 16-bit sum of bytes holds 257 pixels at
    // 255, while a box here can have up to 6 * 299.
    std::vector<int32_t> edge{0};
    while (edge.size() < 6) edge.push_back(std::min<int32_t>(edge.back() + rng() % 300, 700));
    // Twenty sums, four channels for each of five boxes. The two vectors start with different
    // values, so a sum that one kernel fails to write differs from the other, also for empty
    // boxes.
    std::vector<uint32_t> sumsFast(4 * 5, 9), sumsSlow(4 * 5, 7);
    resample_kernels::BoxSums(sumsFast.data(), rowPointers.data(), rowCount, edge.data(), 5);
    resample_kernels::BoxSumsReference(sumsSlow.data(), rowPointers.data(), rowCount, edge.data(),
                                       5);
    ASSERT_EQ(sumsFast, sumsSlow);
  }
  for (uint32_t n = 1; n <= resample_kernels::kMaxReciprocalBox; n += 7) {
    const uint64_t r = resample_kernels::Reciprocal(n);
    // The values sit where a slightly wrong reciprocal shows: n - 1 must give 0 and n must give 1,
    // 255 * n - 1 must give 254 and 255 * n must give 255. The largest is the sum of n full bytes.
    for (uint32_t v : {0u, 1u, n - 1, n, 255 * n - 1, 255 * n, 127 * n + 3})
      ASSERT_EQ(resample_kernels::DivideBy(v, r), v / n) << v << " / " << n;
  }
}

TEST(ResampleTest, BoxAndBilinearOnACheckerboard) {
  // Pixel checkerboard of transparent black and opaque white.
  std::vector<uint32_t> board(16);
  // White where x + y is odd, so each aligned 2x2 block holds two white and two clear pixels.
  for (int i = 0; i < 16; ++i) board[i] = ((i % 4 + i / 4) % 2) ? 0xFFFFFFFFu : 0x00000000u;
  auto source = Make32(4, 4, board);
  CImNav s(source.get());

  CImage plain(2, 2);
  CImNav p(&plain);
  ASSERT_EQ(BoxNav(&p, &s), 0u);
  // Plain averaging treats the channels alike: 2 * 255 / 4 = 127 in each, which darkens the colour
  // along with the alpha.
  EXPECT_EQ(Read32(&plain), std::vector<uint32_t>(4, 0x7F7F7F7Fu));

  CImage weighted(2, 2);
  CImNav q(&weighted);
  ASSERT_EQ(ScaleNavBilinear(&q, &s), 0u);
  // Here colour is weighted by alpha, so the clear pixels add nothing to it and white stays 255,
  // while alpha still averages to 127.
  EXPECT_EQ(Read32(&weighted), std::vector<uint32_t>(4, 0x7FFFFFFFu));

  // Without the box flag the general resampler samples whole pixels at 1.0 and 3.0: the board
  // aliases to its (1, 1) colour instead of averaging.
  CImage sampled(2, 2);
  CImNav r(&sampled);
  ASSERT_EQ(ResampleImage(&r, &s, false), 0u);
  EXPECT_EQ(Read32(&sampled), std::vector<uint32_t>(4, 0x00000000u));
  ASSERT_EQ(ResampleImage(&r, &s, true), 0u);
  EXPECT_EQ(Read32(&sampled), std::vector<uint32_t>(4, 0x7F7F7F7Fu));

  // Red with alpha 0: the total weight of each box is 0, so there is no colour to recover and the
  // result must be 0 rather than leftover red.
  auto clear = Make32(8, 8, std::vector<uint32_t>(64, 0x00FF0000u));
  CImNav c(clear.get());
  ASSERT_EQ(ScaleNavBilinear(&q, &c), 0u);
  EXPECT_EQ(Read32(&weighted), std::vector<uint32_t>(4, 0u));
}

// Halving the width but doubling the height gives a vertical step of 0.5. The mark shows which
// pixels were written, and the written row holds the means (0x10 + 0x20) / 2 = 0x18 and (0x30 +
// 0x40) / 2 = 0x38.
TEST(ResampleTest, EmptyBoxLeavesItsPixel) {
  auto source = Make32(4, 1, {0xFF000010u, 0xFF000020u, 0xFF000030u, 0xFF000040u});
  CImage target(2, 2);
  CImNav t(&target);
  const uint32_t mark = 0x12345678u;
  t.Fill(&mark);
  CImNav s(source.get());
  ASSERT_EQ(BoxNav(&t, &s), 0u);
  // Row boxes are [0, 0) and [0, 1): only the second row has a source row.
  EXPECT_EQ(Read32(&target), (std::vector<uint32_t>{mark, mark, 0xFF000018u, 0xFF000038u}));
}

TEST(ResampleTest, BlendScaledKeepsTargetAlphaAndSkipsTransparentPixels) {
  // One colour throughout, so scaling cannot change it and differences in the target come from the
  // blend alone.
  auto source = Make32(2, 2, std::vector<uint32_t>(4, 0x80FF0000u));
  auto target = Make32(4, 1, {0x00123456u, 0xFF0000FFu, 0x400000FFu, 0x00000000u});
  CImNav s(source.get()), t(target.get());
  ASSERT_EQ(BlendNavScaled(&t, &s), 0u);
  const auto out = Read32(target.get());
  // A target pixel with alpha 0 keeps even its unseen colour. The other two take the blended
  // colour, but their alpha bytes remain 0xFF and 0x40, which is why colour and alpha are compared
  // separately.
  EXPECT_EQ(out[0], 0x00123456u);
  EXPECT_EQ(out[3], 0u);
  EXPECT_EQ(out[1] >> 24, 0xFFu);
  EXPECT_EQ(out[2] >> 24, 0x40u);
  EXPECT_EQ(out[1] & 0xFFFFFFu, ColourOver(0xFF0000FFu, 0x80FF0000u) & 0xFFFFFFu);
  EXPECT_EQ(out[2] & 0xFFFFFFu, ColourOver(0x400000FFu, 0x80FF0000u) & 0xFFFFFFu);
}

// Nearest sampling starts at position 0 instead of using Start. Three pixels into six step by 0.5,
// so each is read twice; three into two step by 1.5 and read pixels 0 and 1, and the grey values
// divide by 3 as in the depth rule.
TEST(ResampleTest, NearestRepeatsWithoutOffset) {
  const uint32_t a = 0xFF0000AAu, b = 0xFF00BB00u, c = 0xFFCC0000u;
  auto source = Make32(3, 1, {a, b, c});
  CImage target(6, 1);
  ASSERT_EQ(NearestImage(&target, source.get()), 0u);
  EXPECT_EQ(Read32(&target), (std::vector<uint32_t>{a, a, b, b, c, c}));
  CImage8 grey(2, 1);
  ASSERT_EQ(NearestImage(&grey, source.get()), 0u);
  EXPECT_EQ(Read8(&grey), (std::vector<uint8_t>{0xAA / 3, 0xBB / 3}));
}

// Every family refuses a source its 16.16 positions cannot address.
TEST(ResampleTest, SourcesTooLargeForFixedPointAreRefused) {
  for (const bool tall : {false, true}) {
    // A signed 16.16 number has whole parts up to 32767, and that size is already refused. Each
    // direction is tried alone, with the other side kept small.
    const int32_t w = tall ? 9 : 32767, h = tall ? 32767 : 9;
    CImage source(w, h);
    CImage8 source8(w, h);
    CImage target(4, 4);
    CImNav t(&target);
    CImNavBase s(&source, nullptr), s8(&source8, nullptr);
    EXPECT_EQ(ResampleImage(&t, &s, false), 6u);
    EXPECT_EQ(ResampleImage(&t, &s8, true), 6u);
    EXPECT_EQ(BoxNav(&t, &s), 6u);
    EXPECT_EQ(ScaleNavBilinear(&t, &s), 6u);
    EXPECT_EQ(BlendNavScaled(&t, &s), 6u);
    EXPECT_EQ(NearestNav(&t, &s8), 6u);
    EXPECT_EQ(ScaleImageRegion(&t, &source, FRect{0, 0, 4, 4}), 6u);
    // The source navigators let go of the images before these change to their compressed form.
    s.Release();
    s8.Release();
    // Uniform images compress, so the run-length readers see the same size.
    ASSERT_EQ(source.Compress(), 0u);
    ASSERT_EQ(source8.Compress(), 0u);
    ASSERT_TRUE(source.IsCompressed());
    ASSERT_TRUE(source8.IsCompressed());
    EXPECT_EQ(ResampleRunLengthToNav(&t, &source, false), 6u);
    EXPECT_EQ(BoxRunLengthToNav(&t, &source8), 6u);
    EXPECT_EQ(NearestRunLengthToNav(&t, &source), 6u);
    EXPECT_EQ(CopyImage(&target, &source, true), 6u);
    EXPECT_EQ(NearestImage(&target, &source8), 6u);
  }
  // One pixel less is addressed.
  CImage8 edge(32766, 1);
  CImage8 small(3, 1);
  CImNavBase s(&edge, nullptr), t(&small, nullptr);
  EXPECT_EQ(ResampleImage(&t, &s, false), 0u);
}

// Separates the refusals: a null or unlocked navigator gives 6, while CopyImage gives 5 for an
// image without pixels, whether it is the source or the target.
TEST(ResampleTest, UnusableNavigatorsAndEmptyImages) {
  CImage none;
  CImage target(3, 3);
  CImNavBase t(&target, nullptr), unlocked(&none, nullptr);
  EXPECT_EQ(ResampleImage(&t, &unlocked, false), 6u);
  EXPECT_EQ(ResampleImage(nullptr, &t, false), 6u);
  EXPECT_EQ(NearestNav(&unlocked, &t), 6u);
  EXPECT_EQ(CopyImage(&target, &none, false), 5u);
  EXPECT_EQ(CopyImage(&none, &target, false), 5u);
  // An empty target is done at once; an empty source cannot fill a real one.
  CImage flat(0, 3);
  CImNavBase f(&flat, nullptr);
  EXPECT_EQ(ResampleImage(&f, &t, false), 0u);
  EXPECT_EQ(ResampleImage(&t, &f, false), 6u);
  EXPECT_EQ(BoxNav(&t, &f), 6u);
  EXPECT_EQ(NearestNav(&t, &f), 6u);
  // Only 8- and 32-bit pairs are resampled; others are left alone.
  CImage16 deep(2, 2);
  CImNavBase d(&deep, nullptr);
  const uint32_t mark = 0xAABBCCDDu;
  // Status 0 does not prove that anything was drawn, so the mark shows the target was left
  // untouched. ScaleNavBilinear answers the same pair with 6, so the two families must not be
  // treated alike.
  CImNav(&target).Fill(&mark);
  EXPECT_EQ(ResampleImage(&t, &d, false), 0u);
  EXPECT_EQ(Read32(&target), std::vector<uint32_t>(9, mark));
  EXPECT_EQ(ScaleNavBilinear(&t, &d), 6u);
}

// The same pixels twice in each depth, the second copy of each compressed.
struct SourcePairs {
  std::unique_ptr<CImage> plain32, packed32;
  std::unique_ptr<CImage8> plain8, packed8;
};

// Returns nothing because the ASSERT macros need a void function. A failure in here ends just this
// function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
void MakeSourcePairs(int32_t w, int32_t h, const std::vector<uint32_t>& pixels32,
                     const std::vector<uint8_t>& pixels8, SourcePairs& out) {
  out.plain32 = Make32(w, h, pixels32);
  out.packed32 = Make32(w, h, pixels32);
  out.plain8 = Make8(w, h, pixels8);
  out.packed8 = Make8(w, h, pixels8);
  ASSERT_EQ(out.packed32->Compress(), 0u);
  ASSERT_EQ(out.packed8->Compress(), 0u);
  // Checked besides the status, since with an image that stayed uncompressed the comparisons would
  // read the same form twice and prove nothing.
  ASSERT_TRUE(out.packed32->IsCompressed());
  ASSERT_TRUE(out.packed8->IsCompressed());
}

// The readers of a compressed source give what the readers of the same pixels uncompressed
// give: exactly for box averages, nearest neighbours and 8-bit sources; for a 32-bit source
// the bilinear border columns repeat the clamped column (a plain Lerp down the rows) where the
// navigator form applies the edge column rule, and agree everywhere else.
TEST(ResampleTest, CompressedSourcesReadLikeUncompressedOnes) {
  std::mt19937 rng(21);
  for (int round = 0; round < 40; ++round) {
    const int32_t w = 9 + static_cast<int32_t>(rng() % 50),
                  h = 9 + static_cast<int32_t>(rng() % 50);
    const int32_t tw = 1 + static_cast<int32_t>(rng() % 80),
                  th = 1 + static_cast<int32_t>(rng() % 80);
    const auto runs32 = fixtures::Runs<uint32_t>(rng, w, h);
    const auto runs8 = fixtures::Runs<uint8_t>(rng, w, h);
    SourcePairs pairs;
    ASSERT_NO_FATAL_FAILURE(MakeSourcePairs(w, h, runs32, runs8, pairs));
    const auto& plain32 = pairs.plain32;
    const auto& packed32 = pairs.packed32;
    const auto& plain8 = pairs.plain8;
    const auto& packed8 = pairs.packed8;
    for (const bool box : {false, true}) {
      CImage a(tw, th), b(tw, th);
      CImage8 a8(tw, th), b8(tw, th);
      // 8-bit sources agree everywhere, into either depth.
      ASSERT_EQ(CopyImage(&a, plain8.get(), box), 0u);
      ASSERT_EQ(CopyImage(&b, packed8.get(), box), 0u);
      ASSERT_EQ(Read32(&a), Read32(&b));
      ASSERT_EQ(CopyImage(&a8, plain8.get(), box), 0u);
      ASSERT_EQ(CopyImage(&b8, packed8.get(), box), 0u);
      ASSERT_EQ(Read8(&a8), Read8(&b8));

      ASSERT_EQ(CopyImage(&a, plain32.get(), box), 0u);
      ASSERT_EQ(CopyImage(&b, packed32.get(), box), 0u);
      const auto fromPlain = Read32(&a), fromPacked = Read32(&b);
      const int32_t stepX = static_cast<int32_t>(int64_t{w} * 65536 / tw);
      const int32_t stepY = static_cast<int32_t>(int64_t{h} * 65536 / th);
      // The box flag takes effect when both steps are at least 2.0. With one of them smaller the
      // result is bilinear, so its border columns need the separate check below.
      const bool boxed = box && stepX >= 131072 && stepY >= 131072;
      for (int32_t j = 0; j < th; ++j) {
        const int32_t py = Start(stepY) + j * stepY;
        const uint32_t fy = (py >> 8) & 255;
        // Clamping both rows gives the same pairs as the reference: row -1 yields 0 and 0, and the
        // last row yields h - 1 twice.
        const int32_t r0 = std::clamp(py >> 16, 0, h - 1),
                      r1 = std::clamp((py >> 16) + 1, 0, h - 1);
        for (int32_t i = 0; i < tw; ++i) {
          const int32_t ix = (Start(stepX) + i * stepX) >> 16;
          const size_t at = static_cast<size_t>(j) * tw + i;
          // Exact agreement is due for box averages, equal sizes and columns with a right
          // neighbour. For the rest the packed result is checked against its own rule, as EdgeRule
          // rounds differently from Lerp.
          if (boxed || (tw == w && th == h) || (ix >= 0 && ix < w - 1)) {
            ASSERT_EQ(fromPlain[at], fromPacked[at]) << i << "," << j;
          } else {
            const int32_t cx = std::clamp(ix, 0, w - 1);
            ASSERT_EQ(fromPacked[at], PerChannel(runs32[static_cast<size_t>(r0) * w + cx],
                                                 runs32[static_cast<size_t>(r1) * w + cx], fy));
          }
        }
      }
    }
    CImage a(tw, th), b(tw, th);
    ASSERT_EQ(NearestImage(&a, plain32.get()), 0u);
    ASSERT_EQ(NearestImage(&b, packed32.get()), 0u);
    ASSERT_EQ(Read32(&a), Read32(&b));
    CImage8 a8(tw, th), b8(tw, th);
    ASSERT_EQ(NearestImage(&a8, plain8.get()), 0u);
    ASSERT_EQ(NearestImage(&b8, packed8.get()), 0u);
    ASSERT_EQ(Read8(&a8), Read8(&b8));
    // The source is read where it lies, never decompressed.
    ASSERT_TRUE(packed32->IsCompressed());
  }
}

// At equal sizes a compressed source is copied exactly, as its pixels uncompressed are, with
// the depth rule between 8 and 32 bits: no half-pixel shift from the bilinear positions.
TEST(ResampleTest, CompressedSourceOfEqualSizeCopiesExactly) {
  std::mt19937 rng(33);
  const int32_t w = 23, h = 17;
  auto runs32 = fixtures::Runs<uint32_t>(rng, w, h);
  // Opaque, so that the plane gives back every colour as it was.
  for (auto& p : runs32) p |= 0xFF000000u;
  const auto runs8 = fixtures::Runs<uint8_t>(rng, w, h);
  SourcePairs pairs;
  ASSERT_NO_FATAL_FAILURE(MakeSourcePairs(w, h, runs32, runs8, pairs));
  // Both depths go through the same loop by way of the base class. The pointers are borrowed from
  // pairs, which outlives the array.
  const struct {
    CImageBase* plain;
    CImageBase* packed;
  } sources[] = {{pairs.plain32.get(), pairs.packed32.get()},
                 {pairs.plain8.get(), pairs.packed8.get()}};
  for (const auto& source : sources) {
    for (const bool box : {false, true}) {
      CImage a(w, h), b(w, h);
      ASSERT_EQ(CopyImage(&a, source.plain, box), 0u);
      ASSERT_EQ(CopyImage(&b, source.packed, box), 0u);
      EXPECT_EQ(Read32(&a), Read32(&b));
      CImage8 a8(w, h), b8(w, h);
      ASSERT_EQ(CopyImage(&a8, source.plain, box), 0u);
      ASSERT_EQ(CopyImage(&b8, source.packed, box), 0u);
      EXPECT_EQ(Read8(&a8), Read8(&b8));
    }
  }
  // The loop above shows merely that both forms agree. Comparing with the input also catches a
  // mistake they share.
  CImage a(w, h);
  ASSERT_EQ(CopyImage(&a, pairs.packed32.get(), false), 0u);
  EXPECT_EQ(Read32(&a), runs32);
}

// The source has one colour, so all 1600 scaled pixels are known without tracing positions. The
// target starts with different pixels, which makes a skipped write visible.
TEST(ResampleTest, CompressedTargetsAreCompressedAgain) {
  std::mt19937 rng(2);
  auto target = Make32(40, 40, fixtures::Runs<uint32_t>(rng, 40, 40));
  ASSERT_EQ(target->Compress(), 0u);
  ASSERT_TRUE(target->IsCompressed());
  auto source = Make32(20, 20, std::vector<uint32_t>(400, 0xFF336699u));
  EXPECT_EQ(CopyImage(target.get(), source.get(), false), 0u);
  EXPECT_TRUE(target->IsCompressed());
  // Decompressed just for reading, after the check that CopyImage left the target compressed.
  ASSERT_EQ(target->Decompress(), 0u);
  EXPECT_EQ(Read32(target.get()), std::vector<uint32_t>(1600, 0xFF336699u));

  // The colour-interpolating family refuses to read a compressed source.
  CImage out(10, 10);
  ASSERT_EQ(source->Compress(), 0u);
  ASSERT_TRUE(source->IsCompressed());
  EXPECT_EQ(ScaleImageBilinear(&out, source.get()), 6u);
  EXPECT_EQ(BlendImageScaled(&out, source.get()), 6u);
  // The refusal comes first: a compressed target stays compressed.
  auto packed = Make32(40, 40, std::vector<uint32_t>(1600, 0xFF112233u));
  ASSERT_EQ(packed->Compress(), 0u);
  ASSERT_TRUE(packed->IsCompressed());
  EXPECT_EQ(ScaleImageBilinear(packed.get(), source.get()), 6u);
  EXPECT_TRUE(packed->IsCompressed());
  EXPECT_EQ(BlendImageScaled(packed.get(), source.get()), 6u);
  EXPECT_TRUE(packed->IsCompressed());
}

TEST(ResampleTest, ScaleImageRegion) {
  std::mt19937 rng(9);
  // Noise includes alpha bytes of any value, so pixels with alpha 0 can occur, and the expected
  // picture below treats them apart.
  const auto pixels = fixtures::Noise32(rng, 12 * 7);
  auto source = Make32(12, 7, pixels);
  CImage target(12, 7);
  CImNav t(&target);
  // The whole source at its own size lands on the pixel grid; the colour interpolation drops the
  // colour of transparent pixels except in the last column, which takes the edge rule.
  ASSERT_EQ(ScaleImageRegion(&t, source.get(), FRect{0, 0, 12, 7}), 0u);
  std::vector<uint32_t> expected = pixels;
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i] < 0x01000000u && i % 12 != 11) expected[i] = 0;
  EXPECT_EQ(Read32(&target), expected);

  // Shrinking by two or more averages with alpha weights.
  std::vector<uint32_t> board(16);
  for (int i = 0; i < 16; ++i) board[i] = ((i % 4 + i / 4) % 2) ? 0xFFFFFFFFu : 0x00000000u;
  auto checker = Make32(4, 4, board);
  CImage small(2, 2);
  CImNav s(&small);
  ASSERT_EQ(ScaleImageRegion(&s, checker.get(), FRect{0, 0, 4, 4}), 0u);
  EXPECT_EQ(Read32(&small), std::vector<uint32_t>(4, 0x7FFFFFFFu));
  // A region wholly outside the source has empty boxes: 0.
  ASSERT_EQ(ScaleImageRegion(&s, checker.get(), FRect{10, 10, 14, 14}), 0u);
  EXPECT_EQ(Read32(&small), std::vector<uint32_t>(4, 0u));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Positions that cannot be turned into whole numbers are refused: not-a-number, infinity and,
  // with 1/256 pixel units, -1e9, which is far outside 32 bits.
  EXPECT_EQ(ScaleImageRegion(&s, checker.get(), FRect{nan, 0, 4, 4}), 6u);
  EXPECT_EQ(ScaleImageRegion(&s, checker.get(), FRect{0, 0, inf, 4}), 6u);
  EXPECT_EQ(ScaleImageRegion(&s, checker.get(), FRect{0, -1e9f, 4, 4}), 6u);
  CImage none;
  EXPECT_EQ(ScaleImageRegion(&s, &none, FRect{0, 0, 4, 4}), 5u);
  CImNav unlocked(&none);
  EXPECT_EQ(ScaleImageRegion(&unlocked, checker.get(), FRect{0, 0, 4, 4}), 6u);
}

// ScaleImageRegion's bilinear walk against each pixel taken alone: pictures of one alpha (the
// walk's fast rows), of one alpha with a clear block (fast and slow rows mixed), of noise and
// wholly clear; regions that enlarge (rows read twice), shrink, run past every edge, run
// backwards and span more than one band of columns with ragged ends.
std::vector<uint32_t> ReferenceRegion32(const std::vector<uint32_t>& src, int32_t w, int32_t h,
                                        int32_t tw, int32_t th, const FRect& r) {
  // The scale is signed: a region whose right lies left of its left edge gives a negative step and
  // is walked backwards.
  const float sx = (r.right - r.left) / static_cast<float>(tw);
  const float sy = (r.bottom - r.top) / static_cast<float>(th);
  // The same start rule as Start, but in floats and then in units of 1/256 pixel. A scale of 1
  // cancels the 0.5 and lands on whole pixels; scales below 0.5, negative ones included, start
  // half a pixel early. The order of the float operations matters, since regrouping them can move
  // a result to the next unit.
  auto position = [](float origin, float scale, int32_t i) {
    const float offset = scale < 0.5f ? 0.0f : scale - 0.5f;
    return RoundHalfAway(((static_cast<float>(i) * scale + origin) - (0.5f - offset)) * 256.0f);
  };
  auto at = [&](int32_t y, int32_t x) { return src[static_cast<size_t>(y) * w + x]; };
  std::vector<uint32_t> out;
  for (int32_t j = 0; j < th; ++j) {
    const int32_t py = position(r.top, sy, j);
    const int32_t iy = py >> 8;
    const int32_t r0 = iy < 0 ? 0 : std::min(iy, h - 1);
    const int32_t r1 = iy < 0 ? 0 : std::min(iy + 1, h - 1);
    const uint32_t fy = static_cast<uint32_t>(py) & 255u;
    for (int32_t i = 0; i < tw; ++i) {
      const int32_t px = position(r.left, sx, i);
      const int32_t ix = px >> 8;
      const uint32_t fx = static_cast<uint32_t>(px) & 255u;
      if (ix >= 0 && ix < w - 1) {
        // Colour here is interpolated with regard to alpha, unlike in ReferenceBilinear32, so the
        // plain PerChannel would not match for mixed alphas.
        out.push_back(BilerpColour(at(r0, ix), at(r0, ix + 1), at(r1, ix), at(r1, ix + 1), fx, fy));
      } else {
        // Clamped on both sides, because a region may reach past the right edge, where ix can
        // exceed w - 1.
        const int32_t cx = ix < 0 ? 0 : std::min(ix, w - 1);
        out.push_back(EdgeRule(at(r0, cx), at(r1, cx), fy));
      }
    }
  }
  return out;
}

TEST(ResampleTest, ScaleImageRegionWalkMatchesEachPixelAlone) {
  constexpr int32_t w = 400, h = 40;
  std::mt19937 rng(23);
  const auto noise = fixtures::Noise32(rng, w * h);
  // Replaces the alpha alone, so all the pictures keep the same noisy colours.
  auto withAlpha = [&](uint32_t alpha) {
    std::vector<uint32_t> p(noise);
    for (auto& v : p) v = (v & 0x00FFFFFFu) | alpha << 24;
    return p;
  };
  // The hole of 20 by 8 pixels loses its alpha but keeps its colour, so colour leaking out of
  // clear pixels would change the result.
  auto holed = withAlpha(255);
  for (int32_t y = 12; y < 20; ++y)
    for (int32_t x = 150; x < 170; ++x) holed[static_cast<size_t>(y) * w + x] &= 0x00FFFFFFu;
  const struct {
    const char* name;
    std::vector<uint32_t> pixels;
  } pictures[] = {{"opaque", withAlpha(255)},
                  {"one alpha", withAlpha(0x80)},
                  {"clear block", holed},
                  {"noise", noise},
                  {"clear", withAlpha(0)}};
  // The forward regions stay below a scale of 2, the widest being 999.75 / 521, or about 1.92.
  // From 2 on ScaleImageRegion averages boxes, and this bilinear reference would no longer apply.
  const struct {
    int32_t tw, th;
    FRect region;
  } cases[] = {
      {301, 9, {0.0f, 0.0f, 313.0f, 9.4f}},         // slight enlargement: rows read twice
      {301, 9, {-3.5f, -2.0f, 470.0f, 12.0f}},      // shrinking, past the left and top edges
      {257, 13, {10.0f, 1.0f, 40.0f, 4.0f}},        // large enlargement on the pixel grid
      {130, 11, {320.0f, 39.0f, 5.0f, 2.0f}},       // backwards both ways
      {64, 6, {-100.0f, -100.0f, -90.0f, -90.0f}},  // wholly before the picture
      {521, 5, {0.25f, 30.5f, 1000.0f, 39.9f}},     // three bands, past the right and bottom
      {3, 2, {398.2f, 38.0f, 401.0f, 40.0f}},       // fewer columns than a step of four
  };
  for (const auto& picture : pictures) {
    auto source = Make32(w, h, picture.pixels);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << picture.name << " " << c.tw << "x" << c.th << " from "
                                      << c.region.left << "," << c.region.top);
      CImage target(c.tw, c.th);
      CImNav t(&target);
      ASSERT_EQ(ScaleImageRegion(&t, source.get(), c.region), 0u);
      EXPECT_EQ(Read32(&target), ReferenceRegion32(picture.pixels, w, h, c.tw, c.th, c.region));
    }
  }
}

}  // namespace
