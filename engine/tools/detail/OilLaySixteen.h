#pragma once
// The oil brush's four-cell lay, sixteen lanes wide with AVX-512. Included by the oil brush's
// dabs alone, after the four-cell lay: the unnamed namespace keeps it that file's own.
#include <cstdint>

#include "engine/tools/detail/OilLayFour.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

bool HasAvx512() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }();
  return has;
}

// The compiler's 512-bit intrinsics start from a register left undefined on purpose, which it
// then takes for uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#define KV_LAY16 [[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline

// The even (odd) words of sixteen pairs held in two registers, in order.
KV_LAY16 __m512i EvenWords16(__m512i lo, __m512i hi) {
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  return _mm512_permutex2var_epi32(lo, even, hi);
}
KV_LAY16 __m512i OddWords16(__m512i lo, __m512i hi) {
  const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  return _mm512_permutex2var_epi32(lo, odd, hi);
}

// Sixteen 32-bit words, or eight pairs, of which only the lanes in `valid` are read or written:
// a run's last cells lie at the end of its arrays.
// A whole group (kPart false) takes plain loads and stores, which are cheaper than masked ones.
template <bool kPart>
KV_LAY16 __m512i LoadWords16(const void* at, __mmask16 valid) {
  if constexpr (kPart) return _mm512_maskz_loadu_epi32(valid, at);
  return _mm512_loadu_si512(at);
}
template <bool kPart>
KV_LAY16 __m512i LoadPairs8(const void* at, uint32_t valid) {
  if constexpr (kPart) return _mm512_maskz_loadu_epi64(static_cast<__mmask8>(valid), at);
  return _mm512_loadu_si512(at);
}
template <bool kPart>
KV_LAY16 void StorePairs16(void* at, uint32_t valid, __m512i lo, __m512i hi) {
  if constexpr (kPart) {
    _mm512_mask_storeu_epi64(at, static_cast<__mmask8>(valid), lo);
    _mm512_mask_storeu_epi64(static_cast<char*>(at) + 64, static_cast<__mmask8>(valid >> 8), hi);
  } else {
    _mm512_storeu_si512(at, lo);
    _mm512_storeu_si512(static_cast<char*>(at) + 64, hi);
  }
}

// Signed v held to 0..65535: the same as the pack and flip of the narrower forms, in two steps.
KV_LAY16 __m512i ClampU16x16(__m512i v) {
  return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(65535));
}

KV_LAY16 __m512i ByNineteenHundred16(__m512i p) {
  const __m512i magic = _mm512_set1_epi32(static_cast<int32_t>(2314761322u));
  const __m512i even = _mm512_srli_epi64(_mm512_mul_epu32(p, magic), 42);
  const __m512i odd = _mm512_srli_epi64(_mm512_mul_epu32(_mm512_srli_epi64(p, 32), magic), 42);
  return _mm512_or_si512(even, _mm512_slli_epi64(odd, 32));
}

KV_LAY16 __m512i TowardValueMetallic16(__m512i x, __m512i y, __m512i w) {
  const __m512i diff = _mm512_sub_epi16(y, x);
  const __m512i down = _mm512_srai_epi16(diff, 15);
  const __m512i size = _mm512_sub_epi16(_mm512_xor_si512(diff, down), down);
  const __m512i step = _mm512_srli_epi16(
      _mm512_add_epi16(_mm512_mullo_epi16(size, _mm512_or_si512(w, _mm512_slli_epi32(w, 16))),
                       _mm512_set1_epi16(127)),
      8);
  return _mm512_add_epi16(x, _mm512_sub_epi16(_mm512_xor_si512(step, down), down));
}

KV_LAY16 __m512i SpreadValueMetallic16(__m512i packed, __m512i value, __m512i metal) {
  return _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(packed, 16), value),
                         _mm512_and_si512(_mm512_srli_epi32(packed, 8), metal));
}

// The quarters (bit q for lanes 4q..4q+3) with a lane of `lanes` set.
inline int32_t QuartersWith(uint32_t lanes) {
  int32_t quarters = 0;
  for (int32_t q = 0; q < 4; ++q) quarters |= ((lanes >> (4 * q)) & 15) != 0 ? 1 << q : 0;
  return quarters;
}

