// Where the pods stand: columns rising from the bottom corners of the pod container, runs along
// its bottom edge after the separators, a row from the top-left corner, and the three corner
// pop-ups that take their pods' places while docked.
#include "engine/backbone/uihost/UiHost.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodKinds.h"

namespace {
// The margin to the container's edges and between pods.
constexpr int32_t kMargin = 10;
// The gap between a corner pod (or the pop-up in its place) and the run after it.
constexpr int32_t kRunGap = 20;
// A menu bar opened from its pod stands this much above the pod's top.
constexpr int32_t kMenuBarLift = 2;

// A pane in a palette window of its own is not docked. Null is accepted and counts as not docked,
// so GetPane's result can be passed unchecked.
bool IsDocked(const CKV3Pane* pane) {
  return pane != nullptr && pane->GetPaletteWindow() == nullptr;
}

bool IsShowing(const CKV3Pane* pane) {
  return pane != nullptr && pane->GetTransformWidget() != nullptr &&
         pane->GetTransformWidget()->IsVisible() != 0;
}

// The pane must not be null; one without a transform widget measures 0 by 0.
IPoint ExtentOf(const CKV3Pane* pane) {
  const CXFormWidget* transform = pane->GetTransformWidget();
  return transform != nullptr ? IPoint{transform->GetWidth(), transform->GetHeight()} : IPoint{};
}

}  // namespace

// The cast gives null both for a missing panel and for one that is not a CKV3Pane, so callers
// check only for null.
CKV3Pane* CKV3PodManager::GetPane(uint32_t paneId, uint32_t create) {
  CKV3UIBaseObject* object =
      GetUiHost()->GetPanel(static_cast<PaneId>(paneId), this, create, container_);
  return dynamic_cast<CKV3Pane*>(object);
}

// Measures the room taken at a pod's place: the pod's own widget while it is shown, otherwise the
// docked pop-up standing in for it. {0, 0} means that nothing stands there, and LayoutSide then
// reserves neither room nor margin.
IPoint CKV3PodManager::GetPodExtent(uint32_t controlId) {
  CKV3Pod* pod = FindPod(controlId);
  const bool podShown = pod != nullptr && pod->GetWidget() != nullptr &&
                        pod->GetWidget()->IsVisible() != 0 && IsPodHidden(controlId) == 0;
  if (!podShown) {
    uint32_t paneId = 0;
    if (controlId == pod_id::kTool) paneId = pod_id::kToolPickerPane;
    if (controlId == pod_id::kColour) paneId = pod_id::kColourPickerPane;
    if (controlId == pod_id::kMenu) paneId = pod_id::kMenuBarPane;
    if (paneId == 0) return {0, 0};
    CKV3Pane* pane = GetPane(paneId, 0);
    if (!IsDocked(pane)) return {0, 0};
    // The corner pickers count from the moment they open: the column is laid out at the
    // opening notice, before the picker shows, and would otherwise sink behind it. The menu
    // bar counts once it shows.
    const bool counts = paneId == pod_id::kMenuBarPane ? IsShowing(pane) : pane->open != 0;
    return counts ? ExtentOf(pane) : IPoint{0, 0};
  }
  return {pod->GetWidget()->GetWidth(), pod->GetWidget()->GetHeight()};
}

// Places one side in a single walk through the list, where a null entry separates the column from
// the run along the bottom. `position` is the height above the bottom edge before the separator
// and the distance from the side edge after it. With pods of 60 by 60 and 40 by 40, a separator,
// then two pods 50 wide, the column stands at heights 10 and 80, and the run starts at 60 + 20 =
// 80 and goes on at 140.
void CKV3PodManager::LayoutSide(gCArray<CKV3Pod*>& group, bool right) {
  const uint32_t cornerPod = right ? pod_id::kColour : pod_id::kTool;
  int32_t position = kMargin;
  bool separatorPassed = false;
  int32_t firstWidth = 0;
  for (CKV3Pod* pod : group) {
    if (pod == nullptr) {
      // Only the first separator turns the column into a run; a later one would send `position`
      // back over pods already placed.
      if (separatorPassed) continue;
      int32_t w = GetPodExtent(cornerPod).x;
      // With nothing in the corner pod's place, the run clears the first visible pod of the column
      // instead; with no such pod either, it starts at the margin.
      if (w == 0) w = firstWidth;
      position = w != 0 ? w + kRunGap : kMargin;
      separatorPassed = true;
      continue;
    }
    CWidget* widget = pod->GetWidget();
    if (widget == nullptr) continue;
    // A pod the user hid leaves `position` alone, so the pods after it close the gap.
    if (IsPodHidden(pod->GetControlId()) != 0) {
      if (widget->IsVisible() != 0) widget->SetVisible(0, 0);
      continue;
    }
    if (widget->IsVisible() != 0) {
      WidgetLayout* layout = widget->GetLayout();
      // Offsets count from the bottom, and on the right side from the right edge, so the same
      // positive numbers serve both sides mirrored.
      layout->yFromBottom = 1;
      layout->growUp = 1;
      layout->xFromRight = right ? 1 : 0;
      layout->growLeft = right ? 1 : 0;
      layout->x = static_cast<float>(separatorPassed ? position : kMargin);
      layout->y = static_cast<float>(separatorPassed ? kMargin : position);
      (void)widget->UpdateLayout(0);  // moving a pod inside its container cannot fail
      if (firstWidth == 0) firstWidth = widget->GetWidth();
    }
    // Asked for invisible pods too: a pod replaced by its docked pop-up is not placed, but the
    // pop-up's extent still pushes the following pods along.
    const IPoint extent = GetPodExtent(pod->GetControlId());
    const int32_t step = separatorPassed ? extent.x : extent.y;
    if (step > 0) position += kMargin + step;
  }
}

