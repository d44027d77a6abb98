#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cells/OneAlphaInterpolation.h"
#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/detail/KnifeMixes.h"
#include "engine/tools/detail/KnifePickupLanes.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(KV_KNIFE_WIDE)
#include <immintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// Four places' cells and entries, one lane per place.
struct FourPlaces {
  // The cell's thickness, colour, surface value and metallic; the entry's reserve, metallic,
  // value and colour; the place's release share; all ones where the lanes serve the place.
  __m128i amount, colour, cellValue, cellMetal, reserve, metal, value, entry, served;
  __m128 s;
};

// Places p..p+3 of the pickup: their cells from `sampled`, their entries and release shares at
// p..p+3 of the load or, for a load run backwards, from the load's last but p downwards. The
// lanes serve places on the canvas over wet paint whose entries hold metallic and value below
// 256 and whose shares lie inside 0..1.
FourPlaces GatherFour(const PaintCell* sampled, const bool* onCanvas, const PaintLoadEntry* load,
                      const float (*profile)[2], int32_t p, bool backwards) {
  static_assert(sizeof(PaintLoadEntry) == 16 && sizeof(PaintCell) == 8);
  FourPlaces f;
  const int32_t first = backwards ? kPaintLoadEntries - 4 - p : p;
  auto at = [](const void* q) { return _mm_loadu_si128(static_cast<const __m128i*>(q)); };
  auto order = [&](__m128i v) { return backwards ? _mm_shuffle_epi32(v, 0x1B) : v; };
  // The entries' fields to lanes: colour, amount and reserve, value, metallic.
  const __m128i e0 = at(load + first), e1 = at(load + first + 1);
  const __m128i e2 = at(load + first + 2), e3 = at(load + first + 3);
  const __m128i lo01 = _mm_unpacklo_epi32(e0, e1), lo23 = _mm_unpacklo_epi32(e2, e3);
  const __m128i hi01 = _mm_unpackhi_epi32(e0, e1), hi23 = _mm_unpackhi_epi32(e2, e3);
  f.entry = order(_mm_unpacklo_epi64(lo01, lo23));
  f.reserve = order(_mm_srli_epi32(_mm_unpackhi_epi64(lo01, lo23), 16));
  f.value = order(_mm_unpacklo_epi64(hi01, hi23));
  f.metal = order(_mm_unpackhi_epi64(hi01, hi23));
  const __m128 h01 = _mm_loadu_ps(profile[first]), h23 = _mm_loadu_ps(profile[first + 2]);
  f.s = _mm_shuffle_ps(h01, h23, 0xDD);
  if (backwards) f.s = _mm_shuffle_ps(f.s, f.s, 0x1B);
  // The cells: colour, then thickness, surface and metallic.
  const __m128i c01 = at(sampled + p), c23 = at(sampled + p + 2);
  const __m128i a = _mm_unpacklo_epi32(c01, c23), b = _mm_unpackhi_epi32(c01, c23);
  f.colour = _mm_unpacklo_epi32(a, b);
  const __m128i rest = _mm_unpackhi_epi32(a, b);
  const __m128i byte = _mm_set1_epi32(255), zero = _mm_setzero_si128();
  f.amount = _mm_and_si128(rest, _mm_set1_epi32(0xFFFF));
  f.cellValue = _mm_and_si128(_mm_srli_epi32(rest, 16), _mm_set1_epi32(kPaintSurfaceMask));
  f.cellMetal = _mm_srli_epi32(rest, 24);
  int32_t on;
  std::memcpy(&on, onCanvas + p, sizeof on);
  const __m128i onLanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(on), zero), zero);
  const __m128i wet = _mm_and_si128(_mm_srli_epi32(rest, 16), _mm_set1_epi32(kPaintCellWet));
  const __m128i bytes =
      _mm_cmpeq_epi32(_mm_andnot_si128(byte, _mm_or_si128(f.metal, f.value)), zero);
  const __m128 share =
      _mm_and_ps(_mm_cmpge_ps(f.s, _mm_setzero_ps()), _mm_cmple_ps(f.s, _mm_set1_ps(1.0f)));
  f.served = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(_mm_and_si128(onLanes, wet), zero),
                                         _mm_cmpgt_epi32(f.amount, zero)),
                           _mm_and_si128(bytes, _mm_castps_si128(share)));
  return f;
}

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

__m128i AtLeastZero(__m128i x) { return _mm_and_si128(x, _mm_cmpgt_epi32(x, _mm_setzero_si128())); }

__m128i AtMost(__m128i x, int32_t most) {
  const __m128i m = _mm_set1_epi32(most);
  return Select(_mm_cmpgt_epi32(x, m), m, x);
}

// (x m) >> shift of unsigned lanes, the product in 64 bits, for results below 2^32: with the
// compilers' magic numbers, an exact division, which SSE2 lacks.
__m128i MulShift(__m128i x, uint32_t magic, int shift) {
  const __m128i m = _mm_set1_epi32(static_cast<int32_t>(magic));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, m), shift);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), m), shift);
  return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// (a x b) / den of whole numbers, a x b below 2^53 and den above 0: the product is exact in
// doubles and the rounded quotient truncates to the integer one.
__m128i ProductQuotient(__m128i a, __m128i b, __m128i den) {
  auto half = [](__m128i a2, __m128i b2, __m128i d2) {
    return _mm_cvttpd_epi32(
        _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(a2), _mm_cvtepi32_pd(b2)), _mm_cvtepi32_pd(d2)));
  };
  auto high = [](__m128i v) { return _mm_shuffle_epi32(v, 0xEE); };
  return _mm_unpacklo_epi64(half(a, b, den), half(high(a), high(b), high(den)));
}

// paint::Lerp8 of values and steps in 0..256: |q - p| w stays inside a 16-bit lane.
__m128i Lerp8Small(__m128i p, __m128i q, __m128i w) {
  const __m128i down = _mm_cmpgt_epi32(p, q);
  const __m128i size = _mm_sub_epi32(_mm_xor_si128(_mm_sub_epi32(q, p), down), down);
  const __m128i m = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(size, w), _mm_set1_epi32(127)), 8);
  return _mm_add_epi32(p, _mm_sub_epi32(_mm_xor_si128(m, down), down));
}

