#include "engine/tools/brushes/OilBrush.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/detail/BrushShared.h"
#include "engine/tools/detail/DabStarts.h"
#include "engine/tools/detail/OilExchangeSteps.h"
#include "engine/tools/detail/OilLayLanes.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/gCStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr float kTwoPi = 6.28318530718f;

constexpr ToolModifier kOilPressure[] = {{kPropSize, 1.0f}};
constexpr ToolModifier kOilWheel[] = {
    {kPropSize, 0.0f}, {kPropHeadAspect, 0.0f}, {kPropHeadAngle, 0.0f}, {kPropThinning, 1.0f}};
constexpr ToolModifier kOilTwist[] = {{kPropHeadAngle, 1.0f}};

// A head angle eased towards the previous one by a tenth, through the nearer side of the turn.
float EaseTurn(float previous, float a) {
  if (std::fabs(a - previous) > 0.5f) a = a >= previous ? a - 1.0f : a + 1.0f;
  return paint::Wrap01(previous / 10.0f * 9.0f + a / 10.0f);
}

int32_t Alpha(uint32_t colour) { return static_cast<int32_t>(colour >> 24); }

// std::fmin in line, not through the library: the lesser, the other where one is not a
// number, the first of two equal values.
float Least(float a, float b) { return b < a || a != a ? b : a; }

std::atomic<bool> gFourCellLays{true};
std::atomic<bool> gEightCellLays{true};
std::atomic<bool> gSixteenCellLays{true};

#if defined(__SSE2__)
__m128i Select(__m128i mask, __m128i yes, __m128i no) {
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
  __m128i g = Select(_mm_cmpgt_epi32(g0, ghi), ghi, g0);
  g = Select(_mm_cmpgt_epi32(glo, g), glo, g);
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
  __m128i outColour = Select(copy, laidColour, colour);
  __m128i out = _mm_or_si128(Select(copy, laidRest, rest), thickness);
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
    out = Select(repeat, _mm_or_si128(thickness, _mm_or_si128(_mm_and_si128(rest, wetBit), bytes)),
                 out);
    outColour = Select(_mm_and_si128(repeat, first),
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
#endif

#if defined(__x86_64__)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#define KV_LAY8 [[gnu::target("avx2"), gnu::always_inline]] inline

// The four-lane steps above, eight lanes wide: the 256-bit packs, unpacks and 64-bit products
// work within each 128-bit half, so every lane keeps its place as in the four-lane forms.

KV_LAY8 __m256i Select8(__m256i mask, __m256i yes, __m256i no) {
  return _mm256_or_si256(_mm256_and_si256(mask, yes), _mm256_andnot_si256(mask, no));
}

KV_LAY8 __m256i ClampU16x8(__m256i v) {
  const __m256i packed = _mm256_packs_epi32(_mm256_sub_epi32(v, _mm256_set1_epi32(32768)), v);
  return _mm256_unpacklo_epi16(_mm256_xor_si256(packed, _mm256_set1_epi16(-32768)),
                               _mm256_setzero_si256());
}

KV_LAY8 __m256i ByNineteenHundred8(__m256i p) {
  const __m256i magic = _mm256_set1_epi32(static_cast<int32_t>(2314761322u));
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(p, magic), 42);
  const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(p, 32), magic), 42);
  return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
}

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
  const __m256i lo = _mm256_unpacklo_epi32(colour, word);
  const __m256i hi = _mm256_unpackhi_epi32(colour, word);
  _mm256_storeu_si256(io, _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(io + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
}

// The value to the low half of each lane and the metallic to the high one.
KV_LAY8 __m256i SpreadValueMetallic(__m256i packed, __m256i value, __m256i metal) {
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
  const __m256 laid = _mm256_mul_ps(_mm256_mul_ps(alpha, cover), _mm256_loadu_ps(s));
  const __m256 laidR = _mm256_add_ps(laid, half);
  const __m256 thickR =
      _mm256_add_ps(_mm256_mul_ps(_mm256_broadcastss_ps(sl.thick),
                                  _mm256_cvtepi32_ps(_mm256_and_si256(pWord, top))),
                    half);
  const __m256i g0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grain));
  const __m256 zeroPs = _mm256_setzero_ps();
  __m256 usual = _mm256_and_ps(_mm256_cmp_ps(laid, zeroPs, _CMP_GE_OQ),
                               _mm256_cmp_ps(laidR, top16, _CMP_LT_OQ));
  usual =
      _mm256_and_ps(usual, _mm256_and_ps(_mm256_cmp_ps(thickR, _mm256_set1_ps(33.0f), _CMP_GE_OQ),
                                         _mm256_cmp_ps(thickR, top16, _CMP_LT_OQ)));
  usual = _mm256_and_ps(usual, _mm256_and_ps(_mm256_cmp_ps(u, zeroPs, _CMP_GE_OQ),
                                             _mm256_cmp_ps(u, _mm256_set1_ps(1.0f), _CMP_LE_OQ)));
  const __m256i grainNear = _mm256_and_si256(_mm256_cmpgt_epi32(g0, _mm256_set1_epi32(-(1 << 24))),
                                             _mm256_cmpgt_epi32(_mm256_set1_epi32(1 << 24), g0));
  if (const int32_t fit = _mm256_movemask_ps(_mm256_and_ps(usual, _mm256_castsi256_ps(grainNear)));
      fit != 255) {
    return ~(((fit & 15) != 15 ? 1 : 0) | ((fit >> 4) != 15 ? 2 : 0));
  }

  const __m256i a = _mm256_srai_epi32(_mm256_cvttps_epi32(laidR), 8);
  const __m256 weight = _mm256_mul_ps(
      _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_add_ps(u, u)), u), u),
      _mm256_set1_ps(256.0f));
  const __m256 su = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_add_ps(weight, half)));
  const __m256 bias = _mm256_set1_ps(127.0f);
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

  __m256i g = Select8(_mm256_cmpgt_epi32(g0, ghi), ghi, g0);
  g = Select8(_mm256_cmpgt_epi32(glo, g), glo, g);
  g = _mm256_add_epi32(g, _mm256_andnot_si256(wet, _mm256_srli_epi32(amount, 1)));

  const __m256i laidA =
      _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(amountA), _mm256_cvtepi32_ps(a)));
  const __m256i target =
      ClampU16x8(_mm256_add_epi32(_mm256_sub_epi32(ByNineteenHundred8(laidA), g), glo));
  const __m256i towards = _mm256_sub_epi32(target, _mm256_and_si256(wet, amount));
  const __m256i step =
      _mm256_srai_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(
                            _mm256_cvtepi32_ps(towards),
                            _mm256_cvtepi32_ps(_mm256_add_epi32(a, _mm256_set1_epi32(1))))),
                        8);
  const __m256i thickness = ClampU16x8(_mm256_add_epi32(amount, step));
  if (l.stains) {
    if (const int32_t bare =
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(thickness, zero)));
        bare != 0) {
      return ~(((bare & 15) != 0 ? 1 : 0) | ((bare >> 4) != 0 ? 2 : 0));
    }
  }

  __m256i rest = _mm256_andnot_si256(top, word);
  rest = l.dry ? _mm256_andnot_si256(wetBit, rest) : _mm256_or_si256(rest, wetBit);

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
  const __m256i first = _mm256_setr_epi32(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m256i prevMemo = _mm256_or_si256(
      _mm256_permutevar8x32_epi32(memoable, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)), first);
  const __m256i repeat =
      _mm256_and_si256(_mm256_and_si256(memoable, prevMemo),
                       _mm256_and_si256(_mm256_cmpeq_epi32(colour, prevColour),
                                        _mm256_cmpeq_epi32(laidColour, prevLaid)));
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
    outColour = Select8(_mm256_and_si256(repeat, _mm256_setr_epi32(-1, 0, 0, 0, 0, 0, 0, 0)),
                        _mm256_set1_epi32(static_cast<int32_t>(last.mixed)), outColour);
  }
  StoreEight(io, outColour, out);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(group->share), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(group->was), colour);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(group->laid), laidColour);
  const int32_t mix = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(repeat, mixes)));
  const int32_t rep = _mm256_movemask_ps(_mm256_castsi256_ps(repeat));
  const int32_t fill = rep & ~0x11;
  return (mix & 15) | (fill & 15) << 4 | low << 8 | (mix >> 4) << 12 | (fill >> 4) << 16 |
         (memo >> 4) << 20 | (rep & 0x10) << 20;
}
#undef KV_LAY8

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

