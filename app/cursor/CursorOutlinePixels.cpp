// The outline's pixel style: lightened toward the outline colour, shaded as a groove across
// the band, blended by coverage. The band's pixels are lit in batches, with the groove's
// angles and normals four at a time in the same float operations as one at a time.
#include <algorithm>
#include <cmath>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineRows.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "framework/core/SinCosTable.h"
#include "framework/image/CImNav.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kGrooveTurn = 0.69813174f;  // 2 pi / 9 per pixel: +-pi/2 at the band's edges
constexpr float kGrooveFullTurn = 6.2831855f;
// The groove is lit at a middle shine, without metal.
constexpr uint32_t kGrooveShine = 128u;
constexpr uint32_t kGrooveMetal1 = 1u;
constexpr uint32_t kGrooveWord = kGrooveShine << 16 | (kGrooveMetal1 - 1u);

inline uint32_t StyleChannel(uint32_t c, int shift) { return (c >> shift) & 0xFFu; }

// from moved toward `to` by w/256 of the way, rounded (bias 127), without a branch: the
// colours under the band vary from pixel to pixel, so a branch would be guessed wrong.
inline uint32_t StepToward(uint32_t from, uint32_t to, uint32_t w) {
  const int32_t diff = static_cast<int32_t>(to) - static_cast<int32_t>(from);
  const int32_t down = diff >> 31;
  const auto size = static_cast<uint32_t>((diff ^ down) - down);
  const auto step = static_cast<int32_t>((size * w + 127u) >> 8);
  return static_cast<uint32_t>(static_cast<int32_t>(from) + ((step ^ down) - down));
}

inline uint32_t MoveTowardOutline(uint32_t v, uint32_t t) { return StepToward(v, t, 129u); }

// The shaded colour's channel moved from the pixel's by weight w (0 to 257).
inline uint32_t BlendStyleChannel(uint32_t from, uint32_t to, uint32_t w) {
  return StepToward(from, to, w);
}

// The flat renderer the groove is lit with before the engine's exists (tests, tools): the
// canvas's two standard lights.
const CKV3Renderer* StandardLights() {
  static CKV3Renderer* lights = [] {
    auto* made = new CKV3Renderer();
    (void)made->InstallDefaultLights();
    return made;
  }();
  return lights;
}

inline uint32_t Lightened(uint32_t c) {
  const uint32_t r = StyleChannel(c, 16), g = StyleChannel(c, 8), b = StyleChannel(c, 0);
  if (r == 240u && g == 240u && b == 255u) return c;
  return (c & 0xFF000000u) | MoveTowardOutline(r, 240u) << 16 | MoveTowardOutline(g, 240u) << 8 |
         MoveTowardOutline(b, 255u);
}

inline uint32_t Blended(uint32_t pixel, uint32_t shaded, int32_t coverage) {
  if (coverage <= 0) return pixel;
  const uint32_t alpha = pixel & 0xFF000000u;
  if (coverage >= 255) return alpha | (shaded & 0x00FFFFFFu);
  if ((shaded & 0x00FFFFFFu) == (pixel & 0x00FFFFFFu)) return pixel;
  const uint32_t w = (static_cast<uint32_t>(coverage) * 4227199u) >> 22;
  return alpha | BlendStyleChannel(StyleChannel(pixel, 16), StyleChannel(shaded, 16), w) << 16 |
         BlendStyleChannel(StyleChannel(pixel, 8), StyleChannel(shaded, 8), w) << 8 |
         BlendStyleChannel(StyleChannel(pixel, 0), StyleChannel(shaded, 0), w);
}

// The groove's normal at signed distance d with u across the band.
inline FVector3 GrooveNormal(float d, float ux, float uy) {
  float theta = d * kGrooveTurn;
  if (theta < 0.0f) theta += kGrooveFullTurn;
  float s = 0.0f, k = 1.0f;
  OutlineSinCos(theta, s, k);
  return FVector3{s * ux, s * uy, -k};
}

