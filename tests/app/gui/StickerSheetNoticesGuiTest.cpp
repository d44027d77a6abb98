// The floating sticker sheet among the notices a person's work sends round, in the program's own
// window driven through the X test extension: a press on the Stickers pod opens the library
// panel, its "Samples" category and a sample sheet are clicked, and the sheet opens floating; a
// stroke is painted (its end tells every pane the layer changed, with -1 where the sheet once
// looked for one of its buttons), a sticker of the sheet is clicked onto the canvas and its
// placing applied from its menu, and a right click on the placed sticker opens the sticker's
// menu (a notice with the layer's index there). The program lives through each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "framework/core/Geometry.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"
#include "ui/panels/LibraryStickerPane.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"

namespace stickersheetnoticesgui {

constexpr uint64_t kSheetTimeout = 120'000'000;
constexpr uint32_t kStickerPanel = 124100u;

class SheetApp final : public appgui::WindowScriptApp {
 public:
  SheetApp() : WindowScriptApp(kSheetTimeout) {
    sleepMsPerPass = 2;
    stepInMouseLoops = true;
  }

  CKV3PodManager* Pods() {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3PodManager*>(ui->GetManager(UiManagerSlot::kPod))
                         : nullptr;
  }
  IPoint PodMiddle(uint32_t id) {
    CKV3Pod* pod = Pods() != nullptr ? Pods()->FindPod(id) : nullptr;
    CWidget* widget = pod != nullptr ? pod->GetWidget() : nullptr;
    if (widget == nullptr || Main() == nullptr) return {-1, -1};
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToRoot(p);
    return OnScreen(p);
  }
  // A point of the main window's client area on the screen (ClientToScreen gives the origin).
  IPoint OnScreen(IPoint client) {
    IPoint origin{};
    Main()->ClientToScreen(origin);
    return {origin.x + client.x, origin.y + client.y};
  }
  // A point in canvas pixels from the canvas's centre, on the screen.
  IPoint OnCanvas(int32_t x, int32_t y) {
    CCanvas* canvas = Canvas();
    if (canvas == nullptr || Main() == nullptr) return {-1, -1};
    const FPoint c = canvas->CanvasToView(
        FPoint{float(canvas->GetWidth() / 2 + x), float(canvas->GetHeight() / 2 + y)});
    return OnScreen(canvas->ViewToRoot(IPoint{RoundHalfAway(c.x), RoundHalfAway(c.y)}));
  }
  CKV3StickerPane* Library() {
    auto* pane = dynamic_cast<CKV3StickerPane*>(
        GetUiManager()->GetPanel(kStickerPanel, nullptr, 0, nullptr));
    return pane != nullptr && pane->GetTransformWidget() != nullptr &&
                   pane->GetTransformWidget()->IsVisible() != 0
               ? pane
               : nullptr;
  }
  // The row of the category the program's sample sheets come in.
  CKV2Button* SamplesButton() {
    CKV3StickerPane* pane = Library();
    CKV3ResourceCollection* collection = pane != nullptr ? pane->GetCollection() : nullptr;
    CKV3ResourceCategory* samples =
        collection != nullptr ? collection->GetCategoryByName(gCString(u"Samples")) : nullptr;
    if (samples == nullptr) return nullptr;
    for (CKV2Button* button : pane->CategoryButtons())
      if (button->GetWidget() != nullptr &&
          static_cast<uint32_t>(button->GetWidget()->GetUserData(1)) == samples->GetId())
        return button;
    return nullptr;
  }
  CKV3FloatingStickerSheet* Sheet() {
    CKV3FloatingStickerSheet* found = nullptr;
    GetUiManager()->ForEachPane([&found](CKV3UIBaseObject* pane) {
      if (auto* sheet = dynamic_cast<CKV3FloatingStickerSheet*>(pane))
        if (sheet->open != 0) found = sheet;
    });
    return found;
  }
  IPoint OnPane(CKV3Pane* pane, CWidget* widget) {
    return pane != nullptr ? appgui::PaneScreenPoint(*pane, widget) : IPoint{-1, -1};
  }
  CStickerLayer* StickerLayer() {
    CCanvas* canvas = Canvas();
    return canvas != nullptr
               ? dynamic_cast<CStickerLayer*>(canvas->GetLayerManager().GetCurrentLayer())
               : nullptr;
  }
  // The centre of the last sticker placed, on the screen.
  IPoint PlacedSticker() {
    CStickerLayer* layer = StickerLayer();
    if (layer == nullptr || layer->GetStickerCount() == 0) return {-1, -1};
    const FPoint at = layer->GetPlacedSticker(layer->GetStickerCount() - 1)->position;
    return OnCanvas(static_cast<int32_t>(at.x) - Canvas()->GetWidth() / 2,
                    static_cast<int32_t>(at.y) - Canvas()->GetHeight() / 2);
  }
  std::vector<std::string> ShownLabels() {
    std::vector<std::string> labels, placingLabels;
    CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    if (menus != nullptr && menus->CurrentMenu() != nullptr)
      for (const plat::PopupMenuItem& item : menus->CurrentMenu()->items)
        labels.push_back(item.label);
    return labels;
  }

