// The toolbox panel in the program: "Toggle Toolbox" opens the factory's panel 150550 and
// closes it again, and the toolbox's notices reach it through the UI manager.
#include <gtest/gtest.h>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace toolboxpanelapp {
namespace {

constexpr uint32_t kCmdToggleToolbox = 3001000283u;

class ToolboxEnglishApp final : public CDWXApp {
 public:
  uint32_t GetUserLanguage() override { return 0; }
};

class ToolboxPanelInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    InstallHooks();
    ASSERT_EQ(app_.InitInstance(), kStatusOk);
    SetMessageBoxHost(&boxes_);
    ASSERT_EQ(app_.StartUp(gCArray<gCString>()), kStatusOk);
  }
  void TearDown() override {
    app_.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
    SetMessageBoxHost(nullptr);
    plat::SetActiveBackend(nullptr);
    // The program's makers stay out of the next tests' own creation tables.
    for (size_t slot = 0; slot < kUiManagerSlots; ++slot)
      SetUiManagerMaker(static_cast<UiManagerSlot>(slot), nullptr);
    for (uint32_t id = 0xB2DFA042u; id <= 0xB2DFA16Du; ++id)
      (void)SetUserCommandCase(id, {});  // an id in range: always kStatusOk
  }
  static bool Open(CKV4ToolboxPanel* panel) {
    return panel != nullptr && panel->GetTransformWidget() != nullptr &&
           panel->GetTransformWidget()->IsVisible() != 0;
  }

  ScopedTempFolder folder_;
  ScopedEnvVar data_{"XDG_DATA_HOME", folder_.Path() + "/data"};
  ScopedEnvVar config_{"XDG_CONFIG_HOME", folder_.Path() + "/config"};
  ScopedEnvVar cache_{"XDG_CACHE_HOME", folder_.Path() + "/cache"};
  ScopedEnvVar home_{"HOME", folder_.Path()};
  plat::HeadlessBackend backend_;
  gCHeadlessMessageBoxes boxes_;
  ToolboxEnglishApp app_;
};

TEST_F(ToolboxPanelInProgram, ToggleToolboxOpensThePanelThatFollowsTheToolbox) {
  CKV3UIManager* ui = app_.GetUiManager();
  ASSERT_NE(ui, nullptr);
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  ASSERT_NE(toolbox, nullptr) << "the UI manager makes the toolbox";
  (void)ui->HandleCommand(kCmdToggleToolbox, nullptr, nullptr);
  auto* panel = dynamic_cast<CKV4ToolboxPanel*>(
      ui->GetPanel(static_cast<PaneId>(toolbox_panel_ids::kPane), nullptr, 0, nullptr));
  ASSERT_NE(panel, nullptr) << "the factory makes the toolbox panel";
  EXPECT_TRUE(Open(panel));
  // A picker put into the toolbox shows in its section at once.
  auto* picker = new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"sunset.png"));
  ASSERT_EQ(toolbox->AddObject(picker, 1), kStatusOk);
  EXPECT_NE(panel->FindItemCell(picker->GetId()), nullptr);
  EXPECT_NE(panel->GetSection(tbx::kKindPicker, false), nullptr);
  (void)ui->HandleCommand(kCmdToggleToolbox, nullptr, nullptr);
  // The second toggle closes it: hidden, or fading out with the transitions on.
  EXPECT_TRUE(!Open(panel) || panel->GetFadeState() == 1);
  EXPECT_TRUE(boxes_.Shown().empty()) << "no error box";
}

}  // namespace
}  // namespace toolboxpanelapp
