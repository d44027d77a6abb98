// The band's pixels eight at a time where the processor has AVX2 (64-bit build): the groove's
// normals, the lights' sums and the style in the same float and integer steps as the four-lane
// and one-pixel ways, so every pixel comes out the same whichever way it went. The style is
// most of an outline's cost, and twice the lanes halve its chains of dependent steps.
#include <algorithm>
#include <cstdint>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/SinCosTable.h"
#include "framework/image/CImNav.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define KV_OUTLINE_WIDE __attribute__((target("avx2")))
#define KV_OUTLINE_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

// Held under 2^24 a term, this many lights cannot carry a 32-bit lane over.
constexpr int32_t kWideMostLights = 64;

// A light's values in every lane, broadcast once a flush.
struct WideOutlineLight {
  __m256 hx, hy, hz, exponent, strength;
  __m256 lx, ly, lz, diffuseStrength;
  bool specular;
};

KV_OUTLINE_WIDE_INLINE __m256 WideFloats(const float* p) { return _mm256_loadu_ps(p); }

KV_OUTLINE_WIDE_INLINE __m256i WideInts(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

KV_OUTLINE_WIDE_INLINE __m256i WideSelect(__m256i mask, __m256i yes, __m256i no) {
  return _mm256_or_si256(_mm256_and_si256(mask, yes), _mm256_andnot_si256(mask, no));
}

// RoundToInteger of eight floats of either sign, as the four-lane RoundLanes takes it: `bad`
// gathers the lanes of 2^24 or more (or not a number), which the caller leaves to the narrow way.
KV_OUTLINE_WIDE_INLINE __m256i WideRound(__m256 v, __m256* bad) {
  const __m256 size = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
  *bad = _mm256_or_ps(*bad, _mm256_cmp_ps(size, _mm256_set1_ps(16777216.0f), _CMP_NLT_UQ));
  const __m256i whole = _mm256_cvttps_epi32(v);
  const __m256 rest = _mm256_sub_ps(v, _mm256_cvtepi32_ps(whole));
  const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
  const __m256i down = _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ));
  return _mm256_add_epi32(_mm256_sub_epi32(whole, up), down);
}

// Lanes j and j + 4's entries i and i + 1, which lie side by side: one load of four floats each.
KV_OUTLINE_WIDE_INLINE __m256 WidePairs(const SinCosTable& table, const int32_t* index, int32_t j) {
  static_assert(sizeof(SinCosTable::Pair) == 2 * sizeof(float), "pairs packed side by side");
  return _mm256_set_m128(_mm_loadu_ps(reinterpret_cast<const float*>(&table.Entry(index[j + 4]))),
                         _mm_loadu_ps(reinterpret_cast<const float*>(&table.Entry(index[j]))));
}

// OutlineSinCos4 of eight angles; false where one lies outside one turn either side of
// [0, 2 pi), which the narrow way then takes (the lanes are worked out all the same, from a
// table entry in its range, so a caller may look at the answer last).
KV_OUTLINE_WIDE_INLINE bool WideSinCos(const SinCosTable& table, __m256 angle, __m256* sine,
                                       __m256* cosine) {
  const __m256 turn = _mm256_set1_ps(6.2831855f), zero = _mm256_setzero_ps();
  const __m256 above = _mm256_and_ps(_mm256_cmp_ps(angle, turn, _CMP_GE_OQ),
                                     _mm256_cmp_ps(angle, _mm256_add_ps(turn, turn), _CMP_LT_OQ));
  const __m256 below = _mm256_and_ps(_mm256_cmp_ps(angle, zero, _CMP_LT_OQ),
                                     _mm256_cmp_ps(angle, _mm256_sub_ps(zero, turn), _CMP_GT_OQ));
  const __m256 within =
      _mm256_and_ps(_mm256_cmp_ps(angle, zero, _CMP_GE_OQ), _mm256_cmp_ps(angle, turn, _CMP_LT_OQ));
  const bool quick = _mm256_movemask_ps(_mm256_or_ps(_mm256_or_ps(above, below), within)) == 0xFF;
  __m256 a = _mm256_or_ps(_mm256_and_ps(above, _mm256_sub_ps(angle, turn)),
                          _mm256_and_ps(below, _mm256_add_ps(angle, turn)));
  a = _mm256_or_ps(a, _mm256_and_ps(within, angle));
  __m256 p = _mm256_div_ps(_mm256_mul_ps(a, _mm256_set1_ps(63992.0f)), _mm256_set1_ps(50.265484f));
  p = _mm256_min_ps(_mm256_set1_ps(7999.0f), _mm256_max_ps(p, zero));
  const __m256i whole = _mm256_cvttps_epi32(p);
  const __m256 f = _mm256_sub_ps(p, _mm256_cvtepi32_ps(whole));
  alignas(32) int32_t index[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(index), whole);
  // Two lanes' entries to a register, turned into the lower and upper sines and cosines.
  const __m256 r0 = WidePairs(table, index, 0), r1 = WidePairs(table, index, 1),
               r2 = WidePairs(table, index, 2), r3 = WidePairs(table, index, 3);
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
  const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
  const __m256 sl =
      _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
  const __m256 kl =
      _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
  const __m256 sh =
      _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
  const __m256 kh =
      _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
  *sine = _mm256_add_ps(sl, _mm256_mul_ps(_mm256_sub_ps(sh, sl), f));
  *cosine = _mm256_add_ps(kl, _mm256_mul_ps(_mm256_sub_ps(kh, kl), f));
  return quick;
}

