// The selection's marching ants in the program's own window: Select All shows them along the
// painting's edge, they move from one refresh to the next, and Deselect All takes them away.
// The commands go to the canvas as the menu's will once the interface sends them.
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
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace selectionantsgui {

// Takes four pictures: before selecting, twice with the ants at least 200 ms apart (the second
// once they have moved, within 5 s), after deselecting.
class AntsApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || stage > 3) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    if (++idles < 20) return ticked;
    const uint32_t now = plat::MilliClock();
    if (stage > 0 && now - since < 200) return ticked;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!gtk.CaptureClient(main->GetHandle(), pixels, w, h) || w <= 0 || h <= 0) return ticked;
    // On a loaded machine a refresh of the ants may not have reached the window yet: the moved
    // picture is waited for, a few seconds at most, rather than taken at a fixed moment.
    if (stage == 2 && pixels == shots[1] && now - since < 5000) return ticked;
    shots.push_back(pixels);
    width = w;
    height = h;
    since = now;
    if (stage == 0) (void)canvas->HandleMessage(kMsgSelectAll, 0, 0, 1);
    if (stage == 2) (void)canvas->HandleMessage(kMsgDeselect, 0, 0, 1);
    if (stage == 3) gtk.RequestClose(main->GetHandle());
    ++stage;
    return ticked;
  }

  std::vector<std::vector<uint32_t>> shots;
  int width = 0, height = 0;
  int32_t stage = 0;
  int32_t idles = 0;
  uint32_t since = 0;
};

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(SelectionAntsGui, AntsShowMoveAndGoWithTheSelection) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  std::vector<std::vector<uint32_t>> shots;
  int w = 0, h = 0;
  appgui::OwnLockFolder lockFolder;
  {
    AntsApp app;
    lockFolder.PutBack();
    InstallHooks();
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shots = app.shots;
    w = app.width;
    h = app.height;
  }
  session.reset();
  ASSERT_EQ(shots.size(), 4u) << "the window never showed four pictures";
  for (size_t i = 0; i < shots.size(); ++i) {
    CImage captured(w, h);
    {
      CImNav out(&captured);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) out.Row(y)[x] = shots[i][static_cast<size_t>(y * w + x)];
    }
    widgetgui::SaveShot(captured, ("selection-ants-" + std::to_string(i) + ".png").c_str());
  }
  EXPECT_GT(Differing(shots[0], shots[1]), 100u) << "the ants are drawn";
  EXPECT_GT(Differing(shots[1], shots[2]), 0u) << "and move";
  // The undo button lights up with the first selection and stays lit, so the ants' going is
  // judged where they move: each of those pixels is back as it was before the selection.
  size_t antsLeft = 0;
  for (size_t i = 0; i < shots[0].size() && i < shots[3].size(); ++i)
    antsLeft += shots[1][i] != shots[2][i] && shots[3][i] != shots[0][i];
  EXPECT_EQ(antsLeft, 0u) << "and go with the selection";
}

}  // namespace selectionantsgui
