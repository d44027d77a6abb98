#include "engine/layers/detail/LightRow.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/layers/detail/LightRowParts.h"
#include "engine/layers/detail/RenderRuns.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "framework/image/CImNav.h"

using namespace lightrow;

namespace {

// Paint plus grain height of a row's column; a row without grain holds it in its heights.
inline int64_t Height(const LightRowInput& in, int32_t k, int32_t x) {
  return int64_t{in.heights[k][x]} + (in.grain[k] ? in.grain[k][x] : 0);
}

inline void Slope(const LightRowInput& in, int32_t x, int64_t* gx, int64_t* gy) {
  const int32_t xl = x > 0 ? x - 1 : x, xr = x < in.width - 1 ? x + 1 : x;
  *gx = Height(in, 1, xl) - Height(in, 1, xr) - (static_cast<int64_t>(x) - in.width / 2) * in.kx;
  *gy = Height(in, 0, x) - Height(in, 2, x) - in.ty;
}

// Where some height is too large for 32-bit differences: neighbours alike reuse the last
// result, and a stretch's other pixels get their normals and sums together.
void LightRowWide(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row) {
  int64_t gxs[kStretch], gys[kStretch], diffuse[kStretch], spec[kStretch];
  FVector3 normals[kStretch];
  uint32_t words[kStretch];
  int32_t lit[kStretch];
  int64_t lastGx = 0, lastGy = 0;
  uint32_t lastColour = 0, lastWord = 0xFFFFFFFFu, lastLit = 0;
  for (int32_t from = x0; from <= x1; from += kStretch) {
    const int32_t n = std::min(kStretch, x1 - from + 1);
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = from + i;
      int64_t gx, gy;
      Slope(in, x, &gx, &gy);
      const uint32_t word = in.surface[x];
      if (!Sparkles(word) && gx == lastGx && gy == lastGy && row[x] == lastColour &&
          word == lastWord)
        continue;
      lastGx = gx;
      lastGy = gy;
      lastColour = row[x];
      lastWord = word;
      gxs[count] = gx;
      gys[count] = gy;
      words[count] = word;
      lit[count++] = i;
    }
    ComputeBumpNormals(gxs, gys, count, normals);
    LightSums(*in.renderer, normals, words, count, diffuse, spec);
    for (int32_t i = 0, next = 0; i < n; ++i) {
      const int32_t x = from + i;
      if (next == count || lit[next] != i) {
        row[x] = lastLit;
        continue;
      }
      row[x] = lastLit =
          Shade(in, x, row[x], words[next], normals[next], diffuse[next], spec[next]);
      ++next;
    }
  }
}

// With curvature nearly every pixel has a slope of its own, so looking for pixels lit alike
// their left neighbour costs more than it saves: every pixel is lit.
template <bool kGrain>
void LightRowCurved(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row) {
  // Longer than the other ways' stretches, as nothing is gathered: the groups of eight then
  // run on through more of the row between calls.
  constexpr int32_t kCurvedStretch = 256;
  const bool bounded = BoundedLights(*in.renderer);
  alignas(32) int32_t gx[kCurvedStretch], gy[kCurvedStretch];
  alignas(32) uint32_t flat[kCurvedStretch];
  if (in.flat) std::fill(flat, flat + kCurvedStretch, in.flatColour);
  for (int32_t from = x0; from <= x1; from += kCurvedStretch) {
    const int32_t n = std::min(kCurvedStretch, x1 - from + 1);
#if defined(__x86_64__)
    if (HasAvx512())
      NarrowSlopesWide<kGrain>(in, from, n, gx, gy);
    else if (HasAvx2())
      NarrowSlopesAvx2<kGrain>(in, from, n, gx, gy);
    else
#endif
      NarrowSlopes<kGrain>(in, from, n, gx, gy);
    LightPixels(in, bounded, in.even, from, nullptr, n, gx, gy, in.flat ? flat : row + from,
                in.surface + from, row + from);
  }
}

}  // namespace

void LightRowPlain(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row) {
  for (int32_t x = x0; x <= x1; ++x) {
    int64_t gx, gy;
    Slope(in, x, &gx, &gy);
    const FVector3 normal = ComputeBumpNormal(static_cast<double>(gx), static_cast<double>(gy));
    const uint32_t word = in.surface[x];
    if (in.sparkled && Sparkles(word) && GlowPixel(in, x)) *in.sparkled = true;
    row[x] = ShadeColourWithLightMap(*in.renderer, normal, row[x], in.lightMap, (word >> 16) & 255u,
                                     (word & 255u) + 1, GlowPixel(in, x));
  }
}

void LightRow(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row, LightCache* cache) {
  if (x1 < x0) return;
  // The curvature terms, too, must keep the differences inside 32 bits.
  const int64_t across = std::max(std::llabs(x0 - in.width / 2), std::llabs(x1 - in.width / 2));
  const bool narrow = in.narrow && std::llabs(in.kx) <= kNarrow &&
                      across * std::llabs(in.kx) <= kNarrow && std::llabs(in.ty) <= kNarrow;
  // Curvature across gives each column a slope of its own and keeps pixels a grain period
  // apart from lighting alike, so a narrow row with it asks the cache nothing: its trial
  // would only light a band's first row the slow way before finding that out.
  if (cache && (!cache->Worthwhile() || (narrow && in.kx != 0))) cache = nullptr;
#if defined(__x86_64__)
  // Paint that changes from pixel to pixel over slopes that repeat finds its slopes but not
  // its colours, and the lanes light it faster than the look-ups and the one-pixel colours.
  if (cache) cache->CountSlopesFound(!HasAvx2());
#endif
  const int32_t grainRows =
      (in.grain[0] != nullptr) + (in.grain[1] != nullptr) + (in.grain[2] != nullptr);
  const bool curved = narrow && !cache && in.kx != 0;
  if (curved && grainRows == 3) {
    LightRowCurved<true>(in, x0, x1, row);
    return;
  }
  if (curved && grainRows == 0) {
    LightRowCurved<false>(in, x0, x1, row);
    return;
  }
  // The other ways compare and gather the row's colours where they lie.
  if (in.flat) FillWords(row + x0, x1 - x0 + 1, in.flatColour);
  if (narrow && grainRows == 3)
    LightRowNarrow<true>(in, x0, x1, row, cache);
  else if (narrow && grainRows == 0)
    LightRowNarrow<false>(in, x0, x1, row, cache);
  else
    LightRowWide(in, x0, x1, row);
}
