// The band's pixels eight at a time where the processor has AVX2 (64-bit build): the groove's
// normals, the lights' sums and the style in the same float and integer steps as the four-lane
// and one-pixel ways, so every pixel comes out the same whichever way it went. The style is
// most of an outline's cost, and twice the lanes halve its chains of dependent steps.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "app/cursor/detail/OutlineWide.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/SinCosTable.h"
#include "framework/image/CImNav.h"

#if defined(__x86_64__)

namespace {

// Held under 2^24 a term, this many lights cannot carry a 32-bit lane over.
constexpr int32_t kWideMostLights = 64;

// A light's values in every lane, broadcast once a flush.
struct WideOutlineLight {
  __m256 hx, hy, hz, exponent, strength;
  __m256 lx, ly, lz, diffuseStrength;
  bool specular;
  // Its specular terms stay under 2^24 (an exponent of 0 or more, a small enough strength), so
  // none is left to the narrow way.
  bool specularHeld;
  // No y in its direction or its half vector: its sums are the same for a pixel and its mirror
  // across a row (the mirror's normal differs only in y).
  bool evenInY;
};

// RoundToInteger of eight floats from 0 (or -0) to under 2^24, whose rest is never -0.5 or
// less; a lane below 0 comes out at 0 or less, as RoundToInteger gives it.
KV_OUTLINE_WIDE_INLINE __m256i WideRoundUp(__m256 v) {
  const __m256i whole = _mm256_cvttps_epi32(v);
  const __m256 rest = _mm256_sub_ps(v, _mm256_cvtepi32_ps(whole));
  return _mm256_sub_epi32(
      whole, _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ)));
}

// StepToward of each channel in 16-bit lanes, a pixel's four channels side by side: every
// size x w with its bias stays under 2^16 for the weights taken (129, and coverage weights to
// 255; a lane weighted 257 is one of full coverage, which the caller replaces).
KV_OUTLINE_WIDE_INLINE __m256i ChannelStep(__m256i from, __m256i to, __m256i w) {
  const __m256i diff = _mm256_sub_epi16(to, from);
  const __m256i step = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_abs_epi16(diff), w), _mm256_set1_epi16(127)), 8);
  return _mm256_add_epi16(from, _mm256_sign_epi16(step, diff));
}

// Eight pixels each toward its own `to` by its weight (a pixel's weight in its 32-bit lane),
// the channels in 16-bit lanes; the alpha byte comes out unset.
KV_OUTLINE_WIDE_INLINE __m256i PixelsToward(__m256i lo, __m256i hi, __m256i to, __m256i w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  return _mm256_packus_epi16(
      ChannelStep(lo, _mm256_unpacklo_epi8(to, zero), _mm256_unpacklo_epi32(w2, w2)),
      ChannelStep(hi, _mm256_unpackhi_epi8(to, zero), _mm256_unpackhi_epi32(w2, w2)));
}

// Half of `from`'s excess over the cap to `first`, what `first` cannot take above the cap
// with the other half to `second`, and `from` capped: SpillHalf in every lane, where `first`
// is at the cap or under. A lane under the cap has no excess and keeps its values, so no lane
// needs choosing, and the caps are minimums (every value here is from 0 to under 2^31).
KV_OUTLINE_WIDE_INLINE void WideSpillHalf(__m256i& from, __m256i& first, __m256i& second,
                                          __m256i cap) {
  const __m256i held = _mm256_min_epi32(from, cap);
  __m256i half = _mm256_srli_epi32(_mm256_sub_epi32(from, held), 1);
  first = _mm256_add_epi32(first, half);
  const __m256i firstHeld = _mm256_min_epi32(first, cap);
  half = _mm256_add_epi32(half, _mm256_sub_epi32(first, firstHeld));
  first = firstHeld;
  second = _mm256_add_epi32(second, half);
  from = held;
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
    // With e >= 0 and 0 < d <= 1, e - e d + d is d or more, so d / (e - e d + d) is 1 or less.
    const float most = static_cast<float>(kGrooveShine + 1u) * light.strength;
    l.specularHeld = std::isfinite(light.exponent) && light.exponent >= 0.0f && most < 16777216.0f;
    l.evenInY = light.halfVector.y == 0.0f && light.direction.y == 0.0f;
  }
  return count;
}

