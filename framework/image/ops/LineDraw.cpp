/*
 * Draws one-pixel anti-aliased lines into 32-bit pixels in two ways. RasteriseLineAA steps along
 * the longer axis and splits each step's cover between two neighbouring pixels through the
 * BlendContext; DrawLineAA and DrawLineAACurrent clip the segment first and then call it, and
 * differ in the clip margin and in who chooses the blend operations. DrawDashedLine does not use
 * the context: it scans the rows of its rectangle and works out each pixel's cover from its
 * distance to the line and its colour from its distance along it.
 */
#include "framework/image/ops/LineDraw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/core/LineClip.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/FixedPoint.h"
#include "framework/image/ops/BlendModes.h"

using fixed_point::RoundWide;
using fixed_point::TruncWide;

namespace {

bool LineDrawFinite(float a, float b, float c, float d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Plots along the major axis: `along` is the stepped coordinate, `across` the covered one.
struct Plotter {
  const CImNav& nav;
  BlendContext& context;
  uint32_t colour;
  bool xMajor;

  // Turns the stepped and covered coordinates back into x and y. The bounds are tested for each
  // pixel because the neighbour across can lie outside even when the line was clipped.
  void Put(int64_t along, int64_t across, uint32_t coverage) const {
    const int64_t x = xMajor ? along : across, y = xMajor ? across : along;
    if (x < 0 || y < 0 || x >= nav.GetWidth() || y >= nav.GetHeight()) return;
    CurrentColourOver(context, nav.Row(static_cast<int32_t>(y))[x], coverage, colour);
  }
  // The pixel and, when the line is not on its row exactly, the next one across.
  void Pair(int64_t along, int64_t across, uint32_t f, uint32_t upper, uint32_t lower) const {
    Put(along, across, upper);
    if (f != 0) Put(along, across + 1, lower);
  }
};

}  // namespace

void RasteriseLineAA(float x0, float y0, float x1, float y1, uint32_t colour, const CImNav& nav,
                     BlendContext& context) {
  if (!nav.IsLocked() || !LineDrawFinite(x0, y0, x1, y1)) return;
  // Far-off end points are first brought near the navigator, so the fixed-point positions and
  // the number of steps stay bounded.
  const float w = static_cast<float>(nav.GetWidth()), h = static_cast<float>(nav.GetHeight());
  auto near = [&](float x, float y) { return x >= -2 && y >= -2 && x <= w + 2 && y <= h + 2; };
  if (!near(x0, y0) || !near(x1, y1)) {
    const IRect window{-2, -2, nav.GetWidth() + 3, nav.GetHeight() + 3};
    if (ClipSegmentToRect(x0, y0, x1, y1, window) != 0) return;
  }
  // Stepping along the longer axis keeps the slope within -1 to 1, so two pixels per step cover
  // the line; a diagonal counts as x-major.
  const bool xMajor = std::fabs(y1 - y0) <= std::fabs(x1 - x0);
  float a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
  float a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
  // The longer axis has no length, so the segment is a point and nothing is drawn; this also
  // guards the division for g.
  if (a1 - a0 == 0.0f) return;
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const Plotter plot{nav, context, colour, xMajor};
  // Stretches alpha 0 to 255 onto 0 to 256, so that the later shifts by 8 keep full cover: 255
  // gives 256, 128 gives 129.
  const uint32_t alpha = ((colour >> 24) * 0x810101u) >> 23;
  int64_t g = RoundWide((b1 - b0) * 65536.0f / (a1 - a0));
  if (g < 0) g += 1;
  int64_t across = RoundWide(b0 * 65536.0f);
  const int64_t along0 = RoundWide(a0 * 256.0f);
  int64_t c = along0 >> 8;
  int64_t row = across >> 16;
  uint32_t f = static_cast<uint32_t>(across >> 8) & 255u;
  const int64_t lastColumn = TruncWide(a1);
  // The whole line lies in one column, so its length is its cover: from 3.25 to 3.75 at alpha 256,
  // k is 128.
  if (a1 - a0 < 1.0f && c == lastColumn) {
    const uint32_t k = static_cast<uint32_t>(RoundWide(static_cast<float>(alpha) * (a1 - a0)));
    plot.Pair(c, row, f, ((255 - f) * k) >> 8, (f * k) >> 8);
    return;
  }
  // First column, partly covered.
  uint32_t part = 255 - static_cast<uint32_t>(along0 & 255);
  plot.Pair(c, row, f, ((255 - f) * part * alpha) >> 16, (f * part * alpha) >> 16);
  // Moves across only by the part of the column covered, so the next column starts on the line.
  across += (static_cast<int64_t>(part) * g) >> 8;
  ++c;
  for (; c <= lastColumn; ++c, across += g) {
    row = across >> 16;
    f = static_cast<uint32_t>(across >> 8) & 255u;
    plot.Pair(c, row, f, ((255 - f) * alpha) >> 8, (f * alpha) >> 8);
  }
  // Last column: its cover from the end point's position, its row from the end point itself.
  part = static_cast<uint32_t>(RoundWide(a1 * 256.0f) & 255);
  if (part == 0) {
    if (static_cast<float>(c) != a1) return;
    part = 255;
  }
  const int64_t end = RoundWide(b1 * 256.0f);
  f = static_cast<uint32_t>(end & 255);
  plot.Pair(c, end >> 8, f, ((255 - f) * part * alpha) >> 16, (f * part * alpha) >> 16);
}

void DrawLineAA(float x0, float y0, float x1, float y1, uint32_t colour, const CImNav& nav,
                BlendContext& context) {
  // Put back on every way out.
  const ScopedAlphaOver alphaOver(context);
  if (ClipSegmentToRect(x0, y0, x1, y1, {0, 0, nav.GetWidth(), nav.GetHeight()}) != 0) return;
  RasteriseLineAA(x0, y0, x1, y1, colour, nav, context);
}

void DrawLineAACurrent(float x0, float y0, float x1, float y1, uint32_t colour, const CImNav& nav,
                       BlendContext& context) {
  if (ClipSegmentToRect(x0, y0, x1, y1, {-1, -1, nav.GetWidth() + 1, nav.GetHeight() + 1}) != 0)
    return;
  RasteriseLineAA(x0, y0, x1, y1, colour, nav, context);
}

namespace {

inline int64_t Weight(float v) { return std::clamp<int64_t>(RoundWide(v * 256.0f), 0, 256); }

}  // namespace

uint32_t DrawDashedLine(uint32_t colourA, uint32_t colourB, FPoint p0, FPoint p1, const IRect& rect,
                        CImageBase* image) {
  // Kept before clipping moves p0, so the dashes do not slide when the rectangle changes.
  const FPoint given = p0;
  const IRect window{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
  if (ClipSegmentToRect(p0.x, p0.y, p1.x, p1.y, window) != 0) return 2;
  CImNav nav(image, &rect);
  if (!nav.IsLocked()) return 0;
  // The navigator's first pixel in drawing coordinates: the rectangle's corner, or where the
  // image cut it.
  const IPoint origin = image->GetOrigin();
  const FPoint o{static_cast<float>(nav.GetRect().left - origin.x),
                 static_cast<float>(nav.GetRect().top - origin.y)};
  const FPoint q = FPointSubtract(given, o);
  p0 = FPointSubtract(p0, o);
  p1 = FPointSubtract(p1, o);
  // Sorted downwards so that d.y and k are not negative; q still marks the start of the dashes.
  if (p0.y > p1.y) std::swap(p0, p1);
  const FPoint d = FPointSubtract(p1, p0);
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  // Without length there is no direction to measure dashes along.
  if (!(len > 0.0f)) return 0;
  const FPoint u{d.x / len, d.y / len};
  const bool flat = d.y < 1e-10f;
  const float k = flat ? 0.0f : 1.0f / u.y;
  const int64_t width = nav.GetWidth();
  const float minX = std::min(p0.x, p1.x), maxX = std::max(p0.x, p1.x);
  for (int32_t r = 0; r < nav.GetHeight(); ++r) {
    const float fr = static_cast<float>(r);
    int64_t first, end;
    float xr = 0.0f;
    if (flat) {
      first = std::max<int64_t>(TruncWide(minX), 0);
      end = std::min<int64_t>(TruncWide(maxX) + 1, width);
    } else {
      xr = (fr - p0.y) * (d.x / d.y) + p0.x;
      first = std::max<int64_t>(TruncWide(xr - k), 0);
      end = std::min<int64_t>(RoundWide(xr + k + 1.5f), width);
      if (std::fabs(d.x) > std::fabs(d.y)) {
        first = std::max(first, RoundWide(minX));
        end = std::min(end, RoundWide(maxX + 1.0f));
      } else if (r < RoundWide(p0.y) || r > RoundWide(p1.y)) {
        continue;
      }
    }
    uint32_t* row = nav.Row(r);
    for (int64_t c = first; c < end; ++c) {
      const float fc = static_cast<float>(c);
      // The sideways offset times u.y is the distance at right angles to the line, so cover falls
      // from 256 on the line to 0 one pixel away.
      const int64_t w =
          flat ? Weight(1.0f - std::fabs(fr - p1.y)) : Weight(1.0f - std::fabs((fc - xr) * u.y));
      // Distance along the line from q, solved on y when u.x is small so that the divisor is never
      // near 0; the sign is dropped below.
      const float t = std::fabs(u.x) < 0.3f ? (q.y - fr) / u.y : (q.x - fc) / u.x;
      const int64_t n = RoundWide(t);
      const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
      // Bit 3 flips every 8 pixels: 0 to 7 take colour B, 8 to 15 colour A, 16 to 23 B again.
      const uint32_t colour = (magnitude & 8) ? colourA : colourB;
      // Alpha 255 at w 128 becomes 127.
      const uint32_t alpha = ((colour >> 8) * static_cast<uint32_t>(w)) & 0xFF000000u;
      PixelOverAlpha(row[c], (colour & 0x00FFFFFFu) | alpha);
    }
  }
  return 0;
}