#if defined(__SSE2__)
// Four normals in the operations of GrooveNormal and SinCosTable::Lookup, lane by lane; false
// (nothing written) when an angle falls outside one turn, which the caller then takes alone.
bool GrooveNormals4(const float* d, const float* ux, const float* uy, FVector3* out) {
  const __m128 turn = _mm_set1_ps(kGrooveFullTurn);
  __m128 theta = _mm_mul_ps(_mm_loadu_ps(d), _mm_set1_ps(kGrooveTurn));
  theta = _mm_add_ps(theta, _mm_and_ps(_mm_cmplt_ps(theta, _mm_setzero_ps()), turn));
  // A full turn reached by the addition's rounding is the table's start, as the remainder
  // makes it.
  theta = _mm_sub_ps(theta, _mm_and_ps(_mm_cmpge_ps(theta, turn), turn));
  const __m128 inTurn =
      _mm_and_ps(_mm_cmpge_ps(theta, _mm_setzero_ps()), _mm_cmplt_ps(theta, turn));
  if (_mm_movemask_ps(inTurn) != 15) return false;
  __m128 p = _mm_div_ps(_mm_mul_ps(theta, _mm_set1_ps(63992.0f)), _mm_set1_ps(50.265484f));
  p = _mm_min_ps(_mm_set1_ps(7999.0f), p);
  const __m128i whole = _mm_cvttps_epi32(p);
  const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(whole));
  alignas(16) int32_t index[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(index), whole);
  const SinCosTable& table = SinCosTable::Get();
  alignas(16) float s0[4], s1[4], k0[4], k1[4];
  for (int j = 0; j < 4; ++j) {
    const SinCosTable::Pair& lo = table.Entry(index[j]);
    const SinCosTable::Pair& hi = table.Entry(index[j] + 1);
    s0[j] = lo.sine;
    s1[j] = hi.sine;
    k0[j] = lo.cosine;
    k1[j] = hi.cosine;
  }
  const __m128 sl = _mm_load_ps(s0), kl = _mm_load_ps(k0);
  const __m128 s = _mm_add_ps(sl, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(s1), sl), f));
  const __m128 k = _mm_add_ps(kl, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(k1), kl), f));
  alignas(16) float nx[4], ny[4], nz[4];
  _mm_store_ps(nx, _mm_mul_ps(s, _mm_loadu_ps(ux)));
  _mm_store_ps(ny, _mm_mul_ps(s, _mm_loadu_ps(uy)));
  _mm_store_ps(nz, _mm_xor_ps(k, _mm_set1_ps(-0.0f)));
  for (int j = 0; j < 4; ++j) out[j] = FVector3{nx[j], ny[j], nz[j]};
  return true;
}
#endif

}  // namespace

uint32_t LightenTowardOutline(uint32_t c) { return Lightened(c); }

uint32_t BlendOutlineCoverage(uint32_t pixel, uint32_t shaded, int32_t coverage) {
  return Blended(pixel, shaded, coverage);
}

uint32_t OutlinePixel(uint32_t pixel, float d, FPoint u, const CKV3Renderer* renderer,
                      const CImNav8* lightMap) {
  const int32_t coverage = std::min(RoundHalfAway((kOutlineHalfBand - std::fabs(d)) * 255.0f), 255);
  if (coverage <= 0) return pixel;
  const uint32_t lightened = LightenTowardOutline(pixel);
  float theta = d * kGrooveTurn;
  if (theta < 0.0f) theta += kGrooveFullTurn;
  float s = 0.0f, k = 1.0f;
  SinCosTable::Get().Lookup(theta, s, k);
  const FVector3 normal{s * u.x, s * u.y, -k};
  const CKV3Renderer& lights = renderer != nullptr ? *renderer : *StandardLights();
  const uint32_t shaded = ShadeColourWithLightMap(lights, normal, lightened, lightMap, kGrooveShine,
                                                  kGrooveMetal1, nullptr);
  return BlendOutlineCoverage(pixel, shaded, coverage);
}

void PaintOutlinePixel(OutlinePaint& paint, int32_t x, int32_t y, float d, FPoint u) {
  QueueOutlinePixel(paint, x, y, d, u);
}

void FlushOutlinePixels(OutlinePaint& paint) {
  const int32_t n = paint.pendingCount;
  if (n == 0) return;
  paint.pendingCount = 0;
  FVector3 normals[OutlinePaint::kBatch];
  uint32_t words[OutlinePaint::kBatch];
  int64_t diffuse[OutlinePaint::kBatch], spec[OutlinePaint::kBatch];
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4)
    if (!GrooveNormals4(paint.pendingD + i, paint.pendingUx + i, paint.pendingUy + i, normals + i))
      for (int32_t j = i; j < i + 4; ++j)
        normals[j] = GrooveNormal(paint.pendingD[j], paint.pendingUx[j], paint.pendingUy[j]);
#endif
  for (; i < n; ++i)
    normals[i] = GrooveNormal(paint.pendingD[i], paint.pendingUx[i], paint.pendingUy[i]);
  for (i = 0; i < n; ++i) words[i] = kGrooveWord;
  const CKV3Renderer& lights = paint.renderer != nullptr ? *paint.renderer : *StandardLights();
  // The same light as ShadeColourWithLightMap gives one pixel at a time.
  LightSums(lights, normals, words, n, diffuse, spec);
  for (i = 0; i < n; ++i) {
    uint32_t& px = paint.image->Row(paint.pendingY[i])[paint.pendingX[i]];
    const uint32_t shaded = ShadeColourWithSums(normals[i], Lightened(px), paint.lightMap,
                                                kGrooveWord, diffuse[i], spec[i]);
    px = Blended(px, shaded, paint.pendingCoverage[i]);
  }
}
