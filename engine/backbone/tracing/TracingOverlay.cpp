// The tracing image drawn over one band of the view: 16.16 positions with integer colour
// arithmetic, on the view's worker bands. Reading only: the manager, its image and the canvas
// stay as they are while the main thread waits for the bands.
#include <cmath>

#include "engine/backbone/detail/TracingMapping.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/Interpolation.h"
#include "framework/core/SinCosTable.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

namespace {

constexpr float kTurnRadians = 6.2831855f;
constexpr uint32_t kWhite = 0x00FFFFFFu;

// 0..255 to 0..256, so that 255 is whole.
uint32_t Widen(uint32_t v) { return (v * 0x40807Fu) >> 22; }

// p towards q by f/256, the change rounded.
uint32_t Mix(uint32_t p, uint32_t q, uint32_t f) {
  return p <= q ? p + (((q - p) * f + 127) >> 8) : p - (((p - q) * f + 127) >> 8);
}

// How a sample is laid over the view: its alpha at 121/256 over white, then mixed into the
// view pixel by the strength. The view pixel's alpha is kept.
struct Compose {
  uint32_t strength;  // 0..256

  uint32_t Over(uint32_t view, uint32_t sample) const {
    const uint32_t a = Widen(((sample >> 24) * 121u) >> 8);
    uint32_t out = view & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t c = (sample >> shift) & 255u;
      const uint32_t overlay = 255u - (((255u - c) * a + 127u) >> 8);
      out |= Mix((view >> shift) & 255u, overlay, strength) << shift;
    }
    return out;
  }
  uint32_t White(uint32_t view) const {
    uint32_t out = view & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
      out |= Mix((view >> shift) & 255u, 255u, strength) << shift;
    return out;
  }
};

uint32_t Fraction(int64_t position) { return static_cast<uint32_t>((position >> 8) & 255); }

int64_t Fixed(double v) { return std::llround(v * 65536.0); }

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
  const Compose compose{Widen(definition_.Strength())};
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
  int64_t y = ay.start;
  for (int32_t row = 0; row < rect.bottom - rect.top; ++row) {
    uint32_t* out = target.Row(row);
    const int64_t iy = y >> 16;
    if (m.wrap) {
      int64_t x = ax.start;
      for (int32_t i = 0; i < width; ++i) {
        out[i] = compose.Over(out[i], image.SampleWrapped(x, y));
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
      int64_t x = ax.start;
      for (int32_t i = 0; i < width; ++i, x += ax.step) {
        const int64_t ix = x >> 16;
        out[i] = ix < -1 || ix > image.width - 1 ? compose.White(out[i])
                                                 : compose.Over(out[i], image.Sample(x, y));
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
  const Compose compose{Widen(definition_.Strength())};
  const int32_t W = canvas->GetWidth(), H = canvas->GetHeight();
  if (W <= 0 || H <= 0) return kStatusOk;
  const TracingMapping m = MapTracingToCanvas(definition_, W, H, image.width, image.height);

  // The view's inverse, as the turned view's renderer walks it, so that the image sits on the
  // canvas pixels it is drawn with.
  float sine = 0.0f, cosine = 1.0f;
  SinCosTable::Get().Lookup(canvas->GetRotation() * -kTurnRadians, sine, cosine);
  const double c = cosine, s = sine, z = canvas->GetZoom() > 0.0f ? canvas->GetZoom() : 1.0;
  const IRect view = canvas->GetViewRect();
  const double cx = (view.left + view.right) / 2.0, cy = (view.top + view.bottom) / 2.0;
  int64_t u0 = Fixed(W / 2.0 - 0.5 + (-cx * c + cy * s) / z);
  int64_t v0 = Fixed(H / 2.0 - 0.5 + (-cx * s - cy * c) / z);
  int64_t ucol = Fixed(c / z), vcol = Fixed(s / z), urow = Fixed(-s / z), vrow = Fixed(c / z);
  if (canvas->GetFlipHorizontal()) {
    u0 = (static_cast<int64_t>(W) - 1) * 65536 - u0;
    ucol = -ucol;
    urow = -urow;
  }
  if (canvas->GetFlipVertical()) {
    v0 = (static_cast<int64_t>(H) - 1) * 65536 - v0;
    vcol = -vcol;
    vrow = -vrow;
  }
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
      uint32_t sample = 0;
      if (m.wrap) {
        sample = image.SampleWrapped(TracingWrap(px, spanX), TracingWrap(py, spanY));
      } else {
        sample = image.Sample(px, py);
      }
      out[x - rect.left] = compose.Over(out[x - rect.left], sample);
    }
  }
  return kStatusOk;
}
