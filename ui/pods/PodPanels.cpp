// The pods and their panels: a pod hides while its panel is open and comes back when it closes,
// the user's own hidden pods, the panels restored at start-up, the toggles the commands call,
// and the pods that get out of the pen's way during a stroke.
#include "engine/backbone/uihost/UiHost.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodHost.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodKinds.h"

namespace {

// A null palette window is what marks a pane as docked. A pane that does not exist counts as not
// docked, so callers can pass a failed lookup straight in.
bool IsPanelDocked(const CKV3Pane* pane) {
  return pane != nullptr && pane->GetPaletteWindow() == nullptr;
}

// Visibility is read from the transform widget, so a null pane or one without that widget counts
// as closed.
bool IsPanelShowing(const CKV3Pane* pane) {
  return pane != nullptr && pane->GetTransformWidget() != nullptr &&
         pane->GetTransformWidget()->IsVisible() != 0;
}

}  // namespace

// Searches the user's own list, not the screen: a pod that is out of sight only because its panel
// is open answers 0 here.
uint32_t CKV3PodManager::IsPodHidden(uint32_t controlId) const {
  for (uint32_t id : hidden_)
    if (id == controlId) return 1;
  return 0;
}

uint32_t CKV3PodManager::IsPanelOpen(uint32_t paneId) {
  return IsPanelShowing(GetPane(paneId, 0)) ? 1 : 0;
}

// Keeps pod and panel opposite to each other. Corner pop-ups are also put in their place and count
// only while docked; for ordinary panels docking makes no difference.
void CKV3PodManager::OnPanelOpenClose(CKV3Pane* pane, uint32_t closing) {
  if (pane == nullptr) return;
  const auto id = static_cast<uint32_t>(pane->GetPaneId());
  const uint32_t podId = PodIdForPanel(id);
  // PodIdForPanel answers 0xFFFFFFFF for a pane that has no pod, and there is then nothing to
  // swap.
  if (podId == 0xFFFFFFFFu) return;
  CKV3Pod* pod = FindPod(podId);
  if (IsCornerPopup(id)) {
    // Only docked pop-ups stand in for their pods. The pane hides its transform widget before
    // it tells of the closing, so the notice's own flag tells opening and closing apart.
    if (!IsPanelDocked(pane)) return;
    if (closing == 0) {
      if (id == pod_id::kMenuBarPane)
        PlaceMenuBar(pane, true);
      else
        PlaceCorner(pane);
      SetPodShown(pod, false, 0);
    } else if (IsPodHidden(podId) == 0) {
      // A closed pop-up gives its pod back only if the user has not hidden that pod.
      SetPodShown(pod, true, 0);
    }
    // The menu bar belongs to no group that is laid out here, so a container update is enough for
    // it.
    if (id == pod_id::kMenuBarPane) {
      if (container_ != nullptr) container_->Update();
    } else {
      (void)LayoutPods(GroupOfPopup(id));
    }
    return;
  }
  // A pod the user hid stays as it is whether its panel opens or closes, and its group needs no
  // new layout.
  if (pod == nullptr || IsPodHidden(podId) != 0) return;
  // With closing 0 the pod is hidden and told 1; with closing 1 it is shown and told 0.
  SetPodShown(pod, closing != 0, 0);
  (void)pod->OnPanelToggled(closing == 0 ? 1 : 0);
  (void)LayoutPods(GroupOfPod(pod));
  if (CWidget* widget = pod->GetWidget()) widget->Update();
}