// paint::Round of values in 0..2^30.
__m128i RoundUnsigned(__m128 x) { return _mm_cvttps_epi32(_mm_add_ps(x, _mm_set1_ps(0.5f))); }

// ExchangeFour's answers for four places, one lane per place.
struct ExchangedFour {
  __m128i reserveWord, amountWord, aC, taken, metal, value;
};

// The amounts and shares ExchangePaint works out for four places of wet paint, with no step
// depending on another place, so the places' divisions overlap; answers at `at`. k is the
// strength, inside 0..1. Lanes not served answer nonsense, harmlessly.
ExchangedFour ExchangeFour(const FourPlaces& q, KnifeLanes* out, int32_t at, float k) {
  const __m128 kk = _mm_set1_ps(k), cap = _mm_set1_ps(k * 2000.0f * 0.79999995f);
  const __m128i zero = _mm_setzero_si128();
  auto put = [](int32_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); };
  const __m128 s = q.s;
  const __m128i reserve = _mm_add_epi32(_mm_slli_epi32(q.reserve, 4), _mm_slli_epi32(q.reserve, 2));
  const __m128i w = MulShift(_mm_slli_epi32(q.amount, 8), 0xAAAAAAABu, 33);
  const __m128 em =
      _mm_mul_ps(_mm_div_ps(_mm_cvtepi32_ps(q.metal), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  const __m128 f = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(0.7f), _mm_mul_ps(_mm_set1_ps(0.7f), em)), em);
  // The place releases from what lies beyond the cell's wet paint, or from both together.
  const __m128i wBelow = _mm_cmplt_epi32(w, reserve);
  const __m128i from = Select(wBelow, _mm_sub_epi32(reserve, w), _mm_add_epi32(w, reserve));
  const __m128 held = _mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(from), s), cap);
  const __m128 released = _mm_min_ps(
      _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(f, kk), _mm_set1_ps(0.5f)), held), f), cap);
  const __m128i d = RoundUnsigned(released);
  const __m128i rest = Select(wBelow, AtLeastZero(_mm_sub_epi32(reserve, d)),
                              _mm_add_epi32(AtLeastZero(_mm_sub_epi32(w, d)), reserve));
  const __m128i reserveWord = AtMost(MulShift(rest, 0xCCCCCCCDu, 36), 65535);
  const __m128i amountWord = AtMost(AtLeastZero(d), 65535);
  const __m128i emptied = _mm_cmpeq_epi32(_mm_or_si128(reserveWord, amountWord), zero);
  const __m128 alpha = _mm_cvtepi32_ps(_mm_srli_epi32(q.colour, 24));
  const __m128i aC =
      Select(emptied, RoundUnsigned(_mm_mul_ps(_mm_mul_ps(alpha, _mm_set1_ps(0.5f)), kk)),
             RoundUnsigned(_mm_mul_ps(_mm_mul_ps(alpha, s), _mm_set1_ps(0.7f))));
  const __m128i reserveBelow = _mm_cmplt_epi32(reserve, w);
  // A lane not served may divide by nothing; its answer is not used.
  const __m128i den = Select(reserveBelow, w, _mm_add_epi32(w, reserve));
  const __m128i share = ProductQuotient(aC, Select(reserveBelow, reserve, w),
                                        Select(_mm_cmpeq_epi32(den, zero), _mm_set1_epi32(1), den));
  // j lies in 0..aC, below 256.
  const __m128i j = _mm_sub_epi32(aC, _mm_srli_epi32(share, 1));
  const __m128i taken =
      _mm_or_si128(_mm_and_si128(q.colour, _mm_set1_epi32(0xFFFFFF)), _mm_slli_epi32(j, 24));
  // An entry with no colour takes the cell's metallic and value; others step toward them.
  const __m128i weight = MulShift(j, 0x810101u, 23);
  const __m128i none = _mm_cmpeq_epi32(aC, zero);
  const __m128i bare = _mm_cmpeq_epi32(_mm_srli_epi32(q.entry, 24), zero);
  const ExchangedFour x{
      reserveWord,
      amountWord,
      aC,
      taken,
      Select(none, q.metal, Select(bare, q.cellMetal, Lerp8Small(q.metal, q.cellMetal, weight))),
      Select(none, q.value, Select(bare, q.cellValue, Lerp8Small(q.value, q.cellValue, weight)))};
  put(out->metalOut + at, x.metal);
  put(out->valueOut + at, x.value);
  put(out->reserveWord + at, reserveWord);
  put(out->amountWord + at, amountWord);
  put(out->aC + at, aC);
  put(out->taken + at, taken);
  out->served[at / 32] |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(q.served)))
                          << (at % 32);
  return x;
}

