/*
 * Lays a knife run's paint in steps of eight cells and leaves to the quads what the lanes cannot
 * take. LayQuadsWide starts at stop->k and passes each eight through EightStarts, which works out
 * strength, grain window and paint amount, then LayThicknessEight, which turns these into new
 * amounts, colour shares and wet marks, and last the batch's LayEight, which is given the cells.
 * Any of the three may refuse, and the same cells then go through LayQuads. The kMasked forms
 * serve a run's last one to seven cells and look only at the lanes an EightMask holds. The colour
 * helpers work on eight packed colours lane by lane.
 */
#pragma once
// The palette knife's blade lay eight cells at a time in 256-bit lanes where the processor has
// AVX2: the quads' steps (KnifeQuadLay.h) lane for lane, so each cell ends as a quad leaves it.
// Included by the palette knife alone, after the quads' lay: the unnamed namespace keeps them
// that file's own.
#include <cstdint>
#include <type_traits>

#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/DabStarts.h"
#include "engine/tools/detail/KnifePickupLanes.h"
#include "engine/tools/detail/KnifeQuadLay.h"

#if defined(KV_KNIFE_WIDE)
#include <immintrin.h>

namespace {

// Eight cells of two words each as two vectors: cells 0-1 and 4-5 in `low`'s halves, 2-3 and
// 6-7 in `high`'s, so that the quads' in-lane shuffles leave the eight in order.
struct EightPairs {
  __m256 low, high;
};
[[gnu::target("avx2")]] inline EightPairs LoadEightPairs(const void* at) {
  const float* f = static_cast<const float*>(at);
  return {_mm256_set_m128(_mm_loadu_ps(f + 8), _mm_loadu_ps(f)),
          _mm256_set_m128(_mm_loadu_ps(f + 12), _mm_loadu_ps(f + 4))};
}
// Which lanes a run's last few cells fill, and which words of its cells 0-3 and 4-7.
struct EightMask {
  // Lanes hold all ones or zeros, as the masked loads and bitwise selects need; bits says the same
  // as one bit a lane, to compare with a movemask.
  __m256i lanes, first, second;
  uint32_t bits;
};
[[gnu::target("avx2")]] inline EightMask FirstLanes(int32_t n) {
  // A lane is held where n is above its cell's index; the word masks repeat each index because a
  // cell is two words. With n = 3, lanes 0 to 2 and words 0 to 5 of the first half are held, none
  // of the second, and bits is 7.
  const __m256i count = _mm256_set1_epi32(n);
  return {_mm256_cmpgt_epi32(count, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
          _mm256_cmpgt_epi32(count, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)),
          _mm256_cmpgt_epi32(count, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)), (1u << n) - 1u};
}