// Walks the saved panel states and brings the pods in line with those marked visible. Ordinary
// panels and pop-ups with no local position only have their pods hidden; the remaining pop-ups are
// opened here as well.
void CKV3PodManager::SyncWithPanelStates() {
  CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
  if (states == nullptr) return;
  for (int32_t i = 0; i < states->States().Count(); ++i) {
    const CKV3PanelState* state = states->States()[i];
    if (state == nullptr || state->visible == 0) continue;
    const uint32_t paneId = CKV3PanelStateManager::GetPaneIdForTag(state->tag);
    const uint32_t podId = PodIdForPanel(paneId);
    if (podId == 0xFFFFFFFFu) continue;
    CKV3Pod* pod = FindPod(podId);
    if (IsCornerPopup(paneId)) {
      if (state->localPosition == 0) {
        SetPodShown(pod, false, 0);
        (void)LayoutPods(GroupOfPopup(paneId));
        continue;
      }
      // The pod is not hidden in this branch. That is left to OnPanelOpenClose once it is told of
      // the opening, so a failed Open does not lose the pod.
      CKV3Pane* pane = GetPane(paneId, 1);
      if (pane == nullptr) continue;
      (void)pane->Open(0, 0, 0, this);  // a pop-up that will not open leaves its pod
      if (paneId == pod_id::kToolPickerPane) PlaceCornerPanels(pod_id::kLeftGroup);
      if (paneId == pod_id::kColourPickerPane) PlaceCornerPanels(pod_id::kRightGroup);
      if (paneId == pod_id::kMenuBarPane) PlaceMenuBar(pane, false);
      continue;
    }
    if (pod == nullptr) continue;
    SetPodShown(pod, false, 0);
    (void)pod->OnPanelToggled(1);
    (void)LayoutPods(GroupOfPod(pod));
  }
}

// With no live container, or with the container hidden, the toggle does nothing and still reports
// success.
gCStatus CKV3PodManager::TogglePanel(uint32_t paneId) {
  if (!HasLiveContainer() || container_->IsVisible() == 0) return kStatusOk;
  CKV3Pane* pane = GetPane(paneId, 0);
  // The lookup with 1 runs only when the one with 0 finds nothing, so the failure code means that
  // both came back empty.
  if (pane == nullptr) pane = GetPane(paneId, 1);
  if (pane == nullptr) return kStatusCreateFailed;
  if (IsPanelShowing(pane)) return pane->Close(1, 1, 0);
  return pane->Open(1, 1, 0, this);
}

// Moves the docked main pop-ups to one common state by majority. With two hidden and one shown,
// the two are opened; with one hidden and two shown, the two are closed. A tie closes what is
// showing.
void CKV3PodManager::ToggleMainPanels() {
  if (!HasLiveContainer()) return;
  PodHost* host = GetPodHost();
  // While the workbench is shown it takes the whole toggle, and the pop-ups are not touched.
  if (host->IsWorkbenchShown()) {
    host->ToggleWorkbench();
    return;
  }
  CKV3Pane* panes[3] = {GetPane(pod_id::kToolPickerPane, 1), GetPane(pod_id::kColourPickerPane, 1),
                        GetPane(pod_id::kMenuBarPane, 1)};
  int hidden = 0, shown = 0;
  for (CKV3Pane*& pane : panes) {
    // Floating or missing panes are cleared from the array, so they neither vote nor get moved.
    if (!IsPanelDocked(pane)) {
      pane = nullptr;
      continue;
    }
    (IsPanelShowing(pane) ? shown : hidden) += 1;
  }
  auto* backdrop =
      container_ != nullptr ? dynamic_cast<CBackdrop*>(container_->GetBackdrop()) : nullptr;
  // Holds back backdrop updates while several panes change. The matching call with 0 must be
  // reached on every path, so the loop between them may skip a pane but must not return.
  if (backdrop != nullptr) backdrop->SuspendUpdate(1);
  for (CKV3Pane* pane : panes) {
    if (pane == nullptr) continue;
    // The counts were taken before this loop, so opening one pane cannot turn the direction round
    // for the next.
    if (hidden > shown) {
      if (!IsPanelShowing(pane)) (void)pane->Open(0, 1, 0, this);  // a refusal is the pane's
    } else if (IsPanelShowing(pane)) {
      (void)pane->Close(0, 1, 0);
    }
  }
  if (backdrop != nullptr) backdrop->SuspendUpdate(0);
  if (container_ != nullptr) container_->Update();
}