// StepToward in each lane; every size x w stays under 2^16, which the 16-bit product holds.
KV_OUTLINE_WIDE_INLINE __m256i WideStep(__m256i from, __m256i to, __m256i w) {
  const __m256i diff = _mm256_sub_epi32(to, from);
  const __m256i down = _mm256_srai_epi32(diff, 31);
  const __m256i size = _mm256_sub_epi32(_mm256_xor_si256(diff, down), down);
  const __m256i step =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(size, w), _mm256_set1_epi32(127)), 8);
  return _mm256_add_epi32(from, _mm256_sub_epi32(_mm256_xor_si256(step, down), down));
}

// Half of `from`'s excess over the cap to `first`, what `first` cannot take to `second`, in
// the lanes of `mask`.
KV_OUTLINE_WIDE_INLINE void WideSpillHalf(__m256i mask, __m256i& from, __m256i& first,
                                          __m256i& second, __m256i cap) {
  __m256i half = _mm256_and_si256(mask, _mm256_srli_epi32(_mm256_sub_epi32(from, cap), 1));
  first = _mm256_add_epi32(first, half);
  const __m256i over = _mm256_and_si256(mask, _mm256_cmpgt_epi32(first, cap));
  half = _mm256_add_epi32(half, _mm256_and_si256(over, _mm256_sub_epi32(first, cap)));
  first = WideSelect(over, cap, first);
  second = _mm256_add_epi32(second, half);
  from = WideSelect(mask, cap, from);
}

// A channel blended toward its lit value by weight w, or set to it at full coverage.
KV_OUTLINE_WIDE_INLINE __m256i WideBlend(__m256i from, __m256i lit, __m256i clear, __m256i full,
                                         __m256i w) {
  const __m256i to = _mm256_andnot_si256(clear, lit);
  return WideSelect(full, to, WideStep(from, to, w));
}

KV_OUTLINE_WIDE int32_t TakeWideLights(const CKV3Renderer& renderer, WideOutlineLight* out) {
  if (renderer.GetLights().Count() > kWideMostLights) return -1;
  int32_t count = 0;
  for (const CKV3Renderer::Light& light : renderer.GetLights()) {
    WideOutlineLight& l = out[count++];
    l.hx = _mm256_set1_ps(light.halfVector.x);
    l.hy = _mm256_set1_ps(light.halfVector.y);
    l.hz = _mm256_set1_ps(light.halfVector.z);
    l.exponent = _mm256_set1_ps(light.exponent);
    l.strength = _mm256_set1_ps(light.strength);
    l.lx = _mm256_set1_ps(light.direction.x);
    l.ly = _mm256_set1_ps(light.direction.y);
    l.lz = _mm256_set1_ps(light.direction.z);
    l.diffuseStrength = _mm256_set1_ps(static_cast<float>(light.DiffuseStrength()));
    l.specular = light.strengthInt != 0;
  }
  return count;
}

