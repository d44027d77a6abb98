#pragma once
// One pen stroke across the canvas, driven into a tool as the canvas drives a live one.
#include <gtest/gtest.h>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"

namespace appworld {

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
