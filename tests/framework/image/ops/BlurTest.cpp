/*
 * Holds the blur to a plain reference that builds a new line for every pass, from single lines and
 * columns through the plane kernels up to whole images. The values are 16 bits wide, stored alone
 * or packed as two halves of a 32-bit pixel, and a filter for one half must leave the other
 * untouched. A radius is first turned into a step and a weight, which drive the passes. Rows are
 * filtered before columns and only rows round, so order and rounding are part of the expected
 * result. Worker count and threading are process-wide settings that must not change a pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"
#include "framework/image/ops/detail/BlurKernels.h"
#include "support/ImageFixtures.h"
#include "support/ScopedAllocFailure.h"

namespace {

using Line = std::vector<uint32_t>;

// The filter written out of place: every pass builds a new line from the old one.
Line ReferenceLine(Line v, uint64_t step, uint32_t weight, bool rounded) {
  const int64_t n = static_cast<int64_t>(v.size());
  if (n == 0) return v;
  // A step longer than the line is halved until it fits, and the weighted pass then runs at full
  // weight whatever was asked. With n = 5, a step of 16 becomes 4.
  while (step > static_cast<uint64_t>(n)) {
    step /= 2;
    weight = 65536;
  }
  // The end values are taken once, before the first pass. Later passes still use these originals
  // beyond the ends, although v has changed by then.
  const uint32_t e0 = v.front(), e1 = v.back();
  // Reads only from the copy, so a value already written in this pass never feeds its neighbour.
  // Places outside the line count as e0 or e1.
  auto pass = [&](int64_t d, auto op) {
    const Line old = v;
    for (int64_t j = 0; j < n; ++j)
      v[j] = op(j - d >= 0 ? old[j - d] : e0, old[j], j + d < n ? old[j + d] : e1);
  };
  // The three factors add up to 65536, so a constant line keeps its value. Full weight gives
  // 16384, 32768, 16384, the same 1:2:1 as the passes below; weights under 4 give w = 0 and the
  // pass is skipped.
  const uint64_t w = weight / 4, c = 65536 - 2 * w;
  if (w > 0)
    pass(static_cast<int64_t>(step), [&](uint64_t l, uint64_t x, uint64_t r) {
      return static_cast<uint32_t>(((l + r) * w + x * c) / 65536);
    });
  // The distances halve from step / 2 down to 1: a step of 8 gives 4, 2, 1, and a step of 1 gives
  // none.
  for (uint64_t d = step / 2; d >= 1; d /= 2)
    pass(static_cast<int64_t>(d), [&](uint64_t l, uint64_t x, uint64_t r) {
      // Adding 2 rounds to nearest, otherwise the fraction is cut off. For neighbours 0 and 1
      // around a 1 the sum is 3, which gives 1 rounded and 0 cut.
      return static_cast<uint32_t>((l + 2 * x + r + (rounded ? 2 : 0)) / 4);
    });
  return v;
}

// A whole plane, rows then columns.
Line ReferencePlane(Line plane, int32_t w, int32_t h, const BlurPasses& p) {
  for (int32_t y = 0; y < h; ++y) {
    Line row(plane.begin() + y * w, plane.begin() + (y + 1) * w);
    row = ReferenceLine(row, p.step, p.weight, true);
    std::copy(row.begin(), row.end(), plane.begin() + y * w);
  }
  // Columns start from the finished rows and run without rounding. As each pass drops fractions,
  // swapping the two directions would give slightly different values.
  for (int32_t x = 0; x < w; ++x) {
    Line column(h);
    for (int32_t y = 0; y < h; ++y) column[y] = plane[y * w + x];
    column = ReferenceLine(column, p.step, p.weight, false);
    for (int32_t y = 0; y < h; ++y) plane[y * w + x] = column[y];
  }
  return plane;
}

Line Random16(std::mt19937& rng, size_t n) {
  Line v(n);
  // Smooth ramps with noise and a few extremes, so both rounding and overflow edges are met.
  for (size_t i = 0; i < n; ++i) {
    const uint32_t r = rng();
    // The low three bits choose the kind: one in eight is 65535, one in eight is 0, and the rest
    // take their value from bits 8 to 23, which have no part in the choice.
    v[i] = (r & 7) == 0 ? 65535 : (r & 7) == 1 ? 0 : (r >> 8) & 0xFFFF;
  }
  return v;
}

// Sets the worker count for a scope. The destructor sets it to 1 rather than to the earlier value,
// so the tests count on 1 as the resting state.
class WorkerCount {
 public:
  explicit WorkerCount(int32_t n) { WorkerJob::SetWorkerCount(n); }
  ~WorkerCount() { WorkerJob::SetWorkerCount(1); }
};

TEST(BlurTest, RadiusTable) {
  struct Case {
    float radius;
    uint64_t step;
    uint32_t weightLow, weightHigh;
  };
  // Weights are given as ranges because they come out of float arithmetic. The shared range of
  // 0.5, 1.5 and 3 lies around 0.585 x 65536 = 38336, 0.585 being the fraction of log2 of 1.5 and
  // of 3. Huge and infinite radii stop at a step of 2^31.
  const Case cases[] = {
      {1.0f, 2, 0, 0},
      {2.0f, 4, 0, 0},
      {1.5f, 2, 38330, 38340},
      {0.5f, 1, 38330, 38340},
      {3.0f, 4, 38330, 38340},
      {16.0f, 32, 0, 0},
      {64.0f, 128, 0, 0},
      {0.000001f, 1, 0, 10},
      {1e30f, uint64_t{1} << 31, 32768, 32768},
      {std::numeric_limits<float>::infinity(), uint64_t{1} << 31, 32768, 32768},
  };
  for (const Case& c : cases) {
    BlurPasses p;
    ASSERT_TRUE(BlurPassesForRadius(c.radius, &p)) << c.radius;
    EXPECT_EQ(p.step, c.step) << c.radius;
    EXPECT_GE(p.weight, c.weightLow) << c.radius;
    EXPECT_LE(p.weight, c.weightHigh) << c.radius;
    // The stored p alone must lead back to the same step and weight, so passes can be rebuilt from
    // it.
    const BlurPasses again = BlurPassesFromP(p.p);
    EXPECT_EQ(again.step, p.step);
    EXPECT_EQ(again.weight, p.weight);
  }
  BlurPasses p;
  // The smallest radius that blurs lies above 0.0000009 and no higher than 0.000001, which the
  // table accepts. NaN has to be refused too, though it compares false with any limit.
  for (const float none : {0.0f, 0.0000009f, -3.0f, -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()})
    EXPECT_FALSE(BlurPassesForRadius(none, &p)) << none;
}

TEST(BlurTest, PassesOfSmallRadii) {
  std::mt19937 rng(1);
  const Line v = Random16(rng, 12);
  std::vector<uint16_t> line(v.begin(), v.end());
  auto blurred = [&](float radius) {
    BlurPasses p;
    EXPECT_TRUE(BlurPassesForRadius(radius, &p));
    std::vector<uint16_t> out = line;
    BlurLine16(out.data(), 12, p.step, p.weight);
    return Line(out.begin(), out.end());
  };
  // Radius 1: one binomial pass at distance 1; radius 2: at 2 then 1.
  auto binomial = [&](Line x, int64_t d) {
    // Beyond the ends this takes v[0] and v[11] of the original line, not of x, so the second pass
    // for radius 2 uses the unblurred end values.
    const Line old = x;
    for (int64_t j = 0; j < 12; ++j)
      x[j] =
          ((j >= d ? old[j - d] : v[0]) + 2 * old[j] + (j + d < 12 ? old[j + d] : v[11]) + 2) / 4;
    return x;
  };
  EXPECT_EQ(blurred(1.0f), binomial(v, 1));
  EXPECT_EQ(blurred(2.0f), binomial(binomial(v, 2), 1));
  // Radius 0.5: a single weighted pass at distance 1.
  BlurPasses half;
  ASSERT_TRUE(BlurPassesForRadius(0.5f, &half));
  // The same split as in the reference, written out by hand so that this test does not lean on
  // ReferenceLine.
  const uint32_t w = half.weight / 4, c = 65536 - 2 * w;
  Line weighted(12);
  for (int j = 0; j < 12; ++j)
    weighted[j] = static_cast<uint32_t>(
        ((uint64_t{j > 0 ? v[j - 1] : v[0]} + (j < 11 ? v[j + 1] : v[11])) * w +
         uint64_t{v[j]} * c) >>
        16);
  EXPECT_EQ(blurred(0.5f), weighted);
}

TEST(BlurTest, LineEdgeCases) {
  std::mt19937 rng(2);
  // Six values and a step of 8: step 4 at full weight.
  const Line six = Random16(rng, 6);
  std::vector<uint16_t> a(six.begin(), six.end()), b = a;
  // The weight 1234 must have no effect, since shortening the step replaces it with 65536.
  BlurLine16(a.data(), 6, 8, 1234);
  BlurLine16(b.data(), 6, 4, 65536);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Line(a.begin(), a.end()), ReferenceLine(six, 4, 65536, true));
  // One value: every neighbour is the value itself.
  uint16_t one = 4321;
  BlurLine16(&one, 1, 64, 5000);
  EXPECT_EQ(one, 4321);
  // A constant line stays constant.
  std::vector<uint16_t> flat(37, 65535);
  // The largest value tests the head room: 4 x 65535 + 2 = 262142, and divided by 4 that is 65535
  // again. Sums kept in 16 bits would wrap.
  BlurLine16(flat.data(), 37, 16, 30000);
  EXPECT_EQ(flat, std::vector<uint16_t>(37, 65535));
}

TEST(BlurTest, LineFiltersMatchTheOutOfPlaceReference) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    // Lengths of 1 to 90 meet steps of 1 to 256, so many rounds go through the shortening of the
    // step. At least a third have weight 0 and skip the weighted pass.
    const int32_t n = 1 + static_cast<int32_t>(rng() % 90);
    const uint64_t step = uint64_t{1} << (rng() % 9);
    const uint32_t weight = rng() % 3 == 0 ? 0 : static_cast<uint32_t>(rng() % 65537);
    const Line values = Random16(rng, n), other = Random16(rng, n);
    const Line rowRef = ReferenceLine(values, step, weight, true);
    const Line columnRef = ReferenceLine(values, step, weight, false);
    std::vector<uint16_t> row16(values.begin(), values.end());
    BlurLine16(row16.data(), n, step, weight);
    ASSERT_EQ(Line(row16.begin(), row16.end()), rowRef);
    // A column two elements apart, the other elements left alone.
    std::vector<uint16_t> column16(2 * n, 7);
    // The elements in between hold 7, so a column filter that ignores its stride of two shows up
    // as a changed 7.
    for (int32_t i = 0; i < n; ++i) column16[2 * i] = static_cast<uint16_t>(values[i]);
    BlurColumn16(column16.data(), n, 2, step, weight);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(column16[2 * i], columnRef[i]);
      ASSERT_EQ(column16[2 * i + 1], 7);
    }
    // Halves of 32-bit pixels: each filtered alone, the other untouched.
    std::vector<uint32_t> low(n), high(n), pair(n);
    // The low half holds one line and the high half another. A carry from low to high, or a filter
    // touching the wrong half, breaks one of the comparisons below.
    for (int32_t i = 0; i < n; ++i) low[i] = high[i] = pair[i] = values[i] | other[i] << 16;
    BlurLineLow(low.data(), n, step, weight);
    BlurLineHigh(high.data(), n, step, weight);
    BlurLinePair(pair.data(), n, step, weight);
    const Line otherRef = ReferenceLine(other, step, weight, true);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(low[i], rowRef[i] | other[i] << 16);
      ASSERT_EQ(high[i], values[i] | otherRef[i] << 16);
      ASSERT_EQ(pair[i], rowRef[i] | otherRef[i] << 16);
    }
  }
}

using blur_kernels::Layout;

// The plane filters of the operations against the plain line filters, for every layout and
// sizes around the vector widths.
TEST(BlurTest, PlaneKernelsMatchTheLineFilters) {
  std::mt19937 rng(4);
  for (int round = 0; round < 120; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 150),
                  h = 1 + static_cast<int32_t>(rng() % 40);
    BlurPasses p = BlurPassesFromP(static_cast<float>(rng() % 800) / 100.0f);
    // The four layouts take the values 0 to 3, so the remainder picks any of them.
    const Layout layout = static_cast<Layout>(rng() % 4);
    const bool wide = layout != Layout::k16;
    const int32_t bytes = wide ? 4 : 2;
    // Counted in bytes, with up to two spare elements after each row. These hold random bytes as
    // well, and the final comparison of whole buffers catches a write into them.
    const int32_t stride = (w + static_cast<int32_t>(rng() % 3)) * bytes;
    std::vector<uint8_t> fast(static_cast<size_t>(stride) * h);
    for (auto& b : fast) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> slow = fast;
    const int32_t first = static_cast<int32_t>(rng() % w);
    // The column range may be empty, when end equals first, or reach w. Columns outside it must
    // show the row filter alone.
    const int32_t end = first + static_cast<int32_t>(rng() % (w - first + 1));
    blur_kernels::FilterRows(fast.data(), stride, w, 0, h, layout, p);
    blur_kernels::FilterColumns(fast.data(), stride, h, first, end, layout, p);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = slow.data() + static_cast<size_t>(y) * stride;
      auto* r32 = reinterpret_cast<uint32_t*>(row);
      switch (layout) {
        case Layout::k16:
          BlurLine16(reinterpret_cast<uint16_t*>(row), w, p.step, p.weight);
          break;
        case Layout::kLow:
          BlurLineLow(r32, w, p.step, p.weight);
          break;
        case Layout::kHigh:
          BlurLineHigh(r32, w, p.step, p.weight);
          break;
        case Layout::kPair:
          BlurLinePair(r32, w, p.step, p.weight);
          break;
      }
    }
    for (int32_t x = first; x < end; ++x) {
      auto* c16 = reinterpret_cast<uint16_t*>(slow.data()) + x;
      auto* c32 = reinterpret_cast<uint32_t*>(slow.data()) + x;
      switch (layout) {
        case Layout::k16:
          // The stride is in bytes while the column filters step in elements, so it is divided by
          // 2 here and by 4 for the 32-bit layouts.
          BlurColumn16(c16, h, stride / 2, p.step, p.weight);
          break;
        case Layout::kLow:
          BlurColumnLow(c32, h, stride / 4, p.step, p.weight);
          break;
        case Layout::kHigh:
          BlurColumnHigh(c32, h, stride / 4, p.step, p.weight);
          break;
        case Layout::kPair:
          BlurColumnPair(c32, h, stride / 4, p.step, p.weight);
          break;
      }
    }
    ASSERT_EQ(fast, slow) << w << "x" << h << " layout " << static_cast<int>(layout) << " step "
                          << p.step << " columns " << first << ".." << end;
  }
}

TEST(BlurTest, ImagesMatchTheOutOfPlaceReference) {
  std::mt19937 rng(5);
  for (int round = 0; round < 30; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 60),
                  h = 1 + static_cast<int32_t>(rng() % 60);
    const float radius = static_cast<float>(rng() % 3000) / 100.0f;
    const Line a = Random16(rng, static_cast<size_t>(w) * h),
               b = Random16(rng, static_cast<size_t>(w) * h);
    BlurPasses p;
    // A radius of 0 can come up. No passes exist then, and the image functions must still return 1
    // and leave the values as they were.
    const bool any = BlurPassesForRadius(radius, &p);
    const Line aRef = any ? ReferencePlane(a, w, h, p) : a;
    const Line bRef = any ? ReferencePlane(b, w, h, p) : b;

    auto plane16 = fixtures::Make16(w, h, std::vector<uint16_t>(a.begin(), a.end()));
    ASSERT_EQ(BlurImage16(plane16.get(), radius), 1u);
    const auto out16 = fixtures::Read16(plane16.get());
    ASSERT_EQ(Line(out16.begin(), out16.end()), aRef) << w << "x" << h << " r " << radius;

    std::vector<uint32_t> packed(a.size());
    for (size_t i = 0; i < a.size(); ++i) packed[i] = a[i] | b[i] << 16;
    auto low = fixtures::Make32(w, h, packed), high = fixtures::Make32(w, h, packed);
    auto pair = fixtures::Make32(w, h, packed);
    // The last argument picks the half: 0 filters the low one, and the 7 on the next line shows
    // that a value other than 1 also picks the high one.
    ASSERT_EQ(BlurImage32(low.get(), radius, 0), 1u);
    ASSERT_EQ(BlurImage32(high.get(), radius, 7), 1u);
    CImNav pairNav(pair.get());
    ASSERT_EQ(BlurPixels32Pair(&pairNav, radius), 1u);
    const auto lowOut = fixtures::Read32(low.get()), highOut = fixtures::Read32(high.get());
    const auto pairOut = fixtures::Read32(pair.get());
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(lowOut[i], aRef[i] | b[i] << 16);
      ASSERT_EQ(highOut[i], a[i] | bRef[i] << 16);
      ASSERT_EQ(pairOut[i], aRef[i] | bRef[i] << 16);
    }
  }
}

TEST(BlurTest, BandsGiveTheSamePixelsAsOnePiece) {
  std::mt19937 rng(6);
  const int32_t w = 203, h = 157;
  const auto values = fixtures::Noise32(rng, static_cast<size_t>(w) * h);
  for (const float radius : {0.7f, 2.0f, 9.5f, 64.0f}) {
    std::vector<std::vector<uint32_t>> results;
    // One worker gives the reference picture. With 3 and 8 the image is cut elsewhere, so a band
    // that read rows or columns already changed by another would differ.
    for (const int32_t workers : {1, 3, 8}) {
      WorkerCount count(workers);
      auto image = fixtures::Make32(w, h, values);
      CImNav nav(image.get());
      ASSERT_EQ(BlurPixels32Pair(&nav, radius), 1u);
      results.push_back(fixtures::Read32(image.get()));
    }
    EXPECT_EQ(results[0], results[1]) << radius;
    EXPECT_EQ(results[0], results[2]) << radius;
    // The threading switch off runs the same bands on this thread.
    WorkerCount count(3);
    // The switch is global, so it goes back on before the second image is blurred; otherwise both
    // runs would take the same path and prove nothing.
    WorkerJob::SetThreading(0);
    auto image = fixtures::Make32(w, h, values);
    ASSERT_EQ(BlurImage32(image.get(), radius, 1), 1u);
    WorkerJob::SetThreading(1);
    auto threaded = fixtures::Make32(w, h, values);
    ASSERT_EQ(BlurImage32(threaded.get(), radius, 1), 1u);
    EXPECT_EQ(fixtures::Read32(image.get()), fixtures::Read32(threaded.get()));
  }
}

TEST(BlurTest, FailuresAndNothingToDo) {
  const std::vector<uint16_t> values(100, 1000);
  auto plane = fixtures::Make16(10, 10, values);
  CImage none;
  CImage16 unmade;
  CImNav16 unlocked16(&unmade);
  CImNav unlocked(&none);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(BlurImage16(nullptr, 3.0f), 0u);
  EXPECT_EQ(BlurImage16(&unmade, 3.0f), 0u);
  CImage wide(4, 4);
  EXPECT_EQ(BlurImage16(&wide, 3.0f), 0u);  // not a 16-bit plane
  EXPECT_EQ(BlurImage32(nullptr, 3.0f, 0), 0u);
  EXPECT_EQ(BlurPixels16(&unlocked16, 0.0f), 0u);   // the navigator is tested first
  EXPECT_EQ(BlurPixels32(&unlocked, 0.0f, 0), 1u);  // the radius is tested first
  EXPECT_EQ(BlurPixels32(&unlocked, 2.0f, 0), 0u);
  // The pair function returns 1 for the same navigator that makes BlurPixels32 return 0, so its 1
  // does not prove that pixels were blurred.
  EXPECT_EQ(BlurPixels32Pair(&unlocked, 2.0f), 1u);
  // Through the image functions NaN is a failure, while zero, tiny and negative radii below count
  // as success with nothing to do.
  EXPECT_EQ(BlurImage16(plane.get(), nan), 0u);
  EXPECT_EQ(BlurImage32(plane.get(), nan, 0), 0u);
  // A radius too small to do anything succeeds and changes nothing.
  auto noisy = fixtures::Make16(10, 10, [] {
    std::vector<uint16_t> v(100);
    // The largest value is 99 x 613 = 60687, so the cast loses nothing and neighbours all differ.
    // Any blur would therefore change the plane.
    for (int i = 0; i < 100; ++i) v[i] = static_cast<uint16_t>(i * 613);
    return v;
  }());
  const auto before = fixtures::Read16(noisy.get());
  EXPECT_EQ(BlurImage16(noisy.get(), 0.0000005f), 1u);
  EXPECT_EQ(BlurImage16(noisy.get(), -2.0f), 1u);
  EXPECT_EQ(fixtures::Read16(noisy.get()), before);
}

TEST(BlurTest, JobListWithoutMemoryChangesNothing) {
  WorkerCount count(3);
  std::mt19937 rng(9);
  const auto values = fixtures::Noise32(rng, 64 * 64);
  auto image = fixtures::Make32(64, 64, values);
  CImNav nav(image.get());
  {
    // Both calls must fail before they touch a pixel, which the comparison after this scope
    // confirms. The scope ends first because reading the image back and the later blurs need
    // memory again.
    ScopedAllocFailure failure(1, true);
    EXPECT_EQ(BlurPixels32(&nav, 5.0f, 0), 0u);
    EXPECT_EQ(BlurPixels32Pair(&nav, 5.0f), 0u);
  }
  EXPECT_EQ(fixtures::Read32(image.get()), values);
  // Each call makes its own list: two planes blurred on two threads at once agree with one.
  auto other = fixtures::Make32(64, 64, values);
  // Runs at the same time as the blur on the next line, each on its own image. A job list shared
  // between calls would mix their work, and the join must come before other is read.
  std::thread worker([&] { ASSERT_EQ(BlurImage32(other.get(), 5.0f, 0), 1u); });
  ASSERT_EQ(BlurPixels32(&nav, 5.0f, 0), 1u);
  worker.join();
  EXPECT_EQ(fixtures::Read32(image.get()), fixtures::Read32(other.get()));
}

}  // namespace
