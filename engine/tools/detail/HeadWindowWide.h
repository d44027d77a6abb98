#pragma once
// A window's sums and blend of both loads in one four-wide AVX2 lane group a field pair, the
// same bits as the lane pairs. Included by the head sampling alone, after the window's sums:
// the unnamed namespace keeps them that file's own.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/tools/detail/HeadWindow.h"
#include "engine/tools/detail/RunBlendLanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KV_RUN_BLEND_WIDE 1
#endif

namespace {

#if defined(KV_RUN_BLEND_WIDE)
bool HeadWindowHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// BlendFourPairs in one four-wide lane group a field. Unchecked, the fields are known to be in
// the lanes' range (see FitsOverUnit) and are not looked at.
template <bool kChecked>
[[gnu::target("avx2")]] bool BlendFourWide(const WindowBlend& b, __m128 mix, PaintCell* out) {
  __m256d t = _mm256_cvtps_pd(mix);
  if (!b.byMix) t = _mm256_sub_pd(_mm256_set1_pd(1.0), t);
  const __m256d zero = _mm256_setzero_pd(), half = _mm256_set1_pd(0.5);
  const __m256d top = _mm256_set1_pd(2147483647.0);
  __m256d inside = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
  __m128i whole[7];
  for (int32_t f = 0; f < 7; ++f) {
    const __m256d r =
        _mm256_add_pd(_mm256_set1_pd(b.base[f]), _mm256_mul_pd(_mm256_set1_pd(b.slope[f]), t));
    const __m256d up = _mm256_add_pd(r, half);
    if constexpr (kChecked)
      inside = _mm256_and_pd(inside, _mm256_and_pd(_mm256_cmp_pd(r, zero, _CMP_GE_OQ),
                                                   _mm256_cmp_pd(up, top, _CMP_LT_OQ)));
    whole[f] = _mm256_cvttpd_epi32(up);
  }
  if (kChecked && _mm256_movemask_pd(inside) != 15) return false;
  StoreFourBlends(whole, out);
  return true;
}

// Whether every mix in [0, 1] keeps all seven fields of a blend in the lanes' range, so that
// groups of such mixes need no look at their fields. Rounded base + slope t steps one way as t
// does, and t (the mix or 1 - mix) stays in [0, 1]: a field inside at t = 0 and t = 1 is inside
// between. A field that is not a number, or a slope that is not finite, fails at an end.
[[gnu::target("avx2"), gnu::always_inline]] inline bool FitsOverUnit(const WindowBlend& b) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d half = _mm256_set1_pd(0.5), top = _mm256_set1_pd(2147483647.0);
  __m256d inside[2];
  for (int32_t i = 0; i < 2; ++i) {
    // Read as the pairs they were just stored as: a wider load would wait for the stores.
    const __m256d base =
        _mm256_set_m128d(_mm_load_pd(b.base + 4 * i + 2), _mm_load_pd(b.base + 4 * i));
    const __m256d slope =
        _mm256_set_m128d(_mm_load_pd(b.slope + 4 * i + 2), _mm_load_pd(b.slope + 4 * i));
    const __m256d r0 = _mm256_add_pd(base, _mm256_mul_pd(slope, zero));
    const __m256d r1 = _mm256_add_pd(base, _mm256_mul_pd(slope, one));
    inside[i] = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(r0, zero, _CMP_GE_OQ), _mm256_cmp_pd(r1, zero, _CMP_GE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(_mm256_add_pd(r0, half), top, _CMP_LT_OQ),
                      _mm256_cmp_pd(_mm256_add_pd(r1, half), top, _CMP_LT_OQ)));
  }
  // The eighth lane is no field.
  return ((_mm256_movemask_pd(inside[0]) & _mm256_movemask_pd(inside[1])) | 8) == 15;
}

// FourMixes where all four lie in [0, 1] (-0 included), else false.
inline bool FourUnitMixes(const float* alongAcross, __m128* mix) {
  *mix = _mm_shuffle_ps(_mm_loadu_ps(alongAcross), _mm_loadu_ps(alongAcross + 4),
                        _MM_SHUFFLE(2, 0, 2, 0));
  return _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(*mix, _mm_setzero_ps()),
                                    _mm_cmple_ps(*mix, _mm_set1_ps(1.0f)))) == 15;
}

