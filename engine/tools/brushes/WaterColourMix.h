#pragma once
// The watercolour's per-cell float work for a row's cells at once, four side by side, each lane
// doing the plain form's float steps in its order (the build never fuses or reorders float
// operations), so every answer is the plain form's to the bit. The pickup's colour step is
// MixCompositeTowards(under, over, target, w) (real blending still goes through the library);
// the deposit's is its edge ramp.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/detail/AlphaCellMix.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/Interpolation.h"
#include "framework/core/PointRect.h"

namespace watermix {

// The parts of a tint that hang on its colour and weight alone.
struct Tint {
  Tint(uint32_t colour, float w) : target(colour), weight(w) {
    whole = weight >= 1.0f;
    const float held = weight == weight ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
    w256 = cellmix::Saturate(held * 256.0f, 256);
  }
  uint32_t target;
  float weight;
  bool whole;  // the result is the target, whatever is mixed
  uint32_t w256;
};

#if defined(__SSE2__)
inline __m128 ChannelLanes(__m128i colours, int shift) {
  return _mm_cvtepi32_ps(
      _mm_and_si128(_mm_srl_epi32(colours, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(255)));
}

// A channel held to a byte as the library rounds it: half up, 0 for NaN and below.
inline __m128i ByteLanes(__m128 v) {
  const __m128i rounded =
      _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f)));
  return _mm_and_si128(rounded, _mm_castps_si128(_mm_cmpgt_ps(v, _mm_setzero_ps())));
}

// Opaque b's share p of a and b in YCbCr, four colours at a time.
inline __m128i YCbCrLerpOpaque4(__m128i a, __m128i b, __m128 p) {
  auto y = [](__m128 r, __m128 g, __m128 bl) {
    return _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.299f), r), _mm_mul_ps(_mm_set1_ps(0.587f), g)),
        _mm_mul_ps(_mm_set1_ps(0.114f), bl));
  };
  auto cb = [](__m128 r, __m128 g, __m128 bl) {
    return _mm_sub_ps(
        _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5f), bl), _mm_mul_ps(_mm_set1_ps(0.16874f), r)),
        _mm_mul_ps(_mm_set1_ps(0.33126f), g));
  };
  auto cr = [](__m128 r, __m128 g, __m128 bl) {
    return _mm_sub_ps(
        _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r), _mm_mul_ps(_mm_set1_ps(0.41869f), g)),
        _mm_mul_ps(_mm_set1_ps(0.08131f), bl));
  };
  const __m128 ar = ChannelLanes(a, 16), ag = ChannelLanes(a, 8), ab = ChannelLanes(a, 0);
  const __m128 br = ChannelLanes(b, 16), bg = ChannelLanes(b, 8), bb = ChannelLanes(b, 0);
  const __m128 q = _mm_sub_ps(_mm_set1_ps(1.0f), p);
  auto lerp = [&](__m128 from, __m128 to) {
    return _mm_add_ps(_mm_mul_ps(from, q), _mm_mul_ps(to, p));
  };
  const __m128 ly = lerp(y(ar, ag, ab), y(br, bg, bb));
  const __m128 lcb = lerp(cb(ar, ag, ab), cb(br, bg, bb));
  const __m128 lcr = lerp(cr(ar, ag, ab), cr(br, bg, bb));
  const __m128 red = _mm_add_ps(ly, _mm_mul_ps(_mm_set1_ps(1.402f), lcr));
  const __m128 green = _mm_sub_ps(_mm_sub_ps(ly, _mm_mul_ps(_mm_set1_ps(0.344133f), lcb)),
                                  _mm_mul_ps(_mm_set1_ps(0.71414f), lcr));
  const __m128 blue = _mm_add_ps(ly, _mm_mul_ps(_mm_set1_ps(1.772f), lcb));
  return _mm_or_si128(_mm_or_si128(_mm_set1_epi32(static_cast<int32_t>(0xFF000000u)),
                                   _mm_slli_epi32(ByteLanes(red), 16)),
                      _mm_or_si128(_mm_slli_epi32(ByteLanes(green), 8), ByteLanes(blue)));
}
#endif