 protected:
  // The pods stand where the person sees them once laid out along the window's edge (the
  // Stickers pod then gives way to its panel: once ready, the script goes on).
  bool Ready() override {
    if (ready_) return true;
    CKV3Pod* pod = Pods() != nullptr ? Pods()->FindPod(pod_id::kStickers) : nullptr;
    CWidget* widget = pod != nullptr ? pod->GetWidget() : nullptr;
    if (widget == nullptr || widget->IsVisible() == 0 || Main() == nullptr) return false;
    IPoint p{};
    widget->LocalToRoot(p);
    ready_ = p.y > Main()->GetHeight() / 2;
    return ready_;
  }

 private:
  bool ready_ = false;
};

TEST(StickerSheetNoticesGui, TheFloatingSheetLivesThroughAStrokeAndAStickersMenu) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  std::vector<uint32_t> sheetShot, menuShot;
  int sw = 0, sh = 0, mw = 0, mh = 0;
  std::vector<std::string> labels, placingLabels;
  int32_t placed = 0;
  bool sheetOpen = false, timedOut = false, finished = false;
  size_t failedStep = 0;
  start.BeforeApp();
  {
    SheetApp app;
    start.AppMade();
    app.input = &start.Input();
    auto& s = app.script;
    s.push_back(appgui::ScriptPause(20));
    appgui::ScriptClick(s, [&app] { return app.PodMiddle(pod_id::kStickers); });
    s.push_back(appgui::ScriptWait([&app] { return app.SamplesButton() != nullptr; }));
    s.push_back(appgui::ScriptPause(10));
    appgui::ScriptClick(
        s, [&app] { return app.OnPane(app.Library(), app.SamplesButton()->GetWidget()); });
    s.push_back(appgui::ScriptWait([&app] {
      CKV3StickerPane* pane = app.Library();
      return pane != nullptr && pane->ItemControls().Count() > 0;
    }));
    s.push_back(appgui::ScriptPause(10));
    appgui::ScriptClick(s, [&app] {
      CKV3StickerPane* pane = app.Library();
      return app.OnPane(pane, pane->ItemControls()[0]->GetWidget());
    });
    s.push_back(appgui::ScriptWait([&app] { return app.Sheet() != nullptr; }));
    s.push_back(appgui::ScriptPause(30));
    // A stroke with the oil brush, clear of the panes: its end is the layer-changed notice.
    s.push_back(appgui::ScriptMove([&app] { return app.OnCanvas(-300, -200); }));
    s.push_back(appgui::ScriptButton(1, true));
    for (int i = 1; i <= 12; ++i)
      s.push_back(appgui::ScriptMove([&app, i] { return app.OnCanvas(-300 + i * 15, -200); }));
    s.push_back(appgui::ScriptButton(1, false));
    s.push_back(appgui::ScriptPause(30));
    s.push_back(appgui::ScriptRun([&] {
      sheetOpen = app.Sheet() != nullptr;
      (void)app.Capture(sheetShot, sw, sh);
    }));
    // A sticker of the sheet clicked onto the canvas, its placing applied.
    appgui::ScriptClick(s, [&app] {
      CKV3FloatingStickerSheet* sheet = app.Sheet();
      return app.OnPane(sheet, sheet->GetStickerButton(0)->GetWidget());
    });
    s.push_back(appgui::ScriptWait([&app] {
      return app.StickerLayer() != nullptr && app.StickerLayer()->GetStickerCount() > 0;
    }));
    s.push_back(appgui::ScriptPause(20));
    // A right click on it while it is being placed: the placing's menu, whose first entry
    // applies it.
    appgui::ScriptClick(
        s, [&app] { return app.PlacedSticker(); }, 3);
    s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptRun([&] { placingLabels = app.ShownLabels(); }));
    appgui::ScriptTap(s, {"Down", "Return"});
    s.push_back(appgui::ScriptWait([&app] { return !app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptPause(20));
    // The right click on it: the sticker's menu.
    appgui::ScriptClick(
        s, [&app] { return app.PlacedSticker(); }, 3);
    s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptRun([&] {
      labels = app.ShownLabels();
      placed = app.StickerLayer() != nullptr ? app.StickerLayer()->GetStickerCount() : 0;
      (void)app.Capture(menuShot, mw, mh);
    }));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&app] { return !app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptPause(20));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  appgui::SaveClientShot(sheetShot, sw, sh, "sticker-sheet-after-stroke.png");
  appgui::SaveClientShot(menuShot, mw, mh, "sticker-sheet-sticker-menu.png");
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  EXPECT_TRUE(sheetOpen) << "the sheet went away with the stroke";
  EXPECT_EQ(placed, 1);
  ASSERT_FALSE(placingLabels.empty());
  EXPECT_EQ(placingLabels.front(), "Apply");
  ASSERT_FALSE(labels.empty()) << "no sticker menu";
  EXPECT_EQ(labels.back(), "Delete sticker");
}

}  // namespace stickersheetnoticesgui
