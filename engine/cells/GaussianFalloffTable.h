#pragma once
#include <cstdint>

// The soft fall-off of round brushes: a Gaussian cut at 3.5 standard deviations, rescaled so
// that entry 0 is 1 and the last entry 0. Dab kernels index it with a squared distance in
// hundredths of the radius (0 .. 9999); the canvas highlight draws its ring with it.
inline constexpr int32_t kGaussianFalloffSize = 10000;

// Builds the table if nobody has yet; any thread may be first, and later calls are free.
void BuildGaussianFalloffTable();
// The 10000 entries, built on first use; read-only afterwards.
const float* GaussianFalloffTable();
// The same table under the name the airbrush family and the canvas highlight know it by.
inline const float* AirbrushFalloffTable() { return GaussianFalloffTable(); }
