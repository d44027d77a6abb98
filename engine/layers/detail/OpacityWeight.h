#pragma once
#include <cmath>
#include <cstdint>

// opacity x 256 x factor, rounded half away from zero: the weight an alpha is scaled by. 0 for
// anything that is not a positive number; held to 65536, past which the 32-bit alpha product
// means nothing more.
inline uint32_t OpacityWeight(float opacity, float factor) {
  const double o = std::round(static_cast<double>(opacity) * 256.0 * static_cast<double>(factor));
  if (!(o > 0.0)) return 0;
  return o > 65536.0 ? 65536u : static_cast<uint32_t>(o);
}

// The colour with its alpha replaced by the top byte of (colour >> 8) x weight (wrapping in 32
// bits, the same in both builds).
inline uint32_t ScaleAlpha(uint32_t colour, uint32_t weight) {
  return (colour & 0x00FFFFFFu) | (((colour >> 8) * weight) >> 24) << 24;
}
