/*
 * Previews a layer's move, scale or turn during a drag, puts a new image layer up for placement,
 * and sets the view from a script. The three live calls differ in the dynamic renderer fields they
 * write; LiveUpdate wraps that write in the lock check, the region collection and the repaint. The
 * values go into the installed renderer and not into the layer, so without one these calls change
 * nothing. Both image calls begin with BeginImagePlacement, then either hand over to the transform
 * command or confirm the placement at once.
 */
#include <algorithm>
#include <cmath>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/detail/LiveView.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/render/CDynamicRenderer.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr double kTurnRadians = 6.283185307179586;
constexpr float kSmallestLiveScale = 0.05f;
constexpr float kLargestLiveScale = 20.0f;
constexpr float kSmallestScriptZoom = 0.1f;
constexpr float kLargestScriptZoom = 10.0f;

// The drag turned back by the view's rotation and divided by the zoom: canvas pixels.
FPoint DragOnCanvas(const FPoint& drag, float rotation, float zoom) {
  // Rotation counts in whole turns and the minus sign undoes it. With rotation 0.25, zoom 2 and a
  // drag of (0, 10), c is 0 and s is -1, so the result is (5, 0).
  const double a = static_cast<double>(rotation) * -kTurnRadians;
  const double c = std::cos(a), s = std::sin(a);
  return {static_cast<float>((c * drag.x - s * drag.y) / zoom),
          static_cast<float>((c * drag.y + s * drag.x) / zoom)};
}

}  // namespace

template <typename Change>
gCStatus CCanvas::LiveUpdate(int32_t layerIndex, Change change) {
  const int32_t count = layers_.GetLayerCount();
  // An index outside the list skips only the lock check; the update below still runs with it.
  if (layerIndex >= 0 && layerIndex < count) {
    CLayerBase* layer = layers_.GetLayer(layerIndex);
    if (layer && (layer->GetPositionLocked() || layer->GetLockAll()))
      return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));
  }
  CDynamicRenderer* live = InstalledLiveView();
  CWidget* view = GetViewWidget();
  if (!live) return kStatusOk;
  CRegion region;
  gCStatus status = layers_.CollectTransformRegion(&region, layerIndex, live);
  if (status != 0) return status;
  change(live);
  // Collected into the same region before and after the change, so the repaint takes in both the
  // place the layer leaves and the one it reaches.
  if ((status = layers_.CollectTransformRegion(&region, layerIndex, live)) != 0) return status;
  status =
      live->RenderRegionToImage(display_, this, region, layerIndex, live->wholeLayer, count - 1);
  if (status != 0) return status;
  if (view) {
    for (const IRect& r : region) view->InvalidateRect(r, 0);
    view->Update();
  }
  return kStatusOk;
}

gCStatus CCanvas::LiveMoveLayer(int32_t layerIndex, const FPoint* start, const FPoint* drag) {
  if (!start || !drag) return kStatusBadParameter;
  const FPoint moved = DragOnCanvas(*drag, rotation_, zoom_);
  const FPoint from = *start;
  return LiveUpdate(layerIndex, [&](CDynamicRenderer* live) {
    // Set from the start and not added to, so the drag must be measured from where start was
    // taken; repeated steps then do not pile up.
    live->offsetX = from.x + moved.x;
    live->offsetY = from.y + moved.y;
  });
}

gCStatus CCanvas::LiveScaleLayer(int32_t layerIndex, float startScaleX, float startScaleY,
                                 const FPoint* drag) {
  if (!drag) return kStatusBadParameter;
  // Only the drag along the canvas's x axis counts, 1000 canvas pixels to a scale step of 1.0.
  // From 1.0, 250 view pixels at zoom 0.5 are 500 canvas pixels and give 1.5.
  const float d = DragOnCanvas(*drag, rotation_, zoom_).x / 1000.0f;
  return LiveUpdate(layerIndex, [&](CDynamicRenderer* live) {
    // The lower limit also keeps the scale from reaching zero or turning negative: 1.0 with d at
    // -2.0 would be -1.0 and is held at 0.05.
    live->scaleX = std::clamp(startScaleX + d, kSmallestLiveScale, kLargestLiveScale);
    live->scaleY = std::clamp(startScaleY + d, kSmallestLiveScale, kLargestLiveScale);
  });
}

gCStatus CCanvas::LiveRotateLayer(int32_t layerIndex, float angle) {
  return LiveUpdate(layerIndex, [angle](CDynamicRenderer* live) { live->angle = angle; });
}