#if defined(__SSE2__)
// cellmix::Toward on 16-bit lanes: x moved toward y by w / 256, the rounding on x's side. The
// steps stay within 16 bits: at most 255 x 256.
inline __m128i TowardLanes(__m128i x, __m128i y, __m128i w) {
  const __m128i diff = _mm_sub_epi16(y, x);
  const __m128i down = _mm_srai_epi16(diff, 15);
  const __m128i size = _mm_sub_epi16(_mm_xor_si128(diff, down), down);
  const __m128i step = _mm_srli_epi16(_mm_mullo_epi16(size, w), 8);
  return _mm_add_epi16(x, _mm_sub_epi16(_mm_xor_si128(step, down), down));
}
#endif

// out[i] = MixCompositeTowards(under[i], over[i], tint's target, tint's weight) for i < count.
inline void MixOverThenTint(const uint32_t* under, const uint32_t* over, int32_t count,
                            const Tint& tint, bool realBlending, uint32_t* out) {
  int32_t i = 0;
  if (tint.whole) {
    std::fill_n(out, count, tint.target);
    return;
  }
  if (realBlending) {
    for (; i < count; ++i)
      out[i] = MixCompositeTowards(under[i], over[i], tint.target, tint.weight);
    return;
  }
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i target = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(tint.target)), zero);
  // The alpha lanes move by nothing: the result keeps the mixed colour's alpha.
  const auto tw = static_cast<int16_t>(tint.w256);
  const __m128i w = _mm_setr_epi16(tw, tw, tw, 0, tw, tw, tw, 0);
  // The last one to three cells go through the lanes too, padded with clear paint: the library
  // call costs far more than a few wasted lanes.
  alignas(16) uint32_t tailUnder[4], tailOver[4], tailOut[4];
  for (; i < count; i += 4) {
    const bool whole = i + 4 <= count;
    if (!whole) {
      for (int32_t k = 0; k < 4; ++k) {
        tailUnder[k] = i + k < count ? under[i + k] : 0u;
        tailOver[k] = i + k < count ? over[i + k] : 0u;
      }
    }
    const __m128i a =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(whole ? under + i : tailUnder));
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(whole ? over + i : tailOver));
    // alpha / 255 as the library's table holds it: the same division.
    const __m128 p = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(b, 24)), _mm_set1_ps(255.0f));
    // An opaque paint is taken whole, a clear one leaves the base.
    const __m128i alpha = _mm_srli_epi32(b, 24);
    const __m128i opaque = _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255));
    const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
    const __m128i mixed = YCbCrLerpOpaque4(a, b, p);
    const __m128i c = _mm_or_si128(
        _mm_and_si128(opaque, b),
        _mm_andnot_si128(opaque,
                         _mm_or_si128(_mm_and_si128(clear, a), _mm_andnot_si128(clear, mixed))));
    const __m128i toward = _mm_packus_epi16(TowardLanes(_mm_unpacklo_epi8(c, zero), target, w),
                                            TowardLanes(_mm_unpackhi_epi8(c, zero), target, w));
    if (whole) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), toward);
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(tailOut), toward);
      std::copy_n(tailOut, count - i, out + i);
    }
  }
#endif
  for (; i < count; ++i) out[i] = MixCompositeTowards(under[i], over[i], tint.target, tint.weight);
}

// The deposit's ramp: from a cell's level over the threshold and its squared distance from the
// dab's centre, the radial falloff, how much of the head it takes (cover) and how dark its rim
// is (edge).
struct Ramp {
  float radius, inner2;  // the dab's radius and the square of its half
  float we, de;          // edge width and darkness
};

struct RampCell {
  float falloff, cover, edge;
};

