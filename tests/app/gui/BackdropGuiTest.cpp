// The program's main window on its own backdrop tree, driven at the X server: the window with
// the painting and the overlay widgets handed to the engine, closed by Alt+F4 as a person
// closes it; and a press on a hidden layer showing the notice, which fades out by itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OwnLockFolder.h"
#include "app/CDWXApp.h"
#include "app/CDWXBackdrop.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace bdgui {

struct Picture {
  std::vector<uint32_t> pixels;
  int w = 0;
  int h = 0;
};

bool Take(CWinWindow* main, Picture* out) {
  auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
  return gtk.CaptureClient(main->GetHandle(), out->pixels, out->w, out->h) && out->w > 0;
}

void Keep(const Picture& picture, const char* file) {
  if (picture.pixels.empty()) return;
  CImage image(picture.w, picture.h);
  CImNav out(&image);
  for (int32_t y = 0; y < picture.h; ++y)
    for (int32_t x = 0; x < picture.w; ++x)
      out.Row(y)[x] = picture.pixels[static_cast<size_t>(y * picture.w + x)];
  out.Release();
  widgetgui::SaveShot(image, file);
}

// Once the painting shows: the window's picture, then Alt+F4 at the X server.
class CloseByKeyApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    ++idles;
    if (idles == 20) {
      auto* root = dynamic_cast<CDWXBackdrop*>(main->GetRootWidget());
      rootIsBackdrop = root != nullptr;
      if (root != nullptr) {
        auto* xform = dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay());
        auto* symmetry = dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry());
        overlayWired = xform != nullptr &&
                       xform->GetWidget() == root->FindChildById(kBackdropOverlayWidget) &&
                       xform->GetWidget() != nullptr;
        guidesWired = symmetry != nullptr &&
                      symmetry->GetGuideWidget() == root->FindChildById(kBackdropGuideWidget) &&
                      symmetry->GetGuideWidget() != nullptr;
        viewIsChild5 = canvas->GetViewWidget() == root->GetCanvasView();
      }
      gCString title;
      main->GetTitle(title);
      titled = !title.IsEmpty();
      (void)Take(main, &shot);
      // Keys go to the focused window; without a window manager nobody else gives it.
      plat::ActiveBackend()->FocusWindow(main->GetHandle());
    }
    // Alt is held while F4 goes down and up, as a person presses it: the key state is the
    // events', so Alt is let go only once the program has closed.
    if (idles == 60) {
      x->Key("Alt_L", true);
      x->Key("F4", true);
      x->Key("F4", false);
    }
    if (idles == 20 + 2000) {
      // A key that never arrived must not keep the test.
      auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
      gtk.RequestClose(main->GetHandle());
      timedOut = true;
    }
    plat::SleepMs(1);
    return ticked;
  }

  XTestInput* x = nullptr;
  Picture shot;
  bool rootIsBackdrop = false;
  bool overlayWired = false;
  bool guidesWired = false;
  bool viewIsChild5 = false;
  bool titled = false;
  bool timedOut = false;
  int32_t idles = 0;
};

TEST(BackdropGui, TheMainWindowOnItsTreeClosesWithAltF4) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput x;
  if (!x.Open()) GTEST_SKIP() << "no X test extension";
  appgui::OwnLockFolder lockFolder;
  CloseByKeyApp app;
  app.x = &x;
  lockFolder.PutBack();
  InstallHooks();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  x.Key("Alt_L", false);  // held until the program had closed
  Keep(app.shot, "backdrop-main-window.png");
  EXPECT_TRUE(app.rootIsBackdrop) << "the window opens on the application backdrop";
  EXPECT_TRUE(app.overlayWired) << "the transform overlay draws into 100912";
  EXPECT_TRUE(app.guidesWired) << "the symmetry guides draw into 100913";
  EXPECT_TRUE(app.viewIsChild5);
  EXPECT_TRUE(app.titled);
  EXPECT_FALSE(app.timedOut) << "Alt+F4 closed the program";
  ASSERT_FALSE(app.shot.pixels.empty());
}

