#pragma once
// The pickup's and the deposit's step on eight cells in 256-bit lanes, shared by the kernels that
// walk one of them over a run and the one that walks both together. Compiled for AVX2 alone and
// entered only where the processor reports it.
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/brushes/WaterColourWide.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KV_WATER_WIDE 1
#define KV_WIDE [[gnu::target("avx2")]]
#define KV_WIDE_INLINE [[gnu::always_inline, gnu::target("avx2")]] inline

namespace waterwide::lanes {

KV_WIDE_INLINE __m256i LoadQuad(const PaintCell* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight cells from two vectors of four: the colours and the words above them, both in the
// order 0, 1, 4, 5, 2, 3, 6, 7, which the 32-bit unpacks put back.
KV_WIDE_INLINE __m256i Colours(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
KV_WIDE_INLINE __m256i Words(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

KV_WIDE_INLINE __m256 ChannelLanes(__m256i colours, int shift) {
  return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srl_epi32(colours, _mm_cvtsi32_si128(shift)),
                                             _mm256_set1_epi32(255)));
}

// A channel held to a byte: half up, 0 for NaN and below.
KV_WIDE_INLINE __m256i ByteLanes(__m256 v) {
  const __m256i rounded = _mm256_cvttps_epi32(
      _mm256_min_ps(_mm256_add_ps(v, _mm256_set1_ps(0.5f)), _mm256_set1_ps(255.0f)));
  return _mm256_and_si256(rounded,
                          _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

KV_WIDE_INLINE __m256 LumaOf(__m256 r, __m256 g, __m256 b) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.299f), r),
                                     _mm256_mul_ps(_mm256_set1_ps(0.587f), g)),
                       _mm256_mul_ps(_mm256_set1_ps(0.114f), b));
}
KV_WIDE_INLINE __m256 BlueDifferenceOf(__m256 r, __m256 g, __m256 b) {
  return _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), b),
                                     _mm256_mul_ps(_mm256_set1_ps(0.16874f), r)),
                       _mm256_mul_ps(_mm256_set1_ps(0.33126f), g));
}
KV_WIDE_INLINE __m256 RedDifferenceOf(__m256 r, __m256 g, __m256 b) {
  return _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), r),
                                     _mm256_mul_ps(_mm256_set1_ps(0.41869f), g)),
                       _mm256_mul_ps(_mm256_set1_ps(0.08131f), b));
}
KV_WIDE_INLINE __m256 Lerp(__m256 from, __m256 to, __m256 p, __m256 q) {
  return _mm256_add_ps(_mm256_mul_ps(from, q), _mm256_mul_ps(to, p));
}

// Opaque b's share p of a and b in YCbCr, eight colours at a time, each lane the four-lane
// form's steps in its order.
KV_WIDE_INLINE __m256i YCbCrLerpOpaque8(__m256i a, __m256i b, __m256 p) {
  const __m256 ar = ChannelLanes(a, 16), ag = ChannelLanes(a, 8), ab = ChannelLanes(a, 0);
  const __m256 br = ChannelLanes(b, 16), bg = ChannelLanes(b, 8), bb = ChannelLanes(b, 0);
  const __m256 q = _mm256_sub_ps(_mm256_set1_ps(1.0f), p);
  const __m256 ly = Lerp(LumaOf(ar, ag, ab), LumaOf(br, bg, bb), p, q);
  const __m256 lcb = Lerp(BlueDifferenceOf(ar, ag, ab), BlueDifferenceOf(br, bg, bb), p, q);
  const __m256 lcr = Lerp(RedDifferenceOf(ar, ag, ab), RedDifferenceOf(br, bg, bb), p, q);
  const __m256 red = _mm256_add_ps(ly, _mm256_mul_ps(_mm256_set1_ps(1.402f), lcr));
  const __m256 green =
      _mm256_sub_ps(_mm256_sub_ps(ly, _mm256_mul_ps(_mm256_set1_ps(0.344133f), lcb)),
                    _mm256_mul_ps(_mm256_set1_ps(0.71414f), lcr));
  const __m256 blue = _mm256_add_ps(ly, _mm256_mul_ps(_mm256_set1_ps(1.772f), lcb));
  return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)),
                                         _mm256_slli_epi32(ByteLanes(red), 16)),
                         _mm256_or_si256(_mm256_slli_epi32(ByteLanes(green), 8), ByteLanes(blue)));
}

