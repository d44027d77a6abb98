/*
 * Draws a 32-bit image into another by walking the target pixels and mapping each one back to a
 * 16.16 position in the source. DrawImageRotated and DrawImageTransformed find the box the turned
 * source can reach, cut it to the target and pass it to DrawBox with the sine, cosine and inverse
 * scale. DrawBox locks both images, turns these into fixed steps per column and row and runs
 * DrawRows over the box, whole or in bands on WorkerJob. The bands share one read-only Drawing and
 * write separate rows, so their order does not matter.
 */
#include "framework/image/ops/ImageDraw.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Geometry.h"
#include "framework/core/Interpolation.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/FixedPoint.h"
#include "framework/image/ops/BilinearSample.h"
#include "framework/image/ops/BlendModes.h"

namespace {

using fixed_point::RoundWide;

int32_t RoundEdge(float v) {
  return SaturateToInt32(static_cast<double>(v > 0.0f ? v + 0.5f : v - 0.5f));
}

using bilinear::Blend4;

// Takes 64-bit coordinates and tests them before narrowing, so y cannot wrap into a valid row;
// outside pixels read as transparent black.
inline uint32_t ReadOrZero(const CImNav& nav, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= nav.GetWidth() || y >= nav.GetHeight()) return 0;
  return nav.Row(static_cast<int32_t>(y))[x];
}

// Everything a band needs; the navigators are only read by the bands.
struct Drawing {
  const CImNav* target;
  const CImNav* source;
  // Positions and steps are 16.16 fixed point in 64 bits, since the steps at a small scale outgrow
  // 32.
  int64_t x0, y0;      // source position of the box's top-left pixel
  int64_t colX, colY;  // per target column
  int64_t rowX, rowY;  // per target row
  bool blend;
  int32_t bandRows;
};

// ColourOver with its settled cases decided here: nothing over, an opaque sample, or an empty
// pixel to lay it on.
inline uint32_t Over(uint32_t base, uint32_t top) {
  if (top < 0x01000000u) return base;
  if (top >= 0xFF000000u || base < 0x01000000u) return top;
  return ColourOver(base, top);
}

// Tiles of the target keep the source pixels they read close together: a turned row of the
// target would otherwise cross a new source row every few pixels.
constexpr int32_t kDrawTile = 64;

void DrawRows(const Drawing& d, int32_t first, int32_t end) {
  const int32_t width = d.target->GetWidth();
  for (int32_t top = first; top < end; top += kDrawTile) {
    const int32_t bottom = std::min(top + kDrawTile, end);
    for (int32_t left = 0; left < width; left += kDrawTile) {
      const int32_t right = std::min(left + kDrawTile, width);
      for (int32_t j = top; j < bottom; ++j) {
        uint32_t* out = d.target->Row(j);
        // The start is multiplied out from the box corner for each tile row rather than carried
        // over, so a pixel's position does not depend on the band or tile it falls in.
        int64_t x = d.x0 + j * d.rowX + left * d.colX, y = d.y0 + j * d.rowY + left * d.colY;
        int32_t i = left;
#if defined(__SSE2__)
        for (; i + 1 < right; i += 2, x += 2 * d.colX, y += 2 * d.colY) {
          uint32_t pair[2];
          if (!bilinear::SamplePair(*d.source, x, y, *d.source, x + d.colX, y + d.colY, pair)) {
            pair[0] = SampleBilinearWide(*d.source, x, y);
            pair[1] = SampleBilinearWide(*d.source, x + d.colX, y + d.colY);
          }
          out[i] = d.blend ? Over(out[i], pair[0]) : pair[0];
          out[i + 1] = d.blend ? Over(out[i + 1], pair[1]) : pair[1];
        }
#endif
        for (; i < right; ++i, x += d.colX, y += d.colY) {
          const uint32_t sample = SampleBilinearWide(*d.source, x, y);
          out[i] = d.blend ? Over(out[i], sample) : sample;
        }
      }
    }
  }
}

uint32_t DrawBand(void* object, uint64_t band) {
  const Drawing& d = *static_cast<const Drawing*>(object);
  const int32_t first = static_cast<int32_t>(band) * d.bandRows;
  DrawRows(d, first, std::min(first + d.bandRows, d.target->GetHeight()));
  return 0;
}

