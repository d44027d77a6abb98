// The sticker importer reached as a person reaches it, in the program's own window through the
// X test extension: the stickers pod held down shows the sticker library's menu, its importer
// entry chosen with the keys opens the importer on the main window's backdrop, and a real click
// on its Cancel button closes it again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientShot.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/CStickerImportDlg.h"
#include "ui/floating/stickers/StickerImportIds.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"

namespace stickerimportmenugui {

constexpr uint64_t kImporterMenuTimeout = 90'000'000;
constexpr uint32_t kStickersPod = 109021u;

class ImporterMenuApp final : public appgui::WindowScriptApp {
 public:
  ImporterMenuApp() : WindowScriptApp(kImporterMenuTimeout) { sleepMsPerPass = 2; }

  CKV3PodManager* Pods() {
    CKV3UIManager* ui = GetUiManager();
    return ui ? dynamic_cast<CKV3PodManager*>(ui->GetManager(UiManagerSlot::kPod)) : nullptr;
  }
  CStickerImportDlg* Importer() {
    CKV3UIManager* ui = GetUiManager();
    return ui ? ui->GetStickerImporter() : nullptr;
  }
  bool ImporterShown() {
    CStickerImportDlg* importer = Importer();
    return importer != nullptr && importer->IsShown();
  }
  // The middle of a widget on the screen (the backdrop's window frame is the screen's).
  static IPoint MiddleOf(CWidget* widget) {
    if (widget == nullptr) return {-1, -1};
    IPoint at{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToWindow(at);
    return at;
  }

 protected:
  bool Ready() override {
    CKV3PodManager* pods = Pods();
    CKV3Pod* pod = pods ? pods->FindPod(kStickersPod) : nullptr;
    return pod != nullptr && pod->GetWidget() != nullptr && CStickerManager::Current() != nullptr;
  }
};

TEST(StickerImporterMenuGui, TheStickersPodMenuOpensTheImporterAndCancelClosesIt) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  std::vector<std::string> labels;
  bool shownBeforeMenu = true, named = false, capturing = false, closedCleanly = false;
  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  start.BeforeApp();
  {
    ImporterMenuApp app;
    start.AppMade();
    app.input = &start.Input();
    auto& s = app.script;
    s.push_back(appgui::ScriptRun([&] { shownBeforeMenu = app.ImporterShown(); }));
    // Held down until its menu shows, as the pod's long press asks.
    s.push_back(appgui::ScriptMove([&app] {
      CKV3Pod* pod = app.Pods() ? app.Pods()->FindPod(kStickersPod) : nullptr;
      return ImporterMenuApp::MiddleOf(pod ? pod->GetWidget() : nullptr);
    }));
    s.push_back(appgui::ScriptButton(1, true));
    s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptButton(1, false));
    s.push_back(appgui::ScriptRun([&labels] {
      CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
      if (menus == nullptr || menus->CurrentMenu() == nullptr) return;
      for (const plat::PopupMenuItem& item : menus->CurrentMenu()->items)
        labels.push_back(item.label);
    }));
    // A menu shown at the pointer has nothing selected: the third Down is the importer's entry.
    appgui::ScriptTap(s, {"Down"}, 3);
    appgui::ScriptTap(s, {"Return"});
    s.push_back(appgui::ScriptWait([&app] { return app.ImporterShown(); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      CWidget* panel = app.Importer()->GetRootWidget();
      auto* backdrop = dynamic_cast<CWidget*>(app.Main()->GetRootWidget());
      named = backdrop != nullptr && panel != nullptr &&
              backdrop->FindChildByName(gCString(u"Sticker Importer")) == panel &&
              panel->FindChildByName(gCString(u"Preview")) ==
                  app.Importer()->FindWidget(sticker_import_ids::kPreview);
      capturing = CBackdrop::GetCaptureWidget() == panel;
      (void)app.Capture(shot, w, h);
    }));
    s.push_back(appgui::ScriptMove([&app] {
      return ImporterMenuApp::MiddleOf(app.Importer()->FindWidget(sticker_import_ids::kCancel));
    }));
    s.push_back(appgui::ScriptButton(1, true));
    s.push_back(appgui::ScriptButton(1, false));
    s.push_back(appgui::ScriptWait([&app] { return !app.ImporterShown(); }));
    s.push_back(appgui::ScriptRun([&] { closedCleanly = CBackdrop::GetCaptureDepth() == 0; }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  appgui::SaveClientShot(shot, w, h, "sticker-importer-from-menu.png");
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  EXPECT_FALSE(shownBeforeMenu);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0], "Create Sticker Sheet");
  EXPECT_EQ(labels[1], "Add Sticker Category");
  EXPECT_EQ(labels[2], "Import Sticker Sheet from Images...");
  EXPECT_TRUE(named) << "the panel and its preview are found by their names";
  EXPECT_TRUE(capturing) << "the shown importer holds the pointer";
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(closedCleanly) << "Cancel let the pointer go";
}

}  // namespace stickerimportmenugui
