// The toolbox panel in the program's own window: a tool preset pinned to the toolbox shows in
// its cell under the preset's own name, not its file's path, and the name stays after a click
// on the cell at the X server put the preset's tool in hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace toolboxwindowgui {
namespace {

// Makes a real preset on disk, pins it to the toolbox and compares the caption of its cell before
// and after a click. The script opens the panel, then one long step writes the preset through the
// preset manager and adds a toolbox object for it. The object's id, stored by that step, is the
// key with which later steps find the cell. Captions and the picture are copied into the test's
// locals while the program runs and are judged after Run has returned.
constexpr uint32_t kCmdToggleToolbox = 3001000283u;

class ToolboxApp final : public appgui::WindowScriptApp {
 public:
  ToolboxApp() : WindowScriptApp(60'000'000) { sleepMsPerPass = 2; }
  CKV4ToolboxPanel* Panel() {
    return GetUiManager() != nullptr
               ? dynamic_cast<CKV4ToolboxPanel*>(GetUiManager()->GetPanel(
                     static_cast<PaneId>(toolbox_panel_ids::kPane), nullptr, 0, nullptr))
               : nullptr;
  }
  // Reads the caption through the panel, the cell and its text widget. If one of them is missing
  // the result is an empty string, which fails the later comparison instead of stopping the
  // program.
  std::u16string Caption(uint32_t objectId) {
    CKV4ToolboxPanel* panel = Panel();
    CWidget* cell = panel != nullptr ? panel->FindItemCell(objectId) : nullptr;
    auto* caption =
        cell != nullptr
            ? dynamic_cast<CTxWidget*>(cell->FindChildById(toolbox_panel_ids::kItemCaption))
            : nullptr;
    gCString text;
    if (caption != nullptr) caption->GetText(text);
    return std::u16string(text.Text());
  }
  // Prefers the panel's own palette window and falls back to the app's general Capture when the
  // panel has none.
  bool CapturePanel(std::vector<uint32_t>& pixels, int& w, int& h) {
    CKV4ToolboxPanel* panel = Panel();
    CPaletteWindow* own = panel != nullptr ? panel->GetPaletteWindow() : nullptr;
    return own != nullptr ? Gtk().CaptureClient(own->GetHandle(), pixels, w, h)
                          : Capture(pixels, w, h);
  }
};

TEST(ToolboxWindowGui, APinnedPresetShowsItsNameNotItsPath) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  ToolboxApp app;
  start.AppMade();
  app.input = &start.Input();
  std::string path;
  uint32_t objectId = 0;
  std::u16string shown, afterClick;
  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  auto& s = app.script;
  s.push_back(appgui::ScriptRun(
      [&] { (void)app.GetUiManager()->HandleCommand(kCmdToggleToolbox, nullptr, nullptr); }));
  // Later steps use Panel() without a null check, so the script must not go past this point until
  // the panel exists.
  s.push_back(appgui::ScriptWait([&] { return app.Panel() != nullptr; }));
  // A failed ASSERT in here returns from this step only, not from the test; objectId then keeps
  // its 0 and the script carries on to the next wait.
  s.push_back(appgui::ScriptRun([&] {
    // The current tool's settings kept as a preset of the user's own, by the preset manager's
    // writer, in a category (a folder of the user's presets of the oil brush, the tool in hand),
    // then pinned as the tool presets panel pins one.
    ASSERT_EQ(app.GetEngine()->GetCurrentTool()->GetToolId(), 4900u);
    gCFolderRef root;
    ASSERT_EQ(CKV3FileLocationManager::GetDefaultFolder(kLocationToolPresets, &root, 1), 0u);
    gCString rootText;
    root.GetPath(&rootText);
    // The folder has to exist before the Rescan below, which is how the collection learns of the
    // category. Parent folders are made as needed, and one that already exists is no error.
    std::filesystem::create_directories(std::string(rootText.ToUtf8().CStr()) + "/Oil Brush/Mine");
    CKV3ResourceCollection* collection =
        GetUiDataManagers().GetPresets()->GetToolCollection(0xFFFFFFFFu, 1);
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->Rescan(), 0u);
    ASSERT_NE(collection->GetCategoryByName(gCString(u"Mine")), nullptr);
    // The first text is the name that the cell must show later, the second the category whose
    // folder was just made.
    CKV4CreatePresetData data(gCString(u"Soft Round"), gCString(u"Mine"));
    gCFPath written;
    ASSERT_EQ(GetUiDataManagers().GetPresets()->CreatePreset(&data, &written), 0u);
    gCString file;
    written.GetFullPath(&file);
    // Kept for the final check that the preset's name is part of the file's path.
    path = file.ToUtf8().CStr();
    auto* preset = new CKV4ToolboxPreset();
    // SetPreset is given the tool as a command, so the current tool's id is converted first.
    const uint32_t tool = app.GetEngine()->GetCurrentTool()->GetToolId();
    (void)preset->SetPreset(gCString(u"Mine"), file, nullptr, CKV3UIManager::ToolIdToCommand(tool));
    // The id is taken while the test still works with the object, before the toolbox receives it.
    objectId = preset->GetId();
    (void)CKV4Toolbox::Get()->AddObject(preset, 1);
  }));
  // The cell appears some time after the object is added, so the script polls for it by id.
  s.push_back(appgui::ScriptWait([&] { return app.Panel()->FindItemCell(objectId) != nullptr; }));
  s.push_back(appgui::ScriptPause(30));
  // Caption and picture are taken in the same step, so both show the cell before the click.
  s.push_back(appgui::ScriptRun([&] {
    shown = app.Caption(objectId);
    (void)app.CapturePanel(shot, w, h);
  }));
  // Worked out when the step runs, because neither the cell nor its id exists while the script is
  // being put together.
  s.push_back(appgui::ScriptMove(
      [&] { return appgui::PaneScreenPoint(*app.Panel(), app.Panel()->FindItemCell(objectId)); }));
  s.push_back(appgui::ScriptPause(5));
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptPause(3));
  s.push_back(appgui::ScriptButton(1, false));
  s.push_back(appgui::ScriptPause(30));
  // Looks the cell up again by id, so the check also holds if the click made the panel rebuild its
  // cells.
  s.push_back(appgui::ScriptRun([&] { afterClick = app.Caption(objectId); }));
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  start.EndSession();
  EXPECT_FALSE(app.timedOut) << "the script stood still at step " << app.failedStep;
  EXPECT_TRUE(app.finished);
  appgui::SaveClientShot(shot, w, h, "toolbox-pinned-preset.png");
  // The path contains the name too, so finding the name in the caption would prove nothing. The
  // captions are therefore compared whole: a caption such as "Mine/Soft Round" would fail.
  EXPECT_NE(path.find("Soft Round"), std::string::npos) << path;
  EXPECT_EQ(shown, u"Soft Round");
  EXPECT_EQ(afterClick, u"Soft Round");
}

}  // namespace
}  // namespace toolboxwindowgui