// The lights' sums of G groups of eight band pixels at signed distances with directions
// (ux, uy); false where a term of any leaves the lanes' range or an angle the quick range. The
// groups go side by side, so the long chains of one (the lookup's division, the shine's)
// overlap the other's.
template <int G>
KV_OUTLINE_WIDE_INLINE bool SumsOfGroups(const SinCosTable& table, const __m256* distance,
                                         const __m256* ux, const __m256* uy,
                                         const WideOutlineLight* lights, int32_t count,
                                         __m256i* diffuse, __m256i* spec) {
  const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
  __m256 nx[G], ny[G], nz[G];
  bool quick = true;
  for (int g = 0; g < G; ++g) {
    // The groove's normal: theta = d x turn, taken into [0, 2 pi), (s ux, s uy, -k).
    __m256 theta = _mm256_mul_ps(distance[g], _mm256_set1_ps(kGrooveTurn));
    theta = _mm256_add_ps(theta, _mm256_and_ps(_mm256_cmp_ps(theta, zero, _CMP_LT_OQ),
                                               _mm256_set1_ps(kGrooveFullTurn)));
    __m256 s, k;
    quick &= WideSinCos(table, theta, &s, &k);
    nx[g] = _mm256_mul_ps(s, ux[g]);
    ny[g] = _mm256_mul_ps(s, uy[g]);
    nz[g] = _mm256_xor_ps(k, _mm256_set1_ps(-0.0f));
    diffuse[g] = _mm256_setzero_si256();
    spec[g] = _mm256_setzero_si256();
  }
  if (!quick) return false;
  // The lights' sums at the groove's shine (never 0) and without metal.
  const __m256 s1 = _mm256_set1_ps(static_cast<float>(kGrooveShine + 1u));
  const __m256 diffuseScale = _mm256_set1_ps(static_cast<float>(256u - kGrooveMetal1));
  __m256 bad = zero;
  for (const WideOutlineLight* light = lights; light != lights + count; ++light) {
    for (int g = 0; g < G && light->specular; ++g) {
      const __m256 dot = _mm256_sub_ps(
          _mm256_sub_ps(_mm256_mul_ps(light->hx, nx[g]), _mm256_mul_ps(light->hy, ny[g])),
          _mm256_mul_ps(light->hz, nz[g]));
      const __m256 d = _mm256_min_ps(one, dot);
      const __m256 e = light->exponent;
      const __m256 q =
          _mm256_mul_ps(_mm256_div_ps(d, _mm256_add_ps(_mm256_sub_ps(e, _mm256_mul_ps(e, d)), d)),
                        light->strength);
      const __m256 lit = _mm256_and_ps(_mm256_cmp_ps(d, zero, _CMP_GT_OQ), q);
      const __m256i term = WideRound(_mm256_mul_ps(s1, lit), &bad);
      spec[g] = _mm256_add_epi32(
          spec[g], _mm256_and_si256(_mm256_cmpgt_epi32(term, _mm256_setzero_si256()), term));
    }
    for (int g = 0; g < G; ++g) {
      const __m256 dot = _mm256_sub_ps(
          _mm256_sub_ps(_mm256_mul_ps(light->lx, nx[g]), _mm256_mul_ps(light->ly, ny[g])),
          _mm256_mul_ps(light->lz, nz[g]));
      const __m256 facing =
          _mm256_and_ps(_mm256_cmp_ps(dot, zero, _CMP_GT_OQ), _mm256_min_ps(one, dot));
      diffuse[g] = _mm256_add_epi32(
          diffuse[g],
          WideRound(_mm256_mul_ps(_mm256_mul_ps(facing, light->diffuseStrength), diffuseScale),
                    &bad));
    }
  }
  return _mm256_movemask_ps(bad) == 0;
}

KV_OUTLINE_WIDE_INLINE bool SumsOfEight(const SinCosTable& table, __m256 distance, __m256 ux,
                                        __m256 uy, const WideOutlineLight* lights, int32_t count,
                                        __m256i* diffuse, __m256i* spec) {
  return SumsOfGroups<1>(table, &distance, &ux, &uy, lights, count, diffuse, spec);
}

// The lights' sums of eight waiting pixels from `at`, as SumsOfEight.
KV_OUTLINE_WIDE_INLINE bool SumsEight(const OutlinePaint& paint, int32_t at,
                                      const SinCosTable& table, const WideOutlineLight* lights,
                                      int32_t count, __m256i* diffuse, __m256i* spec) {
  return SumsOfEight(table, WideFloats(paint.pendingD + at), WideFloats(paint.pendingUx + at),
                     WideFloats(paint.pendingUy + at), lights, count, diffuse, spec);
}

// Whether the style below takes these sums and coverages: no sum under 0 or too large for its
// products, every coverage from 1 to 255; what it refuses the narrow way takes, as the
// four-lane style sends it on.
KV_OUTLINE_WIDE_INLINE bool StyleTakes(__m256i cover, __m256i diffuseSum, __m256i specSum) {
  const __m256i outside = _mm256_or_si256(
      _mm256_or_si256(_mm256_srli_epi32(diffuseSum, 21), _mm256_srli_epi32(specSum, 19)),
      _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(1), cover),
                      _mm256_cmpgt_epi32(cover, _mm256_set1_epi32(255))));
  return _mm256_testz_si256(outside, outside) != 0;
}