// Loads of eight lanes, or of the lanes `m` holds (the others 0) where kMasked: nothing past
// a run's end is read.
template <bool kMasked>
[[gnu::target("avx2")]] inline EightPairs LoadPairsOf(const void* at, const EightMask& m) {
  if constexpr (!kMasked) {
    (void)m;
    return LoadEightPairs(at);
  } else {
    const int* words = static_cast<const int*>(at);
    // A masked load gives 0 for the words left out and does not fault on them, so a run may end
    // right before unreadable memory.
    const __m256i a = _mm256_maskload_epi32(words, m.first);
    const __m256i b = _mm256_maskload_epi32(words + 8, m.second);
    // The loads hold cells 0-3 and 4-7; swapping halves gives the 0-1, 4-5 and 2-3, 6-7 layout of
    // LoadEightPairs, so the shuffles after it serve both forms.
    return {_mm256_castsi256_ps(_mm256_permute2x128_si256(a, b, 0x20)),
            _mm256_castsi256_ps(_mm256_permute2x128_si256(a, b, 0x31))};
  }
}
template <bool kMasked>
[[gnu::target("avx2")]] inline __m256i LoadIntsOf(const int32_t* at, const EightMask& m) {
  if constexpr (kMasked) return _mm256_maskload_epi32(at, m.lanes);
  (void)m;
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
template <bool kMasked>
[[gnu::target("avx2")]] inline __m256 LoadFloatsOf(const float* at, const EightMask& m) {
  if constexpr (kMasked) return _mm256_maskload_ps(at, m.lanes);
  (void)m;
  return _mm256_loadu_ps(at);
}
// Lanes of `v` that `m` holds; all of them unless kMasked.
template <bool kMasked>
[[gnu::target("avx2")]] inline __m256i HeldLanes(__m256i v, const EightMask& m) {
  if constexpr (kMasked) return _mm256_and_si256(v, m.lanes);
  (void)m;
  return v;
}

// The first word of each pair, in cell order: the shuffle works within halves, taking cells 0 to 3
// from the low halves of both vectors and 4 to 7 from the high ones.
[[gnu::target("avx2")]] inline __m256 EvenWords(const EightPairs& p) {
  return _mm256_shuffle_ps(p.low, p.high, _MM_SHUFFLE(2, 0, 2, 0));
}
[[gnu::target("avx2")]] inline __m256 OddWords(const EightPairs& p) {
  return _mm256_shuffle_ps(p.low, p.high, _MM_SHUFFLE(3, 1, 3, 1));
}

// Picks bit by bit, so a mask lane has to be all ones or all zeros, as the compares leave it.
[[gnu::target("avx2")]] inline __m256i SelectEight(__m256i mask, __m256i yes, __m256i no) {
  return _mm256_or_si256(_mm256_and_si256(mask, yes), _mm256_andnot_si256(mask, no));
}
// Full 32-bit products of lanes whose values fit 16 bits, built from the low and high halves of
// 16-bit multiplies. 65535 x 256 gives 0xFF00 low and 0x00FF high, joined to 0x00FFFF00. A value
// with bits above the low 16 would give a wrong product.
[[gnu::target("avx2")]] inline __m256i Product16Eight(__m256i x, __m256i y) {
  return _mm256_or_si256(_mm256_mullo_epi16(x, y), _mm256_slli_epi32(_mm256_mulhi_epu16(x, y), 16));
}
[[gnu::target("avx2")]] inline __m256i BroadcastLanes(__m128i v) { return _mm256_set_m128i(v, v); }
[[gnu::target("avx2")]] inline __m256 BroadcastLanes(__m128 v) { return _mm256_set_m128(v, v); }

// RoundHeld2 of four lanes.
[[gnu::target("avx2")]] inline __m256d RoundHeld4(__m256d x, __m256d most) {
  // Ordered compares are false for a value that is not a number, so such a lane, like a negative
  // one, ends as 0 through the last mask.
  const __m256d valid =
      _mm256_and_pd(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_GE_OS),
                    _mm256_cmp_pd(x, _mm256_set1_pd(9223372036854775808.0), _CMP_LT_OS));
  const __m256d high = _mm256_cmp_pd(x, most, _CMP_GE_OS);
  // Lanes at or above the cap are zeroed before the conversion, so with a cap inside 32-bit range
  // the truncation below cannot overflow.
  const __m256d low = _mm256_and_pd(x, _mm256_andnot_pd(high, valid));
  const __m256d whole = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(low));
  // The fraction is compared with a half rather than a half added first: for the double just below
  // 0.5 that addition would round up to 1. With a cap of 10, 7.5 becomes 8 and 12 becomes 10.
  const __m256d up =
      _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(low, whole), _mm256_set1_pd(0.5), _CMP_GE_OS),
                    _mm256_set1_pd(1.0));
  const __m256d rounded =
      _mm256_or_pd(_mm256_and_pd(high, most), _mm256_andnot_pd(high, _mm256_add_pd(whole, up)));
  return _mm256_and_pd(rounded, valid);
}

