// The pods' rows of the start-up tables: the pod manager made 7th by the UI manager, after the
// stencils and before the file locations, and the menu bar's pane maker with the pod pop-ups'
// flags.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/CKV3UIManager.h"
#include "app/UiDataMakers.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/PodIds.h"

namespace podmakerstest {

class Plain final : public CKV3UIBaseObject {};

TEST(PodMakers, ThePodManagerIsMadeSeventhAndTheMenuBarHasItsMaker) {
  auto manager = std::make_unique<CKV3UIManager>();
  SetUiHost(manager.get());
  std::vector<const char*> order;
  // Rows 6 and 8 stand in for the stencils and the file locations.
  SetUiManagerMaker(UiManagerSlot::kStencil, [&order](CKV3UIManager&) -> CKV3UIBaseObject* {
    order.push_back("stencils");
    return new Plain();
  });
  SetUiManagerMaker(UiManagerSlot::kFileLocation, [&order](CKV3UIManager&) -> CKV3UIBaseObject* {
    order.push_back("file locations");
    return new Plain();
  });
  RegisterPodMakers();
  ASSERT_EQ(manager->CreateManagers(), kStatusOk);
  auto* pods = dynamic_cast<CKV3PodManager*>(manager->GetManager(UiManagerSlot::kPod));
  ASSERT_NE(pods, nullptr);
  EXPECT_EQ(order, (std::vector<const char*>{"stencils", "file locations"}));
  // The pods were made between them: the UI manager lists its objects as they register.
  const gCArray<CKV3UIBaseObject*>& live = manager->LiveObjects();
  int32_t stencils = -1, podsAt = -1, files = -1;
  for (int32_t i = 0; i < live.Count(); ++i) {
    if (live[i] == manager->GetManager(UiManagerSlot::kStencil)) stencils = i;
    if (live[i] == pods) podsAt = i;
    if (live[i] == manager->GetManager(UiManagerSlot::kFileLocation)) files = i;
  }
  EXPECT_LT(stencils, podsAt);
  EXPECT_LT(podsAt, files);

  PaneMaker maker = FindPaneMaker(static_cast<PaneId>(pod_id::kMenuBarPane));
  ASSERT_NE(maker, nullptr);
  std::unique_ptr<CKV3UIBaseObject> made(maker(static_cast<PaneId>(pod_id::kMenuBarPane)));
  auto* bar = dynamic_cast<CKV3PodMenuBar*>(made.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->paneId, pod_id::kMenuBarPane);
  EXPECT_EQ(bar->panelStateId, pod_id::kMenuBarState);
  EXPECT_EQ(bar->titleBar, 0u);
  EXPECT_EQ(bar->fixed, 1u);
  made.reset();

  for (UiManagerSlot slot :
       {UiManagerSlot::kStencil, UiManagerSlot::kFileLocation, UiManagerSlot::kPod})
    SetUiManagerMaker(slot, nullptr);
  (void)RegisterPaneMaker(static_cast<PaneId>(pod_id::kMenuBarPane), nullptr);
  manager.reset();
}

}  // namespace podmakerstest