inline RampCell RampAt(const Ramp& ramp, float level, float d2) {
  const float falloff =
      d2 <= ramp.inner2
          ? 1.0f
          : 1.0f - std::min(1.0f, 2.0f * (std::sqrt(d2) - ramp.radius / 2.0f) / ramp.radius);
  const float eh = (0.5f - 0.38f * falloff) * 0.5f;
  const float t1 = 0.5f + eh, t2 = t1 + (1.0f - t1) * ramp.we;
  float cover = 1.0f, edge = 0.0f;
  if (level < t1) {
    cover = (level - 0.5f) / eh;
    edge = cover * ramp.de;
  } else if (level < t2) {
    edge = ramp.de * (1.0f - (level - t1) / ((1.0f - t1) * ramp.we));
  }
  return {falloff, cover, edge};
}

// The deposit on one cell: the head's colour hc and metallic h7 at the cell's ramp mixed into
// `cell`, which comes out wet. False, with the cell left as it is, when it already holds what
// would be laid.
inline bool DepositCell(PaintCell* cell, uint32_t hc, uint8_t h7, const RampCell& ramp,
                        bool realBlending) {
  const float falloff = ramp.falloff, cover = ramp.cover, edge = ramp.edge;
  const float w = cover * falloff, g2 = falloff * falloff;
  const float ha = static_cast<float>(hc >> 24);
  const int32_t alpha = std::clamp(paint::Round(ha * cover * g2 + 255.0f * edge * g2 * g2),
                                   static_cast<int32_t>(ha), 255);
  const PaintCell deposit{(hc & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24, 0, h7, h7};
  PaintCell p = *cell;
  if (p == deposit) return false;
  if (w * w != 0.0f)
    p = cellmix::MixedWithAlpha(p, deposit, cellmix::AlphaMixWeight(w * w), realBlending);
  p.surface |= kPaintCellWet;
  *cell = p;
  return true;
}

#if defined(__SSE2__)
// DepositCell on four cells at once for plain blending: each lane does the plain form's float
// steps in its order, the bytes go through the shared four-cell mix with the colour's share
// worked out from the two alphas, and the forms for a clear side, a whole weight or none pick
// their lanes' cells afterwards. False, with nothing written, when a cell already holds what
// would be laid (it is left and not marked), for the caller to take them one by one.
inline bool DepositQuad(PaintCell* const* cells, const uint32_t* hc, const uint8_t* h7,
                        const RampCell* ramp) {
  const __m128 falloff =
      _mm_setr_ps(ramp[0].falloff, ramp[1].falloff, ramp[2].falloff, ramp[3].falloff);
  const __m128 cover = _mm_setr_ps(ramp[0].cover, ramp[1].cover, ramp[2].cover, ramp[3].cover);
  const __m128 edge = _mm_setr_ps(ramp[0].edge, ramp[1].edge, ramp[2].edge, ramp[3].edge);
  const __m128 w = _mm_mul_ps(cover, falloff), g2 = _mm_mul_ps(falloff, falloff);
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hc));
  const __m128i headAlpha = _mm_srli_epi32(head, 24);
  const __m128 ha = _mm_cvtepi32_ps(headAlpha);
  const __m128 x =
      _mm_add_ps(_mm_mul_ps(_mm_mul_ps(ha, cover), g2),
                 _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(255.0f), edge), g2), g2));
  // paint::Round held to [ha, 255]: NaN rounds to 0 and so gives ha; anything at 255 or past
  // gives 255, so the rounding need only be right below it.
  const __m128 held = _mm_min_ps(x, _mm_set1_ps(256.0f));
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 signedHalf = _mm_or_ps(half, _mm_and_ps(held, _mm_set1_ps(-0.0f)));
  __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(held, signedHalf));
  rounded = _mm_and_si128(rounded, _mm_castps_si128(_mm_cmpord_ps(x, x)));
  const __m128i most = _mm_set1_epi32(255);
  const __m128i over = _mm_cmpgt_epi32(rounded, most);
  rounded = _mm_or_si128(_mm_and_si128(over, most), _mm_andnot_si128(over, rounded));
  const __m128i under = _mm_cmpgt_epi32(headAlpha, rounded);
  const __m128i alphaS =
      _mm_or_si128(_mm_and_si128(under, headAlpha), _mm_andnot_si128(under, rounded));
  const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
  const __m128i sColour = _mm_or_si128(_mm_and_si128(head, rgb), _mm_slli_epi32(alphaS, 24));

  alignas(16) uint32_t srcColour[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(srcColour), sColour);
  PaintCell src[4], dst[4];
  for (int32_t k = 0; k < 4; ++k) {
    src[k] = PaintCell{srcColour[k], 0, h7[k], h7[k]};
    dst[k] = *cells[k];
  }
  const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 2));
  const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2));
  auto evens = [](__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
  };
  auto odds = [](__m128i a, __m128i b) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
  };
  const __m128i zeroI = _mm_setzero_si128();
  const __m128i same0 = _mm_cmpeq_epi32(d0, s0), same1 = _mm_cmpeq_epi32(d1, s1);
  if (_mm_movemask_epi8(_mm_and_si128(evens(same0, same1), odds(same0, same1))) != 0) return false;
  const __m128i dColour = evens(d0, d1);
  const __m128i alphaD = _mm_srli_epi32(dColour, 24);

  // AlphaMixWeight(w * w): the weight held to [0, 1], NaN to 0.
  const __m128 ww = _mm_mul_ps(w, w);
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 wc = _mm_and_ps(_mm_cmpord_ps(ww, ww), _mm_min_ps(_mm_max_ps(ww, zero), one));
  // Saturate(v, limit): 0 unless v > 0, else v + 0.5 truncated, held to the limit.
  auto saturate = [&](__m128 v, float limit) {
    const __m128 r = _mm_add_ps(v, half);
    const __m128 top = _mm_cmpge_ps(r, _mm_set1_ps(limit));
    const __m128i t = _mm_cvttps_epi32(_mm_andnot_ps(top, r));
    const __m128i l = _mm_set1_epi32(static_cast<int32_t>(limit));
    const __m128i kept = _mm_or_si128(_mm_and_si128(_mm_castps_si128(top), l),
                                      _mm_andnot_si128(_mm_castps_si128(top), t));
    return _mm_and_si128(kept, _mm_castps_si128(_mm_cmpgt_ps(v, zero)));
  };
  auto select = [](__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  };
  const __m128i w256 = saturate(_mm_mul_ps(wc, _mm_set1_ps(256.0f)), 256.0f);

  // Both alphas above 0 (the opaque pair's form is the same steps): the share and alpha from
  // the two alphas.
  const __m128 by = _mm_set1_ps(255.0f);
  const __m128 fD = _mm_cvtepi32_ps(alphaD), fS = _mm_cvtepi32_ps(alphaS);
  const __m128 aD = _mm_div_ps(fD, by), aS = _mm_div_ps(fS, by);
  const __m128 m = _mm_add_ps(aD, _mm_mul_ps(_mm_sub_ps(aS, aD), wc));
  const __m128 k = _mm_sub_ps(
      _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), aS), aD), wc), aD),
                 m),
      one);
  const __m128i share = saturate(_mm_mul_ps(k, _mm_set1_ps(256.0f)), 256.0f);
  const __m128i alpha = saturate(_mm_mul_ps(m, by), 255.0f);
  __m128i m0, m1;
  cellmix::MixedOpaqueQuad(d0, d1, s0, s1, cellmix::QuadLanes(share, w256), &m0, &m1);
  __m128i colour = _mm_or_si128(_mm_and_si128(evens(m0, m1), rgb), _mm_slli_epi32(alpha, 24));
  // An empty cell takes the paint's colour at its weighted alpha; clear paint thins the cell.
  const __m128i emptyD = _mm_cmpeq_epi32(alphaD, zeroI), clearS = _mm_cmpeq_epi32(alphaS, zeroI);
  const __m128i intoEmpty = _mm_andnot_si128(
      clearS, _mm_or_si128(_mm_and_si128(sColour, rgb),
                           _mm_slli_epi32(saturate(_mm_mul_ps(fS, wc), 255.0f), 24)));
  const __m128i thinned =
      _mm_or_si128(_mm_and_si128(dColour, rgb),
                   _mm_slli_epi32(saturate(_mm_mul_ps(fD, _mm_sub_ps(one, wc)), 255.0f), 24));
  colour = select(emptyD, intoEmpty, select(clearS, thinned, colour));
  const __m128i rest = odds(m0, m1);
  m0 = _mm_unpacklo_epi32(colour, rest);
  m1 = _mm_unpackhi_epi32(colour, rest);
  // A whole weight lays the paint itself; none leaves the cell, only wet.
  const __m128i whole = _mm_castps_si128(_mm_cmpeq_ps(wc, one));
  const __m128i none = _mm_castps_si128(_mm_cmpeq_ps(ww, zero));
  m0 = select(_mm_unpacklo_epi32(whole, whole), s0, select(_mm_unpacklo_epi32(none, none), d0, m0));
  m1 = select(_mm_unpackhi_epi32(whole, whole), s1, select(_mm_unpackhi_epi32(none, none), d1, m1));
  const __m128i wet = _mm_set_epi32(0x00010000, 0, 0x00010000, 0);
  alignas(16) PaintCell out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(m0, wet));
  _mm_store_si128(reinterpret_cast<__m128i*>(out + 2), _mm_or_si128(m1, wet));
  for (int32_t c = 0; c < 4; ++c) *cells[c] = out[c];
  return true;
}
#endif

