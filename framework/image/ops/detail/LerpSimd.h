#pragma once
// The channel Lerp of the resamplers and samplers on sixteen bytes at once (SSE2, which both
// builds have).
#if defined(__SSE2__)
#include <emmintrin.h>

namespace lerp_simd {

// a + sign(b - a) * floor((|b - a| f + 127) / 256) per byte, the fraction in 16-bit lanes:
// `fLow` for bytes 0 to 7 and `fHigh` for bytes 8 to 15. The step is taken on the magnitude
// (below 65536 in a 16-bit lane) and given its sign back in bytes, where it cannot leave the
// range between a and b.
inline __m128i Lerp8(__m128i a, __m128i b, __m128i fLow, __m128i fHigh) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i up = _mm_subs_epu8(b, a);
  const __m128i d = _mm_or_si128(up, _mm_subs_epu8(a, b));
  const __m128i round = _mm_set1_epi16(127);
  const __m128i lo =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), fLow), round), 8);
  const __m128i hi =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), fHigh), round), 8);
  const __m128i down = _mm_cmpeq_epi8(up, zero);
  const __m128i step = _mm_packus_epi16(lo, hi);
  return _mm_add_epi8(a, _mm_sub_epi8(_mm_xor_si128(step, down), down));
}

}  // namespace lerp_simd

#endif
