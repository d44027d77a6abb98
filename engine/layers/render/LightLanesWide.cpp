// The sixteen-lane way of lighting pixels (AVX-512, 64-bit build): normals, light terms and
// lit colours of sixteen pixels a step.
#include <cstdint>

#include "engine/layers/detail/LightLanes.h"
#include "engine/layers/detail/LightRowParts.h"

#if defined(__x86_64__)
using namespace lightrow;

// The compiler's 512-bit intrinsics start from a register left undefined on purpose, which it
// then takes for uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace {

// Whether some lane's double lies within 2^14 units in its last place of a point halfway
// between two floats: whether its low 29 bits, moved by 2^14 - 2^28, fall under 2^15.
KV_WIDE __attribute__((always_inline)) inline uint32_t NearHalfway(__m512d v) {
  constexpr int64_t kMargin = int64_t{1} << 14;
  return _mm512_testn_epi64_mask(
      _mm512_add_epi64(_mm512_castpd_si512(v), _mm512_set1_epi64(kMargin - (int64_t{1} << 28))),
      _mm512_set1_epi64(((int64_t{1} << 29) - 1) & ~(2 * kMargin - 1)));
}

// G groups' Normals8 without the divider's square root and division, which bound the lit
// pixels. An estimate of k = 1 / sqrt under 2^-14 off, refined once to the third order, lies
// within 2.5 x 2^-42 + 2^-50 of it, so each product lies within 5200 units in its last place of
// the one the exact k gives (4855 seen in 9e8 random pairs), and both round to the same float
// unless one is near halfway between two floats. False where some lane is, a pixel in 5000.
template <int G>
KV_WIDE __attribute__((always_inline)) inline bool NormalsWide(const int32_t* gx, const int32_t* gy,
                                                               __m256* nx, __m256* ny, __m256* nz) {
  const __m512d one = _mm512_set1_pd(1.0);
  __m512d px[G], py[G], pz[G];
  uint32_t near = 0;
  for (int g = 0; g < G; ++g) {
    const __m512d x = _mm512_cvtepi32_pd(Load8(gx + 8 * g));
    const __m512d y = _mm512_cvtepi32_pd(Load8(gy + 8 * g));
    // Within 2^-51 of ComputeBumpNormal's sum, which moves k by half that.
    const __m512d s = _mm512_fmadd_pd(y, y, _mm512_fmadd_pd(x, x, _mm512_set1_pd(12696782400.0)));
    // k (1 + e / 2 + 3 e^2 / 8), e = 1 - s k^2: (1 - e)^(-1/2) to within 5 e^3 / 16.
    __m512d k = _mm512_rsqrt14_pd(s);
    const __m512d e = _mm512_fnmadd_pd(_mm512_mul_pd(s, k), k, one);
    k = _mm512_fmadd_pd(_mm512_mul_pd(k, e),
                        _mm512_fmadd_pd(e, _mm512_set1_pd(0.375), _mm512_set1_pd(0.5)), k);
    px[g] = _mm512_mul_pd(x, k);
    py[g] = _mm512_mul_pd(y, k);
    pz[g] = _mm512_mul_pd(_mm512_set1_pd(-112680.0), k);
    near |= NearHalfway(px[g]) | NearHalfway(py[g]) | NearHalfway(pz[g]);
  }
  if (near != 0) return false;
  for (int g = 0; g < G; ++g) {
    nx[g] = _mm512_cvtpd_ps(px[g]);
    ny[g] = _mm512_cvtpd_ps(py[g]);
    nz[g] = _mm512_cvtpd_ps(pz[g]);
  }
  return true;
}

// RoundUp8 of sixteen floats; `bad` gathers the lanes RoundUp8's would.
template <bool kChecked>
KV_WIDE __attribute__((always_inline)) inline __m512i RoundUp16(__m512 v, __mmask16* bad) {
  if constexpr (!kChecked)
    return _mm512_cvttps_epi32(_mm512_add_ps(v, _mm512_set1_ps(0.49999997f)));
  const __m512i bits = _mm512_castps_si512(v);
  *bad |= static_cast<__mmask16>(_mm512_movepi32_mask(bits) |
                                 _mm512_cmpgt_epi32_mask(bits, _mm512_set1_epi32(0x4B7FFFFF)));
  const __m512 down = _mm512_roundscale_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m512i whole = _mm512_cvttps_epi32(down);
  return _mm512_mask_add_epi32(
      whole, _mm512_cmp_ps_mask(_mm512_sub_ps(v, down), _mm512_set1_ps(0.5f), _CMP_GE_OQ), whole,
      _mm512_set1_epi32(1));
}

