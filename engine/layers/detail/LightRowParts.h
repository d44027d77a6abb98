#pragma once
// What the files of a row's lighting share: stretch and lane sizes, the per-pixel helpers every
// way of lighting takes, the processor checks, and the ways one file calls in another.
#include <cfloat>
#include <cstdint>

#include "engine/layers/detail/LightRow.h"
#include "engine/layers/render/SurfaceLighting.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lightrow {

// Pixels found, lit and laid together.
constexpr int32_t kStretch = 64;
// Heights up to this size leave their differences, curvature added, inside 32 bits.
constexpr int64_t kNarrow = int64_t{1} << 28;

// A stretch's normals, left unset: each is written before it is read, and zeroing them all
// on the way in cost a lit row more than a grain period's compare.
struct NormalsRoom {
  NormalsRoom() {}
  union {
    FVector3 at[kStretch];
  };
};

// Shine 254 or more on metallic 255: paint that sparkles into the glow image, light by light,
// so it is always lit on its own.
inline bool Sparkles(uint32_t word) { return ((word >> 16) & 255u) >= 254 && (word & 255u) == 255; }

inline uint32_t* GlowPixel(const LightRowInput& in, int32_t x) {
  return in.glowRow && x / 2 < in.glowWidth ? in.glowRow + x / 2 : nullptr;
}

// One pixel lit with its normal and sums; sparkling paint takes the one-pixel way, which
// lights the glow pixel as it goes.
inline uint32_t Shade(const LightRowInput& in, int32_t x, uint32_t colour, uint32_t word,
                      const FVector3& normal, int64_t diffuse, int64_t spec) {
  uint32_t* glow = Sparkles(word) ? GlowPixel(in, x) : nullptr;
  if (glow && in.sparkled) *in.sparkled = true;
  if (glow)
    return ShadeColourWithLightMap(*in.renderer, normal, colour, in.lightMap, (word >> 16) & 255u,
                                   (word & 255u) + 1, glow);
  return ShadeColourWithSums(normal, colour, in.lightMap, word, diffuse, spec);
}

// Held under 2^24 a term, this many lights cannot carry a 32-bit lane over.
constexpr int32_t kMostLaneLights = 64;

#if defined(__x86_64__)
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

inline bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512dq");
  return has;
}

__attribute__((target("avx2"), always_inline)) inline __m256i Load8(const void* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

#define KV_WIDE __attribute__((target("avx2,fma,avx512f,avx512vl,avx512dq")))
#endif

// Whether no light term nor sum of the eight-pixel way can leave its lanes, fall under 0 or
// be other than finite: with a finite exponent at least 0 a light's specular ratio is at most 1, so
// its term is at most 256 x its strength, and a diffuse term is at most 255 x 255.
inline bool BoundedLights(const CKV3Renderer& renderer) {
  if (renderer.GetLights().Count() > kMostLaneLights) return false;
  double specular = 0.0;
  for (const CKV3Renderer::Light& light : renderer.GetLights()) {
    if (light.strengthInt == 0) continue;
    if (!(light.exponent >= 0.0f) || !(light.exponent <= FLT_MAX) || !(light.strength >= 0.0f) ||
        !(light.strength <= 65536.0f))
      return false;
    specular += 256.0 * static_cast<double>(light.strength) + 1.0;
  }
  return specular < double{(1 << 20) - 1};
}

// The height differences of columns from .. from + n - 1 (see LightSlopes.cpp).
template <bool kGrain>
void NarrowSlopes(const LightRowInput& in, int32_t from, int32_t n, int32_t* gx, int32_t* gy);
#if defined(__x86_64__)
template <bool kGrain>
__attribute__((target("avx2"))) uint64_t SlopesAndNewPixelsAvx2(const LightRowInput& in,
                                                                int32_t from, int32_t n,
                                                                int32_t* gx, int32_t* gy,
                                                                const uint32_t* row);
template <bool kGrain>
__attribute__((target("avx2"))) void NarrowSlopesAvx2(const LightRowInput& in, int32_t from,
                                                      int32_t n, int32_t* gx, int32_t* gy);
template <bool kGrain>
KV_WIDE void NarrowSlopesWide(const LightRowInput& in, int32_t from, int32_t n, int32_t* gx,
                              int32_t* gy);
#endif

// `count` pixels lit into `out` (see LightLanes.cpp).
void LightPixels(const LightRowInput& in, bool bounded, bool even, int32_t from, const int32_t* x,
                 int32_t count, const int32_t* gx, const int32_t* gy, const uint32_t* colours,
                 const uint32_t* words, uint32_t* out);

// A narrow row lit stretch by stretch (see LightRowNarrow.cpp).
template <bool kGrain>
void LightRowNarrow(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row,
                    LightCache* cache);

}  // namespace lightrow
