#pragma once
// The eight-lane kernels of a row's lighting (AVX2, 64-bit build): the eight-lane way's, and
// the sixteen-lane way's for a group of eight.
#include "engine/layers/detail/LightRowParts.h"

#if defined(__x86_64__)
namespace lightrow {

// Four normals as ComputeBumpNormal gives them, the same double operations in the same order.
__attribute__((target("avx2"), always_inline)) inline void Normals4(__m128i gx, __m128i gy,
                                                                    __m128* nx, __m128* ny,
                                                                    __m128* nz) {
  const __m256d x = _mm256_cvtepi32_pd(gx), y = _mm256_cvtepi32_pd(gy);
  const __m256d k = _mm256_div_pd(
      _mm256_set1_pd(1.0),
      _mm256_sqrt_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(y, y), _mm256_mul_pd(x, x)),
                                   _mm256_set1_pd(12696782400.0))));
  *nx = _mm256_cvtpd_ps(_mm256_mul_pd(x, k));
  *ny = _mm256_cvtpd_ps(_mm256_mul_pd(y, k));
  *nz = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_set1_pd(-112680.0), k));
}

// RoundToInteger of eight floats known not to be under 0; `bad` gathers, in its sign bits,
// the lanes whose value is 2^24 or more, under 0, or not a number, which the caller checks
// once for all its terms.
template <bool kChecked>
__attribute__((target("avx2"), always_inline)) inline __m256i RoundUp8(__m256 v, __m256i* bad) {
  // Unchecked, every v is under 2^23: there the truncation of v + 0.49999997 (the float just
  // under a half) rounds halves up as RoundToInteger for every float, while v + 0.5 would
  // take 0.49999997 itself up to 1.
  if constexpr (!kChecked)
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.49999997f)));
  const __m256i bits = _mm256_castps_si256(v);
  *bad = _mm256_or_si256(
      *bad, _mm256_or_si256(bits, _mm256_cmpgt_epi32(bits, _mm256_set1_epi32(0x4B7FFFFF))));
  // Not under 0, the floor is the truncation, and taken as a float it leaves the remainder
  // one step sooner than a truncation turned back into a float.
  const __m256 down = _mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m256 rest = _mm256_sub_ps(v, down);
  return _mm256_sub_epi32(_mm256_cvttps_epi32(down), _mm256_castps_si256(_mm256_cmp_ps(
                                                         rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ)));
}

// Eight normals as ComputeBumpNormal gives them. A flat slope (both differences 0) needs no
// lane of its own: 0 x k is 0, and -112680 x k, k = 1 / 112680 rounded, is -1 once a float.
__attribute__((target("avx2"), always_inline)) inline void Normals8(const int32_t* gx,
                                                                    const int32_t* gy, __m256* nx,
                                                                    __m256* ny, __m256* nz) {
  const __m256i gx8 = Load8(gx), gy8 = Load8(gy);
  __m128 x[2], y[2], z[2];
  Normals4(_mm256_castsi256_si128(gx8), _mm256_castsi256_si128(gy8), &x[0], &y[0], &z[0]);
  Normals4(_mm256_extracti128_si256(gx8, 1), _mm256_extracti128_si256(gy8, 1), &x[1], &y[1], &z[1]);
  *nx = _mm256_set_m128(x[1], x[0]);
  *ny = _mm256_set_m128(y[1], y[0]);
  *nz = _mm256_set_m128(z[1], z[0]);
}

// SpillHalf in eight lanes, for the lanes set in m, whose `from` is over the cap.
__attribute__((target("avx2"), always_inline)) inline void SpillHalf8(__m256i m, __m256i* from,
                                                                      __m256i* first,
                                                                      __m256i* second) {
  const __m256i cap = _mm256_set1_epi32(0xFFFFFF);
  __m256i half = _mm256_srli_epi32(_mm256_sub_epi32(*from, cap), 1);
  const __m256i taken = _mm256_add_epi32(*first, half);
  half =
      _mm256_add_epi32(half, _mm256_and_si256(_mm256_and_si256(m, _mm256_cmpgt_epi32(taken, cap)),
                                              _mm256_sub_epi32(taken, cap)));
  *first = _mm256_blendv_epi8(*first, _mm256_min_epi32(taken, cap), m);
  *second = _mm256_add_epi32(*second, _mm256_and_si256(m, half));
  *from = _mm256_min_epi32(*from, cap);
}

