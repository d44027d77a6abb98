// The swatch display mode in the program: one value read the same way by the script command that
// sets it, "Show Swatches With Names" that turns it over, the menus' tick, and the layout of the
// swatch panel and of the toolbox panel's swatch section; and the mode kept in the settings file
// from one start to the next.
#include <gtest/gtest.h>

#include <string>

#include "HeadlessAppWorld.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SwatchPaneIds.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace swatchnamesapp {
namespace {

constexpr uint32_t kShowWithNames = 0xB2DFA0DAu;
constexpr uint32_t kSetDisplayMode = 0xB2DFA1B2u;  // CID_SetSwatchDisplayMode
constexpr uint32_t kToggleSwatchPanel = 0xB2DFA0B1u;
constexpr uint32_t kToggleToolbox = 0xB2DFA15Bu;
constexpr uint32_t kSwatchOptionsMenu = 100039u;

// What a person sees of the mode in one panel: a row of 30 with its name, or a 22 x 22 chip.
struct Look {
  bool found = false;
  bool rows = false;
  bool chips = false;
};

Look LookOf(CWidget* cell, uint32_t nameId) {
  Look look;
  if (cell == nullptr || cell->FindChildById(nameId) == nullptr) return look;
  look.found = true;
  const bool named = cell->FindChildById(nameId)->IsVisible() != 0;
  look.rows = named && cell->GetHeight() == 30 && cell->GetWidth() > 22;
  look.chips = !named && cell->GetHeight() == 22 && cell->GetWidth() == 22;
  return look;
}

// The shown menu's entry of the text, ticked or not; -1 when the menu lacks it.
int TickOf(const std::string& label) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  const plat::PopupMenu* shown = menus != nullptr ? menus->CurrentMenu() : nullptr;
  if (shown == nullptr) return -1;
  for (const plat::PopupMenuItem& item : shown->items)
    if (item.label == label) return item.checked ? 1 : 0;
  return -1;
}

class SwatchNamesInProgram : public appworld::HeadlessAppWorld {
 protected:
  void OpenBothPanels() {
    CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
    ASSERT_NE(swatches, nullptr);
    uint32_t id = 0;
    ASSERT_EQ(swatches->AddSwatchInfo(1, 0x8C6440u, gCString(u"Burnt Umber"), 1, &id), kStatusOk);
    ASSERT_EQ(swatches->AddSwatchInfo(1, 0x285AA0u, gCString(u"Cobalt"), 1, &id), kStatusOk);
    (void)ui_->HandleCommand(kToggleSwatchPanel, nullptr, nullptr);
    (void)ui_->HandleCommand(kToggleToolbox, nullptr, nullptr);
    swatchPane_ = dynamic_cast<CKV3SwatchPane*>(
        ui_->GetPanel(static_cast<PaneId>(swatch_pane_ids::kPane), nullptr, 0, nullptr));
    toolboxPanel_ = dynamic_cast<CKV4ToolboxPanel*>(
        ui_->GetPanel(static_cast<PaneId>(toolbox_panel_ids::kPane), nullptr, 0, nullptr));
    ASSERT_NE(swatchPane_, nullptr);
    ASSERT_NE(toolboxPanel_, nullptr);
    ASSERT_EQ(swatchPane_->Items(1).Count(), 2);
    ASSERT_EQ(toolboxPanel_->SwatchControls().Count(), 2);
  }
  Look SwatchPaneLook() {
    const auto& items = swatchPane_->Items(1);
    return LookOf(items.Count() > 0 ? items[0]->GetWidget() : nullptr, swatch_pane_ids::kName);
  }
  Look ToolboxLook() {
    const auto& cells = toolboxPanel_->SwatchControls();
    return LookOf(cells.Count() > 0 ? cells[0]->GetWidget() : nullptr,
                  toolbox_panel_ids::kSwatchName);
  }
  // The tick in the swatch panel's options menu and in the toolbox panel's menu, as shown.
  int SwatchOptionsTick() {
    CKV2Control* options = swatchPane_->FindControl(swatch_pane_ids::kOptionsButton);
    if (options == nullptr) return -1;
    (void)swatchPane_->HandleMessage(0xFF00103Cu, reinterpret_cast<uint64_t>(options), 0, 1);
    return TickOf("Show Swatches With Names");
  }
  int ToolboxMenuTick() {
    CKV2Control* button = toolboxPanel_->FindControl(toolbox_panel_ids::kMenuButton);
    if (button == nullptr) return -1;
    (void)toolboxPanel_->OnControlPressed(button, 0);
    return TickOf("Show Swatches With Names");
  }

  CKV3SwatchPane* swatchPane_ = nullptr;
  CKV4ToolboxPanel* toolboxPanel_ = nullptr;
};