// paint::Lerp8(a, b, w) for bytes a and b: a weight from 0 to 2^23 rounds its step down by a
// shift, not the 64-bit division's fix-ups; any other goes to Lerp8.
inline int32_t LerpByte(uint32_t a, uint32_t b, int32_t w) {
  if (w < 0 || w > 0x7FFFFF)
    return paint::Lerp8(static_cast<int32_t>(a), static_cast<int32_t>(b), w);
  const int32_t d = static_cast<int32_t>(b) - static_cast<int32_t>(a);
  return static_cast<int32_t>(a) + (d < 0 ? -((-d * w + 127) >> 8) : (d * w + 127) >> 8);
}

// v[i] / d for i < count, four at a time: the same correctly rounded division as one by one.
inline void DivideAll(float* v, int32_t count, float d) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 by = _mm_set1_ps(d);
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(v + i, _mm_div_ps(_mm_loadu_ps(v + i), by));
#endif
  for (; i < count; ++i) v[i] /= d;
}

// RampAt for `count` cells, four at a time, each lane doing RampAt's float steps in its order
// with both branches worked out and the taken one kept.
inline void RampCells(const Ramp& ramp, const float* level, const float* d2, int32_t count,
                      RampCell* out) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m128 radius = _mm_set1_ps(ramp.radius), inner2 = _mm_set1_ps(ramp.inner2);
  const __m128 halfRadius = _mm_set1_ps(ramp.radius / 2.0f);
  const __m128 we = _mm_set1_ps(ramp.we), de = _mm_set1_ps(ramp.de);
  auto select = [](__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  };
  for (; i + 4 <= count; i += 4) {
    const __m128 dd = _mm_loadu_ps(d2 + i), lv = _mm_loadu_ps(level + i);
    const __m128 reach =
        _mm_div_ps(_mm_mul_ps(_mm_set1_ps(2.0f), _mm_sub_ps(_mm_sqrt_ps(dd), halfRadius)), radius);
    // min(1, q) as std::min gives it: q when q < 1, else 1.
    const __m128 falloff =
        select(_mm_cmple_ps(dd, inner2), one, _mm_sub_ps(one, _mm_min_ps(reach, one)));
    const __m128 eh = _mm_mul_ps(_mm_sub_ps(half, _mm_mul_ps(_mm_set1_ps(0.38f), falloff)), half);
    const __m128 t1 = _mm_add_ps(half, eh);
    const __m128 rest = _mm_sub_ps(one, t1);
    const __m128 t2 = _mm_add_ps(t1, _mm_mul_ps(rest, we));
    const __m128 outer = _mm_cmplt_ps(lv, t1);
    const __m128 rim = _mm_andnot_ps(outer, _mm_cmplt_ps(lv, t2));
    const __m128 outerCover = _mm_div_ps(_mm_sub_ps(lv, half), eh);
    const __m128 rimEdge =
        _mm_mul_ps(de, _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(lv, t1), _mm_mul_ps(rest, we))));
    const __m128 cover = select(outer, outerCover, one);
    const __m128 edge =
        _mm_or_ps(_mm_and_ps(outer, _mm_mul_ps(outerCover, de)), _mm_and_ps(rim, rimEdge));
    alignas(16) float f[4], c[4], e[4];
    _mm_store_ps(f, falloff);
    _mm_store_ps(c, cover);
    _mm_store_ps(e, edge);
    for (int32_t k = 0; k < 4; ++k) out[i + k] = {f[k], c[k], e[k]};
  }