// RoundLanes of eight lanes.
[[gnu::target("avx2")]] inline __m256i RoundEight(__m256 x) {
  // The half added takes the sign of x before truncation, so ties go away from zero: 2.5 becomes 3
  // and -2.5 becomes -3.
  const __m256 negative = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OS);
  return _mm256_cvttps_epi32(
      _mm256_add_ps(x, _mm256_or_ps(_mm256_and_ps(negative, _mm256_set1_ps(-0.5f)),
                                    _mm256_andnot_ps(negative, _mm256_set1_ps(0.5f)))));
}

// StartQuad and LaidQuad of eight cells.
struct StartEight {
  // Strength of the lay, lower and upper end of the grain window, and amount of paint brought.
  // EightStarts bounds only the floats behind them; LayThicknessEight checks the whole numbers.
  __m256i a, glo, ghi, amountA;
};
struct LaidEight {
  // New amounts in 0..65535, colour shares in 0..256, and all ones in the lanes where the paint is
  // more than thin.
  __m256i amounts, shares, wet;
};

// paint::FourStarts of eight cells (of m's lanes where kMasked); false where a lane leaves the
// lanes' exact range.
template <bool kMasked>
[[gnu::target("avx2"), gnu::always_inline]] inline bool EightStarts(
    const paint::StartLanes& l, const PaintCell* paint, const float* s, const float* alongAcross,
    const int32_t* coverage, const EightMask& m, StartEight* out) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
  // The largest float below 2^31. Values under it convert to 32-bit integers without overflow.
  const __m256 limit = _mm256_set1_ps(2147483520.0f);
  const __m256 u = EvenWords(LoadPairsOf<kMasked>(alongAcross, m));
  const EightPairs cells = LoadPairsOf<kMasked>(paint, m);
  const __m256i colours = _mm256_castps_si256(EvenWords(cells));
  const __m256i words = _mm256_castps_si256(OddWords(cells));
  // The logical shift keeps an alpha of 128 or more positive.
  const __m256 alpha = _mm256_cvtepi32_ps(_mm256_srli_epi32(colours, 24));
  const __m256 amount = _mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xFFFF)));
  const __m256 cover = _mm256_cvtepi32_ps(LoadIntsOf<kMasked>(coverage, m));
  const __m256 laid = _mm256_mul_ps(_mm256_mul_ps(alpha, cover), LoadFloatsOf<kMasked>(s, m));
  const __m256 rise = _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), u));
  // Smoothstep of u scaled to 256, (3 - 2u) u u 256: 0 at u = 0, 128 at 0.5 and 256 at 1.
  const __m256 weight =
      _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(rise, u), u), _mm256_set1_ps(256.0f));
  const __m256 thickAmount = _mm256_mul_ps(BroadcastLanes(l.thick), amount);
  const __m256 usual = _mm256_and_ps(
      _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(laid, zero, _CMP_GE_OS),
                                  _mm256_cmp_ps(laid, limit, _CMP_LT_OS)),
                    _mm256_and_ps(_mm256_cmp_ps(thickAmount, zero, _CMP_GE_OS),
                                  _mm256_cmp_ps(thickAmount, limit, _CMP_LT_OS))),
      _mm256_and_ps(_mm256_cmp_ps(u, zero, _CMP_GE_OS), _mm256_cmp_ps(u, one, _CMP_LE_OS)));
  const auto held = static_cast<uint32_t>(_mm256_movemask_ps(usual));
  // Only lanes the run fills can refuse the eight. With three cells left bits is 7, and whatever
  // lanes 3 to 7 compare to is ignored.
  if (kMasked ? (held & m.bits) != m.bits : held != 0xFFu) return false;
  const __m256 bias = _mm256_set1_ps(127.0f);
  // Rounds the product, then drops eight bits: alpha 255, coverage 256 and strength 1 give 65280,
  // and so 255.
  out->a = _mm256_srai_epi32(_mm256_cvttps_epi32(_mm256_add_ps(laid, half)), 8);
  const __m256 su = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_add_ps(weight, half)));
  // The size times a weight of 0 to 256, over 256, with 127 added so that an exact half rounds
  // down: a size of 1000 at weight 128 gives 128127 >> 8 = 500.
  const __m256i m0 = _mm256_srli_epi32(
      _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(BroadcastLanes(l.size0), su), bias)), 8);
  const __m256i m1 = _mm256_srli_epi32(
      _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(BroadcastLanes(l.size1), su), bias)), 8);
  const __m256i sign0 = BroadcastLanes(l.sign0), sign1 = BroadcastLanes(l.sign1);
  // Where the sign lane is all ones, xor and subtract negate the move; where it is 0 they leave
  // it. Rounding was done on the size, so moves up and down round alike.
  out->glo = _mm256_add_epi32(BroadcastLanes(l.base0),
                              _mm256_sub_epi32(_mm256_xor_si256(m0, sign0), sign0));
  out->ghi = _mm256_add_epi32(BroadcastLanes(l.base1),
                              _mm256_sub_epi32(_mm256_xor_si256(m1, sign1), sign1));
  out->amountA = _mm256_cvttps_epi32(_mm256_add_ps(thickAmount, half));
  return true;
}

