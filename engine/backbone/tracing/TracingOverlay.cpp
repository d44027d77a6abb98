// The tracing image drawn over one band of the view: 16.16 positions with integer colour
// arithmetic, on the view's worker bands. Reading only: the manager, its image and the canvas
// stay as they are while the main thread waits for the bands. The per-pixel forms here are the
// measure for the row forms the manager draws with.
#include <cmath>

#include "engine/backbone/detail/TracingCompose.h"
#include "engine/backbone/detail/TracingDraw.h"
#include "engine/backbone/detail/TracingMapping.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/TurnedViewWalk.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

using tracingdraw::Compose;
using tracingdraw::Fraction;
using tracingdraw::Quad;

namespace {

// TracingWrap by a multiplication: the quotient from a double, off by one at most, then put
// right, so the remainder is exactly TracingWrap's.
struct FastWrap {
  explicit FastWrap(int64_t m) : span(m), inverse(1.0 / static_cast<double>(m)) {}
  int64_t operator()(int64_t v) const {
    const auto q = static_cast<int64_t>(std::floor(static_cast<double>(v) * inverse));
    int64_t r = v - q * span;
    if (r < 0)
      r += span;
    else if (r >= span)
      r -= span;
    return r;
  }
  int64_t span;
  double inverse;
};

}  // namespace

TracingPixels::TracingPixels(const CImage* image) {
  if (!image || !image->IsAllocated() || !image->GetPixels() || image->GetBitsPerPixel() != 32)
    return;
  pixels = reinterpret_cast<const uint32_t*>(image->GetPixels());
  stride = image->GetStride() / 4;
  width = image->GetWidth();
  height = image->GetHeight();
}

uint32_t TracingPixels::Sample(int64_t x, int64_t y) const {
  const int64_t ix = x >> 16, iy = y >> 16;
  if (ix < -1 || iy < -1 || ix > width - 1 || iy > height - 1) return 0;
  const uint32_t fx = Fraction(x), fy = Fraction(y);
  if (ix >= 0 && iy >= 0 && ix < width - 1 && iy < height - 1) {
    const uint32_t* r0 = pixels + iy * stride + ix;
    return BilerpColour(r0[0], r0[1], r0[stride], r0[stride + 1], fx, fy);
  }
  // Missing neighbours count as transparent: the blend keeps the existing pixels' colour and
  // scales their alpha by their weights.
  return BilerpColour(AtOrClear(ix, iy), AtOrClear(ix + 1, iy), AtOrClear(ix, iy + 1),
                      AtOrClear(ix + 1, iy + 1), fx, fy);
}

uint32_t TracingPixels::SampleWrapped(int64_t x, int64_t y) const {
  const int64_t ix = x >> 16, iy = y >> 16;
  const int64_t ix1 = ix + 1 == width ? 0 : ix + 1, iy1 = iy + 1 == height ? 0 : iy + 1;
  const uint32_t* r0 = pixels + iy * stride;
  const uint32_t* r1 = pixels + iy1 * stride;
  return BilerpColour(r0[ix], r0[ix1], r1[ix], r1[ix1], Fraction(x), Fraction(y));
}

gCStatus CTracingManager::DrawOverlay(const IRect& rect, const CImNav& target) const {
  const TracingPixels image(image_);
  if (image.Empty()) return kStatusNoMemory;
  CCanvas* canvas = Canvas();
  if (!IsDrawn() || RectIsEmpty(rect)) return kStatusOk;
  const IRect view = canvas->GetViewRect();
  const int32_t VW = view.right - view.left, VH = view.bottom - view.top;
  if (VW <= 0 || VH <= 0) return kStatusOk;
  const TracingMapping m =
      MapTracingToView(definition_, VW, VH, canvas->GetZoom(), image.width, image.height);
  tracingdraw::UnturnedBand band;
  band.ax = TracingBandAxis(m.x, rect.left, rect.right, VW, canvas->GetFlipHorizontal() != 0,
                            m.wrap, image.width);
  band.ay = TracingBandAxis(m.y, rect.top, rect.bottom, VH, canvas->GetFlipVertical() != 0, m.wrap,
                            image.height);
  band.wrap = m.wrap;
  band.width = rect.right - rect.left;
  band.rows = rect.bottom - rect.top;
  tracingdraw::DrawUnturnedRows(image, definition_.Strength(), band, target);
  return kStatusOk;
}

