#pragma once
// The oil brush's four-cell lay of a middle run in SSE2 lanes, and what it leaves to its caller.
// Included by the oil brush's dabs alone, where the lay is built in line: the unnamed namespace
// keeps it that file's own.
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/detail/DabStarts.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

__m128i OilLaySelect(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Signed v held to 0..65535, for v inside +-2^31 - 32768: shifted down by 2^15, the signed
// pack to 16 bits saturates at both ends, and the shift back is the sign bit's flip.
__m128i ClampU16(__m128i v) {
  const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(32768)), v);
  return _mm_unpacklo_epi16(_mm_xor_si128(packed, _mm_set1_epi16(-32768)), _mm_setzero_si128());
}

// p / 1900 for 0 <= p < 2^24: p x ceil(2^42 / 1900) >> 42 misses the quotient by less than
// p x 696 / 2^42 / 1900 of a unit, never enough to reach the next whole number.
__m128i ByNineteenHundred(__m128i p) {
  const __m128i magic = _mm_set1_epi32(static_cast<int32_t>(2314761322u));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(p, magic), 42);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(p, 32), magic), 42);
  return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// The last colour mixed onto an opaque cell of another colour: neighbouring cells mostly repeat
// it. The empty start matches no cell that mixes.
struct LastMix {
  uint32_t cell = 0, laid = 0, mixed = 0;
};

// What a four-cell lay leaves to the caller: each lane's share, the cell's colour before and
// the colour laid.
template <int32_t kLanes>
struct GroupLanes {
  alignas(16) int32_t share[kLanes];
  alignas(16) uint32_t was[kLanes];
  alignas(16) uint32_t laid[kLanes];
};
using GroupLay = GroupLanes<4>;
using GroupLayEight = GroupLanes<8>;
using GroupLaySixteen = GroupLanes<16>;

// TowardByte for the value (low 16-bit half) and metallic (high half) in each of four lanes
// by each lane's weight: a step is at most 255 x 255 + 127, inside the unsigned half.
__m128i TowardValueMetallic(__m128i x, __m128i y, __m128i w) {
  const __m128i diff = _mm_sub_epi16(y, x);
  const __m128i down = _mm_srai_epi16(diff, 15);
  const __m128i size = _mm_sub_epi16(_mm_xor_si128(diff, down), down);
  const __m128i step =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(size, _mm_or_si128(w, _mm_slli_epi32(w, 16))),
                                   _mm_set1_epi16(127)),
                     8);
  return _mm_add_epi16(x, _mm_sub_epi16(_mm_xor_si128(step, down), down));
}

// The mixes a group's lay leaves, in the lanes' order, then the lanes that repeat the mix
// before them, then the group's last repeatable mix kept for the next group. `valid` drops a
// padded group's copies; `at` is the group's first lane in `group`.
template <typename Group>
[[gnu::always_inline]] inline void FinishGroup(PaintCell* cells, const PaintCell* p, int32_t lay,
                                               int32_t valid, const Group& group, int32_t at,
                                               PreparedPaintColour* prepared, LastMix* last) {
  for (int32_t mixes = lay & valid; mixes != 0; mixes &= mixes - 1) {
    const int32_t i = __builtin_ctz(static_cast<uint32_t>(mixes));
    MixColourIntoPaintCell(cells + i, prepared, group.laid[at + i], p[i].surface & 0xFEu,
                           p[i].metallic);
  }
  for (int32_t fills = (lay >> 4) & valid; fills != 0; fills &= fills - 1) {
    const int32_t i = __builtin_ctz(static_cast<uint32_t>(fills));
    cells[i].colour = cells[i - 1].colour;
  }
  if (const int32_t memo = (lay >> 8) & valid; memo != 0) {
    const int32_t i = 31 - __builtin_clz(static_cast<uint32_t>(memo));
    *last = {group.was[at + i], group.laid[at + i], cells[i].colour};
  }
}

// What every four-cell lay of a run shares.
struct LayLanes {
  paint::StartLanes starts;
  // The lanes' steps are exact and both heads' grain windows lie inside +-2^24, so every
  // window between them does too.
  bool usable;
  bool dry, stains;
  LayLanes(const int32_t* before, const int32_t* now, float thickness, bool dryPaint, bool stainsOn)
      : starts(before, now, thickness), dry(dryPaint), stains(stainsOn) {
    auto near = [](int32_t v) { return v > -(1 << 24) && v < (1 << 24); };
    usable = starts.narrow && near(before[0]) && near(before[1]) && near(now[0]) && near(now[1]);
  }
};