// A light's dot with eight normals (x, y, z its half vector or its direction).
KV_OUTLINE_WIDE_INLINE __m256 LightDot(__m256 x, __m256 y, __m256 z, __m256 nx, __m256 ny,
                                       __m256 nz) {
  return _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(x, nx), _mm256_mul_ps(y, ny)),
                       _mm256_mul_ps(z, nz));
}

// The specular term of a light at the groove's shine (never 0) from its half vector's dot; a
// lane below 0 is taken as nothing, so it may be rounded as one from 0.
KV_OUTLINE_WIDE_INLINE __m256i SpecularTerm(const WideOutlineLight& light, __m256 dot,
                                            __m256* bad) {
  const __m256 s1 = _mm256_set1_ps(static_cast<float>(kGrooveShine + 1u));
  const __m256 d = _mm256_min_ps(_mm256_set1_ps(1.0f), dot);
  const __m256 e = light.exponent;
  const __m256 q = _mm256_mul_ps(
      _mm256_div_ps(d, _mm256_add_ps(_mm256_sub_ps(e, _mm256_mul_ps(e, d)), d)), light.strength);
  const __m256 lit = _mm256_and_ps(_mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_GT_OQ), q);
  const __m256 v = _mm256_mul_ps(s1, lit);
  if (!light.specularHeld) {
    const __m256 size = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    *bad = _mm256_or_ps(*bad, _mm256_cmp_ps(size, _mm256_set1_ps(16777216.0f), _CMP_NLT_UQ));
  }
  const __m256i term = WideRoundUp(v);
  return _mm256_and_si256(_mm256_cmpgt_epi32(term, _mm256_setzero_si256()), term);
}

// The diffuse term of a light without metal from its direction's dot: from 0 to 255 x 255, its
// strength a byte.
KV_OUTLINE_WIDE_INLINE __m256i DiffuseTerm(const WideOutlineLight& light, __m256 dot) {
  const __m256 diffuseScale = _mm256_set1_ps(static_cast<float>(256u - kGrooveMetal1));
  const __m256 facing = _mm256_and_ps(_mm256_cmp_ps(dot, _mm256_setzero_ps(), _CMP_GT_OQ),
                                      _mm256_min_ps(_mm256_set1_ps(1.0f), dot));
  return WideRoundUp(_mm256_mul_ps(_mm256_mul_ps(facing, light.diffuseStrength), diffuseScale));
}

// The groove's turn at eight signed distances, taken into [0, 2 pi), and its sine and cosine;
// false where an angle leaves the lookup's quick range.
KV_OUTLINE_WIDE_INLINE bool GrooveSinCos(const SinCosTable& table, __m256 distance, __m256* s,
                                         __m256* k) {
  __m256 theta = _mm256_mul_ps(distance, _mm256_set1_ps(kGrooveTurn));
  theta = _mm256_add_ps(theta, _mm256_and_ps(_mm256_cmp_ps(theta, _mm256_setzero_ps(), _CMP_LT_OQ),
                                             _mm256_set1_ps(kGrooveFullTurn)));
  return WideSinCos(table, theta, s, k);
}

// The lights' sums of G groups of eight band pixels from their groove's sines s and cosines k
// and directions (ux, uy); false where a term of any leaves the lanes' range.
template <int G>
KV_OUTLINE_WIDE_INLINE bool LightSumsOfGroups(const __m256* s, const __m256* k, const __m256* ux,
                                              const __m256* uy, const WideOutlineLight* lights,
                                              int32_t count, __m256i* diffuse, __m256i* spec) {
  __m256 nx[G], ny[G], nz[G];
  for (int g = 0; g < G; ++g) {
    // The groove's normal (s ux, s uy, -k).
    nx[g] = _mm256_mul_ps(s[g], ux[g]);
    ny[g] = _mm256_mul_ps(s[g], uy[g]);
    nz[g] = _mm256_xor_ps(k[g], _mm256_set1_ps(-0.0f));
    diffuse[g] = _mm256_setzero_si256();
    spec[g] = _mm256_setzero_si256();
  }
  __m256 bad = _mm256_setzero_ps();
  for (const WideOutlineLight* light = lights; light != lights + count; ++light) {
    for (int g = 0; g < G && light->specular; ++g) {
      const __m256 dot = LightDot(light->hx, light->hy, light->hz, nx[g], ny[g], nz[g]);
      spec[g] = _mm256_add_epi32(spec[g], SpecularTerm(*light, dot, &bad));
    }
    for (int g = 0; g < G; ++g) {
      const __m256 dot = LightDot(light->lx, light->ly, light->lz, nx[g], ny[g], nz[g]);
      diffuse[g] = _mm256_add_epi32(diffuse[g], DiffuseTerm(*light, dot));
    }
  }
  return _mm256_movemask_ps(bad) == 0;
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
  __m256 s[G], k[G];
  bool quick = true;
  for (int g = 0; g < G; ++g) quick &= GrooveSinCos(table, distance[g], &s[g], &k[g]);
  return quick && LightSumsOfGroups<G>(s, k, ux, uy, lights, count, diffuse, spec);
}

