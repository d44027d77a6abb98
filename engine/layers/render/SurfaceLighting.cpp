#include "engine/layers/render/SurfaceLighting.h"

#include <algorithm>
#include <cmath>

#include "engine/layers/detail/ChannelSpill.h"
#include "engine/layers/detail/RenderRuns.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/BlendModes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The light-map value at which metallic paint neither darkens nor brightens.
constexpr int32_t kLightMapMid = 0x8000;

struct Channels {
  int64_t r = 0;
  int64_t g = 0;
  int64_t b = 0;
};

// What the light map and the lights give one pixel before the channels are put together.
struct LitTerms {
  Channels metal;  // the light map's reflection, 8.16
  int64_t diffuse = 0;
  int64_t spec = 0;
};

// round((c + 1) x 32768 x (side - 1)): a 16.16 position across the map. Held to the map, so a
// normal that is not of unit length cannot read outside it.
int64_t MapPosition(float c, int32_t side) {
  const double span = 65536.0 * static_cast<double>(side - 1);
  double u = std::round((static_cast<double>(c) + 1.0) * 32768.0 * static_cast<double>(side - 1));
  if (!(u >= 0.0)) u = 0.0;
  if (u > span) u = span;
  return static_cast<int64_t>(u);
}

// The light map under the normal, 0..0xFF00, from one bilinear 8-bit sample; -1 where there is
// no map to reflect: none, or one under 2 x 2, which has no cell to interpolate in.
int32_t LightMapValue(const CImNav8* map, const FVector3& n) {
  if (!map || !map->IsLocked() || map->GetWidth() < 2 || map->GetHeight() < 2) return -1;
  const int32_t w = map->GetWidth(), h = map->GetHeight();
  const int64_t u = MapPosition(n.x, w), v = MapPosition(n.y, h);
  const int32_t ix = static_cast<int32_t>(std::min<int64_t>(u >> 16, w - 2));
  const int32_t iy = static_cast<int32_t>(std::min<int64_t>(v >> 16, h - 2));
  const int32_t fx = static_cast<int32_t>(u & 0xFFFF), fy = static_cast<int32_t>(v & 0xFFFF);
  const uint8_t* upper = map->Row(iy) + ix;
  const uint8_t* lower = map->Row(iy + 1) + ix;
  const int32_t top = ((upper[1] - upper[0]) * fx + upper[0] * 65536) & 0xFFFFFF;
  const int32_t bottom = ((lower[1] - lower[0]) * fx + lower[0] * 65536) & 0xFFFFFF;
  // The shifts floor, so where the map falls from 1 to 0 the sum can dip just under 0: held
  // there, not wrapped round to the brightest reflection.
  const int32_t value = ((((bottom - top) >> 12) * fy) + top * 16) >> 12;
  return std::max(value, 0) & 0xFFFF;
}

int64_t MetalChannel(int64_t c, int32_t value, int64_t m1) {
  if (value <= kLightMapMid) {
    const int64_t k = (value * m1) >> 7;
    return (k * c * c) >> 8;
  }
  // Brightening runs toward 260, a little past white, so bright reflections reach full.
  const int64_t k = value - kLightMapMid;
  return ((((260 - c) * k) >> 15) + c) * c * m1;
}

