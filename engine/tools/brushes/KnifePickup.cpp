#include <cmath>

#include "engine/cells/OneAlphaInterpolation.h"
#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/detail/KnifeMixes.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

__m128i AtLeastZero(__m128i x) { return _mm_and_si128(x, _mm_cmpgt_epi32(x, _mm_setzero_si128())); }

__m128i AtMost(__m128i x, int32_t most) {
  const __m128i m = _mm_set1_epi32(most);
  return Select(_mm_cmpgt_epi32(x, m), m, x);
}

// x / d for unsigned x by the multiply and shift (shift at least 32) that is exact for every
// 32-bit x: SSE2 has no integer division.
__m128i DivideBy(__m128i x, uint32_t magic, int shift) {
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

// paint::Round of values in 0..2^30.
__m128i RoundUnsigned(__m128 x) { return _mm_cvttps_epi32(_mm_add_ps(x, _mm_set1_ps(0.5f))); }
#endif

}  // namespace

// The exchange's inputs and answers for places of wet paint, one lane per place.
struct KnifeLanes {
  alignas(16) int32_t amount[kPaintLoadEntries + 3], alpha[kPaintLoadEntries + 3],
      reserve[kPaintLoadEntries + 3], metal[kPaintLoadEntries + 3];
  alignas(16) float s[kPaintLoadEntries + 3];
  alignas(16) int32_t reserveWord[kPaintLoadEntries + 3], amountWord[kPaintLoadEntries + 3],
      aC[kPaintLoadEntries + 3], j[kPaintLoadEntries + 3], d[kPaintLoadEntries + 3];
};

namespace {

// The amounts and shares ExchangePaint works out for `count` places of wet paint, four at a
// time with no step depending on another place, so the places' divisions overlap. k is the
// strength, inside 0..1; each place's s inside 0..1, metallic below 256.
void ExchangeLanesOf(KnifeLanes* q, int32_t count, float k) {
#if defined(__SSE2__)
  const __m128 kk = _mm_set1_ps(k), cap = _mm_set1_ps(k * 2000.0f * 0.79999995f);
  const __m128i zero = _mm_setzero_si128();
  auto at = [](const int32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
  auto put = [](int32_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); };
  for (int32_t i = 0; i < count; i += 4) {
    const __m128 s = _mm_load_ps(q->s + i);
    const __m128i reserveU = at(q->reserve + i);
    const __m128i reserve = _mm_add_epi32(_mm_slli_epi32(reserveU, 4), _mm_slli_epi32(reserveU, 2));
    const __m128i w = DivideBy(_mm_slli_epi32(at(q->amount + i), 8), 0xAAAAAAABu, 33);
    const __m128 em = _mm_mul_ps(_mm_div_ps(_mm_cvtepi32_ps(at(q->metal + i)), _mm_set1_ps(255.0f)),
                                 _mm_set1_ps(0.5f));
    const __m128 f =
        _mm_add_ps(_mm_sub_ps(_mm_set1_ps(0.7f), _mm_mul_ps(_mm_set1_ps(0.7f), em)), em);
    // The place releases from what lies beyond the cell's wet paint, or from both together.
    const __m128i wBelow = _mm_cmplt_epi32(w, reserve);
    const __m128i from = Select(wBelow, _mm_sub_epi32(reserve, w), _mm_add_epi32(w, reserve));
    const __m128 held = _mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(from), s), cap);
    const __m128 released = _mm_min_ps(
        _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(f, kk), _mm_set1_ps(0.5f)), held), f), cap);
    const __m128i d = RoundUnsigned(released);
    const __m128i rest = Select(wBelow, AtLeastZero(_mm_sub_epi32(reserve, d)),
                                _mm_add_epi32(AtLeastZero(_mm_sub_epi32(w, d)), reserve));
    const __m128i reserveWord = AtMost(DivideBy(rest, 0xCCCCCCCDu, 36), 65535);
    const __m128i amountWord = AtMost(AtLeastZero(d), 65535);
    const __m128i emptied = _mm_cmpeq_epi32(_mm_or_si128(reserveWord, amountWord), zero);
    const __m128 alpha = _mm_cvtepi32_ps(at(q->alpha + i));
    const __m128i aC =
        Select(emptied, RoundUnsigned(_mm_mul_ps(_mm_mul_ps(alpha, _mm_set1_ps(0.5f)), kk)),
               RoundUnsigned(_mm_mul_ps(_mm_mul_ps(alpha, s), _mm_set1_ps(0.7f))));
    const __m128i reserveBelow = _mm_cmplt_epi32(reserve, w);
    const __m128i share = ProductQuotient(aC, Select(reserveBelow, reserve, w),
                                          Select(reserveBelow, w, _mm_add_epi32(w, reserve)));
    put(q->reserveWord + i, reserveWord);
    put(q->amountWord + i, amountWord);
    put(q->aC + i, aC);
    put(q->j + i, _mm_sub_epi32(aC, _mm_srli_epi32(share, 1)));
    put(q->d + i, d);
  }
