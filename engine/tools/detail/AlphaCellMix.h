#pragma once
// MixPaintCellsWithAlpha for kernels that mix thousands of cells a dab: the parts that hang on
// the weight alone are worked out once, the real-blending switch is read once per band, and the
// arithmetic is inline. Every answer is the library function's to the bit (its own tests hold
// it to that over a table of cells and weights); real blending still goes through the library.
#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  const uint64_t amount = TowardRounded(d.amount, src.amount, w256);
  const uint64_t surface =
      (TowardRounded(d.surface & kPaintSurfaceMask, src.surface & kPaintSurfaceMask, w256) &
       kPaintSurfaceMask) |
      (d.surface & kPaintCellWet);
  const uint64_t metallic = TowardRounded(d.metallic, src.metallic, w256);
  // Put together in a register: a cell returned after stores to its fields one by one is read
  // back whole, and the processor cannot forward small stores to the wide load.
  const uint64_t bits = d.colour | (amount & 0xFFFFu) << 32 | surface << 48 | metallic << 56;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

inline void MixWithAlpha(PaintCell* dst, const PaintCell& src, const AlphaMixWeight& weight,
                         bool realBlending) {
  *dst = MixedWithAlpha(*dst, src, weight, realBlending);
}

#if defined(__SSE2__)
// Two neighbouring cells at once, each by its own weight, as MixedWithAlpha leaves them: for
// plain blending, weights below 1 and all four cells opaque (the caller checks). Colour, surface
// and metallic bytes in 16-bit lanes, the amounts as 16-bit words with a 24-bit product.
inline __m128i MixedOpaquePair(__m128i d, __m128i s, const AlphaMixWeight& first,
                               const AlphaMixWeight& second) {
  const __m128i zero = _mm_setzero_si128();
  // Lanes per cell: blue, green, red, alpha, amount low, amount high, surface, metallic.
  auto lanesOf = [](const AlphaMixWeight& weight) {
    const auto o = static_cast<int16_t>(weight.opaque256), w = static_cast<int16_t>(weight.w256);
    return _mm_setr_epi16(o, o, o, o, 0, 0, w, w);
  };
  const __m128i lanesRound = _mm_setr_epi16(0, 0, 0, 0, 0, 0, 127, 127);
  const __m128i surfaceBits = _mm_setr_epi16(255, 255, 255, 255, 255, 255, 254, 255);
  auto bytesToward = [&](__m128i x, __m128i y, __m128i lanesW) {
    x = _mm_and_si128(x, surfaceBits);
    y = _mm_and_si128(y, surfaceBits);
    const __m128i diff = _mm_sub_epi16(y, x);
    const __m128i down = _mm_srai_epi16(diff, 15);
    const __m128i size = _mm_sub_epi16(_mm_xor_si128(diff, down), down);
    const __m128i step =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(size, lanesW), lanesRound), 8);
    return _mm_and_si128(_mm_add_epi16(x, _mm_sub_epi16(_mm_xor_si128(step, down), down)),
                         surfaceBits);
  };
  const __m128i lo =
      bytesToward(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), lanesOf(first));
  const __m128i hi =
      bytesToward(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), lanesOf(second));
  // The surface keeps its own wet bit: the masked sum left bit 0 clear.
  const __m128i wet = _mm_and_si128(d, _mm_set_epi32(0x00010000, 0, 0x00010000, 0));
  __m128i bytes = _mm_or_si128(_mm_packus_epi16(lo, hi), wet);

  // Amounts: words 2 and 6, moved up or down by (size x w + 127) >> 8 without leaving 16 bits.
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i down = _mm_cmpgt_epi16(_mm_xor_si128(d, flip), _mm_xor_si128(s, flip));
  const __m128i size = _mm_sub_epi16(_mm_xor_si128(_mm_sub_epi16(s, d), down), down);
  const __m128i w16 = _mm_setr_epi16(0, 0, static_cast<int16_t>(first.w256), 0, 0, 0,
                                     static_cast<int16_t>(second.w256), 0);
  const __m128i productLo = _mm_mullo_epi16(size, w16);
  const __m128i productHi = _mm_mulhi_epu16(size, w16);
  const __m128i step = _mm_add_epi16(
      _mm_add_epi16(_mm_slli_epi16(productHi, 8), _mm_srli_epi16(productLo, 8)),
      _mm_srli_epi16(
          _mm_add_epi16(_mm_and_si128(productLo, _mm_set1_epi16(255)), _mm_set1_epi16(127)), 8));
  const __m128i amounts = _mm_add_epi16(d, _mm_sub_epi16(_mm_xor_si128(step, down), down));
  const __m128i amountWords = _mm_set_epi32(0x0000FFFF, 0, 0x0000FFFF, 0);
  return _mm_or_si128(_mm_andnot_si128(amountWords, bytes), _mm_and_si128(amountWords, amounts));
}

// x moved toward y by (|y - x| w + round) >> 8 on 16-bit lanes, |y - x| w + round below 65536.
inline __m128i TowardLanes(__m128i x, __m128i y, __m128i w, __m128i round) {
  const __m128i diff = _mm_sub_epi16(y, x);
  const __m128i down = _mm_srai_epi16(diff, 15);
  const __m128i size = _mm_sub_epi16(_mm_xor_si128(diff, down), down);
  const __m128i step = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(size, w), round), 8);
  return _mm_add_epi16(x, _mm_sub_epi16(_mm_xor_si128(step, down), down));
}