uint32_t Pack(uint32_t a, int64_t r, int64_t g, int64_t b) {
  return a << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

// A sparkle of strength t (1..255) of paint r, g, b on a glow pixel: dark paint sparkles a
// lighter tint of itself, light paint a slightly deeper one. 255 replaces the pixel; weaker
// ones move its colour toward the sparkle and keep its alpha.
void Sparkle(uint32_t* glow, int64_t t, int64_t r, int64_t g, int64_t b) {
  const int64_t mean = (r + g + b) * 2 / 3;
  int64_t sr, sg, sb;
  if (mean < 256) {
    const int64_t e = (256 - mean) / 6;
    sr = std::min<int64_t>(r + e, 255);
    sg = std::min<int64_t>(g + e, 255);
    sb = std::min<int64_t>(b + e, 255);
  } else {
    const int64_t f = 768 - mean;
    sr = (f * r) >> 9;
    sg = (f * g) >> 9;
    sb = (f * b) >> 9;
  }
  if (t >= 255) {
    *glow = Pack(255, sr, sg, sb);
    return;
  }
  const uint32_t w = (static_cast<uint32_t>(t) * 0x40807Fu) >> 22;
  const uint32_t old = *glow;
  *glow = (old & 0xFF000000u) |
          LerpChannel((old >> 16) & 255u, static_cast<uint32_t>(sr), w) << 16 |
          LerpChannel((old >> 8) & 255u, static_cast<uint32_t>(sg), w) << 8 |
          LerpChannel(old & 255u, static_cast<uint32_t>(sb), w);
}

// One light's specular term on shine s (0..255): its half vector against the normal to the
// power of its exponent, by a rational approximation (one division, no pow).
int64_t SpecularOf(const CKV3Renderer::Light& light, const FVector3& n, int64_t s) {
  const FVector3& h = light.halfVector;
  // Held to 1, so a normal a little past unit length cannot zero the denominator.
  float d = std::min(h.x * n.x - h.y * n.y - h.z * n.z, 1.0f);
  const float e = light.exponent;
  d = d > 0.0f ? d / (e - e * d + d) * light.strength : 0.0f;
  return RoundToInteger(static_cast<float>(s + 1) * d);
}

int64_t DiffuseOf(const CKV3Renderer::Light& light, const FVector3& n, float diffuseScale) {
  const FVector3& l = light.direction;
  float facing = l.x * n.x - l.y * n.y - l.z * n.z;
  facing = facing > 0.0f ? std::min(facing, 1.0f) : 0.0f;
  return RoundToInteger(facing * static_cast<float>(light.DiffuseStrength()) * diffuseScale);
}

// The light map's reflection of metallic paint (m1 1..256).
Channels MetalOf(const FVector3& n, const Channels& c, const CImNav8* lightMap, int64_t m1) {
  Channels metal;
  if (m1 > 1) {
    const int32_t value = LightMapValue(lightMap, n);
    if (value >= 0) {
      metal.r = MetalChannel(c.r, value, m1);
      metal.g = MetalChannel(c.g, value, m1);
      metal.b = MetalChannel(c.b, value, m1);
    }
  }
  return metal;
}

// The light map's reflection and every light's diffuse and specular terms, sparkling into the
// glow pixel on the way when the paint is fully shiny and fully metallic.
LitTerms LightTerms(const CKV3Renderer& renderer, const FVector3& n, const Channels& c,
                    const CImNav8* lightMap, uint32_t surfaceIn, uint32_t metallic1In,
                    uint32_t* glowPixel) {
  const int64_t s = std::min<uint32_t>(surfaceIn, 255);
  const int64_t m1 = std::clamp<uint32_t>(metallic1In, 1, 256);
  LitTerms terms;
  terms.metal = MetalOf(n, c, lightMap, m1);
  const bool sparkle = s >= 254 && m1 == 256 && glowPixel;
  const float diffuseScale = static_cast<float>(256 - m1);
  for (const CKV3Renderer::Light& light : renderer.GetLights()) {
    if (s != 0 && light.strengthInt != 0) {
      const int64_t k = SpecularOf(light, n, s);
      if (k > 0) {
        terms.spec += k;
        if (sparkle) {
          // Any k past 3346 sparkles at full strength: the cap keeps the square in 64 bits
          // under an extreme light.
          const int64_t kc = std::min<int64_t>(k, int64_t{1} << 20);
          const int64_t t = std::min<int64_t>(((kc * kc * 3) >> 16) - 256, 255);
          if (t > 0) Sparkle(glowPixel, t, c.r, c.g, c.b);
        }
      }
    }
    terms.diffuse += DiffuseOf(light, n, diffuseScale);
  }
  return terms;
}

Channels ChannelsOf(uint32_t colour) {
  return {(colour >> 16) & 255u, (colour >> 8) & 255u, colour & 255u};
}

}  // namespace

FVector3 ComputeBumpNormal(double gx, double gy) {
  if (gx == 0.0 && gy == 0.0) return {0.0f, 0.0f, -1.0f};
  // 112680 is the height step that tilts the surface by 45 degrees.
  const double k = 1.0 / std::sqrt(gy * gy + gx * gx + 12696782400.0);
  return {static_cast<float>(gx * k), static_cast<float>(gy * k),
          static_cast<float>(-112680.0 * k)};
}