// The colours the served places' entries end with, as the one-by-one exchange leaves them,
// and the entries written whole at p..p+3 of the load (from its last but p downwards for a
// load run backwards); answers which places it wrote. A place whose colour needs the cells'
// other mixes or the fading of an entry that released nothing is left to the single steps.
uint32_t FinishFour(const FourPlaces& q, const ExchangedFour& x, PaintLoadEntry* load, int32_t p,
                    bool backwards, bool realBlending) {
  const __m128i zero = _mm_setzero_si128(), byte = _mm_set1_epi32(255);
  const __m128i alphaE = _mm_srli_epi32(q.entry, 24), alphaT = _mm_srli_epi32(x.taken, 24);
  const __m128i none = _mm_cmpeq_epi32(x.aC, zero), bare = _mm_cmpeq_epi32(alphaE, zero);
  // TakesYCbCrOver(entry, taken), for lanes whose entry holds colour.
  const __m128i over = _mm_andnot_si128(
      _mm_or_si128(
          _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(q.entry, x.taken), _mm_set1_epi32(0xFFFFFF)),
                          zero),
          _mm_or_si128(_mm_cmpeq_epi32(alphaT, zero), _mm_cmpeq_epi32(alphaT, byte))),
      _mm_set1_epi32(realBlending ? 0 : -1));
  const __m128i mixed = knifemix::lanes::Over4(q.entry, x.taken);
  const __m128i n = Select(none, q.entry, Select(bare, x.taken, mixed));
  const __m128i alphaN = _mm_srli_epi32(n, 24);
  // A place that released paint and holds colour is opaque; one that did not keeps its colour
  // unless the share taken is below the entry's alpha.
  const __m128i released = _mm_cmpgt_epi32(x.amountWord, zero);
  const __m128i opaque = _mm_andnot_si128(_mm_cmpeq_epi32(alphaN, zero), released);
  const __m128i fades = _mm_andnot_si128(opaque, _mm_cmplt_epi32(x.aC, alphaE));
  const __m128i otherMix =
      _mm_andnot_si128(_mm_or_si128(_mm_or_si128(none, bare), over), _mm_set1_epi32(-1));
  const __m128i single = _mm_or_si128(otherMix, fades);
  const __m128i ok = _mm_andnot_si128(single, q.served);
  const auto mask = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(ok)));
  if (mask == 0) return 0;
  const __m128i colour =
      _mm_or_si128(n, _mm_and_si128(opaque, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u))));
  const __m128i words = _mm_or_si128(x.amountWord, _mm_slli_epi32(x.reserveWord, 16));
  // Lanes to entries: colour, amount and reserve, value, metallic.
  const __m128i lo01 = _mm_unpacklo_epi32(colour, words), hi01 = _mm_unpackhi_epi32(colour, words);
  const __m128i lo23 = _mm_unpacklo_epi32(x.value, x.metal),
                hi23 = _mm_unpackhi_epi32(x.value, x.metal);
  const __m128i entry[4] = {_mm_unpacklo_epi64(lo01, lo23), _mm_unpackhi_epi64(lo01, lo23),
                            _mm_unpacklo_epi64(hi01, hi23), _mm_unpackhi_epi64(hi01, hi23)};
  for (int32_t i = 0; i < 4; ++i) {
    if ((mask >> i & 1u) == 0) continue;
    const int32_t at = backwards ? kPaintLoadEntries - 1 - p - i : p + i;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(load + at), entry[i]);
  }
  return mask;
}

void ExchangeQuads(const KnifePickupPlaces& w, KnifeLanes* lanes) {
  for (int32_t p = 0; p < kPaintLoadEntries; p += 4) {
    const FourPlaces q = GatherFour(w.sampled, w.onCanvas, w.load, w.profile, p, w.backwards);
    const ExchangedFour x = ExchangeFour(q, lanes, p, w.k);
    lanes->finished[p / 32] |= FinishFour(q, x, w.load, p, w.backwards, w.realBlending) << (p % 32);
  }
}

#endif

int32_t Alpha(uint32_t colour) { return static_cast<int32_t>(colour >> 24); }

}  // namespace

#if defined(__SSE2__)
namespace {

// What the blade's walk needs: the cells, their bounds, the canvas's size and the edge from
// (x, y) by (ex, ey), finite, on a canvas narrow enough for fractions in 32 bits.
struct BladeWalk {
  const CPaintCellMap* map;
  IRect bounds;
  int32_t width, height;
  double x, y, ex, ey;
  // Where the edge will likely lie a few dabs on, from how far it moved since the last, in
  // whole cells; 0, 0 where that says nothing.
  int32_t aheadX, aheadY;
  // Each place's step from (x, y), (ex, ey) k / n, x and y side by side.
  const double* steps;
};

// The places' steps along an edge of extent (ex, ey), as PlacesPlain would take them.
void EdgeSteps(double ex, double ey, double* out) {
  const __m128d span = _mm_set_pd(ey, ex), parts = _mm_set1_pd(kPaintLoadEntries);
  for (int32_t k = 0; k < kPaintLoadEntries; ++k)
    _mm_storeu_pd(out + 2 * k, _mm_div_pd(_mm_mul_pd(span, _mm_set1_pd(k)), parts));
}

// Every place's cell and fraction first, so that the walk's turns from block to block hang on
// no division; a place lies inside when 0 <= p < limit, a whole-number limit bounding the
// truncation too.
void PlacesPlain(const BladeWalk& w, bool* onCanvas, int32_t* wholes, int32_t* steps) {
  const __m128d origin = _mm_set_pd(w.y, w.x), zero = _mm_setzero_pd();
  const __m128d limit = _mm_set_pd(w.height - 1, w.width - 1), fraction = _mm_set1_pd(256.0);
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    // e1 + (e2 - e1) k / n in the order the tool base takes it, x and y side by side.
    const __m128d p = _mm_add_pd(origin, _mm_loadu_pd(w.steps + 2 * k));
    onCanvas[k] = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(p, zero), _mm_cmplt_pd(p, limit))) == 3;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(wholes + 2 * k), _mm_cvttpd_epi32(p));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(steps + 2 * k),
                     _mm_cvttpd_epi32(_mm_mul_pd(p, fraction)));
  }
}

