#pragma once
// The palette knife's smoothing of a load entry among neighbours of its own alpha, in SSE2 lanes.
// Included by the palette knife alone, where it is built in line: the unnamed namespace keeps it
// that file's own.
#include <cstddef>
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// An entry among neighbours of its own alpha: the mean of the sides' mean and the centre is
// (L + R + 2 C) / 4 on the 16-bit channels, which for bytes is (257 t) >> 10 with t = l + r + 2 c;
// the other fields are (l + 2 c + r) / 4 in 32 bits, the amount kept.
#if defined(__SSE2__)
static_assert(sizeof(PaintLoadEntry) == 16 && offsetof(PaintLoadEntry, amount) == 4 &&
              offsetof(PaintLoadEntry, reserve) == 6 && offsetof(PaintLoadEntry, value) == 8 &&
              offsetof(PaintLoadEntry, metallic) == 12);

__m128i EvenMean(__m128i l, __m128i c, __m128i r) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i t =
      _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(r, zero)),
                    _mm_slli_epi16(_mm_unpacklo_epi8(c, zero), 1));
  // 16448 = 257 x 64: the high half of the product is (257 t) >> 10; alpha 4 a gives a back.
  const __m128i colour = _mm_packus_epi16(_mm_mulhi_epu16(t, _mm_set1_epi16(16448)), zero);
  const __m128i sums = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(l, r), _mm_slli_epi32(c, 1)), 2);
  const __m128i reserve =
      _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_srli_epi32(l, 16), _mm_srli_epi32(r, 16)),
                                   _mm_slli_epi32(_mm_srli_epi32(c, 16), 1)),
                     2);
  const __m128i amountReserve =
      _mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(reserve, 16));
  const __m128i first = _mm_setr_epi32(-1, 0, 0, 0), second = _mm_setr_epi32(0, -1, 0, 0);
  const __m128i rest = _mm_setr_epi32(0, 0, -1, -1);
  return _mm_or_si128(
      _mm_or_si128(_mm_and_si128(colour, first), _mm_and_si128(amountReserve, second)),
      _mm_and_si128(sums, rest));
}
#endif

void SmoothEvenEntry(const PaintLoadEntry& left, const PaintLoadEntry& centre,
                     const PaintLoadEntry& right, PaintLoadEntry* out) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   EvenMean(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&left)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&centre)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&right))));
#else
  auto channel = [&](int shift) {
    const uint32_t t = ((left.colour >> shift) & 255u) + ((right.colour >> shift) & 255u) +
                       2u * ((centre.colour >> shift) & 255u);
    return (257u * t) >> 10;
  };
  out->colour = (centre.colour & 0xFF000000u) | channel(16) << 16 | channel(8) << 8 | channel(0);
  out->reserve =
      static_cast<uint16_t>((uint32_t{left.reserve} + 2u * centre.reserve + right.reserve) / 4u);
  out->value = (left.value + 2 * centre.value + right.value) / 4;
  out->metallic = (left.metallic + 2 * centre.metallic + right.metallic) / 4;
#endif
}

}  // namespace
