#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CCanvas;
class CImage;

// What the renderer reads of the clone brush to show the paint of a stroke still in transit:
// where the brush copies from and how. The clone brush (engine/tools) implements it beside its
// tool interface; the renderer finds it on the current tool when that tool's id is the clone
// brush's. Without it the transit paint shows in the current colour.
class CanvasCloneSource {
 public:
  virtual ~CanvasCloneSource() = default;

  // A canvas (this painting or another) or an image; both null: nothing to clone from.
  virtual CCanvas* GetCloneCanvas() = 0;
  virtual CImage* GetCloneImage() = 0;
  // Non-zero: a canvas source gives its current layer's cells; zero: its composed painting.
  virtual uint32_t GetCurrentLayerOnly() = 0;
  // Zero, with the painting itself as the source: its current layer is left out.
  virtual uint32_t GetKeepOwnLayer() = 0;
  // Non-zero composes a canvas source over its paper.
  virtual uint32_t GetIncludePaper() = 0;
  // The brush's two source points; their difference is destination minus source.
  virtual IPoint GetDestinationPoint() = 0;
  virtual IPoint GetSourcePoint() = 0;
};