// BlendFourWide<false> of the groups of four unit mixes from k on while they last, in one call
// rather than one a group; returns where they stopped.
[[gnu::target("avx2")]] int32_t BlendUnitMixesWide(const WindowBlend& b, const float* alongAcross,
                                                   int32_t k, int32_t end, PaintCell* out,
                                                   float* value) {
  const float share = 0.0f + b.share;
  for (__m128 mix; k + 4 <= end && FourUnitMixes(alongAcross + 2 * k, &mix); k += 4) {
    BlendFourWide<false>(b, mix, out + k);
    value[k] = value[k + 1] = value[k + 2] = value[k + 3] = share;
  }
  return k;
}

static_assert(sizeof(PaintLoadEntry) == 16 && offsetof(PaintLoadEntry, amount) == 4 &&
                  offsetof(PaintLoadEntry, value) == 8 && offsetof(PaintLoadEntry, metallic) == 12,
              "an entry loads as one vector");

// PairSums of both loads at once, a vector of four lanes a pair of fields: the current load's
// pair in the low half, the previous load's in the high half.
struct BothSums {
  __m256d aw, rg, ba, vm;
};

// Whether a window's border share is a whole number of 2^-21 and at most 1 in size. Its terms
// are then exact (a word below 2^24 times a float) and whole numbers of 2^-21, and so is every
// partial sum of the window; the sums stay below 122 x 2^24 < 2^31, so with 21 bits after the
// point every partial sum fits a double's 53 exactly. Exact sums are the same in any order.
inline bool FineShare(float w) {
  const float scaled = w * 2097152.0f;  // exact: a power of two
  return std::fabs(w) <= 1.0f && scaled == static_cast<float>(static_cast<int32_t>(scaled));
}

// Words of an entry small enough for the whole-entry sums: value and metallic below 2^24.
inline bool SmallWords(const PaintLoadEntry& e) { return ((e.value | e.metallic) >> 24) == 0; }

std::atomic<bool> gWholeSums{true};

// The whole entries [from, to) of both loads, each as AddBoth adds it at a share of 1, summed
// in 32-bit lanes and turned to doubles once: (red, green, blue, amount) times alpha, and
// (alpha, alpha, value, metallic) where alpha is not 0, the current load's in the low half.
// False, with `whole` unset, where a value or metallic reaches 2^24 and a sum might pass 2^31.
[[gnu::always_inline, gnu::target("avx2")]] inline bool WholeEntrySums(
    const PaintLoadEntry* load, const PaintLoadEntry* previous, int32_t from, int32_t to,
    BothSums* whole) {
  const __m256i alphaOf =
      _mm256_setr_epi8(3, -1, -1, -1, 3, -1, -1, -1, 3, -1, -1, -1, 3, -1, -1, -1, 3, -1, -1, -1, 3,
                       -1, -1, -1, 3, -1, -1, -1, 3, -1, -1, -1);
  const __m256i fieldsOf =
      _mm256_setr_epi8(2, -1, -1, -1, 1, -1, -1, -1, 0, -1, -1, -1, 4, 5, -1, -1, 2, -1, -1, -1, 1,
                       -1, -1, -1, 0, -1, -1, -1, 4, 5, -1, -1);
  const __m256i zero = _mm256_setzero_si256();
  __m256i byAlpha = zero, plain = zero, seen = zero;
  for (int32_t j = from; j < to; ++j) {
    const __m256i e = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(load + j))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + j)), 1);
    const __m256i a = _mm256_shuffle_epi8(e, alphaOf);
    byAlpha = _mm256_add_epi32(byAlpha, _mm256_mullo_epi32(_mm256_shuffle_epi8(e, fieldsOf), a));
    const __m256i words =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), _mm256_blend_epi32(a, e, 0xCC));
    plain = _mm256_add_epi32(plain, words);
    seen = _mm256_or_si256(seen, words);
  }
  if (!_mm256_testz_si256(seen, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)))) return false;
  const __m256d nowByAlpha = _mm256_cvtepi32_pd(_mm256_castsi256_si128(byAlpha));
  const __m256d beforeByAlpha = _mm256_cvtepi32_pd(_mm256_extracti128_si256(byAlpha, 1));
  const __m256d nowPlain = _mm256_cvtepi32_pd(_mm256_castsi256_si128(plain));
  const __m256d beforePlain = _mm256_cvtepi32_pd(_mm256_extracti128_si256(plain, 1));
  whole->rg = _mm256_permute2f128_pd(nowByAlpha, beforeByAlpha, 0x20);
  whole->ba = _mm256_permute2f128_pd(nowByAlpha, beforeByAlpha, 0x31);
  whole->vm = _mm256_permute2f128_pd(nowPlain, beforePlain, 0x31);
  whole->aw = _mm256_blend_pd(_mm256_permute2f128_pd(nowPlain, beforePlain, 0x20),
                              _mm256_set1_pd(static_cast<double>(to - from)), 0xA);
  return true;
}