// Eight pixels p lightened, lit with their sums and blended by their coverages, which
// StyleTakes takes.
KV_OUTLINE_WIDE_INLINE __m256i StyledEight(__m256i p, __m256i cover, __m256i diffuseSum,
                                           __m256i specSum) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i pr = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
  const __m256i pg = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
  const __m256i pb = _mm256_and_si256(p, byte);
  // Lightened toward the outline colour, which itself steps by nothing.
  const __m256i toward = _mm256_set1_epi32(129);
  const __m256i lr = WideStep(pr, _mm256_set1_epi32(240), toward);
  const __m256i lg = WideStep(pg, _mm256_set1_epi32(240), toward);
  const __m256i lb = WideStep(pb, byte, toward);
  // d c + (c + 768) k as c (d + k) + 768 k; every product stays under 2^31.
  const __m256i dk = _mm256_add_epi32(diffuseSum, specSum);
  const __m256i shine =
      _mm256_add_epi32(_mm256_slli_epi32(specSum, 9), _mm256_slli_epi32(specSum, 8));
  __m256i r = _mm256_add_epi32(_mm256_mullo_epi32(dk, lr), shine);
  __m256i g = _mm256_add_epi32(_mm256_mullo_epi32(dk, lg), shine);
  __m256i b = _mm256_add_epi32(_mm256_mullo_epi32(dk, lb), shine);
  const __m256i cap = _mm256_set1_epi32(0xFFFFFF);
  {
    const __m256i over = _mm256_cmpgt_epi32(r, cap);
    const __m256i half = _mm256_and_si256(over, _mm256_srli_epi32(_mm256_sub_epi32(r, cap), 1));
    g = _mm256_add_epi32(g, half);
    b = _mm256_add_epi32(b, half);
    r = WideSelect(over, cap, r);
  }
  WideSpillHalf(_mm256_cmpgt_epi32(g, cap), g, r, b, cap);
  const __m256i blue = _mm256_cmpgt_epi32(b, cap);
  WideSpillHalf(blue, b, r, g, cap);
  {
    const __m256i over = _mm256_and_si256(blue, _mm256_cmpgt_epi32(g, cap));
    r = _mm256_add_epi32(r, _mm256_and_si256(over, _mm256_sub_epi32(g, cap)));
    g = WideSelect(over, cap, g);
    r = WideSelect(_mm256_and_si256(over, _mm256_cmpgt_epi32(r, cap)), cap, r);
  }
  const __m256i sr = _mm256_srli_epi32(r, 16), sg = _mm256_srli_epi32(g, 16);
  const __m256i sb = _mm256_srli_epi32(b, 16);
  // A transparent pixel is shaded to nothing.
  const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(p, 24), _mm256_setzero_si256());
  const __m256i full = _mm256_cmpeq_epi32(cover, byte);
  // (coverage x 4227199) >> 22 is coverage + coverage / 128 for every coverage to 255.
  const __m256i w = _mm256_add_epi32(cover, _mm256_srli_epi32(cover, 7));
  const __m256i alpha = _mm256_and_si256(p, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
  return _mm256_or_si256(
      _mm256_or_si256(alpha, _mm256_slli_epi32(WideBlend(pr, sr, clear, full, w), 16)),
      _mm256_or_si256(_mm256_slli_epi32(WideBlend(pg, sg, clear, full, w), 8),
                      WideBlend(pb, sb, clear, full, w)));
}

// The pixels at eight places as lanes, put in from registers: eight small stores read back as
// one wide load would wait for the stores to finish.
KV_OUTLINE_WIDE_INLINE __m256i WideGather(uint32_t* const* where) {
  const auto at = [where](int32_t j) { return static_cast<int32_t>(*where[j]); };
  return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}

// Eight pixels at (xs, ys) styled from their sums; false (nothing written) where StyleTakes
// refuses them.
KV_OUTLINE_WIDE_INLINE bool StyleFromSumsEight(CImNav& image, const int32_t* xs, const int32_t* ys,
                                               __m256i cover, __m256i diffuseSum, __m256i specSum) {
  if (!StyleTakes(cover, diffuseSum, specSum)) return false;
  uint32_t* where[8];
  for (int32_t j = 0; j < 8; ++j) where[j] = image.Row(ys[j]) + xs[j];
  const __m256i result = StyledEight(WideGather(where), cover, diffuseSum, specSum);
  alignas(32) uint32_t lit[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lit), result);
  // Two pixels of a batch are never the same pixel: each drawing visits a pixel once.
  for (int32_t j = 0; j < 8; ++j) *where[j] = lit[j];
  return true;
}

// Eight waiting pixels from `at` lit and written; false (nothing written) where either step
// refuses them.
KV_OUTLINE_WIDE bool StyleEight(OutlinePaint& paint, int32_t at, const SinCosTable& table,
                                const WideOutlineLight* lights, int32_t count) {
  __m256i diffuse, spec;
  return SumsEight(paint, at, table, lights, count, &diffuse, &spec) &&
         StyleFromSumsEight(*paint.image, paint.pendingX + at, paint.pendingY + at,
                            WideInts(paint.pendingCoverage + at), diffuse, spec);
}