#endif

}  // namespace

bool oillay::SetFourCellLays(bool on) { return gFourCellLays.exchange(on); }
bool oillay::SetEightCellLays(bool on) { return gEightCellLays.exchange(on); }
bool oillay::SetSixteenCellLays(bool on) { return gSixteenCellLays.exchange(on); }

COilPaintNew::COilPaintNew() { toolId_ = kToolOilPaint; }

CToolBase* COilPaintNew::Make() { return new COilPaintNew(); }

gCStatus COilPaintNew::ResetToDefaults() {
  loading_ = 0.5f;
  thinning_ = 0.25f;
  dryPaint_ = 0;
  blunt_ = 0;
  headAspect_ = 1.0f;
  streakMix_ = 0.5f;
  previousAngle_ = 0.0f;
  builtThinning_ = -2.0f;
  sizeAngle_ = 0.0f;
  directionFactor_ = 0.0f;
  directionSegment_ = 0;
  autoClean_ = 1;
  headAngle_ = 0.0f;
  return CToolBase::ResetToDefaults();
}

gCStatus COilPaintNew::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kOilPressure, 1);
  if (status == 0) status = SetModifierList(kModifiersWheel, kOilWheel, 4);
  if (status == 0) status = SetModifierList(kModifiersTwist, kOilTwist, 1);
  return status;
}

float COilPaintNew::TwistTurn(float twist) const {
  if (GetModifierAmount(kModifiersTwist, kPropHeadAngle) == kNoModifier) return 0.0f;
  return paint::Factor(*this, kModifiersTwist, kPropHeadAngle, twist);
}

