/*
 * Lets the user move, scale, turn or corner-distort a layer through the overlay on the canvas.
 * BeginTransform works out the starting frame in canvas coordinates and hands it to the overlay
 * with TransformClient as its callback. Each report is compared with the live view; if it differs,
 * the view takes it over and the area covered before and after is redrawn. At the end the engine
 * is asked to finish, or the UI to ask about converting. One shared state lasts between the calls,
 * so the begin phase has to come first to reset it.
 */
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/commands/LiveTransformRecord.h"
#include "engine/layers/detail/LiveView.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/render/CDynamicRenderer.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr uint32_t kLayerOverlayFlags = 0x27;
// Corner and plain mode exclude each other: wherever one flag is set, the other is left out or
// cleared.
constexpr uint32_t kCornerFlag = 0x40;
constexpr uint32_t kPlainFlag = 0x08;

bool CornerDistortionOn(gCCmdTarget* sender) {
  // Starts at 0, so an unanswered request counts as off.
  uint32_t on = 0;
  (void)sender->ForwardToEngineNoFlag(kMsgCornerDistortion, 0,
                                      PointerParam(&on));  // answered in `on`
  return on != 0;
}

// What the layer's transform keeps between its calls; one transform runs at a time.
struct LayerClientState {
  // The offset as the overlay last reported it, kept to notice whether the next report has moved.
  FPoint offset;
  // Set once the outcome has been sent, so that an end phase after a confirm or cancel does not
  // send it again.
  uint32_t applied = 0;
};
LayerClientState gClientState;

bool LayerTransformClientSamePoint(const FPoint& a, const FPoint& b) {
  return a.x == b.x && a.y == b.y;
}

}  // namespace

gCStatus CLayer::BeginTransform() {
  if (PositionLockedOrAll()) return RefuseLocked();
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  if (!canvas || !canvas->GetViewWidget()) return kStatusOk;
  XFormParams options;
  options.flags = kLayerOverlayFlags | (CornerDistortionOn(this) ? kCornerFlag : kPlainFlag);
  const CDynamicRenderer* live = InstalledLiveView();
  // The selection limits the frame to its pixels, unless the live view is set to the whole layer.
  CImage16* mask = canvas->GetSelectionOn() && (!live || live->wholeLayer == 0)
                       ? canvas->GetSelectionMask()
                       : nullptr;
  IRect b = GetContentBounds(mask);
  if (b.left == -1 && b.top == -1 && b.right == -1 && b.bottom == -1) return kStatusOk;
  if (b.right <= b.left || b.bottom <= b.top || b.left < 0) return kStatusOk;
  const int32_t cw = canvas->GetWidth(), ch = canvas->GetHeight();
  FRect rect{static_cast<float>(b.left), static_cast<float>(b.top), static_cast<float>(b.right),
             static_cast<float>(b.bottom)};
  // Wider than the canvas: the overlay's handles stay on the canvas.
  if (b.right - b.left > cw) {
    // Both sides move in by half the excess, so the centre stays put: content 1200 wide on a
    // canvas of 1000 loses 100 on each side.
    const float half = static_cast<float>(b.right - b.left - cw) / 2.0f;
    rect.left += half;
    rect.right -= half;
  }
  if (b.bottom - b.top > ch) {
    const float half = static_cast<float>(b.bottom - b.top - ch) / 2.0f;
    rect.top += half;
    rect.bottom -= half;
  }
  // Layer and canvas share a centre, so half the size difference turns layer coordinates into
  // canvas ones: a layer 1200 wide on a canvas of 1000 shifts by -100.
  const FPoint shift{static_cast<float>(cw - GetWidth()) / 2.0f,
                     static_cast<float>(ch - GetHeight()) / 2.0f};
  options.rect = FRectOffset(rect, shift);
  // The field is the pivot's offset from the rectangle's centre: a layer turns and scales about
  // its own middle, not about a point half a canvas away.
  options.position = {0.0f, 0.0f};
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  const int32_t index = canvas->IndexOfLayer(this);
  // A layer the live view already shows moved (a paste puts it back where it was copied from)
  // starts its frame there, around its pixels; the first state the overlay reports keeps it.
  if (live != nullptr && live->layerIndex == index) options.offset = {live->offsetX, live->offsetY};
  return GetLayerTransformOverlay()->HandleInput(options, &CLayer::TransformClient, this, index);
}

