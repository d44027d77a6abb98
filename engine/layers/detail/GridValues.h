#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/canvas/GridCanvasView.h"

inline int32_t ClampGridCount(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 4, 200));
}
inline uint32_t ClampGridMode(int32_t value) {
  return static_cast<uint32_t>(std::clamp<int32_t>(value, 0, 2));
}
// NaN would pass any clamp and reach the alpha byte: it gives the default.
inline float ClampGridOpacity(float value) {
  return std::isnan(value) ? 0.75f : std::clamp(value, 0.0f, 1.0f);
}
inline float ClampGridSize(float value) {
  return std::isnan(value) ? 10.0f : std::clamp(value, 4.0f, 200.0f);
}

// Cell and origin of the lines, in canvas units.
struct GridGeometry {
  struct {
    double x, y;
  } cell, origin;
};

inline IPoint GridCanvasSize(const CanvasGridSettings& grid) {
  if (!grid.canvas) return {};
  return {grid.canvas->GetCanvasWidth(), grid.canvas->GetCanvasHeight()};
}

inline GridGeometry GridGeometryOf(const CanvasGridSettings& grid, IPoint size) {
  GridGeometry g{};
  if (grid.mode == 1) {
    g.cell.x = static_cast<double>(size.x) / grid.divisions.x;
    g.cell.y = static_cast<double>(size.y) / grid.divisions.y;
  } else {
    g.cell.x = g.cell.y = grid.cellSize;
  }
  if (grid.centred) {
    g.origin.x = size.x / 2;
    g.origin.y = size.y / 2;
  }
  return g;
}

// Positions step in 16.16 so that the lines fall where the fixed-point renderer puts pixels.
inline double QuantiseGrid(double v) { return std::round(v * 65536.0) / 65536.0; }