// The places' cells from `wholes` and fractions from `steps`, x and y side by side.
[[gnu::always_inline]] inline void WalkBlade(const BladeWalk& w, const int32_t* wholes,
                                             const int32_t* steps, PaintCell* sampled,
                                             const bool* onCanvas) {
  auto read = [&](int32_t x, int32_t y) {
    if (x < w.bounds.left || y < w.bounds.top || x >= w.bounds.right || y >= w.bounds.bottom)
      return PaintCell{};
    const PaintCell* cell = w.map->PeekCell(x, y);
    return cell ? *cell : PaintCell{};
  };
  cellinterp::OneAlphaBlock block;
  int32_t blockX = INT32_MIN, blockY = INT32_MIN;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if (!onCanvas[k]) {
      sampled[k] = PaintCell{};
      continue;
    }
    const int32_t x = wholes[2 * k], y = wholes[2 * k + 1];
    const auto fx = static_cast<uint32_t>(steps[2 * k]) & 255u;
    const auto fy = static_cast<uint32_t>(steps[2 * k + 1]) & 255u;
    if (x != blockX || y != blockY) {
      blockX = x, blockY = y;
      const bool oneTile = (x & kPaintTileMask) != kPaintTileMask &&
                           (y & kPaintTileMask) != kPaintTileMask && x >= w.bounds.left &&
                           y >= w.bounds.top && x + 1 < w.bounds.right && y + 1 < w.bounds.bottom;
      PaintCell c[4];
      if (oneTile) {
        const PaintCell* cell = w.map->PeekCell(x, y);
        if (cell) {
          c[0] = cell[0], c[1] = cell[1];
          c[2] = cell[kPaintTileSide], c[3] = cell[kPaintTileSide + 1];
        } else {
          c[0] = c[1] = c[2] = c[3] = PaintCell{};
        }
      } else {
        c[0] = read(x, y), c[1] = read(x + 1, y);
        c[2] = read(x, y + 1), c[3] = read(x + 1, y + 1);
      }
      block.Set(c[0], c[1], c[2], c[3]);
    }
    block.At(&sampled[k], fx, fy);
  }
}

void WalkBladePlain(const BladeWalk& w, PaintCell* sampled, bool* onCanvas) {
  alignas(16) int32_t wholes[2 * kPaintLoadEntries], steps[2 * kPaintLoadEntries];
  PlacesPlain(w, onCanvas, wholes, steps);
  WalkBlade(w, wholes, steps, sampled, onCanvas);
}

#if defined(KV_KNIFE_WIDE)
// Places k and k + 1 of the edge, and which of their coordinates lie inside 0..limit.
[[gnu::always_inline, gnu::target("avx2")]] inline int PlacesInside(const BladeWalk& w,
                                                                    __m256d origin, __m256d limit,
                                                                    int32_t k, __m256d* p) {
  *p = _mm256_add_pd(origin, _mm256_loadu_pd(w.steps + 2 * k));
  return _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(*p, _mm256_setzero_pd(), _CMP_GE_OQ),
                                          _mm256_cmp_pd(*p, limit, _CMP_LT_OQ)));
}

// Two places a step in 256-bit lanes, each half PlacesPlain's step for one place.
[[gnu::target("avx2")]] bool PlacesWide(const BladeWalk& w, bool* onCanvas, int32_t* wholes,
                                        int32_t* steps) {
  const __m256d origin = _mm256_setr_pd(w.x, w.y, w.x, w.y);
  const __m256d limit = _mm256_setr_pd(w.width - 1, w.height - 1, w.width - 1, w.height - 1);
  const __m256d fraction = _mm256_set1_pd(256.0);
  int all = 15;
  for (int32_t k = 0; k < kPaintLoadEntries; k += 2) {
    __m256d p;
    all &= PlacesInside(w, origin, limit, k, &p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wholes + 2 * k), _mm256_cvttpd_epi32(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(steps + 2 * k),
                     _mm256_cvttpd_epi32(_mm256_mul_pd(p, fraction)));
  }
  // The usual edge lies wholly on the canvas: each place's answer only where one is off.
  if (all == 15) {
    std::fill_n(onCanvas, kPaintLoadEntries, true);
    return true;
  }
  for (int32_t k = 0; k < kPaintLoadEntries; k += 2) {
    __m256d p;
    const int in = PlacesInside(w, origin, limit, k, &p);
    onCanvas[k] = (in & 3) == 3;
    onCanvas[k + 1] = (in & 12) == 12;
  }
  return false;
}

// The distinct 2 x 2 blocks under the places, in the walk's order from 1, and each place's
// block; block 0 is empty, for places off the canvas. Answers how many blocks there are, and
// whether no place lies off the canvas.
int32_t BlocksOfPlaces(const int32_t* wholes, const bool* onCanvas, int32_t* blockX,
                       int32_t* blockY, int32_t* blockOf, bool* allOnCanvas) {
  *allOnCanvas = true;
  int32_t n = 0, lastX = INT32_MIN, lastY = INT32_MIN;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if (!onCanvas[k]) {
      blockOf[k] = 0;
      *allOnCanvas = false;
      continue;
    }
    const int32_t x = wholes[2 * k], y = wholes[2 * k + 1];
    if (x != lastX || y != lastY) {
      ++n;
      blockX[n] = lastX = x;
      blockY[n] = lastY = y;
    }
    blockOf[k] = n;
  }
  return n;
}

// BlocksOfPlaces where every place lies on the canvas, four places a step: a place starts a
// block where its cell is not the one before it, both coordinates compared as one word.
// `wholes` has a place before the first, whose cell no place on the canvas has.
[[gnu::target("avx2")]] int32_t BlocksOfPlacesOn(const int32_t* wholes, int32_t* blockX,
                                                 int32_t* blockY, int32_t* blockOf) {
  // The blocks started at or before each of four places, by which of them start one.
  static constexpr int32_t kBefore[16][4] = {
      {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 1, 1}, {1, 2, 2, 2}, {0, 0, 1, 1}, {1, 1, 2, 2},
      {0, 1, 2, 2}, {1, 2, 3, 3}, {0, 0, 0, 1}, {1, 1, 1, 2}, {0, 1, 1, 2}, {1, 2, 2, 3},
      {0, 0, 1, 2}, {1, 1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3, 4}};
  int32_t n = 0;
  for (int32_t k = 0; k < kPaintLoadEntries; k += 4) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wholes + 2 * k));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wholes + 2 * k - 2));
    const auto same = static_cast<uint32_t>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(at, before))));
    const uint32_t starts = ~same & 15u;
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(blockOf + k),
        _mm_add_epi32(_mm_set1_epi32(n),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBefore[starts]))));
    for (uint32_t left = starts; left != 0; left &= left - 1) {
      const int32_t i = k + __builtin_ctz(left);
      ++n;
      blockX[n] = wholes[2 * i];
      blockY[n] = wholes[2 * i + 1];
    }
  }
  return n;
}

