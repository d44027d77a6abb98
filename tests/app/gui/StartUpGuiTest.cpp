// The program as the run command builds it, started on the display with a painting named on
// its command line: the splash comes first, then the main window, which shows that painting.
// The main window's pixels are read back from the X server and kept beside the test program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "support/ChildProgram.h"
#include "support/TestPaths.h"
// The X headers last: their macros (None, Bool, Status) break what is included after them.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace startupgui {

struct Seen {
  Window window = 0;
  int width = 0;
  int height = 0;
};

// The mapped top-level windows of the process, by the pid its toolkit sets on each.
std::vector<Seen> WindowsOf(Display* display, pid_t pid) {
  std::vector<Seen> out;
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    return out;
  for (unsigned int i = 0; i < count; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr && items == 1 && format == 32) {
      const unsigned long owner = *reinterpret_cast<unsigned long*>(data);
      XWindowAttributes attributes;
      if (owner == static_cast<unsigned long>(pid) &&
          XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable)
        out.push_back({children[i], attributes.width, attributes.height});
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return out;
}

// 0x00RRGGBB pixels of the window, row by row.
std::vector<uint32_t> Capture(Display* display, const Seen& seen) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, seen.window, 0, 0, static_cast<unsigned>(seen.width),
                            static_cast<unsigned>(seen.height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int y = 0; y < seen.height; ++y)
    for (int x = 0; x < seen.width; ++x)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

// Pixels near the painting's own colour.
size_t NearColour(const std::vector<uint32_t>& pixels, uint32_t rgb) {
  size_t n = 0;
  auto near = [](uint32_t a, uint32_t b, int shift) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    return d > -48 && d < 48;
  };
  for (uint32_t p : pixels)
    if (near(p, rgb, 16) && near(p, rgb, 8) && near(p, rgb, 0)) ++n;
  return n;
}

TEST(AppStartGui, TheSplashComesFirstThenTheWindowWithThePaintingOfTheCommandLine) {
  const std::filesystem::path program(testpaths::kRunTreeProgram);
  ASSERT_TRUE(std::filesystem::exists(program))
      << "made by the ctest fixture run_tree_build (ctest -R RunTree runs it first)";
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) GTEST_SKIP() << "no display";

  testsupport::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  // The painting, written by our own writer, under a name the old command line lost: a quote
  // and two blanks in it.
  constexpr uint32_t kPaint = 0xD0208Cu;
  const std::string painting = scratch.Path() + "/my \"first\"  painting.png";
  {
    CImage image(320, 240);
    CImNav nav(&image);
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320; ++x) nav.Row(y)[x] = 0xFF000000u | kPaint;
    nav.Release();
    InstallImageCodecs();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    gCString name;
    ASSERT_EQ(name.AssignUtf8(painting.c_str()), 0u);
    ASSERT_EQ(SaveImageToFile(gCFRef(name), &image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
  }
  auto env = scratch.FreshHome();
  env.insert(scratch.LeakSuppressions());
  env["KOLVANE_PLATFORM"] = "gtk";
  testsupport::ChildProgram child(program.string(), env, scratch.Path() + "/stderr.txt",
                                  {painting});
  ASSERT_TRUE(child.Started());

  bool sawSplash = false;
  bool splashBeforeMain = false;
  Seen main;
  std::vector<uint32_t> shot;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < end && child.Running() &&
         child.Wait(std::chrono::milliseconds(0)) == -1) {
    for (const Seen& seen : WindowsOf(display, child.Pid())) {
      if (seen.width == 480 && seen.height == 270) {
        if (!sawSplash) splashBeforeMain = main.window == 0;
        sawSplash = true;
      } else if (seen.width > 600 && seen.height > 400) {
        main = seen;
      }
    }
    if (main.window != 0) {
      shot = Capture(display, main);
      if (NearColour(shot, kPaint) > 5000) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XCloseDisplay(display);
  ASSERT_FALSE(shot.empty()) << "no main window appeared\n" << child.Stderr();
  EXPECT_TRUE(sawSplash) << "the splash never showed";
  EXPECT_TRUE(splashBeforeMain) << "the splash came after the main window";

  CImage captured(main.width, main.height);
  CImNav out(&captured);
  for (int32_t y = 0; y < main.height; ++y)
    for (int32_t x = 0; x < main.width; ++x)
      out.Row(y)[x] = 0xFF000000u | shot[static_cast<size_t>(y * main.width + x)];
  out.Release();
  widgetgui::SaveShot(captured, "app-start-window.png");
  EXPECT_GT(NearColour(shot, kPaint), 5000u) << "the named painting is not shown";

  ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0) << child.Stderr();
}

}  // namespace startupgui
