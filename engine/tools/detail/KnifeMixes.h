#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The colour mixes of the knife's blade, many at once. Each answers what the cells' own mix
// answers for the same colours, to the bit: the same float steps in the same order, four
// colours side by side.
namespace knifemix {

// Whether MixPaintColours(a, b) takes the plain YCbCr average, the mix OverMany works out.
inline bool TakesYCbCrOver(uint32_t a, uint32_t b, bool realBlending) {
  const uint32_t alphaA = a >> 24, alphaB = b >> 24;
  return !realBlending && ((a ^ b) & 0xFFFFFFu) != 0 && alphaB != 0 && alphaB != 255 && alphaA != 0;
}

// out[i] = MixPaintColours(a[i], b[i]) for pairs that TakesYCbCrOver.
void OverMany(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count);

// Whether MixColourIntoPaintCell lays `colour` on an opaque cell of colour `cell` by the
// YCbCr blend LerpOpaqueMany works out.
inline bool TakesYCbCrLerp(uint32_t cell, uint32_t colour, bool realBlending) {
  const uint32_t alpha = colour >> 24;
  return !realBlending && (cell >> 24) == 255 && alpha != 0 && alpha != 255 &&
         ((cell ^ colour) & 0xFFFFFFu) != 0;
}

// out[i] = the colour MixColourIntoPaintCell leaves on an opaque cell of colour cell[i] for
// paint[i], for pairs that TakesYCbCrLerp.
void LerpOpaqueMany(const uint32_t* cell, const uint32_t* paint, uint32_t* out, int32_t count);

// Whether MixColourIntoPaintCell lays `colour` on an opaque cell of the same colour: the
// colour stays, and surface and metallic move by the paint's alpha over an alpha union of
// exactly 65535, so the division is by a constant (LaySameOpaque).
inline bool TakesSameOpaque(uint32_t cell, uint32_t colour) {
  const uint32_t alpha = colour >> 24;
  return (cell >> 24) == 255 && alpha != 0 && alpha != 255 && ((cell ^ colour) & 0xFFFFFFu) == 0;
}

// MixColourIntoPaintCell(cell, colour, surface, metallic) for pairs that TakesSameOpaque; the
// cell's own quotients are exact, so these are too.
inline void LaySameOpaque(PaintCell* cell, uint32_t colour, uint32_t surface, uint32_t metallic) {
  const uint32_t aB = (colour >> 24) * 257u;
  const uint32_t wA = ((0xFFFFu - aB) * 0xFFFFu) >> 16;
  const uint32_t q = ((cell->surface & 0xFEu) * wA + aB * (surface & 255u)) / 0xFFFFu;
  cell->surface = static_cast<uint8_t>((q & 0xFEu) | (cell->surface & kPaintCellWet));
  cell->metallic = static_cast<uint8_t>((cell->metallic * wA + aB * (metallic & 255u)) / 0xFFFFu);
}

#if defined(__SSE2__)
// The mixes' float steps, four colours side by side.
namespace lanes {
struct Vec3 {
  __m128 r, g, b;
};

inline Vec3 Bytes(__m128i c) {
  const __m128i m = _mm_set1_epi32(255);
  return {_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 16), m)),
          _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 8), m)),
          _mm_cvtepi32_ps(_mm_and_si128(c, m))};
}

// RgbToYCbCr, left to right as the scalar sums run.
inline Vec3 YCbCr(const Vec3& c) {
  auto k = [](float v) { return _mm_set1_ps(v); };
  return {_mm_add_ps(_mm_add_ps(_mm_mul_ps(k(0.299f), c.r), _mm_mul_ps(k(0.587f), c.g)),
                     _mm_mul_ps(k(0.114f), c.b)),
          _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(k(0.5f), c.b), _mm_mul_ps(k(0.16874f), c.r)),
                     _mm_mul_ps(k(0.33126f), c.g)),
          _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(k(0.5f), c.r), _mm_mul_ps(k(0.41869f), c.g)),
                     _mm_mul_ps(k(0.08131f), c.b))};
}