#endif
  for (; i < count; ++i) out[i] = RampAt(ramp, level[i], d2[i]);
}

// BilerpColour(c00, c10, c01, c11, fx, fy), the library's bilinear colour: corners of one alpha
// go to the library, which blends them in integers; the others blend premultiplied in floats
// here, the four channels side by side.
inline uint32_t Bilerp(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx,
                       uint32_t fy) {
  const uint32_t a00 = c00 >> 24;
  fx = std::min(fx, 255u);
  fy = std::min(fy, 255u);
  if (a00 == c10 >> 24 && a00 == c01 >> 24 && a00 == c11 >> 24) {
#if defined(__SSE2__)
    // The library's integer blend, the top and bottom pairs side by side: the alpha lanes move
    // by nothing, as the corners share it.
    if (a00 == 0) return 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i from =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(c00)),
                                             _mm_cvtsi32_si128(static_cast<int32_t>(c01))),
                          zero);
    const __m128i to =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(c10)),
                                             _mm_cvtsi32_si128(static_cast<int32_t>(c11))),
                          zero);
    const __m128i round = _mm_set1_epi16(127);
    const __m128i rows =
        cellmix::TowardLanes(from, to, _mm_set1_epi16(static_cast<int16_t>(fx)), round);
    const __m128i both = cellmix::TowardLanes(rows, _mm_unpackhi_epi64(rows, rows),
                                              _mm_set1_epi16(static_cast<int16_t>(fy)), round);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(both, both)));
