/*
 * Connects the view tools to layer transforms: starting one goes to the canvas's layer manager,
 * and live moves, scales and turns go to the canvas itself. Questions about a running transform
 * are answered from the installed live view, the one place its state is kept, so the host holds no
 * copy of it.
 */
#include "engine/layers/commands/LayerTransformHost.h"

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/LiveView.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CDynamicRenderer.h"

// Without a canvas the answer is kStatusHandled, the same one the manager gives when no layer
// takes the press.
gCStatus CLayerTransformHost::BeginLayerTransformAt(CCanvas* canvas, FPoint point, uint32_t mode) {
  if (!canvas) return kStatusHandled;
  return canvas->GetLayerManager().BeginLayerTransformAt(point, mode);
}

bool CLayerTransformHost::IsTransformActive() {
  const CDynamicRenderer* live = InstalledLiveView();
  return live && live->layerIndex != kNoLiveTransform;
}

FPoint CLayerTransformHost::GetTransformPivot() {
  const CDynamicRenderer* live = InstalledLiveView();
  return live ? FPoint{live->offsetX, live->offsetY} : FPoint{};
}

// The target is ignored because the live view holds a single transform; without a live view the
// caller gets LiveTransformStart's defaults.
LiveTransformStart CLayerTransformHost::GetLiveTransform(int32_t) {
  LiveTransformStart start;
  if (const CDynamicRenderer* live = InstalledLiveView()) {
    start.angle = live->angle;
    start.scaleX = live->scaleX;
    start.scaleY = live->scaleY;
    start.offset = {live->offsetX, live->offsetY};
  }
  return start;
}

gCStatus CLayerTransformHost::LiveMove(CCanvas* canvas, int32_t target, FPoint start, FPoint drag) {
  return canvas ? canvas->LiveMoveLayer(target, &start, &drag) : kStatusOk;
}

gCStatus CLayerTransformHost::LiveScale(CCanvas* canvas, int32_t target, float startX, float startY,
                                        FPoint drag) {
  return canvas ? canvas->LiveScaleLayer(target, startX, startY, &drag) : kStatusOk;
}

gCStatus CLayerTransformHost::LiveRotate(CCanvas* canvas, int32_t target, float turns) {
  return canvas ? canvas->LiveRotateLayer(target, turns) : kStatusOk;
}

CLayerTransformHost& TheLayerTransformHost() {
  static CLayerTransformHost host;
  return host;
}