// v.x nx - v.y ny - v.z nz of sixteen normals, in that order; kNoY: v.y is 0, and its product
// of 0, which can change no sum but the sign of a 0, is left out (the terms take either 0 to 0).
template <bool kNoY>
KV_WIDE __attribute__((always_inline)) inline __m512 DotOf16(const FVector3& v, __m512 nx,
                                                             __m512 ny, __m512 nz) {
  const __m512 across = _mm512_mul_ps(_mm512_set1_ps(v.x), nx);
  const __m512 depth = _mm512_mul_ps(_mm512_set1_ps(v.z), nz);
  if constexpr (kNoY) return _mm512_sub_ps(across, depth);
  return _mm512_sub_ps(_mm512_sub_ps(across, _mm512_mul_ps(_mm512_set1_ps(v.y), ny)), depth);
}

// One light's specular and diffuse terms of G groups of sixteen pixels added into their sums.
// kNoY: neither of the light's vectors has a part across y (a light in the plane of x and z),
// which saves a product and a subtraction a dot product.
template <int G, bool kChecked, bool kNoY>
KV_WIDE __attribute__((always_inline)) inline void AddLightTerms16(
    const CKV3Renderer::Light& light, const __m512* nx, const __m512* ny, const __m512* nz,
    const __m512* s1, const __m512* diffuseScale, const __mmask16* shiny, __m512i* spec,
    __m512i* diffuse, __mmask16* bad) {
  const __m512 one = _mm512_set1_ps(1.0f), fzero = _mm512_setzero_ps();
  if (light.strengthInt != 0) {
    const FVector3& h = light.halfVector;
    const __m512 e = _mm512_set1_ps(light.exponent);
    const bool heldAtZero = !kChecked && light.exponent > 0.0f;
    for (int g = 0; g < G; ++g) {
      const __m512 dot = DotOf16<kNoY>(h, nx[g], ny[g], nz[g]);
      __m512 d = _mm512_min_ps(one, dot);
      if (heldAtZero) d = _mm512_max_ps(d, fzero);
      __m512 lit =
          _mm512_mul_ps(_mm512_div_ps(d, _mm512_add_ps(_mm512_sub_ps(e, _mm512_mul_ps(e, d)), d)),
                        _mm512_set1_ps(light.strength));
      if (!heldAtZero) lit = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(d, fzero, _CMP_GT_OQ), lit);
      const __m512i k = RoundUp16<kChecked>(_mm512_mul_ps(s1[g], lit), bad);
      spec[g] = kChecked ? _mm512_mask_add_epi32(spec[g], shiny[g], spec[g], k)
                         : _mm512_add_epi32(spec[g], k);
    }
  }
  const FVector3& l = light.direction;
  const __m512 strength = _mm512_set1_ps(static_cast<float>(light.DiffuseStrength()));
  for (int g = 0; g < G; ++g) {
    const __m512 dot = DotOf16<kNoY>(l, nx[g], ny[g], nz[g]);
    const __m512 facing = _mm512_max_ps(_mm512_min_ps(one, dot), fzero);
    diffuse[g] = _mm512_add_epi32(
        diffuse[g],
        RoundUp16<kChecked>(_mm512_mul_ps(_mm512_mul_ps(facing, strength), diffuseScale[g]), bad));
  }
}

// SpillHalf8 in sixteen lanes.
KV_WIDE __attribute__((always_inline)) inline void SpillHalf16(__mmask16 m, __m512i* from,
                                                               __m512i* first, __m512i* second) {
  const __m512i cap = _mm512_set1_epi32(0xFFFFFF);
  __m512i half = _mm512_srli_epi32(_mm512_sub_epi32(*from, cap), 1);
  const __m512i taken = _mm512_add_epi32(*first, half);
  half = _mm512_mask_add_epi32(half, _mm512_mask_cmpgt_epi32_mask(m, taken, cap), half,
                               _mm512_sub_epi32(taken, cap));
  *first = _mm512_mask_min_epi32(*first, m, taken, cap);
  *second = _mm512_mask_add_epi32(*second, m, *second, half);
  *from = _mm512_mask_mov_epi32(*from, m, cap);
}