// Hides the painting's layer, presses on the canvas at the X server and watches the notice.
class NoticeApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    auto* root = dynamic_cast<CDWXBackdrop*>(main->GetRootWidget());
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr || root == nullptr) return ticked;
    ++idles;
    plat::SleepMs(1);
    const uint32_t now = plat::MilliClock();
    if (idles == 20) {
      // The tool is picked here: the last one a test of this program chose comes back on start,
      // and a sticker tool's press goes to a sticker layer it makes, never the hidden one.
      (void)engine->HandleMessage(engine_msg::kSelectTool, 0, kToolPencil, 1);
      (void)Take(main, &before);
      // The painting's only layer hidden, as its eye in the layers panel hides it.
      LayerProp hide;
      hide.index = 0;
      hide.number = 0.0f;
      (void)engine->ForwardToEngine(kMsgLayerVisibility, 0, reinterpret_cast<uintptr_t>(&hide));
      // Activated well before the press: a press just after activation is dropped.
      plat::ActiveBackend()->FocusWindow(main->GetHandle());
      IPoint origin;
      main->ClientToScreen(origin);  // the client area's screen origin
      target = {origin.x + root->GetWidth() / 2, origin.y + root->GetHeight() / 2};
      x->MoveTo(target.x, target.y);
      movedAt = now;
      return ticked;
    }
    if (idles < 20) return ticked;
    if (pressedAt == 0) {
      // The press waits for the motion to reach the program.
      IPoint p;
      GetPointerPosition(p);
      if (p.x == target.x && p.y == target.y && now - movedAt > 300) {
        x->Button(1, true);
        x->Button(1, false);
        pressedAt = now;
      } else if (now - movedAt > 8000) {
        done = true;
        QuitAnswered();
      }
      return ticked;
    }
    CRoRectWidget* notice = root->GetNotice();
    const bool visible = notice != nullptr && notice->IsVisible() != 0;
    if (visible && !sawNotice) {
      sawNotice = true;
      shownAt = now;
    }
    // The picture while the notice is fully shown, a little after it appeared.
    if (sawNotice && during.pixels.empty() && now - shownAt > 300) {
      (void)Take(main, &during);
      area = notice->GetContentBounds();
    }
    if (sawNotice && !visible && !during.pixels.empty() && hiddenAfter == 0)
      hiddenAfter = now - shownAt;
    // The screen a little after the pop-up went: its area is drawn again on the next update.
    if (hiddenAfter != 0 && after.pixels.empty() && now - shownAt > hiddenAfter + 250)
      (void)Take(main, &after);
    if (!after.pixels.empty() || now - pressedAt > 8000) {
      done = true;
      // The hidden layer is a change: a close would ask the save prompt, answered "don't save".
      QuitAnswered();
    }
    return ticked;
  }

  XTestInput* x = nullptr;
  Picture before, during, after;
  IRect area{0, 0, 0, 0};
  bool sawNotice = false;
  bool done = false;
  IPoint target{0, 0};
  uint32_t movedAt = 0;
  uint32_t pressedAt = 0;
  uint32_t shownAt = 0;
  uint32_t hiddenAfter = 0;
  int32_t idles = 0;
};

size_t DifferingIn(const Picture& a, const Picture& b, const IRect& r) {
  size_t n = 0;
  for (int32_t y = r.top; y < r.bottom && y < a.h && y < b.h; ++y)
    for (int32_t x = r.left; x < r.right && x < a.w && x < b.w; ++x)
      n += a.pixels[static_cast<size_t>(y * a.w + x)] != b.pixels[static_cast<size_t>(y * b.w + x)];
  return n;
}

TEST(BackdropGui, ANoticeShowsOnAHiddenLayerAndFadesOut) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput x;
  if (!x.Open()) GTEST_SKIP() << "no X test extension";
  appgui::OwnLockFolder lockFolder;
  NoticeApp app;
  app.x = &x;
  lockFolder.PutBack();
  InstallHooks();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  Keep(app.during, "backdrop-notice-shown.png");
  Keep(app.after, "backdrop-notice-gone.png");
  ASSERT_TRUE(app.sawNotice) << "the press on the hidden layer showed the notice";
  ASSERT_FALSE(app.during.pixels.empty());
  ASSERT_FALSE(app.after.pixels.empty()) << "the notice went by itself";
  EXPECT_GE(app.hiddenAfter, 1500u) << "shown for most of its 1750 ms";
  EXPECT_LE(app.hiddenAfter, 5000u);
  EXPECT_GT(DifferingIn(app.before, app.during, app.area), 200u) << "the notice on the screen";
  // Gone from the screen: where it stood the window shows what it showed before the press.
  EXPECT_GT(DifferingIn(app.during, app.after, app.area), 200u);
  EXPECT_EQ(DifferingIn(app.before, app.after, app.area), 0u);
}

}  // namespace bdgui