gCStatus CTracingManager::DrawOverlayTransformed(const IRect& rect, const CImNav& target) const {
  const TracingPixels image(image_);
  if (image.Empty()) return kStatusNoMemory;
  CCanvas* canvas = Canvas();
  if (!IsDrawn() || RectIsEmpty(rect)) return kStatusOk;
  tracingdraw::TurnedBand band;
  band.W = canvas->GetWidth();
  band.H = canvas->GetHeight();
  if (band.W <= 0 || band.H <= 0) return kStatusOk;
  band.mapping = MapTracingToCanvas(definition_, band.W, band.H, image.width, image.height);
  // The turned view's own walk, so that the image sits on the canvas pixels it is drawn with.
  band.walk = WalkTurnedView(*canvas);
  band.rect = rect;
  tracingdraw::DrawTurnedRows(image, definition_.Strength(), band, target);
  return kStatusOk;
}

void tracingdraw::DrawUnturnedPerPixel(const TracingPixels& image, uint32_t strength,
                                       const UnturnedBand& band, const CImNav& target) {
  const Compose compose(strength);
  const TracingAxis& ax = band.ax;
  const TracingAxis& ay = band.ay;
  const bool wrap = band.wrap;
  const int32_t width = band.width;
  const int64_t spanX = TracingSpan(image.width), spanY = TracingSpan(image.height);
  const int64_t stride = image.stride;
  int64_t y = ay.start;
  for (int32_t row = 0; row < band.rows; ++row) {
    uint32_t* out = target.Row(row);
    const int64_t iy = y >> 16;
    const uint32_t fy = Fraction(y);
    if (wrap) {
      const uint32_t* r0 = image.pixels + iy * stride;
      const uint32_t* r1 = image.pixels + (iy + 1 == image.height ? 0 : iy + 1) * stride;
      auto quad = [&](int64_t x) {
        const int64_t ix = x >> 16, ix1 = ix + 1 == image.width ? 0 : ix + 1;
        return Quad{r0[ix], r0[ix1], r1[ix], r1[ix1], Fraction(x), fy};
      };
      auto next = [&](int64_t x) {
        x += ax.step;
        return x >= spanX ? x - spanX : x;
      };
      int64_t x = ax.start;
      int32_t i = 0;
      for (; i + 1 < width; i += 2) {
        const int64_t x1 = next(x);
        compose.OverPair(out + i, quad(x), quad(x1));
        x = next(x1);
      }
      if (i < width) {
        out[i] = compose.OverQuad(out[i], quad(x));
      }
      y += ay.step;
      if (y >= spanY) y -= spanY;
      continue;
    }
    if (iy < -1 || iy > image.height - 1) {
      // A row wholly beside the image: only washed towards white.
      for (int32_t i = 0; i < width; ++i) out[i] = compose.White(out[i]);
    } else {
      const bool inside = iy >= 0 && iy < image.height - 1;
      const uint32_t* r0 = inside ? image.pixels + iy * stride : nullptr;
      auto interior = [&](int64_t x) {
        const int64_t ix = x >> 16;
        return inside && ix >= 0 && ix < image.width - 1;
      };
      auto quad = [&](int64_t x) {
        const uint32_t* p = r0 + (x >> 16);
        return Quad{p[0], p[1], p[stride], p[stride + 1], Fraction(x), fy};
      };
      int64_t x = ax.start;
      for (int32_t i = 0; i < width;) {
        if (i + 1 < width && interior(x) && interior(x + ax.step)) {
          compose.OverPair(out + i, quad(x), quad(x + ax.step));
          x += 2 * ax.step;
          i += 2;
          continue;
        }
        const int64_t ix = x >> 16;
        if (interior(x)) {
          out[i] = compose.OverQuad(out[i], quad(x));
        } else if (ix < -1 || ix > image.width - 1) {
          out[i] = compose.White(out[i]);
        } else {
          out[i] = compose.Over(out[i], image.Sample(x, y));
        }
        x += ax.step;
        ++i;
      }
    }
    y += ay.step;
  }
}

