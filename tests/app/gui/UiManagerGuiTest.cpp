// A panel in the program's own window gets out of the pointer's way: the pointer, moved at the
// X server over a panel that asked to hide, hides it while samples arrive, and the panel comes
// back when the samples end. The window's pixels are read back from the display server and kept
// as PNGs for a person to look at.
//
// The samples are the pointer's position as the backend reads it, sent as the canvas sends its
// stroke samples: under Xvfb the tablet layer takes the test extension's pointer for a pen
// whose samples carry no position, so a stroke on the canvas would report (0, 0).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ClientShot.h"
#include "OwnLockFolder.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "tests/app/UiManagerTestWorld.h"

namespace uimguitest {

using uimworld::FakePane;

constexpr PaneId kPanel = 113001;
constexpr uint32_t kMsgPenSample = 0xFF00000Fu;
constexpr uint32_t kMsgSamplesEnded = 0xFF000011u;

struct Shot {
  std::vector<uint32_t> pixels;
  int w = 0;
  int h = 0;
};

class PointerApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || GetUiManager() == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    ++idles;
    if (step == 0 && idles >= 20) {
      if (!MakePanel(main)) return Finish(main), ticked;
      step = idles;
    }
    if (step == 0) return ticked;
    const int32_t at = idles - step;
    // The display server's motion reaches the backend between passes.
    plat::SleepMs(10);
    if (at == 20) {
      (void)Capture(main, &before);
      MoveTo(main, Leg(0));
      leg = 0;
    }
    if (at <= 20) return ticked;
    // Each move waits until the backend reads the pointer where it was sent: on a loaded
    // machine the motion comes passes late, and a count of passes had the samples end before
    // the pointer ever stood over the panel. The samples run from beside the panel to the end.
    if (leg >= 1 && !samplesEnded) SendSample(main);
    if (leg < 3) {
      if (Arrived(main, Leg(leg)) && ++leg < 3) MoveTo(main, Leg(leg));
      if (leg == 3) arrivedAt = at;
    } else if (at == arrivedAt + 25) {
      hiddenDuring = !pane->Shown();
      (void)Capture(main, &during);
      (void)GetUiManager()->ForwardToUI(kMsgSamplesEnded, 0, 0);
      samplesEnded = true;
    } else if (at == arrivedAt + 45) {
      shownAfter = pane->Shown();
      (void)Capture(main, &after);
      Finish(main);
    }
    if (at > 2000) Finish(main);  // a display that never answers must not keep the test
    return ticked;
  }

  XTestInput* x = nullptr;
  FakePane* pane = nullptr;
  bool shownBefore = false;
  bool hiddenBeforeOver = false;
  bool hiddenDuring = false;
  bool shownAfter = false;
  bool contentsGone = false;
  bool done = false;
  int32_t records = 0;
  Shot before, during, after;

 private:
  bool MakePanel(CWinWindow* main) {
    auto* root = dynamic_cast<CBackdrop*>(main->GetRootWidget());
    if (root == nullptr || RegisterPaneMaker(kPanel, uimworld::MakeFakePane) != kStatusOk)
      return false;
    CKV3UIManager* ui = GetUiManager();
    pane = dynamic_cast<FakePane*>(ui->GetPanel(kPanel, nullptr, 1, root));
    if (pane == nullptr) return false;
    target = {root->GetWidth() / 2 + 120, root->GetHeight() / 2};
    (void)pane->GetTransformWidget()->SetCentre(
        {static_cast<float>(target.x), static_cast<float>(target.y)}, 1, 0);
    (void)pane->Open(0, 1, 0, nullptr);
    (void)ui->AddHideRecord(
        new CKV3PanelHideData{pane, pane->GetTransformWidget()->GetContentBounds()});
    records = ui->HideRecordCount();
    shownBefore = pane->Shown();
    return true;
  }
  // Where the pointer is, in the main window's client area, as a pen sample of two reals.
  void SendSample(CWinWindow* main) {
    int sx = 0, sy = 0;
    if (!plat::ActiveBackend()->GetPointerPosition(sx, sy)) return;
    IPoint origin{0, 0};
    main->ClientToScreen(origin);
    float pen[8] = {static_cast<float>(sx - origin.x), static_cast<float>(sy - origin.y), 1.0f};
    // Before the pointer reaches the panel it stays.
    const bool over = pen[0] >= static_cast<float>(target.x - 70);
    (void)GetUiManager()->ForwardToUI(kMsgPenSample, 0, reinterpret_cast<uint64_t>(pen));
    if (!over && !pane->Shown()) hiddenBeforeOver = true;
  }
  // The pointer's way in the client area: beside the panel, at its edge, on it.
  IPoint Leg(int32_t i) const {
    const int32_t gap[] = {250, 40, 0};
    return {target.x - gap[i], target.y};
  }
  bool Arrived(CWinWindow* main, IPoint client) {
    int sx = 0, sy = 0;
    if (!plat::ActiveBackend()->GetPointerPosition(sx, sy)) return false;
    IPoint origin{0, 0};
    main->ClientToScreen(origin);
    return sx - origin.x == client.x && sy - origin.y == client.y;
  }
  // The window answers its client area's origin on the screen.
  void MoveTo(CWinWindow* main, IPoint client) {
    IPoint origin{0, 0};
    main->ClientToScreen(origin);
    x->MoveTo(origin.x + client.x, origin.y + client.y);
  }
  bool Capture(CWinWindow* main, Shot* shot) {
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    return gtk.CaptureClient(main->GetHandle(), shot->pixels, shot->w, shot->h);
  }
  void Finish(CWinWindow* main) {
    done = true;
    // Shut before the program keeps which panels were open: left open, the next start of this
    // program reopens the real panel of this id, and a second run of the test finds no fake one.
    if (pane != nullptr) (void)pane->Close(0, 0, 0);
    // As the program closes: the panes' contents go before the main window's widgets.
    (void)GetUiManager()->ShutDownPanes();
    contentsGone = pane != nullptr && pane->GetTransformWidget() == nullptr;
    static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
  }

  int32_t idles = 0;
  int32_t step = 0;
  int32_t leg = -1;
  bool samplesEnded = false;
  int32_t arrivedAt = 0;
  IPoint target{};
};

