// The tracing image drawn over one band of the view: 16.16 positions with integer colour
// arithmetic, on the view's worker bands. Reading only: the manager, its image and the canvas
// stay as they are while the main thread waits for the bands.
#include <cmath>

#include "engine/backbone/detail/TracingMapping.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/TurnedViewWalk.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

namespace {

// 0..255 to 0..256, so that 255 is whole.
uint32_t Widen(uint32_t v) { return (v * 0x40807Fu) >> 22; }

// p towards q by f/256, the change rounded.
uint32_t Mix(uint32_t p, uint32_t q, uint32_t f) {
  return p <= q ? p + (((q - p) * f + 127) >> 8) : p - (((p - q) * f + 127) >> 8);
}

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 255u; }

// How a sample is laid over the view: its alpha at 121/256 over white, then mixed into the
// view pixel by the strength. The view pixel's alpha is kept.
struct Compose {
  explicit Compose(uint32_t strengthByte) : strength(Widen(strengthByte)) {
    const uint32_t a = Widen((255u * 121u) >> 8);
    for (uint32_t c = 0; c < 256; ++c)
      opaque[c] = static_cast<uint8_t>(255u - (((255u - c) * a + 127u) >> 8));
  }

  uint32_t Over(uint32_t view, uint32_t sample) const {
    const uint32_t a = Widen(((sample >> 24) * 121u) >> 8);
    uint32_t out = view & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t overlay = 255u - (((255u - Channel(sample, shift)) * a + 127u) >> 8);
      out |= Mix(Channel(view, shift), overlay, strength) << shift;
    }
    return out;
  }
  // Four neighbours blended at fx, fy (BilerpColour) and laid over; the common opaque case
  // is blended here the way BilerpColour blends equal alphas, and laid over by table.
  uint32_t OverQuad(uint32_t view, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11,
                    uint32_t fx, uint32_t fy) const {
    if ((p00 & p10 & p01 & p11) < 0xFF000000u)
      return Over(view, BilerpColour(p00, p10, p01, p11, fx, fy));
    uint32_t out = view & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t top = Mix(Channel(p00, shift), Channel(p10, shift), fx);
      const uint32_t bottom = Mix(Channel(p01, shift), Channel(p11, shift), fx);
      out |= Mix(Channel(view, shift), opaque[Mix(top, bottom, fy)], strength) << shift;
    }
    return out;
  }
  uint32_t White(uint32_t view) const {
    uint32_t out = view & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
      out |= Mix(Channel(view, shift), 255u, strength) << shift;
    return out;
  }

  uint32_t strength;    // 0..256
  uint8_t opaque[256];  // a channel of an opaque sample laid over white
};

uint32_t Fraction(int64_t position) { return static_cast<uint32_t>((position >> 8) & 255); }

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
  const Compose compose(definition_.Strength());
  const IRect view = canvas->GetViewRect();
  const int32_t VW = view.right - view.left, VH = view.bottom - view.top;
  if (VW <= 0 || VH <= 0) return kStatusOk;
  const TracingMapping m =
      MapTracingToView(definition_, VW, VH, canvas->GetZoom(), image.width, image.height);
  const TracingAxis ax = TracingBandAxis(m.x, rect.left, rect.right, VW,
                                         canvas->GetFlipHorizontal() != 0, m.wrap, image.width);
  const TracingAxis ay = TracingBandAxis(m.y, rect.top, rect.bottom, VH,
                                         canvas->GetFlipVertical() != 0, m.wrap, image.height);
  const int32_t width = rect.right - rect.left;
  const int64_t spanX = TracingSpan(image.width), spanY = TracingSpan(image.height);
  const int64_t stride = image.stride;
  int64_t y = ay.start;
  for (int32_t row = 0; row < rect.bottom - rect.top; ++row) {
    uint32_t* out = target.Row(row);
    const int64_t iy = y >> 16;
    const uint32_t fy = Fraction(y);
    if (m.wrap) {
      const uint32_t* r0 = image.pixels + iy * stride;
      const uint32_t* r1 = image.pixels + (iy + 1 == image.height ? 0 : iy + 1) * stride;
      int64_t x = ax.start;
      for (int32_t i = 0; i < width; ++i) {
        const int64_t ix = x >> 16, ix1 = ix + 1 == image.width ? 0 : ix + 1;
        out[i] = compose.OverQuad(out[i], r0[ix], r0[ix1], r1[ix], r1[ix1], Fraction(x), fy);
        x += ax.step;
        if (x >= spanX) x -= spanX;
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
      int64_t x = ax.start;
      for (int32_t i = 0; i < width; ++i, x += ax.step) {
        const int64_t ix = x >> 16;
        if (inside && ix >= 0 && ix < image.width - 1) {
          const uint32_t* p = r0 + ix;
          out[i] = compose.OverQuad(out[i], p[0], p[1], p[stride], p[stride + 1], Fraction(x), fy);
        } else if (ix < -1 || ix > image.width - 1) {
          out[i] = compose.White(out[i]);
        } else {
          out[i] = compose.Over(out[i], image.Sample(x, y));
        }
      }
    }
    y += ay.step;
  }
  return kStatusOk;
}