// Lanes of a grain window or coverage past 2^24 either way.
[[gnu::target("avx2")]] inline __m256i OutsideEight(__m256i v) {
  // The bounds themselves pass: floats hold whole numbers exactly up to 2^24, and sums of a few
  // such values stay well inside 32 bits.
  return _mm256_or_si256(_mm256_cmpgt_epi32(v, _mm256_set1_epi32(1 << 24)),
                         _mm256_cmpgt_epi32(_mm256_set1_epi32(-(1 << 24)), v));
}

// Four lanes (the upper four where kHigh) of eight in doubles.
template <bool kHigh>
[[gnu::target("avx2")]] inline __m256d FourInDoubles(__m256 v) {
  return _mm256_cvtps_pd(kHigh ? _mm256_extractf128_ps(v, 1) : _mm256_castps256_ps128(v));
}

// The scrape of four wet cells of eight in doubles, the quads' products in their order.
template <bool kHigh>
[[gnu::target("avx2")]] inline __m128i ScrapeFour(__m256 st, __m256 s, __m256 a, __m256 coverage,
                                                  __m256 amount, __m256 most) {
  // Doubles round after each product, so changing the order of the factors could change the last
  // bit and, at a tie, the amount scraped.
  const __m256d sd = FourInDoubles<kHigh>(st);
  __m256d x = _mm256_mul_pd(sd, sd);
  x = _mm256_mul_pd(x, FourInDoubles<kHigh>(s));
  x = _mm256_mul_pd(x, FourInDoubles<kHigh>(a));
  x = _mm256_mul_pd(x, FourInDoubles<kHigh>(coverage));
  x = _mm256_mul_pd(x, _mm256_set1_pd(1.0 / 65536.0));
  x = _mm256_mul_pd(x, _mm256_add_pd(FourInDoubles<kHigh>(amount), _mm256_set1_pd(280.0)));
  return _mm256_cvttpd_epi32(RoundHeld4(x, FourInDoubles<kHigh>(most)));
}