// SpillChannels8 in sixteen lanes.
KV_WIDE __attribute__((always_inline)) inline bool SpillChannels16(__m512i* r, __m512i* g,
                                                                   __m512i* b) {
  const __m512i cap = _mm512_set1_epi32(0xFFFFFF);
  if (_mm512_cmpge_epu32_mask(_mm512_or_si512(_mm512_or_si512(*r, *g), *b),
                              _mm512_set1_epi32(1 << 29)) != 0)
    return false;
  const __mmask16 red = _mm512_cmpgt_epi32_mask(*r, cap);
  const __m512i half = _mm512_srli_epi32(_mm512_sub_epi32(*r, cap), 1);
  *g = _mm512_mask_add_epi32(*g, red, *g, half);
  *b = _mm512_mask_add_epi32(*b, red, *b, half);
  *r = _mm512_min_epi32(*r, cap);
  SpillHalf16(_mm512_cmpgt_epi32_mask(*g, cap), g, r, b);
  const __mmask16 blue = _mm512_cmpgt_epi32_mask(*b, cap);
  SpillHalf16(blue, b, r, g);
  // Only blue's spill can leave green over the cap.
  const __mmask16 back = _mm512_mask_cmpgt_epi32_mask(blue, *g, cap);
  *r = _mm512_mask_min_epi32(*r, back, _mm512_add_epi32(*r, _mm512_sub_epi32(*g, cap)), cap);
  *g = _mm512_min_epi32(*g, cap);
  return true;
}

