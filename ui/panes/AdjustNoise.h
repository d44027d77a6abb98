#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CPaintCellMap;

// Settings of the noise adjustment. The noise is a pure function of a cell's position and the
// seed, so any tile of a preview gives the same values as the commit.
struct NoiseSettings {
  float amount = 0.25f;  // 0 to 4
  uint32_t gaussian = 0;
  uint32_t monochrome = 1;
  uint32_t seed = 0;  // 16 bits are used
};

// amount x 2047, rounded half away from zero, for an amount already held in 0..4.
int32_t NoiseAmp(float amount);

// Position factor of one coordinate.
uint32_t NoisePositionFactor(int32_t v);
// The 16-bit hash of a key at the position whose factors are given.
uint32_t NoiseHash(uint32_t key, uint32_t fx, uint32_t fy);
// The sixteen-hash sum of the keys j = first .. first + 15.
uint32_t NoiseGaussianSum(uint32_t seed, uint32_t first, uint32_t fx, uint32_t fy);
// The same computed four keys at a time where the processor has SSE2; equal results.
uint32_t NoiseGaussianSumWide(uint32_t seed, uint32_t first, uint32_t fx, uint32_t fy);

// Red, green and blue offsets of the cell at (x, y) of the layer. Signed: the unsigned form wraps
// for small hashes and turns a dark channel white once clamped.
void NoiseOffsets(const NoiseSettings& settings, int32_t amp, int32_t x, int32_t y,
                  int32_t offsets[3]);

// Adds the noise to the source's painted cells over the rectangle (clipped to the source) and
// writes them into the destination, which may be the source. Transparent cells and cells of
// missing source tiles are left alone; alpha and the second word stay. kStatusNoMemory when a
// destination tile cannot be made (the cells written before stay: callers work on a copy).
gCStatus ApplyNoiseToCells(CPaintCellMap* destination, CPaintCellMap* source, const IRect& rect,
                           const NoiseSettings& settings);
