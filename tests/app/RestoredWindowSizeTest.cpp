// The size a maximised main window is restored to by "Toggle Window Size".
#include <gtest/gtest.h>

#include "app/RestoredWindowSize.h"

namespace {

TEST(RestoredWindowSize, SizeTable) {
  const struct {
    IPoint backdrop, workArea, remembered;
    IPoint size, rememberedAfter;
  } cases[] = {
      // Up to 1024 wide: 90%, rounded, at least 640 x 480; the remembered size is left alone.
      {{1024, 768}, {1024, 740}, {1200, 900}, {922, 691}, {1200, 900}},
      {{700, 500}, {700, 480}, {0, 0}, {640, 480}, {0, 0}},
      // Wider: the remembered size while it fits the work area both ways.
      {{1920, 1080}, {1920, 1040}, {1280, 1000}, {1280, 1000}, {1280, 1000}},
      // Oversized remembered sizes give 90%, which is remembered from then on.
      {{1920, 1080}, {1920, 1040}, {2400, 1000}, {1728, 972}, {1728, 972}},
      {{1920, 1080}, {1920, 1040}, {1280, 1040}, {1728, 972}, {1728, 972}},
      // None remembered yet.
      {{1920, 1200}, {1920, 1160}, {0, 0}, {1728, 1080}, {1728, 1080}},
  };
  for (const auto& c : cases) {
    IPoint remembered = c.remembered;
    const IPoint size = RestoredWindowSize(c.backdrop, c.workArea, &remembered);
    EXPECT_EQ(size, c.size) << c.backdrop.x << " x " << c.backdrop.y;
    EXPECT_EQ(remembered, c.rememberedAfter) << c.backdrop.x << " x " << c.backdrop.y;
  }
}

}  // namespace
