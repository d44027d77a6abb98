#include <algorithm>
#include <cmath>
#include <new>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"

namespace {

// Where the marker was put and where the head stood when it was last seen: one pair for every
// clone brush of an engine, so a brush made anew (each symmetry rebuild) neither moves nor
// flashes a marker that stands still.
struct CloneMarkerMemory final : ToolSharedScratch {
  IPoint placedAt{static_cast<int32_t>(kCloneUnset), static_cast<int32_t>(kCloneUnset)};
  FPoint headSeen{-1000000.0f, -1000000.0f};
  static ToolSharedScratch* Make() { return new (std::nothrow) CloneMarkerMemory(); }
};

CloneMarkerMemory* MarkerMemory() {
  return static_cast<CloneMarkerMemory*>(
      GetToolEngineHost()->SharedScratch(kToolCloneBrush, &CloneMarkerMemory::Make));
}

IPoint RoundPoint(const FPoint& p) { return {RoundToInt32(p.x), RoundToInt32(p.y)}; }

}  // namespace

void CCloneBrush::RefreshMarker() {
  // 800 down to 0 in steps of 64/7 every 40 ms: 3.5 seconds, of which the first part shows
  // at full strength once clamped to 255.
  markerFade_.emplace(800.0f, 0.0f, 40.0f, 64.0f / 7.0f, 1u);
}

CWidget* CCloneBrush::MarkerParent() {
  CBackdrop* root = GetMainRootBackdrop();
  CWidget* parent = root ? root->FindChildById(kCloneMarkerParentId) : nullptr;
  // The tree may have been rebuilt since the marker was found; it is looked up again then.
  if (!parent || (marker_ && parent->FindChildById(kCloneMarkerId) != marker_)) marker_ = nullptr;
  return parent;
}

gCStatus CCloneBrush::Deactivate() {
  (void)MarkerParent();  // forgets a marker that left the tree
  if (marker_) marker_->SetVisible(0, 1);
  return kStatusOk;
}

bool CCloneBrush::MarkerCentre(CCanvas* canvas, CWidget* parent, IPoint* centre) {
  if (!HasSource() || !HasSourcePoint() || AltHeld()) {
    // The source is being picked: the marker follows the pointer.
    CAppBase* app = GetApp();
    if (!app) return false;
    *centre = {0, 0};
    app->GetPointerPosition(*centre);
    parent->WindowToLocal(*centre);
    return true;
  }
  const FPoint head{currentState_.head.pen.x, currentState_.head.pen.y};
  int64_t x = sourceX_, y = sourceY_;
  if ((canvas->GetStrokeActive() == 0 && aligned_ == 0) || !HasTargetPoint()) {
    CloneMarkerMemory* memory = MarkerMemory();
    if (memory && (head.x != memory->headSeen.x || head.y != memory->headSeen.y)) {
      memory->headSeen = head;
      RefreshMarker();
    }
  } else if (std::isfinite(head.x) && std::isfinite(head.y)) {
    // Where the pen reads now.
    x += RoundToInt64(head.x) - targetX_;
    y += RoundToInt64(head.y) - targetY_;
  }
  const FPoint at{static_cast<float>(x), static_cast<float>(y)};
  IPoint window;
  if (sourcePane_) {
    ToolContentHooks* hooks = GetToolContentHooks();
    CWidget* pane = hooks->ReferenceWidget(sourcePane_);
    FPoint local;
    if (!pane || !hooks->MapPointToImage(sourcePane_, at, &local)) return false;
    window = RoundPoint(local);
    pane->LocalToWindow(window);
  } else {
    CWidget* view = sourceCanvas_->GetViewWidget();
    if (!view) return false;
    window = RoundPoint(sourceCanvas_->CanvasToView(at));
    view->LocalToWindow(window);
  }
  parent->WindowToLocal(window);
  *centre = window;
  return true;
}

gCStatus CCloneBrush::OnTick() {
  CWidget* parent = MarkerParent();
  if (!parent) return kStatusOk;
  if (!marker_) {
    marker_ = parent->FindChildById(kCloneMarkerId);
    if (!marker_) {
      CImWidget* made = CImWidget::Create(kCloneMarkerId, nullptr, nullptr);
      if (!made) return kStatusCreateFailed;
      const gCStatus added = parent->AddChild(made, 1);
      if (added != kStatusOk) {
        delete made;
        return added;
      }
      marker_ = made;
      RefreshMarker();
    }
  }
  if (cloneIndex_ != 0) return kStatusOk;
  CCanvas* canvas = nullptr;
  // The engine writes its current canvas, or leaves null without one.
  (void)ForwardToEngine(kMsgGetCanvas, 0, reinterpret_cast<uintptr_t>(&canvas));
  if (!canvas) return kStatusOk;

  IPoint centre;
  if (MarkerCentre(canvas, parent, &centre)) {
    const int32_t half = marker_->GetWidth() / 2;
    const IPoint topLeft{centre.x - half, centre.y - half};
    CloneMarkerMemory* memory = MarkerMemory();
    if (!memory || topLeft.x != memory->placedAt.x || topLeft.y != memory->placedAt.y) {
      const gCStatus moved = marker_->SetPositionPoint(topLeft, 0);
      if (moved != kStatusOk) return moved;
      if (memory) memory->placedAt = topLeft;
      RefreshMarker();
    }
  }

  CTimeStep& fade = *markerFade_;
  const float value = fade.IsRunning() != 0 ? fade.Update() : fade.GetCurrent();
  const auto opacity = static_cast<uint32_t>(std::clamp<int64_t>(RoundToInt64(value), 0, 255));
  if (opacity >= 1 && marker_->IsVisible() == 0) marker_->SetVisible(1, 0);
  if (opacity == 0 && marker_->IsVisible() != 0) marker_->SetVisible(0, 1);
  if (opacity != marker_->GetOpacity()) marker_->SetOpacity(opacity, 1);
  return kStatusOk;
}