// x moved toward y by w / 256 on 16-bit lanes, the rounding on x's side.
KV_WIDE_INLINE __m256i TowardLanes(__m256i x, __m256i y, __m256i w) {
  const __m256i diff = _mm256_sub_epi16(y, x);
  const __m256i down = _mm256_srai_epi16(diff, 15);
  const __m256i size = _mm256_sub_epi16(_mm256_xor_si256(diff, down), down);
  const __m256i step = _mm256_srli_epi16(_mm256_mullo_epi16(size, w), 8);
  return _mm256_add_epi16(x, _mm256_sub_epi16(_mm256_xor_si256(step, down), down));
}

KV_WIDE_INLINE __m256i Select(__m256i mask, __m256i a, __m256i b) {
  return _mm256_blendv_epi8(b, a, mask);
}

// All lanes of the first `left` cells, in the cells' lane order.
KV_WIDE_INLINE __m256i Within(int32_t left) {
  return _mm256_permutevar8x32_epi32(
      _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
      _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

// Eight 32-bit values read in the cells' lane order.
KV_WIDE_INLINE __m256i InCellOrder(__m256i v) {
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

// cellmix::Saturate on eight lanes: 0 unless v > 0, else v + 0.5 truncated, held to the limit.
KV_WIDE_INLINE __m256i SaturateLanes(__m256 v, float limit) {
  const __m256 r = _mm256_add_ps(v, _mm256_set1_ps(0.5f));
  const __m256 top = _mm256_cmp_ps(r, _mm256_set1_ps(limit), _CMP_GE_OS);
  const __m256i t = _mm256_cvttps_epi32(_mm256_andnot_ps(top, r));
  const __m256i kept =
      Select(_mm256_castps_si256(top), _mm256_set1_epi32(static_cast<int32_t>(limit)), t);
  return _mm256_and_si256(kept,
                          _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OS)));
}

// cellmix::TowardRounded on 32-bit lanes of values below 2^16 (bytes too) and weights to 256.
KV_WIDE_INLINE __m256i TowardRounded32(__m256i x, __m256i y, __m256i w) {
  const __m256i diff = _mm256_sub_epi32(y, x);
  const __m256i down = _mm256_srai_epi32(diff, 31);
  const __m256i step = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(diff), w), _mm256_set1_epi32(127)), 8);
  return _mm256_add_epi32(x, _mm256_sub_epi32(_mm256_xor_si256(step, down), down));
}

KV_WIDE_INLINE __m256 SelectPs(__m256 mask, __m256 a, __m256 b) {
  return _mm256_blendv_ps(b, a, mask);
}

// A pickup's terms in lanes, set once a run.
struct PickTerms {
  __m256i u0, metal, target, w;
  __m256 ar;
  uint32_t tintTarget;
  bool tintWhole, flat;
};

KV_WIDE_INLINE PickTerms PickTermsOf(const PickShared& s) {
  const __m256i zero = _mm256_setzero_si256();
  const auto tw = static_cast<int16_t>(s.tintW256);
  // The alpha lanes move by nothing: the mix keeps its own alpha.
  return {_mm256_set1_epi32(s.u0),
          _mm256_set1_epi32(s.metal),
          _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int32_t>(s.tintTarget)), zero),
          _mm256_setr_epi16(tw, tw, tw, 0, tw, tw, tw, 0, tw, tw, tw, 0, tw, tw, tw, 0),
          _mm256_set1_ps(s.ar),
          s.tintTarget,
          s.tintWhole,
          s.flat};
}

// Eight mask values in the cells' lane order.
KV_WIDE_INLINE __m256i MaskLanes(const uint16_t* mask) {
  return InCellOrder(
      _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask))));
}

// The reach (m u0) >> 16 of mask values m; m u0 stays below 2^32.
KV_WIDE_INLINE __m256i ReachLanes(__m256i m, __m256i u0) {
  return _mm256_srli_epi32(_mm256_mullo_epi32(m, u0), 16);
}