// LayThicknessQuad of eight cells (of m's lanes where kMasked): false, with nothing written,
// for the dabs it leaves.
template <bool kMasked>
[[gnu::target("avx2"), gnu::always_inline]] inline bool LayThicknessEight(
    const PaintCell* cells, const int32_t* grain, const float* s, const float* uv,
    const int32_t* coverage, const StartEight& start, float before, float now, const EightMask& m,
    LaidEight* laid) {
  const __m256i a = start.a, glo = start.glo, ghi = start.ghi, amountA = start.amountA;
  const __m256i cov = LoadIntsOf<kMasked>(coverage, m);
  const __m256i zero = _mm256_setzero_si256();
  // Unfilled lanes load as 0 and would fail the test for an amount of at least 1, so they are
  // masked out before the verdict. In filled lanes the bounds keep the 16-bit products and the
  // float conversions below exact.
  const __m256i bad = HeldLanes<kMasked>(
      _mm256_or_si256(
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(zero, a),
                                          _mm256_cmpgt_epi32(a, _mm256_set1_epi32(256))),
                          _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(1), amountA),
                                          _mm256_cmpgt_epi32(amountA, _mm256_set1_epi32(65535)))),
          _mm256_or_si256(OutsideEight(cov),
                          _mm256_or_si256(OutsideEight(glo), OutsideEight(ghi)))),
      m);
  if (!_mm256_testz_si256(bad, bad)) return false;
  const __m256i rest = _mm256_castps_si256(OddWords(LoadPairsOf<kMasked>(cells, m)));
  const __m256i amount = _mm256_and_si256(rest, _mm256_set1_epi32(0xFFFF));
  // A cell's second word holds its amount in the low 16 bits and its wet flag in bit 16.
  const __m256i wetBit = _mm256_set1_epi32(1 << 16);
  const __m256i wet = _mm256_cmpeq_epi32(_mm256_and_si256(rest, wetBit), wetBit);
  const __m256i gr = LoadIntsOf<kMasked>(grain, m);
  // Holds the grain to the window, the lower end tested first, so glo wins should the ends be
  // crossed.
  const __m256i held = SelectEight(_mm256_cmpgt_epi32(glo, gr), glo,
                                   SelectEight(_mm256_cmpgt_epi32(gr, ghi), ghi, gr));
  // Dry paint raises the surface by half its amount: a dry cell of 40 stands 20 higher. Wet paint
  // adds nothing here.
  const __m256i g = _mm256_add_epi32(held, _mm256_andnot_si256(wet, _mm256_srli_epi32(amount, 1)));
  const __m256i product = Product16Eight(amountA, a);
  // Multiplying by 18084073 and shifting right by 35 divides by 1900, rounding down: 19000 gives
  // 10. It is exact here since the product is at most 65535 x 256.
  const __m256i by = _mm256_set1_epi32(18084073);
  // The 64-bit multiply reads only even lanes, so odd lanes are shifted down, divided apart and
  // shifted back before the two are joined.
  const __m256i q02 = _mm256_srli_epi64(_mm256_mul_epu32(product, by), 35);
  const __m256i q13 = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(product, 32), by), 35);
  // The surface's height above glo is taken off the paint's depth, so high grain gets less: a
  // depth of 100 on grain 30 above glo leaves 70, and a rise past the depth leaves 0.
  __m256i t =
      _mm256_add_epi32(_mm256_sub_epi32(_mm256_or_si256(q02, _mm256_slli_epi64(q13, 32)), g), glo);
  t = _mm256_and_si256(t, _mm256_cmpgt_epi32(t, zero));
  const __m256i top = _mm256_set1_epi32(65535);
  t = SelectEight(_mm256_cmpgt_epi32(t, top), top, t);

  const __m256 u = EvenWords(LoadPairsOf<kMasked>(uv, m));
  // The value at u between the run's two ends, capped at 1 from above only.
  __m256 st = _mm256_add_ps(_mm256_set1_ps(before), _mm256_mul_ps(_mm256_set1_ps(now - before), u));
  const __m256 over = _mm256_cmp_ps(st, _mm256_set1_ps(1.0f), _CMP_GT_OS);
  st = _mm256_or_ps(_mm256_and_ps(over, _mm256_set1_ps(1.0f)), _mm256_andnot_ps(over, st));
  const __m256 sv = LoadFloatsOf<kMasked>(s, m);
  const __m256 af = _mm256_cvtepi32_ps(a);
  const __m256 coverageF = _mm256_cvtepi32_ps(cov);
  const __m256 amountF = _mm256_cvtepi32_ps(amount);
  // The scrape may take all but 5 of a cell's amount, and nothing from a cell of 5 or less.
  const __m256i mostI = _mm256_and_si256(_mm256_sub_epi32(amount, _mm256_set1_epi32(5)),
                                         _mm256_cmpgt_epi32(amount, _mm256_set1_epi32(5)));
  const __m256 mostF = _mm256_cvtepi32_ps(mostI);
  // Both halves are worked out for all lanes; the wet mask then drops what was scraped from dry
  // ones.
  const __m256i scraped = _mm256_and_si256(
      wet, _mm256_set_m128i(ScrapeFour<true>(st, sv, af, coverageF, amountF, mostF),
                            ScrapeFour<false>(st, sv, af, coverageF, amountF, mostF)));
  const __m256i left = _mm256_sub_epi32(amount, scraped);
  // Wet cells are filled only toward t, while dry ones take t whole on top. A wet cell with 80
  // left and t = 200 lacks 120; at strength 128 it gains 120 x 128 / 256 = 60 and ends at 140.
  __m256i lay = _mm256_sub_epi32(t, _mm256_and_si256(wet, left));
  lay = _mm256_and_si256(lay, _mm256_cmpgt_epi32(lay, zero));
  // The product is a whole number of at most 65535 x 256, below 2^24, so the float is exact and
  // the rounding mode has no say.
  const __m256i added =
      _mm256_srai_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(lay), af)), 8);
  __m256i out = _mm256_add_epi32(left, added);
  out = SelectEight(_mm256_cmpgt_epi32(out, top), top, out);

  // Thin means an amount of 32 or less. Such paint colours by its share of the grain's height;
  // thicker paint keeps its strength as its share.
  const __m256i thin = _mm256_cmpgt_epi32(_mm256_set1_epi32(33), amountA);
  __m256i shares = a;
  const __m256i heldThin = HeldLanes<kMasked>(thin, m);
  if (!_mm256_testz_si256(heldThin, heldThin)) {
    const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(amountA), _mm256_set1_ps(1.0f / 32.0f));
    const __m256 b = _mm256_add_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(256), a)), f), af);
    const __m256i rise = _mm256_sub_epi32(SelectEight(_mm256_cmpgt_epi32(ghi, g), ghi, g), glo);
    const __m256i one = _mm256_set1_epi32(1);
    // A span of at least 1 avoids a division by 0 where the surface lies at glo.
    const __m256 span = _mm256_cvtepi32_ps(SelectEight(_mm256_cmpgt_epi32(rise, one), rise, one));
    const __m256 place = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(g, glo)), span);
    // With amount 16 and strength 128, f is 0.5 and b is 192: a surface at glo gives 12288, a
    // share of 48, and one at the top of its span 24576, a share of 96. At amount 32, f is 1 and b
    // 256, so the share meets the strength and no step shows at the limit.
    const __m256 x = _mm256_mul_ps(
        _mm256_add_ps(
            _mm256_mul_ps(_mm256_mul_ps(place, b), _mm256_sub_ps(_mm256_set1_ps(1.0f), f)),
            _mm256_mul_ps(b, f)),
        af);
    const __m256 limit = _mm256_set1_ps(2147483520.0f);
    const __m256 inside =
        _mm256_and_ps(_mm256_cmp_ps(x, limit, _CMP_LT_OS),
                      _mm256_cmp_ps(x, _mm256_sub_ps(_mm256_setzero_ps(), limit), _CMP_GT_OS));
    shares = SelectEight(thin, _mm256_srai_epi32(RoundEight(x), 8), a);
    // The range of x is tested beside the share because an overflowed conversion yields a
    // meaningless integer. Lanes that are not thin carry a strength already checked.
    const __m256i usual =
        _mm256_and_si256(_mm256_castps_si256(inside),
                         _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, shares),
                                             _mm256_cmpgt_epi32(_mm256_set1_epi32(257), shares)));
    const __m256i unusual = _mm256_andnot_si256(usual, heldThin);
    if (!_mm256_testz_si256(unusual, unusual)) return false;
  }
  // Written only once no refusal is left, so a caller told false finds laid untouched.
  laid->amounts = out;
  laid->shares = shares;
  laid->wet = _mm256_andnot_si256(thin, _mm256_set1_epi32(-1));
  return true;
}