// Sixteen colours' lanes `to` laid again where channels spill. Out of line: even paint never
// spills, and its groups keep a path without the spill's registers.
KV_WIDE __attribute__((noinline)) void SpiltColours16(__m512i colour, __m512i vr, __m512i vg,
                                                      __m512i vb, __m512i diffuse, __m512i spec,
                                                      __mmask16 spilt, uint32_t* to) {
  // Lanes under the cap are left as they were.
  if (SpillChannels16(&vr, &vg, &vb)) {
    __m512i lit = _mm512_and_si512(colour, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
    lit = _mm512_or_si512(lit, _mm512_and_si512(vr, _mm512_set1_epi32(0xFF0000)));
    lit =
        _mm512_or_si512(lit, _mm512_and_si512(_mm512_srli_epi32(vg, 8), _mm512_set1_epi32(0xFF00)));
    lit = _mm512_or_si512(lit, _mm512_srli_epi32(vb, 16));
    _mm512_storeu_si512(
        to,
        _mm512_maskz_mov_epi32(
            _mm512_test_epi32_mask(colour, _mm512_set1_epi32(static_cast<int>(0xFF000000u))), lit));
    return;
  }
  alignas(64) uint32_t c16[16];
  alignas(64) int32_t d16[16], s16[16];
  _mm512_store_si512(c16, colour);
  _mm512_store_si512(d16, diffuse);
  _mm512_store_si512(s16, spec);
  const int64_t noMetal[3] = {0, 0, 0};
  for (int j = 0; j < 16; ++j)
    if ((spilt >> j & 1) && (c16[j] >> 24) != 0)
      to[j] = LitChannels(c16[j], d16[j], s16[j], noMetal);
}

// Sixteen colours lit with their diffuse and specular sums, as LitChannels lights them
// without metal, into `to`; both sums at least 0, under 2^22 and 2^20.
KV_WIDE __attribute__((always_inline)) inline void LitColours16(__m512i colour, __m512i diffuse,
                                                                __m512i spec, uint32_t* to) {
  const __m512i byte = _mm512_set1_epi32(255);
  const __m512i both = _mm512_add_epi32(diffuse, spec);
  const __m512i base = _mm512_mullo_epi32(spec, _mm512_set1_epi32(768));
  const __m512i vr = _mm512_add_epi32(
      _mm512_mullo_epi32(both, _mm512_and_si512(_mm512_srli_epi32(colour, 16), byte)), base);
  const __m512i vg = _mm512_add_epi32(
      _mm512_mullo_epi32(both, _mm512_and_si512(_mm512_srli_epi32(colour, 8), byte)), base);
  const __m512i vb =
      _mm512_add_epi32(_mm512_mullo_epi32(both, _mm512_and_si512(colour, byte)), base);
  __m512i lit = _mm512_and_si512(colour, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
  lit = _mm512_or_si512(lit, _mm512_and_si512(vr, _mm512_set1_epi32(0xFF0000)));
  lit = _mm512_or_si512(lit, _mm512_and_si512(_mm512_srli_epi32(vg, 8), _mm512_set1_epi32(0xFF00)));
  lit = _mm512_or_si512(lit, _mm512_srli_epi32(vb, 16));
  const __mmask16 spilt = _mm512_cmpgt_epi32_mask(_mm512_or_si512(_mm512_or_si512(vr, vg), vb),
                                                  _mm512_set1_epi32(0xFFFFFF));
  // A transparent colour lights to 0.
  lit = _mm512_maskz_mov_epi32(
      _mm512_test_epi32_mask(colour, _mm512_set1_epi32(static_cast<int>(0xFF000000u))), lit);
  _mm512_storeu_si512(to, lit);
  if (spilt != 0) SpiltColours16(colour, vr, vg, vb, diffuse, spec, spilt, to);
}

// LitGroups for G groups of sixteen pixels with their normals: the same operations in lanes
// twice as wide, which halves the instructions a pixel takes. kEven: the colours and the
// surface words are one value each, taken from the first pixel, so what is worked out from
// them stays out of the stretch's loop.
template <int G, bool kChecked, bool kEven>
KV_WIDE __attribute__((always_inline)) inline bool LitGroupsWith16(
    const CKV3Renderer& renderer, const __m512* nx, const __m512* ny, const __m512* nz,
    const uint32_t* colours, const uint32_t* words, uint32_t* out) {
  const __m512i byte = _mm512_set1_epi32(255);
  __m512 s1[G], diffuseScale[G];
  __m512i spec[G], diffuse[G];
  __mmask16 shiny[G];
  for (int g = 0; g < G; ++g) {
    const __m512i word = kEven ? _mm512_set1_epi32(static_cast<int32_t>(words[0]))
                               : _mm512_loadu_si512(words + 16 * g);
    const __m512i s = _mm512_and_si512(_mm512_srli_epi32(word, 16), byte);
    shiny[g] = _mm512_test_epi32_mask(s, s);
    s1[g] = _mm512_cvtepi32_ps(_mm512_add_epi32(s, _mm512_set1_epi32(1)));
    if constexpr (!kChecked) s1[g] = _mm512_maskz_mov_ps(shiny[g], s1[g]);
    diffuseScale[g] =
        _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_set1_epi32(255), _mm512_and_si512(word, byte)));
    spec[g] = diffuse[g] = _mm512_setzero_si512();
  }
  __mmask16 bad = 0;
  for (const CKV3Renderer::Light& light : renderer.GetLights())
    if (light.direction.y == 0.0f && light.halfVector.y == 0.0f)
      AddLightTerms16<G, kChecked, true>(light, nx, ny, nz, s1, diffuseScale, shiny, spec, diffuse,
                                         &bad);
    else
      AddLightTerms16<G, kChecked, false>(light, nx, ny, nz, s1, diffuseScale, shiny, spec, diffuse,
                                          &bad);
  if constexpr (kChecked) {
    for (int g = 0; g < G; ++g)
      bad |= static_cast<__mmask16>(
          _mm512_cmpgt_epi32_mask(diffuse[g], _mm512_set1_epi32((1 << 22) - 1)) |
          _mm512_cmpgt_epi32_mask(spec[g], _mm512_set1_epi32((1 << 20) - 1)));
    if (bad != 0) return false;
  }

  for (int g = 0; g < G; ++g) {
    const __m512i colour = kEven ? _mm512_set1_epi32(static_cast<int32_t>(colours[0]))
                                 : _mm512_loadu_si512(colours + 16 * g);
    LitColours16(colour, diffuse[g], spec[g], out + 16 * g);
  }
  return true;
}

// Whether some of G groups of sixteen pixels sparkle or, under a map, reflect it.
template <int G>
KV_WIDE __attribute__((always_inline)) inline bool GroupsAside16(bool map, const uint32_t* words) {
  const __m512i sparkleBits = _mm512_set1_epi32(0x00FE00FF);
  __mmask16 aside = 0;
  for (int g = 0; g < G; ++g) {
    const __m512i word = _mm512_loadu_si512(words + 16 * g);
    aside |= _mm512_cmpeq_epi32_mask(_mm512_and_si512(word, sparkleBits), sparkleBits);
    if (map) aside |= _mm512_test_epi32_mask(word, _mm512_set1_epi32(255));
  }
  return aside != 0;
}

