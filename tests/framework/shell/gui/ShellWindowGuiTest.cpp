// The application on a real display: the main window opens, shows its root's pixels, and a
// close request from the window manager ends the run with the exit slot's result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/shell/CApp.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWinWindow.h"
#include "platform/gtk/GtkBackend.h"

namespace {

// Drives a whole run of the application from its own callbacks. ProcessCommandLine opens a window
// over a plain coloured backdrop and turns idle work on; OnIdle then captures the client area
// until the colour turns up, and asks for the close that ends the loop. The test reads the flags
// and the handle after Run returns, when the window itself is gone.
class GuiApp : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    auto* root = new CPlainBackdrop();
    root->SetColour(0xFF2040C0u);
    const gCString title(u"Kolvane shell test");
    const gCStatus status = CreateMainWindow(root, -1, 240, 160, &title, 0);
    if (status != 0) {
      delete root;
      return status;
    }
    EnableIdleWork();
    return 0;
  }
  // Once the window shows its pixels, the user closes it.
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    if (main == nullptr || closing) return 0;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    // A capture that fails or shows other pixels decides nothing: the next idle call tries again.
    // The size checks come first to keep the index in range; at w = 240 it is 80 * 240 + 120 =
    // 19320, the middle.
    if (gtk.CaptureClient(main->GetHandle(), shot, w, h) && w >= 240 && h >= 160 &&
        shot[static_cast<size_t>(80) * w + 120] == 0xFF2040C0u) {
      sawPixels = true;
      // Set before the request, so later idle calls return early and the close is asked for once.
      closing = true;
      handle = main->GetHandle();
      gtk.RequestClose(handle);
    }
    return 0;
  }
  gCStatus ExitInstance() override {
    exited = true;
    return 0;
  }
  void OnMessageLoopEnd() override { loopEnded = true; }

  bool sawPixels = false;
  bool closing = false;
  bool exited = false;
  bool loopEnded = false;
  plat::WindowId handle = 0;
};

TEST(ShellGui, MainWindowOpensShowsItsRootAndClosesOnRequest) {
  std::string error;
  auto backend = plat::CreateBackend(plat::BackendKind::Gtk, &error);
  if (!backend) GTEST_SKIP() << "no display: " << error;
  plat::SetActiveBackend(backend.get());
  {
    GuiApp app;
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    EXPECT_TRUE(app.sawPixels);
    EXPECT_TRUE(app.loopEnded);
    EXPECT_TRUE(app.exited);
    EXPECT_NE(app.handle, 0u);
    EXPECT_FALSE(backend->WindowExists(app.handle));
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(app.IsTickThreadAlive(), 0u);
  }
  plat::SetActiveBackend(nullptr);
}

}  // namespace
