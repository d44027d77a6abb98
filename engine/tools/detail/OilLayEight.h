/*
 * Lays sampled paint on eight neighbouring cells in one pass, refusing before its first store if a
 * lane falls outside the usual ranges. Colours and thicknesses are split into fields, worked out
 * as whole lanes and woven back into cells; colours that need a real mix are left to the caller
 * through the returned bits and `group`. FinishGroup must then run on the first four cells before
 * the last four, because lane 4 may repeat a mix made in the first half. The lanes are built for
 * AVX2 whatever the build's baseline, so HasAvx2 has to be true before LayEight is called.
 */
#pragma once
// The oil brush's four-cell lay, eight lanes wide with AVX2. Included by the oil brush's dabs
// alone, after the four-cell lay: the unnamed namespace keeps it that file's own.
#include <cstdint>

#include "engine/tools/detail/OilLayFour.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// The processor is asked once, at the first call, and the answer is kept. Without AVX2 the
// instructions below would fault.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The attribute lets the intrinsics compile in a build without AVX2. Helpers forced inline need a
// caller with the same target, so they can be used from LayEight but not from plain code.
#define KV_LAY8 [[gnu::target("avx2"), gnu::always_inline]] inline

// The four-lane steps above, eight lanes wide: the 256-bit packs, unpacks and 64-bit products
// work within each 128-bit half, so every lane keeps its place as in the four-lane forms.

KV_LAY8 __m256i Select8(__m256i mask, __m256i yes, __m256i no) {
  // Works bit by bit, so a lane of `mask` must be all ones or all zeros; a partial mask would
  // blend the bits of both values.
  return _mm256_or_si256(_mm256_and_si256(mask, yes), _mm256_andnot_si256(mask, no));
}

// For example, -5 becomes -32773, saturates to -32768 and flips to 0; 70000 becomes 37232,
// saturates to 32767 and flips to 65535; 100 comes back as 100.
KV_LAY8 __m256i ClampU16x8(__m256i v) {
  // The second operand is filler: the unpack below reads the low four words of each half, which
  // come from the first.
  const __m256i packed = _mm256_packs_epi32(_mm256_sub_epi32(v, _mm256_set1_epi32(32768)), v);
  return _mm256_unpacklo_epi16(_mm256_xor_si256(packed, _mm256_set1_epi16(-32768)),
                               _mm256_setzero_si256());
}

KV_LAY8 __m256i ByNineteenHundred8(__m256i p) {
  const __m256i magic = _mm256_set1_epi32(static_cast<int32_t>(2314761322u));
  // The 64-bit multiply reads even lanes alone, so odd lanes are shifted down for a second product
  // and back up after it. At p = 1900 the product is 2^42 + 696 and gives 1; at 1899 it stays
  // below 2^42 and gives 0.
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(p, magic), 42);
  const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(p, 32), magic), 42);
  return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
}

// Steps by the size of the difference and restores its sign afterwards, so rising and falling
// round alike: from 200 toward 100 at weight 128, (100 x 128 + 127) >> 8 = 50 gives 150, and from
// 100 toward 200 also gives 150.
KV_LAY8 __m256i TowardValueMetallic8(__m256i x, __m256i y, __m256i w) {
  const __m256i diff = _mm256_sub_epi16(y, x);
  const __m256i down = _mm256_srai_epi16(diff, 15);
  const __m256i size = _mm256_sub_epi16(_mm256_xor_si256(diff, down), down);
  const __m256i step = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(size, _mm256_or_si256(w, _mm256_slli_epi32(w, 16))),
                       _mm256_set1_epi16(127)),
      8);
  return _mm256_add_epi16(x, _mm256_sub_epi16(_mm256_xor_si256(step, down), down));
}

// Even words of eight pairs in order: the in-lane shuffle leaves the pairs of 64-bit halves
// crossed.
KV_LAY8 __m256 EvenWords8(__m256 lo, __m256 hi) {
  // The shuffle yields words 0 2 8 10 | 4 6 12 14; swapping the middle 64-bit pairs gives 0 2 4 6
  // 8 10 12 14. The float and double types merely carry the bits, with no arithmetic on them.
  return _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
                            _MM_SHUFFLE(3, 1, 2, 0)));
}
KV_LAY8 __m256 OddWords8(__m256 lo, __m256 hi) {
  return _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))),
                            _MM_SHUFFLE(3, 1, 2, 0)));
}