void ComputeBumpNormals(const int64_t* gx, const int64_t* gy, int32_t n, FVector3* out) {
  int32_t i = 0;
#if defined(__SSE2__)
  // The same operations in the same order as ComputeBumpNormal, so every lane rounds alike.
  const __m128d tilt = _mm_set1_pd(12696782400.0);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d depth = _mm_set1_pd(-112680.0);
  for (; i + 2 <= n; i += 2) {
    const __m128d x = _mm_set_pd(static_cast<double>(gx[i + 1]), static_cast<double>(gx[i]));
    const __m128d y = _mm_set_pd(static_cast<double>(gy[i + 1]), static_cast<double>(gy[i]));
    const __m128d k = _mm_div_pd(
        one, _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(y, y), _mm_mul_pd(x, x)), tilt)));
    alignas(16) float nx[4], ny[4], nz[4];
    _mm_store_ps(nx, _mm_cvtpd_ps(_mm_mul_pd(x, k)));
    _mm_store_ps(ny, _mm_cvtpd_ps(_mm_mul_pd(y, k)));
    _mm_store_ps(nz, _mm_cvtpd_ps(_mm_mul_pd(depth, k)));
    for (int32_t j = 0; j < 2; ++j) {
      const bool flat = gx[i + j] == 0 && gy[i + j] == 0;
      out[i + j] = flat ? FVector3{0.0f, 0.0f, -1.0f} : FVector3{nx[j], ny[j], nz[j]};
    }
  }
#endif
  for (; i < n; ++i)
    out[i] = ComputeBumpNormal(static_cast<double>(gx[i]), static_cast<double>(gy[i]));
}

namespace {

uint32_t LitColour(uint32_t colour, const LitTerms& t) {
  const int64_t metal[3] = {t.metal.r, t.metal.g, t.metal.b};
  return LitChannels(colour, t.diffuse, t.spec, metal);
}

#if defined(__SSE2__)
// RoundToInteger of four floats; false when one is too large for the 32-bit lanes (or not a
// number), which the caller then leaves to the plain form.
inline bool RoundLanes(__m128 v, __m128i* out) {
  const __m128 size = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  if (_mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(16777216.0f))) != 15) return false;
  const __m128i whole = _mm_cvttps_epi32(v);
  const __m128 rest = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
  const __m128i up = _mm_castps_si128(_mm_cmpge_ps(rest, _mm_set1_ps(0.5f)));
  const __m128i down = _mm_castps_si128(_mm_cmple_ps(rest, _mm_set1_ps(-0.5f)));
  *out = _mm_add_epi32(_mm_sub_epi32(whole, up), down);
  return true;
}

// A light's values in every lane, broadcast once for a whole stretch of pixels.
struct LaneLight {
  __m128 hx, hy, hz, exponent, strength;
  __m128 lx, ly, lz, diffuseStrength;
  bool specular;
};

