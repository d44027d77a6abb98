#pragma once
// The pickup's bilinear sample of a 2 x 2 block of paint cells: InterpolatePaintCells, with the
// common case of four equal alphas (opaque paint, or none) taken for every byte channel at once
// where SSE2 is there. Unequal alphas blend their colours by weight and take the cells' own
// function.
#include <cstdint>
#include <cstring>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellArithmetic.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace paint {

inline void InterpolatePickupCells(PaintCell* out, const PaintCell& c00, const PaintCell& c10,
                                   const PaintCell& c01, const PaintCell& c11, uint32_t fx,
                                   uint32_t fy) {
#if defined(__SSE2__)
  const uint32_t alpha = c00.colour >> 24;
  if (alpha != (c10.colour >> 24) || alpha != (c01.colour >> 24) || alpha != (c11.colour >> 24)) {
    InterpolatePaintCells(out, c00, c10, c01, c11, fx, fy);
    return;
  }
  fx = fx < 255u ? fx : 255u;
  fy = fy < 255u ? fy : 255u;
  static_assert(sizeof(PaintCell) == 8, "a cell is one 64-bit lane");
  // A cell's bytes as eight 16-bit lanes: blue, green, red, alpha, the amount's two bytes, the
  // surface and metallic. The surface's wet bit is voted on apart, so only its value blends.
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_setr_epi16(255, 255, 255, 255, 0, 0, 0xFE, 255);
  auto lanes = [&](const PaintCell& c) {
    return _mm_and_si128(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&c)), zero), keep);
  };
  // p moved towards q by f / 256, rounded on the size of the step: its sign applied last.
  auto toward = [](__m128i p, __m128i q, __m128i f) {
    const __m128i down = _mm_cmpgt_epi16(p, q);
    const __m128i size = _mm_sub_epi16(_mm_max_epi16(p, q), _mm_min_epi16(p, q));
    const __m128i step =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(size, f), _mm_set1_epi16(127)), 8);
    return _mm_add_epi16(p, _mm_sub_epi16(_mm_xor_si128(step, down), down));
  };
  const __m128i across = _mm_set1_epi16(static_cast<int16_t>(fx));
  const __m128i down = _mm_set1_epi16(static_cast<int16_t>(fy));
  const __m128i top = toward(lanes(c00), lanes(c10), across);
  const __m128i bottom = toward(lanes(c01), lanes(c11), across);
  uint8_t bytes[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes),
                   _mm_packus_epi16(toward(top, bottom, down), zero));
  uint32_t colour;
  std::memcpy(&colour, bytes, sizeof colour);
  // Floored steps of the amount: an arithmetic shift of a negative product rounds down.
  auto lerp = [](int32_t p, int32_t q, uint32_t f) {
    return p + (((q - p) * static_cast<int32_t>(f)) >> 8);
  };
  const int32_t a0 = lerp(c00.amount, c10.amount, fx), a1 = lerp(c01.amount, c11.amount, fx);
  const uint32_t wet = ((c00.surface & 1u) * (255 - fx) + (c10.surface & 1u) * fx) * (255 - fy) +
                       ((c01.surface & 1u) * (255 - fx) + (c11.surface & 1u) * fx) * fy;
  out->colour = alpha != 0 ? colour : 0u;
  out->amount = static_cast<uint16_t>(lerp(a0, a1, fy));
  out->surface =
      static_cast<uint8_t>((bytes[6] & kPaintSurfaceMask) | (wet > 32768 ? kPaintCellWet : 0));
  out->metallic = bytes[7];
#else
  InterpolatePaintCells(out, c00, c10, c01, c11, fx, fy);
#endif
}

}  // namespace paint