// The lanes of `within` that pick: paint to take, wet, under a head cell not yet picked into,
// with a reach u above 0 (u unread when flat).
KV_WIDE_INLINE __m256i PickTake(__m256i pc, __m256i pw, __m256i hw, __m256i u, __m256i within,
                                bool flat) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wetBit = _mm256_set1_epi32(0x00010000), surface = _mm256_set1_epi32(0x00FF0000);
  __m256i take = _mm256_andnot_si256(
      _mm256_cmpeq_epi32(_mm256_srli_epi32(pc, 24), zero),
      _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(pw, wetBit), zero),
                          _mm256_cmpeq_epi32(_mm256_and_si256(hw, surface), zero)));
  take = _mm256_and_si256(take, within);
  return flat ? take : _mm256_andnot_si256(_mm256_cmpeq_epi32(u, zero), take);
}

// The picks of the `take` lanes into head colours *hc and words *hw from canvas colours pc and
// words pw at reaches u (65536 when flat).
KV_WIDE_INLINE void PickLanes(const PickTerms& t, __m256i pc, __m256i pw, __m256i u, __m256i take,
                              __m256i* hc, __m256i* hw) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i byte = _mm256_set1_epi32(255), rgb = _mm256_set1_epi32(0xFFFFFF);
  const __m256i wetBit = _mm256_set1_epi32(0x00010000), amount = _mm256_set1_epi32(0xFFFF);
  const __m256i a = _mm256_srli_epi32(pc, 24);
  const __m256i under = _mm256_or_si256(*hc, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
  // 2a / 3 for 2a below 2^16: (2a 43691) >> 17.
  const __m256i third =
      _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_add_epi32(a, a), _mm256_set1_epi32(43691)), 17);
  const __m256i over = _mm256_or_si256(_mm256_and_si256(pc, rgb), _mm256_slli_epi32(third, 24));
  __m256i mixed;
  if (t.tintWhole) {
    mixed = _mm256_set1_epi32(static_cast<int32_t>(t.tintTarget));
  } else {
    const __m256 p = _mm256_div_ps(_mm256_cvtepi32_ps(third), _mm256_set1_ps(255.0f));
    const __m256i opaque = _mm256_cmpeq_epi32(third, byte);
    const __m256i clear = _mm256_cmpeq_epi32(third, zero);
    const __m256i c = Select(opaque, over, Select(clear, under, YCbCrLerpOpaque8(under, over, p)));
    mixed = _mm256_packus_epi16(TowardLanes(_mm256_unpacklo_epi8(c, zero), t.target, t.w),
                                TowardLanes(_mm256_unpackhi_epi8(c, zero), t.target, t.w));
  }
  // The head's alpha moved toward the paint's by the strength, its step rounded toward the
  // start; a step past the ends is held as the unsigned minimum holds it.
  const __m256i strength = _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(u), t.ar), _mm256_set1_ps(0.5f)));
  const __m256i ha = _mm256_srli_epi32(*hc, 24);
  const __m256i d = _mm256_sub_epi32(a, ha);
  const __m256i down = _mm256_cmpgt_epi32(zero, d);
  const __m256i step = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(d), strength), _mm256_set1_epi32(127)),
      8);
  const __m256i moved = _mm256_add_epi32(ha, _mm256_sub_epi32(_mm256_xor_si256(step, down), down));
  const __m256i colour = _mm256_or_si256(_mm256_and_si256(mixed, rgb),
                                         _mm256_slli_epi32(_mm256_min_epu32(moved, byte), 24));
  // The metallic mean by alpha: below 2^17 over at most 510, where the float quotient's floor
  // is the integer one.
  const __m256i hm = _mm256_srli_epi32(*hw, 24), pm = _mm256_srli_epi32(pw, 24);
  const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(hm, ha), _mm256_mullo_epi32(pm, a));
  const __m256i mean = _mm256_cvttps_epi32(
      _mm256_div_ps(_mm256_cvtepi32_ps(sum), _mm256_cvtepi32_ps(_mm256_add_epi32(ha, a))));
  const __m256i metallic =
      _mm256_add_epi32(mean, _mm256_srai_epi32(_mm256_sub_epi32(t.metal, mean), 5));
  const __m256i word = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(*hw, amount), wetBit),
                                       _mm256_slli_epi32(metallic, 24));
  *hc = Select(take, colour, *hc);
  *hw = Select(take, word, *hw);
}

