// What a pane the program places keeps clear of: every pod and docked corner pop-up shown in
// the container, the menu bar among them as the one a pane covers last.
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"

void CKV3PodManager::GetClearAreas(std::vector<PaneClearArea>& areas) {
  areas.clear();
  if (!HasLiveContainer() || container_->IsVisible() == 0) return;
  const CKV3Pane* bar = GetPane(pod_id::kMenuBarPane, 0);
  const CWidget* barWidget = bar != nullptr ? bar->GetTransformWidget() : nullptr;
  const CKV3Pod* menuPod = FindPod(pod_id::kMenu);
  const CWidget* menuPodWidget = menuPod != nullptr ? menuPod->GetWidget() : nullptr;
  for (int32_t i = 0; i < container_->GetChildCount(); ++i) {
    const CWidget* child = container_->GetChild(i);
    if (child == nullptr || child->IsVisible() == 0) continue;
    IRect area = child->GetContentBounds();
    if (area.right <= area.left || area.bottom <= area.top) continue;
    container_->LocalToRootRect(area);
    areas.push_back({area, child == barWidget || child == menuPodWidget});
  }
}