void tracingdraw::DrawTurnedPerPixel(const TracingPixels& image, uint32_t strength,
                                     const TurnedBand& band, const CImNav& target) {
  const Compose compose(strength);
  const TracingMapping& m = band.mapping;
  const IRect& rect = band.rect;
  const int32_t W = band.W, H = band.H;
  // The turned view's own walk, so that the image sits on the canvas pixels it is drawn with.
  const TurnedViewWalk& walk = band.walk;
  const int64_t ucol = walk.ucol, vcol = walk.vcol, urow = walk.urow, vrow = walk.vrow;
  int64_t u0 = walk.u0, v0 = walk.v0;
  // From pixel centres to the pixel edges the unturned mapping measures from.
  u0 += 32768;
  v0 += 32768;
  const int64_t limitX = TracingSpan(W), limitY = TracingSpan(H);
  const FastWrap wrapX(TracingSpan(image.width)), wrapY(TracingSpan(image.height));
  const int64_t stride = image.stride;
  // What one view pixel needs: nothing (off the canvas), a quad of the image, or the border
  // sample around it.
  enum class Kind { kNone, kQuad, kBorder };
  struct Spot {
    Kind kind = Kind::kNone;
    Quad quad{};
    int64_t px = 0, py = 0;
  };
  auto spot = [&](int64_t u, int64_t v) {
    Spot s;
    if (u < 0 || v < 0 || u >= limitX || v >= limitY) return s;
    // u < 2^31 and a step below 2^33: the product stays inside 64 bits.
    s.px = ((u * m.x.step) >> 16) + m.x.start;
    s.py = ((v * m.y.step) >> 16) + m.y.start;
    if (m.wrap) {
      s.px = wrapX(s.px);
      s.py = wrapY(s.py);
      const int64_t ix = s.px >> 16, iy = s.py >> 16;
      const int64_t ix1 = ix + 1 == image.width ? 0 : ix + 1;
      const uint32_t* r0 = image.pixels + iy * stride;
      const uint32_t* r1 = image.pixels + (iy + 1 == image.height ? 0 : iy + 1) * stride;
      s.quad = {r0[ix], r0[ix1], r1[ix], r1[ix1], Fraction(s.px), Fraction(s.py)};
      s.kind = Kind::kQuad;
      return s;
    }
    const int64_t ix = s.px >> 16, iy = s.py >> 16;
    if (ix >= 0 && iy >= 0 && ix < image.width - 1 && iy < image.height - 1) {
      const uint32_t* p = image.pixels + iy * stride + ix;
      s.quad = {p[0], p[1], p[stride], p[stride + 1], Fraction(s.px), Fraction(s.py)};
      s.kind = Kind::kQuad;
    } else {
      s.kind = Kind::kBorder;
    }
    return s;
  };
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* out = target.Row(y - rect.top);
    int64_t u = u0 + y * urow + rect.left * ucol, v = v0 + y * vrow + rect.left * vcol;
    const int32_t width = rect.right - rect.left;
    for (int32_t i = 0; i < width;) {
      const Spot a = spot(u, v);
      if (a.kind == Kind::kQuad && i + 1 < width) {
        const Spot b = spot(u + ucol, v + vcol);
        if (b.kind == Kind::kQuad) {
          compose.OverPair(out + i, a.quad, b.quad);
          u += 2 * ucol;
          v += 2 * vcol;
          i += 2;
          continue;
        }
      }
      if (a.kind == Kind::kQuad)
        out[i] = compose.OverQuad(out[i], a.quad);
      else if (a.kind == Kind::kBorder)
        out[i] = compose.Over(out[i], image.Sample(a.px, a.py));
      u += ucol;
      v += vcol;
      ++i;
    }
  }
}