void COilPaintNew::ApplyModifiers() {
  sampleAspect_ = headAspect_;
  sampleThinning_ = thinning_;
  float a = paint::Wrap01(GetMirroredValue() - TwistTurn(currentState_.head.pen.twist));
  if (segmentCount_ > 0) a = EaseTurn(previousAngle_, a);
  sampleAngle_ = a;
  if (builtThinning_ != thinning_) SetUpHead();
  previousAngle_ = a;
  builtThinning_ = sampleThinning_;
}

float COilPaintNew::GetSampleSize(const StrokeSample& sample) {
  const float low = GetMinSize();
  return low + (GetMaxSize() - low) *
                   paint::Factor(*this, kModifiersPressure, kPropSize, sample.pen.pressure) * 0.8f *
                   size_;
}

float COilPaintNew::GetNominalSize(const StrokeSample&) {
  const float low = GetMinSize();
  return low + (GetMaxSize() - low) * 0.8f * size_;
}

float COilPaintNew::GetSizeForSample(const StrokeSample& sample) {
  float size = GetSampleSize(sample);
  if (strokeLength_ < 50.0f && loading_ > 0.0f && blunt_ == 0) {
    // Past a size of 55 (a large record at a high load scale) the log's argument turns
    // negative at the stroke's start; floored, the taper starts at its least size instead.
    float arg = 1.1f - size_ / 50.0f + strokeLength_ / 2.5f;
    if (!(arg >= 1e-6f)) arg = 1e-6f;
    const float tapered = size * ToolLog(arg) / ToolLog(20.0f);
    size = tapered < 1.5f ? 1.5f : tapered;
  }
  sampleAspect_ = headAspect_;
  if (headAspect_ < 1.0f) {
    float a = paint::Wrap01(sample.pen.azimuth + GetMirroredValue() -
                            TwistTurn(currentState_.head.pen.twist));
    if (segmentCount_ > 0) a = EaseTurn(sizeAngle_, a);
    sizeAngle_ = a;
    const float theta = ToolAtan2(currentState_.direction[0], currentState_.direction[1]);
    float c = ToolCos((theta + a * kTwoPi) * 2.0f) * 0.5f + 0.5f;
    if (segmentCount_ > 0) {
      const int32_t segments = static_cast<int32_t>(segmentCount_);
      c = segments == directionSegment_ ? directionFactor_ : directionFactor_ * 0.9f + c * 0.1f;
      directionFactor_ = c;
      directionSegment_ = segments;
    }
    size = size + ((sampleAspect_ * 0.9f + 0.1f) * size - size) * c;
  }
  return size;
}

float COilPaintNew::HeadAngleOf(const StrokeSample& sample) {
  float a = 1.0f - GetMirroredValue();
  if (GetModifierAmount(kModifiersTwist, kPropHeadAngle) != kNoModifier)
    a += paint::Factor(*this, kModifiersTwist, kPropHeadAngle, sample.pen.twist);
  return paint::Wrap01(a + 0.25f - sample.pen.azimuth) * kTwoPi;
}

void COilPaintNew::SetUpHead() {
  const float k = (sampleThinning_ - 0.5f) * 2.0f;
  // The release profile: little in the middle, all at the edges.
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    const float t = static_cast<float>(i - 60) / 60.0f * 0.95f;
    const float w = 0.9025f - t * t;
    float f2 = 1.0f - 0.95f * w / (1.0f - (1.0f - w) * 0.9690722f);
    if (k > 0.0f) f2 += (0.6f - f2) * k * 0.9f;
    headProfile_[i][1] = f2;
  }
  // The deposit profile: ramps F places wide at both edges.
  const float f = 120.0f / ((size_ < 1.0f ? size_ : 1.0f) * 8.0f + 2.0f);
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    float v = static_cast<float>(i < 60 ? i : 119 - i) / f;
    if (v > 1.0f) v = 1.0f;
    float f1 = v / (1.0f - (1.0f - v) * 0.9473684f);
    if (k > 0.0f) f1 += (0.8f - f1) * k * 0.9f;
    headProfile_[i][0] = f1;
  }
  streakFrequency_ = size_ * 7100.0f + 28400.0f;
}

void COilPaintNew::ResetPaintLoad() {
  CColourValue value;
  uint32_t c = PackColour(*GetPaintColour(&value));
  if (sampleThinning_ > 0.5f) {
    c = paint::ScaleAlpha(c, static_cast<uint32_t>(paint::Round(
                                 (1.0f - (2.0f * sampleThinning_ - 1.0f) * 0.95f) * 255.0f)));
  }
  const uint32_t metal = static_cast<uint32_t>(paint::Round(GetColourValue() * 255.0f));
  const uint16_t amount = paint::SaturateU16(paint::Round(loading_ * loading_ * 55000.0f));
  for (PaintLoadEntry& e : currentState_.load) {
    brush::RefillLoadColour(&e, c, loading_ != 0.0f, autoClean_, headDirty_);
    e.reserve = amount;
    e.amount = 0;
    e.value = 250;
    e.metallic = metal;
  }
}

