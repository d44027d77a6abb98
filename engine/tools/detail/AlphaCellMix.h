#pragma once
// MixPaintCellsWithAlpha for kernels that mix thousands of cells a dab: the parts that hang on
// the weight alone are worked out once, the real-blending switch is read once per band, and the
// arithmetic is inline. Every answer is the library function's to the bit (its own tests hold
// it to that over a table of cells and weights); real blending still goes through the library.
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"

namespace cellmix {

// v rounded and held to 0..limit, NaN and negatives to 0.
inline uint32_t Saturate(float v, uint32_t limit) {
  if (!(v > 0.0f)) return 0;
  const float rounded = v + 0.5f;
  return rounded >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(rounded);
}

// x moved toward y by w/256, the rounding on x's side, and rounded.
inline uint32_t Toward(uint32_t x, uint32_t y, uint32_t w) {
  return x <= y ? x + (((y - x) * w) >> 8) : x - (((x - y) * w) >> 8);
}
inline uint32_t TowardRounded(uint32_t x, uint32_t y, uint32_t w) {
  return x <= y ? x + (((y - x) * w + 127) >> 8) : x - (((x - y) * w + 127) >> 8);
}

// Red, green and blue of x moved toward y's by w/256; alpha left out.
inline uint32_t RgbToward(uint32_t x, uint32_t y, uint32_t w) {
  return Toward((x >> 16) & 255u, (y >> 16) & 255u, w) << 16 |
         Toward((x >> 8) & 255u, (y >> 8) & 255u, w) << 8 | Toward(x & 255u, y & 255u, w);
}

// One weight's share of the mix.
struct AlphaMixWeight {
  explicit AlphaMixWeight(float weight) {
    w = weight == weight ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
    w256 = Saturate(w * 256.0f, 256);
    // Two opaque cells: alpha stays 1, and the colour's share rounds through 1 + w.
    const float k = (w + 1.0f) - 1.0f;
    opaque256 = Saturate(k * 256.0f, 256);
  }
  float w;
  uint32_t w256;
  uint32_t opaque256;
};

// src mixed into d by its coverage, as MixPaintCellsWithAlpha(&d, src, weight.w) leaves d.
// By value: the caller compares and stores the cell whole, never reading back the fields it
// just wrote one by one.
inline PaintCell MixedWithAlpha(PaintCell d, const PaintCell& src, const AlphaMixWeight& weight,
                                bool realBlending) {
  const float w = weight.w;
  if (w == 1.0f) return src;
  const uint32_t alphaD = d.colour >> 24, alphaS = src.colour >> 24;
  if ((alphaD & alphaS) == 255u) {
    if (realBlending) {
      MixPaintCellsWithAlpha(&d, src, w);
      return d;
    }
    d.colour = 0xFF000000u | RgbToward(d.colour, src.colour, weight.opaque256);
  } else if (alphaD == 0) {
    d.colour = alphaS == 0
                   ? 0u
                   : (src.colour & 0xFFFFFFu) | Saturate(static_cast<float>(alphaS) * w, 255) << 24;
  } else if (alphaS == 0) {
    d.colour = (d.colour & 0xFFFFFFu) | Saturate(static_cast<float>(alphaD) * (1.0f - w), 255)
                                            << 24;
  } else {
    if (realBlending) {
      MixPaintCellsWithAlpha(&d, src, w);
      return d;
    }
    const float aD = static_cast<float>(alphaD) / 255.0f, aS = static_cast<float>(alphaS) / 255.0f;
    const float m = aD + (aS - aD) * w;
    const float k = ((2.0f * aS - aD) * w + aD) / m - 1.0f;
    d.colour = RgbToward(d.colour, src.colour, Saturate(k * 256.0f, 256)) |
               Saturate(m * 255.0f, 255) << 24;
  }
  const uint32_t w256 = weight.w256;
  d.amount = static_cast<uint16_t>(TowardRounded(d.amount, src.amount, w256));
  d.surface = static_cast<uint8_t>(
      (TowardRounded(d.surface & kPaintSurfaceMask, src.surface & kPaintSurfaceMask, w256) &
       kPaintSurfaceMask) |
      (d.surface & kPaintCellWet));
  d.metallic = static_cast<uint8_t>(TowardRounded(d.metallic, src.metallic, w256));
  return d;
}

inline void MixWithAlpha(PaintCell* dst, const PaintCell& src, const AlphaMixWeight& weight,
                         bool realBlending) {
  *dst = MixedWithAlpha(*dst, src, weight, realBlending);
}

}  // namespace cellmix
