#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/widgets/CWidgetEffectBase.h"

class CRLE8;

// The soft shadow under a stencil that makes it look like a sheet lying on the canvas. While the
// stencil is dragged the shadow is "lifted": larger, further away and softer. The effect takes
// over its owner's content drawing and draws the owner's image over the shadow in one pass, so
// the two blend exactly once. At rest the shadow is a run-length plane read row by row; lifted
// it is a quarter-size plain plane, cheap to rebuild on every tick of a drag, upsampled while
// drawing.
class CWidgetEffectFrisketShadow : public CWidgetEffectBase {
 public:
  CWidgetEffectFrisketShadow();
  ~CWidgetEffectFrisketShadow() override;

  gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity, BlendContext& blend) override;
  // The owner's image changed: the shadow is shaped from its alpha.
  gCStatus RebuildFromImage(CImage* image) override { return GetExtent(image); }
  // The shadow needs the owner's image; the rectangle alone changes nothing.
  gCStatus Rebuild() override { return kStatusOk; }

  // Rebuilds the mask from the image's alpha and sets the effect rectangle. kStatusOk without
  // an image or an image-widget owner; kStatusNoMemory when an image or the mask cannot be
  // made; the coder's status when coding fails.
  gCStatus GetExtent(CImage* image);
  // A change of state rebuilds through the owner.
  gCStatus SetLifted(uint32_t lifted);
  uint32_t GetLifted() const { return lifted_; }

  // Stored only; the owner rebuilds when it next asks.
  void SetRestingRadius(float radius) { restingRadius_ = radius; }
  void SetLiftedRadius(float radius) { liftedRadius_ = radius; }
  float GetRestingRadius() const { return restingRadius_; }
  float GetLiftedRadius() const { return liftedRadius_; }
  // An offset of the current state moves the effect rectangle and tells the owner.
  gCStatus SetRestingOffset(IPoint offset);
  gCStatus SetLiftedOffset(IPoint offset);
  IPoint GetRestingOffset() const { return restingOffset_; }
  IPoint GetLiftedOffset() const { return liftedOffset_; }

  const CRLE8* GetMask() const { return mask_; }

 private:
  gCStatus SetOffset(IPoint& field, IPoint offset, bool current);
  gCStatus BuildResting(CImage& image, int32_t w, int32_t h, int32_t reach);
  gCStatus BuildLifted(CImage& image, int32_t w, int32_t h, int32_t reach);

  CRLE8* mask_ = nullptr;
  float restingRadius_ = 7.0f;
  float liftedRadius_ = 7.0f;
  IPoint restingOffset_{8, 8};
  IPoint liftedOffset_{8, 8};
  uint32_t lifted_ = 0;
};
