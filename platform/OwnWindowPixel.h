#pragma once
#include <cstdint>
#include <vector>

#include "platform/Backend.h"

namespace plat {

// One of the program's own windows as a screen reader sees it: where its client area lies on
// the screen and the pixels it last presented.
struct OwnWindowView {
  int x = 0;
  int y = 0;
  // 0xAARRGGBB; the alpha byte counts only for a layered window, whose colour is premultiplied.
  PixelView pixels;
  bool layered = false;
};

// The colour at screen point (x, y) where one of the program's own windows covers it, the
// windows taken front first. A display server that shows a client no other client's pixels
// still lets it read its own: this is all of the screen such a program can sample. A layered
// window's fully transparent pixel lets the next window answer; a partly transparent one is
// taken over white, the colour of everything that cannot be read. False where no window covers
// the point.
bool OwnWindowPixel(const std::vector<OwnWindowView>& frontFirst, int x, int y, uint32_t& rgb);

}  // namespace plat
