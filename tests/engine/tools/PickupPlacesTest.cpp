#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/tools/detail/PickupPlaces.h"

namespace {

// Every field of two place sets, bit for bit; the first place that differs, or -1.
int32_t FirstDifference(const PickupPlaces& a, const PickupPlaces& b) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if (std::memcmp(&a.xs[k], &b.xs[k], sizeof(double)) != 0 ||
        std::memcmp(&a.ys[k], &b.ys[k], sizeof(double)) != 0 || a.cx[k] != b.cx[k] ||
        a.cy[k] != b.cy[k] || a.sx[k] != b.sx[k] || a.sy[k] != b.sy[k])
      return k;
  }
  return -1;
}

// The wide places are the baseline's to the bit: on edges whose places fall exactly on 256ths
// of a cell (a quotient a hair low would drop a step), edges whose quotients are inexact,
// reversed and near-vertical edges, edges near the lanes' limit of 2^20 and at a cell's scale,
// and thousands of random edges of every length.
TEST(PickupPlaces, WidePlacesMatchTheBaseline) {
  PickupPlaces probe;
  if (!PlacesAlongWide(0.0, 0.0, 1.0, 1.0, &probe)) GTEST_SKIP() << "no AVX2 on this processor";
  struct Edge {
    const char* what;
    double x0, y0, ex, ey;
  };
  const Edge edges[] = {
      {"a 256th a place", 10.0, 20.0, 120.0 / 256.0, -120.0 / 256.0},
      {"a cell a place", 5.0, 7.0, 120.0, 240.0},
      {"thirds", 100.0 / 3.0, 1.0 / 3.0, 64.0 / 3.0, -1.0 / 3.0},
      {"a dab's vertical edge", 402.25, 311.5, 0.0, 64.0},
      {"reversed", 900.75, 40.125, -517.3, -33.9},
      {"near the limit", 1048575.5, -1048575.5, -2097150.0, 2097150.0},
      {"tiny", 0.1, 0.2, 1e-7, -3e-9},
      {"left of and above the canvas", -60.0, -0.75, 120.0, 0.5},
  };
  auto check = [](const char* what, double x0, double y0, double ex, double ey) {
    PickupPlaces want, got;
    PlacesAlong<true>(x0, y0, ex, ey, &want);
    ASSERT_TRUE(PlacesAlongWide(x0, y0, ex, ey, &got));
    EXPECT_EQ(FirstDifference(got, want), -1)
        << what << ": " << x0 << "," << y0 << " by " << ex << "," << ey;
  };
  for (const Edge& e : edges) check(e.what, e.x0, e.y0, e.ex, e.ey);
  // Ends as the pickup makes them, floats' differences, over scales from a 1000th of a cell
  // to the whole range.
  uint32_t r = 0x9E3779B9u;
  auto next = [&r] {
    r = r * 1664525u + 1013904223u;
    return r;
  };
  auto real = [&](double scale) {
    return (static_cast<double>(next()) / 4294967296.0 - 0.5) * 2.0 * scale;
  };
  for (int32_t i = 0; i < 4000; ++i) {
    const double scale = std::ldexp(1.0, static_cast<int>(next() % 30) - 10);
    const auto x0 = static_cast<float>(real(524288.0)), y0 = static_cast<float>(real(524288.0));
    const auto x1 = static_cast<float>(x0 + real(scale)), y1 = static_cast<float>(y0 + real(scale));
    check("random", x0, y0, static_cast<double>(x1) - x0, static_cast<double>(y1) - y0);
  }
}

}  // namespace