gCStatus CLayer::TransformClient(void* target, int32_t index, XFormParams* state, int32_t phase) {
  auto* layer = static_cast<CLayer*>(target);
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  CDynamicRenderer* live = InstalledLiveView();
  if (!layer || !state || !canvas || !live) return kStatusOk;
  if (phase == kXFormBegin) gClientState = LayerClientState{};
  // Asked again on every call, because the mode may change while the transform is running.
  const bool corner = CornerDistortionOn(layer);
  // The end phase carries no new frame to show; it only goes on to the finishing step below.
  if (phase != kXFormEnd) {
    state->flags = corner ? (state->flags | kCornerFlag) & ~kPlainFlag
                          : (state->flags | kPlainFlag) & ~kCornerFlag;
    const uint32_t kind = corner ? static_cast<uint32_t>(kCellDistortionPerspective) : 0u;
    bool same = live->distortionKind == kind && live->flipX == state->flipX &&
                live->flipY == state->flipY && live->layerIndex == index;
    if (same && corner) {
      // In corner mode the four corners describe the frame completely, so offset, angle and scale
      // are compared only in plain mode.
      for (int i = 0; i < 4; ++i)
        same = same && LayerTransformClientSamePoint(live->corners[i], state->corners[i]);
    } else if (same) {
      same = LayerTransformClientSamePoint(gClientState.offset, state->offset) &&
             live->angle == -state->rotation && live->scaleX == state->scaleX &&
             live->scaleY == state->scaleY;
    }
    if (!same) {
      CLayerManager& layers = canvas->GetLayerManager();
      CRegion region;
      // Collected once with the old state and once with the new, into one region. Without the
      // first pass the layer's previous place would not be redrawn and a ghost would stay behind,
      // so the live view must not change before it.
      gCStatus status = layers.CollectTransformRegion(&region, index, live);
      if (status != 0) return status;
      TakeOverlayState(live, *state, {canvas->GetWidth(), canvas->GetHeight()});
      for (int i = 0; i < 4; ++i) live->corners[i] = state->corners[i];
      live->sourceRect = state->rect;
      live->distortionKind = kind;
      live->layerIndex = index;
      gClientState.offset = state->offset;
      if ((status = layers.CollectTransformRegion(&region, index, live)) != 0) return status;
      status = live->RenderRegionToImage(canvas->GetDisplayImage(), canvas, region, index,
                                         live->wholeLayer, layers.GetLayerCount() - 1);
      if (status != 0) return status;
      if (CWidget* view = canvas->GetViewWidget())
        for (const IRect& r : region) view->InvalidateRect(r, 0);
    }
  }
  if (phase == kXFormCancel) {
    (void)layer->ForwardToEngine(kMsgFinishTransform, PointerParam(layer), 0);  // a request
    // Marks the transform as settled, so a following end phase does not apply what was just
    // cancelled.
    gClientState.applied = 1;
  } else if ((phase == kXFormEnd || phase == kXFormConfirm) && !gClientState.applied) {
    const int32_t type = layer->GetType();
    // A corner-distorted text or sticker layer is not finished directly: the UI is asked first,
    // and the finishing request is not sent from here.
    if (corner && (type == kLayerText || type == kLayerSticker)) {
      (void)layer->ForwardToUINoFlag(kMsgAskConvert, PointerParam(layer), 0);  // answered later
    } else {
      (void)layer->ForwardToEngine(kMsgFinishTransform, PointerParam(layer), 1);  // a request
    }
    gClientState.applied = 1;
  }
  return kStatusOk;
}
