// The started program's interface host draws the main window's root at once when asked (as the
// menus do after a layer mode is chosen): what waited is drawn, not left for the next heartbeat.
#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"

namespace mainrootrefresh {
namespace {

class MainRootRefresh : public appworld::HeadlessAppWorld {
 protected:
  CBackdrop* Root() {
    CWindowBase* window = GetMainWindow();
    return window != nullptr ? dynamic_cast<CBackdrop*>(window->GetRootWidget()) : nullptr;
  }
};

TEST_F(MainRootRefresh, TheInterfaceHostDrawsWhatWaitsInTheMainRootAndNothingWithoutAMainWindow) {
  CWindowBase* window = GetMainWindow();
  ASSERT_NE(window, nullptr);
  CBackdrop* root = Root();
  ASSERT_NE(root, nullptr);
  root->Update();
  root->InvalidateRect({0, 0, 20, 20}, 0);
  ASSERT_EQ(GetUiHost(), ui_);
  SetMainWindow(nullptr);
  GetUiHost()->RefreshMainRoot();
  SetMainWindow(window);
  EXPECT_FALSE(root->InvalidRegion().IsEmpty()) << "no main window: nothing to draw";
  GetUiHost()->RefreshMainRoot();
  EXPECT_TRUE(root->InvalidRegion().IsEmpty());
}

}  // namespace
}  // namespace mainrootrefresh
