#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "framework/core/PointRect.h"

class CCanvas;

// What the pen handler's colour pick asks of the tile renderer: the colour under a canvas point
// (the painting as shown, with or without the lighting, or the current layer's own cell) and
// whether the lighting is on. The renderer's sampling code installs it; until then nothing can
// be sampled: the record stays empty (alpha 0, so no colour is taken) and the lighting is off.
class CanvasColourSampler {
 public:
  virtual ~CanvasColourSampler() = default;
  virtual void Sample(CCanvas* canvas, const FPoint& point, uint32_t currentLayerOnly,
                      uint32_t withLighting, PaintCell* out) = 0;
  virtual bool LightingOn() = 0;
};

CanvasColourSampler* DefaultCanvasColourSampler();
// Null puts the default back.
void SetCanvasColourSampler(CanvasColourSampler* sampler);
CanvasColourSampler* GetCanvasColourSampler();
