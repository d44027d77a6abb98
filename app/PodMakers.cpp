// The pod manager's row of the UI manager's creation table: made 7th, after the stencils.
#include "app/CKV3UIManager.h"
#include "app/UiDataMakers.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodPanes.h"

namespace {

CKV3UIBaseObject* MakePods(CKV3UIManager&) { return new CKV3PodManager(); }

}  // namespace

void RegisterPodMakers() {
  SetUiManagerMaker(UiManagerSlot::kPod, MakePods);
  RegisterPodPanes();
}
