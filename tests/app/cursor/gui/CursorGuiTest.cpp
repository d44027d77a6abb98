// The cursors in the program's own window, the pointer moved through the X test extension: the
// oil brush's outline appears in the window's pixels and follows the pointer, over another
// panel over the canvas it goes and the system arrow shows, the move tool with a button held
// shows no cursor at all, and "Use Precise Cursors" brings the drawn precise cursor.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/CursorInstall.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "tests/app/UiManagerTestWorld.h"
#include "tests/app/gui/ClientShot.h"
#include "tests/app/gui/OwnLockFolder.h"

namespace cursorgui {

struct Shot {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
};

// What a step saw: the manager's cursor, the system cursor's display count, the outline's
// centre in the window's client area and its radius, and the window's picture.
struct Seen {
  int32_t cursor = 99;
  int displayCount = 0;
  bool image = false;
  FPoint centre{};
  float radius = 0.0f;
  bool drawnShown = false;
  Shot shot;
};

constexpr PaneId kPanel = 113001;  // the panel over the canvas that the pointer enters

// Pixels that differ between two pictures within `reach` of a client point.
int32_t ChangedNear(const Shot& s, const Shot& t, IPoint c, int32_t reach) {
  if (s.pixels.size() != t.pixels.size() || s.w != t.w) return -1;
  int32_t n = 0;
  for (int32_t y = c.y - reach; y <= c.y + reach; ++y)
    for (int32_t x = c.x - reach; x <= c.x + reach; ++x) {
      if (x < 0 || y < 0 || x >= s.w || y >= s.h) continue;
      if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) > reach * reach) continue;
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(s.w) + static_cast<size_t>(x);
      n += s.pixels[i] != t.pixels[i] ? 1 : 0;
    }
  return n;
}

class CursorApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    CKV2CursorManager* cursors = LiveCursorManager();
    if (main == nullptr || engine == nullptr || cursors == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    ++idles;
    if (idles < 20) return ticked;
    plat::SleepMs(10);
    CWidget* view = canvas->GetViewWidget();
    const uint32_t now = plat::MilliClock();
    if (stage == 0) {
      IPoint origin{0, 0};
      view->LocalToRoot(origin);
      const IRect vr = canvas->GetViewRect();
      a = {origin.x + vr.left + 150, origin.y + vr.top + 120};
      b = {a.x + 70, a.y + 45};
      pane = OpenPanel(main);
      UseTool(engine, canvas, kToolOilPaint);
      cursors->SetCursorStyle(1);
      Enter(main, pane, now);
      return ticked;
    }
    // Each step waits for what it expects to reach the window, some seconds at most: on a
    // loaded machine (two cores running two window tests beside a build) a repaint or the
    // pointer's crossing may come seconds late.
    if (now - since < 150) return ticked;
    const bool late = now - since > 12000;
    Seen seen;
    Look(main, canvas, cursors, &seen);
    const int32_t reach = static_cast<int32_t>(seen.radius) + 4;
    switch (stage) {
      case 1:
        if (seen.cursor != cursor_id::kNone && !late) return ticked;
        overPane0 = seen;
        Enter(main, a, now);
        break;
      case 2:
        if (ChangedNear(overPane0.shot, seen.shot, a, reach) <= 40 && !late) return ticked;
        atA = seen;
        Enter(main, b, now);
        break;
      case 3:
        if (ChangedNear(overPane0.shot, seen.shot, b, reach) <= 40 && !late) return ticked;
        atB = seen;
        Enter(main, pane, now);
        break;
      case 4:
        // The outline gone from the window and the manager's cursor handed over.
        if ((ChangedNear(overPane0.shot, seen.shot, b, 30) != 0 ||
             seen.cursor == cursor_id::kOutline || seen.displayCount < 0) &&
            !late)
          return ticked;
        overPane = seen;
        UseTool(engine, canvas, kToolMove);
        Enter(main, a, now);
        break;
      case 5:
        // The left button: with the move tool it drags, and the drag's loop keeps ticking.
        x->Button(1, true);
        ++stage;
        since = now;
        break;
      case 6:
        if (seen.cursor != cursor_id::kHidden && !late) return ticked;
        moveHeld = seen;
        x->Button(1, false);
        UseTool(engine, canvas, kToolOilPaint);
        // The menu row's command, as the menu manager runs it.
        (void)GetUiManager()->HandleCommand(0xB2DFA125u, nullptr, nullptr);
        Enter(main, b, now);
        break;
      case 7:
        if ((seen.cursor != cursor_id::kPrecise ||
             ChangedNear(overPane0.shot, seen.shot, b, 12) <= 10) &&
            !late)
          return ticked;
        precise = seen;
        done = true;
        (void)GetUiManager()->ShutDownPanes();
        static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
        break;
      default:
        break;
    }
    return ticked;
  }

  XTestInput* x = nullptr;
  uimworld::FakePane* panel = nullptr;
  bool done = false;
  IPoint a{}, b{}, pane{};
  Seen overPane0, atA, atB, overPane, moveHeld, precise;

 private:
  static void UseTool(CDWXBackbone* engine, CCanvas* canvas, uint32_t id) {
    CToolBase* tool = engine->FindTool(static_cast<int32_t>(id), 1);
    if (tool != nullptr && id == kToolOilPaint) tool->SetSize(0.5f);
    canvas->SetCurrentTool(tool);
  }
  // A panel over the canvas, as a pane of the interface opens there; its centre.
  IPoint OpenPanel(CWinWindow* main) {
    auto* root = dynamic_cast<CBackdrop*>(main->GetRootWidget());
    if (root == nullptr || RegisterPaneMaker(kPanel, uimworld::MakeFakePane) != kStatusOk)
      return IPoint{2, 2};
    panel = dynamic_cast<uimworld::FakePane*>(GetUiManager()->GetPanel(kPanel, nullptr, 1, root));
    if (panel == nullptr) return IPoint{2, 2};
    const IPoint centre{root->GetWidth() / 2 - 300, root->GetHeight() / 2 + 200};
    (void)panel->GetTransformWidget()->SetCentre(
        {static_cast<float>(centre.x), static_cast<float>(centre.y)}, 1, 0);
    (void)panel->Open(0, 1, 0, nullptr);
    return centre;
  }
  // The next step: the pointer to a client point.
  void Enter(CWinWindow* main, IPoint client, uint32_t now) {
    MoveTo(main, client);
    ++stage;
    since = now;
  }
  void MoveTo(CWinWindow* main, IPoint client) {
    IPoint origin{0, 0};
    main->ClientToScreen(origin);
    x->MoveTo(origin.x + client.x, origin.y + client.y);
  }
  void Look(CWinWindow* main, CCanvas* canvas, CKV2CursorManager* cursors, Seen* seen) {
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    seen->cursor = cursors->GetCurrentCursor();
    seen->displayCount = gtk.CursorDisplayCount();
    seen->image = gtk.CursorIsImage();
    IPoint origin{0, 0};
    canvas->GetViewWidget()->LocalToRoot(origin);
    seen->centre = {cursors->GetRecord().pen.x + static_cast<float>(origin.x),
                    cursors->GetRecord().pen.y + static_cast<float>(origin.y)};
    seen->radius = cursors->GetRecord().radius;
    seen->drawnShown = IsDrawnCursorVisible() != 0;
    (void)gtk.CaptureClient(main->GetHandle(), seen->shot.pixels, seen->shot.w, seen->shot.h);
  }

  int32_t idles = 0;
  int32_t stage = 0;
  uint32_t since = 0;
};

