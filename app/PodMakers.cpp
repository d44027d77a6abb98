// The pod manager's row of the UI manager's creation table: made 7th, after the stencils, and
// built in the main backdrop's pod container.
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

void RegisterPodMakers() {
  SetUiManagerMaker(UiManagerSlot::kPod, MakePods);
  RegisterPodPanes();
}