void Save(const Shot& shot, const char* file) {
  appgui::SaveClientShot(shot.pixels, shot.w, shot.h, file);
}

TEST(UiManagerGui, APanelGetsOutOfThePointersWayAndComesBack) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput x;
  if (!x.Open()) GTEST_SKIP() << "no X test extension";
  appgui::OwnLockFolder lockFolder;
  PointerApp app;
  app.x = &x;
  lockFolder.PutBack();
  InstallHooks();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  (void)RegisterPaneMaker(kPanel, nullptr);
  EXPECT_EQ(app.records, 1) << "the panel's record is kept";
  EXPECT_TRUE(app.shownBefore);
  EXPECT_FALSE(app.hiddenBeforeOver) << "samples beside the panel hide nothing";
  EXPECT_TRUE(app.hiddenDuring) << "the pointer passed over the panel";
  EXPECT_TRUE(app.shownAfter) << "back once the samples end";
  EXPECT_TRUE(app.contentsGone);
  Save(app.before, "panel-before-pointer.png");
  Save(app.during, "panel-under-pointer.png");
  Save(app.after, "panel-after-pointer.png");
  ASSERT_FALSE(app.before.pixels.empty());
  ASSERT_FALSE(app.during.pixels.empty());
  EXPECT_NE(app.before.pixels, app.during.pixels) << "the window shows the panel gone";
  EXPECT_EQ(app.before.pixels, app.after.pixels) << "and as it was once it is back";
}

}  // namespace uimguitest
