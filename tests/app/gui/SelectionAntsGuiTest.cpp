// The selection commands in the program's own window, as a person gives them: Control+A (Select
// All) shows the marching ants along the painting's edge and they move from one refresh to the
// next, Control+Shift+I (Invert Selection) leaves nothing selected, and Control+D (Deselect All)
// ends the selection and takes the ants away. The keys are pressed at the X server. Then the
// Edit menu's selection entries are chosen through the menu manager, as a click on them is, and
// each reaches the mask.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "OwnLockFolder.h"
#include "SentInput.h"
#include "app/CDWXApp.h"
#include "app/CDWXBackdrop.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"

namespace selectionantsgui {

constexpr uint32_t kEditMenu = 100001;

// The selection as the canvas holds it: its flag and the range of its upper bytes.
struct MaskSeen {
  uint32_t on = 99;
  uint32_t least = 999;
  uint32_t most = 999;
};

MaskSeen ReadMask(CCanvas* canvas) {
  MaskSeen seen;
  seen.on = canvas->GetSelectionOn();
  CImNav16 nav(canvas->GetSelectionMask());
  if (!nav.IsLocked()) return seen;
  seen.least = 255;
  seen.most = 0;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const uint32_t m = nav.Row(y)[x] >> 8;
      seen.least = std::min(seen.least, m);
      seen.most = std::max(seen.most, m);
    }
  return seen;
}

