#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CCanvas;
class CDynamicRenderer;
class CImage;
class CRegion;

// The layer value in RenderTiles' layer limit that renders the whole painting.
inline constexpr int32_t kRenderAllLayers = -1;
// The live layer index while no live transform is held.
inline constexpr int32_t kNoLiveTransform = -2;

// The tile renderer, which composites the layers into the canvas's display image and holds the
// live transform view. The engine backbone makes it and installs it; until then there is none
// (GetCanvasRenderer answers null): the canvas then renders nothing and the view shows the
// display image as it stands. Tests install fakes.
class CanvasRenderer {
 public:
  virtual ~CanvasRenderer() = default;
  // wholeImage 0 renders only the canvas's dirty rows and spans.
  virtual gCStatus RenderTiles(CImage* target, CCanvas* canvas, uint32_t wholeImage,
                               int32_t paperFlag, int32_t layerLimit, uint32_t* sampleOut,
                               int32_t includeBelow) = 0;
  // The layer the live transform works on; kNoLiveTransform without one. While a live
  // transform is held the display image holds the transformed view itself, addressed in
  // view-widget coordinates.
  virtual int32_t GetLiveLayerIndex() const = 0;
  // Canvas lighting; a renderer without it answers 0 and ignores the switch.
  virtual uint32_t GetLighting() const { return 0; }
  virtual void SetLighting(uint32_t on) { (void)on; }
  // The live view's cached background goes after a view change; a renderer without a live
  // view keeps nothing.
  virtual void DropLiveBackground() {}
  // The region of the view (view-widget coordinates) rendered with the live transform into the
  // view image, layers up to `lastLayer`. A renderer without a live view draws nothing.
  virtual gCStatus RenderLiveRegion(CImage* viewImage, CCanvas* canvas, const CRegion& region,
                                    int32_t currentLayer, int32_t lastLayer) {
    (void)viewImage;
    (void)canvas;
    (void)region;
    (void)currentLayer;
    (void)lastLayer;
    return kStatusOk;
  }
  // The live transform itself, which the layer transforms write; null without a live view.
  virtual CDynamicRenderer* GetLiveView() { return nullptr; }
};

// Main thread only.
void SetCanvasRenderer(CanvasRenderer* renderer);
CanvasRenderer* GetCanvasRenderer();
