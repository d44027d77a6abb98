#include "framework/image/ops/HashNoise.h"

#include "framework/image/ops/NoiseGenerators.h"

// The gradient table is filled on first use; filling is idempotent.
uint16_t HashValueNoise2D(float x, float y) {
  FillNoiseGradientTable();
  return NoiseGradient(x, y);
}

uint16_t HashCloudNoise2D(float x, float y) {
  FillNoiseGradientTable();
  return NoiseGradientFractal(x, y);
}
