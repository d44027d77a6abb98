// The outline's pixel style: lightened toward the outline colour, shaded as a groove across
// the band, blended by coverage. The band's pixels are lit in batches, with the groove's
// angles and normals four at a time in the same float operations as one at a time.
#include <algorithm>
#include <cmath>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineKept.h"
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
// Four normals in the operations of GrooveNormal and SinCosTable::Lookup, lane by lane, as
// their x, y and z; false (nothing written) when an angle falls outside one turn, which the
// caller then takes alone.
bool GrooveNormals4(const SinCosTable& table, const float* d, const float* ux, const float* uy,
                    float* nx, float* ny, float* nz) {
  __m128 theta = _mm_mul_ps(_mm_loadu_ps(d), _mm_set1_ps(kGrooveTurn));
  theta = _mm_add_ps(
      theta, _mm_and_ps(_mm_cmplt_ps(theta, _mm_setzero_ps()), _mm_set1_ps(kGrooveFullTurn)));
  __m128 s, k;
  if (!OutlineSinCos4(theta, &s, &k, table)) return false;
  _mm_storeu_ps(nx, _mm_mul_ps(s, _mm_loadu_ps(ux)));
  _mm_storeu_ps(ny, _mm_mul_ps(s, _mm_loadu_ps(uy)));
  _mm_storeu_ps(nz, _mm_xor_ps(k, _mm_set1_ps(-0.0f)));
  return true;
}

// a x b in each 32-bit lane, for products under 2^31 of values that are not negative.
inline __m128i MulLanes(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// StepToward in each lane; every size x w stays under 2^16, which the 16-bit product holds.
inline __m128i StepLanes(__m128i from, __m128i to, __m128i w) {
  const __m128i diff = _mm_sub_epi32(to, from);
  const __m128i down = _mm_srai_epi32(diff, 31);
  const __m128i size = _mm_sub_epi32(_mm_xor_si128(diff, down), down);
  const __m128i step =
      _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(size, w), _mm_set1_epi32(127)), 8);
  return _mm_add_epi32(from, _mm_sub_epi32(_mm_xor_si128(step, down), down));
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Half of `from`'s excess over the cap to `first`, what `first` cannot take to `second`, in
// the lanes of `mask` (SpillHalf's steps).
inline void SpillHalfLanes(__m128i mask, __m128i& from, __m128i& first, __m128i& second,
                           __m128i cap) {
  __m128i half = _mm_and_si128(mask, _mm_srli_epi32(_mm_sub_epi32(from, cap), 1));
  first = _mm_add_epi32(first, half);
  const __m128i over = _mm_and_si128(mask, _mm_cmpgt_epi32(first, cap));
  half = _mm_add_epi32(half, _mm_and_si128(over, _mm_sub_epi32(first, cap)));
  first = Select(over, cap, first);
  second = _mm_add_epi32(second, half);
  from = Select(mask, cap, from);
}

