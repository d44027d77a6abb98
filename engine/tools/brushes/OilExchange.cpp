#include <atomic>
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/detail/OilExchangeSteps.h"
#include "engine/tools/detail/OilLayLanes.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

std::atomic<bool> gFourPlaceTerms{true};

float OilExchangeLeast(float a, float b) { return b < a || a != a ? b : a; }

int32_t OilExchangeAlpha(uint32_t colour) { return static_cast<int32_t>(colour >> 24); }

// n / d for 0 <= n and 0 < d: in 32 bits where both fit, as they do for any one cell's paint.
int64_t Quotient(int64_t n, int64_t d) {
  if (((static_cast<uint64_t>(n) | static_cast<uint64_t>(d)) >> 32) == 0)
    return static_cast<uint32_t>(n) / static_cast<uint32_t>(d);
  return n / d;
}

// What every place's exchange works out of its noise, profile, entry and cell before it mixes,
// a field an array, so four places' lanes store straight into them.
struct PlaceTerms {
  alignas(16) int32_t aA[kPaintLoadEntries];        // the cell's alpha at the release profile
  alignas(16) int32_t aB[kPaintLoadEntries];        // and at the deposit profile
  alignas(16) int32_t released[kPaintLoadEntries];  // the deposit before streaks
  alignas(16) int32_t d[kPaintLoadEntries];         // the deposit
  alignas(16) int32_t lift[kPaintLoadEntries];
};

#if defined(__SSE2__)
__m128 SelectPs(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// OilExchangeLeast of four lanes.
__m128 LeastPs(__m128 a, __m128 b) {
  return SelectPs(_mm_or_ps(_mm_cmplt_ps(b, a), _mm_cmpunord_ps(a, a)), b, a);
}

// paint::Round of four lanes, or false where one is not a number or lies near the ends of the
// 32-bit range, where Round saturates.
bool RoundFour(__m128 x, __m128i* out) {
  const __m128 limit = _mm_set1_ps(1073741824.0f);
  const __m128 inside =
      _mm_and_ps(_mm_cmplt_ps(x, limit), _mm_cmpgt_ps(x, _mm_sub_ps(_mm_setzero_ps(), limit)));
  if (_mm_movemask_ps(inside) != 15) return false;
  const __m128 half =
      SelectPs(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_set1_ps(-0.5f), _mm_set1_ps(0.5f));
  *out = _mm_cvttps_epi32(_mm_add_ps(x, half));
  return true;
}
#endif

}  // namespace

bool oillay::SetFourPlaceTerms(bool on) { return gFourPlaceTerms.exchange(on); }

void COilPaintNew::PickUpPaint(StrokeTarget* target) {
  streakFrequency_ = (size_ + 1.0f) * 10650.0f + currentState_.head.pen.pressure * 21300.0f;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) previousState_.load[k] = currentState_.load[k];
  PaintCell sampled[kPaintLoadEntries];
  bool onCanvas[kPaintLoadEntries];
  if (!SamplePickupPlaces(target, sampled, onCanvas)) return;
  ExchangeLoad(sampled, onCanvas);
}

