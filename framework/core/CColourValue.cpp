#include "framework/core/CColourValue.h"

#include <cmath>

namespace {

uint32_t ChannelByte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return static_cast<uint32_t>(std::lround(static_cast<double>(value) * 255.0));
}

}  // namespace

uint32_t PackColour(const CColourValue& colour) {
  return ChannelByte(colour.alpha) << 24 | ChannelByte(colour.red) << 16 |
         ChannelByte(colour.green) << 8 | ChannelByte(colour.blue);
}