// LayDab for four cells from their sampled paint (a field a vector), where every lane takes its
// usual way: a colour share of 0..255, paint thicker than 32 units (no thin paint on the grain's
// peaks), grain inside +-2^24 and, where a stain could be laid, no cell left without paint. The
// whole colour, or any colour on an empty cell, is laid in the lanes; the lanes whose colour
// mixes with the cell's are left to the caller, their bits in the result, their shares and
// colours in `group`. -1 leaves the cells as they were.
//
// A lane that repeats the last mix before it (the lane before, or `last` for the first), onto an
// opaque cell of another colour, takes the surface value and metallic steps here; its colour is
// the earlier mix's. The result's bits 0-3 are the lanes to mix, 4-7 those of lanes 1-3 that
// take the colour the lane before ends with, 8-11 those whose mix can be repeated.
template <typename Group>
[[gnu::always_inline]] inline int32_t LayFour(const LayLanes& l, PaintCell* cells,
                                              const PaintCell* paint, const float* s,
                                              const float* alongAcross, const int32_t* coverage,
                                              const int32_t* grain, const LastMix& last,
                                              Group* group) {
  const paint::StartLanes& sl = l.starts;
  const __m128 half = _mm_set1_ps(0.5f), top16 = _mm_set1_ps(65536.0f);
  const paint::FourCells four = paint::LoadFourCells(paint, alongAcross);
  const __m128 u = four.u;
  const __m128i pColour = four.colours, pWord = four.words;
  const __m128i top = _mm_set1_epi32(65535);
  const __m128 alpha = _mm_cvtepi32_ps(_mm_srli_epi32(pColour, 24));
  const __m128 cover = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage)));
  const __m128 laid = _mm_mul_ps(_mm_mul_ps(alpha, cover), _mm_loadu_ps(s));
  const __m128 laidR = _mm_add_ps(laid, half);
  const __m128 thickR =
      _mm_add_ps(_mm_mul_ps(sl.thick, _mm_cvtepi32_ps(_mm_and_si128(pWord, top))), half);
  const __m128i g0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grain));
  // Rounded, the share lies in 0..255 and the thickness in 33..65535; the window's ends lie
  // between the two heads' and need no look.
  __m128 usual = _mm_and_ps(_mm_cmpge_ps(laid, _mm_setzero_ps()), _mm_cmplt_ps(laidR, top16));
  usual = _mm_and_ps(
      usual, _mm_and_ps(_mm_cmpge_ps(thickR, _mm_set1_ps(33.0f)), _mm_cmplt_ps(thickR, top16)));
  usual = _mm_and_ps(
      usual, _mm_and_ps(_mm_cmpge_ps(u, _mm_setzero_ps()), _mm_cmple_ps(u, _mm_set1_ps(1.0f))));
  const __m128i grainNear = _mm_and_si128(_mm_cmpgt_epi32(g0, _mm_set1_epi32(-(1 << 24))),
                                          _mm_cmplt_epi32(g0, _mm_set1_epi32(1 << 24)));
  if (_mm_movemask_ps(_mm_and_ps(usual, _mm_castsi128_ps(grainNear))) != 15) return -1;

  const __m128i a = _mm_srai_epi32(_mm_cvttps_epi32(laidR), 8);
  const __m128 weight =
      _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), _mm_add_ps(u, u)), u), u),
                 _mm_set1_ps(256.0f));
  const __m128 su = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(weight, half)));
  const __m128 bias = _mm_set1_ps(127.0f);
  const __m128i m0 =
      _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(sl.size0, su), bias)), 8);
  const __m128i m1 =
      _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(sl.size1, su), bias)), 8);
  const __m128i glo = _mm_add_epi32(sl.base0, _mm_sub_epi32(_mm_xor_si128(m0, sl.sign0), sl.sign0));
  const __m128i ghi = _mm_add_epi32(sl.base1, _mm_sub_epi32(_mm_xor_si128(m1, sl.sign1), sl.sign1));
  const __m128i amountA = _mm_cvttps_epi32(thickR);

  auto* io = reinterpret_cast<__m128i*>(cells);
  const __m128 c01 = _mm_castsi128_ps(_mm_loadu_si128(io));
  const __m128 c23 = _mm_castsi128_ps(_mm_loadu_si128(io + 1));
  const __m128i colour = _mm_castps_si128(_mm_shuffle_ps(c01, c23, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i word = _mm_castps_si128(_mm_shuffle_ps(c01, c23, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i wetBit = _mm_set1_epi32(kPaintCellWet << 16);
  const __m128i wet =
      l.dry ? _mm_setzero_si128() : _mm_cmpeq_epi32(_mm_and_si128(word, wetBit), wetBit);
  const __m128i zero = _mm_setzero_si128();
  const __m128i amount = _mm_and_si128(word, top);
  // The grain held to the window (its low end where the window is empty); dry paint raises it.
  __m128i g = OilLaySelect(_mm_cmpgt_epi32(g0, ghi), ghi, g0);
  g = OilLaySelect(_mm_cmpgt_epi32(glo, g), glo, g);
  g = _mm_add_epi32(g, _mm_andnot_si128(wet, _mm_srli_epi32(amount, 1)));
  // Whole products below 2^24: exact in floats.
  const __m128i laidA = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(amountA), _mm_cvtepi32_ps(a)));
  const __m128i target = ClampU16(_mm_add_epi32(_mm_sub_epi32(ByNineteenHundred(laidA), g), glo));
  const __m128i towards = _mm_sub_epi32(target, _mm_and_si128(wet, amount));
  const __m128i step = _mm_srai_epi32(
      _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(towards),
                                  _mm_cvtepi32_ps(_mm_add_epi32(a, _mm_set1_epi32(1))))),
      8);
  const __m128i thickness = ClampU16(_mm_add_epi32(amount, step));
  if (l.stains && _mm_movemask_epi8(_mm_cmpeq_epi32(thickness, zero)) != 0) return -1;
  // Paint thicker than 10 units wets the cell unless the brush lays dry paint.
  __m128i rest = _mm_andnot_si128(top, word);
  rest = l.dry ? _mm_andnot_si128(wetBit, rest) : _mm_or_si128(rest, wetBit);
  // The whole colour, or any on a cell without colour, replaces the cell's colour, surface and
  // metallic; the wet mark stays the lay's.
  const __m128i some = _mm_cmpgt_epi32(a, zero);
  const __m128i copy =
      _mm_and_si128(some, _mm_or_si128(_mm_cmpeq_epi32(a, _mm_set1_epi32(255)),
                                       _mm_cmpeq_epi32(_mm_srli_epi32(colour, 24), zero)));
  const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
  const __m128i laidColour = _mm_or_si128(_mm_and_si128(pColour, rgb), _mm_slli_epi32(a, 24));
  const __m128i laidRest =
      _mm_or_si128(_mm_and_si128(pWord, _mm_set1_epi32(static_cast<int32_t>(0xFFFE0000u))),
                   _mm_and_si128(rest, wetBit));
  __m128i outColour = OilLaySelect(copy, laidColour, colour);
  __m128i out = _mm_or_si128(OilLaySelect(copy, laidRest, rest), thickness);
  const __m128i mixes = _mm_andnot_si128(copy, some);
  if (_mm_movemask_epi8(mixes) == 0) {
    _mm_storeu_si128(io, _mm_unpacklo_epi32(outColour, out));
    _mm_storeu_si128(io + 1, _mm_unpackhi_epi32(outColour, out));
    return 0;
  }
  const __m128i sameRgb =
      _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(colour, laidColour), rgb), zero);
  const __m128i memoable = _mm_andnot_si128(
      sameRgb,
      _mm_and_si128(mixes, _mm_cmpeq_epi32(_mm_srli_epi32(colour, 24), _mm_set1_epi32(255))));
  const __m128i first = _mm_cvtsi32_si128(-1);
  const __m128i prevColour =
      _mm_or_si128(_mm_slli_si128(colour, 4), _mm_cvtsi32_si128(static_cast<int32_t>(last.cell)));
  const __m128i prevLaid = _mm_or_si128(_mm_slli_si128(laidColour, 4),
                                        _mm_cvtsi32_si128(static_cast<int32_t>(last.laid)));
  const __m128i repeat = _mm_and_si128(
      _mm_and_si128(memoable, _mm_or_si128(_mm_slli_si128(memoable, 4), first)),
      _mm_and_si128(_mm_cmpeq_epi32(colour, prevColour), _mm_cmpeq_epi32(laidColour, prevLaid)));
  if (_mm_movemask_epi8(repeat) != 0) {
    // The weight (share x 0x40807F) >> 22 of the cells' mix on opaque paint, a product below
    // 2^32.
    const __m128i magic = _mm_set1_epi32(0x40807F);
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(a, magic), 22);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(a, 32), magic), 22);
    const __m128i w = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    // The value to the low half of each lane and the metallic to the high one, and back.
    const __m128i value = _mm_set1_epi32(0xFE), metal = _mm_set1_epi32(0xFF0000);
    auto spread = [&](__m128i packed) {
      return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(packed, 16), value),
                          _mm_and_si128(_mm_srli_epi32(packed, 8), metal));
    };
    const __m128i moved = TowardValueMetallic(spread(rest), spread(pWord), w);
    const __m128i bytes = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(moved, value), 16),
                                       _mm_slli_epi32(_mm_and_si128(moved, metal), 8));
    out = OilLaySelect(
        repeat, _mm_or_si128(thickness, _mm_or_si128(_mm_and_si128(rest, wetBit), bytes)), out);
    outColour = OilLaySelect(_mm_and_si128(repeat, first),
                             _mm_set1_epi32(static_cast<int32_t>(last.mixed)), outColour);
  }
  _mm_storeu_si128(io, _mm_unpacklo_epi32(outColour, out));
  _mm_storeu_si128(io + 1, _mm_unpackhi_epi32(outColour, out));
  _mm_store_si128(reinterpret_cast<__m128i*>(group->share), a);
  _mm_store_si128(reinterpret_cast<__m128i*>(group->was), colour);
  _mm_store_si128(reinterpret_cast<__m128i*>(group->laid), laidColour);
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(repeat, mixes))) |
         _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(first, repeat))) << 4 |
         _mm_movemask_ps(_mm_castsi128_ps(memoable)) << 8;
}

}  // namespace

#endif