TEST_F(SwatchNamesInProgram, OneModeForTheCommandTheTickAndBothPanels) {
  ASSERT_NO_FATAL_FAILURE(OpenBothPanels());
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  ASSERT_NE(menus, nullptr);
  // A new user's mode: 0, names hidden, nothing ticked.
  EXPECT_EQ(ui_->Settings().swatchDisplayMode, 0u);
  EXPECT_TRUE(SwatchPaneLook().chips);
  EXPECT_TRUE(ToolboxLook().chips);
  EXPECT_EQ(SwatchOptionsTick(), 0);
  EXPECT_EQ(ToolboxMenuTick(), 0);
  // Each value as a script sets it, then turned over by the menu command.
  const struct {
    uint32_t set;
    uint32_t turned;  // the mode after "Show Swatches With Names"
  } cases[] = {{1, 0}, {0, 1}, {2, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    uint32_t value = c.set;
    (void)ui_->HandleScriptCommand(kSetDisplayMode, &value, nullptr);
    for (const uint32_t mode : {c.set, c.turned}) {
      SCOPED_TRACE(mode);
      const bool names = mode != 0;
      EXPECT_EQ(ui_->Settings().swatchDisplayMode, mode);
      EXPECT_EQ(menus->IsEntryChecked(kSwatchOptionsMenu, kShowWithNames), names);
      EXPECT_EQ(SwatchOptionsTick(), names ? 1 : 0);
      EXPECT_EQ(ToolboxMenuTick(), names ? 1 : 0);
      const Look pane = SwatchPaneLook(), toolbox = ToolboxLook();
      ASSERT_TRUE(pane.found);
      ASSERT_TRUE(toolbox.found);
      EXPECT_EQ(pane.rows, names);
      EXPECT_EQ(pane.chips, !names);
      EXPECT_EQ(toolbox.rows, names);
      EXPECT_EQ(toolbox.chips, !names);
      if (mode == c.set) (void)ui_->HandleCommand(kShowWithNames, nullptr, nullptr);
    }
  }
  EXPECT_TRUE(boxes_.Shown().empty()) << "no error box";
}

// Two starts of the program over one settings folder: the mode chosen in the first is written
// to the settings file at the quit and shown by both panels at the second.
class SwatchNamesAcrossStarts : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetActiveBackend(&backend_); }
  void TearDown() override {
    plat::SetActiveBackend(nullptr);
    appworld::TakeBackInstalls();
  }
  void Start(appworld::EnglishApp& app) {
    InstallHooks();
    ASSERT_EQ(app.InitInstance(), kStatusOk);
    SetMessageBoxHost(&boxes_);
    ASSERT_EQ(app.StartUp(gCArray<gCString>()), kStatusOk);
    ASSERT_NE(app.GetUiManager(), nullptr);
  }
  static void Stop(appworld::EnglishApp& app) {
    app.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
    SetMessageBoxHost(nullptr);
  }
  // The swatch panel opened over one local swatch: how that swatch shows.
  static Look SwatchPaneLookAfterOpening(CKV3UIManager* ui) {
    CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
    uint32_t id = 0;
    if (swatches == nullptr ||
        swatches->AddSwatchInfo(1, 0x3C8C50u, gCString(u"Sap"), 1, &id) != kStatusOk)
      return {};
    (void)ui->HandleCommand(kToggleSwatchPanel, nullptr, nullptr);
    auto* pane = dynamic_cast<CKV3SwatchPane*>(
        ui->GetPanel(static_cast<PaneId>(swatch_pane_ids::kPane), nullptr, 0, nullptr));
    CKV2Control* item = pane != nullptr ? pane->FindSwatchItem(id) : nullptr;
    return LookOf(item != nullptr ? item->GetWidget() : nullptr, swatch_pane_ids::kName);
  }

  ScopedTempFolder folder_;
  ScopedEnvVar data_{"XDG_DATA_HOME", folder_.Path() + "/data"};
  ScopedEnvVar config_{"XDG_CONFIG_HOME", folder_.Path() + "/config"};
  ScopedEnvVar cache_{"XDG_CACHE_HOME", folder_.Path() + "/cache"};
  ScopedEnvVar home_{"HOME", folder_.Path()};
  ScopedEnvVar tmp_{"TMPDIR", folder_.Path()};
  plat::HeadlessBackend backend_;
  gCHeadlessMessageBoxes boxes_;
};

TEST_F(SwatchNamesAcrossStarts, TheStoredModeComesBackAtTheNextStart) {
  // Each start turns the mode over once and quits: 0 (no record yet), then 1, then 0 again.
  for (const uint32_t stored : {0u, 1u, 0u}) {
    SCOPED_TRACE(stored);
    appworld::EnglishApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CKV3UIManager* ui = app.GetUiManager();
    EXPECT_EQ(ui->Settings().swatchDisplayMode, stored);
    const Look look = SwatchPaneLookAfterOpening(ui);
    ASSERT_TRUE(look.found);
    EXPECT_EQ(look.rows, stored != 0);
    EXPECT_EQ(look.chips, stored == 0);
    CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->IsEntryChecked(kSwatchOptionsMenu, kShowWithNames), stored != 0);
    (void)ui->HandleCommand(kShowWithNames, nullptr, nullptr);
    ASSERT_EQ(app.SaveSettings(), kStatusOk);
    Stop(app);
  }
  EXPECT_TRUE(boxes_.Shown().empty()) << "no error box";
}

}  // namespace
}  // namespace swatchnamesapp