// PairSums::Add of an entry of each load at one share, without a branch: the same products
// and sums in each lane. An entry of no alpha adds its colour, amount, value and metallic
// times 0, a +0 that leaves their sums (never -0) as they were.
[[gnu::target("avx2")]] inline void AddBoth(BothSums* s, const PaintLoadEntry& now,
                                            const PaintLoadEntry& before, float share) {
  const __m256i entries = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&now))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(&before)), 1);
  const __m256i zero = _mm256_setzero_si256();
  // Each half's (blue, green, red, alpha), and its colour's two halves, amount and reserve.
  const __m256i bytes = _mm256_unpacklo_epi16(_mm256_unpacklo_epi8(entries, zero), zero);
  const __m256i words = _mm256_unpacklo_epi16(entries, zero);
  const __m256i bgra = _mm256_blend_epi32(bytes, _mm256_shuffle_epi32(words, 0xAA), 0x88);
  // (red, green) and (blue, amount) of each load, then each alpha twice.
  const __m256i fields =
      _mm256_permutevar8x32_epi32(bgra, _mm256_setr_epi32(2, 1, 6, 5, 0, 3, 4, 7));
  const __m128i alphas = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(3, 3, 7, 7, 3, 3, 7, 7)));
  // Unsigned words through the sign flip: a damaged load's may pass 2^31.
  const __m128i words32 = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(entries, _mm256_setr_epi32(2, 3, 6, 7, 2, 3, 6, 7)));
  const __m256d vmOf =
      _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(words32, _mm_set1_epi32(INT32_MIN))),
                    _mm256_set1_pd(2147483648.0));
  const __m256d w = _mm256_set1_pd(static_cast<double>(share));
  const __m256d a = _mm256_cvtepi32_pd(alphas);
  const __m256d by = _mm256_mul_pd(a, w);  // each load's alpha share
  const __m256d painted = _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_NEQ_OQ);
  s->aw = _mm256_add_pd(s->aw, _mm256_blend_pd(by, w, 0xA));
  s->rg =
      _mm256_add_pd(s->rg, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(fields)), by));
  s->ba = _mm256_add_pd(s->ba,
                        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(fields, 1)), by));
  s->vm = _mm256_add_pd(s->vm, _mm256_mul_pd(vmOf, _mm256_and_pd(painted, w)));
}

// PairSums::Mean of one half of the sums.
inline void MeanOf(__m128d aw, __m128d rg2, __m128d ba2, __m128d vm2, __m128d alphaByWeight,
                   __m128d* out) {
  const double alpha = _mm_cvtsd_f64(aw), weight = _mm_cvtsd_f64(_mm_unpackhi_pd(aw, aw));
  if (alpha == 0 || weight == 0) {
    out[0] = out[1] = out[2] = out[3] = _mm_setzero_pd();
    return;
  }
  out[0] = _mm_unpacklo_pd(alphaByWeight, rg2);     // alpha, red
  out[1] = _mm_shuffle_pd(rg2, ba2, 1);             // green, blue
  out[2] = _mm_shuffle_pd(ba2, vm2, 1);             // amount, value
  out[3] = _mm_unpackhi_pd(vm2, _mm_setzero_pd());  // metallic, 0
}

