// The program's main window with the engine started over it: a new painting shows in the canvas
// view. The window's pixels are read back from the display server and kept as a PNG beside the
// test program for a person to look at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OwnLockFolder.h"
#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/gtk/GtkBackend.h"

namespace appwindowtest {

// The program's application object; once the painting shows, it takes the window's picture
// and closes the window as the user would.
class ShotApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || closing) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    if (++idles < 20) return ticked;  // a few ticks for the window to present its pixels
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) && w > 0 && h > 0) {
      shot = pixels;
      shotWidth = w;
      shotHeight = h;
      viewRect = canvas->GetViewRect();
      // The view is a child of the root, whose frame is the window's client area.
      const IRect bounds = canvas->GetViewWidget()->GetContentBounds();
      viewOrigin = {bounds.left, bounds.top};
      canvasSize = {canvas->GetWidth(), canvas->GetHeight()};
      engineWasTarget = GetEngineCommandTarget() == engine;
      closing = true;
      gtk.RequestClose(main->GetHandle());
    }
    return ticked;
  }

  std::vector<uint32_t> shot;
  int shotWidth = 0;
  int shotHeight = 0;
  IRect viewRect;
  IPoint viewOrigin;
  IPoint canvasSize;
  bool engineWasTarget = false;
  bool closing = false;
  int32_t idles = 0;
};

TEST(AppWindowGui, ANewPaintingShowsInTheMainWindow) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  IRect view;
  IPoint origin, size;
  bool wasTarget = false;
  appgui::OwnLockFolder lockFolder;
  {
    ShotApp app;
    lockFolder.PutBack();
    InstallHooks();
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shot = app.shot;
    w = app.shotWidth;
    h = app.shotHeight;
    view = app.viewRect;
    origin = app.viewOrigin;
    size = app.canvasSize;
    wasTarget = app.engineWasTarget;
    EXPECT_EQ(app.GetEngine(), nullptr) << "deleted at exit";
  }
  session.reset();
  EXPECT_EQ(GetEngineCommandTarget(), nullptr);
  ASSERT_FALSE(shot.empty()) << "the painting never reached the display";
  EXPECT_TRUE(wasTarget);
  // The first painting follows the main window: 100 to 1280 pixels each way.
  EXPECT_GE(size.x, 100);
  EXPECT_LE(size.x, 1280);
  EXPECT_GE(size.y, 100);
  EXPECT_LE(size.y, 1280);
  EXPECT_GT(view.right, view.left);

  CImage captured(w, h);
  CImNav out(&captured);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out.Row(y)[x] = shot[static_cast<size_t>(y * w + x)];
  out.Release();
  widgetgui::SaveShot(captured, "app-window.png");

  // The painting's paper, rendered by the engine's renderer, fills the middle of the canvas:
  // not the desk around it, and not the plain colour the view widget had before.
  const int32_t cx = origin.x + (view.left + view.right) / 2;
  const int32_t cy = origin.y + (view.top + view.bottom) / 2;
  ASSERT_TRUE(cx >= 0 && cx < w && cy >= 0 && cy < h) << cx << ", " << cy;
  const uint32_t middle = shot[static_cast<size_t>(cy * w + cx)];
  EXPECT_NE(middle, 0xFFF2EEE4u);
  EXPECT_NE(middle, 0xFF262C38u);
  EXPECT_NE(middle, 0u);
}

}  // namespace appwindowtest