// A deposit row's terms in lanes, set once a run.
struct DepositTerms {
  __m256 radius, inner2, halfRadius, we, de, dy2;
  __m256i u0, g0, gR, g1;
  bool flat, grain;
};

KV_WIDE_INLINE DepositTerms DepositTermsOf(const DepositShared& s) {
  return {_mm256_set1_ps(s.radius),
          _mm256_set1_ps(s.inner2),
          _mm256_set1_ps(s.radius / 2.0f),
          _mm256_set1_ps(s.we),
          _mm256_set1_ps(s.de),
          _mm256_set1_ps(s.dy2),
          _mm256_set1_epi32(s.u0),
          _mm256_set1_epi32(s.g0),
          _mm256_set1_epi32(s.gR),
          _mm256_set1_epi32(
              static_cast<int32_t>(static_cast<uint32_t>(s.g0) + static_cast<uint32_t>(s.gR))),
          s.flat,
          s.grain};
}

// The lanes of `take` whose level reaches past half, from reaches u less the grain (eight values
// as they lie in memory, unread unless the terms say so), and the level's numerator over 65535
// in *level.
KV_WIDE_INLINE __m256i DepositTake(const DepositTerms& t, __m256i u, __m256i grain, __m256i take,
                                   __m256* level) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i halfReach = _mm256_set1_epi32(32767);
  __m256i g = zero;
  if (t.grain) {
    const __m256i v = InCellOrder(grain);
    // clamp(v - g0, 0, gR) without leaving 32 bits: 0 to g0, gR from g0 + gR on.
    g = _mm256_and_si256(_mm256_cmpgt_epi32(v, t.g0),
                         Select(_mm256_cmpgt_epi32(t.g1, v), _mm256_sub_epi32(v, t.g0), t.gR));
  }
  const __m256i left = _mm256_sub_epi32(u, g);
  *level = _mm256_cvtepi32_ps(left);
  return _mm256_and_si256(take, _mm256_and_si256(_mm256_cmpgt_epi32(u, halfReach),
                                                 _mm256_cmpgt_epi32(left, halfReach)));
}

