#pragma once
// The palette knife's lay of a run's thickness and wet mark, four cells (a quad) at a time in
// SSE2 lanes, and the rounded step of a cell's surface and metallic. Included by the palette
// knife alone, where these are built in line: the unnamed namespace keeps them that file's own.
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/DabStarts.h"
#include "engine/tools/detail/KnifePickupLanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// x moved toward y by w/256, rounded on the magnitude: the cells' step for surface and metallic.
uint32_t TowardRounded(uint32_t x, uint32_t y, uint32_t w) {
  const int32_t diff = static_cast<int32_t>(y) - static_cast<int32_t>(x);
  const int32_t down = diff >> 31;
  const auto size = static_cast<uint32_t>((diff ^ down) - down);
  const auto step = static_cast<int32_t>((size * w + 127u) >> 8);
  return static_cast<uint32_t>(static_cast<int32_t>(x) + ((step ^ down) - down));
}

#if defined(__SSE2__)
__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// RoundHeld of two lanes: NaN, negatives and values past the i64 range give 0.
__m128d RoundHeld2(__m128d x, __m128d most) {
  const __m128d valid = _mm_and_pd(_mm_cmpge_pd(x, _mm_setzero_pd()),
                                   _mm_cmplt_pd(x, _mm_set1_pd(9223372036854775808.0)));
  const __m128d high = _mm_cmpge_pd(x, most);
  // Below most, which is below 2^16, the truncation is exact in 32 bits.
  const __m128d low = _mm_and_pd(x, _mm_andnot_pd(high, valid));
  const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(low));
  const __m128d up =
      _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(low, whole), _mm_set1_pd(0.5)), _mm_set1_pd(1.0));
  const __m128d rounded =
      _mm_or_pd(_mm_and_pd(high, most), _mm_andnot_pd(high, _mm_add_pd(whole, up)));
  return _mm_and_pd(rounded, valid);
}

// Four dabs' starts, a field a vector.
struct StartQuad {
  __m128i a, glo, ghi, amountA;
};

// What LayThicknessQuad leaves: the cells' amounts, the colour shares LayColour takes and
// which cells turn wet (those under paint thicker than 32).
struct LaidQuad {
  __m128i amounts, shares, wet;
};

// x y of lanes holding 16-bit values.
__m128i Product16(__m128i x, __m128i y) {
  return _mm_or_si128(_mm_mullo_epi16(x, y), _mm_slli_epi32(_mm_mulhi_epu16(x, y), 16));
}

// Round of four lanes, each inside the i32 range.
__m128i RoundLanes(__m128 x) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 negative = _mm_cmplt_ps(x, _mm_setzero_ps());
  return _mm_cvttps_epi32(_mm_add_ps(
      x, _mm_or_ps(_mm_and_ps(negative, _mm_set1_ps(-0.5f)), _mm_andnot_ps(negative, half))));
}

