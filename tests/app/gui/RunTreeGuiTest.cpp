// The program of a tree that built only the program target, started on the display as a person
// starts it: its main window shows the backdrop its resource file describes, not one flat colour.
// The window's pixels are read back from the X server and kept beside the test program.
#include "ProgramWindows.h"
// gtest after the X headers, as before: the unity build includes it earlier.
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

// The largest mapped top-level window the process `pid` made that is larger than the splash
// (480 x 270): the main window, not the splash before it or a pane's window above it.
Window WindowOf(Display* display, pid_t pid) {
  Window found = 0;
  long largest = 0;
  for (const programwindows::Seen& seen : programwindows::WindowsOf(display, pid)) {
    const long area = static_cast<long>(seen.width) * seen.height;
    if (seen.width > 600 && seen.height > 400 && area > largest) {
      found = seen.window;
      largest = area;
    }
  }
  return found;
}

Shot Capture(Display* display, Window window) {
  Shot shot;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return shot;
  shot.pixels = programwindows::Capture(display, {window, attributes.width, attributes.height});
  if (!shot.pixels.empty()) {
    shot.width = attributes.width;
    shot.height = attributes.height;
  }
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