float COilPaintNew::StreakNoiseAt(int32_t i) {
  uint32_t mix, frequency;
  std::memcpy(&mix, &streakMix_, sizeof mix);
  std::memcpy(&frequency, &streakFrequency_, sizeof frequency);
  StreakNoise& n = streakNoise_;
  const bool same = n.valid && n.travel == travelDistance_ && n.mix == mix &&
                    n.frequency == frequency && n.a == random_.a && n.b == random_.b;
  if (same && i >= 0 && i < kPaintLoadEntries) return n.r[i];
  const int32_t streak = paint::Round((1.0f - streakMix_) * 512.0f);
  const int32_t column =
      paint::NoiseCoord(static_cast<double>(travelDistance_) * static_cast<double>(streak));
  auto noise = [&](int32_t k) {
    const int32_t row =
        paint::NoiseCoord(static_cast<double>(k) * static_cast<double>(streakFrequency_));
    return static_cast<float>(ValueNoise2D(&random_.a, column, row)) / 65535.0f;
  };
  if (i < 0 || i >= kPaintLoadEntries) return noise(i);
  n = {true, travelDistance_, mix, frequency, random_.a, random_.b, {}};
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) n.r[k] = noise(k);
  return n.r[i];
}

void COilPaintNew::ExchangePaint(PaintCell* cell, PaintLoadEntry* e, int32_t i) {
  const float t = sampleThinning_;
  const float tc = t * 2.0f < 1.0f ? t * 2.0f : 1.0f;
  const float p = currentState_.head.pen.pressure;
  const float f1 = headProfile_[i][0], f2 = headProfile_[i][1];

  const float r = StreakNoiseAt(i);
  float q = (1.0f - r) * t * 0.8f + r;
  const float m = static_cast<float>(e->metallic) / 255.0f * 0.5f;
  q = q * (1.0f - m) + m;
  const int64_t reserve = int64_t{e->reserve} * 20;
  const float cap = (1.3f - tc) * p * 2000.0f;
  const float release = q * p + 0.5f;
  // The paint the place releases from `from` units, held to the cap.
  auto deposit = [&](int64_t from) {
    const float held = Least(static_cast<float>(from) * f2, cap);
    return static_cast<int64_t>(paint::Round(Least(release * held * q, cap)));
  };

  int64_t d = 0, rem = 0, wet = 0;
  int32_t aA = 0, aB = 0;
  float w = 0.0f;
  if (!cell) {
    d = deposit(reserve);
    rem = reserve - d > 0 ? reserve - d : 0;
  } else {
    const int64_t k = dryPaint_ == 0 && (cell->surface & kPaintCellWet) != 0 ? 256 : 0;
    wet = int64_t{cell->amount} * k / 3;
    w = q * 0.8f + 0.2f;
    aA = paint::Round(static_cast<float>(Alpha(cell->colour)) * f2 * w);
    aB = paint::Round(static_cast<float>(Alpha(cell->colour)) * f1 * w);
    const int64_t lift = t > 0.5f ? paint::Round((2.0f * t - 1.0f) * r * p * 500.0f) : 0;
    if (wet < reserve) {
      d = deposit(reserve - wet);
      rem = reserve - lift - d;
      if (rem < 1) rem = 0;
    } else {
      d = deposit(wet + reserve);
      int64_t left = wet - lift - d;
      if (left < 1) left = 0;
      rem = left + reserve;
    }
  }
  if (streakMix_ > 0.5f) {
    const float s = (streakMix_ - 0.5f) * 2.0f;
    const float df = static_cast<float>(d);
    d = paint::Round(s / (1.0f - (1.0f - s) * 0.92473114f) * (df * r * r * r * r - df) + df);
  }
  e->amount = paint::SaturateU16(d);
  // A thick wet cell lifts millions of units: a wrap would leave a full brush nearly empty.
  if (loading_ != 1.0f) e->reserve = paint::SaturateU16(rem / 20);
  if (!cell) return;

  const uint32_t e0 = e->colour;
  const uint32_t cellValue = cell->surface & 0xFEu;
  const bool dryPickup = loading_ == 0.0f && wet == 0;
  uint32_t taken = cell->colour;  // C'
  uint32_t n = e0;
  int32_t j = -1;
  if (dryPickup && aA > 0) {
    j = paint::Round(static_cast<float>(aA) * t);
    taken = paint::ScaleAlpha(cell->colour, static_cast<uint32_t>(255 - j));
  } else if (wet > 0 && aA > 0) {
    const int64_t a = aA;
    j = static_cast<int32_t>(wet > reserve ? a - (a * reserve / wet) / 2
                                           : a - (a * wet / (wet + reserve)) / 2);
    if (j > 254) j = 255;
    taken = paint::WithAlpha(cell->colour, static_cast<uint32_t>(j));
  }
  if (j >= 0) {
    n = MixPaintColours(e0, taken);
    oilexchange::TakeCellSurface(e, e0, *cell, cellValue, j);
  }

  const int32_t na = Alpha(n);
  if (d < 1 || na == 0) {
    e->colour = oilexchange::KeptColour(e0, n, aA, aB, t, cell->colour);
    return;
  }
  if (dryPickup && rem == 0) {
    const int32_t a = paint::Round(static_cast<float>(Alpha(cell->colour)) * f1 * w);
    e->colour = paint::WithAlpha(n, static_cast<uint32_t>(a < 0 ? 0 : a));
    return;
  }
  if (t > 0.5f && na <= aB) {
    n = MixColoursWeighted(n, taken, (2.0f * t - 1.0f) * static_cast<float>(aB) / 5.0f / 255.0f);
    if (loading_ > 0.0f) {
      CColourValue value;
      const uint32_t own = paint::ScaleAlpha(
          PackColour(*GetPaintColour(&value)),
          static_cast<uint32_t>(paint::Round((1.0f - (2.0f * t - 1.0f) * 0.9f) * 255.0f)));
      n = MixColoursWeighted(n, own, 40.0f / 255.0f);
    }
  }
  e->colour = n;
}