// knifemix::lanes' colour steps, eight colours side by side.
struct ThreeEight {
  // After YCbCrEight the same three hold luma, blue difference and red difference, the differences
  // centred on 0: a grey gives 0 for both, up to rounding.
  __m256 r, g, b;
};
[[gnu::target("avx2")]] inline ThreeEight BytesEight(__m256i c) {
  const __m256i m = _mm256_set1_epi32(255);
  return {_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(c, 16), m)),
          _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(c, 8), m)),
          _mm256_cvtepi32_ps(_mm256_and_si256(c, m))};
}
[[gnu::target("avx2")]] inline __m256 EightOf(float v) { return _mm256_set1_ps(v); }
[[gnu::target("avx2")]] inline ThreeEight YCbCrEight(const ThreeEight& c) {
  return {
      _mm256_add_ps(
          _mm256_add_ps(_mm256_mul_ps(EightOf(0.299f), c.r), _mm256_mul_ps(EightOf(0.587f), c.g)),
          _mm256_mul_ps(EightOf(0.114f), c.b)),
      _mm256_sub_ps(
          _mm256_sub_ps(_mm256_mul_ps(EightOf(0.5f), c.b), _mm256_mul_ps(EightOf(0.16874f), c.r)),
          _mm256_mul_ps(EightOf(0.33126f), c.g)),
      _mm256_sub_ps(
          _mm256_sub_ps(_mm256_mul_ps(EightOf(0.5f), c.r), _mm256_mul_ps(EightOf(0.41869f), c.g)),
          _mm256_mul_ps(EightOf(0.08131f), c.b))};
}
[[gnu::target("avx2")]] inline __m256i ByteOfEight(__m256 v) {
  const __m256 positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OS);
  // The minimum caps at 255 before truncation, and the mask makes negatives and values that are
  // not numbers 0: 254.7 gives 255, and -3 gives 0.
  const __m256 held = _mm256_min_ps(_mm256_add_ps(v, EightOf(0.5f)), EightOf(255.0f));
  return _mm256_cvttps_epi32(_mm256_and_ps(held, positive));
}