// Sixteen waiting pixels from `at` lit and written as two groups of eight side by side; false
// (nothing written) where either step refuses either group.
KV_OUTLINE_WIDE bool StyleSixteen(OutlinePaint& paint, int32_t at, const SinCosTable& table,
                                  const WideOutlineLight* lights, int32_t count) {
  const __m256 d[2] = {WideFloats(paint.pendingD + at), WideFloats(paint.pendingD + at + 8)};
  const __m256 ux[2] = {WideFloats(paint.pendingUx + at), WideFloats(paint.pendingUx + at + 8)};
  const __m256 uy[2] = {WideFloats(paint.pendingUy + at), WideFloats(paint.pendingUy + at + 8)};
  __m256i diffuse[2], spec[2];
  if (!SumsOfGroups<2>(table, d, ux, uy, lights, count, diffuse, spec)) return false;
  const __m256i cover[2] = {WideInts(paint.pendingCoverage + at),
                            WideInts(paint.pendingCoverage + at + 8)};
  if (!StyleTakes(cover[0], diffuse[0], spec[0]) || !StyleTakes(cover[1], diffuse[1], spec[1]))
    return false;
  uint32_t* where[16];
  for (int32_t j = 0; j < 16; ++j)
    where[j] = paint.image->Row(paint.pendingY[at + j]) + paint.pendingX[at + j];
  const __m256i got[2] = {WideGather(where), WideGather(where + 8)};
  alignas(32) uint32_t lit[16];
  for (int32_t g = 0; g < 2; ++g)
    _mm256_store_si256(reinterpret_cast<__m256i*>(lit + 8 * g),
                       StyledEight(got[g], cover[g], diffuse[g], spec[g]));
  // Two pixels of a batch are never the same pixel: each drawing visits a pixel once.
  for (int32_t j = 0; j < 16; ++j) *where[j] = lit[j];
  return true;
}

KV_OUTLINE_WIDE int32_t StyleWide(OutlinePaint& paint, int32_t n, const CKV3Renderer& lights) {
  WideOutlineLight lanes[kWideMostLights];
  const int32_t count = TakeWideLights(lights, lanes);
  if (count < 0) return 0;
  const SinCosTable& table = SinCosTable::Get();
  int32_t i = 0;
  // Two groups at a time, one where a pair is refused or at the end.
  while (i + 16 <= n && StyleSixteen(paint, i, table, lanes, count)) i += 16;
  for (; i + 8 <= n; i += 8)
    if (!StyleEight(paint, i, table, lanes, count)) break;
  return i;
}

// Eight 32-bit lanes stored as eight 64-bit values.
KV_OUTLINE_WIDE_INLINE void WideTo64(int64_t* to, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                      _mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4),
                      _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
}

// Eight 64-bit values as 32-bit lanes, their low halves in order; `high` gathers the bits from
// bit 31 up, which a value in the lanes' range leaves clear.
KV_OUTLINE_WIDE_INLINE __m256i WideFrom64(const int64_t* from, __m256i* high) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4));
  *high =
      _mm256_or_si256(*high, _mm256_or_si256(_mm256_srli_epi64(lo, 31), _mm256_srli_epi64(hi, 31)));
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(lo, pick),
                                   _mm256_permutevar8x32_epi32(hi, pick), 0x20);
}

KV_OUTLINE_WIDE int32_t SumWide(const OutlinePaint& paint, int32_t n, const CKV3Renderer& lights,
                                int64_t* diffuse, int64_t* spec) {
  WideOutlineLight lanes[kWideMostLights];
  const int32_t count = TakeWideLights(lights, lanes);
  if (count < 0) return 0;
  const SinCosTable& table = SinCosTable::Get();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i d, k;
    if (!SumsEight(paint, i, table, lanes, count, &d, &k)) break;
    // Widened to the narrow way's 64-bit sums.
    WideTo64(diffuse + i, d);
    WideTo64(spec + i, k);
  }
  return i;
}

KV_OUTLINE_WIDE int32_t StyleLitWide(CImNav& image, const int32_t* xs, const int32_t* ys,
                                     const int32_t* coverage, const int64_t* diffuse,
                                     const int64_t* spec, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The 64-bit sums narrowed to lanes; one whose top half is not 0 goes the narrow way.
    __m256i high = _mm256_setzero_si256();
    const __m256i d = WideFrom64(diffuse + i, &high), k = WideFrom64(spec + i, &high);
    if (!_mm256_testz_si256(high, high) ||
        !StyleFromSumsEight(image, xs + i, ys + i, WideInts(coverage + i), d, k))
      break;
  }
  return i;
}