// Four LayFour in turn in one pass of sixteen lanes (the first `count` of them), the same cells
// and result bits: bits
// 12q..12q+11 are quarter q's as LayFour gives them, and bit 47+q (q = 1..3) sets lane 4q's
// colour to `last.mixed` once the quarters before it are finished. Lane 4q compares with the
// last lane before it that can be repeated, or with `last` where none can, as LayFour would. A
// negative result leaves the cells as they were; its complement's bit q is set where LayFour
// would refuse quarter q too (a quarter with neither known goes to LayFour).
template <bool kPart = false, typename Group>
[[gnu::target("avx512f,avx512bw")]] inline int64_t LaySixteen(
    const LayLanes& l, PaintCell* cells, const PaintCell* paint, const float* s,
    const float* alongAcross, const int32_t* coverage, const int32_t* grain, const LastMix& last,
    Group* group, int32_t count = 16) {
  const uint32_t valid = 0xFFFFu >> (16 - count);
  const __mmask16 v16 = static_cast<__mmask16>(valid);
  const paint::StartLanes& sl = l.starts;
  const __m512 half = _mm512_set1_ps(0.5f), top16 = _mm512_set1_ps(65536.0f);
  const __m512i p0 = LoadPairs8<kPart>(paint, valid);
  const __m512i p1 = LoadPairs8<kPart>(paint + 8, valid >> 8);
  const __m512 u = _mm512_castsi512_ps(EvenWords16(
      LoadPairs8<kPart>(alongAcross, valid), LoadPairs8<kPart>(alongAcross + 16, valid >> 8)));
  const __m512i pColour = EvenWords16(p0, p1);
  const __m512i pWord = OddWords16(p0, p1);
  const __m512i top = _mm512_set1_epi32(65535);
  const __m512 alpha = _mm512_cvtepi32_ps(_mm512_srli_epi32(pColour, 24));
  const __m512 cover = _mm512_cvtepi32_ps(LoadWords16<kPart>(coverage, v16));
  const __m512 laid =
      _mm512_mul_ps(_mm512_mul_ps(alpha, cover), _mm512_castsi512_ps(LoadWords16<kPart>(s, v16)));
  const __m512 laidR = _mm512_add_ps(laid, half);
  const __m512 thickR =
      _mm512_add_ps(_mm512_mul_ps(_mm512_broadcastss_ps(sl.thick),
                                  _mm512_cvtepi32_ps(_mm512_and_si512(pWord, top))),
                    half);
  const __m512i g0 = LoadWords16<kPart>(grain, v16);
  const __m512 zeroPs = _mm512_setzero_ps();
  // Four short chains rather than one long one: each masked compare waits for the mask before.
  const __mmask16 fitShare = _mm512_mask_cmp_ps_mask(_mm512_cmp_ps_mask(laid, zeroPs, _CMP_GE_OQ),
                                                     laidR, top16, _CMP_LT_OQ);
  const __mmask16 fitThick = _mm512_mask_cmp_ps_mask(
      _mm512_cmp_ps_mask(thickR, _mm512_set1_ps(33.0f), _CMP_GE_OQ), thickR, top16, _CMP_LT_OQ);
  const __mmask16 fitAlong = _mm512_mask_cmp_ps_mask(_mm512_cmp_ps_mask(u, zeroPs, _CMP_GE_OQ), u,
                                                     _mm512_set1_ps(1.0f), _CMP_LE_OQ);
  const __mmask16 fitGrain = _mm512_mask_cmplt_epi32_mask(
      _mm512_cmpgt_epi32_mask(g0, _mm512_set1_epi32(-(1 << 24))), g0, _mm512_set1_epi32(1 << 24));
  const uint32_t fit =
      (static_cast<uint32_t>(fitShare & fitThick) & (fitAlong & fitGrain)) | (valid ^ 0xFFFFu);
  if (fit != 0xFFFFu) return ~static_cast<int64_t>(QuartersWith(~fit & 0xFFFFu));

  const __m512i a = _mm512_srai_epi32(_mm512_cvttps_epi32(laidR), 8);
  const __m512 weight = _mm512_mul_ps(
      _mm512_mul_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(3.0f), _mm512_add_ps(u, u)), u), u),
      _mm512_set1_ps(256.0f));
  const __m512 su = _mm512_cvtepi32_ps(_mm512_cvttps_epi32(_mm512_add_ps(weight, half)));
  const __m512 bias = _mm512_set1_ps(127.0f);
  const __m512i m0 = _mm512_srli_epi32(
      _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(_mm512_broadcastss_ps(sl.size0), su), bias)),
      8);
  const __m512i m1 = _mm512_srli_epi32(
      _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(_mm512_broadcastss_ps(sl.size1), su), bias)),
      8);
  const __m512i sign0 = _mm512_broadcastd_epi32(sl.sign0);
  const __m512i sign1 = _mm512_broadcastd_epi32(sl.sign1);
  const __m512i glo = _mm512_add_epi32(_mm512_broadcastd_epi32(sl.base0),
                                       _mm512_sub_epi32(_mm512_xor_si512(m0, sign0), sign0));
  const __m512i ghi = _mm512_add_epi32(_mm512_broadcastd_epi32(sl.base1),
                                       _mm512_sub_epi32(_mm512_xor_si512(m1, sign1), sign1));
  const __m512i amountA = _mm512_cvttps_epi32(thickR);

  const __m512i c0 = LoadPairs8<kPart>(cells, valid);
  const __m512i c1 = LoadPairs8<kPart>(cells + 8, valid >> 8);
  const __m512i colour = EvenWords16(c0, c1);
  const __m512i word = OddWords16(c0, c1);
  const __m512i wetBit = _mm512_set1_epi32(kPaintCellWet << 16);
  const __mmask16 wet = l.dry ? 0 : _mm512_test_epi32_mask(word, wetBit);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i amount = _mm512_and_si512(word, top);
  // The narrower forms' two selects are the least and the greatest.
  __m512i g = _mm512_max_epi32(_mm512_min_epi32(g0, ghi), glo);
  g = _mm512_mask_add_epi32(g, static_cast<__mmask16>(~wet), g, _mm512_srli_epi32(amount, 1));

  // Both products are whole and below 2^24 in size, where the narrower forms' float products
  // are exact: the integer ones are the same and shorten the chain to the thickness.
  const __m512i laidA = _mm512_mullo_epi32(amountA, a);
  const __m512i target =
      ClampU16x16(_mm512_add_epi32(_mm512_sub_epi32(ByNineteenHundred16(laidA), g), glo));
  const __m512i towards = _mm512_mask_sub_epi32(target, wet, target, amount);
  const __m512i step =
      _mm512_srai_epi32(_mm512_mullo_epi32(towards, _mm512_add_epi32(a, _mm512_set1_epi32(1))), 8);
  const __m512i thickness = ClampU16x16(_mm512_add_epi32(amount, step));
  if (l.stains) {
    if (const __mmask16 bare = _mm512_mask_cmpeq_epi32_mask(v16, thickness, zero); bare != 0)
      return ~static_cast<int64_t>(QuartersWith(bare));
  }

  __m512i rest = _mm512_andnot_si512(top, word);
  rest = l.dry ? _mm512_andnot_si512(wetBit, rest) : _mm512_or_si512(rest, wetBit);

  const __mmask16 some = _mm512_mask_cmpgt_epi32_mask(v16, a, zero);
  const __mmask16 copy = some & (_mm512_cmpeq_epi32_mask(a, _mm512_set1_epi32(255)) |
                                 _mm512_cmplt_epu32_mask(colour, _mm512_set1_epi32(1 << 24)));
  const __m512i rgb = _mm512_set1_epi32(0xFFFFFF);
  const __m512i laidColour =
      _mm512_or_si512(_mm512_and_si512(pColour, rgb), _mm512_slli_epi32(a, 24));
  const __m512i laidRest =
      _mm512_or_si512(_mm512_and_si512(pWord, _mm512_set1_epi32(static_cast<int32_t>(0xFFFE0000u))),
                      _mm512_and_si512(rest, wetBit));
  __m512i outColour = _mm512_mask_mov_epi32(colour, copy, laidColour);
  __m512i out = _mm512_or_si512(_mm512_mask_mov_epi32(rest, copy, laidRest), thickness);
  const __mmask16 mixes = some & static_cast<__mmask16>(~copy);
  const __m512i toCells0 =
      _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i toCells1 =
      _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  if (mixes == 0) {
    StorePairs16<kPart>(cells, valid, _mm512_permutex2var_epi32(outColour, toCells0, out),
                        _mm512_permutex2var_epi32(outColour, toCells1, out));
    return 0;
  }
  const __mmask16 memo =
      mixes &
      static_cast<__mmask16>(~_mm512_testn_epi32_mask(_mm512_xor_si512(colour, laidColour), rgb)) &
      _mm512_cmpge_epu32_mask(colour, _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u)));
  // Each lane's neighbour before it; lane 4q's is the last repeatable lane before it, `last`
  // where there is none (and always for lane 0).
  const uint32_t memoBits = memo;
  __m512i order = _mm512_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
  uint32_t fromLast = 1;
  for (int32_t q = 1; q < 4; ++q) {
    const uint32_t below = memoBits & ((1u << (4 * q)) - 1);
    if (below != 0) {
      order = _mm512_mask_set1_epi32(order, static_cast<__mmask16>(1u << (4 * q)),
                                     31 - __builtin_clz(below));
    } else {
      fromLast |= 1u << (4 * q);
    }
  }
  const __m512i prevColour =
      _mm512_mask_set1_epi32(_mm512_permutexvar_epi32(order, colour),
                             static_cast<__mmask16>(fromLast), static_cast<int32_t>(last.cell));
  const __m512i prevLaid =
      _mm512_mask_set1_epi32(_mm512_permutexvar_epi32(order, laidColour),
                             static_cast<__mmask16>(fromLast), static_cast<int32_t>(last.laid));
  const __mmask16 prevMemo = static_cast<__mmask16>((memoBits << 1) | 0x1111u);
  const __mmask16 repeat = memo & prevMemo & _mm512_cmpeq_epi32_mask(colour, prevColour) &
                           _mm512_cmpeq_epi32_mask(laidColour, prevLaid);
  if (repeat != 0) {
    // a x 0x40807F stays below 2^32, so the low product is whole.
    const __m512i w = _mm512_srli_epi32(_mm512_mullo_epi32(a, _mm512_set1_epi32(0x40807F)), 22);
    const __m512i value = _mm512_set1_epi32(0xFE), metal = _mm512_set1_epi32(0xFF0000);
    const __m512i moved = TowardValueMetallic16(SpreadValueMetallic16(rest, value, metal),
                                                SpreadValueMetallic16(pWord, value, metal), w);
    const __m512i bytes = _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(moved, value), 16),
                                          _mm512_slli_epi32(_mm512_and_si512(moved, metal), 8));
    out = _mm512_mask_mov_epi32(
        out, repeat,
        _mm512_or_si512(thickness, _mm512_or_si512(_mm512_and_si512(rest, wetBit), bytes)));
    outColour = _mm512_mask_set1_epi32(outColour, repeat & 1, static_cast<int32_t>(last.mixed));
  }
  StorePairs16<kPart>(cells, valid, _mm512_permutex2var_epi32(outColour, toCells0, out),
                      _mm512_permutex2var_epi32(outColour, toCells1, out));
  _mm512_storeu_si512(group->share, a);
  _mm512_storeu_si512(group->was, colour);
  _mm512_storeu_si512(group->laid, laidColour);
  const uint32_t mix = static_cast<uint32_t>(mixes) & ~static_cast<uint32_t>(repeat);
  const uint32_t rep = repeat;
  const uint32_t fill = rep & ~0x1111u;
  int64_t result = 0;
  for (int32_t q = 0; q < 4; ++q) {
    const int64_t quarter =
        ((mix >> (4 * q)) & 15) | ((fill >> (4 * q)) & 15) << 4 | ((memoBits >> (4 * q)) & 15) << 8;
    result |= quarter << (12 * q);
  }
  return result | static_cast<int64_t>((rep >> 4 & 1) | (rep >> 7 & 2) | (rep >> 10 & 4)) << 48;
}
#undef KV_LAY16
#pragma GCC diagnostic pop

}  // namespace

#endif