// Blocks 1..n read whole, none waiting on another, so that the misses of cells the stroke has
// not reached overlap; oneAlpha[b] says whether block b's four alphas are alike and not 0.
// Answers whether every block's are.
[[gnu::target("avx2")]] bool ReadBlocks(const BladeWalk& w, const int32_t* blockX,
                                        const int32_t* blockY, int32_t n, __m256i* blocks,
                                        bool* oneAlpha) {
  auto read = [&](int32_t x, int32_t y) {
    if (x < w.bounds.left || y < w.bounds.top || x >= w.bounds.right || y >= w.bounds.bottom)
      return PaintCell{};
    const PaintCell* cell = w.map->PeekCell(x, y);
    return cell ? *cell : PaintCell{};
  };
  blocks[0] = _mm256_setzero_si256();
  oneAlpha[0] = false;
  bool all = true;
  for (int32_t b = 1; b <= n; ++b) {
    const int32_t x = blockX[b], y = blockY[b];
    const bool oneTile = (x & kPaintTileMask) != kPaintTileMask &&
                         (y & kPaintTileMask) != kPaintTileMask && x >= w.bounds.left &&
                         y >= w.bounds.top && x + 1 < w.bounds.right && y + 1 < w.bounds.bottom;
    __m256i block = _mm256_setzero_si256();
    if (oneTile) {
      if (const PaintCell* cell = w.map->PeekCell(x, y))
        block = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cell))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + kPaintTileSide)), 1);
    } else {
      alignas(32) PaintCell c[4] = {read(x, y), read(x + 1, y), read(x, y + 1), read(x + 1, y + 1)};
      block = _mm256_load_si256(reinterpret_cast<const __m256i*>(c));
    }
    blocks[b] = block;
    // The cells a few dabs on are most often ones the stroke has not yet touched: asked of
    // memory now, they have arrived when the edge gets there.
    const int32_t nextX = x + w.aheadX, nextY = y + w.aheadY;
    if ((w.aheadX | w.aheadY) != 0 && nextX >= w.bounds.left && nextY >= w.bounds.top &&
        nextX < w.bounds.right && nextY < w.bounds.bottom) {
      if (const PaintCell* cell = w.map->PeekCell(nextX, nextY)) {
        __builtin_prefetch(cell);
        if ((nextY & kPaintTileMask) != kPaintTileMask) __builtin_prefetch(cell + kPaintTileSide);
      }
    }
    const __m256i alphas = _mm256_srli_epi64(_mm256_slli_epi64(block, 32), 56);
    const __m256i first = _mm256_permute4x64_epi64(alphas, 0);
    oneAlpha[b] = _mm256_movemask_epi8(_mm256_cmpeq_epi64(alphas, first)) == -1 &&
                  _mm256_extract_epi8(alphas, 0) != 0;
    all = all && oneAlpha[b];
  }
  return all;
}

#define KV_BLADE_WIDE [[gnu::always_inline, gnu::target("avx2")]] inline

// p moved toward q by f/256 in 16-bit lanes, rounded on the magnitude: OneAlphaBlock's step.
// p, q and f in 0..255: the step takes the difference's sign, and 0 where there is none,
// whose rounded step is 0 too.
KV_BLADE_WIDE __m256i Toward16(__m256i p, __m256i q, __m256i f) {
  const __m256i diff = _mm256_sub_epi16(q, p);
  const __m256i m = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_abs_epi16(diff), f), _mm256_set1_epi16(127)), 8);
  return _mm256_add_epi16(p, _mm256_sign_epi16(m, diff));
}

KV_BLADE_WIDE __m256i Bilinear16(__m256i c0, __m256i c1, __m256i c2, __m256i c3, __m256i fx,
                                 __m256i fy) {
  return Toward16(Toward16(c0, c1, fx), Toward16(c2, c3, fx), fy);
}

// Surface value (its wet bit left out) in the low half of a lane, metallic in the high.
KV_BLADE_WIDE __m256i SurfaceAndMetal(__m256i rest) {
  return _mm256_or_si256(
      _mm256_and_si256(_mm256_srli_epi32(rest, 16), _mm256_set1_epi32(kPaintSurfaceMask)),
      _mm256_and_si256(_mm256_srli_epi32(rest, 8), _mm256_set1_epi32(0xFF0000)));
}

// p + ((q - p) f >> 8) in 32 bits, floored as the amount's steps are.
KV_BLADE_WIDE __m256i FlooredStep(__m256i p, __m256i q, __m256i f) {
  return _mm256_add_epi32(p, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(q, p), f), 8));
}

KV_BLADE_WIDE __m256i Amount(__m256i rest) {
  return _mm256_and_si256(rest, _mm256_set1_epi32(0xFFFF));
}

// All ones where the cell is wet.
KV_BLADE_WIDE __m256i WetLanes(__m256i rest) {
  return _mm256_srai_epi32(_mm256_slli_epi32(rest, 15), 31);
}

