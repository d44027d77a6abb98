// Pixels lit from their slopes, eight at a time where the processor has the lanes (the
// sixteen-lane way is in LightLanesWide.cpp), else one by one.
#include "engine/layers/detail/LightLanes.h"

#include <algorithm>
#include <cstdint>

#include "engine/layers/detail/LightRowParts.h"

using namespace lightrow;

#if defined(__x86_64__)
namespace {

// LightPixels' groups of eight, four or two at a time: how many pixels were lit from the first;
// the group that was not goes the one-pixel way.
template <bool kChecked>
__attribute__((target("avx2"))) int32_t LitStretchAvx2(const CKV3Renderer& renderer, bool map,
                                                       int32_t count, const int32_t* gx,
                                                       const int32_t* gy, const uint32_t* colours,
                                                       const uint32_t* words, uint32_t* out) {
  int32_t k = 0;
  while (k + 32 <= count &&
         LitGroups<4, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k))
    k += 32;
  while (k + 16 <= count) {
    if (LitGroups<2, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k)) {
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

// LaneLitChannels eight at a time.
__attribute__((target("avx2"))) void LitColoursAvx2(const uint32_t* colours, const int32_t* diffuse,
                                                    const int32_t* spec, int32_t n, uint32_t* out) {
  for (int32_t i = 0; i + 8 <= n; i += 8)
    LitColours8(Load8(colours + i), Load8(diffuse + i), Load8(spec + i), out + i);
}

// Eight of LaneNormals' normals.
__attribute__((target("avx2"))) void LaneNormals8(const int32_t* gx, const int32_t* gy,
                                                  FVector3* out) {
  __m256 nx, ny, nz;
  if (!HasAvx512() || !NormalsWideOf(gx, gy, &nx, &ny, &nz)) Normals8(gx, gy, &nx, &ny, &nz);
  alignas(32) float x[8], y[8], z[8];
  _mm256_store_ps(x, nx);
  _mm256_store_ps(y, ny);
  _mm256_store_ps(z, nz);
  for (int32_t j = 0; j < 8; ++j) out[j] = {x[j], y[j], z[j]};
}

}  // namespace
#endif

namespace lightrow {

// `count` pixels (any number) lit into `out` in order, pixel j at column x[j] (x null:
// from + j), eight at a time where none sparkles nor reflects the map, else the one-pixel way.
// `out` may be `colours`: each pixel's colour is read before its lit one is written. even: the
// colours and the surface words are one value each.
void LightPixels(const LightRowInput& in, [[maybe_unused]] bool bounded, [[maybe_unused]] bool even,
                 int32_t from, const int32_t* x, int32_t count, const int32_t* gx,
                 const int32_t* gy, const uint32_t* colours, const uint32_t* words, uint32_t* out) {
  const auto column = [&](int32_t j) { return x ? x[j] : from + j; };
  // The one-pixel way for pixels k .. k + n - 1.
  const auto shadeEach = [&](int32_t k, int32_t n) {
    int64_t gx64[kStretch], gy64[kStretch], diffuse[kStretch], spec[kStretch];
    NormalsRoom room;
    FVector3* const normals = room.at;
    for (; n > 0; k += kStretch, n -= kStretch) {
      const int32_t m = std::min(n, kStretch);
      for (int32_t j = 0; j < m; ++j) {
        gx64[j] = gx[k + j];
        gy64[j] = gy[k + j];
      }
      ComputeBumpNormals(gx64, gy64, m, normals);
      LightSums(*in.renderer, normals, words + k, m, diffuse, spec);
      for (int32_t j = 0; j < m; ++j)
        out[k + j] =
            Shade(in, column(k + j), colours[k + j], words[k + j], normals[j], diffuse[j], spec[j]);
    }
  };
  int32_t k = 0;
#if defined(__x86_64__)
  if (HasAvx2() && in.renderer->GetLights().Count() <= kMostLaneLights) {
    const bool map = in.lightMap != nullptr;
    while (k + 8 <= count) {
      const auto stretch =
          HasAvx512()
              ? (even ? (bounded ? LitStretchWide<false, true> : LitStretchWide<true, true>)
                      : (bounded ? LitStretchWide<false, false> : LitStretchWide<true, false>))
              : (bounded ? LitStretchAvx2<false> : LitStretchAvx2<true>);
      k += stretch(*in.renderer, map, count - k, gx + k, gy + k, colours + k, words + k, out + k);
      if (k + 8 > count) break;
      shadeEach(k, 8);
      k += 8;
    }
  }
#endif
  if (k < count) shadeEach(k, count - k);
}

}  // namespace lightrow

void LaneNormals(const int32_t* gx, const int32_t* gy, int32_t n, FVector3* out) {
  int32_t i = 0;
#if defined(__x86_64__)
  for (; HasAvx2() && i + 8 <= n; i += 8) LaneNormals8(gx + i, gy + i, out + i);
#endif
  for (; i < n; ++i)
    out[i] = ComputeBumpNormal(static_cast<double>(gx[i]), static_cast<double>(gy[i]));
}

bool LaneLitChannels([[maybe_unused]] int32_t lanes, const uint32_t* colours,
                     const int32_t* diffuse, const int32_t* spec, int32_t n, uint32_t* out) {
  int32_t i = 0;
#if defined(__x86_64__)
  if (lanes == 16 && HasAvx512())
    LitColoursWide(colours, diffuse, spec, n, out);
  else if (lanes == 8 && HasAvx2())
    LitColoursAvx2(colours, diffuse, spec, n, out);
  else
    return false;
  i = n / lanes * lanes;
#else
  return false;
#endif
  const FVector3 up = {0.0f, 0.0f, -1.0f};
  for (; i < n; ++i) out[i] = ShadeColourWithSums(up, colours[i], nullptr, 0u, diffuse[i], spec[i]);
  return true;
}
