// Floating sticker sheets in the program's own windows, driven through the X test extension: two
// sample sheets chosen one after the other lie one beside the other; the second's title bar,
// dragged in small steps, carries it along; its close box closes it at an instant click and at
// a click held for a tenth of a second; the first, chosen again, comes in front.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientShot.h"
#include "OwnLockFolder.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "support/TestPaths.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"

namespace stickersheetwindowgui {

constexpr uint64_t kSheetGuiTimeout = 60'000'000;

class SheetApp final : public appgui::WindowScriptApp {
 public:
  SheetApp() : WindowScriptApp(kSheetGuiTimeout) {}
  const uint8_t* SheetId(int32_t i) {
    CStickerManager* manager = nullptr;
    if (GetEngine() != nullptr)
      (void)GetEngine()->HandleMessage(stickermsg::kManager, 0,
                                       reinterpret_cast<uintptr_t>(&manager), 0);
    if (manager == nullptr || i >= manager->LibrarySheets().Count()) return nullptr;
    return manager->LibrarySheets()[i]->GetId();
  }
  CKV3FloatingStickerSheet* Sheet(int32_t i) {
    const uint8_t* id = SheetId(i);
    return id != nullptr && GetUiManager() != nullptr
               ? dynamic_cast<CKV3FloatingStickerSheet*>(GetUiManager()->FindStickerSheetPane(id))
               : nullptr;
  }
  // A sheet's pane shown, its fade done.
  bool Shows(int32_t i) {
    CKV3FloatingStickerSheet* pane = Sheet(i);
    return pane != nullptr && pane->open != 0 && pane->GetFadeState() == -1 &&
           pane->GetPaletteWindow() != nullptr && pane->GetPaletteWindow()->IsVisible() != 0;
  }
  IPoint Origin(int32_t i) {
    IPoint at{-1, -1};
    if (CKV3FloatingStickerSheet* pane = Sheet(i))
      if (CPaletteWindow* window = pane->GetPaletteWindow()) {
        at = {};
        window->ClientToScreen(at);
      }
    return at;
  }
  // The screen point of a widget of a sheet's title bar.
  IPoint TitlePoint(int32_t i, uint32_t id, IPoint offset) {
    CKV3FloatingStickerSheet* pane = Sheet(i);
    CWidget* frame = pane != nullptr ? pane->GetFrameWidget() : nullptr;
    CWidget* widget = frame != nullptr ? frame->FindChildById(id) : nullptr;
    if (widget == nullptr) return {-1, -1};
    const IPoint middle = appgui::PaneScreenPoint(*pane, widget);
    return {middle.x + offset.x, middle.y + offset.y};
  }
};

using appgui::ScriptStep;

ScriptStep Reading(std::function<void()> f) { return appgui::ScriptRun(std::move(f)); }
ScriptStep Until(std::function<bool()> f) { return appgui::ScriptWait(std::move(f)); }
ScriptStep Press(bool down) { return appgui::ScriptButton(1, down); }
// Real time between two steps.
ScriptStep Hold(int32_t milliseconds) {
  auto since = std::make_shared<uint64_t>(0);
  return Until([since, milliseconds] {
    const uint64_t now = plat::MicroClock();
    if (*since == 0) *since = now;
    return now - *since >= static_cast<uint64_t>(milliseconds) * 1000u;
  });
}

TEST(StickerSheetWindowGui, SheetsOpenBesideEachOtherDragByTheTitleAndCloseByTheBox) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  IPoint firstAt{}, secondAt{}, dragStart{}, dragged{};
  bool closedAtClick = false, closedAtHold = false, firstInFront = false;
  std::vector<uint32_t> shot;
  int shotW = 0, shotH = 0;
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  appgui::OwnLockFolder lockFolder;
  {
    SheetApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto& s = app.script;
    auto open = [&app](int32_t i) {
      return Reading([&app, i] { (void)app.GetUiManager()->OpenStickerSheet(app.SheetId(i)); });
    };
    s.push_back(open(0));
    s.push_back(Until([&app] { return app.Shows(0); }));
    s.push_back(open(1));
    s.push_back(Until([&app] { return app.Shows(1); }));
    auto start = std::make_shared<IPoint>();
    s.push_back(Reading([&, start] {
      firstAt = app.Origin(0);
      secondAt = app.Origin(1);
      dragStart = secondAt;
      *start = app.TitlePoint(1, kPaneTitleBarId, {-40, 0});
    }));
    s.push_back(appgui::ScriptMove([start] { return *start; }));
    s.push_back(Press(true));
    for (int i = 1; i <= 20; ++i)
      s.push_back(appgui::ScriptMove([start, i] {
        return IPoint{start->x + 6 * i, start->y + 4 * i};
      }));
    s.push_back(Press(false));
    s.push_back(Hold(300));
    s.push_back(Reading([&] {
      dragged = app.Origin(1);
      if (CKV3FloatingStickerSheet* pane = app.Sheet(1))
        (void)app.Gtk().CaptureClient(pane->GetPaletteWindow()->GetHandle(), shot, shotW, shotH);
    }));
    // An instant click on its close box.
    s.push_back(appgui::ScriptMove(
        [&app] { return app.TitlePoint(1, floating_sheet_ids::kCloseButton, {}); }));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(Until([&app] { return app.Sheet(1) == nullptr || app.Sheet(1)->open == 0; }));
    s.push_back(Reading([&] { closedAtClick = true; }));
    // Opened again, and closed by a click held 100 ms.
    s.push_back(open(1));
    s.push_back(Until([&app] { return app.Shows(1); }));
    s.push_back(appgui::ScriptMove(
        [&app] { return app.TitlePoint(1, floating_sheet_ids::kCloseButton, {}); }));
    s.push_back(Press(true));
    s.push_back(Hold(100));
    s.push_back(Press(false));
    s.push_back(Until([&app] { return app.Sheet(1) == nullptr || app.Sheet(1)->open == 0; }));
    s.push_back(Reading([&] { closedAtHold = true; }));
    // The first, under the second's third opening, chosen again: the point over both now
    // shows the first's window.
    s.push_back(open(1));
    s.push_back(Until([&app] { return app.Shows(1); }));
    // Inside both: near the second's top left, which lies within the first.
    s.push_back(appgui::ScriptMove([&app] {
      const IPoint over = app.Origin(1);
      return IPoint{over.x + 10, over.y + 40};
    }));
    s.push_back(open(0));
    s.push_back(Until([&app] {
      CKV3FloatingStickerSheet* first = app.Sheet(0);
      return first != nullptr &&
             app.Gtk().WindowUnderPointer() == first->GetPaletteWindow()->GetHandle();
    }));
    s.push_back(Reading([&] { firstInFront = true; }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  session.reset();
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  appgui::SaveClientShot(shot, shotW, shotH, "sticker_sheet_dragged.png");
  EXPECT_EQ(secondAt.x - firstAt.x, floating_sheet_ids::kCascade) << "beside, not over";
  EXPECT_EQ(secondAt.y - firstAt.y, floating_sheet_ids::kCascade);
  EXPECT_EQ(dragged.x - dragStart.x, 120);
  EXPECT_EQ(dragged.y - dragStart.y, 80);
  EXPECT_TRUE(closedAtClick);
  EXPECT_TRUE(closedAtHold);
  EXPECT_TRUE(firstInFront);
}

}  // namespace stickersheetwindowgui