// knifemix::lanes::LerpOpaque4 of eight pairs.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LerpOpaqueEight(__m256i a, __m256i b) {
  // The alpha of b alone sets the mix: 51 gives p = 0.2, so a keeps 0.8. The alpha of a is ignored
  // and the result is opaque.
  const __m256 p = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(b, 24)), EightOf(255.0f));
  const __m256 q = _mm256_sub_ps(EightOf(1.0f), p);
  const ThreeEight ya = YCbCrEight(BytesEight(a)), yb = YCbCrEight(BytesEight(b));
  const __m256 y = _mm256_add_ps(_mm256_mul_ps(ya.r, q), _mm256_mul_ps(yb.r, p));
  const __m256 cb = _mm256_add_ps(_mm256_mul_ps(ya.g, q), _mm256_mul_ps(yb.g, p));
  const __m256 cr = _mm256_add_ps(_mm256_mul_ps(ya.b, q), _mm256_mul_ps(yb.b, p));
  const __m256 red = _mm256_add_ps(y, _mm256_mul_ps(EightOf(1.402f), cr));
  const __m256 green = _mm256_sub_ps(_mm256_sub_ps(y, _mm256_mul_ps(EightOf(0.344133f), cb)),
                                     _mm256_mul_ps(EightOf(0.71414f), cr));
  const __m256 blue = _mm256_add_ps(y, _mm256_mul_ps(EightOf(1.772f), cb));
  const __m256i rgb =
      _mm256_or_si256(_mm256_slli_epi32(ByteOfEight(red), 16),
                      _mm256_or_si256(_mm256_slli_epi32(ByteOfEight(green), 8), ByteOfEight(blue)));
  return _mm256_or_si256(_mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)), rgb);
}

// TowardRounded of eight lanes of values in 0..255 and w in 0..256.
[[gnu::target("avx2")]] inline __m256i TowardEight(__m256i x, __m256i y, __m256i w) {
  const __m256i diff = _mm256_sub_epi32(y, x);
  // The step is rounded on the size of the difference and the sign put back after, so both
  // directions round alike. From 200 to 100 at 128: (12800 + 127) >> 8 = 50, giving 150. A weight
  // of 256 lands exactly on y and 0 leaves x.
  const __m256i down = _mm256_srai_epi32(diff, 31);
  const __m256i size = _mm256_sub_epi32(_mm256_xor_si256(diff, down), down);
  const __m256i step =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(size, w), _mm256_set1_epi32(127)), 8);
  return _mm256_add_epi32(x, _mm256_sub_epi32(_mm256_xor_si256(step, down), down));
}

