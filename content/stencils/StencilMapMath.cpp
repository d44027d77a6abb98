/*
 * Does the pixel arithmetic behind the two maps: which rectangles to rebuild, how widget alpha is
 * merged in, and where the nearest ruler edge lies. Merging only raises a value, so overlapping
 * widgets leave the highest alpha, and old coverage has to be cleared before a rebuild can lower
 * it. For edges, FindNearestOutsidePixel picks a whole pixel below kRulerInside, and
 * RefineEdgePoint can shift such a pixel to a sub-pixel position from its four neighbours.
 * RulerBandDistance works from a band's geometry and needs no map.
 */
#include "content/stencils/StencilMapMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/image/CImNav.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

IRect RectOverlap(const IRect& a, const IRect& b) {
  IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (!RectHasArea(r)) return IRect{};
  return r;
}

// Moving {0, 0, 10, 10} to {4, 4, 14, 14} gives the new rectangle, {0, 0, 10, 4} above and {0, 4,
// 4, 10} at the left; the bands below and at the right come out empty and the clipping loop drops
// them. A `before` wholly inside `after` adds nothing.
int32_t MapRebuildRects(const IRect& before, const IRect& after, const IRect& bounds,
                        IRect out[5]) {
  IRect parts[5];
  int32_t n = 0;
  parts[n++] = after;
  const IRect overlap = RectOverlap(before, after);
  if (RectHasArea(before)) {
    if (!RectHasArea(overlap)) {
      parts[n++] = before;
    } else if (overlap != before) {
      // Bands of `before` around `after`: full width above and below, then the sides between.
      const int32_t top = std::max(before.top, after.top);
      const int32_t bottom = std::min(before.bottom, after.bottom);
      parts[n++] = {before.left, before.top, before.right, top};
      parts[n++] = {before.left, bottom, before.right, before.bottom};
      parts[n++] = {before.left, top, std::max(before.left, after.left), bottom};
      parts[n++] = {std::min(before.right, after.right), top, before.right, bottom};
    }
  }
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const IRect clipped = RectOverlap(parts[i], bounds);
    if (RectHasArea(clipped)) out[count++] = clipped;
  }
  return count;
}

// Each word's low half is multiplied and its high half added as a carry; the constants keep a zero
// state from standing still. The same two starting words repeat the same sequence.
float FrisketRandom::Next() {
  s0 = (s0 >> 16) + 0x343FDu + (s0 & 0xFFFFu) * 0x9069u;
  s1 = (s1 >> 16) + 0x9E3779B9u + (s1 & 0xFFFFu) * 18000u;
  const uint32_t r = s1 ^ s0;
  return static_cast<float>(((r << 16) ^ r) & 0x0FFFFFFFu) / 268435456.0f;
}

float RulerBandDistance(const FPoint& p, const FPoint& centre, float angle, float thickness,
                        float length, bool strict) {
  const float dx = p.x - centre.x;
  const float dy = p.y - centre.y;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // The offset in the band's own axes: u runs along it, v across. At angle 0 and thickness 40, a
  // point with dy = 15 has v = 15 and e = 20, and the answer is 25.
  const float u = dx * c + dy * s;
  const float v = dy * c - dx * s;
  if (strict && std::fabs(u) > length / 2) return -1.0f;
  if (std::fabs(v) > thickness / 2) return -1.0f;
  const float e = v < 0 ? -thickness / 2 : thickness / 2;
  return (v - e) * (v - e);
}

namespace {

inline int32_t MapAt(const CImNav8& map, int32_t x, int32_t y) { return map.Row(y)[x]; }

// One axis of the edge fraction. `before` and `after` are the neighbours' values or -1 where
// the map ends.
float EdgeFraction(int32_t c, int32_t before, int32_t after) {
  const float fc = static_cast<float>(c);
  if (before < 0) {
    if (after < 0) return 0.5f;
    if (after < c) return 0.5f + (fc - static_cast<float>(after)) / 256.0f;
    return after - c > 128 ? 1.0f - static_cast<float>(after - c - 128) / 256.0f : 0.5f;
  }
  if (before > c) {
    const float f = before - c > 128 ? static_cast<float>(before - c - 128) / 256.0f : 0.5f;
    if (after < 0) return f;
    if (after <= c) return f + (fc - static_cast<float>(after)) * (1.0f - f) / 128.0f;
    return 0.5f;
  }
  if (after < 0) return 0.5f * (1.0f - (fc - static_cast<float>(before)) / 128.0f);
  if (after < c) return 0.5f + static_cast<float>(before - after) / 128.0f;
  const float f = after - c > 128 ? 1.0f - static_cast<float>(after - c - 128) / 256.0f : 0.5f;
  return f * (1.0f - (fc - static_cast<float>(before)) / 128.0f);
}

}  // namespace

void RefineEdgePoint(FPoint& point, const CImNav8& map, int32_t x) {
  const int32_t y = static_cast<int32_t>(point.y);
  const int32_t w = map.GetWidth();
  const int32_t h = map.GetHeight();
  if (!map.IsLocked() || x < 0 || y < 0 || x >= w || y >= h) return;
  const int32_t c = MapAt(map, x, y);
  if (c >= static_cast<int32_t>(kRulerInside)) return;
  const float fx =
      EdgeFraction(c, x > 0 ? MapAt(map, x - 1, y) : -1, x + 1 < w ? MapAt(map, x + 1, y) : -1);
  const float fy =
      EdgeFraction(c, y > 0 ? MapAt(map, x, y - 1) : -1, y + 1 < h ? MapAt(map, x, y + 1) : -1);
  // The column comes from the argument x, so whatever point.x held before is replaced.
  point = {static_cast<float>(x) + fx, static_cast<float>(y) + fy};
}