// The lanes' coverage from their signed distances, in QueueOutlinePixels4's steps.
KV_OUTLINE_WIDE_INLINE __m256i WideCoverage(__m256 d) {
  const __m256 rest =
      _mm256_sub_ps(_mm256_set1_ps(kOutlineHalfBand), _mm256_andnot_ps(_mm256_set1_ps(-0.0f), d));
  const __m256 v = _mm256_mul_ps(rest, _mm256_set1_ps(255.0f));
  const __m256 up = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
  const __m256 t =
      _mm256_add_ps(v, _mm256_blendv_ps(_mm256_set1_ps(-0.5f), _mm256_set1_ps(0.5f), up));
  return _mm256_min_epi32(_mm256_cvttps_epi32(t), _mm256_set1_epi32(255));
}

// For each mask of eight lanes, the lanes it holds packed to the front (the rest 0).
struct WidePackTable {
  alignas(32) int32_t lane[256][8];
};
constexpr WidePackTable MakeWidePackTable() {
  WidePackTable table{};
  for (int32_t mask = 0; mask < 256; ++mask) {
    int32_t k = 0;
    for (int32_t j = 0; j < 8; ++j)
      if (((mask >> j) & 1) != 0) table.lane[mask][k++] = j;
  }
  return table;
}
constexpr WidePackTable kWidePack = MakeWidePackTable();

KV_OUTLINE_WIDE_INLINE void WideStore(int32_t* to, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
}

// The lanes of `in` among columns x to x + 7 of row y queued as QueueOutlinePixel queues them,
// at signed distances d with directions (ux, uy), packed together in column order.
KV_OUTLINE_WIDE_INLINE void QueueEight(OutlinePaint& paint, int32_t x, int32_t y, __m256 in,
                                       __m256 d, __m256 ux, __m256 uy) {
  const __m256i coverage = WideCoverage(d);
  const int bits = _mm256_movemask_ps(
      _mm256_and_ps(in, _mm256_castsi256_ps(_mm256_cmpgt_epi32(coverage, _mm256_setzero_si256()))));
  // Eight lanes are stored whole, room for them first; none taken stores only past the count,
  // which a branch guessed wrong would cost more than.
  if (paint.pendingCount > OutlinePaint::kBatch - 8) FlushOutlineGroups(paint);
  const int32_t at = paint.pendingCount;
  const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(kWidePack.lane[bits]));
  const __m256i columns =
      _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  WideStore(paint.pendingX + at, _mm256_permutevar8x32_epi32(columns, pick));
  WideStore(paint.pendingY + at, _mm256_set1_epi32(y));
  WideStore(paint.pendingCoverage + at, _mm256_permutevar8x32_epi32(coverage, pick));
  _mm256_storeu_ps(paint.pendingD + at, _mm256_permutevar8x32_ps(d, pick));
  _mm256_storeu_ps(paint.pendingUx + at, _mm256_permutevar8x32_ps(ux, pick));
  _mm256_storeu_ps(paint.pendingUy + at, _mm256_permutevar8x32_ps(uy, pick));
  paint.pendingCount = at + __builtin_popcount(static_cast<unsigned>(bits));
}

// The columns x to x + 7 as floats less the centre column, and those before `limit`.
KV_OUTLINE_WIDE_INLINE __m256 WideColumns(int32_t x, int32_t limit, float cx, __m256i* valid) {
  const __m256i columns =
      _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  *valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(limit), columns);
  return _mm256_sub_ps(_mm256_cvtepi32_ps(columns), _mm256_set1_ps(cx));
}

KV_OUTLINE_WIDE int32_t RingWide(OutlinePaint& paint, const OutlineRingRow& row, int32_t x,
                                 int32_t to, int32_t limit) {
  // The steps of the one-column loop: d2 = dx^2 + dy^2 in [lo2, hi2], its root above 0.
  const __m256 dy2 = _mm256_set1_ps(row.dy * row.dy), dy = _mm256_set1_ps(row.dy);
  const __m256 lo2 = _mm256_set1_ps(row.lo2), hi2 = _mm256_set1_ps(row.hi2);
  const __m256 radius = _mm256_set1_ps(row.radius), zero = _mm256_setzero_ps();
  for (; x < to; x += 8) {
    __m256i valid;
    const __m256 dx = WideColumns(x, limit, row.cx, &valid);
    const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), dy2);
    const __m256 root = _mm256_sqrt_ps(d2);
    __m256 in =
        _mm256_and_ps(_mm256_cmp_ps(d2, lo2, _CMP_GE_OQ), _mm256_cmp_ps(d2, hi2, _CMP_LE_OQ));
    in = _mm256_and_ps(_mm256_and_ps(in, _mm256_cmp_ps(root, zero, _CMP_GT_OQ)),
                       _mm256_castsi256_ps(valid));
    QueueEight(paint, x, row.y, in, _mm256_sub_ps(root, radius), _mm256_div_ps(dx, root),
               _mm256_div_ps(dy, root));
  }
  return x;
}

