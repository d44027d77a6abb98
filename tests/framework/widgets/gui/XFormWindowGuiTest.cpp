// A transform widget in window mode on a real display: the main window it is the content of
// is placed and sized to the widget's pending bounds, and shows the turned content. The
// read-back is kept as a PNG beside the test program for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetGuiSupport.h"
#include "framework/image/CImage.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/gtk/GtkBackend.h"

namespace {

constexpr uint32_t kPanel = 0xFFE0D8C0u;
constexpr uint32_t kBar = 0xFF2060C0u;

class PaneApp : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    auto* root = new CBackdrop();
    const gCString title(u"Kolvane transform window test");
    gCStatus status = CreateMainWindow(root, -1, 120, 90, &title, 0);
    if (status != 0) {
      delete root;
      return status;
    }
    root_ = root;
    pane_ = new CXFormWidget();
    pane_->SetVisible(1, 0);
    if ((status = root->AddChild(pane_, 0)) != 0) return status;
    if ((status = pane_->GetContainer().SetSize(200, 120, 0)) != 0) return status;
    for (const auto& [r, colour] : {std::pair<IRect, uint32_t>{{0, 0, 200, 120}, kPanel},
                                    std::pair<IRect, uint32_t>{{20, 20, 180, 50}, kBar}}) {
      auto* child = new CCoWidget();
      uint32_t c = colour;
      if ((status = child->SetColour(c, 0)) != 0 ||
          (status = child->SetPosition(r.left, r.top, 0)) != 0 ||
          (status = child->SetSize(r.right - r.left, r.bottom - r.top, 0)) != 0) {
        delete child;
        return status;
      }
      child->SetVisible(1, 0);
      if ((status = pane_->AddChild(child, 0)) != 0) return status;
    }
    root->SetReady();
    // The centre is in the window's own frame: 400 right of and 250 below its client origin.
    if ((status = pane_->SetCentre({400.0f, 250.0f}, 0, 0)) != 0) return status;
    if ((status = pane_->SetScale(1.5f, 0, 0, 0)) != 0) return status;
    if ((status = pane_->SetRotation(0.04f, 0, 0, 0)) != 0) return status;
    if ((status = pane_->SetWindowMode(1, 0)) != 0) return status;
    target = pane_->GetPendingWindowBounds();
    if ((status = pane_->ApplyPlacement(1)) != 0) return status;
    EnableIdleWork();
    return 0;
  }

  // Once the window stands at its bounds and shows the bar, the user closes it.
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    if (main == nullptr || closing) return 0;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    ++passes;
    main->GetClientRect(placed);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    const bool atBounds = placed == target;
    const int32_t cx = (target.right - target.left) / 2, cy = (target.bottom - target.top) / 2;
    if ((atBounds && gtk.CaptureClient(main->GetHandle(), pixels, w, h) &&
         w == target.right - target.left && h == target.bottom - target.top &&
         pixels[static_cast<size_t>(cy) * w + cx] == kPanel) ||
        passes > 4000) {
      shot = pixels;
      shotWidth = w;
      shotHeight = h;
      closing = true;
      gtk.RequestClose(main->GetHandle());
    }
    return 0;
  }

  IRect target;
  IRect placed;
  std::vector<uint32_t> shot;
  int shotWidth = 0;
  int shotHeight = 0;
  int passes = 0;
  bool closing = false;

 private:
  CBackdrop* root_ = nullptr;
  CXFormWidget* pane_ = nullptr;
};

TEST(XFormWindowGui, TheWindowIsPlacedAndSizedToThePendingBounds) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  IRect target, placed;
  std::vector<uint32_t> shot;
  int width = 0, height = 0;
  {
    PaneApp app;
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    target = app.target;
    placed = app.placed;
    shot = app.shot;
    width = app.shotWidth;
    height = app.shotHeight;
  }
  session.reset();
  // 200 x 120 at 1.5 and a small turn: larger than the window it was made in, about the
  // point 400, 250 from where the window first stood.
  EXPECT_GT(target.right - target.left, 300);
  EXPECT_GT(target.bottom - target.top, 180);
  EXPECT_EQ(placed, target);
  ASSERT_EQ(width, target.right - target.left);
  ASSERT_EQ(height, target.bottom - target.top);
  EXPECT_EQ(shot[static_cast<size_t>(height / 2) * width + width / 2], kPanel);
  // The corners lie outside the turned panel: the backdrop's own colour shows there.
  EXPECT_NE(shot[static_cast<size_t>(1) * width + 1], kPanel);
  CImage captured(width, height);
  uint8_t* first = nullptr;
  ASSERT_EQ(captured.LockAll(&first), 0u);
  auto* out = reinterpret_cast<uint32_t*>(first);
  for (size_t i = 0; i < shot.size(); ++i) out[i] = shot[i];
  widgetgui::SaveShot(captured, "xform-window.png");
}

}  // namespace
