#pragma once
#include <cstdint>

// An easing curve that rises past 1 by 0.1 k, dips to 1 - 0.05 k and settles at 1, for t in
// 0 to 1.
float EaseWithOvershoot(float t, float k);

// Bilinear blend of four 0xAARRGGBB pixels (top-left, top-right, bottom-left, bottom-right)
// at fractions fx, fy of 0 to 255. Corners of differing alpha blend premultiplied, so a
// transparent corner does not pull colour towards black.
uint32_t BilerpColour(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx,
                      uint32_t fy);
// The same for 16-bit channels (alpha, red, green, blue from the top of a u64) at fractions of
// 0 to 65535; transparent corners first take a neighbour's colour.
uint64_t BilerpColour64(uint64_t c00, uint64_t c10, uint64_t c01, uint64_t c11, uint32_t fx,
                        uint32_t fy);
