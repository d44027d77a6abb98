#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImage;
class CRegion;
namespace CDistortion {
class CDistortionBase;
}

// The live view of a layer (or group) being moved, scaled, turned, flipped or distorted: every
// view pixel of a region is composited from the layers at the canvas point under it, the
// transformed layer sampled where the transform puts it, without touching any cell. The layers
// below the transformed one are drawn once into a cached background and reused for every frame
// of a drag. The transform overlay writes the public fields.
class CDynamicRenderer : public gCCmdTarget {
 public:
  CDynamicRenderer() = default;
  ~CDynamicRenderer() override;
  CDynamicRenderer(const CDynamicRenderer&) = delete;
  CDynamicRenderer& operator=(const CDynamicRenderer&) = delete;

  // The region's rectangles (view coordinates) of the view image, whose size becomes the view
  // widget's, with layers up to `lastLayer` (normally count - 1) and `layerIndex` transformed.
  // Answers 0, the image's resize failure, kStatusNoMemory when an array or navigator cannot
  // be had, kStatusCreateFailed when the background or the distortion cannot be made, or the
  // failure of the background's own render.
  gCStatus RenderRegionToImage(CImage* image, CCanvas* canvas, const CRegion& region,
                               int32_t layerIndex, uint32_t wholeLayer, int32_t lastLayer);
  // One rectangle of view pixels with the band's layer rows. firstLayer < 0 starts from the
  // paper over the checkerboard, else from the background.
  void RenderRect(CImage* image, CCanvas* canvas, const IRect& rect, int32_t band,
                  int32_t firstLayer, int32_t lastLayer);

  // The tile renderer drops the background whenever the painting is rendered again.
  void DropBackground();
  // No live transform: identity values, layer index -2, no distortion, no background.
  void ResetLiveTransform();
  const CImage* GetBackground() const { return background_; }
  // The first layer the background does not hold; -1 without a background.
  int32_t GetBackgroundFirstLayer() const { return background_ ? backgroundFirst_ : -1; }
  int32_t GetLayerIndex() const { return layerIndex; }

  // The live transform.
  float angle = 0.0f;  // turns
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float offsetX = 0.0f;  // canvas pixels
  float offsetY = 0.0f;
  uint32_t flipX = 0;
  uint32_t flipY = 0;
  // Whether text and sticker layers become paint before the transform is applied; carried,
  // not read here.
  uint32_t convertFlag = 0;
  // 0 none, 1 bilinear quad, 2 perspective quad.
  uint32_t distortionKind = 0;
  FPoint corners[4];  // top-left, top-right, bottom-right, bottom-left
  FRect sourceRect;   // the layer's rectangle the quad shows
  // The transformed layer (or group end marker); kNoLiveTransform without one.
  int32_t layerIndex = -2;
  // Zero transforms only the selected part.
  uint32_t wholeLayer = 0;

 private:
  CImage* background_ = nullptr;
  int32_t backgroundFirst_ = -1;
  CDistortion::CDistortionBase* distortion_ = nullptr;
};