TEST(CursorGui, TheOutlineFollowsThePointerAndGivesWayToTheOtherCursors) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput x;
  if (!x.Open()) GTEST_SKIP() << "no X test extension";
  // The settings the program writes as it closes go to a folder of the test's own.
  char pattern[] = "/tmp/kv-cursorgui-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  setenv("XDG_CONFIG_HOME", pattern, 1);
  appgui::OwnLockFolder lockFolder;
  CursorApp app;
  app.x = &x;
  lockFolder.PutBack();
  InstallHooks();
  InstallCursorManager();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  SetUiManagerMaker(UiManagerSlot::kCursor, {});
  (void)RegisterPaneMaker(kPanel, nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  ASSERT_TRUE(app.done);
  ASSERT_NE(app.panel, nullptr);
  appgui::SaveClientShot(app.overPane0.shot.pixels, app.overPane0.shot.w, app.overPane0.shot.h,
                         "cursor-over-pane.png");
  appgui::SaveClientShot(app.atA.shot.pixels, app.atA.shot.w, app.atA.shot.h,
                         "cursor-outline-a.png");
  appgui::SaveClientShot(app.atB.shot.pixels, app.atB.shot.w, app.atB.shot.h,
                         "cursor-outline-b.png");
  appgui::SaveClientShot(app.precise.shot.pixels, app.precise.shot.w, app.precise.shot.h,
                         "cursor-precise.png");

  // The outline over the canvas, at the pointer, with the system cursor hidden.
  EXPECT_EQ(app.atA.cursor, cursor_id::kOutline);
  EXPECT_LT(app.atA.displayCount, 0);
  EXPECT_NEAR(app.atA.centre.x, static_cast<float>(app.a.x), 1.5f);
  EXPECT_NEAR(app.atA.centre.y, static_cast<float>(app.a.y), 1.5f);
  ASSERT_GT(app.atA.radius, 10.0f);
  const auto reach = static_cast<int32_t>(app.atA.radius) + 4;
  EXPECT_GT(ChangedNear(app.overPane0.shot, app.atA.shot, app.a, reach), 40)
      << "the outline is in the window's pixels";
  // It follows: drawn at B, gone from A.
  EXPECT_EQ(app.atB.cursor, cursor_id::kOutline);
  EXPECT_NEAR(app.atB.centre.x, static_cast<float>(app.b.x), 1.5f);
  EXPECT_GT(ChangedNear(app.overPane0.shot, app.atB.shot, app.b, reach), 40);
  EXPECT_EQ(ChangedNear(app.overPane0.shot, app.atB.shot, app.a, 8), 0);
  // Over the window's other widgets: no outline, the system arrow.
  EXPECT_NE(app.overPane.cursor, cursor_id::kOutline);
  EXPECT_GE(app.overPane.displayCount, 0);
  EXPECT_FALSE(app.overPane.image);
  EXPECT_EQ(ChangedNear(app.overPane0.shot, app.overPane.shot, app.b, reach), 0)
      << "the outline left the canvas with the pointer";
  // The move tool with a button held: no cursor at all.
  EXPECT_EQ(app.moveHeld.cursor, cursor_id::kHidden);
  EXPECT_LT(app.moveHeld.displayCount, 0);
  // "Use Precise Cursors": the drawn precise cursor at the pointer.
  EXPECT_EQ(app.precise.cursor, cursor_id::kPrecise);
  EXPECT_TRUE(app.precise.drawnShown);
  EXPECT_GT(ChangedNear(app.overPane0.shot, app.precise.shot, app.b, 12), 10);
}

}  // namespace cursorgui
