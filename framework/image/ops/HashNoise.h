#pragma once
#include <cstdint>

// The hashed lattice noises scripts read: a point to 0..65535 from the program-wide noise seed.
// Value noise: coordinates times 204, rounded, 15-bit cell fractions, the corners hashed into
// the 4096 unit gradients and blended with a smooth cubic. The same arithmetic as the
// gradient noise generator, so a script samples what a noise fill paints.
uint16_t HashValueNoise2D(float x, float y);
// Five octaves of it at 1, 2, 4, 8 and 16 times the point, weighted 16, 8, 4, 2, 1, over 32.
uint16_t HashCloudNoise2D(float x, float y);