// (c2 across^2 + s2 along^2) / sum, the squared reach of an ellipse of semi-axes `along` and
// `across` in each lane's direction.
KV_OUTLINE_WIDE_INLINE __m256 EllipseBound(__m256 c2, __m256 s2, __m256 sum, float across,
                                           float along) {
  const __m256 c = _mm256_mul_ps(_mm256_mul_ps(c2, _mm256_set1_ps(across)), _mm256_set1_ps(across));
  const __m256 s = _mm256_mul_ps(_mm256_mul_ps(s2, _mm256_set1_ps(along)), _mm256_set1_ps(along));
  return _mm256_div_ps(_mm256_add_ps(c, s), sum);
}

// TestEllipseBand4's float steps in eight lanes: the lanes in the band, their signed distances
// from the rim and from the centre; false where an angle leaves the lookup's quick range.
KV_OUTLINE_WIDE_INLINE bool EllipseBandEight(const SinCosTable& table, __m256 x,
                                             const OutlineEllipseRow& row, __m256* in, __m256* d,
                                             __m256* dist) {
  const float a = row.a, b = row.b, halfBand = kOutlineHalfBand;
  const __m256 zero = _mm256_setzero_ps(), vdy = _mm256_set1_ps(row.dy);
  const __m256 dist2 = _mm256_add_ps(_mm256_mul_ps(x, x), _mm256_set1_ps(row.dy * row.dy));
  const float lo = std::max(b - halfBand, 0.0f), hi = a + halfBand;
  const __m256 near = _mm256_cmp_ps(dist2, _mm256_set1_ps(hi * hi * 1.21f), _CMP_LE_OQ);
  *in = zero;
  if (_mm256_movemask_ps(near) == 0) return true;
  // OutlineAtan2(-dx, dy).
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 yv = _mm256_xor_ps(x, signBit), xv = vdy;
  const __m256 ax = _mm256_andnot_ps(signBit, xv), ay = _mm256_andnot_ps(signBit, yv);
  const __m256 big = _mm256_max_ps(ax, ay);
  const __m256 nonZero = _mm256_cmp_ps(big, zero, _CMP_GT_OQ);
  const __m256 t =
      _mm256_div_ps(_mm256_min_ps(ax, ay), _mm256_blendv_ps(_mm256_set1_ps(1.0f), big, nonZero));
  const __m256 sq = _mm256_mul_ps(t, t);
  __m256 poly = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(-0.0134804700f), sq),
                              _mm256_set1_ps(0.0574773140f));
  poly = _mm256_sub_ps(_mm256_mul_ps(poly, sq), _mm256_set1_ps(0.1212390710f));
  poly = _mm256_add_ps(_mm256_mul_ps(poly, sq), _mm256_set1_ps(0.1956359250f));
  poly = _mm256_sub_ps(_mm256_mul_ps(poly, sq), _mm256_set1_ps(0.3329945970f));
  __m256 r = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(poly, sq), t), t);
  r = _mm256_blendv_ps(r, _mm256_sub_ps(_mm256_set1_ps(1.5707964f), r),
                       _mm256_cmp_ps(ay, ax, _CMP_GT_OQ));
  r = _mm256_blendv_ps(r, _mm256_sub_ps(_mm256_set1_ps(3.14159265f), r),
                       _mm256_cmp_ps(xv, zero, _CMP_LT_OQ));
  r = _mm256_blendv_ps(r, _mm256_xor_ps(r, signBit), _mm256_cmp_ps(yv, zero, _CMP_LT_OQ));
  r = _mm256_and_ps(nonZero, r);
  const __m256 phi =
      _mm256_sub_ps(_mm256_add_ps(r, _mm256_set1_ps(row.angle)), _mm256_set1_ps(3.14159265f));
  __m256 sn, cs;
  if (!WideSinCos(table, phi, &sn, &cs)) return false;
  const __m256 ak = _mm256_mul_ps(_mm256_set1_ps(a), cs), bs = _mm256_mul_ps(_mm256_set1_ps(b), sn);
  const __m256 c2 = _mm256_mul_ps(ak, ak), s2 = _mm256_mul_ps(bs, bs);
  const __m256 sum = _mm256_add_ps(c2, s2);
  const __m256 summed = _mm256_cmp_ps(sum, zero, _CMP_GT_OQ);
  const __m256 safeSum = _mm256_blendv_ps(_mm256_set1_ps(1.0f), sum, summed);
  const __m256 rho2 = _mm256_div_ps(_mm256_set1_ps(a * a * b * b), safeSum);
  const __m256 root = _mm256_sqrt_ps(dist2);
  const float bi = std::max(b - halfBand, 0.0f), ai = std::max(a - halfBand, 0.0f);
  const float bo = b + halfBand, ao = a + halfBand;
  const __m256 inner2 = EllipseBound(c2, s2, safeSum, bi, ai);
  const __m256 outer2 = EllipseBound(c2, s2, safeSum, bo, ao);
  __m256 band = _mm256_and_ps(near, summed);
  band =
      _mm256_and_ps(band, _mm256_and_ps(_mm256_cmp_ps(dist2, _mm256_set1_ps(lo * lo), _CMP_GE_OQ),
                                        _mm256_cmp_ps(dist2, _mm256_set1_ps(hi * hi), _CMP_LE_OQ)));
  band = _mm256_and_ps(band, _mm256_and_ps(_mm256_cmp_ps(inner2, dist2, _CMP_LE_OQ),
                                           _mm256_cmp_ps(dist2, outer2, _CMP_LE_OQ)));
  *in = band;
  *d = _mm256_sub_ps(root, _mm256_sqrt_ps(rho2));
  *dist = root;
  return true;
}