// Four pixels lightened, lit with their sums (no metal) and blended by their coverages, in
// the integer steps of Lightened, LitChannels with its spill, and Blended; false (nothing
// written) when a sum is too large for 32-bit lanes.
bool StylePixels4(const uint32_t* px, const int64_t* diffuse, const int64_t* spec,
                  const int32_t* coverage, uint32_t* out) {
  // Taken as unsigned, a negative sum or coverage 0 is as far out of range as a large one.
  const uint64_t sums =
      static_cast<uint64_t>(diffuse[0] | diffuse[1] | diffuse[2] | diffuse[3]) >> 21 |
      static_cast<uint64_t>(spec[0] | spec[1] | spec[2] | spec[3]) >> 19;
  bool covered = true;
  for (int j = 0; j < 4; ++j) covered &= static_cast<uint32_t>(coverage[j] - 1) < 255u;
  if (sums != 0 || !covered) return false;
  const __m128i byte = _mm_set1_epi32(255);
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
  const __m128i pr = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
  const __m128i pg = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
  const __m128i pb = _mm_and_si128(p, byte);
  // The outline colour itself steps by nothing, as Lightened leaves it.
  const __m128i toward = _mm_set1_epi32(129);
  const __m128i lr = StepLanes(pr, _mm_set1_epi32(240), toward);
  const __m128i lg = StepLanes(pg, _mm_set1_epi32(240), toward);
  const __m128i lb = StepLanes(pb, byte, toward);
  const __m128i d =
      _mm_setr_epi32(static_cast<int32_t>(diffuse[0]), static_cast<int32_t>(diffuse[1]),
                     static_cast<int32_t>(diffuse[2]), static_cast<int32_t>(diffuse[3]));
  const __m128i k = _mm_setr_epi32(static_cast<int32_t>(spec[0]), static_cast<int32_t>(spec[1]),
                                   static_cast<int32_t>(spec[2]), static_cast<int32_t>(spec[3]));
  // d c + (c + 768) k as c (d + k) + 768 k: one product a channel, the same integers.
  const __m128i dk = _mm_add_epi32(d, k);
  const __m128i shine = _mm_add_epi32(_mm_slli_epi32(k, 9), _mm_slli_epi32(k, 8));
  __m128i r = _mm_add_epi32(MulLanes(dk, lr), shine);
  __m128i g = _mm_add_epi32(MulLanes(dk, lg), shine);
  __m128i b = _mm_add_epi32(MulLanes(dk, lb), shine);
  const __m128i cap = _mm_set1_epi32(0xFFFFFF);
  {
    const __m128i over = _mm_cmpgt_epi32(r, cap);
    const __m128i half = _mm_and_si128(over, _mm_srli_epi32(_mm_sub_epi32(r, cap), 1));
    g = _mm_add_epi32(g, half);
    b = _mm_add_epi32(b, half);
    r = Select(over, cap, r);
  }
  SpillHalfLanes(_mm_cmpgt_epi32(g, cap), g, r, b, cap);
  const __m128i blue = _mm_cmpgt_epi32(b, cap);
  SpillHalfLanes(blue, b, r, g, cap);
  {
    const __m128i over = _mm_and_si128(blue, _mm_cmpgt_epi32(g, cap));
    r = _mm_add_epi32(r, _mm_and_si128(over, _mm_sub_epi32(g, cap)));
    g = Select(over, cap, g);
    r = Select(_mm_and_si128(over, _mm_cmpgt_epi32(r, cap)), cap, r);
  }
  const __m128i sr = _mm_srli_epi32(r, 16), sg = _mm_srli_epi32(g, 16), sb = _mm_srli_epi32(b, 16);
  // A transparent pixel is shaded to nothing.
  const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(p, 24), _mm_setzero_si128());
  const __m128i cover = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage));
  const __m128i full = _mm_cmpeq_epi32(cover, byte);
  // (coverage x 4227199) >> 22, which is coverage + coverage / 128 for every coverage to 255.
  const __m128i w = _mm_add_epi32(cover, _mm_srli_epi32(cover, 7));
  const auto blend = [&](__m128i from, __m128i lit) {
    const __m128i to = _mm_andnot_si128(clear, lit);
    return Select(full, to, StepLanes(from, to, w));
  };
  const __m128i alpha = _mm_and_si128(p, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
  const __m128i result =
      _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(blend(pr, sr), 16)),
                   _mm_or_si128(_mm_slli_epi32(blend(pg, sg), 8), blend(pb, sb)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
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

namespace {

// The lights' diffuse and specular sums of the waiting pixels from `from` to n: their groove
// normals four at a time where the angles allow, then the sums as ShadeColourWithLightMap
// takes them one pixel at a time.
void SumPendingLights(const OutlinePaint& paint, int32_t from, int32_t n,
                      const CKV3Renderer& lights, int64_t* diffuse, int64_t* spec) {
  // The normals as their x, y and z, which the lights' sums take four at a time.
  float nx[OutlinePaint::kBatch], ny[OutlinePaint::kBatch], nz[OutlinePaint::kBatch];
  uint32_t words[OutlinePaint::kBatch];
  const auto one = [&](int32_t j) {
    const FVector3 v = GrooveNormal(paint.pendingD[j], paint.pendingUx[j], paint.pendingUy[j]);
    nx[j] = v.x;
    ny[j] = v.y;
    nz[j] = v.z;
  };
  int32_t i = from;
#if defined(__SSE2__)
  const SinCosTable& table = SinCosTable::Get();
  for (; i + 4 <= n; i += 4)
    if (!GrooveNormals4(table, paint.pendingD + i, paint.pendingUx + i, paint.pendingUy + i, nx + i,
                        ny + i, nz + i))
      for (int32_t j = i; j < i + 4; ++j) one(j);
#endif
  for (; i < n; ++i) one(i);
  // Every word of the batch, so none is read unset.
  std::fill_n(words, OutlinePaint::kBatch, kGrooveWord);
  LightSumsPlanar(lights, nx + from, ny + from, nz + from, words + from, n - from, diffuse + from,
                  spec + from);
}

}  // namespace

void StyleLitOutlinePixels(CImNav& image, const int32_t* xs, const int32_t* ys,
                           const int32_t* coverage, const int64_t* diffuse, const int64_t* spec,
                           int32_t n) {
  int32_t i = StyleLitOutlinePixelsWide(image, xs, ys, coverage, diffuse, spec, n);
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    uint32_t* at[4];
    uint32_t got[4], lit[4];
    for (int32_t j = 0; j < 4; ++j) {
      at[j] = image.Row(ys[i + j]) + xs[i + j];
      got[j] = *at[j];
    }
    // Two pixels of a batch are never the same pixel: each drawing visits a pixel once.
    if (!StylePixels4(got, diffuse + i, spec + i, coverage + i, lit)) break;
    for (int32_t j = 0; j < 4; ++j) *at[j] = lit[j];
  }
#endif
  // The groove has no metal: neither its normal nor the light map enters the colour.
  const FVector3 flat{0.0f, 0.0f, -1.0f};
  for (; i < n; ++i) {
    uint32_t& px = image.Row(ys[i])[xs[i]];
    const uint32_t shaded =
        ShadeColourWithSums(flat, Lightened(px), nullptr, kGrooveWord, diffuse[i], spec[i]);
    px = Blended(px, shaded, coverage[i]);
  }
}

