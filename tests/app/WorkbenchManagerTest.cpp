// The UI manager's workbench when the bar cannot be built: Init fails without the bar's tree,
// the manager deletes the workbench and forgets it, showing answers 24, hiding does nothing and
// the pods' toggle finds no bar.
#include <gtest/gtest.h>

#include "app/AppPodHost.h"
#include "tests/app/UiManagerTestWorld.h"
#include "ui/panels/workbench/CKV4Workbench.h"

namespace workbenchmanagertest {
namespace {

class WorkbenchManager : public uimworld::UiManagerWorld {};

TEST_F(WorkbenchManager, ABarThatCannotBeBuiltIsDeletedAndForgotten) {
  const int32_t children = root->GetChildCount();
  // This world packs no resources: the tree 150350 is missing.
  EXPECT_EQ(manager->GetWorkbench(), nullptr);
  EXPECT_FALSE(manager->HasWorkbench());
  EXPECT_EQ(root->GetChildCount(), children);
  EXPECT_EQ(manager->ShowWorkbenchOnSide(1, 2), kStatusCreateFailed);
  EXPECT_FALSE(manager->HasWorkbench());
  // Hiding a bar that was never made makes none.
  EXPECT_EQ(manager->ShowWorkbenchOnSide(0, 2), kStatusOk);
  EXPECT_FALSE(manager->HasWorkbench());
  // The panel states' call goes the same way and leaves no object behind.
  manager->ShowWorkbench(1, 1);
  EXPECT_FALSE(manager->HasWorkbench());
  EXPECT_FALSE(TheAppPodHost().IsWorkbenchShown());
  TheAppPodHost().ToggleWorkbench();  // nothing to slide
  EXPECT_FALSE(manager->HasWorkbench());
}

}  // namespace
}  // namespace workbenchmanagertest
