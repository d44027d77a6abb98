#pragma once
// One pen stroke across the canvas, driven into a tool as the canvas drives a live one, and the
// paint it leaves.
#include <gtest/gtest.h>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"

namespace appworld {

// The cells of a paint layer that hold paint or colour; 0 for a layer of another kind.
inline int PaintedCells(CLayerBase* layer, int32_t width, int32_t height) {
  auto* paint = dynamic_cast<CLayer*>(layer);
  if (paint == nullptr) return 0;
  int n = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const PaintCell* cell = paint->Cells().PeekCell(x, y);
      n += cell != nullptr && (cell->amount != 0 || (cell->colour >> 24) != 0) ? 1 : 0;
    }
  return n;
}

inline void DriveStroke(CCanvas* canvas, CToolBase* tool, CLayer* layer) {
  StrokeLocks locks;
  ASSERT_EQ(BuildStrokeTarget(canvas, layer, &locks), kStatusOk);
  const float w = static_cast<float>(canvas->GetWidth());
  const float h = static_cast<float>(canvas->GetHeight());
  PenState pen;
  pen.x = w * 0.3f;
  pen.y = h * 0.4f;
  pen.pressure = 0.7f;
  ASSERT_EQ(tool->PenDown(canvas, &locks.target, &pen), kStatusOk);
  for (int k = 1; k <= 24; ++k) {
    pen.x = w * (0.3f + 0.015f * static_cast<float>(k));
    pen.y = h * (0.4f + 0.008f * static_cast<float>(k));
    ASSERT_EQ(tool->PenMove(canvas, &locks.target, &pen, 0), kStatusOk);
  }
  ASSERT_EQ(tool->PenUp(canvas, &locks.target, &pen), kStatusOk);
}

}  // namespace appworld