// Eight cells' colours and words back in cell order.
KV_LAY8 void StoreEight(__m256i* io, __m256i colour, __m256i word) {
  // Within halves the unpacks give cells 0 1 | 4 5 and 2 3 | 6 7, so the two low halves joined are
  // cells 0-3 and the two high halves cells 4-7.
  const __m256i lo = _mm256_unpacklo_epi32(colour, word);
  const __m256i hi = _mm256_unpackhi_epi32(colour, word);
  _mm256_storeu_si256(io, _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(io + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
}

// The value to the low half of each lane and the metallic to the high one.
KV_LAY8 __m256i SpreadValueMetallic(__m256i packed, __m256i value, __m256i metal) {
  // Each 8-bit field gets 16 bits of room, which the signed difference and the product with the
  // weight need. The value's mask drops bit 16 of the word, so that bit never enters the blend.
  return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(packed, 16), value),
                         _mm256_and_si256(_mm256_srli_epi32(packed, 8), metal));
}

// Two LayFour in turn in one pass of eight lanes, the same cells and result bits: bits 0-11
// are the first four lanes' as LayFour gives them, 12-23 the last four's, and bit 24 sets lane
// 4's colour to `last.mixed` once the first four are finished (the mix it repeats is only known
// then). Lane 4 compares with the last lane of the first four that can be repeated, or with
// `last` where none can, as the second LayFour would. A negative result leaves the cells as they
// were; its complement's bit 0 is set where LayFour would refuse the first four too, bit 1 where
// it would refuse the last four (a half with neither known goes to LayFour).
template <typename Group>
[[gnu::target("avx2")]] inline int32_t LayEight(const LayLanes& l, PaintCell* cells,
                                                const PaintCell* paint, const float* s,
                                                const float* alongAcross, const int32_t* coverage,
                                                const int32_t* grain, const LastMix& last,
                                                Group* group) {
  const paint::StartLanes& sl = l.starts;
  const __m256 half = _mm256_set1_ps(0.5f), top16 = _mm256_set1_ps(65536.0f);
  const __m256 p0 = _mm256_loadu_ps(reinterpret_cast<const float*>(paint));
  const __m256 p1 = _mm256_loadu_ps(reinterpret_cast<const float*>(paint + 4));
  const __m256 u = EvenWords8(_mm256_loadu_ps(alongAcross), _mm256_loadu_ps(alongAcross + 8));
  const __m256i pColour = _mm256_castps_si256(EvenWords8(p0, p1));
  const __m256i pWord = _mm256_castps_si256(OddWords8(p0, p1));
  const __m256i top = _mm256_set1_epi32(65535);
  const __m256 alpha = _mm256_cvtepi32_ps(_mm256_srli_epi32(pColour, 24));
  const __m256 cover =
      _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(coverage)));
  // The share is still scaled by 256 here, which is why its limit below is 65536 and not 256.
  const __m256 laid = _mm256_mul_ps(_mm256_mul_ps(alpha, cover), _mm256_loadu_ps(s));
  const __m256 laidR = _mm256_add_ps(laid, half);
  const __m256 thickR =
      _mm256_add_ps(_mm256_mul_ps(_mm256_broadcastss_ps(sl.thick),
                                  _mm256_cvtepi32_ps(_mm256_and_si256(pWord, top))),
                    half);
  const __m256i g0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grain));
  const __m256 zeroPs = _mm256_setzero_ps();
  // Ordered comparisons are false for NaN, so a lane with a NaN share, thickness or place is
  // refused before it reaches an integer conversion.
  __m256 usual = _mm256_and_ps(_mm256_cmp_ps(laid, zeroPs, _CMP_GE_OQ),
                               _mm256_cmp_ps(laidR, top16, _CMP_LT_OQ));
  usual =
      _mm256_and_ps(usual, _mm256_and_ps(_mm256_cmp_ps(thickR, _mm256_set1_ps(33.0f), _CMP_GE_OQ),
                                         _mm256_cmp_ps(thickR, top16, _CMP_LT_OQ)));
  usual = _mm256_and_ps(usual, _mm256_and_ps(_mm256_cmp_ps(u, zeroPs, _CMP_GE_OQ),
                                             _mm256_cmp_ps(u, _mm256_set1_ps(1.0f), _CMP_LE_OQ)));
  const __m256i grainNear = _mm256_and_si256(_mm256_cmpgt_epi32(g0, _mm256_set1_epi32(-(1 << 24))),
                                             _mm256_cmpgt_epi32(_mm256_set1_epi32(1 << 24), g0));
  // With lane 4 alone out of range `fit` is 0xEF: the low half is whole, the high half is not, and
  // the result is ~2 = -3. The complement is negative even for a single bit, so it cannot be taken
  // for a lay.
  if (const int32_t fit = _mm256_movemask_ps(_mm256_and_ps(usual, _mm256_castsi256_ps(grainNear)));
      fit != 255) {
    return ~(((fit & 15) != 15 ? 1 : 0) | ((fit >> 4) != 15 ? 2 : 0));
  }

  const __m256i a = _mm256_srai_epi32(_mm256_cvttps_epi32(laidR), 8);
  // An ease u x u x (3 - 2u) in 256ths: u = 0.25 gives 40 and u = 0.5 gives 128. The
  // multiplications keep LayFour's order, since another order could round differently and part the
  // two forms.
  const __m256 weight = _mm256_mul_ps(
      _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_add_ps(u, u)), u), u),
      _mm256_set1_ps(256.0f));
  const __m256 su = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_add_ps(weight, half)));
  const __m256 bias = _mm256_set1_ps(127.0f);
  // The broadcasts read the lowest lane of each start vector, so agreement with LayFour rests on
  // its four lanes being equal. A size of 10 at weight 128 gives (1280 + 127) >> 8 = 5, added to
  // or taken from the base by the sign lanes below.
  const __m256i m0 = _mm256_srli_epi32(
      _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcastss_ps(sl.size0), su), bias)),
      8);
  const __m256i m1 = _mm256_srli_epi32(
      _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcastss_ps(sl.size1), su), bias)),
      8);
  const __m256i sign0 = _mm256_broadcastd_epi32(sl.sign0);
  const __m256i sign1 = _mm256_broadcastd_epi32(sl.sign1);
  const __m256i glo = _mm256_add_epi32(_mm256_broadcastd_epi32(sl.base0),
                                       _mm256_sub_epi32(_mm256_xor_si256(m0, sign0), sign0));
  const __m256i ghi = _mm256_add_epi32(_mm256_broadcastd_epi32(sl.base1),
                                       _mm256_sub_epi32(_mm256_xor_si256(m1, sign1), sign1));
  const __m256i amountA = _mm256_cvttps_epi32(thickR);

  auto* io = reinterpret_cast<__m256i*>(cells);
  const __m256 c0 = _mm256_castsi256_ps(_mm256_loadu_si256(io));
  const __m256 c1 = _mm256_castsi256_ps(_mm256_loadu_si256(io + 1));
  const __m256i colour = _mm256_castps_si256(EvenWords8(c0, c1));
  const __m256i word = _mm256_castps_si256(OddWords8(c0, c1));
  const __m256i wetBit = _mm256_set1_epi32(kPaintCellWet << 16);
  const __m256i wet =
      l.dry ? _mm256_setzero_si256() : _mm256_cmpeq_epi32(_mm256_and_si256(word, wetBit), wetBit);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i amount = _mm256_and_si256(word, top);

  // The low end is applied last so that it wins in an empty window: with ends 10 and 4, any grain
  // becomes 10.
  __m256i g = Select8(_mm256_cmpgt_epi32(g0, ghi), ghi, g0);
  g = Select8(_mm256_cmpgt_epi32(glo, g), glo, g);
  g = _mm256_add_epi32(g, _mm256_andnot_si256(wet, _mm256_srli_epi32(amount, 1)));

  const __m256i laidA =
      _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(amountA), _mm256_cvtepi32_ps(a)));
  // The grain's height above the window's low end is taken off the laid amount: 1000 units at
  // share 128 give 128000 / 1900 = 67, less a height of 20 leaves 47, and a height of 80 leaves 0.
  const __m256i target =
      ClampU16x8(_mm256_add_epi32(_mm256_sub_epi32(ByNineteenHundred8(laidA), g), glo));
  // A wet cell moves toward the target, while any other gains a part of it on top. With target 47,
  // share 128 and 100 units there, a wet cell steps by (-53 x 129) >> 8 = -27 to 73, and a dry one
  // by (47 x 129) >> 8 = 23 to 123.
  const __m256i towards = _mm256_sub_epi32(target, _mm256_and_si256(wet, amount));
  const __m256i step =
      _mm256_srai_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(
                            _mm256_cvtepi32_ps(towards),
                            _mm256_cvtepi32_ps(_mm256_add_epi32(a, _mm256_set1_epi32(1))))),
                        8);
  const __m256i thickness = ClampU16x8(_mm256_add_epi32(amount, step));
  if (l.stains) {
    // This refusal also comes before any store, so the halves can still be laid again from
    // unchanged cells.
    if (const int32_t bare =
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(thickness, zero)));
        bare != 0) {
      return ~(((bare & 15) != 0 ? 1 : 0) | ((bare >> 4) != 0 ? 2 : 0));
    }
  }

  __m256i rest = _mm256_andnot_si256(top, word);
  rest = l.dry ? _mm256_andnot_si256(wetBit, rest) : _mm256_or_si256(rest, wetBit);

  // A lane with share 0 keeps its colour, but its thickness and wet mark still change through
  // `rest` and `thickness`.
  const __m256i some = _mm256_cmpgt_epi32(a, zero);
  const __m256i copy = _mm256_and_si256(
      some, _mm256_or_si256(_mm256_cmpeq_epi32(a, _mm256_set1_epi32(255)),
                            _mm256_cmpeq_epi32(_mm256_srli_epi32(colour, 24), zero)));
  const __m256i rgb = _mm256_set1_epi32(0xFFFFFF);
  const __m256i laidColour =
      _mm256_or_si256(_mm256_and_si256(pColour, rgb), _mm256_slli_epi32(a, 24));
  const __m256i laidRest =
      _mm256_or_si256(_mm256_and_si256(pWord, _mm256_set1_epi32(static_cast<int32_t>(0xFFFE0000u))),
                      _mm256_and_si256(rest, wetBit));
  __m256i outColour = Select8(copy, laidColour, colour);
  __m256i out = _mm256_or_si256(Select8(copy, laidRest, rest), thickness);
  const __m256i mixes = _mm256_andnot_si256(copy, some);
  // `group` is left unwritten here; the result 0 names no lane, so nothing should be read from it.
  if (_mm256_testz_si256(mixes, mixes)) {
    StoreEight(io, outColour, out);
    return 0;
  }
  const __m256i sameRgb =
      _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_xor_si256(colour, laidColour), rgb), zero);
  const __m256i memoable = _mm256_andnot_si256(
      sameRgb, _mm256_and_si256(mixes, _mm256_cmpeq_epi32(_mm256_srli_epi32(colour, 24),
                                                          _mm256_set1_epi32(255))));
  const int32_t memo = _mm256_movemask_ps(_mm256_castsi256_ps(memoable));
  // Each lane's neighbour before it; lane 4's is the first four's last repeatable lane.
  const int32_t low = memo & 15;
  // With repeatable lanes 0 and 2, `low` is 5 and lane 4 compares with lane 2, the one FinishGroup
  // would have kept in `last`. The 0 for an empty `low` is a placeholder that the blend below
  // overwrites.
  const int32_t before4 = low != 0 ? 31 - __builtin_clz(static_cast<uint32_t>(low)) : 0;
  const __m256i order = _mm256_setr_epi32(0, 0, 1, 2, before4, 4, 5, 6);
  const __m256i lastCell = _mm256_set1_epi32(static_cast<int32_t>(last.cell));
  const __m256i lastLaid = _mm256_set1_epi32(static_cast<int32_t>(last.laid));
  __m256i prevColour = _mm256_permutevar8x32_epi32(colour, order);
  __m256i prevLaid = _mm256_permutevar8x32_epi32(laidColour, order);
  if (low != 0) {
    prevColour = _mm256_blend_epi32(prevColour, lastCell, 0x01);
    prevLaid = _mm256_blend_epi32(prevLaid, lastLaid, 0x01);
  } else {
    prevColour = _mm256_blend_epi32(prevColour, lastCell, 0x11);
    prevLaid = _mm256_blend_epi32(prevLaid, lastLaid, 0x11);
  }
  // Lanes 0 and 4 skip the neighbour's test because what they compare with is already known to be
  // repeatable, or is the empty `last`, whose zero cell matches no opaque one.
  const __m256i first = _mm256_setr_epi32(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m256i prevMemo = _mm256_or_si256(
      _mm256_permutevar8x32_epi32(memoable, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)), first);
  const __m256i repeat =
      _mm256_and_si256(_mm256_and_si256(memoable, prevMemo),
                       _mm256_and_si256(_mm256_cmpeq_epi32(colour, prevColour),
                                        _mm256_cmpeq_epi32(laidColour, prevLaid)));
  // A repeated colour does not mean a repeated surface, so value and metallic are still stepped
  // lane by lane. Share 128 gives weight 129; share 255 never comes here, being copied whole, so
  // the weight stays within 255.
  if (!_mm256_testz_si256(repeat, repeat)) {
    const __m256i magic = _mm256_set1_epi32(0x40807F);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(a, magic), 22);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), magic), 22);
    const __m256i w = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
    const __m256i value = _mm256_set1_epi32(0xFE), metal = _mm256_set1_epi32(0xFF0000);
    const __m256i moved = TowardValueMetallic8(SpreadValueMetallic(rest, value, metal),
                                               SpreadValueMetallic(pWord, value, metal), w);
    const __m256i bytes = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(moved, value), 16),
                                          _mm256_slli_epi32(_mm256_and_si256(moved, metal), 8));
    out = Select8(
        repeat, _mm256_or_si256(thickness, _mm256_or_si256(_mm256_and_si256(rest, wetBit), bytes)),
        out);
    // Lane 0 can take its colour now, as `last.mixed` is known. The other repeating lanes keep
    // their old colour until the mix they follow has been made.
    outColour = Select8(_mm256_and_si256(repeat, _mm256_setr_epi32(-1, 0, 0, 0, 0, 0, 0, 0)),
                        _mm256_set1_epi32(static_cast<int32_t>(last.mixed)), outColour);
  }
  // Lanes to be mixed are stored with their old colour and new thickness, so the cells must be
  // written before the caller mixes into them.
  StoreEight(io, outColour, out);
  // The arrays are aligned to 16 bytes, not 32, hence the unaligned stores. `group` needs room for
  // at least eight lanes.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(group->share), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(group->was), colour);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(group->laid), laidColour);
  const int32_t mix = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(repeat, mixes)));
  const int32_t rep = _mm256_movemask_ps(_mm256_castsi256_ps(repeat));
  // Lanes 0 and 4 are kept out of the fills, which copy from the cell just before; lane 4's mix
  // may lie further back.
  const int32_t fill = rep & ~0x11;
  // Eight equal mixing lanes with an empty `last` give one mix, fills 0xEE and memo 0xFF, so the
  // result is 0x1FE0FE1. Shifted down by 12, the upper part has FinishGroup's layout for the last
  // four lanes.
  return (mix & 15) | (fill & 15) << 4 | low << 8 | (mix >> 4) << 12 | (fill >> 4) << 16 |
         (memo >> 4) << 20 | (rep & 0x10) << 20;
}
#undef KV_LAY8

}  // namespace

#endif
