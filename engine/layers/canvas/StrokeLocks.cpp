/*
 * Fills a stroke's target with pointers into the optionals of the same StrokeLocks, which must
 * therefore stay in place while the target is used. The layer's cells come first, then scratch
 * cells and mask if masked, then the grain and its fixed-point settings. A failed lock returns
 * early with the target partly filled.
 */
#include "engine/layers/canvas/StrokeLocks.h"

#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/PointRect.h"

gCStatus BuildStrokeTarget(CCanvas* canvas, CLayer* layer, StrokeLocks* locks) {
  CLayerManager& manager = canvas->GetLayerManager();
  StrokeTarget& t = locks->target;
  t.layer = layer;
  t.cells = &locks->cells.emplace(&layer->Cells(), nullptr);
  const bool masked = canvas->GetSelectionOn() != 0 || canvas->GetStencilMaskOn() != 0;
  if (masked) {
    if (CLayer* scratch = manager.GetScratchLayer()) {
      t.scratchCells = &locks->scratchCells.emplace(&scratch->Cells(), nullptr);
    }
    if (CImage16* mask = canvas->GetSelectionMask()) {
      t.selection = &locks->selection.emplace(mask);
      if (!t.selection->IsLocked()) return kStatusNoMemory;
    }
  }
  const CImage8* own = layer->GetPaperImage();
  const CImage8* grain = own != nullptr ? own : manager.GetPaperImage();
  // Depth, scale and offset follow the grain's owner, so a layer's own grain is not mixed with the
  // painting's settings.
  float strength = own != nullptr ? layer->GetPaperDepth() : manager.GetPaperDepth();
  const float slider = own != nullptr ? layer->GetPaperScale() : manager.GetPaperScale();
  const FPoint offset = own != nullptr ? layer->GetPaperOffset() : manager.GetPaperOffset();
  if (grain == nullptr) {
    grain = &canvas->GetPaperImage();
    strength = 0.0f;
  }
  // The navigator only reads the grain; it locks the image for the stroke.
  t.paper = &locks->paper.emplace(const_cast<CImage8*>(grain));
  if (!t.paper->IsLocked()) return kStatusNoMemory;
  t.paperStrength = RoundHalfAway(strength * 512.0f);
  const float scale = SliderToScale(slider);
  // A scale of 2 gives 32768; zero, negative or non-finite scales take 65536, the value for scale
  // 1, avoiding a bad division.
  t.inversePaperScale =
      scale > 0.0f && std::isfinite(scale) ? RoundHalfAway(65536.0f / scale) : 65536;
  t.paperOffsetX = RoundHalfAway(offset.x);
  t.paperOffsetY = RoundHalfAway(offset.y);
  return kStatusOk;
}
