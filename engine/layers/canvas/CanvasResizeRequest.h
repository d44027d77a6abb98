#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// What the size pane asks of a painting resize. The caller owns it.
struct CanvasResizeRequest {
  int32_t width = 0;
  int32_t height = 0;
  float resolution = 72.0f;  // taken over by the engine after a successful resize
  uint32_t unit = 0;         // LengthUnit the pane showed the size in
  uint32_t mode = 0;         // 0: cells kept, the old painting placed at `offset`; else scaled
  IPoint offset;
  uint32_t linear = 0;  // scaling only: 1 linear weights, else the smooth ones
};

enum LengthUnit : uint32_t {
  kUnitPixels = 0,
  kUnitInches = 1,
  kUnitMillimetres = 2,
  kUnitCentimetres = 3,
};

// A length in `unit` at `resolution` pixels per inch, rounded half away from zero and held to
// the 32-bit range; 0 for an unknown unit.
int32_t UnitsToPixels(float value, float resolution, uint32_t unit);
// 0 for an unknown unit and, outside pixels, for a resolution that is no positive number.
float PixelsToUnits(int32_t pixels, float resolution, uint32_t unit);