// One step of the walk: keys at the X server, then, once the program has had time for them,
// what the window and the mask show.
class AntsApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || GetUiManager() == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    ++idles;
    // The display server's events reach the backend between passes.
    plat::SleepMs(10);
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    const uint32_t now = plat::MilliClock();
    if (idles == 20) {
      IPoint origin{0, 0};
      main->ClientToScreen(origin);
      x->MoveTo(origin.x + 300, origin.y + 300);  // the pointer over the window: its keys
    }
    if (idles == 40 && Capture(gtk, main)) {  // before
      Chord({"Control_L", "a"});
    }
    if (idles == 90) {
      afterSelectAll = ReadMask(canvas);
      ReadOutline(main, &outlineRectShown, &outlineBitsShown);
      if (Capture(gtk, main)) since = now;  // the ants
    }
    // On a loaded machine a refresh of the ants may not have reached the window yet: the moved
    // picture is waited for, a few seconds at most, rather than taken at a fixed moment.
    if (idles > 90 && shots.size() == 2 && now - since >= 200) {
      std::vector<uint32_t> pixels;
      int w = 0, h = 0;
      if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) &&
          (pixels != shots[1] || now - since >= 5000)) {
        shots.push_back(pixels);
        movedAt = idles;
        Chord({"Control_L", "Shift_L", "i"});
      }
    }
    if (movedAt > 0 && idles == movedAt + 50) {
      afterInvert = ReadMask(canvas);
      Chord({"Control_L", "d"});
    }
    if (movedAt > 0 && idles == movedAt + 100) {
      afterDeselect = ReadMask(canvas);
      ReadOutline(main, &outlineRectGone, &outlineBitsGone);
      (void)Capture(gtk, main);  // the ants gone
      // The Edit menu's entries, each value the command its entry names.
      CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
      for (uint32_t command : {0xB2DFA11Au, 0xB2DFA11Bu, 0xB2DFA119u, 0xB2DFA11Cu}) {
        if (menus != nullptr) (void)menus->OnMenuCommand(kEditMenu, command, nullptr);
        fromMenu.push_back(ReadMask(canvas));
      }
      done = true;
      gtk.RequestClose(main->GetHandle());
    }
    return ticked;
  }

  XTestInput* x = nullptr;
  bool done = false;
  std::vector<std::vector<uint32_t>> shots;
  int width = 0, height = 0;
  MaskSeen afterSelectAll, afterInvert, afterDeselect;
  std::vector<MaskSeen> fromMenu;
  // The main window's backdrop keeps the outline: its rectangle and the bits set in its mask.
  IRect outlineRectShown{}, outlineRectGone{1, 1, 2, 2};
  size_t outlineBitsShown = 0, outlineBitsGone = 0;

 private:
  static void ReadOutline(CWinWindow* main, IRect* rect, size_t* bits) {
    auto* backdrop = dynamic_cast<CDWXBackdrop*>(main->GetRootWidget());
    if (backdrop == nullptr || backdrop->GetOutlineMask() == nullptr) return;
    *rect = backdrop->GetOutlineRect();
    CImNav mask(backdrop->GetOutlineMask());
    if (!mask.IsLocked()) return;
    *bits = 0;
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
      for (int32_t x = 0; x < mask.GetWidth(); ++x) *bits += std::popcount(mask.Row(y)[x]);
  }
  bool Capture(plat::GtkBackend& gtk, CWinWindow* main) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!gtk.CaptureClient(main->GetHandle(), pixels, w, h) || w <= 0 || h <= 0) return false;
    shots.push_back(pixels);
    width = w;
    height = h;
    return true;
  }
  // The keys down in order, then up in reverse, in the program by the next pass.
  void Chord(std::initializer_list<const char*> keys) {
    for (const char* key : keys) x->Key(key, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) x->Key(*it, false);
    appgui::BringInSentInput(*x, static_cast<plat::GtkBackend&>(*plat::ActiveBackend()));
  }
  int32_t idles = 0;
  int32_t movedAt = 0;
  uint32_t since = 0;
};

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(SelectionAntsGui, ShortcutsAndTheEditMenuReachTheMaskAndTheAntsShowMoveAndGo) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput x;
  if (!x.Open()) GTEST_SKIP() << "no X test extension";
  // A new user's settings and bindings: the default shortcuts.
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  std::vector<std::vector<uint32_t>> shots;
  int w = 0, h = 0;
  MaskSeen selectAll, invert, deselect;
  std::vector<MaskSeen> fromMenu;
  IRect rectShown, rectGone;
  size_t bitsShown = 0;
  appgui::OwnLockFolder lockFolder;
  {
    AntsApp app;
    app.x = &x;
    lockFolder.PutBack();
    InstallHooks();
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    shots = app.shots;
    w = app.width;
    h = app.height;
    selectAll = app.afterSelectAll;
    invert = app.afterInvert;
    deselect = app.afterDeselect;
    fromMenu = app.fromMenu;
    rectShown = app.outlineRectShown;
    rectGone = app.outlineRectGone;
    bitsShown = app.outlineBitsShown;
  }
  session.reset();
  ASSERT_EQ(shots.size(), 4u) << "the window never showed four pictures";
  for (size_t i = 0; i < shots.size(); ++i) {
    CImage captured(w, h);
    {
      CImNav out(&captured);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t c = 0; c < w; ++c) out.Row(y)[c] = shots[i][static_cast<size_t>(y * w + c)];
    }
    widgetgui::SaveShot(captured, ("selection-ants-" + std::to_string(i) + ".png").c_str());
  }
  // Control+A: everything selected, the selection in force.
  EXPECT_EQ(selectAll.on, 1u);
  EXPECT_EQ(selectAll.most, 0u);
  // Control+Shift+I: every pixel unselected, still in force.
  EXPECT_EQ(invert.on, 1u);
  EXPECT_EQ(invert.least, 255u);
  // Control+D: no selection.
  EXPECT_EQ(deselect.on, 0u);
  EXPECT_EQ(deselect.most, 0u);
  EXPECT_GT(Differing(shots[0], shots[1]), 100u) << "the ants are drawn";
  EXPECT_GT(rectShown.right - rectShown.left, 100) << "over the backdrop's outline";
  EXPECT_GT(rectShown.bottom - rectShown.top, 100);
  EXPECT_GT(bitsShown, 400u) << "along the painting's edge";
  EXPECT_EQ(rectGone, (IRect{0, 0, 0, 0})) << "emptied with the selection";
  EXPECT_GT(Differing(shots[1], shots[2]), 0u) << "and move";
  // The undo button lights up with the first selection and stays lit, so the ants' going is
  // judged where they move: each of those pixels is back as it was before the selection.
  size_t antsLeft = 0;
  for (size_t i = 0; i < shots[0].size() && i < shots[3].size(); ++i)
    antsLeft += shots[1][i] != shots[2][i] && shots[3][i] != shots[0][i];
  EXPECT_EQ(antsLeft, 0u) << "and go with the selection";
  // The Edit menu: Select All, Invert Selection, Deselect All, Select Layer Contents (the
  // paper layer, painted nowhere: in force, nothing selected).
  ASSERT_EQ(fromMenu.size(), 4u);
  EXPECT_EQ(fromMenu[0].on, 1u);
  EXPECT_EQ(fromMenu[0].most, 0u);
  EXPECT_EQ(fromMenu[1].on, 1u);
  EXPECT_EQ(fromMenu[1].least, 255u);
  EXPECT_EQ(fromMenu[2].on, 0u);
  EXPECT_EQ(fromMenu[2].most, 0u);
  EXPECT_EQ(fromMenu[3].on, 1u);
  EXPECT_EQ(fromMenu[3].least, 255u);
}

}  // namespace selectionantsgui