KV_OUTLINE_WIDE int32_t EllipseWide(OutlinePaint& paint, const OutlineEllipseRow& row, int32_t x,
                                    int32_t to, int32_t limit) {
  const SinCosTable& table = SinCosTable::Get();
  const __m256 dy = _mm256_set1_ps(row.dy), zero = _mm256_setzero_ps();
  for (; x < to; x += 8) {
    __m256i valid;
    const __m256 dx = WideColumns(x, limit, row.cx, &valid);
    __m256 in, d, dist;
    if (!EllipseBandEight(table, dx, row, &in, &d, &dist)) return x;
    // A pixel at the centre has no direction.
    in = _mm256_and_ps(_mm256_and_ps(in, _mm256_cmp_ps(dist, zero, _CMP_GT_OQ)),
                       _mm256_castsi256_ps(valid));
    if (_mm256_movemask_ps(in) == 0) continue;
    QueueEight(paint, x, row.y, in, d, _mm256_div_ps(dx, dist), _mm256_div_ps(dy, dist));
  }
  return x;
}

bool OutlineHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace

int32_t FlushOutlinePixelsWide(OutlinePaint& paint, int32_t n, const CKV3Renderer& lights) {
  if (n < 8 || !OutlineHasAvx2()) return 0;
  return StyleWide(paint, n, lights);
}

int32_t SumOutlinePixelsWide(const OutlinePaint& paint, int32_t n, const CKV3Renderer& lights,
                             int64_t* diffuse, int64_t* spec) {
  if (n < 8 || !OutlineHasAvx2()) return 0;
  return SumWide(paint, n, lights, diffuse, spec);
}

int32_t StyleLitOutlinePixelsWide(CImNav& image, const int32_t* xs, const int32_t* ys,
                                  const int32_t* coverage, const int64_t* diffuse,
                                  const int64_t* spec, int32_t n) {
  if (n < 8 || !OutlineHasAvx2()) return 0;
  return StyleLitWide(image, xs, ys, coverage, diffuse, spec, n);
}

int32_t QueueRingColumnsWide(OutlinePaint& paint, const OutlineRingRow& row, int32_t x, int32_t to,
                             int32_t limit) {
  if (x >= to || !OutlineHasAvx2()) return x;
  return RingWide(paint, row, x, to, limit);
}

int32_t QueueEllipseColumnsWide(OutlinePaint& paint, const OutlineEllipseRow& row, int32_t x,
                                int32_t to, int32_t limit) {
  if (x >= to || !OutlineHasAvx2()) return x;
  return EllipseWide(paint, row, x, to, limit);
}

#else

int32_t FlushOutlinePixelsWide(OutlinePaint&, int32_t, const CKV3Renderer&) { return 0; }
int32_t SumOutlinePixelsWide(const OutlinePaint&, int32_t, const CKV3Renderer&, int64_t*,
                             int64_t*) {
  return 0;
}
int32_t StyleLitOutlinePixelsWide(CImNav&, const int32_t*, const int32_t*, const int32_t*,
                                  const int64_t*, const int64_t*, int32_t) {
  return 0;
}
int32_t QueueRingColumnsWide(OutlinePaint&, const OutlineRingRow&, int32_t x, int32_t, int32_t) {
  return x;
}
int32_t QueueEllipseColumnsWide(OutlinePaint&, const OutlineEllipseRow&, int32_t x, int32_t,
                                int32_t) {
  return x;
}

#endif
