#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/detail/KnifeMixes.h"
#include "engine/tools/detail/KnifePickupLanes.h"
#include "engine/tools/detail/PaintNotation.h"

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
