/*
 * Helpers that work from a pane alone: they find its pod manager to lay out a group again, fill
 * the handle's menu, or work out a place at the pointer. A null palette window means docked, which
 * decides whether a layout runs and which menu entries are marked. No state is kept between calls.
 */
#include "ui/pods/PodPopupParts.h"

#include "framework/shell/CAppBase.h"
#include "framework/widgets/WidgetTypes.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/pods/CKV3PodManager.h"

CKV3PodManager* PodManagerOf(const CKV3Pane& pane) {
  // The cast also gives null for a host of another type, so the owner is tried then too.
  auto* pods = dynamic_cast<CKV3PodManager*>(pane.GetDockHost());
  return pods != nullptr ? pods : dynamic_cast<CKV3PodManager*>(pane.GetPaneOwner());
}

gCStatus RelayoutPodGroup(CKV3Pane& pane, uint32_t group) {
  if (pane.GetPaletteWindow() != nullptr) return kStatusOk;
  CKV3PodManager* pods = PodManagerOf(pane);
  if (pods == nullptr) return kStatusOk;
  (void)pods->LayoutPods(group);
  if (CWidget* container = pods->GetContainer()) container->Update();
  return kStatusOk;
}

void ShowPodHandleMenu(CKV3Pane& pane) {
  PaneMenuShower shower = GetPaneMenuShower();
  if (shower == nullptr) return;
  // Three slots are enough: one for the default shape and at most two for docking.
  uint32_t marked[3];
  int32_t count = 0;
  const CXFormWidget* transform = pane.GetTransformWidget();
  if (transform != nullptr && transform->GetScale() == pane.defaultScale &&
      transform->GetRotation() == pane.defaultRotation)
    marked[count++] = 3000000391u;
  if (pane.GetPaletteWindow() == nullptr) {
    marked[count++] = 3000000399u;
    marked[count++] = 3000000397u;
  } else {
    marked[count++] = 3000000398u;
  }
  shower(kPaneTitleMenu, marked, count, &pane);
}

gCStatus PlaceAtPointer(CKV3Pane& pane, WidgetLayout& layout, uint32_t& areaMode, int32_t xHalves,
                        int32_t yHalves) {
  IPoint pointer{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(pointer);
  const CXFormWidget* transform = pane.GetTransformWidget();
  const int32_t w = transform != nullptr ? transform->GetWidth() : 0;
  const int32_t h = transform != nullptr ? transform->GetHeight() : 0;
  // With the pointer at 500, a width of 301 and xHalves -1, the half is 150 and x becomes 350.
  layout.x = static_cast<float>(pointer.x + xHalves * (w / 2));
  layout.y = static_cast<float>(pointer.y + yHalves * (h / 2));
  areaMode = 0;
  return 2;
}