// SpillChannels of eight pixels' channels in 32-bit lanes, each branch taken under a mask:
// varied paint spills in nearly every group, where the 64-bit sums one pixel at a time cost
// more than the rest of its lighting. A step adds at most three times the largest channel to
// the cap, so channels under 2^29 stay inside 31 bits; false, with nothing changed, where some
// lane's is not.
__attribute__((target("avx2"), always_inline)) inline bool SpillChannels8(__m256i* r, __m256i* g,
                                                                          __m256i* b) {
  const __m256i cap = _mm256_set1_epi32(0xFFFFFF);
  const __m256i all = _mm256_or_si256(_mm256_or_si256(*r, *g), *b);
  if (!_mm256_testz_si256(all, _mm256_set1_epi32(static_cast<int32_t>(0xE0000000u)))) return false;
  const __m256i red = _mm256_cmpgt_epi32(*r, cap);
  const __m256i half = _mm256_and_si256(red, _mm256_srli_epi32(_mm256_sub_epi32(*r, cap), 1));
  *g = _mm256_add_epi32(*g, half);
  *b = _mm256_add_epi32(*b, half);
  *r = _mm256_min_epi32(*r, cap);
  SpillHalf8(_mm256_cmpgt_epi32(*g, cap), g, r, b);
  const __m256i blue = _mm256_cmpgt_epi32(*b, cap);
  SpillHalf8(blue, b, r, g);
  // Only blue's spill can leave green over the cap.
  const __m256i back = _mm256_and_si256(blue, _mm256_cmpgt_epi32(*g, cap));
  *r = _mm256_blendv_epi8(
      *r, _mm256_min_epi32(_mm256_add_epi32(*r, _mm256_sub_epi32(*g, cap)), cap), back);
  *g = _mm256_min_epi32(*g, cap);
  return true;
}

// Eight colours' lanes `to` laid again where channels spill. In line here, unlike sixteen
// lanes': out of line it took a varied render 6 % more instructions and an even one no fewer.
__attribute__((target("avx2"), always_inline)) inline void SpiltColours8(__m256i colour, __m256i vr,
                                                                         __m256i vg, __m256i vb,
                                                                         __m256i diffuse,
                                                                         __m256i spec, int spilt,
                                                                         uint32_t* to) {
  // Lanes under the cap are left as they were.
  if (SpillChannels8(&vr, &vg, &vb)) {
    __m256i lit = _mm256_and_si256(colour, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    lit = _mm256_or_si256(lit, _mm256_and_si256(vr, _mm256_set1_epi32(0xFF0000)));
    lit =
        _mm256_or_si256(lit, _mm256_and_si256(_mm256_srli_epi32(vg, 8), _mm256_set1_epi32(0xFF00)));
    lit = _mm256_or_si256(lit, _mm256_srli_epi32(vb, 16));
    // A transparent colour lights to 0.
    lit = _mm256_andnot_si256(
        _mm256_cmpeq_epi32(_mm256_srli_epi32(colour, 24), _mm256_setzero_si256()), lit);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), lit);
    return;
  }
  // Channels too large for the lanes' spill: those pixels the one-pixel way.
  alignas(32) uint32_t c8[8];
  alignas(32) int32_t d8[8], s8[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(c8), colour);
  _mm256_store_si256(reinterpret_cast<__m256i*>(d8), diffuse);
  _mm256_store_si256(reinterpret_cast<__m256i*>(s8), spec);
  const int64_t noMetal[3] = {0, 0, 0};
  for (int j = 0; j < 8; ++j)
    if ((spilt >> j & 1) && (c8[j] >> 24) != 0) to[j] = LitChannels(c8[j], d8[j], s8[j], noMetal);
}