// Only visible pods take room here, and null entries are passed over. Widths of 40 and 50 put the
// pods at x = 10 and 60, and a third at 120.
void CKV3PodManager::LayoutTop() {
  int32_t x = kMargin;
  for (CKV3Pod* pod : top_) {
    CWidget* widget = pod != nullptr ? pod->GetWidget() : nullptr;
    if (widget == nullptr || widget->IsVisible() == 0) continue;
    WidgetLayout* layout = widget->GetLayout();
    // All four flags are cleared so that x and y count from the top-left corner, whatever the
    // layout held before.
    layout->xFromRight = layout->growLeft = layout->yFromBottom = layout->growUp = 0;
    layout->x = static_cast<float>(x);
    layout->y = static_cast<float>(kMargin);
    (void)widget->UpdateLayout(0);
    x += kMargin + widget->GetWidth();
  }
}

// The groups are bit flags and may be combined. Without a live container there is nothing to
// place, which counts as success.
gCStatus CKV3PodManager::LayoutPods(uint32_t groups) {
  if (!HasLiveContainer()) return kStatusOk;
  if ((groups & pod_id::kLeftGroup) != 0) LayoutSide(left_, false);
  if ((groups & pod_id::kRightGroup) != 0) LayoutSide(right_, true);
  if ((groups & pod_id::kTopGroup) != 0) LayoutTop();
  return kStatusOk;
}

// The transform is positioned by its centre, so half the size is added to the wanted top-left
// corner. For a pod at (10, 100) and a bar of 200 by 30, the top is lifted to 98 and the centre
// becomes (110, 113).
void CKV3PodManager::PlaceMenuBar(CKV3Pane* pane, bool atPod) {
  CXFormWidget* transform = pane != nullptr ? pane->GetTransformWidget() : nullptr;
  if (transform == nullptr) return;
  const IPoint size = ExtentOf(pane);
  IPoint corner{kMargin, kMargin};
  if (atPod) {
    if (CKV3Pod* pod = FindPod(pod_id::kMenu); pod != nullptr && pod->GetWidget() != nullptr)
      corner = pod->GetWidget()->GetPosition();
    corner.y -= kMenuBarLift;
  }
  (void)transform->SetPivot({0.0f, 0.0f});
  (void)transform->SetCentre(
      {static_cast<float>(corner.x + size.x / 2), static_cast<float>(corner.y + size.y / 2)}, 1,
      0);  // finite values: cannot be refused
}

// Puts a pop-up into its own corner of the container, one margin from both edges; panes with other
// ids are left where they are. In a container of 800 by 600, a picker of 200 by 300 gets its
// centre at y = 440, with x = 110 on the left or 690 on the right.
void CKV3PodManager::PlaceCorner(CKV3Pane* pane) {
  CXFormWidget* transform = pane != nullptr ? pane->GetTransformWidget() : nullptr;
  if (transform == nullptr || container_ == nullptr) return;
  const uint32_t id = static_cast<uint32_t>(pane->GetPaneId());
  if (id == pod_id::kMenuBarPane) {
    PlaceMenuBar(pane, false);
    return;
  }
  const IPoint size = ExtentOf(pane);
  const int32_t W = container_->GetWidth();
  const int32_t H = container_->GetHeight();
  const float y = static_cast<float>(H - (size.y / 2 + kMargin));
  if (id == pod_id::kToolPickerPane) {
    (void)transform->SetPivot({0.0f, 1.0f});
    (void)transform->SetCentre({static_cast<float>(size.x / 2 + kMargin), y}, 1, 0);
  } else if (id == pod_id::kColourPickerPane) {
    (void)transform->SetPivot({1.0f, 1.0f});
    (void)transform->SetCentre({static_cast<float>(W - (size.x / 2 + kMargin)), y}, 1, 0);
  }
}

// Moves only pickers that are docked and showing. The top group's flag has no effect here, so the
// menu bar stays where it is.
void CKV3PodManager::PlaceCornerPanels(uint32_t which) {
  if (!HasLiveContainer()) return;
  if ((which & pod_id::kLeftGroup) != 0) {
    CKV3Pane* pane = GetPane(pod_id::kToolPickerPane, 0);
    if (IsDocked(pane) && IsShowing(pane)) PlaceCorner(pane);
  }
  if ((which & pod_id::kRightGroup) != 0) {
    CKV3Pane* pane = GetPane(pod_id::kColourPickerPane, 0);
    if (IsDocked(pane) && IsShowing(pane)) PlaceCorner(pane);
  }
}

void CKV3PodManager::OnPaneAttached(CKV3Pane* pane) {
  if (pane == nullptr) return;
  const auto id = static_cast<uint32_t>(pane->GetPaneId());
  if (!IsCornerPopup(id)) return;
  PlaceCorner(pane);
  // The tool pod has to be hidden before the layout below: while it is visible, GetPodExtent
  // answers with the pod's size instead of the picker's, and the column and run would be spaced
  // for the wrong one.
  if (id == pod_id::kToolPickerPane) SetPodShown(FindPod(pod_id::kTool), false, 0);
  (void)LayoutPods(GroupOfPopup(id));
}

// Accepts null, so FindPod's result can be passed directly. It changes visibility only; the caller
// lays out the group afterwards to close or open the gap.
void CKV3PodManager::SetPodShown(CKV3Pod* pod, bool shown, uint32_t redraw) {
  CWidget* widget = pod != nullptr ? pod->GetWidget() : nullptr;
  if (widget == nullptr) return;
  widget->SetVisible(shown ? 1 : 0, redraw);
}