float COilPaintNew::ShapeStrength(float s, float u, float v, float width, PaintCell* paint) const {
  const SegmentPhase phase = segmentPhase_;
  if (phase == kPhaseMiddle) return s;
  const float tc = sampleThinning_ * 2.0f < 1.0f ? sampleThinning_ * 2.0f : 1.0f;
  const double travel = static_cast<double>(travelDistance_);
  float level = 0.0f, lo = 0.5f, hi = 0.73f;
  if (phase == kPhaseTap) {
    const float l2 = loading_ * loading_;
    const float fu = streakFrequency_ * u * width, fv = streakFrequency_ * v * width;
    const float noiseA =
        static_cast<float>(ValueNoise2D(
            &random_.a, paint::NoiseCoord(travel + paint::Round(u * (width * 0.8f + 40.0f))),
            paint::NoiseCoord(static_cast<double>((2.0f - tc * 1.5f * l2) * fv)))) /
        65535.0f;
    lo = (1.0f - l2) * 0.3f + 0.1f;
    hi = lo + 0.23f;
    float vb = v;
    if (blunt_ != 0) {
      if (v < 0.5f) {
        vb = v / (1.0f - (1.0f - 2.0f * v) * 0.75f);
      } else {
        const float c = 0.75f * (2.0f * v - 1.0f);
        vb = (c - v) / (c - 1.0f);
      }
    }
    const float g = paint::Bump(3.5f, u - 0.5f) * paint::Bump(3.5f, vb - 0.5f);
    level = std::fmin(tc * 0.5f + noiseA, 1.0f) * lo + g - 0.2f;
    // Seeded with the tool's random state like every other noise of the stroke, so that a
    // replayed tap draws the same ridges and two strokes do not.
    int64_t noiseB = FractalNoise(&random_.a, paint::NoiseCoord(static_cast<double>(fu) * 1.5),
                                  paint::NoiseCoord(static_cast<double>(fv) * 4.0));
    const int64_t noiseC =
        FractalNoise(&random_.a, paint::NoiseCoord(static_cast<double>(fu) * 5.0),
                     paint::NoiseCoord(static_cast<double>(fv) * 10.0));
    auto ridgeOf = [](int64_t b) {
      const int64_t off = b - 32768;
      return (32768 - (off < 0 ? -off : off)) >> 1;
    };
    int64_t ridge = 0;
    if (streakMix_ > 0.5f) {
      const int64_t gap = noiseC - noiseB;
      const int64_t weight = paint::Round((streakMix_ - 0.5f) * 2.0f * 65535.0f);
      const int64_t step = ((gap < 0 ? -gap : gap) * weight + 32767) >> 16;
      noiseB += gap < 0 ? -step : step;
      ridge = ridgeOf(noiseB);
      if (level > lo)
        level += static_cast<float>(ridge) / 8192.0f * (streakMix_ - 0.5f) * (lo - level);
    } else {
      ridge = ridgeOf(noiseB);
    }
    int64_t r2 = ((ridge * ridge) >> 15) - 512;
    if (r2 < 0) r2 = 0;
    const float amount = (1.0f - tc * 0.8f) * static_cast<float>(r2) * l2 + 60.0f -
                         static_cast<float>(noiseC) / 256.0f;
    if (amount < 0.0f) s = std::fmax(s + amount / 100.0f, 0.0f);
    const int32_t rounded = paint::Round(amount);
    paint->amount = paint::SaturateU16(rounded < 0 ? 0 : rounded);
  } else {
    const float n =
        static_cast<float>(ValueNoise2D(
            &random_.a, paint::NoiseCoord(travel + paint::Round(u * 40.0f)),
            paint::NoiseCoord(static_cast<double>(streakFrequency_) * v * width * 3.0))) /
        65535.0f;
    const float along = (phase == kPhaseStart || phase == kPhaseCornerOpen) ? 1.0f - u : u;
    level = n * 0.5f * 0.95f + paint::Bump(3.5f, along);
  }
  if (level <= lo) return 0.0f;
  if (level < hi) return s * (level - lo) / (hi - lo);
  return s;
}