// Four pixels' sums, the operations in the order of SpecularOf and DiffuseOf; std::min(a, b)
// is (b < a ? b : a), which _mm_min_ps(b, a) gives for every input, not-a-number included.
bool LightSums4(const LaneLight* lights, int32_t count, __m128 nx, __m128 ny, __m128 nz,
                const uint32_t* words, int64_t* diffuse, int64_t* spec) {
  const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
  const __m128i byte = _mm_set1_epi32(255);
  const __m128i s = _mm_and_si128(_mm_srli_epi32(word, 16), byte);
  const __m128i m1 = _mm_add_epi32(_mm_and_si128(word, byte), _mm_set1_epi32(1));
  const __m128i shiny = _mm_xor_si128(_mm_cmpeq_epi32(s, _mm_setzero_si128()), _mm_set1_epi32(-1));
  const __m128 s1 = _mm_cvtepi32_ps(_mm_add_epi32(s, _mm_set1_epi32(1)));
  const __m128 diffuseScale = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(256), m1));
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  __m128i specSum = _mm_setzero_si128(), diffuseSum = _mm_setzero_si128();
  for (const LaneLight* light = lights; light != lights + count; ++light) {
    if (light->specular) {
      const __m128 dot =
          _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(light->hx, nx), _mm_mul_ps(light->hy, ny)),
                     _mm_mul_ps(light->hz, nz));
      const __m128 d = _mm_min_ps(one, dot);
      const __m128 e = light->exponent;
      const __m128 q = _mm_mul_ps(_mm_div_ps(d, _mm_add_ps(_mm_sub_ps(e, _mm_mul_ps(e, d)), d)),
                                  light->strength);
      const __m128 lit = _mm_and_ps(_mm_cmpgt_ps(d, zero), q);
      __m128i k;
      if (!RoundLanes(_mm_mul_ps(s1, lit), &k)) return false;
      const __m128i counted = _mm_and_si128(shiny, _mm_cmpgt_epi32(k, _mm_setzero_si128()));
      specSum = _mm_add_epi32(specSum, _mm_and_si128(counted, k));
    }
    const __m128 dot = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(light->lx, nx), _mm_mul_ps(light->ly, ny)),
                                  _mm_mul_ps(light->lz, nz));
    const __m128 facing = _mm_and_ps(_mm_cmpgt_ps(dot, zero), _mm_min_ps(one, dot));
    __m128i term;
    if (!RoundLanes(_mm_mul_ps(_mm_mul_ps(facing, light->diffuseStrength), diffuseScale), &term))
      return false;
    diffuseSum = _mm_add_epi32(diffuseSum, term);
  }
  alignas(16) int32_t d4[4], s4[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(d4), diffuseSum);
  _mm_store_si128(reinterpret_cast<__m128i*>(s4), specSum);
  for (int j = 0; j < 4; ++j) {
    diffuse[j] = d4[j];
    spec[j] = s4[j];
  }
  return true;
}
#endif

// Held under 2^24 a term, this many lights cannot carry a 32-bit lane over.
constexpr int32_t kMostVectorLights = 64;

}  // namespace

uint32_t ShadeColourWithLightMap(const CKV3Renderer& renderer, const FVector3& normal,
                                 uint32_t colour, const CImNav8* lightMap, uint32_t surface,
                                 uint32_t metallic1, uint32_t* glowPixel) {
  if ((colour >> 24) == 0) return 0;
  const Channels c = ChannelsOf(colour);
  return LitColour(colour,
                   LightTerms(renderer, normal, c, lightMap, surface, metallic1, glowPixel));
}

namespace {

#if defined(__SSE2__)
// The renderer's lights in lanes; 0 (none taken) past kMostVectorLights.
int32_t TakeLaneLights(const CKV3Renderer& renderer, LaneLight* out) {
  int32_t count = 0;
  if (renderer.GetLights().Count() > kMostVectorLights) return 0;
  for (const CKV3Renderer::Light& light : renderer.GetLights()) {
    LaneLight& l = out[count++];
    l.hx = _mm_set1_ps(light.halfVector.x);
    l.hy = _mm_set1_ps(light.halfVector.y);
    l.hz = _mm_set1_ps(light.halfVector.z);
    l.exponent = _mm_set1_ps(light.exponent);
    l.strength = _mm_set1_ps(light.strength);
    l.lx = _mm_set1_ps(light.direction.x);
    l.ly = _mm_set1_ps(light.direction.y);
    l.lz = _mm_set1_ps(light.direction.z);
    l.diffuseStrength = _mm_set1_ps(static_cast<float>(light.DiffuseStrength()));
    l.specular = light.strengthInt != 0;
  }
  return count;
}
#endif

void LightSumsOne(const CKV3Renderer& renderer, const FVector3& normal, uint32_t word,
                  int64_t* diffuse, int64_t* spec) {
  const int64_t s = (word >> 16) & 255u;
  const float diffuseScale = static_cast<float>(255 - (word & 255u));
  *diffuse = *spec = 0;
  for (const CKV3Renderer::Light& light : renderer.GetLights()) {
    if (s != 0 && light.strengthInt != 0) {
      const int64_t k = SpecularOf(light, normal, s);
      if (k > 0) *spec += k;
    }
    *diffuse += DiffuseOf(light, normal, diffuseScale);
  }
}

}  // namespace

