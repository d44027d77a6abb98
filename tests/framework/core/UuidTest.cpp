#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "framework/core/Uuid.h"

namespace {

TEST(Uuid, VersionFourInGuidByteOrder) {
  std::set<std::string> seen;
  int bitsSet[128] = {};
  for (int i = 0; i < 2000; ++i) {
    uint8_t id[16];
    ASSERT_EQ(CreateUuid(id), 0u);
    // Third field, stored little-endian: its top nibble (version) is the high half of byte 7.
    EXPECT_EQ(id[7] >> 4, 4);
    EXPECT_EQ(id[8] & 0xC0, 0x80);
    seen.insert(std::string(reinterpret_cast<const char*>(id), 16));
    for (int bit = 0; bit < 128; ++bit) bitsSet[bit] += (id[bit / 8] >> (bit % 8)) & 1;
  }
  EXPECT_EQ(seen.size(), 2000u);
  // Every free bit takes both values; the six fixed bits never change.
  for (int bit = 0; bit < 128; ++bit) {
    const bool fixed = (bit >= 60 && bit < 64) || bit == 70 || bit == 71;
    if (fixed) {
      EXPECT_TRUE(bitsSet[bit] == 0 || bitsSet[bit] == 2000) << bit;
    } else {
      EXPECT_GT(bitsSet[bit], 800) << bit;
      EXPECT_LT(bitsSet[bit], 1200) << bit;
    }
  }
}

TEST(Uuid, NullIsRefused) { EXPECT_EQ(CreateUuid(nullptr), 6u); }

}  // namespace