// Eight colours lit with their diffuse and specular sums, as LitChannels lights them without
// metal, into `to`; both sums at least 0, under 2^22 and 2^20.
__attribute__((target("avx2"), always_inline)) inline void LitColours8(__m256i colour,
                                                                       __m256i diffuse,
                                                                       __m256i spec, uint32_t* to) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i zero = _mm256_setzero_si256();
  // diffuse x c + (c + 768) x spec, as c x (diffuse + spec) + 768 x spec: the same sum, and
  // none of its terms leaves 31 bits.
  const __m256i both = _mm256_add_epi32(diffuse, spec);
  const __m256i base = _mm256_mullo_epi32(spec, _mm256_set1_epi32(768));
  __m256i over = zero,
          lit = _mm256_and_si256(colour, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
  // Red and green moved to the low byte of their lanes, the rest zeroed, a shuffle each.
  const auto at = [](uint32_t byteOf) { return static_cast<int32_t>(0x80808000u | byteOf); };
  const __m256i red = _mm256_setr_epi32(at(2), at(6), at(10), at(14), at(2), at(6), at(10), at(14));
  const __m256i green = _mm256_setr_epi32(at(1), at(5), at(9), at(13), at(1), at(5), at(9), at(13));
  const __m256i vr =
      _mm256_add_epi32(_mm256_mullo_epi32(both, _mm256_shuffle_epi8(colour, red)), base);
  const __m256i vg =
      _mm256_add_epi32(_mm256_mullo_epi32(both, _mm256_shuffle_epi8(colour, green)), base);
  const __m256i vb =
      _mm256_add_epi32(_mm256_mullo_epi32(both, _mm256_and_si256(colour, byte)), base);
  // Every v is at least 0: one look at the or-ed values finds any over 0xFFFFFF. Lanes
  // under it have each channel's result in bits 16-23; the others are lit again after.
  over = _mm256_or_si256(_mm256_or_si256(vr, vg), vb);
  lit = _mm256_or_si256(lit, _mm256_and_si256(vr, _mm256_set1_epi32(0xFF0000)));
  lit = _mm256_or_si256(lit, _mm256_and_si256(_mm256_srli_epi32(vg, 8), _mm256_set1_epi32(0xFF00)));
  lit = _mm256_or_si256(lit, _mm256_srli_epi32(vb, 16));
  over = _mm256_cmpgt_epi32(over, _mm256_set1_epi32(0xFFFFFF));
  // A transparent colour lights to 0.
  lit = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(colour, 24), zero), lit);
  const int spilt = _mm256_movemask_ps(_mm256_castsi256_ps(over));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), lit);
  if (spilt != 0) SpiltColours8(colour, vr, vg, vb, diffuse, spec, spilt, to);
}