// OneAlphaBlock::At of eight places at once, one 32-bit lane a place: the blocks turned so that
// each corner's colours and other fields fill a register, bytes stepped two channels to a lane.
[[gnu::target("avx2")]] void EightPlacesAt(const __m256i* blocks, const int32_t* blockOf,
                                           const int32_t* steps, PaintCell* out) {
  __m256i t[8], u[8], c[8];
  for (int32_t i = 0; i < 8; i += 2) {
    const __m256i r0 = blocks[blockOf[i]], r1 = blocks[blockOf[i + 1]];
    t[i] = _mm256_unpacklo_epi32(r0, r1);
    t[i + 1] = _mm256_unpackhi_epi32(r0, r1);
  }
  for (int32_t i = 0; i < 8; i += 4) {
    u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  // c[2 j] the colours of corner j, c[2 j + 1] its amount, surface and metallic.
  for (int32_t i = 0; i < 4; ++i) {
    c[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
    c[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
  }
  // The places' fractions: steps hold x and y side by side, stored two places at a time, so
  // read in those sixteen bytes, which the stores can hand on straight.
  auto pairs = [&](int32_t i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(steps) + i);
  };
  const __m256 near =
      _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(pairs(0)), pairs(2), 1));
  const __m256 far =
      _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(pairs(1)), pairs(3), 1));
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i fx =
      _mm256_and_si256(_mm256_castps_si256(_mm256_shuffle_ps(near, far, 0x88)), byte);
  const __m256i fy =
      _mm256_and_si256(_mm256_castps_si256(_mm256_shuffle_ps(near, far, 0xDD)), byte);
  // The fractions in both 16-bit halves of a place's lane, then in the four of its colour.
  const __m256i wx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
  const __m256i wy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
  const __m256i wxLo = _mm256_unpacklo_epi32(wx, wx), wxHi = _mm256_unpackhi_epi32(wx, wx);
  const __m256i wyLo = _mm256_unpacklo_epi32(wy, wy), wyHi = _mm256_unpackhi_epi32(wy, wy);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo =
      Bilinear16(_mm256_unpacklo_epi8(c[0], zero), _mm256_unpacklo_epi8(c[2], zero),
                 _mm256_unpacklo_epi8(c[4], zero), _mm256_unpacklo_epi8(c[6], zero), wxLo, wyLo);
  const __m256i hi =
      Bilinear16(_mm256_unpackhi_epi8(c[0], zero), _mm256_unpackhi_epi8(c[2], zero),
                 _mm256_unpackhi_epi8(c[4], zero), _mm256_unpackhi_epi8(c[6], zero), wxHi, wyHi);
  const __m256i colour = _mm256_packus_epi16(lo, hi);
  const __m256i sm = Bilinear16(SurfaceAndMetal(c[1]), SurfaceAndMetal(c[3]), SurfaceAndMetal(c[5]),
                                SurfaceAndMetal(c[7]), wx, wy);
  const __m256i a0 = FlooredStep(Amount(c[1]), Amount(c[3]), fx);
  const __m256i a1 = FlooredStep(Amount(c[5]), Amount(c[7]), fx);
  const __m256i amount = Amount(FlooredStep(a0, a1, fy));
  // The wet vote; all four wet or dry gives 255 x 255 or 0, so it needs no case of its own.
  const __m256i restX = _mm256_sub_epi32(byte, fx), restY = _mm256_sub_epi32(byte, fy);
  const __m256i upper = _mm256_add_epi32(_mm256_and_si256(WetLanes(c[1]), restX),
                                         _mm256_and_si256(WetLanes(c[3]), fx));
  const __m256i lower = _mm256_add_epi32(_mm256_and_si256(WetLanes(c[5]), restX),
                                         _mm256_and_si256(WetLanes(c[7]), fx));
  // Each product below 2^16 in a lane whose high half is 0.
  const __m256i vote =
      _mm256_add_epi32(_mm256_mullo_epi16(upper, restY), _mm256_mullo_epi16(lower, fy));
  const __m256i wetBit =
      _mm256_and_si256(_mm256_cmpgt_epi32(vote, _mm256_set1_epi32(32768)), _mm256_set1_epi32(1));
  const __m256i surface = _mm256_or_si256(_mm256_and_si256(sm, _mm256_set1_epi32(0xFE)), wetBit);
  const __m256i rest = _mm256_or_si256(_mm256_or_si256(amount, _mm256_slli_epi32(surface, 16)),
                                       _mm256_slli_epi32(_mm256_srli_epi32(sm, 16), 24));
  const __m256i cellsLo = _mm256_unpacklo_epi32(colour, rest);
  const __m256i cellsHi = _mm256_unpackhi_epi32(colour, rest);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute2x128_si256(cellsLo, cellsHi, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4),
                      _mm256_permute2x128_si256(cellsLo, cellsHi, 0x31));
}

// The places' blocks first, then every place's interpolation eight at a time; the places on
// blocks of mixed alphas, or off the canvas, are redone one by one after.
[[gnu::target("avx2")]] void WalkBladeWide(const BladeWalk& w, PaintCell* sampled, bool* onCanvas) {
  // Before the places' cells, one that none of them has.
  alignas(16) int32_t cells[2 + 2 * kPaintLoadEntries];
  alignas(16) int32_t steps[2 * kPaintLoadEntries];
  int32_t* wholes = cells + 2;
  cells[0] = cells[1] = INT32_MIN;
  bool allOnCanvas = PlacesWide(w, onCanvas, wholes, steps);
  int32_t blockX[kPaintLoadEntries + 1], blockY[kPaintLoadEntries + 1];
  int32_t blockOf[kPaintLoadEntries];
  const int32_t n = allOnCanvas
                        ? BlocksOfPlacesOn(wholes, blockX, blockY, blockOf)
                        : BlocksOfPlaces(wholes, onCanvas, blockX, blockY, blockOf, &allOnCanvas);
  alignas(32) __m256i blocks[kPaintLoadEntries + 1];
  bool oneAlpha[kPaintLoadEntries + 1];
  const bool oneAlphaEverywhere = ReadBlocks(w, blockX, blockY, n, blocks, oneAlpha);
  for (int32_t p = 0; p < kPaintLoadEntries; p += 8)
    EightPlacesAt(blocks, blockOf + p, steps + 2 * p, sampled + p);
  // The usual edge, over paint of one alpha and on the canvas, leaves none to redo.
  if (oneAlphaEverywhere && allOnCanvas) return;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if (oneAlpha[blockOf[k]]) continue;
    if (!onCanvas[k]) {
      sampled[k] = PaintCell{};
      continue;
    }
    alignas(32) PaintCell c[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(c), blocks[blockOf[k]]);
    InterpolatePaintCells(&sampled[k], c[0], c[1], c[2], c[3],
                          static_cast<uint32_t>(steps[2 * k]) & 255u,
                          static_cast<uint32_t>(steps[2 * k + 1]) & 255u);
  }
}
#undef KV_BLADE_WIDE
#endif

}  // namespace
#endif