#else
  (void)q, (void)count, (void)k;
#endif
}

}  // namespace

// The tool base's walk over the places, each place's cell sampled first and the exchanges
// then made four places at a time.
void CPaletteKnifeNew::PickUpPlaces(StrokeTarget* target) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) previousState_.load[k] = currentState_.load[k];
  const FPoint e1{currentState_.corners[0], currentState_.corners[1]};
  const double ex = static_cast<double>(currentState_.corners[2]) - e1.x;
  const double ey = static_cast<double>(currentState_.corners[3]) - e1.y;
  if (std::sqrt(ex * ex + ey * ey) - 1.0 < 0.001) return;
  if (!target || !target->cells || !target->cells->GetMap()) return;
  const CPaintCellMap& map = *target->cells->GetMap();
  const IRect bounds = map.GetBounds();
  const int32_t width = canvas_ ? canvas_->GetWidth() : bounds.right;
  const int32_t height = canvas_ ? canvas_->GetHeight() : bounds.bottom;
  const CImNav16* mask =
      target->selection && target->selection->IsLocked() ? target->selection : nullptr;
  auto read = [&](int32_t x, int32_t y) {
    if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom)
      return PaintCell{};
    const PaintCell* cell = map.PeekCell(x, y);
    return cell ? *cell : PaintCell{};
  };
  double xs[kPaintLoadEntries], ys[kPaintLoadEntries];
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    xs[k] = e1.x + ex * k / kPaintLoadEntries;
    ys[k] = e1.y + ey * k / kPaintLoadEntries;
  }
  for (int32_t k = 0, lastX = INT32_MIN, lastY = INT32_MIN; k < kPaintLoadEntries; ++k) {
    const int32_t x = TruncToInt32(xs[k]), y = TruncToInt32(ys[k]);
    if (x == lastX && y == lastY) continue;
    lastX = x, lastY = y;
    if (x < bounds.left || y < bounds.top || x >= bounds.right || y + 1 >= bounds.bottom) continue;
    if (const PaintCell* cell = map.PeekCell(x, y)) __builtin_prefetch(cell);
    if (const PaintCell* cell = map.PeekCell(x, y + 1)) __builtin_prefetch(cell);
  }
  PaintCell sampled[kPaintLoadEntries];
  bool onCanvas[kPaintLoadEntries];
  PaintCell block[4] = {};
  int32_t blockX = INT32_MIN, blockY = INT32_MIN;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const double px = xs[k];
    const double py = ys[k];
    const int32_t x = TruncToInt32(px), y = TruncToInt32(py);
    onCanvas[k] = false;
    if (px < 0.0 || py < 0.0 || x >= width - 1 || y >= height - 1) continue;
    if (mask) {
      const uint16_t m =
          mask->SampleBilinearBytes(RoundToInt32(px * 65536.0), RoundToInt32(py * 65536.0));
      if ((m >> 8) == 255 || (m & 255) == 255) continue;
    }
    if (x != blockX || y != blockY) {
      blockX = x, blockY = y;
      const bool oneTile = (x & kPaintTileMask) != kPaintTileMask &&
                           (y & kPaintTileMask) != kPaintTileMask && x >= bounds.left &&
                           y >= bounds.top && x + 1 < bounds.right && y + 1 < bounds.bottom;
      if (oneTile) {
        const PaintCell* cell = map.PeekCell(x, y);
        if (cell) {
          block[0] = cell[0], block[1] = cell[1];
          block[2] = cell[kPaintTileSide], block[3] = cell[kPaintTileSide + 1];
        } else {
          block[0] = block[1] = block[2] = block[3] = PaintCell{};
        }
      } else {
        block[0] = read(x, y), block[1] = read(x + 1, y);
        block[2] = read(x, y + 1), block[3] = read(x + 1, y + 1);
      }
    }
    const uint32_t fx = static_cast<uint32_t>(TruncToInt32(px * 256.0)) & 255u;
    const uint32_t fy = static_cast<uint32_t>(TruncToInt32(py * 256.0)) & 255u;
    cellinterp::InterpolateOneAlpha(&sampled[k], block[0], block[1], block[2], block[3], fx, fy);
    onCanvas[k] = true;
  }
  auto indexOf = [&](int32_t k) { return alternate_ != 0 ? kPaintLoadEntries - 1 - k : k; };
  // Places of wet paint, the usual ground, are worked out together; the rest one by one.
  KnifeLanes lanes;
  int32_t lane[kPaintLoadEntries];
  int32_t count = 0;
  const float k = strength_;