#else
    return BilerpColour(c00, c10, c01, c11, fx, fy);
#endif
  }
  const float x = static_cast<float>(fx) / 255.0f, y = static_cast<float>(fy) / 255.0f;
  const float w00 = (1.0f - x) * (1.0f - y), w10 = x * (1.0f - y);
  const float w01 = (1.0f - x) * y, w11 = x * y;
#if defined(__SSE2__)
  // Lanes blue, green, red premultiplied by the corner's alpha, and the alpha itself.
  auto lanes = [](uint32_t c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(c)), zero);
    const __m128i by = _mm_insert_epi16(_mm_set1_epi16(static_cast<int16_t>(c >> 24)), 1, 3);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_mullo_epi16(bytes, by), zero));
  };
  const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(w00), lanes(c00)),
                                                      _mm_mul_ps(_mm_set1_ps(w10), lanes(c10))),
                                           _mm_mul_ps(_mm_set1_ps(w01), lanes(c01))),
                                _mm_mul_ps(_mm_set1_ps(w11), lanes(c11)));
  const __m128 alpha = _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3));
  if (_mm_cvtss_f32(alpha) < 0.5f) return 0;
  // Colour lanes over the alpha, the alpha lane as it is; every lane is at least 0, so half
  // away from zero is half up.
  const __m128 keepAlpha = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
  const __m128 v =
      _mm_or_ps(_mm_and_ps(keepAlpha, sum), _mm_andnot_ps(keepAlpha, _mm_div_ps(sum, alpha)));
  const __m128i rounded =
      _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f)));
  const __m128i words = _mm_packs_epi32(rounded, rounded);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
  return BilerpColour(c00, c10, c01, c11, fx, fy);