// The window's sums of both loads and of the profile, in ForEachInWindow's order or, where the
// sums are exact, one the same to the bit.
[[gnu::always_inline, gnu::target("avx2")]] inline float SumWindowWide(
    const Window& w, const float (*profile)[2], const PaintLoadEntry* load,
    const PaintLoadEntry* previous, BothSums* sums) {
  BothSums s{_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
  float sum = 0.0f;
  // ForEachInWindow's order.
  sum += w.wa * profile[w.ka][0];
  AddBoth(&s, load[w.ka], previous[w.ka], w.wa);
  if (w.wb != 0.0f || w.kb != w.ka) {
    sum += w.wb * profile[w.kb][0];
    AddBoth(&s, load[w.kb], previous[w.kb], w.wb);
  }
  // Whole entries' terms are whole numbers: where every partial sum is exact, they are added in
  // 32-bit lanes, a conversion for the lot instead of four an entry (see FineShare).
  BothSums whole;
  if (w.kb - w.a >= 3 && gWholeSums.load(std::memory_order_relaxed) && FineShare(w.wa) &&
      FineShare(w.wb) && SmallWords(load[w.ka]) && SmallWords(previous[w.ka]) &&
      SmallWords(load[w.kb]) && SmallWords(previous[w.kb]) &&
      WholeEntrySums(load, previous, w.a, w.kb, &whole)) {
    for (int32_t j = w.a; j < w.kb; ++j) sum += 1.0f * profile[j][0];
    s.aw = _mm256_add_pd(s.aw, whole.aw);
    s.rg = _mm256_add_pd(s.rg, whole.rg);
    s.ba = _mm256_add_pd(s.ba, whole.ba);
    s.vm = _mm256_add_pd(s.vm, whole.vm);
  } else {
    for (int32_t j = w.a; j < w.kb; ++j) {
      sum += 1.0f * profile[j][0];
      AddBoth(&s, load[j], previous[j], 1.0f);
    }
  }
  *sums = s;
  return sum;
}

// BlendOfWindow with both loads' sums and means in four-wide lanes, a division each for both;
// returns whether the blend FitsOverUnit, found while its fields are still in registers.
[[gnu::target("avx2")]] bool BlendOfWindowWide(const HeadPlace& place, const float (*profile)[2],
                                               const PaintLoadEntry* load,
                                               const PaintLoadEntry* previous, WindowBlend* out) {
  BothSums s;
  const float sum = SumWindowWide(WindowAt(place), profile, load, previous, &s);
  // Where a load's alpha or weight is 0 its quotients are not used.
  const __m256d byAlpha = _mm256_permute4x64_pd(s.aw, 0xA0);   // alpha, alpha of each
  const __m256d byWeight = _mm256_permute4x64_pd(s.aw, 0xF5);  // weight, weight of each
  const __m256d rg2 = _mm256_div_pd(s.rg, byAlpha), ba2 = _mm256_div_pd(s.ba, byAlpha);
  const __m256d vm2 = _mm256_div_pd(s.vm, byWeight), aw2 = _mm256_div_pd(s.aw, byWeight);
  __m128d c[4], p[4];
  MeanOf(_mm256_castpd256_pd128(s.aw), _mm256_castpd256_pd128(rg2), _mm256_castpd256_pd128(ba2),
         _mm256_castpd256_pd128(vm2), _mm256_castpd256_pd128(aw2), c);
  MeanOf(_mm256_extractf128_pd(s.aw, 1), _mm256_extractf128_pd(rg2, 1),
         _mm256_extractf128_pd(ba2, 1), _mm256_extractf128_pd(vm2, 1),
         _mm256_extractf128_pd(aw2, 1), p);
  BlendOfMeans(sum / place.step, c, p, out);
  return FitsOverUnit(*out);
}

// SumWindowWide out of line for WideWindowSums, which is built for every processor and so
// cannot take an AVX2 body in line.
[[gnu::target("avx2")]] float SumWindowWideOutOfLine(const Window& w, const float (*profile)[2],
                                                     const PaintLoadEntry* load,
                                                     const PaintLoadEntry* previous,
                                                     BothSums* sums) {
  return SumWindowWide(w, profile, load, previous, sums);
}

// The sums in WideWindowSums' order.
[[gnu::target("avx2")]] void StoreSums(const BothSums& s, double* out) {
  _mm256_storeu_pd(out, s.aw);
  _mm256_storeu_pd(out + 4, s.rg);
  _mm256_storeu_pd(out + 8, s.ba);
  _mm256_storeu_pd(out + 12, s.vm);
}
#else
bool HeadWindowHasAvx2() { return false; }
#endif

}  // namespace