// The weights of four cells for MixedOpaqueQuad, laid out for its lanes: each cell's colour
// share four times (cells 0 and 1, then 2 and 3), its weight twice (surface and metallic) and
// once as a 32-bit lane (amount).
struct QuadLanes {
  // From the four cells' colour shares and weights (32-bit lanes, each at most 256).
  QuadLanes(__m128i opaque256, __m128i w256) : amount(w256) {
    const __m128i o16 = _mm_packs_epi32(opaque256, opaque256);
    const __m128i oo = _mm_unpacklo_epi16(o16, o16);
    colour01 = _mm_unpacklo_epi32(oo, oo);
    colour23 = _mm_unpackhi_epi32(oo, oo);
    const __m128i w16 = _mm_packs_epi32(w256, w256);
    bytes = _mm_unpacklo_epi16(w16, w16);
  }
  // One weight for all four.
  explicit QuadLanes(const AlphaMixWeight& weight)
      : QuadLanes(_mm_set1_epi32(static_cast<int32_t>(weight.opaque256)),
                  _mm_set1_epi32(static_cast<int32_t>(weight.w256))) {}
  __m128i colour01, colour23, bytes, amount;
};

// Four neighbouring cells (d0: cells 0 and 1, d1: cells 2 and 3) mixed by their own weights as
// MixedWithAlpha leaves them: for plain blending, weights below 1 and all eight cells opaque
// (the caller checks). The colours of the four go through two vectors of 16-bit lanes, their
// surface and metallic bytes through one, their amounts through 32-bit lanes.
inline void MixedOpaqueQuad(__m128i d0, __m128i d1, __m128i s0, __m128i s1, const QuadLanes& lanes,
                            __m128i* m0, __m128i* m1) {
  const __m128i zero = _mm_setzero_si128();
  auto dwords = [](__m128i a, __m128i b, int even) {
    return even ? _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b),
                                                  _MM_SHUFFLE(2, 0, 2, 0)))
                : _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b),
                                                  _MM_SHUFFLE(3, 1, 3, 1)));
  };
  // x moved toward y by (|y - x| x w + round) >> 8 in 16-bit lanes, |y - x| x w below 65536.
  auto toward = [](__m128i x, __m128i y, __m128i w, __m128i round) {
    const __m128i diff = _mm_sub_epi16(y, x);
    const __m128i down = _mm_srai_epi16(diff, 15);
    const __m128i size = _mm_sub_epi16(_mm_xor_si128(diff, down), down);
    const __m128i step = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(size, w), round), 8);
    return _mm_add_epi16(x, _mm_sub_epi16(_mm_xor_si128(step, down), down));
  };
  // Colours: four cells' bytes, two cells a vector; alpha stays 255 on both sides.
  const __m128i cd = dwords(d0, d1, 1), cs = dwords(s0, s1, 1);
  const __m128i colour = _mm_packus_epi16(
      toward(_mm_unpacklo_epi8(cd, zero), _mm_unpacklo_epi8(cs, zero), lanes.colour01, zero),
      toward(_mm_unpackhi_epi8(cd, zero), _mm_unpackhi_epi8(cs, zero), lanes.colour23, zero));
  // The second halves: amounts in the low 64 bits, surface and metallic bytes in the high.
  auto split = [&](__m128i a, __m128i b) {
    const __m128i rest = dwords(a, b, 0);
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(rest, _MM_SHUFFLE(3, 1, 2, 0)),
                                                 _MM_SHUFFLE(3, 1, 2, 0)),
                             _MM_SHUFFLE(3, 1, 2, 0));
  };
  const __m128i rd = split(d0, d1), rs = split(s0, s1);
  // Surface (without its wet bit) and metallic, rounded; the surface keeps its own wet bit.
  const __m128i byteLanes = _mm_set1_epi32(0x00FF00FE);
  const __m128i bd = _mm_unpackhi_epi8(rd, zero), bs = _mm_unpackhi_epi8(rs, zero);
  const __m128i bytes =
      _mm_and_si128(toward(_mm_and_si128(bd, byteLanes), _mm_and_si128(bs, byteLanes), lanes.bytes,
                           _mm_set1_epi16(127)),
                    byteLanes);
  const __m128i wet = _mm_and_si128(bd, _mm_set1_epi32(0x00000001));
  const __m128i surfaceMetallic = _mm_packus_epi16(_mm_or_si128(bytes, wet), zero);
  // Amounts in 32-bit lanes: moved by (|s - d| x w + 127) >> 8, the product below 2^24.
  const __m128i ad = _mm_unpacklo_epi16(rd, zero), as = _mm_unpacklo_epi16(rs, zero);
  const __m128i diff = _mm_sub_epi32(as, ad);
  const __m128i down = _mm_srai_epi32(diff, 31);
  const __m128i size = _mm_sub_epi32(_mm_xor_si128(diff, down), down);
  const __m128i product = _mm_or_si128(_mm_mullo_epi16(size, lanes.amount),
                                       _mm_slli_epi32(_mm_mulhi_epu16(size, lanes.amount), 16));
  const __m128i step = _mm_srli_epi32(_mm_add_epi32(product, _mm_set1_epi32(127)), 8);
  const __m128i amounts = _mm_add_epi32(ad, _mm_sub_epi32(_mm_xor_si128(step, down), down));
  const __m128i rest = _mm_or_si128(amounts, _mm_unpacklo_epi16(zero, surfaceMetallic));
  *m0 = _mm_unpacklo_epi32(colour, rest);
  *m1 = _mm_unpackhi_epi32(colour, rest);
}

// True when all four cells of the two pairs hold opaque paint.
inline bool AllOpaque(__m128i a, __m128i b) {
  const __m128i alpha =
      _mm_set_epi32(0, static_cast<int32_t>(0xFF000000u), 0, static_cast<int32_t>(0xFF000000u));
  const __m128i both = _mm_and_si128(_mm_and_si128(a, b), alpha);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(both, alpha)) == 0xFFFF;
}
#endif

}  // namespace cellmix
