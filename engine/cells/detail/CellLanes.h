#pragma once
// One cell moved toward another a byte at a time, every byte in a 16-bit lane: the mixes that
// step colour, surface and metallic by weights of at most 256 share this, since a byte's step
// times such a weight plus a bias stays below 65536.
#if defined(__SSE2__)
#include <emmintrin.h>

#include "engine/cells/PaintCell.h"

namespace celllanes {

struct Delta {
  __m128i x;     // the destination's bytes kept by the mask
  __m128i diff;  // source minus destination
  __m128i down;  // all ones where the source's byte is below the destination's
  __m128i size;  // |diff|
};

inline Delta Between(const PaintCell* dst, const PaintCell& src, __m128i keep) {
  const __m128i zero = _mm_setzero_si128();
  Delta d;
  d.x = _mm_and_si128(
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero), keep);
  const __m128i y = _mm_and_si128(
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&src)), zero), keep);
  d.diff = _mm_sub_epi16(y, d.x);
  d.down = _mm_srai_epi16(d.diff, 15);
  d.size = _mm_sub_epi16(_mm_xor_si128(d.diff, d.down), d.down);
  return d;
}

// (size * weight + bias) >> 8 in each lane, carrying the difference's sign: rounding toward
// the destination, as the scalar steps do.
inline __m128i SignedStep(const Delta& d, __m128i weight, __m128i bias) {
  const __m128i step = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d.size, weight), bias), 8);
  return _mm_sub_epi16(_mm_xor_si128(step, d.down), d.down);
}

// The lanes' bytes, saturated, as eight bytes in cell order.
inline void StoreBytes(__m128i lanes, uint8_t* out) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lanes, lanes));
}

}  // namespace celllanes
#endif