// Boxes smaller than this are drawn on the calling thread.
constexpr int64_t kImageDrawMinBandedPixels = 65536;

// dx and dy are the drawing centre measured from the box's top-left pixel; c, s and inv are the
// cosine, the sine and one over the scale.
gCStatus DrawBox(CImageBase* target, CImageBase* source, const IRect& box, float c, float s,
                 float inv, float dx, float dy, bool blend) {
  const IRect rect = RectOffsetBack(box, target->GetOrigin());
  CImNav targetNav(target, &rect);
  CImNav sourceNav(source);
  if (!targetNav.IsLocked() || !sourceNav.IsLocked()) return kStatusNoMemory;
  const float sw = static_cast<float>(sourceNav.GetWidth());
  const float sh = static_cast<float>(sourceNav.GetHeight());
  Drawing d;
  d.target = &targetNav;
  d.source = &sourceNav;
  // The inverse turn: one target column right moves (c, s) * inv in the source, one row down (-s,
  // c) * inv. At angle 0 and scale 2, colX and rowY are 32768, half a source pixel.
  d.colX = RoundWide(c * inv * 65536.0f);
  d.colY = RoundWide(s * inv * 65536.0f);
  d.rowX = RoundWide(-s * inv * 65536.0f);
  d.rowY = RoundWide(c * inv * 65536.0f);
  // Source position of the box corner: the source's centre index less the offset turned back. For
  // a source 4 pixels wide, angle 0, scale 1 and dx 10 it is 1.5 - 10 = -8.5, so target column 10
  // samples 1.5.
  d.x0 = RoundWide(((sw * 0.5f - 0.5f) - (dx * c - dy * s) * inv) * 65536.0f);
  d.y0 = RoundWide(((sh * 0.5f - 0.5f) - (dy * c + dx * s) * inv) * 65536.0f);
  d.blend = blend;
  const int32_t height = targetNav.GetHeight();
  const uint32_t bands = WorkerJob::BandCount();
  const int64_t pixels = static_cast<int64_t>(targetNav.GetWidth()) * height;
  if (bands < 2 || pixels < kImageDrawMinBandedPixels) {
    DrawRows(d, 0, height);
    return kStatusOk;
  }
  // Rounded up so the bands cover every row; the loop below stops by rows, so 5 rows on 4 bands
  // give 2 rows a band and only 3 jobs.
  d.bandRows = (height + static_cast<int32_t>(bands) - 1) / static_cast<int32_t>(bands);
  WorkerJob group;
  group.Init();
  for (uint32_t b = 0; b * static_cast<int64_t>(d.bandRows) < height; ++b) {
    // A job that cannot be queued is drawn here.
    if (group.Queue(&DrawBand, &d, b) != 0) DrawBand(&d, b);
  }
  // The jobs point at d and the navigators in this stack frame, so they must finish before it
  // returns.
  group.Wait();
  group.Destroy();
  return kStatusOk;
}

bool Finite(float v) { return std::isfinite(v); }