// The dots of a light's (x, y, z) with eight normals and with their mirrors across a row
// (ny turned over): the products once, the mirror's y product this one's turned over, so
// its dot is (x nx + y ny) - z nz where this one's is (x nx - y ny) - z nz, the same bits as
// from the turned normal.
KV_OUTLINE_WIDE_INLINE void MirroredDots(__m256 x, __m256 y, __m256 z, __m256 nx, __m256 ny,
                                         __m256 nz, __m256* dot, __m256* mirror) {
  const __m256 px = _mm256_mul_ps(x, nx), py = _mm256_mul_ps(y, ny), pz = _mm256_mul_ps(z, nz);
  *dot = _mm256_sub_ps(_mm256_sub_ps(px, py), pz);
  *mirror = _mm256_sub_ps(_mm256_add_ps(px, py), pz);
}

// SumsOfEight of eight band pixels (group 0) and of their mirrors across a row, whose uy is
// turned over (group 1): the groove's angle and normal once, each light's products once, and
// a light even in y once for both (its dots then differ at most in the sign of a zero, which
// every term takes as nothing).
KV_OUTLINE_WIDE_INLINE bool MirroredSums(const SinCosTable& table, __m256 distance, __m256 ux,
                                         __m256 uy, const WideOutlineLight* lights, int32_t count,
                                         __m256i* diffuse, __m256i* spec) {
  __m256 s, k;
  if (!GrooveSinCos(table, distance, &s, &k)) return false;
  const __m256 nx = _mm256_mul_ps(s, ux), ny = _mm256_mul_ps(s, uy);
  const __m256 nz = _mm256_xor_ps(k, _mm256_set1_ps(-0.0f));
  for (int g = 0; g < 2; ++g) diffuse[g] = spec[g] = _mm256_setzero_si256();
  __m256 bad = _mm256_setzero_ps();
  for (const WideOutlineLight* light = lights; light != lights + count; ++light) {
    __m256 dot, mirror;
    if (light->specular) {
      MirroredDots(light->hx, light->hy, light->hz, nx, ny, nz, &dot, &mirror);
      const __m256i term = SpecularTerm(*light, dot, &bad);
      spec[0] = _mm256_add_epi32(spec[0], term);
      spec[1] =
          _mm256_add_epi32(spec[1], light->evenInY ? term : SpecularTerm(*light, mirror, &bad));
    }
    MirroredDots(light->lx, light->ly, light->lz, nx, ny, nz, &dot, &mirror);
    const __m256i term = DiffuseTerm(*light, dot);
    diffuse[0] = _mm256_add_epi32(diffuse[0], term);
    diffuse[1] = _mm256_add_epi32(diffuse[1], light->evenInY ? term : DiffuseTerm(*light, mirror));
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
  const __m256i byte = _mm256_set1_epi32(255), zero = _mm256_setzero_si256();
  // The channels as 16-bit lanes: pixels 0, 1, 4 and 5 in `lo`, 2, 3, 6 and 7 in `hi`.
  const __m256i lo = _mm256_unpacklo_epi8(p, zero), hi = _mm256_unpackhi_epi8(p, zero);
  // Lightened toward the outline colour (240, 240, 255), which itself steps by nothing.
  const __m256i light = PixelsToward(lo, hi, _mm256_set1_epi32(0x00F0F0FF), _mm256_set1_epi32(129));
  const __m256i lr = _mm256_and_si256(_mm256_srli_epi32(light, 16), byte);
  const __m256i lg = _mm256_and_si256(_mm256_srli_epi32(light, 8), byte);
  const __m256i lb = _mm256_and_si256(light, byte);
  // d c + (c + 768) k as c (d + k) + 768 k; every product stays under 2^31.
  const __m256i dk = _mm256_add_epi32(diffuseSum, specSum);
  const __m256i shine =
      _mm256_add_epi32(_mm256_slli_epi32(specSum, 9), _mm256_slli_epi32(specSum, 8));
  __m256i r = _mm256_add_epi32(_mm256_mullo_epi32(dk, lr), shine);
  __m256i g = _mm256_add_epi32(_mm256_mullo_epi32(dk, lg), shine);
  __m256i b = _mm256_add_epi32(_mm256_mullo_epi32(dk, lb), shine);
  // SpillChannels in every lane: red's excess half to green and half to blue, then green's
  // and blue's by halves, and a green blue's spill took past the cap gives its excess to red.
  const __m256i cap = _mm256_set1_epi32(0xFFFFFF);
  {
    const __m256i held = _mm256_min_epi32(r, cap);
    const __m256i half = _mm256_srli_epi32(_mm256_sub_epi32(r, held), 1);
    g = _mm256_add_epi32(g, half);
    b = _mm256_add_epi32(b, half);
    r = held;
  }
  WideSpillHalf(g, r, b, cap);
  // Green is at the cap or under here, so only blue's spill can take it past.
  WideSpillHalf(b, r, g, cap);
  {
    const __m256i held = _mm256_min_epi32(g, cap);
    r = _mm256_min_epi32(_mm256_add_epi32(r, _mm256_sub_epi32(g, held)), cap);
    g = held;
  }
  // The shaded colour (each channel now under 2^24); a transparent pixel is shaded to nothing.
  const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(p, 24), zero);
  const __m256i shaded = _mm256_andnot_si256(
      clear, _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(r, _mm256_set1_epi32(0xFF0000)),
                                             _mm256_slli_epi32(_mm256_srli_epi32(g, 16), 8)),
                             _mm256_srli_epi32(b, 16)));
  // Blended by (coverage x 4227199) >> 22, which is coverage + coverage / 128 for every
  // coverage to 255, or the shaded colour itself at full coverage; alpha kept.
  const __m256i w = _mm256_add_epi32(cover, _mm256_srli_epi32(cover, 7));
  const __m256i blended =
      _mm256_blendv_epi8(PixelsToward(lo, hi, shaded, w), shaded, _mm256_cmpeq_epi32(cover, byte));
  // The alpha bytes taken from p (a byte blend goes by each byte's top bit).
  return _mm256_blendv_epi8(blended, p, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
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

// Sixteen pixels at `where` styled as two groups of eight from their sums; false (nothing
// written) where StyleTakes refuses either group.
KV_OUTLINE_WIDE_INLINE bool StyleSixteenAt(uint32_t* const* where, const __m256i* cover,
                                           const __m256i* diffuse, const __m256i* spec) {
  if (!StyleTakes(cover[0], diffuse[0], spec[0]) || !StyleTakes(cover[1], diffuse[1], spec[1]))
    return false;
  const __m256i got[2] = {WideGather(where), WideGather(where + 8)};
  alignas(32) uint32_t lit[16];
  for (int32_t g = 0; g < 2; ++g)
    _mm256_store_si256(reinterpret_cast<__m256i*>(lit + 8 * g),
                       StyledEight(got[g], cover[g], diffuse[g], spec[g]));
  // Two pixels of a batch are never the same pixel: each drawing visits a pixel once.
  for (int32_t j = 0; j < 16; ++j) *where[j] = lit[j];
  return true;
}

// Eight mirrored pairs from `at` lit and written; false (nothing written) where either step
// refuses them.
KV_OUTLINE_WIDE bool StylePairsEight(OutlinePaint& paint, int32_t at, const SinCosTable& table,
                                     const WideOutlineLight* lights, int32_t count) {
  __m256i diffuse[2], spec[2];
  if (!MirroredSums(table, WideFloats(paint.pairD + at), WideFloats(paint.pairUx + at),
                    WideFloats(paint.pairUy + at), lights, count, diffuse, spec))
    return false;
  const __m256i coverage = WideInts(paint.pairCoverage + at);
  const __m256i cover[2] = {coverage, coverage};
  uint32_t* where[16];
  for (int32_t j = 0; j < 8; ++j) {
    const int32_t x = paint.pairX[at + j];
    where[j] = paint.image->Row(paint.pairY[at + j]) + x;
    where[j + 8] = paint.image->Row(paint.pairMirror[at + j]) + x;
  }
  return StyleSixteenAt(where, cover, diffuse, spec);
}

// The waiting pixels' whole groups lit and written in three passes over the batch: every
// group's groove sines and cosines, then every group's light sums, then every group's style;
// returns how many pixels, up to the first group a pass refuses. One group's chain of
// dependent steps (the lookup's division and table loads, the shine's division, the style's
// integer steps) is far longer than the processor's window holds of work taken group after
// group; short independent steps of one pass let it overlap many groups.
KV_OUTLINE_WIDE_INLINE int32_t StylePasses(OutlinePaint& paint, int32_t n, const SinCosTable& table,
                                           const WideOutlineLight* lights, int32_t count) {
  constexpr int32_t kGroups = OutlinePaint::kBatch / 8;
  alignas(32) float sine[OutlinePaint::kBatch], cosine[OutlinePaint::kBatch];
  int32_t turned = 0;
  for (; turned < kGroups && 8 * turned + 8 <= n; ++turned) {
    __m256 s, k;
    if (!GrooveSinCos(table, WideFloats(paint.pendingD + 8 * turned), &s, &k)) break;
    _mm256_store_ps(sine + 8 * turned, s);
    _mm256_store_ps(cosine + 8 * turned, k);
  }
  __m256i diffuse[kGroups], spec[kGroups];
  int32_t summed = 0;
  for (; summed < turned; ++summed) {
    const int32_t at = 8 * summed;
    const __m256 s = _mm256_load_ps(sine + at), k = _mm256_load_ps(cosine + at);
    const __m256 ux = WideFloats(paint.pendingUx + at), uy = WideFloats(paint.pendingUy + at);
    if (!LightSumsOfGroups<1>(&s, &k, &ux, &uy, lights, count, diffuse + summed, spec + summed))
      break;
  }
  int32_t styled = 0;
  // Two groups side by side here, where one's long integer chain would hold back the next.
  for (; styled + 2 <= summed; styled += 2) {
    const int32_t at = 8 * styled;
    uint32_t* where[16];
    for (int32_t j = 0; j < 16; ++j)
      where[j] = paint.image->Row(paint.pendingY[at + j]) + paint.pendingX[at + j];
    const __m256i cover[2] = {WideInts(paint.pendingCoverage + at),
                              WideInts(paint.pendingCoverage + at + 8)};
    if (!StyleSixteenAt(where, cover, diffuse + styled, spec + styled)) break;
  }
  for (; styled < summed; ++styled) {
    const int32_t at = 8 * styled;
    if (!StyleFromSumsEight(*paint.image, paint.pendingX + at, paint.pendingY + at,
                            WideInts(paint.pendingCoverage + at), diffuse[styled], spec[styled]))
      break;
  }
  return 8 * styled;
}

// The waiting pixels (or with `pairs` the waiting pairs) lit and written, as many as the lanes
// take; returns how many.
KV_OUTLINE_WIDE int32_t StyleWide(OutlinePaint& paint, int32_t n, const CKV3Renderer& lights,
                                  bool pairs) {
  WideOutlineLight lanes[kWideMostLights];
  const int32_t count = TakeWideLights(lights, lanes);
  if (count < 0) return 0;
  const SinCosTable& table = SinCosTable::Get();
  int32_t i = 0;
  if (pairs) {
    while (i + 8 <= n && StylePairsEight(paint, i, table, lanes, count)) i += 8;
    return i;
  }
  return StylePasses(paint, n, table, lanes, count);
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

}  // namespace

int32_t FlushOutlinePixelsWide(OutlinePaint& paint, int32_t n, const CKV3Renderer& lights) {
  if (n < 8 || !OutlineHasAvx2()) return 0;
  return StyleWide(paint, n, lights, false);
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

int32_t FlushOutlinePairsWide(OutlinePaint& paint, int32_t n, const CKV3Renderer& lights) {
  if (n < 8 || !OutlineHasAvx2()) return 0;
  return StyleWide(paint, n, lights, true);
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
int32_t FlushOutlinePairsWide(OutlinePaint&, int32_t, const CKV3Renderer&) { return 0; }

#endif
