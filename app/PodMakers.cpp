// The pod manager's row of the UI manager's creation table: made 7th, after the stencils, and
// built in the main backdrop's pod container.
#include <iterator>

#include "app/CKV3UIManager.h"
#include "app/UiDataMakers.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodPanes.h"

namespace {

CKV3UIBaseObject* MakePods(CKV3UIManager& manager) {
  auto* pods = new CKV3PodManager();
  if (pods == nullptr) return nullptr;
  // The main backdrop exists before the managers: the pods are built in its container now. A
  // backdrop without the container, or pods that cannot be made, leave the manager without
  // pods (it answers everything as such); the program runs on.
  if (CBackdrop* root = manager.GetBackdrop()) (void)pods->Build(root);
  return pods;
}

}  // namespace

void CKV3UIManager::ShowPodPanel(uint32_t show) {
  if (auto* pods = dynamic_cast<CKV3PodManager*>(GetManager(UiManagerSlot::kPod)))
    pods->ShowPodPanel(show);
}

void CKV3UIManager::LayoutPods(uint32_t mode) {
  if (auto* pods = dynamic_cast<CKV3PodManager*>(GetManager(UiManagerSlot::kPod)))
    pods->LayoutForPanels(mode);
}

bool CKV3UIManager::IsPodMenuEntryChecked(uint32_t menuId, uint32_t value, bool* checked) {
  // The pickers in the Window menu and its panel commands' list; the pods in the pods' menu.
  constexpr uint32_t kPickerRows[] = {0xB2DFA0BFu, 0xB2DFA0C0u, 0xB2DFA0C1u};
  constexpr uint32_t kPickerPanes[] = {109200, 122300, 109100};
  constexpr uint32_t kPodRows = 0xB2DFA13Cu;
  constexpr uint32_t kPods[] = {109021, 109020, 109022, 109023, 109036, 109035, 109032, 109030};
  auto* pods = dynamic_cast<CKV3PodManager*>(GetManager(UiManagerSlot::kPod));
  if (menuId == 100003u || menuId == 0xB2DFA0A4u) {
    for (size_t i = 0; i < std::size(kPickerRows); ++i) {
      if (kPickerRows[i] != value) continue;
      *checked = pods != nullptr && pods->IsPanelOpen(kPickerPanes[i]) != 0;
      return true;
    }
  }
  if (menuId == 100042u && value >= kPodRows && value - kPodRows < std::size(kPods)) {
    *checked = pods != nullptr && pods->IsPodHidden(kPods[value - kPodRows]) == 0;
    return true;
  }
  return false;
}

void RegisterPodMakers() {
  SetUiManagerMaker(UiManagerSlot::kPod, MakePods);
  RegisterPodPanes();
}
