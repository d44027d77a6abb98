#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "framework/image/RealToInt.h"

namespace {

// The conversions as first written, through the library's floor, ceil and trunc.
int32_t RoundByLibrary(double v) {
  return SaturateToInt32(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}
int32_t TruncByLibrary(double v) { return SaturateToInt32(std::trunc(v)); }

// Every edge the casts meet (halves, the values next to them, both ends of the range, the
// largest double below a half, signed zeros, infinities, NaN) and a spread of random doubles
// and of random bit patterns.
TEST(RealToInt, CastsAgreeWithTheLibraryEverywhere) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                -0.5,
                                0.49999999999999994,
                                -0.49999999999999994,
                                1.5,
                                -1.5,
                                2147483646.5,
                                2147483646.49999,
                                2147483647.0,
                                2147483647.5,
                                2147483648.0,
                                -2147483647.5,
                                -2147483648.0,
                                -2147483648.4,
                                -2147483648.5,
                                -2147483649.0,
                                4503599627370495.5,
                                -4503599627370495.5,
                                1e300,
                                -1e300,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (int32_t k = -40; k <= 40; ++k) {
    const double half = static_cast<double>(k) + 0.5;
    values.push_back(half);
    values.push_back(std::nextafter(half, 1e9));
    values.push_back(std::nextafter(half, -1e9));
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-3e9, 3e9);
  for (int32_t k = 0; k < 20000; ++k) {
    values.push_back(spread(random));
    values.push_back(spread(random) / 1e6);
    const uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(any);
  }
  for (const double v : values) {
    EXPECT_EQ(RoundToInt32(v), RoundByLibrary(v)) << v;
    EXPECT_EQ(TruncToInt32(v), TruncByLibrary(v)) << v;
  }
}

}  // namespace