// LaySameOpaque's step of eight lanes: (x wA + aB y) / 65535.
[[gnu::target("avx2")]] inline __m256i KeptEight(__m256i x, __m256i y, __m256i wA, __m256i aB) {
  const __m256i sum = _mm256_add_epi32(Product16Eight(x, wA), Product16Eight(aB, y));
  // Divides by 65535, rounding down, without a division: 65534 gives 0, 65535 gives 1 and 131070
  // gives 2. The sum and its correction have to fit 32 bits.
  return _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1)), _mm256_srli_epi32(sum, 16)),
      16);
}

// LayQuads in VEX encoding, eight cells a step while every lane of them keeps to the lanes'
// range and mixes, a run's last few in the lanes they fill; an eight that does not, and a last
// few that do not, go by quads.
template <typename Batch>
[[gnu::target("avx2")]] void LayQuadsWide(const QuadRun& q, const paint::StartLanes& lanes,
                                          Batch* batch, QuadStop* stop) {
  const DabRun& run = q.run;
  const float* uv = run.alongAcross;
  // The first two steps write only the locals, so their refusal leaves the cells as they were for
  // the quads. LayEight comes last and may refuse as well; the eight is then laid again from its
  // first cell, so a refusal has to come before it changes anything. The lambda names its target
  // since it may not inherit the function's.
  auto layEight = [&](int32_t k, const auto& masked, const EightMask& m)
      __attribute__((always_inline, target("avx2"))) {
    // The mask choice travels in the argument's type, so it is a constant and each form compiles
    // without a run-time test.
    constexpr bool kMasked = std::decay_t<decltype(masked)>::value;
    StartEight start;
    LaidEight laid;
    return EightStarts<kMasked>(lanes, q.paint + k, q.strength + k, uv + 2 * k, run.coverage + k, m,
                                &start) &&
           LayThicknessEight<kMasked>(run.cells + k, run.grain + k, q.strength + k, uv + 2 * k,
                                      run.coverage + k, start, q.before, q.now, m, &laid) &&
           batch->template LayEight<kMasked>(run.cells + k, q.paint + k, laid, m);
  };
  int32_t k = stop->k;
  for (;;) {
    // All zeros despite its name: the unmasked steps above do not read it.
    const EightMask all{};
    while (lanes.narrow && k + 8 <= run.count && layEight(k, std::false_type{}, all)) k += 8;
    // Takes the last one to seven cells, so FirstLanes gets a count in its range. A run of 21 goes
    // as eights at 0 and 8, then five masked cells from 16.
    if (lanes.narrow && k < run.count && k + 8 > run.count &&
        layEight(k, std::true_type{}, FirstLanes(run.count - k)))
      k = run.count;
    // The quads take up from stop->k, so it has to be current before either call below.
    stop->k = k;
    // Only k is set in stop here, its kind being left to LayQuads, so even a run finished in lanes
    // makes this call.
    if (!lanes.narrow || k + 8 > run.count) {
      LayQuads(q, lanes, batch, stop);
      return;
    }
    // This eight's two quads by the quads' steps, which may leave one to the caller.
    DabRun part = run;
    // The count is an end index from the run's start, not a length: an eight refused at k = 8 sets
    // 16, and the quads cover cells 8 to 15.
    part.count = k + 8;
    LayQuads(QuadRun{part, q.paint, q.strength, q.before, q.now}, lanes, batch, stop);
    // Any other kind is for the caller to deal with, and stop->k lets a later call resume from
    // there.
    if (stop->kind != kQuadsDone) return;
    k = stop->k;
  }
}

}  // namespace
#endif
