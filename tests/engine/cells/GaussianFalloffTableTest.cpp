/*
 * Checks the falloff table against its formula in doubles, then against a hash of its exact bits,
 * and last under concurrent first use. The tests share one table per process, reached through a
 * pointer that must be the same for each caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/cells/GaussianFalloffTable.h"

namespace {

TEST(GaussianFalloffTable, RunsFromOneToZeroAlongTheCutGaussian) {
  const float* table = GaussianFalloffTable();
  EXPECT_EQ(table[0], 1.0f);
  EXPECT_EQ(table[kGaussianFalloffSize - 1], 0.0f);
  // The curve at a few radii, from exp(-(3.5 r)^2 / 2) rescaled by its value at the rim.
  const double rim = std::exp(-0.5 * std::pow(3.5 * std::sqrt(9999.0) / 100.0, 2.0));
  // The index is the squared radius times 10000: i = 2500 is r = 0.5, so g is about 0.2163 and the
  // entry about 0.2145.
  for (int32_t i : {1, 100, 2500, 5000, 9998}) {
    const double g =
        std::exp(-0.5 * std::pow(3.5 * std::sqrt(static_cast<double>(i)) / 100.0, 2.0));
    EXPECT_NEAR(table[i], (g - rim) / (1.0 - rim), 1e-6) << i;
  }
  for (int32_t i = 1; i < kGaussianFalloffSize; ++i) ASSERT_LT(table[i], table[i - 1]) << i;
  EXPECT_EQ(AirbrushFalloffTable(), table);
}

// Brush edges are painted from it: both builds must hold the same bits.
TEST(GaussianFalloffTable, SameBitsInEveryBuild) {
  const float* table = GaussianFalloffTable();
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over the little-endian bytes
  for (int32_t i = 0; i < kGaussianFalloffSize; ++i) {
    uint32_t bits;
    std::memcpy(&bits, table + i, 4);
    // Shifting takes the low byte first whatever the host's byte order, so the hash depends on the
    // float bits alone.
    for (int k = 0; k < 4; ++k) {
      hash ^= (bits >> (8 * k)) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  EXPECT_EQ(hash, 0x26fd900c5ae8fff2ull);
}

TEST(GaussianFalloffTable, FirstUseFromManyThreadsSeesOneWholeTable) {
  std::vector<const float*> seen(8, nullptr);
  std::vector<float> last(8, -1.0f);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      // Odd threads build explicitly while even ones go straight to the getter, so both entry
      // points may overlap.
      if (t % 2) BuildGaussianFalloffTable();
      seen[t] = GaussianFalloffTable();
      last[t] = seen[t][kGaussianFalloffSize / 2];
    });
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < seen.size(); ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(last[t], GaussianFalloffTable()[kGaussianFalloffSize / 2]);
  }
}

}  // namespace
