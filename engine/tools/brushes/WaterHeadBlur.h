#pragma once
// The head blur's cell steps, shared by the passes one line at a time and the pass that blurs
// rows and columns together.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/PaintCell.h"

namespace headblur {

inline constexpr uint32_t kLanes = 0x00FF00FFu;

// (a + b) >> 1 on every byte of two colours, two channels to a word.
inline uint32_t HalfColour(uint32_t a, uint32_t b) {
  const uint32_t rb = (((a & kLanes) + (b & kLanes)) >> 1) & kLanes;
  const uint32_t ga = ((((a >> 8) & kLanes) + ((b >> 8) & kLanes)) >> 1) & kLanes;
  return rb | ga << 8;
}

// (l + 2c + r + 2) >> 2 on every byte.
inline uint32_t QuarterColour(uint32_t l, uint32_t c, uint32_t r) {
  const uint32_t rb =
      (((l & kLanes) + 2 * (c & kLanes) + (r & kLanes) + 0x00020002u) >> 2) & kLanes;
  const uint32_t ga =
      ((((l >> 8) & kLanes) + 2 * ((c >> 8) & kLanes) + ((r >> 8) & kLanes) + 0x00020002u) >> 2) &
      kLanes;
  return rb | ga << 8;
}

// One cell of a blur line from its neighbours as they were before the pass; an end cell has
// one neighbour, given twice.
inline void BlurHeadCell(PaintCell* cell, const PaintCell& left, const PaintCell& centre,
                         const PaintCell& right, bool end, uint32_t metalRound, bool rows) {
  if (end) {
    const PaintCell& other = &left == &centre ? right : left;
    cell->colour = HalfColour(centre.colour, other.colour);
    cell->metallic = static_cast<uint8_t>((centre.metallic + other.metallic) >> 1);
  } else {
    cell->colour = QuarterColour(left.colour, centre.colour, right.colour);
    cell->metallic = static_cast<uint8_t>(
        (left.metallic + 2u * centre.metallic + right.metallic + metalRound) >> 2);
  }
  if (!rows) cell->surface = 0;
}

#if defined(__SSE2__)
// Two neighbouring inner cells from their left (l), own (c) and right (r) pairs, all eight bytes
// of each cell in 16-bit lanes: colour and metallic blurred, amount (and in the row pass the
// surface) kept, the rest cleared.
struct PairBlur {
  bool rows;
  __m128i colour, metal, keep;
  explicit PairBlur(bool rowPass) : rows(rowPass) {
    colour = _mm_set_epi32(0, -1, 0, -1);
    metal =
        _mm_set_epi32(static_cast<int32_t>(0xFF000000u), 0, static_cast<int32_t>(0xFF000000u), 0);
    keep = rows ? _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0) : _mm_set_epi32(0xFFFF, 0, 0xFFFF, 0);
  }
  // (a + b) >> 1 on every byte.
  static __m128i FloorAverage(__m128i a, __m128i b) {
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
  }
  // (l + 2c + r + 2) >> 2 is ((l + r) >> 1 + c + 1) >> 1, and (l + 2c + r + 1) >> 2 is
  // ((l + r + 1) >> 1 + c) >> 1: the halved sum loses a bit only where the other rounding
  // cannot reach the next quarter.
  __m128i operator()(__m128i l, __m128i c, __m128i r) const {
    const __m128i two = _mm_avg_epu8(FloorAverage(l, r), c);
    const __m128i m = rows ? FloorAverage(_mm_avg_epu8(l, r), c) : two;
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(colour, two), _mm_and_si128(metal, m)),
                        _mm_and_si128(keep, c));
  }
};

inline __m128i LoadPair(const PaintCell* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StorePair(PaintCell* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
#endif

}  // namespace headblur
