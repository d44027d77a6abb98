// The program of a tree that built only the program target, started on the display as a person
// starts it: its main window shows the backdrop its resource file describes, not one flat colour.
// The window's pixels are read back from the X server and kept beside the test program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "support/ChildProgram.h"
#include "support/TestPaths.h"

namespace runtreetest {

struct Shot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

// The largest mapped top-level window the process `pid` made, found by the pid its toolkit
// sets: the main window, not a pane's window above it.
Window WindowOf(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    return 0;
  Window found = 0;
  long largest = 0;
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
          attributes.map_state == IsViewable && attributes.width > 100 &&
          static_cast<long>(attributes.width) * attributes.height > largest) {
        found = children[i];
        largest = static_cast<long>(attributes.width) * attributes.height;
      }
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

Shot Capture(Display* display, Window window) {
  Shot shot;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return shot;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.reserve(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      shot.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
  XDestroyImage(image);
  return shot;
}

size_t Colours(const Shot& shot) {
  return std::set<uint32_t>(shot.pixels.begin(), shot.pixels.end()).size();
}

TEST(RunTreeGui, TheProgramTargetBuiltAloneShowsItsBackdrop) {
  const std::filesystem::path program(testpaths::kRunTreeProgram);
  ASSERT_TRUE(std::filesystem::exists(program))
      << "made by the ctest fixture run_tree_build (ctest -R RunTree runs it first)";
  ASSERT_TRUE(std::filesystem::exists(program.parent_path() / "Resources" / "system.brf"));
  ASSERT_TRUE(std::filesystem::exists(program.parent_path() / "Resources" / "system.bsf"));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) GTEST_SKIP() << "no display";

  testsupport::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  auto env = scratch.FreshHome();
  env.insert(scratch.LeakSuppressions());
  env["KOLVANE_PLATFORM"] = "gtk";
  testsupport::ChildProgram child(program.string(), env, scratch.Path() + "/stderr.txt");
  ASSERT_TRUE(child.Started());

  // The backdrop and the new painting's paper reach the screen a few ticks after the window
  // maps; a window still one flat colour after that long never will.
  Shot shot;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end && child.Running() &&
         child.Wait(std::chrono::milliseconds(0)) == -1) {
    if (const Window window = WindowOf(display, child.Pid())) {
      shot = Capture(display, window);
      if (Colours(shot) > 16) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  XCloseDisplay(display);
  ASSERT_FALSE(shot.pixels.empty()) << "no window of the program appeared\n" << child.Stderr();

  CImage captured(shot.width, shot.height);
  CImNav out(&captured);
  for (int32_t y = 0; y < shot.height; ++y)
    for (int32_t x = 0; x < shot.width; ++x)
      out.Row(y)[x] = 0xFF000000u | shot.pixels[static_cast<size_t>(y * shot.width + x)];
  out.Release();
  widgetgui::SaveShot(captured, "run-tree-window.png");
  EXPECT_GT(Colours(shot), 16u) << "the window shows a flat colour: no backdrop, no paper";

  // The end of the session as a logout ends it: the program saves and quits cleanly.
  ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0) << child.Stderr();
}

}  // namespace runtreetest