bool CPaletteKnifeNew::SampleBladePlaces(StrokeTarget* target, PaintCell* sampled, bool* onCanvas) {
#if defined(__SSE2__)
  const FPoint e1{currentState_.corners[0], currentState_.corners[1]};
  const double ex = static_cast<double>(currentState_.corners[2]) - e1.x;
  const double ey = static_cast<double>(currentState_.corners[3]) - e1.y;
  const CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  const IRect bounds = map ? map->GetBounds() : IRect{};
  const int32_t width = canvas_ ? canvas_->GetWidth() : bounds.right;
  const int32_t height = canvas_ ? canvas_->GetHeight() : bounds.bottom;
  // Places are worked out two coordinates at a time and truncated without saturation: an edge
  // not finite, a canvas too wide for fractions in 32 bits or a selection, which may weigh
  // each place, takes the tool base's walk.
  constexpr int32_t kFarthest = 1 << 22;
  if (!map || target->selection || !std::isfinite(e1.x) || !std::isfinite(e1.y) ||
      !std::isfinite(ex) || !std::isfinite(ey) || width > kFarthest || height > kFarthest) {
    std::fill_n(sampled, kPaintLoadEntries, PaintCell{});
    return SamplePickupPlaces(target, sampled, onCanvas);
  }
  if (std::sqrt(ex * ex + ey * ey) - 1.0 < 0.001) return false;
  // A dab's edge mostly keeps the last one's extent: its steps, a division each, are kept.
  if (std::memcmp(edgeExtent_, &ex, sizeof ex) != 0 ||
      std::memcmp(edgeExtent_ + 1, &ey, sizeof ey) != 0) {
    EdgeSteps(ex, ey, edgeSteps_);
    edgeExtent_[0] = ex, edgeExtent_[1] = ey;
  }
  BladeWalk walk{map, bounds, width, height, e1.x, e1.y, ex, ey, 0, 0, edgeSteps_};
  const double movedX = e1.x - static_cast<double>(previousState_.corners[0]);
  const double movedY = e1.y - static_cast<double>(previousState_.corners[1]);
  // Two dabs on; a stroke's first edge, or a jump, says nothing of the next.
  if (std::fabs(movedX) < 32.0 && std::fabs(movedY) < 32.0) {
    walk.aheadX = static_cast<int32_t>(2.0 * movedX);
    walk.aheadY = static_cast<int32_t>(2.0 * movedY);
  }
#if defined(KV_KNIFE_WIDE)
  if (knifemix::PickupEncodedWide())
    WalkBladeWide(walk, sampled, onCanvas);
  else
#endif
    WalkBladePlain(walk, sampled, onCanvas);
  return true;
#else
  std::fill_n(sampled, kPaintLoadEntries, PaintCell{});
  return SamplePickupPlaces(target, sampled, onCanvas);
#endif
}

// The tool base's places, every one sampled first, and the exchanges then made four places at
// a time.
void CPaletteKnifeNew::PickUpPlaces(StrokeTarget* target) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) previousState_.load[k] = currentState_.load[k];
  PaintCell sampled[kPaintLoadEntries];
  bool onCanvas[kPaintLoadEntries];
  if (!SampleBladePlaces(target, sampled, onCanvas)) return;
  auto indexOf = [&](int32_t k) { return alternate_ != 0 ? kPaintLoadEntries - 1 - k : k; };
  // Places of wet paint, the usual ground, are worked out together; the rest one by one.
  KnifeLanes lanes;
  for (uint32_t& word : lanes.served) word = 0;
  for (uint32_t& word : lanes.finished) word = 0;
#if defined(__SSE2__)
  const float k = strength_;
  if (k >= 0.0f && k <= 1.0f) {
    const KnifePickupPlaces places{
        sampled, onCanvas, currentState_.load, headProfile_, alternate_ != 0, realBlending_, k};
#if defined(KV_KNIFE_WIDE)
    if (knifemix::PickupEncodedWide())
      knifewide::ExchangeEights(places, &lanes);
    else
#endif
      ExchangeQuads(places, &lanes);
  }
#endif
  // Only the places the lanes left, found word by word.
  for (int32_t word = 0; word * 32 < kPaintLoadEntries; ++word)
    for (uint32_t left = ~lanes.finished[word]; left != 0; left &= left - 1) {
      const int32_t p = word * 32 + __builtin_ctz(left);
      if (p >= kPaintLoadEntries) break;
      PaintLoadEntry* e = &currentState_.load[indexOf(p)];
      const int32_t l = p;
      if ((lanes.served[p / 32] >> (p % 32) & 1u) == 0) {
        CPaletteKnifeNew::ExchangePaint(onCanvas[p] ? &sampled[p] : nullptr, e, indexOf(p));
        continue;
      }
      e->reserve = static_cast<uint16_t>(lanes.reserveWord[l]);
      e->amount = static_cast<uint16_t>(lanes.amountWord[l]);
      e->metallic = static_cast<uint32_t>(lanes.metalOut[l]);
      e->value = static_cast<uint32_t>(lanes.valueOut[l]);
      const uint32_t e0 = e->colour, taken = static_cast<uint32_t>(lanes.taken[l]);
      const int32_t aC = lanes.aC[l];
      const bool released = lanes.amountWord[l] >= 1;
      uint32_t n = e0;
      if (aC != 0) {
        n = taken;
        if (Alpha(e0) != 0) {
          if (deferMixes_ && pendingCount_ < kPaintLoadEntries &&
              knifemix::TakesYCbCrOver(e0, taken, realBlending_)) {
            const int32_t q = pendingCount_++;
            pendingFrom_[q] = e0;
            pendingTaken_[q] = taken;
            pending_[q] = {e, aC, 256, released};
            continue;
          }
          n = MixPaintColours(e0, taken);
        }
      }
      e->colour = FinishedColour(n, e0, aC, 256, released);
    }
}

