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

#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ChildProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"
// Last: the X headers' macros break what is included after them.
#include "ProgramWindows.h"

namespace startupgui {

using programwindows::Capture;
using programwindows::Seen;
using programwindows::WindowsOf;

// Pixels of the painting's own strong magenta, however the canvas lights it.
size_t Magenta(const std::vector<uint32_t>& pixels) {
  size_t n = 0;
  for (uint32_t p : pixels) {
    const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
              b = static_cast<int>(p & 0xFF);
    if (r > g + 80 && b > g + 40) ++n;
  }
  return n;
}

// A painting file written by the engine's own writer, headless: its one layer covered in
// magenta paint.
bool MakePainting(const std::string& folder, const std::string& path) {
  ScopedEnvVar data{"XDG_DATA_HOME", folder + "/maker-data"};
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder + "/maker-config"};
  ScopedEnvVar cache{"XDG_CACHE_HOME", folder + "/maker-cache"};
  ScopedEnvVar runtime{"XDG_RUNTIME_DIR", folder};
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  bool saved = false;
  {
    CDWXApp app;
    InstallHooks();
    CDWXBackbone* engine = app.StartUp() == kStatusOk ? app.GetEngine() : nullptr;
    CCanvas* canvas = engine != nullptr ? engine->GetCanvas() : nullptr;
    CWidget view;
    (void)view.SetSize(400, 300, 0);
    CProjectInfo painting;
    painting.width = 640;
    painting.height = 480;
    if (canvas != nullptr && canvas->AttachView(&view) == kStatusOk &&
        engine->HandleMessage(engine_msg::kNewPainting, 0, reinterpret_cast<uint64_t>(&painting),
                              1) == 0) {
      if (auto* layer = dynamic_cast<CLayer*>(canvas->GetLayer(0))) {
        const PaintCell cell{0xFFD0208Cu, 200, 0x40, 0};
        const IRect all{0, 0, 640, 480};
        {
          CPaintCellNav nav(&layer->Cells(), &all);
          nav.Fill(&cell);
        }
        gCString name;
        (void)name.AssignUtf8(path.c_str());
        CProjectInfo request;
        request.file = gCFRef(name);
        request.name = gCString(u"magenta");
        saved = engine->HandleMessage(engine_msg::kSavePainting, 0,
                                      reinterpret_cast<uint64_t>(&request), 1) == 0;
      }
    }
    app.ShutDownEngine();
  }
  plat::SetActiveBackend(nullptr);
  return saved && std::filesystem::exists(path);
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
  const std::string painting = scratch.Path() + "/my \"first\"  painting.ptg";
  ASSERT_TRUE(MakePainting(scratch.Path(), painting));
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
      if (Magenta(shot) > 5000) break;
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
  EXPECT_GT(Magenta(shot), 5000u) << "the named painting is not shown";

  ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0) << child.Stderr();
}

}  // namespace startupgui