// The deposit of the `take` lanes at levels (numerators over 65535) and squared distances across
// dx2 (as they lie in memory), of head colours hc and metallics h7 into canvas colours dColour and
// words dWord: the cells as they come out in *outColour and *outWord, and the bits, in cell order,
// of those laid (none where every cell already holds what would be laid, the outputs then unset).
KV_WIDE_INLINE int DepositLanes(const DepositTerms& t, __m256 level, __m256i take, __m256 dx2,
                                __m256i hc, __m256i h7, __m256i dColour, __m256i dWord,
                                __m256i* outColour, __m256i* outWord) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f),
               zeroPs = _mm256_setzero_ps();
  const __m256 by = _mm256_set1_ps(255.0f);
  const __m256i rgb = _mm256_set1_epi32(0xFFFFFF), byte = _mm256_set1_epi32(255);
  const __m256i wetBit = _mm256_set1_epi32(0x00010000);
  level = _mm256_div_ps(level, _mm256_set1_ps(65535.0f));
  const __m256 d2 =
      _mm256_castsi256_ps(InCellOrder(_mm256_castps_si256(_mm256_add_ps(dx2, t.dy2))));

  // The ramp: falloff, cover and edge.
  const __m256 reach = _mm256_div_ps(
      _mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_sub_ps(_mm256_sqrt_ps(d2), t.halfRadius)),
      t.radius);
  const __m256 falloff = SelectPs(_mm256_cmp_ps(d2, t.inner2, _CMP_LE_OS), one,
                                  _mm256_sub_ps(one, _mm256_min_ps(reach, one)));
  const __m256 eh =
      _mm256_mul_ps(_mm256_sub_ps(half, _mm256_mul_ps(_mm256_set1_ps(0.38f), falloff)), half);
  const __m256 t1 = _mm256_add_ps(half, eh);
  const __m256 rest = _mm256_sub_ps(one, t1);
  const __m256 t2 = _mm256_add_ps(t1, _mm256_mul_ps(rest, t.we));
  const __m256 outer = _mm256_cmp_ps(level, t1, _CMP_LT_OS);
  const __m256 rim = _mm256_andnot_ps(outer, _mm256_cmp_ps(level, t2, _CMP_LT_OS));
  const __m256 outerCover = _mm256_div_ps(_mm256_sub_ps(level, half), eh);
  const __m256 rimEdge = _mm256_mul_ps(
      t.de, _mm256_sub_ps(one, _mm256_div_ps(_mm256_sub_ps(level, t1), _mm256_mul_ps(rest, t.we))));
  const __m256 cover = SelectPs(outer, outerCover, one);
  const __m256 edge = _mm256_or_ps(_mm256_and_ps(outer, _mm256_mul_ps(outerCover, t.de)),
                                   _mm256_and_ps(rim, rimEdge));

  // What would be laid: the head's colour at the ramp's alpha, its metallic as surface and
  // metallic.
  const __m256 w = _mm256_mul_ps(cover, falloff), g2 = _mm256_mul_ps(falloff, falloff);
  const __m256i headAlpha = _mm256_srli_epi32(hc, 24);
  const __m256 ha = _mm256_cvtepi32_ps(headAlpha);
  const __m256 x = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(ha, cover), g2),
                                 _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(by, edge), g2), g2));
  // paint::Round held to [ha, 255], as the four-cell form holds it.
  const __m256 held = _mm256_min_ps(x, _mm256_set1_ps(256.0f));
  const __m256 signedHalf = _mm256_or_ps(half, _mm256_and_ps(held, _mm256_set1_ps(-0.0f)));
  __m256i rounded = _mm256_cvttps_epi32(_mm256_add_ps(held, signedHalf));
  rounded = _mm256_and_si256(rounded, _mm256_castps_si256(_mm256_cmp_ps(x, x, _CMP_ORD_Q)));
  rounded = _mm256_min_epi32(rounded, byte);
  const __m256i alphaS = _mm256_max_epi32(headAlpha, rounded);
  const __m256i sColour = _mm256_or_si256(_mm256_and_si256(hc, rgb), _mm256_slli_epi32(alphaS, 24));
  const __m256i sWord = _mm256_or_si256(_mm256_slli_epi32(h7, 16), _mm256_slli_epi32(h7, 24));

  // A cell that already holds it is left, and not laid.
  const __m256i same =
      _mm256_and_si256(_mm256_cmpeq_epi32(dColour, sColour), _mm256_cmpeq_epi32(dWord, sWord));
  const __m256i laid = _mm256_andnot_si256(same, take);
  const int laidBits = _mm256_movemask_ps(_mm256_castsi256_ps(InCellOrder(laid)));
  if (laidBits == 0) return 0;

  // The mix weight w * w held to [0, 1], NaN to 0, and its shares.
  const __m256 ww = _mm256_mul_ps(w, w);
  const __m256 wc = _mm256_and_ps(_mm256_cmp_ps(ww, ww, _CMP_ORD_Q),
                                  _mm256_min_ps(_mm256_max_ps(ww, zeroPs), one));
  const __m256i w256 = SaturateLanes(_mm256_mul_ps(wc, _mm256_set1_ps(256.0f)), 256.0f);
  const __m256i alphaD = _mm256_srli_epi32(dColour, 24);
  const __m256 fD = _mm256_cvtepi32_ps(alphaD), fS = _mm256_cvtepi32_ps(alphaS);
  const __m256 aD = _mm256_div_ps(fD, by), aS = _mm256_div_ps(fS, by);
  const __m256 mAlpha = _mm256_add_ps(aD, _mm256_mul_ps(_mm256_sub_ps(aS, aD), wc));
  const __m256 k = _mm256_sub_ps(
      _mm256_div_ps(
          _mm256_add_ps(
              _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), aS), aD), wc), aD),
          mAlpha),
      one);
  const __m256i share = SaturateLanes(_mm256_mul_ps(k, _mm256_set1_ps(256.0f)), 256.0f);
  const __m256i alpha = SaturateLanes(_mm256_mul_ps(mAlpha, by), 255.0f);
  // Colours: each channel toward the paint's by the cell's share, four lanes a cell.
  const __m256i share16 = _mm256_packs_epi32(share, share);
  const __m256i pairs = _mm256_unpacklo_epi16(share16, share16);
  const __m256i mixedRgb = _mm256_packus_epi16(
      TowardLanes(_mm256_unpacklo_epi8(dColour, zero), _mm256_unpacklo_epi8(sColour, zero),
                  _mm256_unpacklo_epi32(pairs, pairs)),
      TowardLanes(_mm256_unpackhi_epi8(dColour, zero), _mm256_unpackhi_epi8(sColour, zero),
                  _mm256_unpackhi_epi32(pairs, pairs)));
  __m256i colour = _mm256_or_si256(_mm256_and_si256(mixedRgb, rgb), _mm256_slli_epi32(alpha, 24));
  // An empty cell takes the paint's colour at its weighted alpha; clear paint thins the cell.
  const __m256i emptyD = _mm256_cmpeq_epi32(alphaD, zero);
  const __m256i clearS = _mm256_cmpeq_epi32(alphaS, zero);
  const __m256i intoEmpty = _mm256_andnot_si256(
      clearS, _mm256_or_si256(_mm256_and_si256(sColour, rgb),
                              _mm256_slli_epi32(SaturateLanes(_mm256_mul_ps(fS, wc), 255.0f), 24)));
  const __m256i thinned = _mm256_or_si256(
      _mm256_and_si256(dColour, rgb),
      _mm256_slli_epi32(SaturateLanes(_mm256_mul_ps(fD, _mm256_sub_ps(one, wc)), 255.0f), 24));
  colour = Select(emptyD, intoEmpty, Select(clearS, thinned, colour));
  // Amount toward none, surface (without its wet bit) and metallic toward the paint's.
  const __m256i amount = _mm256_and_si256(dWord, _mm256_set1_epi32(0xFFFF));
  const __m256i surface = _mm256_and_si256(_mm256_srli_epi32(dWord, 16), byte);
  const __m256i metallic = _mm256_srli_epi32(dWord, 24);
  const __m256i bits = _mm256_set1_epi32(254);
  const __m256i newAmount = TowardRounded32(amount, zero, w256);
  const __m256i newSurface = _mm256_and_si256(
      TowardRounded32(_mm256_and_si256(surface, bits), _mm256_and_si256(h7, bits), w256), bits);
  const __m256i newMetallic = TowardRounded32(metallic, h7, w256);
  __m256i word = _mm256_or_si256(_mm256_or_si256(newAmount, _mm256_slli_epi32(newSurface, 16)),
                                 _mm256_slli_epi32(newMetallic, 24));
  // A whole weight lays the paint itself; none leaves the cell. Either way it comes out wet.
  const __m256i whole = _mm256_castps_si256(_mm256_cmp_ps(wc, one, _CMP_EQ_OQ));
  const __m256i none = _mm256_castps_si256(_mm256_cmp_ps(ww, zeroPs, _CMP_EQ_OQ));
  colour = Select(whole, sColour, Select(none, dColour, colour));
  word = Select(whole, sWord, Select(none, dWord, word));
  word = _mm256_or_si256(word, wetBit);
  *outColour = Select(laid, colour, dColour);
  *outWord = Select(laid, word, dWord);
  return laidBits;
}

// The first `left` of eight 32-bit values, in memory order.
KV_WIDE_INLINE __m256i FirstOf(int32_t left) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight grain values from `grain` when the terms read it.
KV_WIDE_INLINE __m256i GrainLanes(const DepositTerms& t, const int32_t* grain) {
  return t.grain ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grain))
                 : _mm256_setzero_si256();
}

// Eight cells back from their colours and words in the lanes' order.
KV_WIDE_INLINE void StoreCells(PaintCell* p, __m256i colour, __m256i word) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_unpacklo_epi32(colour, word));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4), _mm256_unpackhi_epi32(colour, word));
}

}  // namespace waterwide::lanes

#endif