void CKV3PodManager::SetPodHidden(uint32_t controlId, uint32_t hide) {
  (void)HasLiveContainer();  // the list is kept even without pods to show
  CKV3Pod* pod = FindPod(controlId);
  if (hide != 0) {
    // Keeps each id in the list once, and skips the container update when nothing changes.
    if (IsPodHidden(controlId) != 0) return;
    if (hidden_.Add(controlId) != kStatusOk) return;
    // A pod that is already out of sight takes up no room, so its group is left alone.
    if (pod != nullptr && pod->GetWidget() != nullptr && pod->GetWidget()->IsVisible() != 0)
      (void)LayoutPods(GroupOfPod(pod));
  } else {
    bool removed = false;
    // Runs from the end because RemoveAt shifts the later entries down; going forwards would step
    // over the entry that moves into the gap.
    for (int32_t i = hidden_.Count() - 1; i >= 0; --i) {
      if (hidden_[i] != controlId) continue;
      hidden_.RemoveAt(i);
      removed = true;
    }
    if (removed && pod != nullptr) {
      // A pod whose panel is open stays hidden until the panel closes.
      uint32_t panel = 0;
      // PodIdForPanel only leads from panel to pod, so the way back is found by trying the known
      // panels. If none matches, panel stays 0 and the pod is shown without asking about a panel.
      for (uint32_t candidate :
           {pod_id::kMenuBarPane, pod_id::kToolPickerPane, pod_id::kColourPickerPane,
            pod_id::kPresetsPanel, pod_id::kLayerPanel, pod_id::kTracingPanel, pod_id::kSwatchPanel,
            pod_id::kStencilPanel, pod_id::kStickerPanel, pod_id::kReferencesPanel,
            pod_id::kToolSettingsPanel})
        if (PodIdForPanel(candidate) == controlId) panel = candidate;
      if (panel == 0 || IsPanelOpen(panel) == 0) SetPodShown(pod, true, 0);
      (void)LayoutPods(GroupOfPod(pod));
    }
  }
  if (container_ != nullptr) container_->Update();
}

void CKV3PodManager::TogglePodHidden(uint32_t controlId) {
  SetPodHidden(controlId, IsPodHidden(controlId) != 0 ? 0 : 1);
}

// Takes a snapshot of the visible pods and their bounds for HidePodAt to test against. Pods that
// are already hidden are left out, so ShowAllPods will not bring them up after the stroke.
void CKV3PodManager::RecordVisiblePods() {
  for (gCArray<CKV3Pod*>* group : {&left_, &right_, &top_})
    for (CKV3Pod* pod : *group) {
      CWidget* widget = pod != nullptr ? pod->GetWidget() : nullptr;
      if (widget == nullptr || widget->IsVisible() == 0) continue;
      auto* record = new CKV3PodHideData(pod, widget->GetContentBounds());
      // A stored record belongs to strokeRecords_ until HidePodAt or ShowAllPods deletes it. One
      // that could not be stored is freed here.
      if (record == nullptr || strokeRecords_.Add(record) != kStatusOk) delete record;
    }
}

void CKV3PodManager::HidePodAt(IPoint point) {
  if (!HasLiveContainer()) return;
  for (int32_t i = 0; i < strokeRecords_.Count(); ++i) {
    CKV3PodHideData* record = strokeRecords_[i];
    const IRect& r = record->bounds;
    // All four edges count as inside: with left 10 and right 50, x 50 hits and x 51 misses.
    if (point.x < r.left || point.x > r.right || point.y < r.top || point.y > r.bottom) continue;
    // The pod is hidden only once it is on the list ShowAllPods reads; otherwise nothing would
    // bring it back.
    if (strokeHidden_.Add(record->pod) == kStatusOk) SetPodShown(record->pod, false, 1);
    // The record and the reference to its bounds are gone after this, so the loop ends at once.
    // One call hides at most one pod.
    strokeRecords_.RemoveAt(i);
    delete record;
    return;
  }
}

void CKV3PodManager::ShowPodPanel(uint32_t show) {
  if (!HasLiveContainer()) return;
  container_->SetVisible(show != 0 ? 1 : 0, 1);
}

void CKV3PodManager::LayoutForPanels(uint32_t mode) {
  if (!HasLiveContainer()) return;
  (void)LayoutPods(mode & 7u);  // always 0
  // Bit 0 takes part in the pod layout but not in the corner placement: mode 7 lays out 7 and
  // places 6, while mode 1 lays out 1 and places 0.
  PlaceCornerPanels(mode & 6u);
  container_->Update();
}

// Ends what RecordVisiblePods began: pods hidden on the way come back, and records the pen never
// reached are freed. Both lists are left empty for the next stroke.
void CKV3PodManager::ShowAllPods() {
  if (!HasLiveContainer()) return;
  for (CKV3Pod* pod : strokeHidden_) SetPodShown(pod, true, 1);
  (void)strokeHidden_.RemoveAll();
  for (CKV3PodHideData* record : strokeRecords_) delete record;
  (void)strokeRecords_.RemoveAll();
}