// The thickness steps of four blade dabs of a middle run whose paint is not empty and whose
// colour shares lie in 0..256, as LayDab takes them, thin paint's shares worked out again as
// LayDab works them; false for other dabs. `before` and `now` are the two strengths.
[[gnu::always_inline]] inline bool LayThicknessQuad(const PaintCell* cells, const int32_t* grain,
                                                    const float* s, const float* uv,
                                                    const int32_t* coverage, const StartQuad& start,
                                                    float before, float now, LaidQuad* laid) {
  const __m128i a = start.a, glo = start.glo, ghi = start.ghi, amountA = start.amountA;
  const __m128i cov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage));
  // Shares and thicknesses of the usual dabs; coverages and grain windows inside 2^24, so that
  // every sum stays in 32 bits and every conversion to floats is exact.
  const __m128i big = _mm_set1_epi32(1 << 24), negativeBig = _mm_set1_epi32(-(1 << 24));
  auto outside = [&](__m128i v) {
    return _mm_or_si128(_mm_cmpgt_epi32(v, big), _mm_cmplt_epi32(v, negativeBig));
  };
  const __m128i bad =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(a, _mm_setzero_si128()),
                                             _mm_cmpgt_epi32(a, _mm_set1_epi32(256))),
                                _mm_or_si128(_mm_cmplt_epi32(amountA, _mm_set1_epi32(1)),
                                             _mm_cmpgt_epi32(amountA, _mm_set1_epi32(65535)))),
                   _mm_or_si128(outside(cov), _mm_or_si128(outside(glo), outside(ghi))));
  if (_mm_movemask_epi8(bad) != 0) return false;
  // The cells' second words, amount in the low half and the wet bit at 16: two loads and a
  // shuffle rather than eight narrow reads.
  static_assert(sizeof(PaintCell) == 8 && offsetof(PaintCell, amount) == 4 &&
                offsetof(PaintCell, surface) == 6 && kPaintCellWet == 1);
  const __m128i rest = _mm_castps_si128(_mm_shuffle_ps(
      _mm_loadu_ps(reinterpret_cast<const float*>(cells)),
      _mm_loadu_ps(reinterpret_cast<const float*>(cells + 2)), _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i amount = _mm_and_si128(rest, _mm_set1_epi32(0xFFFF));
  const __m128i wetBit = _mm_set1_epi32(1 << 16);
  const __m128i wet = _mm_cmpeq_epi32(_mm_and_si128(rest, wetBit), wetBit);
  const __m128i gr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grain));
  const __m128i held =
      Select(_mm_cmplt_epi32(gr, glo), glo, Select(_mm_cmpgt_epi32(gr, ghi), ghi, gr));
  // A dry cell's grain rises by half its thickness, (256 x amount) >> 9.
  const __m128i g = _mm_add_epi32(held, _mm_andnot_si128(wet, _mm_srli_epi32(amount, 1)));
  // amountA x a is at most 65535 x 256, where the quotient by 1900 is (x 18084073) >> 35.
  const __m128i product = Product16(amountA, a);
  const __m128i by = _mm_set1_epi32(18084073);
  const __m128i q02 = _mm_srli_epi64(_mm_mul_epu32(product, by), 35);
  const __m128i q13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(product, 32), by), 35);
  __m128i t = _mm_add_epi32(_mm_sub_epi32(_mm_or_si128(q02, _mm_slli_epi64(q13, 32)), g), glo);
  t = _mm_and_si128(t, _mm_cmpgt_epi32(t, _mm_setzero_si128()));
  const __m128i top = _mm_set1_epi32(65535);
  t = Select(_mm_cmpgt_epi32(t, top), top, t);

  const __m128 u = _mm_shuffle_ps(_mm_loadu_ps(uv), _mm_loadu_ps(uv + 4), _MM_SHUFFLE(2, 0, 2, 0));
  __m128 st = _mm_add_ps(_mm_set1_ps(before), _mm_mul_ps(_mm_set1_ps(now - before), u));
  const __m128 over = _mm_cmpgt_ps(st, _mm_set1_ps(1.0f));
  st = _mm_or_ps(_mm_and_ps(over, _mm_set1_ps(1.0f)), _mm_andnot_ps(over, st));
  // The scrape of wet cells in doubles, the single dab's products in its order.
  const __m128 sv = _mm_loadu_ps(s);
  const __m128 af = _mm_cvtepi32_ps(a);
  const __m128 coverageF = _mm_cvtepi32_ps(cov);
  const __m128 amountF = _mm_cvtepi32_ps(amount);
  const __m128i mostI = _mm_and_si128(_mm_sub_epi32(amount, _mm_set1_epi32(5)),
                                      _mm_cmpgt_epi32(amount, _mm_set1_epi32(5)));
  const __m128 mostF = _mm_cvtepi32_ps(mostI);
  auto scrape = [&](bool high) {
    auto pick = [&](__m128 v) { return _mm_cvtps_pd(high ? _mm_movehl_ps(v, v) : v); };
    const __m128d sd = pick(st);
    __m128d x = _mm_mul_pd(sd, sd);
    x = _mm_mul_pd(x, pick(sv));
    x = _mm_mul_pd(x, pick(af));
    x = _mm_mul_pd(x, pick(coverageF));
    // x 256 / 2^24 of a wet cell: both steps exact, so one.
    x = _mm_mul_pd(x, _mm_set1_pd(1.0 / 65536.0));
    x = _mm_mul_pd(x, _mm_add_pd(pick(amountF), _mm_set1_pd(280.0)));
    return _mm_cvttpd_epi32(RoundHeld2(x, pick(mostF)));
  };
  const __m128i scraped = _mm_and_si128(wet, _mm_unpacklo_epi64(scrape(false), scrape(true)));
  const __m128i left = _mm_sub_epi32(amount, scraped);
  __m128i lay = _mm_sub_epi32(t, _mm_and_si128(wet, left));
  lay = _mm_and_si128(lay, _mm_cmpgt_epi32(lay, _mm_setzero_si128()));
  // lay x a is below 2^24: exact in floats.
  const __m128i added = _mm_srai_epi32(_mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(lay), af)), 8);
  __m128i out = _mm_add_epi32(left, added);
  out = Select(_mm_cmpgt_epi32(out, top), top, out);

  // Thin paint's share, from its place in the grain window, in LayDab's float steps.
  const __m128i thin = _mm_cmplt_epi32(amountA, _mm_set1_epi32(33));
  __m128i shares = a;
  if (_mm_movemask_epi8(thin) != 0) {
    const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(amountA), _mm_set1_ps(1.0f / 32.0f));
    const __m128 b =
        _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(256), a)), f), af);
    const __m128i rise = _mm_sub_epi32(Select(_mm_cmpgt_epi32(ghi, g), ghi, g), glo);
    const __m128i one = _mm_set1_epi32(1);
    const __m128 span = _mm_cvtepi32_ps(Select(_mm_cmpgt_epi32(rise, one), rise, one));
    const __m128 place = _mm_div_ps(_mm_cvtepi32_ps(_mm_sub_epi32(g, glo)), span);
    const __m128 x =
        _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(place, b), _mm_sub_ps(_mm_set1_ps(1.0f), f)),
                              _mm_mul_ps(b, f)),
                   af);
    const __m128 limit = _mm_set1_ps(2147483520.0f);
    const __m128 inside =
        _mm_and_ps(_mm_cmplt_ps(x, limit), _mm_cmpgt_ps(x, _mm_sub_ps(_mm_setzero_ps(), limit)));
    shares = Select(thin, _mm_srai_epi32(RoundLanes(x), 8), a);
    const __m128i usual = _mm_and_si128(
        _mm_castps_si128(inside), _mm_andnot_si128(_mm_cmplt_epi32(shares, _mm_setzero_si128()),
                                                   _mm_cmplt_epi32(shares, _mm_set1_epi32(257))));
    if (_mm_movemask_epi8(_mm_andnot_si128(usual, thin)) != 0) return false;
  }
  laid->amounts = out;
  laid->shares = shares;
  laid->wet = _mm_andnot_si128(thin, _mm_set1_epi32(-1));
  return true;
}

