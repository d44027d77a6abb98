#include "engine/tools/detail/KnifeMixes.h"

#include <atomic>

#include "engine/cells/PaintMixing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace knifemix {
namespace {

std::atomic<bool> gPlainOnly{false};

#if defined(__SSE2__)
struct Vec3 {
  __m128 r, g, b;
};

Vec3 Bytes(__m128i c) {
  const __m128i m = _mm_set1_epi32(255);
  return {_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 16), m)),
          _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 8), m)),
          _mm_cvtepi32_ps(_mm_and_si128(c, m))};
}

// RgbToYCbCr, left to right as the scalar sums run.
Vec3 YCbCr(const Vec3& c) {
  auto k = [](float v) { return _mm_set1_ps(v); };
  return {_mm_add_ps(_mm_add_ps(_mm_mul_ps(k(0.299f), c.r), _mm_mul_ps(k(0.587f), c.g)),
                     _mm_mul_ps(k(0.114f), c.b)),
          _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(k(0.5f), c.b), _mm_mul_ps(k(0.16874f), c.r)),
                     _mm_mul_ps(k(0.33126f), c.g)),
          _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(k(0.5f), c.r), _mm_mul_ps(k(0.41869f), c.g)),
                     _mm_mul_ps(k(0.08131f), c.b))};
}

// Saturate(v, 255): NaN and v <= 0 give 0, the rounded value is held to 255.
__m128i ByteOf(__m128 v) {
  const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());
  const __m128 held = _mm_min_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
  return _mm_cvttps_epi32(_mm_and_ps(held, positive));
}

// YCbCrToRgb, each channel taken to a byte and packed as 0x00RRGGBB.
__m128i Rgb(__m128 y, __m128 cb, __m128 cr) {
  const __m128 red = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.402f), cr));
  const __m128 green = _mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(_mm_set1_ps(0.344133f), cb)),
                                  _mm_mul_ps(_mm_set1_ps(0.71414f), cr));
  const __m128 blue = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.772f), cb));
  return _mm_or_si128(_mm_slli_epi32(ByteOf(red), 16),
                      _mm_or_si128(_mm_slli_epi32(ByteOf(green), 8), ByteOf(blue)));
}

// YCbCrOver of four pairs.
__m128i Over4(__m128i a, __m128i b) {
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

// YCbCrLerpOpaque of four pairs at b's share of its alpha over 255.
__m128i LerpOpaque4(__m128i a, __m128i b) {
  const __m128 p = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(b, 24)), _mm_set1_ps(255.0f));
  const __m128 q = _mm_sub_ps(_mm_set1_ps(1.0f), p);
  const Vec3 ya = YCbCr(Bytes(a)), yb = YCbCr(Bytes(b));
  const __m128 y = _mm_add_ps(_mm_mul_ps(ya.r, q), _mm_mul_ps(yb.r, p));
  const __m128 cb = _mm_add_ps(_mm_mul_ps(ya.g, q), _mm_mul_ps(yb.g, p));
  const __m128 cr = _mm_add_ps(_mm_mul_ps(ya.b, q), _mm_mul_ps(yb.b, p));
  return _mm_or_si128(_mm_set1_epi32(static_cast<int32_t>(0xFF000000u)), Rgb(y, cb, cr));
}
#endif

// A cell with the colour the cells' own mix leaves: the single-cell reference.
uint32_t LerpOpaqueOne(uint32_t cell, uint32_t paint) {
  PaintCell c{cell, 0, 0, 0};
  MixColourIntoPaintCell(&c, paint, 0, 0);
  return c.colour;
}

}  // namespace

void LerpOpaqueMany(const uint32_t* cell, const uint32_t* paint, uint32_t* out, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (!gPlainOnly.load(std::memory_order_relaxed)) {
    for (; i + 4 <= count; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       LerpOpaque4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + i)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(paint + i))));
  }
#endif
  for (; i < count; ++i) out[i] = LerpOpaqueOne(cell[i], paint[i]);
}

void SetPlainOnly(bool on) { gPlainOnly.store(on, std::memory_order_relaxed); }

void OverMany(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (!gPlainOnly.load(std::memory_order_relaxed)) {
    for (; i + 4 <= count; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       Over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
  }
#endif
  for (; i < count; ++i) out[i] = MixPaintColours(a[i], b[i]);
}

}  // namespace knifemix