// G groups of eight pixels lit as Shade lights them, where none sparkles and none reflects the
// light map: normals, every light's sums and the lit colours in lanes. False, with nothing
// written, where a term leaves the 32-bit lanes or is under 0; those go the one-pixel way. A
// group's work is one long chain of dependent steps; groups side by side let one run in
// the others' waits. Under lights BoundedLights accepts no term nor sum can leave its lanes,
// and kChecked false looks at none of them.
template <int G, bool kChecked>
__attribute__((target("avx2"), always_inline)) inline bool LitGroups(
    const CKV3Renderer& renderer, bool map, const int32_t* gx, const int32_t* gy,
    const uint32_t* colours, const uint32_t* words, uint32_t* out) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sparkleBits = _mm256_set1_epi32(0x00FE00FF);
  __m256i word[G], aside = zero;
  for (int g = 0; g < G; ++g) {
    word[g] = Load8(words + 8 * g);
    aside = _mm256_or_si256(
        aside, _mm256_cmpeq_epi32(_mm256_and_si256(word[g], sparkleBits), sparkleBits));
    // Any metallic paint reflects a map.
    if (map)
      aside = _mm256_or_si256(
          aside, _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(word[g], byte), zero),
                                  _mm256_set1_epi32(-1)));
  }
  if (!_mm256_testz_si256(aside, aside)) return false;
  // A flat slope (both differences 0) needs no lane of its own: 0 x k is 0, and -112680 x k,
  // k = 1 / 112680 rounded, is -1 once it is a float.
  __m256 nx[G], ny[G], nz[G], s1[G], diffuseScale[G];
  __m256i shiny[G], spec[G], diffuse[G];
  for (int g = 0; g < G; ++g) {
    const __m256i gx8 = Load8(gx + 8 * g), gy8 = Load8(gy + 8 * g);
    __m128 x[2], y[2], z[2];
    Normals4(_mm256_castsi256_si128(gx8), _mm256_castsi256_si128(gy8), &x[0], &y[0], &z[0]);
    Normals4(_mm256_extracti128_si256(gx8, 1), _mm256_extracti128_si256(gy8, 1), &x[1], &y[1],
             &z[1]);
    nx[g] = _mm256_set_m128(x[1], x[0]);
    ny[g] = _mm256_set_m128(y[1], y[0]);
    nz[g] = _mm256_set_m128(z[1], z[0]);
    const __m256i s = _mm256_and_si256(_mm256_srli_epi32(word[g], 16), byte);
    shiny[g] = _mm256_xor_si256(_mm256_cmpeq_epi32(s, zero), _mm256_set1_epi32(-1));
    s1[g] = _mm256_cvtepi32_ps(_mm256_add_epi32(s, _mm256_set1_epi32(1)));
    // Unchecked, every specular ratio is finite: shine 0 weighs it by 0 instead of dropping it.
    if constexpr (!kChecked) s1[g] = _mm256_and_ps(_mm256_castsi256_ps(shiny[g]), s1[g]);
    diffuseScale[g] = _mm256_cvtepi32_ps(
        _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_and_si256(word[g], byte)));
    spec[g] = diffuse[g] = zero;
  }
  const __m256 one = _mm256_set1_ps(1.0f), fzero = _mm256_setzero_ps();
  __m256i bad = zero;
  for (const CKV3Renderer::Light& light : renderer.GetLights()) {
    if (light.strengthInt != 0) {
      const FVector3& h = light.halfVector;
      const __m256 e = _mm256_set1_ps(light.exponent);
      // Unchecked and with an exponent over 0, a slope facing away (or not a number) held to 0
      // gives 0 / e, the 0 the mask gives it otherwise.
      const bool heldAtZero = !kChecked && light.exponent > 0.0f;
      for (int g = 0; g < G; ++g) {
        const __m256 dot = _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(h.x), nx[g]),
                                                       _mm256_mul_ps(_mm256_set1_ps(h.y), ny[g])),
                                         _mm256_mul_ps(_mm256_set1_ps(h.z), nz[g]));
        __m256 d = _mm256_min_ps(one, dot);
        if (heldAtZero) d = _mm256_max_ps(d, fzero);
        __m256 lit =
            _mm256_mul_ps(_mm256_div_ps(d, _mm256_add_ps(_mm256_sub_ps(e, _mm256_mul_ps(e, d)), d)),
                          _mm256_set1_ps(light.strength));
        if (!heldAtZero) lit = _mm256_and_ps(_mm256_cmp_ps(d, fzero, _CMP_GT_OQ), lit);
        // Not under 0, so a term counted is one over 0 or a 0 that adds nothing.
        const __m256i k = RoundUp8<kChecked>(_mm256_mul_ps(s1[g], lit), &bad);
        spec[g] = _mm256_add_epi32(spec[g], kChecked ? _mm256_and_si256(shiny[g], k) : k);
      }
    }
    const FVector3& l = light.direction;
    const __m256 strength = _mm256_set1_ps(static_cast<float>(light.DiffuseStrength()));
    for (int g = 0; g < G; ++g) {
      const __m256 dot = _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(l.x), nx[g]),
                                                     _mm256_mul_ps(_mm256_set1_ps(l.y), ny[g])),
                                       _mm256_mul_ps(_mm256_set1_ps(l.z), nz[g]));
      // min(1, dot) where dot is over 0, else 0 (not a number included): max takes its second
      // operand unless the first is over it.
      const __m256 facing = _mm256_max_ps(_mm256_min_ps(one, dot), fzero);
      diffuse[g] = _mm256_add_epi32(
          diffuse[g], RoundUp8<kChecked>(
                          _mm256_mul_ps(_mm256_mul_ps(facing, strength), diffuseScale[g]), &bad));
    }
  }
  // Both sums are at least 0; under these bounds a channel's diffuse x 255 + spec x 1023
  // stays inside 31 bits.
  if constexpr (kChecked) {
    for (int g = 0; g < G; ++g)
      bad = _mm256_or_si256(
          bad, _mm256_or_si256(_mm256_cmpgt_epi32(diffuse[g], _mm256_set1_epi32((1 << 22) - 1)),
                               _mm256_cmpgt_epi32(spec[g], _mm256_set1_epi32((1 << 20) - 1))));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(bad)) != 0) return false;
  }

  for (int g = 0; g < G; ++g) LitColours8(Load8(colours + 8 * g), diffuse[g], spec[g], out + 8 * g);
  return true;
}

// The sixteen-lane way (see LightLanesWide.cpp).
KV_WIDE bool NormalsWideOf(const int32_t* gx, const int32_t* gy, __m256* nx, __m256* ny,
                           __m256* nz);
KV_WIDE void LitColoursWide(const uint32_t* colours, const int32_t* diffuse, const int32_t* spec,
                            int32_t n, uint32_t* out);
template <bool kChecked, bool kEven>
KV_WIDE int32_t LitStretchWide(const CKV3Renderer& renderer, bool map, int32_t count,
                               const int32_t* gx, const int32_t* gy, const uint32_t* colours,
                               const uint32_t* words, uint32_t* out);

}  // namespace lightrow
#endif