#if defined(__SSE2__)
  const bool lanesApply = k >= 0.0f && k <= 1.0f;
#else
  const bool lanesApply = false;
#endif
  for (int32_t p = 0; p < kPaintLoadEntries; ++p) {
    lane[p] = -1;
    if (!lanesApply || !onCanvas[p]) continue;
    const PaintCell& c = sampled[p];
    const int32_t index = indexOf(p);
    const PaintLoadEntry& e = currentState_.load[index];
    const float s = headProfile_[index][1];
    if ((c.surface & kPaintCellWet) == 0 || c.amount == 0 || e.metallic > 255u || e.value > 255u ||
        !(s >= 0.0f && s <= 1.0f))
      continue;
    lanes.amount[count] = c.amount;
    lanes.alpha[count] = static_cast<int32_t>(c.colour >> 24);
    lanes.reserve[count] = e.reserve;
    lanes.metal[count] = static_cast<int32_t>(e.metallic);
    lanes.s[count] = s;
    lane[p] = count++;
  }
  // The last group's spare lanes repeat a place; their answers are not used.
  for (int32_t spare = count; spare % 4 != 0; ++spare) {
    lanes.amount[spare] = lanes.amount[0];
    lanes.alpha[spare] = lanes.alpha[0];
    lanes.reserve[spare] = lanes.reserve[0];
    lanes.metal[spare] = lanes.metal[0];
    lanes.s[spare] = lanes.s[0];
  }
  if (count > 0) ExchangeLanesOf(&lanes, count, k);
  for (int32_t p = 0; p < kPaintLoadEntries; ++p) {
    PaintLoadEntry* e = &currentState_.load[indexOf(p)];
    const int32_t l = lane[p];
    if (l < 0) {
      CPaletteKnifeNew::ExchangePaint(onCanvas[p] ? &sampled[p] : nullptr, e, indexOf(p));
      continue;
    }
    e->reserve = static_cast<uint16_t>(lanes.reserveWord[l]);
    e->amount = static_cast<uint16_t>(lanes.amountWord[l]);
    TakeColour(sampled[p], e, lanes.aC[l], lanes.j[l], 256, lanes.d[l] >= 1);
  }
}