// In line in the runs' loop: the brush's settings are then read once a run, not once a cell.
[[gnu::always_inline]] inline void COilPaintNew::LayDab(PaintCell* cell, int32_t grain,
                                                        const PaintCell& paint, float s,
                                                        int32_t coverage,
                                                        const paint::DabStart& start) {
  const float t = sampleThinning_;
  int32_t a = start.a;
  const int32_t k = dryPaint_ == 0 && (cell->surface & kPaintCellWet) != 0 ? 256 : 0;
  const int32_t glo = start.glo, ghi = start.ghi;
  int32_t g = grain < glo ? glo : (grain > ghi ? ghi : grain);
  if (glo > ghi) g = glo;
  // Dry paint already on the cell raises the surface.
  g += ((256 - k) * cell->amount) >> 9;

  const int32_t amountA = start.amountA;
  int64_t target = int64_t{amountA} * a / 1900 - g + glo;
  target = target < 0 ? 0 : (target > 65535 ? 65535 : target);
  const int64_t old = cell->amount;
  // On wet paint the thickness moves towards the target; on dry paint it is added, and a sum
  // past the u16 range is held at its top rather than wrapped to a thin film.
  cell->amount = paint::SaturateU16(old + (((target - ((old * k) >> 8)) * (a + 1)) >> 8));

  if (dryPaint_ != 0) {
    cell->surface = static_cast<uint8_t>(cell->surface & ~kPaintCellWet);
  } else if (amountA > 10) {
    cell->surface = static_cast<uint8_t>(cell->surface | kPaintCellWet);
  }

  float f = 0.0f;
  if (amountA <= 32) {
    // Thin paint catches on the grain's peaks.
    f = static_cast<float>(amountA) / 32.0f;
    const float b = static_cast<float>(256 - a) * f + static_cast<float>(a);
    const int32_t top = (ghi > g ? ghi : g) - glo;
    const float rise = static_cast<float>(g - glo) / static_cast<float>(top > 1 ? top : 1);
    a = paint::Round((rise * b * (1.0f - f) + b * f) * static_cast<float>(a)) >> 8;
  }
  if (cell->amount == 0 && t > 0.5f && dryPaint_ == 0) {
    int32_t stain;
    if (amountA <= 32) {
      stain = paint::Round(static_cast<float>(coverage) * s * (t - 0.5f) * f);
    } else {
      if (Alpha(cell->colour) == 0) cell->colour = paint.colour & 0xFFFFFFu;
      stain = paint::Round(static_cast<float>(coverage) * s * (t - 0.5f));
    }
    const int32_t alpha = paint::Lerp8(Alpha(cell->colour), Alpha(paint.colour), stain);
    cell->colour = paint::WithAlpha(cell->colour, static_cast<uint32_t>(alpha < 0 ? 0 : alpha));
  }
  if (a > 0) {
    MixColourIntoPaintCell(cell, paint::WithAlpha(paint.colour, static_cast<uint32_t>(a)),
                           paint.surface & 0xFEu, paint.metallic);
  }
}

#if defined(__SSE2__)
template <int32_t kWide, typename Lanes>
[[gnu::always_inline]] inline void COilPaintNew::LayGroups(const DabRun& run,
                                                           const PaintCell* paint,
                                                           const float* strength,
                                                           const Lanes& lanes, float thickness) {
  const int32_t n = run.count;
  const float* uv = run.alongAcross;
  const int32_t* before = previousState_.grainRange;
  const int32_t* now = currentState_.grainRange;
  auto layOne = [&](int32_t i) {
    LayDab(run.cells + i, run.grain[i], paint[i], strength[i], run.coverage[i],
           paint::DabStartOf(paint[i], strength[i], uv[2 * i], run.coverage[i], before, now,
                             thickness));
  };
  std::conditional_t<kWide == 16, GroupLaySixteen,
                     std::conditional_t<kWide == 8, GroupLayEight, GroupLay>>
      group;
  LastMix last;
  // Neighbouring cells mostly take one colour onto one colour: its mix is worked out once.
  PreparedPaintColour prepared{};
  // The mixes the lanes leave, in the lanes' order; `valid` drops a padded group's copies.
  auto finish = [&](PaintCell* cells, const PaintCell* p, int32_t lay, int32_t valid, int32_t at) {
    FinishGroup(cells, p, lay, valid, group, at, &prepared, &last);
  };
  auto layFour = [&](int32_t k) {
    const int32_t lay = LayFour(lanes, run.cells + k, paint + k, strength + k, uv + 2 * k,
                                run.coverage + k, run.grain + k, last, &group);
    if (lay < 0) {
      for (int32_t i = k; i < k + 4; ++i) layOne(i);
      return;
    }
    finish(run.cells + k, paint + k, lay, 15, 0);
  };
  int32_t k = 0;
#if defined(__x86_64__)
  if constexpr (kWide == 16) {
    for (; k + 16 <= n; k += 16) {
      const int64_t lay = LaySixteen(lanes, run.cells + k, paint + k, strength + k, uv + 2 * k,
                                     run.coverage + k, run.grain + k, last, &group);
      if (lay >= 0) {
        // Most groups leave nothing to mix.
        for (int32_t q = 0; lay != 0 && q < 4; ++q) {
          if (q > 0 && (lay >> (47 + q) & 1) != 0) run.cells[k + 4 * q].colour = last.mixed;
          finish(run.cells + k + 4 * q, paint + k + 4 * q, static_cast<int32_t>(lay >> (12 * q)),
                 15, 4 * q);
        }
        continue;
      }
      const int64_t refused = ~lay;
      for (int32_t at = k; at < k + 16; at += 4) {
        if ((refused >> ((at - k) / 4) & 1) != 0) {
          for (int32_t i = at; i < at + 4; ++i) layOne(i);
        } else {
          layFour(at);
        }
      }
    }
    // The run's last cells in one masked pass; where it refuses, the narrower lays below.
    if (k < n) {
      const int32_t left = n - k;
      const int64_t lay =
          LaySixteen<true>(lanes, run.cells + k, paint + k, strength + k, uv + 2 * k,
                           run.coverage + k, run.grain + k, last, &group, left);
      if (lay >= 0) {
        for (int32_t q = 0; 4 * q < left; ++q) {
          if (q > 0 && (lay >> (47 + q) & 1) != 0) run.cells[k + 4 * q].colour = last.mixed;
          finish(run.cells + k + 4 * q, paint + k + 4 * q, static_cast<int32_t>(lay >> (12 * q)),
                 15, 4 * q);
        }
        return;
      }
    }
  }
  if constexpr (kWide >= 8) {
    for (; k + 8 <= n; k += 8) {
      const int32_t lay = LayEight(lanes, run.cells + k, paint + k, strength + k, uv + 2 * k,
                                   run.coverage + k, run.grain + k, last, &group);
      if (lay >= 0) {
        finish(run.cells + k, paint + k, lay, 15, 0);
        if ((lay >> 24) != 0) run.cells[k + 4].colour = last.mixed;
        finish(run.cells + k + 4, paint + k + 4, lay >> 12, 15, 4);
        continue;
      }
      // A half that the four-cell lay would refuse is laid cell by cell straight away.
      const int32_t refused = ~lay;
      for (int32_t at = k; at < k + 8; at += 4) {
        if ((refused >> ((at - k) / 4) & 1) != 0) {
          for (int32_t i = at; i < at + 4; ++i) layOne(i);
        } else {
          layFour(at);
        }
      }
    }
  }
#endif
  for (; k + 4 <= n; k += 4) layFour(k);
  if (k < n) {
    // The last cells padded to a group with copies of the last one, whose lanes are dropped.
    const int32_t left = n - k;
    PaintCell cells[4], p[4];
    float s[4], along[8];
    int32_t coverage[4], grain[4];
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t j = k + (i < left ? i : left - 1);
      cells[i] = run.cells[j];
      p[i] = paint[j];
      s[i] = strength[j];
      along[2 * i] = uv[2 * j];
      along[2 * i + 1] = uv[2 * j + 1];
      coverage[i] = run.coverage[j];
      grain[i] = run.grain[j];
    }
    const int32_t lay = LayFour(lanes, cells, p, s, along, coverage, grain, last, &group);
    if (lay < 0) {
      for (; k < n; ++k) layOne(k);
      return;
    }
    finish(cells, p, lay, (1 << left) - 1, 0);
    for (int32_t i = 0; i < left; ++i) run.cells[k + i] = cells[i];
  }
}
#endif

