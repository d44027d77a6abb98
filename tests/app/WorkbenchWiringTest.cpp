// The workbench in the program: the clear-canvas mode shows the bar on the side the panel states
// keep and hides it again; a resized main window re-lays the shown bar (its item pages); a local
// swatch the painting gains is pinned and shows in the bar's tray, a global one is not.
#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"
#include "app/CKV3UIManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "platform/Message.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace workbenchwiring {
namespace {

constexpr uint32_t kCmdToggleClearCanvas = 0xB2DFA0AFu;

class WorkbenchInProgram : public appworld::HeadlessAppWorld {
 protected:
  bool BarShown() {
    if (!ui_->HasWorkbench()) return false;
    CWidget* root = ui_->GetWorkbench()->GetRootWidget();
    return root != nullptr && root->IsVisible() != 0;
  }
  void ToggleClearCanvas() { (void)ui_->HandleCommand(kCmdToggleClearCanvas, nullptr, nullptr); }
  // The main window resized as a user drags it: the window's size message reaches the backdrop.
  void Resize(int32_t width, int32_t height) {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    ASSERT_NE(main, nullptr);
    backend_.InjectResize(main->GetHandle(), width, height);
    plat::Message m;
    while (backend_.PeekMessage(m))
      if (m.id == plat::msg::Size) CWinWindow::DispatchWindowMessage(m);
    ASSERT_EQ(ui_->GetBackdrop()->GetWidth(), width);
  }
  CKV4ToolboxObject* PinPreset(int n) {
    auto* preset = new CKV4ToolboxPreset();
    const std::u16string path =
        u"/presets/w" + std::u16string(1, static_cast<char16_t>(u'a' + n)) + u".kvp";
    (void)preset->SetPreset(gCString(u"Brushes"), gCString(path.c_str()), nullptr, 0xB2DFA070u);
    EXPECT_EQ(CKV4Toolbox::Get()->AddObject(preset, 1), kStatusOk);
    if (!CKV4Toolbox::Get()->IsObjectPinned(preset->GetId())) {
      EXPECT_EQ(CKV4Toolbox::Get()->PinObject(preset), kStatusOk);
    }
    return preset;
  }
};

TEST_F(WorkbenchInProgram, ClearCanvasModeShowsTheBarOnTheStoredSideAndHidesIt) {
  CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
  ASSERT_NE(states, nullptr);
  EXPECT_FALSE(BarShown());
  states->workbenchFlag = wbi::kSideLeft;
  ToggleClearCanvas();
  EXPECT_EQ(states->ArePanelsHidden(), 1u);
  ASSERT_TRUE(BarShown()) << "the mode shows the bar, made on first use";
  CKV4Workbench* workbench = ui_->GetWorkbench();
  EXPECT_EQ(workbench->GetSide(), wbi::kSideLeft);
  EXPECT_EQ(workbench->GetRootWidget()->GetParent(), ui_->GetBackdrop());
  ToggleClearCanvas();
  EXPECT_EQ(states->ArePanelsHidden(), 0u);
  EXPECT_FALSE(BarShown());
  // Kept, not deleted: the next time it comes back as it was.
  EXPECT_EQ(ui_->GetWorkbench(), workbench);
  ToggleClearCanvas();
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(ui_->GetWorkbench(), workbench);
  EXPECT_TRUE(boxes_.Shown().empty()) << "no error box";
}

TEST_F(WorkbenchInProgram, AResizedMainWindowLaysTheShownBarAgain) {
  Resize(1280, 800);
  GetUiDataManagers().GetPanelStates()->workbenchFlag = wbi::kSideTop;
  ToggleClearCanvas();
  ASSERT_TRUE(BarShown());
  CKV4Workbench* workbench = ui_->GetWorkbench();
  PinPreset(0);
  ASSERT_EQ(workbench->ObjectItems().Count(), 1);
  const int32_t cell = workbench->ObjectItems()[0]->GetWidget()->GetWidth();
  CWidget* area = workbench->GetRootWidget()->FindChildById(wbi::kItemArea);
  ASSERT_NE(area, nullptr);
  ASSERT_GT(cell, 0);
  const int32_t perPage = area->GetWidth() / cell;
  ASSERT_GT(perPage, 1);
  for (int n = 1; n <= perPage; ++n) PinPreset(n);
  ASSERT_EQ(workbench->GetItemPages(), 2) << "one item more than a page holds";
  // Two cells wider: the one page holds them all once the bar hears of the new size.
  Resize(1280 + 2 * cell, 800);
  EXPECT_EQ(workbench->GetRootWidget()->GetWidth(), 1280 + 2 * cell);
  EXPECT_EQ(workbench->GetItemPages(), 1);
  Resize(1280, 800);
  EXPECT_EQ(workbench->GetItemPages(), 2);
  // A hidden bar is left alone.
  ToggleClearCanvas();
  ASSERT_FALSE(BarShown());
  Resize(1280 + 2 * cell, 800);
  EXPECT_EQ(workbench->GetItemPages(), 2);
}

TEST_F(WorkbenchInProgram, ALocalSwatchIsPinnedAndShowsInTheTray) {
  CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
  ASSERT_NE(swatches, nullptr);
  ToggleClearCanvas();
  ASSERT_TRUE(BarShown());
  CKV4Workbench* workbench = ui_->GetWorkbench();
  const int32_t before = workbench->SwatchItems().Count();
  uint32_t global = 0;
  ASSERT_EQ(swatches->AddSwatchInfo(0, 0xFF112233u, gCString(u"Global"), 1, &global), kStatusOk);
  EXPECT_FALSE(CKV4Toolbox::Get()->IsPinned(global));
  EXPECT_EQ(workbench->FindSwatchItem(global), nullptr);
  uint32_t local = 0;
  ASSERT_EQ(swatches->AddSwatchInfo(1, 0xFF445566u, gCString(u"Local"), 1, &local), kStatusOk);
  EXPECT_TRUE(CKV4Toolbox::Get()->IsPinned(local));
  ASSERT_NE(workbench->FindSwatchItem(local), nullptr);
  EXPECT_EQ(workbench->SwatchItems().Count(), before + 1);
  EXPECT_NE(workbench->GetSwatchTray(0), nullptr);
}

}  // namespace
}  // namespace workbenchwiring