void LightSums(const CKV3Renderer& renderer, const FVector3* normals, const uint32_t* words,
               int32_t n, int64_t* diffuse, int64_t* spec) {
  int32_t i = 0;
#if defined(__SSE2__)
  LaneLight lights[kMostVectorLights];
  const int32_t count = n >= 4 ? TakeLaneLights(renderer, lights) : 0;
  if (count > 0)
    for (; i + 4 <= n; i += 4) {
      const FVector3* v = normals + i;
      if (!LightSums4(lights, count, _mm_setr_ps(v[0].x, v[1].x, v[2].x, v[3].x),
                      _mm_setr_ps(v[0].y, v[1].y, v[2].y, v[3].y),
                      _mm_setr_ps(v[0].z, v[1].z, v[2].z, v[3].z), words + i, diffuse + i,
                      spec + i))
        break;
    }
#endif
  for (; i < n; ++i) LightSumsOne(renderer, normals[i], words[i], diffuse + i, spec + i);
}

void LightSumsPlanar(const CKV3Renderer& renderer, const float* nx, const float* ny,
                     const float* nz, const uint32_t* words, int32_t n, int64_t* diffuse,
                     int64_t* spec) {
  int32_t i = 0;
#if defined(__SSE2__)
  LaneLight lights[kMostVectorLights];
  const int32_t count = n >= 4 ? TakeLaneLights(renderer, lights) : 0;
  if (count > 0)
    for (; i + 4 <= n; i += 4)
      if (!LightSums4(lights, count, _mm_loadu_ps(nx + i), _mm_loadu_ps(ny + i),
                      _mm_loadu_ps(nz + i), words + i, diffuse + i, spec + i))
        break;
#endif
  for (; i < n; ++i)
    LightSumsOne(renderer, FVector3{nx[i], ny[i], nz[i]}, words[i], diffuse + i, spec + i);
}

void MetalReflection(const FVector3& normal, uint32_t colour, const CImNav8* lightMap,
                     uint32_t metallic1, int64_t out[3]) {
  const Channels metal = MetalOf(normal, ChannelsOf(colour), lightMap, metallic1);
  out[0] = metal.r;
  out[1] = metal.g;
  out[2] = metal.b;
}

namespace {

// A sticker pixel from its light terms: the lit colour with the specular light laid over it as
// a whitish highlight.
uint32_t ComposeSticker(int64_t a, const Channels& c, const LitTerms& t) {
  int64_t r = (t.metal.r + t.diffuse * c.r) >> 8;
  int64_t g = (t.metal.g + t.diffuse * c.g) >> 8;
  int64_t b = (t.metal.b + t.diffuse * c.b) >> 8;
  SpillChannels(r, g, b, 0xFFFF);
  // Three quarters white and a quarter of the colour, whiter where the sticker is clear, so
  // the highlight reads as shine on any sticker.
  const auto highlight = [a](int64_t ch, int64_t lit) {
    const int64_t ca = ch * a;
    return std::min<int64_t>(((ca + 0x30000 + (((0xFFFF - ca) * (256 - a)) >> 8)) >> 2) + lit,
                             0xFFFF);
  };
  const uint32_t lit = Pack(static_cast<uint32_t>(a), r >> 8, g >> 8, b >> 8);
  const uint32_t shine =
      Pack(static_cast<uint32_t>(std::min<int64_t>(t.spec >> 5, 255)), highlight(c.r, r) >> 8,
           highlight(c.g, g) >> 8, highlight(c.b, b) >> 8);
  return ColourOver(lit, shine);
}

}  // namespace

uint32_t ShadeStickerColourWithLightMap(const CKV3Renderer& renderer, const FVector3& normal,
                                        uint32_t colour, const CImNav8* lightMap, uint32_t surface,
                                        uint32_t metallic1, uint32_t* glowPixel) {
  const int64_t a = colour >> 24;
  const Channels c = a != 0 ? ChannelsOf(colour) : Channels{};
  return ComposeSticker(a, c,
                        LightTerms(renderer, normal, c, lightMap, surface, metallic1, glowPixel));
}

uint32_t ShadeStickerColourWithSums(const FVector3& normal, uint32_t colour,
                                    const CImNav8* lightMap, uint32_t metallic1, int64_t diffuse,
                                    int64_t spec) {
  const int64_t a = colour >> 24;
  const Channels c = a != 0 ? ChannelsOf(colour) : Channels{};
  LitTerms t;
  t.metal = MetalOf(normal, c, lightMap, std::clamp<uint32_t>(metallic1, 1, 256));
  t.diffuse = diffuse;
  t.spec = spec;
  return ComposeSticker(a, c, t);
}