#if defined(__x86_64__)
// Out of line, so that the four-cell lay keeps its registers in DabRow, and built for AVX2, so
// that the eight-cell lay is in line.
template <typename Lanes>
[[gnu::target("avx2"), gnu::noinline]] void COilPaintNew::LayGroupsOfEight(const DabRun& run,
                                                                           const PaintCell* paint,
                                                                           const float* strength,
                                                                           const Lanes& lanes,
                                                                           float thickness) {
  LayGroups<8>(run, paint, strength, lanes, thickness);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
template <typename Lanes>
[[gnu::target("avx512f,avx512bw"), gnu::noinline]] void COilPaintNew::LayGroupsOfSixteen(
    const DabRun& run, const PaintCell* paint, const float* strength, const Lanes& lanes,
    float thickness) {
  LayGroups<16>(run, paint, strength, lanes, thickness);
}
#pragma GCC diagnostic pop
#endif

// Called straight, so the dabs of a run need no dispatch each and can be laid in line. A
// middle quad's run samples its paint cell by cell, then works out the dabs' starts together.
void COilPaintNew::DabRow(const DabRun& run) {
  if (segmentPhase_ != kPhaseMiddle || run.count > kPaintTileSide) {
    for (int32_t k = 0; k < run.count; ++k)
      COilPaintNew::Dab(run.cells + k, run.grain[k], run.alongAcross + 2 * k, run.width[k],
                        run.coverage[k]);
    return;
  }
  const int32_t n = run.count;
  const float* uv = run.alongAcross;
  // Left as they are: the run's samples write every cell and strength.
  PaintCell paint[kPaintTileSide];
  float strength[kPaintTileSide];
  SampleRunLoads(run, paint, strength);
  const float t = sampleThinning_;
  const float tc = t * 2.0f < 1.0f ? t * 2.0f : 1.0f;
  const float thickness = 1.0f - tc * 0.8f;
  const int32_t* before = previousState_.grainRange;
  const int32_t* now = currentState_.grainRange;
#if defined(__SSE2__)
  const bool dry = dryPaint_ != 0;
  const LayLanes lanes(before, now, thickness, dry, t > 0.5f && !dry);
  if (gFourCellLays.load(std::memory_order_relaxed) && lanes.usable) {
#if defined(__x86_64__)
    if (n >= 12 && gSixteenCellLays.load(std::memory_order_relaxed) &&
        gEightCellLays.load(std::memory_order_relaxed) && HasAvx512()) {
      LayGroupsOfSixteen(run, paint, strength, lanes, thickness);
      return;
    }
    if (n >= 8 && gEightCellLays.load(std::memory_order_relaxed) && HasAvx2()) {
      LayGroupsOfEight(run, paint, strength, lanes, thickness);
      return;
    }
#endif
    LayGroups<4>(run, paint, strength, lanes, thickness);
    return;
  }
#endif
  // Cell by cell: the reference the groups are held to, its starts from the run's lanes.
  paint::DabStart start[kPaintTileSide];
  paint::DabStartsOfRun(paint, strength, uv, run.coverage, n, before, now, thickness, start);
  for (int32_t k = 0; k < n; ++k)
    LayDab(run.cells + k, run.grain[k], paint[k], strength[k], run.coverage[k], start[k]);
}

void COilPaintNew::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
                       int32_t coverage) {
  const float u = alongAcross[0], v = alongAcross[1];
  float across = alternate_ != 0 ? 1.0f - v : v;
  if (segmentPhase_ == kPhaseTap) {
    across = brush::TapAcross(&random_.a, travelDistance_, u, v, across);
  }
  PaintCell paint{};
  float s = 0.0f;
  SamplePaintLoad(&paint, &s, u, across, width);
  if (segmentPhase_ != kPhaseMiddle) s = ShapeStrength(s, u, v, width, &paint);
  const float t = sampleThinning_;
  const float tc = t * 2.0f < 1.0f ? t * 2.0f : 1.0f;
  LayDab(cell, grain, paint, s, coverage,
         paint::DabStartOf(paint, s, u, coverage, previousState_.grainRange,
                           currentState_.grainRange, 1.0f - tc * 0.8f));
}