// Disjoint rectangles give left beyond right or top beyond bottom, not a zero rectangle, so
// callers test IsEmpty before use.
IRect Intersect(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool IsEmpty(const IRect& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

uint32_t SampleBilinearWide(const CImNav& source, int64_t x, int64_t y) {
  // The shift floors, so -0.5 falls in cell -1 with fraction 128.
  const int64_t ix = x >> 16, iy = y >> 16;
  const int32_t w = source.GetWidth(), h = source.GetHeight();
  // Cells -1 and w - 1 still touch an edge pixel and fade it into transparency; anything further
  // out reads nothing.
  if (ix < -1 || iy < -1 || ix >= w || iy >= h) return 0;
  const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u;
  const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255u;
  if (ix >= 0 && iy >= 0 && ix < w - 1 && iy < h - 1) {
    const uint32_t* top = source.Row(static_cast<int32_t>(iy)) + ix;
    const uint32_t* bottom = source.Row(static_cast<int32_t>(iy) + 1) + ix;
    return Blend4(top[0], top[1], bottom[0], bottom[1], fx, fy);
  }
  return Blend4(ReadOrZero(source, ix, iy), ReadOrZero(source, ix + 1, iy),
                ReadOrZero(source, ix, iy + 1), ReadOrZero(source, ix + 1, iy + 1), fx, fy);
}

gCStatus DrawImageRotated(CImageBase* target, CImageBase* source, float angle, const FPoint& centre,
                          const IRect& clip, bool blend) {
  if (!Finite(angle) || !Finite(centre.x) || !Finite(centre.y)) return kStatusBadParameter;
  if (!target || !source) return kStatusNoMemory;
  const float s = std::sin(angle), c = std::cos(angle);
  const FRect turned =
      RotateFRectAboutCentre(FRect{0.0f, 0.0f, static_cast<float>(source->GetWidth()),
                                   static_cast<float>(source->GetHeight())},
                             angle);
  const float rw = turned.right - turned.left, rh = turned.bottom - turned.top;
  // Two extra pixels on each side take in rounding and the bilinear fade; with blend clear they
  // are overwritten by transparent samples.
  IRect box{RoundEdge(centre.x - rw / 2 - 2), RoundEdge(centre.y - rh / 2 - 2),
            RoundEdge(centre.x + rw / 2 + 2), RoundEdge(centre.y + rh / 2 + 2)};
  box = Intersect(box, IRect{0, 0, target->GetWidth(), target->GetHeight()});
  if (IsEmpty(box)) return kStatusOk;
  box = Intersect(box, clip);
  if (IsEmpty(box)) return kStatusOk;
  // The centre is taken relative to the clipped box, so clipping does not shift the picture.
  return DrawBox(target, source, box, c, s, 1.0f, centre.x - static_cast<float>(box.left),
                 centre.y - static_cast<float>(box.top), blend);
}

gCStatus DrawImageTransformed(CImageBase* target, CImageBase* source, float angle, float scale,
                              float centreX, float centreY, IRect* changed, bool blend) {
  if (changed) *changed = IRect{};
  // Below 2^-16 a source of any addressable size covers less than a pixel, and the steps of
  // the inverse scale would leave 64 bits.
  if (!Finite(scale) || !(scale >= 1.0f / 65536.0f) || !Finite(angle) || !Finite(centreX) ||
      !Finite(centreY))
    return kStatusBadParameter;
  if (!target || !source) return kStatusNoMemory;
  const float inv = 1.0f / scale;
  const float s = std::sin(angle), c = std::cos(angle);
  const float hw = static_cast<float>(source->GetWidth()) * 0.5f * scale;
  const float hh = static_cast<float>(source->GetHeight()) * 0.5f * scale;
  // Half extents of the turned source; the other two corners mirror these. With hw = hh = 10 at 45
  // degrees both are about 14.14.
  float ex = std::max(std::fabs(hw * c - hh * s), std::fabs(hw * c + hh * s));
  float ey = std::max(std::fabs(hw * s + hh * c), std::fabs(hh * c - hw * s));
  const float W = static_cast<float>(target->GetWidth());
  const float H = static_cast<float>(target->GetHeight());
  // A source scaled past the reals covers the whole target.
  if (!Finite(ex)) ex = W + H;
  if (!Finite(ey)) ey = W + H;
  const float cx = W * centreX, cy = H * centreY;
  // Clamped as reals to the target before rounding, so this box needs no further cutting.
  const IRect box{RoundEdge(std::max(cx - ex - 2.0f, 0.0f)),
                  RoundEdge(std::max(cy - ey - 2.0f, 0.0f)), RoundEdge(std::min(cx + ex + 2.0f, W)),
                  RoundEdge(std::min(cy + ey + 2.0f, H))};
  if (changed) *changed = box;
  if (IsEmpty(box)) return kStatusOk;
  return DrawBox(target, source, box, c, s, inv, cx - static_cast<float>(box.left),
                 cy - static_cast<float>(box.top), blend);
}

gCStatus DrawImageBilinear(CImageBase* target, CImageBase* source, float angle, float scale,
                           float centreX, float centreY, IRect* changed) {
  return DrawImageTransformed(target, source, angle, scale, centreX, centreY, changed, true);
}
