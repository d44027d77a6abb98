#pragma once
// A square handle image for the overlay's tests: light inside, a dark rim.
#include <cstdint>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace xform60test {

inline constexpr uint32_t kHandleFace = 0xFFF0F0F0u;
inline constexpr uint32_t kHandleRim = 0xFF203040u;

inline CImage* HandleImage(int32_t side) {
  auto* image = new CImage(side, side);
  CImNav nav(image);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      nav.Row(y)[x] =
          (x == 0 || y == 0 || x == side - 1 || y == side - 1) ? kHandleRim : kHandleFace;
  nav.Release();
  return image;
}

}  // namespace xform60test
