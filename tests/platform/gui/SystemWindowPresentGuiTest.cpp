#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "framework/shell/gui/XTestInput.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {
namespace {

// Another program's window (a filter plug-in's, named by its X11 id) gets the pixels at the
// place asked for and nothing around them; an id the server does not know draws nothing.
TEST(SystemWindowPresent, PixelsReachAnotherProgramsWindowByItsId) {
  auto base = CreateBackend(BackendKind::Gtk);
  if (!base) GTEST_SKIP() << "no display";
  if (std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "not an X11 display";
  auto& b = static_cast<GtkBackend&>(*base);
  XTestInput other;
  if (!other.Open()) GTEST_SKIP() << "no X test extension";
  const unsigned long window = other.MakePlainWindow(300, 200, 60, 40, 0x101010);
  ASSERT_NE(window, 0u);
  ASSERT_EQ(other.ScreenPixel(330, 220), 0x101010u) << "the window is not on screen";

  std::vector<uint32_t> pixels(20 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      pixels[static_cast<size_t>(y * 20 + x)] = x < 10 ? 0xFF30C050u : 0xFFC03050u;
  EXPECT_EQ(
      b.PresentToSystemWindow(static_cast<uint32_t>(window), {pixels.data(), 20, 10, 20}, 5, 7),
      SystemPresent::kShown);
  EXPECT_EQ(other.ScreenPixel(305, 207), 0x30C050u) << "the picture's first pixel";
  EXPECT_EQ(other.ScreenPixel(324, 216), 0xC03050u) << "its last";
  EXPECT_EQ(other.ScreenPixel(304, 207), 0x101010u) << "left of it";
  EXPECT_EQ(other.ScreenPixel(305, 217), 0x101010u) << "below it";
  // Half of it off the window's right edge: the part inside shows.
  EXPECT_EQ(
      b.PresentToSystemWindow(static_cast<uint32_t>(window), {pixels.data(), 20, 10, 20}, 50, 30),
      SystemPresent::kShown);
  EXPECT_EQ(other.ScreenPixel(359, 239), 0x30C050u);

  EXPECT_EQ(
      b.PresentToSystemWindow(static_cast<uint32_t>(window), {pixels.data(), 0, 10, 20}, 0, 0),
      SystemPresent::kEmpty);
  other.DestroyPlainWindow(window);
  EXPECT_EQ(
      b.PresentToSystemWindow(static_cast<uint32_t>(window), {pixels.data(), 20, 10, 20}, 5, 7),
      SystemPresent::kNoWindow)
      << "a window that is gone";
  EXPECT_EQ(b.PresentToSystemWindow(0, {pixels.data(), 20, 10, 20}, 5, 7),
            SystemPresent::kNoWindow);
}

}  // namespace
}  // namespace plat