gCStatus CTracingManager::DrawOverlayTransformed(const IRect& rect, const CImNav& target) const {
  const TracingPixels image(image_);
  if (image.Empty()) return kStatusNoMemory;
  CCanvas* canvas = Canvas();
  if (!IsDrawn() || RectIsEmpty(rect)) return kStatusOk;
  const Compose compose(definition_.Strength());
  const int32_t W = canvas->GetWidth(), H = canvas->GetHeight();
  if (W <= 0 || H <= 0) return kStatusOk;
  const TracingMapping m = MapTracingToCanvas(definition_, W, H, image.width, image.height);

  // The turned view's own walk, so that the image sits on the canvas pixels it is drawn with.
  const TurnedViewWalk walk = WalkTurnedView(*canvas);
  const int64_t ucol = walk.ucol, vcol = walk.vcol, urow = walk.urow, vrow = walk.vrow;
  int64_t u0 = walk.u0, v0 = walk.v0;
  // From pixel centres to the pixel edges the unturned mapping measures from.
  u0 += 32768;
  v0 += 32768;
  const int64_t limitX = TracingSpan(W), limitY = TracingSpan(H);
  const int64_t spanX = TracingSpan(image.width), spanY = TracingSpan(image.height);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* out = target.Row(y - rect.top);
    int64_t u = u0 + y * urow + rect.left * ucol, v = v0 + y * vrow + rect.left * vcol;
    for (int32_t x = rect.left; x < rect.right; ++x, u += ucol, v += vcol) {
      if (u < 0 || v < 0 || u >= limitX || v >= limitY) continue;
      // u < 2^31 and a step below 2^33: the product stays inside 64 bits.
      int64_t px = ((u * m.x.step) >> 16) + m.x.start;
      int64_t py = ((v * m.y.step) >> 16) + m.y.start;
      uint32_t& pixel = out[x - rect.left];
      if (m.wrap) {
        px = TracingWrap(px, spanX);
        py = TracingWrap(py, spanY);
        const int64_t ix = px >> 16, iy = py >> 16;
        const int64_t ix1 = ix + 1 == image.width ? 0 : ix + 1;
        const uint32_t* r0 = image.pixels + iy * image.stride;
        const uint32_t* r1 = image.pixels + (iy + 1 == image.height ? 0 : iy + 1) * image.stride;
        pixel =
            compose.OverQuad(pixel, r0[ix], r0[ix1], r1[ix], r1[ix1], Fraction(px), Fraction(py));
        continue;
      }
      const int64_t ix = px >> 16, iy = py >> 16;
      if (ix >= 0 && iy >= 0 && ix < image.width - 1 && iy < image.height - 1) {
        const uint32_t* p = image.pixels + iy * image.stride + ix;
        pixel = compose.OverQuad(pixel, p[0], p[1], p[image.stride], p[image.stride + 1],
                                 Fraction(px), Fraction(py));
      } else {
        pixel = compose.Over(pixel, image.Sample(px, py));
      }
    }
  }
  return kStatusOk;
}