gCStatus COilPaintNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {
      {kPropWeight, kPropertySlider},    {kPropThinning, kPropertySlider},
      {kPropLoading, kPropertySlider},   {kPropDryPaint, kPropertyFlag},
      {kPropAutoClean, kPropertyFlag},   {kPropHeadAspect, kPropertySlider},
      {kPropHeadAngle, kPropertySlider}, {kPropStreakMix, kPropertySlider},
      {kPropBlunt, kPropertyFlag},       {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

gCStatus COilPaintNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropThinning:
      thinning_ = value;
      break;
    case kPropLoading:
      loading_ = value;
      break;
    case kPropAutoClean:
      SetAutoClean(value != 0.0f ? 1u : 0u);
      break;
    case kPropDryPaint:
      dryPaint_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropHeadAspect:
      headAspect_ = value;
      break;
    case kPropHeadAngle:
      headAngle_ = value;
      break;
    case kPropStreakMix:
      streakMix_ = value;
      break;
    case kPropBlunt:
      blunt_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropSize:
      SetSize(value);
      return 0;
    default:
      break;
  }
  SetUpHead();
  return 0;
}

float COilPaintNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropWeight:
      return GetWeight();
    case kPropThinning:
      return thinning_;
    case kPropLoading:
      return loading_;
    case kPropAutoClean:
      return autoClean_ != 0 ? 1.0f : 0.0f;
    case kPropDryPaint:
      return dryPaint_ != 0 ? 1.0f : 0.0f;
    case kPropHeadAspect:
      return headAspect_;
    case kPropHeadAngle:
      return headAngle_;
    case kPropStreakMix:
      return streakMix_;
    case kPropBlunt:
      return blunt_ != 0 ? 1.0f : 0.0f;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

gCStatus COilPaintNew::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(thinning_);
  if (status == 0) status = stream->WriteFloat(loading_);
  if (status == 0) status = stream->WriteUInt32(blunt_);
  if (status == 0) status = stream->WriteUInt32(dryPaint_);
  if (status == 0) status = stream->WriteFloat(headAspect_);
  if (status == 0) status = stream->WriteFloat(headAngle_);
  if (status == 0) status = stream->WriteFloat(streakMix_);
  return status;
}

gCStatus COilPaintNew::ReadOwnSettings(gCStream* stream, uint32_t length) {
  // Each field only while the block still holds it: a short block from an older file keeps
  // the current values and never reads into the next record.
  uint32_t read = 0;
  auto real = [&](float* field) -> gCStatus {
    if (read + 4 > length) return kStatusOk;
    float value = 0.0f;
    const gCStatus status = stream->ReadFloat(&value);
    if (status != 0) return status;
    read += 4;
    *field = ClampSetting(value, 0.0f, 1.0f);
    return kStatusOk;
  };
  auto flag = [&](uint32_t* field) -> gCStatus {
    if (read + 4 > length) return kStatusOk;
    uint32_t value = 0;
    const gCStatus status = stream->ReadUInt32(&value);
    if (status != 0) return status;
    read += 4;
    *field = value != 0 ? 1u : 0u;
    return kStatusOk;
  };
  gCStatus status = real(&thinning_);
  if (status == 0) status = real(&loading_);
  if (status == 0) status = flag(&blunt_);
  if (status == 0) status = flag(&dryPaint_);
  if (status == 0) status = real(&headAspect_);
  if (status == 0) status = real(&headAngle_);
  if (status == 0) status = real(&streakMix_);
  if (status != 0) return status;
  SetUpHead();
  return 0;
}