// ExchangePaint over the whole load: what holds for every place is worked out once, four
// places' terms are worked out together, and a mix of the same two colours, common where the
// head crosses one band of paint, is not done again.
void COilPaintNew::ExchangeLoad(const PaintCell* sampled, const bool* onCanvas) {
  const float t = sampleThinning_;
  const float tc = t * 2.0f < 1.0f ? t * 2.0f : 1.0f;
  const float p = currentState_.head.pen.pressure;
  const float cap = (1.3f - tc) * p * 2000.0f;
  (void)StreakNoiseAt(0);  // every place's noise, for this dab's state
  const float* noise = streakNoise_.r;
  const bool thin = t > 0.5f;
  const float thinBy = 2.0f * t - 1.0f;
  const bool streaky = streakMix_ > 0.5f;
  float streakBy = 0.0f;
  if (streaky) {
    const float s = (streakMix_ - 0.5f) * 2.0f;
    streakBy = s / (1.0f - (1.0f - s) * 0.92473114f);
  }
  const bool drains = loading_ != 1.0f;
  const bool dryLoad = loading_ == 0.0f;
  const int64_t wetBy = dryPaint_ == 0 ? 256 : 0;
  uint32_t own = 0;
  if (thin && loading_ > 0.0f) {
    CColourValue value;
    own = paint::ScaleAlpha(PackColour(*GetPaintColour(&value)),
                            static_cast<uint32_t>(paint::Round((1.0f - thinBy * 0.9f) * 255.0f)));
  }
  uint32_t mixedA = 0, mixedB = 0, mixed = MixPaintColours(0, 0);
  PaintLoadEntry* load = currentState_.load;
  const bool reversed = alternate_ != 0;
  auto cellOf = [&](int32_t i) {
    const int32_t k = reversed ? kPaintLoadEntries - 1 - i : i;
    return onCanvas[k] ? &sampled[k] : nullptr;
  };
  // The paint the place's cell holds wet, and the units its deposit is drawn from; for the
  // lanes, the cell's alpha (0 without a cell) and whether the place's words fit their 32-bit
  // lanes.
  int64_t wets[kPaintLoadEntries], froms[kPaintLoadEntries];
  alignas(16) int32_t alphas[kPaintLoadEntries];
  bool fits[kPaintLoadEntries];
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    const PaintCell* cell = cellOf(i);
    const int64_t reserve = int64_t{load[i].reserve} * 20;
    wets[i] = cell && (cell->surface & kPaintCellWet) != 0 ? int64_t{cell->amount} * wetBy / 3 : 0;
    froms[i] = !cell ? reserve : (wets[i] < reserve ? reserve - wets[i] : wets[i] + reserve);
    alphas[i] = cell ? OilExchangeAlpha(cell->colour) : 0;
    // Words past 2^31 and deposits drawn from past 2^31 units convert as unsigned and 64-bit.
    fits[i] = load[i].metallic <= 0x7FFFFFFFu && froms[i] <= 0x7FFFFFFF;
  }

  PlaceTerms terms;
  // The place's terms one at a time: the reference the lanes are held to.
  auto termsOf = [&](int32_t i, const PaintCell* cell) {
    const PaintLoadEntry* e = &load[i];
    const float f1 = headProfile_[i][0], f2 = headProfile_[i][1];
    const float r = noise[i];
    float q = (1.0f - r) * t * 0.8f + r;
    const float m = static_cast<float>(e->metallic) / 255.0f * 0.5f;
    q = q * (1.0f - m) + m;
    const float release = q * p + 0.5f;
    const float held = OilExchangeLeast(static_cast<float>(froms[i]) * f2, cap);
    const int32_t released = paint::Round(OilExchangeLeast(release * held * q, cap));
    terms.released[i] = released;
    terms.aA[i] = terms.aB[i] = terms.lift[i] = 0;
    if (cell) {
      const float w = q * 0.8f + 0.2f;
      terms.aA[i] = paint::Round(static_cast<float>(OilExchangeAlpha(cell->colour)) * f2 * w);
      terms.aB[i] = paint::Round(static_cast<float>(OilExchangeAlpha(cell->colour)) * f1 * w);
      terms.lift[i] = thin ? paint::Round(thinBy * r * p * 500.0f) : 0;
    }
    terms.d[i] = released;
    if (streaky) {
      const float df = static_cast<float>(released);
      terms.d[i] = paint::Round(streakBy * (df * r * r * r * r - df) + df);
    }
  };

#if defined(__SSE2__)
  // Four places' terms in lanes, or false, with nothing stored, where a lane leaves the range
  // the lanes keep exact.
  auto fourTerms = [&](int32_t i) {
    if (!(fits[i] && fits[i + 1] && fits[i + 2] && fits[i + 3])) return false;
    const __m128 one = _mm_set1_ps(1.0f), eight = _mm_set1_ps(0.8f);
    const __m128 tv = _mm_set1_ps(t), pv = _mm_set1_ps(p), capv = _mm_set1_ps(cap);
    const __m128 r = _mm_loadu_ps(noise + i);
    const __m128 lo = _mm_loadu_ps(&headProfile_[i][0]), hi = _mm_loadu_ps(&headProfile_[i + 2][0]);
    const __m128 f1 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 f2 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    // The entries' metallic words: the fourth word of each five-word entry.
    const __m128i metallic = _mm_setr_epi32(
        static_cast<int32_t>(load[i].metallic), static_cast<int32_t>(load[i + 1].metallic),
        static_cast<int32_t>(load[i + 2].metallic), static_cast<int32_t>(load[i + 3].metallic));
    const __m128i from =
        _mm_setr_epi32(static_cast<int32_t>(froms[i]), static_cast<int32_t>(froms[i + 1]),
                       static_cast<int32_t>(froms[i + 2]), static_cast<int32_t>(froms[i + 3]));
    __m128 q = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, r), tv), eight), r);
    const __m128 m =
        _mm_mul_ps(_mm_div_ps(_mm_cvtepi32_ps(metallic), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    q = _mm_add_ps(_mm_mul_ps(q, _mm_sub_ps(one, m)), m);
    const __m128 release = _mm_add_ps(_mm_mul_ps(q, pv), _mm_set1_ps(0.5f));
    const __m128 held = LeastPs(_mm_mul_ps(_mm_cvtepi32_ps(from), f2), capv);
    __m128i released, d, aA, aB, lift = _mm_setzero_si128();
    if (!RoundFour(LeastPs(_mm_mul_ps(_mm_mul_ps(release, held), q), capv), &released))
      return false;
    const __m128 w = _mm_add_ps(_mm_mul_ps(q, eight), _mm_set1_ps(0.2f));
    const __m128 a = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(alphas + i)));
    if (!RoundFour(_mm_mul_ps(_mm_mul_ps(a, f2), w), &aA) ||
        !RoundFour(_mm_mul_ps(_mm_mul_ps(a, f1), w), &aB))
      return false;
    if (thin && !RoundFour(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(thinBy), r), pv),
                                      _mm_set1_ps(500.0f)),
                           &lift))
      return false;
    d = released;
    if (streaky) {
      const __m128 df = _mm_cvtepi32_ps(released);
      const __m128 r4 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(df, r), r), r), r);
      if (!RoundFour(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(streakBy), _mm_sub_ps(r4, df)), df), &d))
        return false;
    }
    // A place without a cell has alphas of 0 here, and its lift is never read.
    _mm_store_si128(reinterpret_cast<__m128i*>(terms.aA + i), aA);
    _mm_store_si128(reinterpret_cast<__m128i*>(terms.aB + i), aB);
    _mm_store_si128(reinterpret_cast<__m128i*>(terms.released + i), released);
    _mm_store_si128(reinterpret_cast<__m128i*>(terms.d + i), d);
    _mm_store_si128(reinterpret_cast<__m128i*>(terms.lift + i), lift);
    return true;
  };
