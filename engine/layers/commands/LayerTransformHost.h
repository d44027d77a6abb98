#pragma once
#include <cstdint>

#include "engine/layers/hosts/CanvasInputHosts.h"

// The view tools' work on layers, as the layer commands do it: the move tool's transform at a
// press, and the live preview of a move, turn or scale of the current layer (target -1) or an
// item (0 or more) through the canvas. It keeps the view tools' move target, which the
// interface chooses; the view (-2) until then. The application installs one at start-up.
class CLayerTransformHost final : public CanvasLayerTransformHost {
 public:
  int32_t GetMoveTarget() override { return moveTarget_; }
  // -2 the view, -1 the current layer, 0 or more an item; anything below -2 means the view.
  void SetMoveTarget(int32_t target) {
    moveTarget_ = target < kMoveTargetView ? kMoveTargetView : target;
  }
  gCStatus BeginLayerTransformAt(CCanvas* canvas, FPoint point, uint32_t mode) override;
  bool IsTransformActive() override;
  FPoint GetTransformPivot() override;
  LiveTransformStart GetLiveTransform(int32_t target) override;
  gCStatus LiveMove(CCanvas* canvas, int32_t target, FPoint start, FPoint drag) override;
  gCStatus LiveScale(CCanvas* canvas, int32_t target, float startX, float startY,
                     FPoint drag) override;
  gCStatus LiveRotate(CCanvas* canvas, int32_t target, float turns) override;

 private:
  int32_t moveTarget_ = kMoveTargetView;
};

// The one the application installs.
CLayerTransformHost& TheLayerTransformHost();