// Saturate(v, 255): NaN and v <= 0 give 0, the rounded value is held to 255.
inline __m128i ByteOf(__m128 v) {
  const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());
  const __m128 held = _mm_min_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
  return _mm_cvttps_epi32(_mm_and_ps(held, positive));
}

// YCbCrToRgb, each channel taken to a byte and packed as 0x00RRGGBB.
inline __m128i Rgb(__m128 y, __m128 cb, __m128 cr) {
  const __m128 red = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.402f), cr));
  const __m128 green = _mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(_mm_set1_ps(0.344133f), cb)),
                                  _mm_mul_ps(_mm_set1_ps(0.71414f), cr));
  const __m128 blue = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.772f), cb));
  return _mm_or_si128(_mm_slli_epi32(ByteOf(red), 16),
                      _mm_or_si128(_mm_slli_epi32(ByteOf(green), 8), ByteOf(blue)));
}

// YCbCrLerpOpaque of four pairs at b's share of its alpha over 255: LerpOpaqueMany's lanes.
inline __m128i LerpOpaque4(__m128i a, __m128i b) {
  const __m128 p = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(b, 24)), _mm_set1_ps(255.0f));
  const __m128 q = _mm_sub_ps(_mm_set1_ps(1.0f), p);
  const Vec3 ya = YCbCr(Bytes(a)), yb = YCbCr(Bytes(b));
  const __m128 y = _mm_add_ps(_mm_mul_ps(ya.r, q), _mm_mul_ps(yb.r, p));
  const __m128 cb = _mm_add_ps(_mm_mul_ps(ya.g, q), _mm_mul_ps(yb.g, p));
  const __m128 cr = _mm_add_ps(_mm_mul_ps(ya.b, q), _mm_mul_ps(yb.b, p));
  return _mm_or_si128(_mm_set1_epi32(static_cast<int32_t>(0xFF000000u)), Rgb(y, cb, cr));
}

// YCbCrOver of four pairs.
inline __m128i Over4(__m128i a, __m128i b) {
  const __m128 one = _mm_set1_ps(1.0f), by255 = _mm_set1_ps(255.0f);
  // kUnitOfByte: the byte over 255, divided in floats.
  const __m128 aa = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(a, 24)), by255);
  const __m128 ab = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(b, 24)), by255);
  const __m128 restB = _mm_sub_ps(one, ab);
  const __m128 o = _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(one, aa), restB));
  const __m128 sa = _mm_mul_ps(aa, restB);
  const Vec3 ya = YCbCr(Bytes(a)), yb = YCbCr(Bytes(b));
  const __m128 inv = _mm_div_ps(one, o);
  const __m128 y = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(ya.r, sa), _mm_mul_ps(yb.r, ab)), inv);
  const __m128 cb = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(ya.g, sa), _mm_mul_ps(yb.g, ab)), inv);
  const __m128 cr = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(ya.b, sa), _mm_mul_ps(yb.b, ab)), inv);
  const __m128 red = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.402f), cr));
  const __m128 green = _mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(_mm_set1_ps(0.344133f), cb)),
                                  _mm_mul_ps(_mm_set1_ps(0.71414f), cr));
  const __m128 blue = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.772f), cb));
  const __m128i alpha = ByteOf(_mm_mul_ps(o, by255));
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), _mm_slli_epi32(ByteOf(red), 16)),
                      _mm_or_si128(_mm_slli_epi32(ByteOf(green), 8), ByteOf(blue)));
}

}  // namespace lanes
#endif

// Test switch: the one-at-a-time path only.
void SetPlainOnly(bool on);

// Whether the pickup's places go eight at a time in 256-bit lanes: only where the processor
// has them, and not while a test holds the 128-bit lanes.
bool PickupEncodedWide();
void SetPickupWide(bool allowed);

}  // namespace knifemix
