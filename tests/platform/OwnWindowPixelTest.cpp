// Reading the program's own windows where the display server shows a client nothing else: the
// windows front first, each at its place on the screen, plain and layered.
#include <gtest/gtest.h>

#include <vector>

#include "platform/OwnWindowPixel.h"

namespace ownwindowpixeltest {
namespace {

// A window of w x h pixels at (x, y), each pixel `fill` but the top-left one, `corner`.
struct Window {
  Window(int x, int y, int w, int h, uint32_t fill, uint32_t corner, bool layered)
      : pixels(static_cast<size_t>(w + 3) * h, fill) {
    pixels[0] = corner;
    view.x = x;
    view.y = y;
    view.pixels = {pixels.data(), w, h, w + 3};  // rows padded, as surfaces are
    view.layered = layered;
  }
  std::vector<uint32_t> pixels;
  plat::OwnWindowView view;
};

TEST(OwnWindowPixel, TheFrontWindowAtThePointAnswersElseNone) {
  Window front(100, 50, 40, 30, 0xFF112233u, 0xFF445566u, false);
  Window back(120, 60, 200, 100, 0x00778899u, 0x00ABCDEFu, false);
  Window veil(0, 0, 400, 300, 0x00FFFFFFu, 0x00000000u, true);  // fully transparent
  Window tint(300, 140, 10, 10, 0x80400000u, 0x80400000u, true);
  const std::vector<plat::OwnWindowView> windows{veil.view, front.view, tint.view, back.view};
  struct Case {
    const char* what;
    int x, y;
    bool covered;
    uint32_t rgb;
  };
  const Case cases[] = {
      {"the front window's corner", 100, 50, true, 0x445566u},
      {"inside the front window over the back one", 139, 79, true, 0x112233u},
      {"just right of the front window: the back one, its alpha byte ignored", 140, 79, true,
       0x778899u},
      {"the back window's corner, under the front one", 120, 60, true, 0x112233u},
      {"the back window's last pixel", 319, 159, true, 0x778899u},
      {"past the back window", 320, 159, false, 0},
      {"left of everything but the veil", 99, 50, false, 0},
      {"a half transparent layered pixel over white", 305, 145, true, 0xBF7F7Fu},
      {"negative screen coordinates", -1, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t rgb = 0xDEADBEEFu;
    EXPECT_EQ(plat::OwnWindowPixel(windows, c.x, c.y, rgb), c.covered);
    if (c.covered) {
      EXPECT_EQ(rgb, c.rgb);
    }
  }
}

TEST(OwnWindowPixel, WindowsWithoutPixelsAndNoWindowsAnswerNothing) {
  uint32_t rgb = 7;
  EXPECT_FALSE(plat::OwnWindowPixel({}, 0, 0, rgb));
  plat::OwnWindowView empty;
  empty.pixels.width = 10;
  empty.pixels.height = 10;
  empty.pixels.stride = 10;
  EXPECT_FALSE(plat::OwnWindowPixel({empty}, 5, 5, rgb));
  std::vector<uint32_t> one(4, 0xFF010203u);
  plat::OwnWindowView narrow;
  narrow.pixels = {one.data(), 2, 2, 1};  // a stride shorter than a row: refused
  EXPECT_FALSE(plat::OwnWindowPixel({narrow}, 0, 0, rgb));
  EXPECT_EQ(rgb, 7u);
}

}  // namespace
}  // namespace ownwindowpixeltest