// LitGroups for G groups of sixteen pixels, with NormalsWide. kEven: the caller has looked
// whether the one surface word sets the pixels aside.
template <int G, bool kChecked, bool kEven>
KV_WIDE __attribute__((always_inline)) inline bool LitGroups16(
    const CKV3Renderer& renderer, bool map, const int32_t* gx, const int32_t* gy,
    const uint32_t* colours, const uint32_t* words, uint32_t* out) {
  if (!kEven && GroupsAside16<G>(map, words)) return false;
  __m256 x[2 * G], y[2 * G], z[2 * G];
  if (!NormalsWide<2 * G>(gx, gy, x, y, z))
    for (int g = 0; g < 2 * G; ++g) Normals8(gx + 8 * g, gy + 8 * g, &x[g], &y[g], &z[g]);
  __m512 nx[G], ny[G], nz[G];
  for (int g = 0; g < G; ++g) {
    nx[g] = _mm512_insertf32x8(_mm512_castps256_ps512(x[2 * g]), x[2 * g + 1], 1);
    ny[g] = _mm512_insertf32x8(_mm512_castps256_ps512(y[2 * g]), y[2 * g + 1], 1);
    nz[g] = _mm512_insertf32x8(_mm512_castps256_ps512(z[2 * g]), z[2 * g + 1], 1);
  }
  return LitGroupsWith16<G, kChecked, kEven>(renderer, nx, ny, nz, colours, words, out);
}

}  // namespace

namespace lightrow {

// One group's NormalsWide, out of line for a caller without the wide instructions.
KV_WIDE bool NormalsWideOf(const int32_t* gx, const int32_t* gy, __m256* nx, __m256* ny,
                           __m256* nz) {
  return NormalsWide<1>(gx, gy, nx, ny, nz);
}

// LaneLitChannels sixteen at a time.
KV_WIDE void LitColoursWide(const uint32_t* colours, const int32_t* diffuse, const int32_t* spec,
                            int32_t n, uint32_t* out) {
  for (int32_t i = 0; i + 16 <= n; i += 16)
    LitColours16(_mm512_loadu_si512(colours + i), _mm512_loadu_si512(diffuse + i),
                 _mm512_loadu_si512(spec + i), out + i);
}

// LitStretchAvx2 with LitGroups16, and LitGroups for a group of eight. kEven: every pixel's
// colour and surface word is the first one's.
template <bool kChecked, bool kEven>
KV_WIDE int32_t LitStretchWide(const CKV3Renderer& renderer, bool map, int32_t count,
                               const int32_t* gx, const int32_t* gy, const uint32_t* colours,
                               const uint32_t* words, uint32_t* out) {
  if (count <= 0) return 0;
  // Taken before `out`, which may be `colours`, is written.
  const uint32_t colour = colours[0], word = words[0];
  if (kEven && (Sparkles(word) || (map && (word & 255u) != 0))) return 0;
  const auto colourAt = [&](int32_t k) { return kEven ? &colour : colours + k; };
  const auto wordAt = [&](int32_t k) { return kEven ? &word : words + k; };
  int32_t k = 0;
  while (k + 64 <= count && LitGroups16<4, kChecked, kEven>(renderer, map, gx + k, gy + k,
                                                            colourAt(k), wordAt(k), out + k))
    k += 64;
  while (k + 32 <= count && LitGroups16<2, kChecked, kEven>(renderer, map, gx + k, gy + k,
                                                            colourAt(k), wordAt(k), out + k))
    k += 32;
  while (k + 16 <= count) {
    if (LitGroups16<1, kChecked, kEven>(renderer, map, gx + k, gy + k, colourAt(k), wordAt(k),
                                        out + k)) {
      k += 16;
      continue;
    }
    if (!LitGroups<1, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k))
      return k;
    k += 8;
  }
  for (; k + 8 <= count; k += 8)
    if (!LitGroups<1, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k))
      return k;
  return k;
}

template int32_t LitStretchWide<false, false>(const CKV3Renderer&, bool, int32_t, const int32_t*,
                                              const int32_t*, const uint32_t*, const uint32_t*,
                                              uint32_t*);
template int32_t LitStretchWide<false, true>(const CKV3Renderer&, bool, int32_t, const int32_t*,
                                             const int32_t*, const uint32_t*, const uint32_t*,
                                             uint32_t*);
template int32_t LitStretchWide<true, false>(const CKV3Renderer&, bool, int32_t, const int32_t*,
                                             const int32_t*, const uint32_t*, const uint32_t*,
                                             uint32_t*);
template int32_t LitStretchWide<true, true>(const CKV3Renderer&, bool, int32_t, const int32_t*,
                                            const int32_t*, const uint32_t*, const uint32_t*,
                                            uint32_t*);

}  // namespace lightrow

#pragma GCC diagnostic pop
#endif