bool FindNearestOutsidePixel(const CImNav8& map, const FPoint& v,
                             bool (*accept)(void* context, int32_t x, int32_t y), void* context,
                             IPoint* best) {
  const int32_t w = map.GetWidth();
  const int32_t h = map.GetHeight();
  if (!map.IsLocked() || w <= 0 || h <= 0) return false;
  const int32_t ix = static_cast<int32_t>(v.x);
  const int32_t iy = static_cast<int32_t>(v.y);
  double b = 1e20;
  bool found = false;
  const uint8_t* first = map.Row(0);
  const ptrdiff_t stride = map.GetStride();
  // Most pixels of a ring lie inside the ruler: they are turned away on the byte alone.
  auto visit = [&](int32_t x, int32_t y, uint8_t value) {
    if (value >= kRulerInside) return;
    if (accept && !accept(context, x, y)) return;
    const double dx = static_cast<double>(v.x) - x;
    const double dy = static_cast<double>(v.y) - y;
    const double d = dx * dx + dy * dy;
    if (d < b) {
      b = d;
      *best = {x, y};
      found = true;
    }
  };
  auto row = [&](int32_t y, int32_t from, int32_t to) {
    const uint8_t* p = first + stride * y;
    for (int32_t x = from; x <= to; ++x)
      if (p[x] < kRulerInside) visit(x, y, p[x]);
  };
  auto column = [&](int32_t x, int32_t from, int32_t to) {
    const uint8_t* p = first + stride * from + x;
    for (int32_t y = from; y <= to; ++y, p += stride)
      if (*p < kRulerInside) visit(x, y, *p);
  };
  // Ring k = 0 is the border of the 3 x 3 block around the truncated point, so the block's middle
  // pixel is not visited. Corners come up in both a row and a column; the strict comparison in
  // visit keeps the first find.
  for (int64_t k = 0;; ++k) {
    const int64_t x0 = ix - 1 - k, y0 = iy - 1 - k, x1 = ix + 1 + k, y1 = iy + 1 + k;
    // Cut to the map: rings around a point off the map run empty until they reach it.
    const int32_t cx0 = static_cast<int32_t>(std::max<int64_t>(x0, 0));
    const int32_t cx1 = static_cast<int32_t>(std::min<int64_t>(x1, w - 1));
    const int32_t cy0 = static_cast<int32_t>(std::max<int64_t>(y0, 0));
    const int32_t cy1 = static_cast<int32_t>(std::min<int64_t>(y1, h - 1));
    if (y0 >= 0 && y0 < h) row(static_cast<int32_t>(y0), cx0, cx1);
    if (x0 >= 0 && x0 < w) column(static_cast<int32_t>(x0), cy0, cy1);
    if (y1 >= 0 && y1 < h) row(static_cast<int32_t>(y1), cx0, cx1);
    if (x1 >= 0 && x1 < w) column(static_cast<int32_t>(x1), cy0, cy1);
    // Pixels of later rings lie more than k away, so a find closer than k cannot be beaten. A
    // squared distance of 2 found at k = 0 fails 2 < 0 and 2 < 1, and ends the search at k = 2.
    if (found && b < static_cast<double>(k * k)) break;
    // Once the ring encloses the whole map nothing is left to visit; this ends the search when no
    // pixel qualifies.
    if (x0 < 0 && y0 < 0 && x1 >= w && y1 >= h) break;
  }
  return found;
}

void ClearStencilCoverage(uint16_t* row, int32_t n) {
  for (int32_t x = 0; x < n; ++x) row[x] = static_cast<uint16_t>(row[x] & 0xFF00u);
}

void RaiseStencilCoverage(uint16_t* row, const uint32_t* pixels, int32_t n) {
  int32_t x = 0;
#if defined(__SSE2__)
  // Eight values at a time: the alphas as 16-bit lanes, the larger low byte kept.
  const __m128i low = _mm_set1_epi16(0x00FF), high = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
  for (; x + 8 <= n; x += 8) {
    const __m128i a0 =
        _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x)), 24);
    const __m128i a1 =
        _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x + 4)), 24);
    const __m128i alpha = _mm_packs_epi32(a0, a1);
    __m128i* at = reinterpret_cast<__m128i*>(row + x);
    const __m128i v = _mm_loadu_si128(at);
    // The signed maximum is right here because both sides are at most 255.
    const __m128i raised = _mm_max_epi16(_mm_and_si128(v, low), alpha);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(v, high), raised));
  }
#endif
  // Takes the last values when fewer than eight remain, or the whole row without SSE2. 0x8040
  // under an alpha of 0x60 becomes 0x8060.
  for (; x < n; ++x) {
    const uint32_t a = pixels[x] >> 24;
    if (a > (row[x] & 0xFFu)) row[x] = static_cast<uint16_t>((row[x] & 0xFF00u) | a);
  }
}

void RaiseRulerCoverage(uint8_t* row, const uint32_t* pixels, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    const uint32_t a = pixels[x] >> 24;
    if (a > row[x]) row[x] = static_cast<uint8_t>(a);
  }
}