// LayThicknessQuad's amounts laid, the cells under thick paint left wet.
void StoreThickness(PaintCell* cells, const LaidQuad& laid) {
  alignas(16) int32_t amountOut[4], wetOut[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(amountOut), laid.amounts);
  _mm_store_si128(reinterpret_cast<__m128i*>(wetOut), laid.wet);
  for (int32_t k = 0; k < 4; ++k) {
    cells[k].amount = static_cast<uint16_t>(amountOut[k]);
    cells[k].surface = static_cast<uint8_t>(cells[k].surface | (wetOut[k] & kPaintCellWet));
  }
}

// What a middle run's quads read besides their lanes and batch.
struct QuadRun {
  const DabRun& run;
  const PaintCell* paint;
  const float* strength;
  float before, now;
};

// Where LayQuads stopped: at dab k, past the run's last quad (kQuadsDone) or at a quad it left
// to the caller: one whose starts leave the lanes (kQuadStarts), whose thickness does (its
// starts kept, kQuadThickness), or whose colours take another mix (its thickness laid and its
// shares kept, kQuadColours).
enum QuadStopKind { kQuadsDone, kQuadStarts, kQuadThickness, kQuadColours };
struct QuadStop {
  int32_t k;
  QuadStopKind kind;
  alignas(16) int32_t a[4], glo[4], ghi[4], amountA[4];
};

// A middle run's dabs four at a time from dab k on, each four's starts going from the lanes
// straight into their lay, never stored and read back.
template <typename Batch>
[[gnu::always_inline]] inline void LayQuads(const QuadRun& q, const paint::StartLanes& lanes,
                                            Batch* batch, QuadStop* stop) {
  const DabRun& run = q.run;
  const float* uv = run.alongAcross;
  int32_t k = stop->k;
  stop->kind = kQuadsDone;
  for (; lanes.narrow && k + 4 <= run.count; k += 4) {
    StartQuad start;
    if (!paint::FourStarts(lanes, q.paint + k, q.strength + k, uv + 2 * k, run.coverage + k,
                           &start.a, &start.glo, &start.ghi, &start.amountA)) {
      stop->kind = kQuadStarts;
      break;
    }
    LaidQuad laid;
    if (!LayThicknessQuad(run.cells + k, run.grain + k, q.strength + k, uv + 2 * k,
                          run.coverage + k, start, q.before, q.now, &laid)) {
      _mm_store_si128(reinterpret_cast<__m128i*>(stop->a), start.a);
      _mm_store_si128(reinterpret_cast<__m128i*>(stop->glo), start.glo);
      _mm_store_si128(reinterpret_cast<__m128i*>(stop->ghi), start.ghi);
      _mm_store_si128(reinterpret_cast<__m128i*>(stop->amountA), start.amountA);
      stop->kind = kQuadThickness;
      break;
    }
    if (batch->LayFour(run.cells + k, q.paint + k, laid)) continue;
    StoreThickness(run.cells + k, laid);
    _mm_store_si128(reinterpret_cast<__m128i*>(stop->a), laid.shares);
    stop->kind = kQuadColours;
    break;
  }
  stop->k = k;
}

#endif

}  // namespace