gCStatus CCanvas::BeginImagePlacement(CImage* image, int32_t* previous) {
  // A layer whose centre falls between pixels is shown half a pixel over, as it will land.
  const float hx = image && ((width_ ^ image->GetWidth()) & 1) ? 0.5f : 0.0f;
  // The lowest bit of the XOR is set when just one of the two sides is odd: 801 and 400 give 0.5,
  // 801 and 401 give 0.
  const float hy = image && ((height_ ^ image->GetHeight()) & 1) ? 0.5f : 0.0f;
  (void)layers_.ClampCurrentLayer();  // the index is stored back; no layer is no matter here
  *previous = layers_.GetCurrentIndex();
  const gCStatus added = layers_.AddImageLayer(image);
  if (added != 0) return added;
  CDynamicRenderer* live = InstalledLiveView();
  CWidget* view = GetViewWidget();
  if (live) {
    (void)layers_.ClampCurrentLayer();
    live->offsetX = hx;
    live->offsetY = hy;
    // The new layer is being placed: the whole of it moves, and a cancel takes it away again.
    live->layerIndex = layers_.GetCurrentIndex();
    live->wholeLayer = 1;
    CRegion region;
    if (view) {
      const gCStatus status = region.AddRect(IRect{0, 0, view->GetWidth(), view->GetHeight()});
      if (status != 0) return status;
    }
    live->DropBackground();
    const gCStatus status = live->RenderRegionToImage(display_, this, region, live->layerIndex, 1,
                                                      layers_.GetLayerCount() - 1);
    if (status != 0) return status;
  }
  CBackdrop* root = GetMainRootBackdrop();
  if (updater_.GetCanvas() && root) {
    updater_.UpdateShadow();
    if (view && !(viewRect_.right <= viewRect_.left || viewRect_.bottom <= viewRect_.top))
      updater_.InvalidateRegion(viewRect_);
    root->Update();
  }
  return kStatusOk;
}

gCStatus CCanvas::AddImageLayerAndTransform(CImage* image) {
  int32_t old = 0;
  const gCStatus begun = BeginImagePlacement(image, &old);
  // kStatusHandled from adding the layer ends the placement early but counts as success for the
  // caller.
  if (begun == kStatusHandled) return kStatusOk;
  if (begun != 0) return begun;
  // What the command does is the interface's; the layer stands either way.
  (void)GetLayerInterfaceCommands()->HandleCommand(kCommandTransformLayer, 0, this);
  (void)layers_.SetCurrentLayer(old);  // always kStatusOk
  return kStatusOk;
}

gCStatus CCanvas::AddImageLayerPlaced(CImage* image) {
  int32_t old = 0;
  const gCStatus begun = BeginImagePlacement(image, &old);
  if (begun == kStatusHandled) return kStatusOk;
  if (begun != 0) return begun;
  // Without a live renderer there is no placement to confirm: the layer stays as added.
  if (!InstalledLiveView()) return kStatusOk;
  return static_cast<gCStatus>(static_cast<uint32_t>(
      layers_.HandleMessage(kMsgFinishTransform, reinterpret_cast<uint64_t>(this), 1, 1)));
}

void CCanvas::SetViewFromScript(float zoom, float rotation, const FPoint* topLeft) {
  const auto self = reinterpret_cast<uint64_t>(this);
  (void)ForwardToEngine(kMsgViewChange, self, 0);  // a notice
  LayerTransformOverlay* overlay = GetLayerTransformOverlay();
  CanvasSymmetryGuidesHost* guides = GetCanvasSymmetryGuidesHost();
  const bool guidesOn = guides->AreGuidesShown();
  const bool overlayShown = overlay->HideForViewChange();
  updater_.OnViewChanged(0);
  // A recorded value that is no number would turn, scale or move the view to nowhere.
  if (std::isfinite(rotation)) {
    // fmod keeps the sign, so -0.25 becomes 0.75. A tiny negative value plus 1 can round to
    // exactly 1.0, which the last test turns into 0 to keep the result below one turn.
    float turns = std::fmod(rotation, 1.0f);
    if (turns < 0.0f) turns += 1.0f;
    if (turns >= 1.0f) turns = 0.0f;
    rotation_ = turns;
  }
  if (std::isfinite(zoom)) SetZoom(std::clamp(zoom, kSmallestScriptZoom, kLargestScriptZoom));
  if (topLeft && std::isfinite(topLeft->x) && std::isfinite(topLeft->y)) {
    const IPoint to{RoundHalfAway(topLeft->x), RoundHalfAway(topLeft->y)};
    // Shifted by the difference, so the size set by the zoom stays: a corner at (10, 10) sent to
    // (30, 5) moves the rectangle by (20, -5).
    viewRect_ = RectOffset(viewRect_, PointSubtract(to, RectTopLeft(viewRect_)));
  }
  if (GetViewWidget()) updater_.OnViewChanged(0);
  KeepCanvasInView();
  if (overlayShown) {
    GetLayerInterfaceCommands()->ClosePopupPanel();
    overlay->ShowAfterViewChange();
  }
  if (guidesOn) guides->ShowGuides(true);
  (void)ForwardToEngine(kMsgViewChange, self, 1);  // a notice
  float told = zoom;
  float stored = rotation_;
  (void)ForwardToUI(kMsgSetZoom, self, reinterpret_cast<uint64_t>(&told));        // a notice
  (void)ForwardToUI(kMsgSetRotation, self, reinterpret_cast<uint64_t>(&stored));  // a notice
  RefreshLiveView(0);
}
