#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/core/CColourValue.h"

namespace {

TEST(PackColour, ChannelsRoundHalfAwayFromZeroAndHoldToTheirRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    CColourValue colour;
    uint32_t packed;
  };
  const Case cases[] = {
      {"default is opaque black", CColourValue{}, 0xFF000000u},
      {"whole channels", {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF00FFu},
      // 0.5 x 255 = 127.5 rounds up; 0.498 x 255 = 126.99 rounds to 127.
      {"halves round up", {0.5f, 0.498f, 0.2f, 0.0f, 0.0f, 0.0f, 0.5f}, 0x80807F33u},
      {"hue, lightness and saturation are not packed", {0, 0, 0, 0.7f, 0.3f, 0.9f, 0}, 0u},
      {"out of range is held", {-0.5f, 2.0f, 1.01f, 0, 0, 0, 7.0f}, 0xFF00FFFFu},
      {"not a number is 0", {nan, 0.0f, 0.0f, 0, 0, 0, nan}, 0x00000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(PackColour(c.colour), c.packed) << c.name;
}

}  // namespace
