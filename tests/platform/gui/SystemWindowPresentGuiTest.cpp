/*
 * Draws through the GTK backend and reads the result back from the screen over a second
 * connection, so a pass rests on what the X server shows and not on the backend's own account. A
 * grey window is shown first and its origin on the screen found; the later window checks add that
 * origin to window coordinates. Each call is judged by its status, and most also by pixels read
 * directly afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "GuiPump.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {
namespace {

// One of the program's own windows, named by its X11 id (as a filter plug-in names the main
// window), gets the pixels at the place asked for and nothing around them. Another program's
// window and the screen's root are refused and keep their pixels.
TEST(SystemWindowPresent, PixelsReachOnlyTheProgramsOwnWindows) {
  auto base = CreateBackend(BackendKind::Gtk);
  if (!base) GTEST_SKIP() << "no display";
  if (std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "not an X11 display";
  auto& b = static_cast<GtkBackend&>(*base);
  XTestInput other;
  if (!other.Open()) GTEST_SKIP() << "no X test extension";

  const WindowId own = b.CreateWindow({"Kolvane own", {200, 150, 120, 80}, false, true});
  ASSERT_NE(own, 0u);
  std::vector<uint32_t> grey(120 * 80, 0xFF404040u);
  ASSERT_TRUE(b.Present(own, {grey.data(), 120, 80, 120}, {0, 0, 120, 80}));
  ASSERT_TRUE(b.ShowWindow(own, true));
  int ox = 0, oy = 0;
  // The wait also fills ox and oy, which the checks below rely on. It ends once the window's
  // middle (60, 40) reads grey.
  ASSERT_TRUE(PumpGtkUntil(b, [&] {
    return b.GetClientOrigin(own, ox, oy) && other.ScreenPixel(ox + 60, oy + 40) == 0x404040u;
  })) << "the window never showed";
  const uint32_t id = b.SystemWindowId(own);
  ASSERT_NE(id, 0u);

  // Two colours, split at column 10, tell the picture's left from its right.
  std::vector<uint32_t> pixels(20 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      pixels[static_cast<size_t>(y * 20 + x)] = x < 10 ? 0xFF30C050u : 0xFFC03050u;
  // At (5, 7) the 20x10 picture covers columns 5 to 24 and rows 7 to 16. No Flush comes before the
  // reads, so the pixels must be on screen when the call returns.
  EXPECT_EQ(b.PresentToSystemWindow(id, {pixels.data(), 20, 10, 20}, 5, 7), SystemPresent::kShown);
  EXPECT_EQ(other.ScreenPixel(ox + 5, oy + 7), 0x30C050u) << "the picture's first pixel";
  EXPECT_EQ(other.ScreenPixel(ox + 24, oy + 16), 0xC03050u) << "its last";
  EXPECT_EQ(other.ScreenPixel(ox + 4, oy + 7), 0x404040u) << "left of it";
  EXPECT_EQ(other.ScreenPixel(ox + 5, oy + 17), 0x404040u) << "below it";
  // Half of it off the window's right edge: the part inside shows.
  EXPECT_EQ(b.PresentToSystemWindow(id, {pixels.data(), 20, 10, 20}, 110, 30),
            SystemPresent::kShown);
  // Picture column 9 lands on 110 + 9 = 119, the window's last column, hence the left colour.
  EXPECT_EQ(other.ScreenPixel(ox + 119, oy + 39), 0x30C050u);
  EXPECT_EQ(b.PresentToSystemWindow(id, {pixels.data(), 0, 10, 20}, 0, 0), SystemPresent::kEmpty);

  const unsigned long foreign = other.MakePlainWindow(500, 300, 60, 40, 0x101010);
  ASSERT_NE(foreign, 0u);
  ASSERT_EQ(other.ScreenPixel(530, 320), 0x101010u) << "the other window is not on screen";
  EXPECT_EQ(
      b.PresentToSystemWindow(static_cast<uint32_t>(foreign), {pixels.data(), 20, 10, 20}, 5, 7),
      SystemPresent::kRefused)
      << "another program's window";
  EXPECT_EQ(other.ScreenPixel(505, 307), 0x101010u);
  // The root's content isn't known beforehand, so a pixel inside the target area is read first and
  // compared after the refusal.
  const uint32_t beside = static_cast<uint32_t>(other.ScreenPixel(1005, 707));
  EXPECT_EQ(b.PresentToSystemWindow(static_cast<uint32_t>(other.ScreenRoot()),
                                    {pixels.data(), 20, 10, 20}, 1000, 700),
            SystemPresent::kRefused)
      << "the screen's root";
  EXPECT_EQ(other.ScreenPixel(1005, 707), beside);
  EXPECT_EQ(b.PresentToSystemWindow(0, {pixels.data(), 20, 10, 20}, 5, 7),
            SystemPresent::kNoWindow);
  other.DestroyPlainWindow(foreign);
  b.DestroyWindow(own);
  // The id is the one saved before the window was destroyed; unlike id 0, it gives kRefused, not
  // kNoWindow.
  EXPECT_EQ(b.PresentToSystemWindow(id, {pixels.data(), 20, 10, 20}, 5, 7), SystemPresent::kRefused)
      << "a window of ours that is gone";
}

}  // namespace
}  // namespace plat