void CPaletteKnifeNew::ExchangePaint(PaintCell* cell, PaintLoadEntry* e, int32_t i) {
  const float k = strength_;
  const float cap = k * 2000.0f * 0.79999995f;
  const int64_t reserve = int64_t{e->reserve} * 20;
  const float em = static_cast<float>(e->metallic) / 255.0f * 0.5f;
  const float f = 0.7f - 0.7f * em + em;
  const float s = headProfile_[i][1];
  // What the place releases from `from` units, held to the cap.
  auto release = [&](int64_t from) {
    const float held = paint::MinOrOther(static_cast<float>(from) * s, cap);
    return static_cast<int64_t>(paint::Round(paint::MinOrOther((f * k + 0.5f) * held * f, cap)));
  };
  // The reservoir is counted in units of 20; a thick wet cell would overflow its u16.
  // Answers whether the entry is left empty, from the words it stored: read back, the two
  // halves would have to wait for both stores to land.
  auto store = [&](int64_t rest, int64_t d) {
    const uint16_t reserveWord = paint::SaturateU16(rest / 20), amountWord = paint::SaturateU16(d);
    e->reserve = reserveWord;
    e->amount = amountWord;
    return reserveWord == 0 && amountWord == 0;
  };
  if (!cell) {
    const int64_t d = release(reserve);
    const int64_t rest = reserve - d > 0 ? reserve - d : 0;
    (void)store(rest, d);  // the colour follows the rest, not the words
    if (rest >= 1 && Alpha(e->colour) != 0) e->colour = paint::WithAlpha(e->colour, 255);
    return;
  }
  int32_t wet = (cell->surface & kPaintCellWet) != 0 ? 256 : 0;
  int64_t w = int64_t{cell->amount} * wet / 3;
  const int32_t cellAlpha = Alpha(cell->colour);
  int32_t aC = paint::Round(static_cast<float>(cellAlpha) * s * 0.7f);
  bool dry = false;
  if (w == 0) {
    if (cellAlpha > 251) {
      w = paint::Round(static_cast<float>(cellAlpha) * headProfile_[i][0] * k * 0.125f);
      dry = true;
    }
    if (w == 0) wet = 256;
  }
  int64_t d = 0, rest = 0;
  if (w < reserve) {
    d = release(reserve - w);
    rest = dry ? 0 : (reserve - d > 0 ? reserve - d : 0);
  } else {
    d = release(w + reserve);
    rest = dry ? 0 : (w - d > 0 ? w - d : 0) + reserve;
  }
  if (store(rest, d)) aC = paint::Round(static_cast<float>(cellAlpha) * 0.5f * k);
  int64_t j = 0;
  if (aC != 0) {
    if (w == 0)
      j = aC / 2;
    else if (reserve < w)
      j = aC - (aC * reserve / w) / 2;
    else
      j = aC - (aC * w / (w + reserve)) / 2;
  }
  TakeColour(*cell, e, aC, j, wet, d >= 1);
}

void CPaletteKnifeNew::TakeColour(const PaintCell& cell, PaintLoadEntry* e, int32_t aC, int64_t j,
                                  int32_t wet, bool released) {
  const uint32_t e0 = e->colour;
  uint32_t n = e0;
  if (aC != 0) {
    const uint32_t taken = paint::WithAlpha(cell.colour, static_cast<uint32_t>(j < 0 ? 0 : j));
    const uint32_t cellValue = cell.surface & kPaintSurfaceMask;
    if (Alpha(e0) == 0) {
      e->metallic = cell.metallic;
      e->value = cellValue;
      n = taken;
    } else {
      const int32_t weight = static_cast<int32_t>((static_cast<uint64_t>(j) * 0x810101u) >> 23);
      e->metallic = static_cast<uint32_t>(
          paint::Lerp8(static_cast<int32_t>(e->metallic), cell.metallic, weight));
      e->value = static_cast<uint32_t>(
          paint::Lerp8(static_cast<int32_t>(e->value), static_cast<int32_t>(cellValue), weight));
      if (deferMixes_ && pendingCount_ < kPaintLoadEntries &&
          knifemix::TakesYCbCrOver(e0, taken, realBlending_)) {
        // Mixed with the rest of the pickup's, four at a time; the colour is finished then.
        const int32_t q = pendingCount_++;
        pendingFrom_[q] = e0;
        pendingTaken_[q] = taken;
        pending_[q] = {e, aC, wet, released};
        return;
      }
      n = MixPaintColours(e0, taken);
    }
  }
  e->colour = FinishedColour(n, e0, aC, wet, released);
}

uint32_t CPaletteKnifeNew::FinishedColour(uint32_t n, uint32_t e0, int32_t aC, int32_t wet,
                                          bool released) {
  if (!released || Alpha(n) == 0) {
    if (aC < Alpha(e0)) {
      const double blend = static_cast<double>(Alpha(e0)) * 0.9 + static_cast<double>(aC) * 0.1;
      const int64_t a = std::llround(blend) < 255 ? std::llround(blend) : 255;
      n = paint::WithAlpha(n, static_cast<uint32_t>((a * wet) >> 8));
    }
    return n;
  }
  return paint::WithAlpha(n, 255);
}

void CPaletteKnifeNew::PickUpPaint(StrokeTarget* target) {
  deferMixes_ = true;
  realBlending_ = GetRealBlending() != 0;
  pendingCount_ = 0;
  PickUpPlaces(target);
  deferMixes_ = false;
  uint32_t mixed[kPaintLoadEntries];
  knifemix::OverMany(pendingFrom_, pendingTaken_, mixed, pendingCount_);
  for (int32_t q = 0; q < pendingCount_; ++q) {
    const PendingMix& m = pending_[q];
    m.entry->colour = FinishedColour(mixed[q], pendingFrom_[q], m.aC, m.wet, m.released);
  }
  pendingCount_ = 0;
}
