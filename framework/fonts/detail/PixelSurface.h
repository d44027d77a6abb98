#pragma once
#include <cstdint>

namespace richtext {

// The 32-bit pixels a drawing lands on: a locked image, or a navigator's rectangle of one.
struct PixelSurface {
  uint8_t* first = nullptr;
  int64_t stride = 0;  // bytes
  int32_t width = 0;
  int32_t height = 0;

  uint32_t* Row(int32_t y) const { return reinterpret_cast<uint32_t*>(first + y * stride); }
};

}  // namespace richtext