void FlushOutlinePixels(OutlinePaint& paint) {
  const int32_t n = paint.pendingCount;
  if (n == 0) return;
  paint.pendingCount = 0;
  const CKV3Renderer& lights = OutlineLights(paint);
  int64_t diffuse[OutlinePaint::kBatch], spec[OutlinePaint::kBatch];
  if (paint.keeping != nullptr) {
    // Lit once and kept for the repaints to style.
    SumPendingLights(paint, SumOutlinePixelsWide(paint, n, lights, diffuse, spec), n, lights,
                     diffuse, spec);
    paint.keeping->Add(paint.pendingX, paint.pendingY, paint.pendingCoverage, diffuse, spec, n);
    return;
  }
  const int32_t from = FlushOutlinePixelsWide(paint, n, lights);
  if (from == n) return;
  SumPendingLights(paint, from, n, lights, diffuse, spec);
  StyleLitOutlinePixels(*paint.image, paint.pendingX + from, paint.pendingY + from,
                        paint.pendingCoverage + from, diffuse + from, spec + from, n - from);
}

void FlushOutlinePairs(OutlinePaint& paint) {
  const int32_t n = paint.pairCount;
  if (n == 0) return;
  paint.pairCount = 0;
  // What the eight-pair way leaves goes on as single pixels.
  for (int32_t i = FlushOutlinePairsWide(paint, n, OutlineLights(paint)); i < n; ++i) {
    const int32_t x = paint.pairX[i];
    const float d = paint.pairD[i], ux = paint.pairUx[i], uy = paint.pairUy[i];
    QueueOutlinePixel(paint, x, paint.pairY[i], d, FPoint{ux, uy});
    QueueOutlinePixel(paint, x, paint.pairMirror[i], d, FPoint{ux, -uy});
  }
}

namespace {

// Entries [whole, n) of each array moved to its front, in their order.
template <typename... T>
void MoveRestToFront(int32_t whole, int32_t n, T*... arrays) {
  for (int32_t i = whole; i < n; ++i) ((arrays[i - whole] = arrays[i]), ...);
}

}  // namespace

void FlushOutlinePairGroups(OutlinePaint& paint) {
  const int32_t n = paint.pairCount, whole = n / 8 * 8;
  paint.pairCount = whole;
  FlushOutlinePairs(paint);
  MoveRestToFront(whole, n, paint.pairX, paint.pairY, paint.pairMirror, paint.pairCoverage,
                  paint.pairD, paint.pairUx, paint.pairUy);
  paint.pairCount = n - whole;
}

void FlushOutlineGroups(OutlinePaint& paint) {
  const int32_t n = paint.pendingCount, whole = n / 8 * 8;
  paint.pendingCount = whole;
  FlushOutlinePixels(paint);
  MoveRestToFront(whole, n, paint.pendingX, paint.pendingY, paint.pendingCoverage, paint.pendingD,
                  paint.pendingUx, paint.pendingUy);
  paint.pendingCount = n - whole;
}

const CKV3Renderer& OutlineLights(const OutlinePaint& paint) {
  return paint.renderer != nullptr ? *paint.renderer : *StandardLights();
}
