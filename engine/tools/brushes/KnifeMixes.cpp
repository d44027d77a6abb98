#include "engine/tools/detail/KnifeMixes.h"

#include <atomic>

#include "engine/cells/PaintMixing.h"

namespace knifemix {
namespace {

std::atomic<bool> gPlainOnly{false};
std::atomic<bool> gPickupWide{true};

bool ProcessorHasAvx2() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

#if defined(__SSE2__)
using lanes::ByteOf;
using lanes::Bytes;
using lanes::Vec3;
using lanes::YCbCr;

// YCbCrToRgb, each channel taken to a byte and packed as 0x00RRGGBB.
__m128i Rgb(__m128 y, __m128 cb, __m128 cr) {
  const __m128 red = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.402f), cr));
  const __m128 green = _mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(_mm_set1_ps(0.344133f), cb)),
                                  _mm_mul_ps(_mm_set1_ps(0.71414f), cr));
  const __m128 blue = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.772f), cb));
  return _mm_or_si128(_mm_slli_epi32(ByteOf(red), 16),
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

bool PickupEncodedWide() {
  static const bool has = ProcessorHasAvx2();
  return has && gPickupWide.load(std::memory_order_relaxed);
}

void SetPickupWide(bool allowed) { gPickupWide.store(allowed, std::memory_order_relaxed); }

void OverMany(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (!gPlainOnly.load(std::memory_order_relaxed)) {
    for (; i + 4 <= count; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       lanes::Over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
  }
#endif
  for (; i < count; ++i) out[i] = MixPaintColours(a[i], b[i]);
}

}  // namespace knifemix