#endif

  [[maybe_unused]] const bool lanes = gFourPlaceTerms.load(std::memory_order_relaxed);
  for (int32_t group = 0; group < kPaintLoadEntries; group += 4) {
    bool inLanes = false;
#if defined(__SSE2__)
    inLanes = lanes && fourTerms(group);
#endif
    if (!inLanes)
      for (int32_t j = 0; j < 4; ++j) termsOf(group + j, cellOf(group + j));
  }

  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    const PaintCell* cell = cellOf(i);
    PaintLoadEntry* e = &load[i];
    const int64_t reserve = int64_t{e->reserve} * 20;
    const int64_t wet = wets[i];
    const int32_t aA = terms.aA[i], aB = terms.aB[i];
    const int64_t d = terms.d[i];
    int64_t rem = 0;
    if (!cell) {
      rem = reserve - terms.released[i] > 0 ? reserve - terms.released[i] : 0;
    } else if (wet < reserve) {
      rem = reserve - terms.lift[i] - terms.released[i];
      if (rem < 1) rem = 0;
    } else {
      int64_t left = wet - terms.lift[i] - terms.released[i];
      if (left < 1) left = 0;
      rem = left + reserve;
    }
    e->amount = paint::SaturateU16(d);
    if (drains) e->reserve = paint::SaturateU16(rem / 20);
    if (!cell) continue;

    const uint32_t e0 = e->colour;
    const uint32_t cellValue = cell->surface & 0xFEu;
    const bool dryPickup = dryLoad && wet == 0;
    uint32_t taken = cell->colour;
    uint32_t n = e0;
    int32_t jv = -1;
    if (dryPickup && aA > 0) {
      jv = paint::Round(static_cast<float>(aA) * t);
      taken = paint::ScaleAlpha(cell->colour, static_cast<uint32_t>(255 - jv));
    } else if (wet > 0 && aA > 0) {
      const int64_t a = aA;
      jv = static_cast<int32_t>(wet > reserve ? a - Quotient(a * reserve, wet) / 2
                                              : a - Quotient(a * wet, wet + reserve) / 2);
      if (jv > 254) jv = 255;
      taken = paint::WithAlpha(cell->colour, static_cast<uint32_t>(jv));
    }
    if (jv >= 0) {
      if (e0 != mixedA || taken != mixedB) {
        mixedA = e0, mixedB = taken;
        mixed = MixPaintColours(e0, taken);
      }
      n = mixed;
      oilexchange::TakeCellSurface(e, e0, *cell, cellValue, jv);
    }

    const int32_t na = OilExchangeAlpha(n);
    if (d < 1 || na == 0) {
      e->colour = oilexchange::KeptColour(e0, n, aA, aB, t, cell->colour);
      continue;
    }
    // The cell's alpha at the deposit profile, as the place's aB.
    if (dryPickup && rem == 0) {
      e->colour = paint::WithAlpha(n, static_cast<uint32_t>(aB < 0 ? 0 : aB));
      continue;
    }
    if (thin && na <= aB) {
      n = MixColoursWeighted(n, taken, thinBy * static_cast<float>(aB) / 5.0f / 255.0f);
      if (loading_ > 0.0f) n = MixColoursWeighted(n, own, 40.0f / 255.0f);
    }
    e->colour = n;
  }
}
