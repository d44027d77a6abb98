// The toolbox panel in the program: "Toggle Toolbox" opens the factory's panel 150550 and
// closes it again, and the toolbox's notices reach it through the UI manager.
#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"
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

class ToolboxPanelInProgram : public appworld::HeadlessAppWorld {
 protected:
  static bool Open(CKV4ToolboxPanel* panel) {
    return panel != nullptr && panel->GetTransformWidget() != nullptr &&
           panel->GetTransformWidget()->IsVisible() != 0;
  }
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
