#pragma once
#include "framework/core/CColourValue.h"

// The engine's current colours as one block of fifteen f32 values, read and written whole by
// the colour messages and kept by each stylus.
struct ColourState {
  CColourValue first;
  CColourValue second;
  float metallic = 0.0f;
};
static_assert(sizeof(ColourState) == 15 * sizeof(float));