#endif
}

// The head colour at a 16.16 position of the head rectangle `rect` (cells `stride` apart);
// outside it counts as no paint.
inline uint32_t HeadColourBilinear(const PaintCell* head, ptrdiff_t stride, const IRect& rect,
                                   int64_t x, int64_t y) {
  const auto ix = static_cast<int32_t>(x >> 16), iy = static_cast<int32_t>(y >> 16);
  const auto fx = static_cast<uint32_t>(x >> 8) & 255u, fy = static_cast<uint32_t>(y >> 8) & 255u;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  auto at = [&](int32_t cx, int32_t cy) -> uint32_t {
    if (cx < 0 || cy < 0 || cx >= w || cy >= h) return 0;
    return head[(rect.top + cy) * stride + rect.left + cx].colour;
  };
  return Bilerp(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
}

// HeadColourBilinear along one height: the two head rows it reads are copied once, padded with
// no paint past the rectangle's sides, so a position's four corners are plain reads. Rows of
// the same head row pair are copied only once.
class HeadRowPair {
 public:
  static constexpr int32_t kMaxWidth = 128;
  // False when the rectangle is wider than the copies hold.
  bool Fits(const IRect& rect) const { return rect.right - rect.left <= kMaxWidth; }
  void Set(const PaintCell* head, ptrdiff_t stride, const IRect& rect, int64_t y) {
    const auto iy = static_cast<int32_t>(y >> 16);
    fy_ = static_cast<uint32_t>(y >> 8) & 255u;
    width_ = rect.right - rect.left;
    if (ready_ && iy == iy_) return;
    ready_ = true;
    iy_ = iy;
    const int32_t h = rect.bottom - rect.top;
    auto copy = [&](int32_t row, uint32_t* out) {
      std::fill_n(out, width_ + 4, 0u);
      if (row < 0 || row >= h) return;
      const PaintCell* cells = head + (rect.top + row) * stride + rect.left;
      for (int32_t i = 0; i < width_; ++i) out[i + 2] = cells[i].colour;
    };
    copy(iy, top_);
    copy(iy + 1, bottom_);
  }
  uint32_t At(int64_t x) const {
    const auto ix = static_cast<int32_t>(x >> 16);
    // Every corner outside: Bilerp of four clear corners is 0.
    if (ix < -2 || ix > width_) return 0;
    const auto fx = static_cast<uint32_t>(x >> 8) & 255u;
    return Bilerp(top_[ix + 2], top_[ix + 3], bottom_[ix + 2], bottom_[ix + 3], fx, fy_);
  }
  // The copies, each two colours of no paint wider than the rectangle on both sides, and the
  // fraction down, for kernels that read many positions at once.
  const uint32_t* Top() const { return top_; }
  const uint32_t* Bottom() const { return bottom_; }
  int32_t Width() const { return width_; }
  uint32_t FractionDown() const { return fy_; }

 private:
  bool ready_ = false;
  int32_t iy_ = 0, width_ = 0;
  uint32_t fy_ = 0;
  uint32_t top_[kMaxWidth + 4] = {}, bottom_[kMaxWidth + 4] = {};
};

}  // namespace watermix
