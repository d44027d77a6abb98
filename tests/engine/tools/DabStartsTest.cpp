// A run's dab starts, four cells at a time, are held to the one-cell reference over the values
// where a lane's rounding could part from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/tools/detail/DabStarts.h"

namespace tools47test {

// For each window and run length, one call to DabStartsOfRun fills a row of results, and
// DabStartOf is then called per cell on the same inputs. The four fields are compared exactly,
// with no tolerance, so a difference in the last bit fails.
TEST(DabStarts, RunsEqualTheCellByCellStarts) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    // The fourth and fifth rows stand either side of a limit on now - before: steps of 65535 and
    // -65535, then 70000 and 70005.
    int32_t before[2], now[2];
    float thickness;
  } windows[] = {
      {"flat", {100, 100}, {100, 100}, 0.99f},
      {"rising", {-300, 40}, {250, 900}, 0.8f},
      {"falling", {600, 2000}, {-40, 10}, 1.0f},
      {"widest the lanes take", {0, 0}, {65535, -65535}, 0.2f},
      {"too wide for the lanes", {0, -70000}, {70000, 5}, 0.99f},
      {"thickness above one", {10, 20}, {30, 40}, 5.8f},
      {"negative thickness", {10, 20}, {30, 40}, -2.0f},
      {"huge thickness", {10, 20}, {30, 40}, 1e30f},
  };
  // Strengths and places along that are ordinary, at the ends, past them and not numbers.
  const float strengths[] = {0.0f, 0.37f, 1.0f, 1.7f, -0.2f, 3e7f, kInf, kNaN, -0.0f};
  const float places[] = {0.0f, 0.5f, 1.0f, 0.999f, 0.001953125f, 1.5f, -0.25f, kNaN, -0.0f};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.what);
    // Lengths fall below, on and past multiples of four, so leftovers are met too: 13 is three
    // groups and one cell.
    for (const int32_t n : {0, 1, 3, 4, 5, 7, 8, 13, 64}) {
      std::vector<PaintCell> paint(static_cast<size_t>(n));
      std::vector<float> s(static_cast<size_t>(n)), uv(2 * static_cast<size_t>(n));
      std::vector<int32_t> coverage(static_cast<size_t>(n));
      // Restarting the sequence here gives each length the same leading cells, so a failure at one
      // length can be compared with another.
      uint32_t r = 0x9E3779B9u;
      for (int32_t k = 0; k < n; ++k) {
        r = r * 1664525u + 1013904223u;
        const uint16_t amount = k % 5 == 0 ? uint16_t{65535} : static_cast<uint16_t>(r >> 16);
        paint[k] = {(r & 0xFF000000u) | 0x123456u, amount, static_cast<uint8_t>(r), 3};
        // Mostly ordinary lanes, with an odd one in some groups.
        s[k] = (k % 6 == 5) ? strengths[(k / 6) % std::size(strengths)]
                            : static_cast<float>(r % 1000) / 999.0f;
        // Odd strengths fall at k = 5, 11, 17 and odd places at k = 6, 13, 20. Only the run of 64
        // reaches all nine of each; at k = 41 both are odd at once.
        uv[2 * k] = (k % 7 == 6) ? places[(k / 7) % std::size(places)]
                                 : static_cast<float>(r % 4097) / 4096.0f;
        uv[2 * k + 1] = 0.5f;
        coverage[k] = static_cast<int32_t>(r % 257);
      }
      std::vector<paint::DabStart> got(static_cast<size_t>(n) + 1);
      paint::DabStartsOfRun(paint.data(), s.data(), uv.data(), coverage.data(), n, w.before, w.now,
                            w.thickness, got.data());
      for (int32_t k = 0; k < n; ++k) {
        const paint::DabStart want =
            paint::DabStartOf(paint[k], s[k], uv[2 * k], coverage[k], w.before, w.now, w.thickness);
        EXPECT_EQ(got[k].a, want.a) << n << " cells, cell " << k;
        EXPECT_EQ(got[k].glo, want.glo) << n << " cells, cell " << k;
        EXPECT_EQ(got[k].ghi, want.ghi) << n << " cells, cell " << k;
        EXPECT_EQ(got[k].amountA, want.amountA) << n << " cells, cell " << k;
      }
    }
  }
}

}  // namespace tools47test
