/*
 * Works out, in 16.16 fixed point, which image position each canvas or view pixel reads: a start
 * and a step per axis. Modes 0 to 2 fit the image to the given sides and ignore offset and scale;
 * higher modes use both, and mode 4 also tiles. The view mapping is then cut to a single band by
 * TracingBandAxis, which also applies flips.
 */
#include "engine/backbone/detail/TracingMapping.h"

#include <algorithm>
#include <cmath>

#include "engine/backbone/tracing/CTracingImageDef.h"

namespace {

// The start that centres `side` pixels of `step` on an image side.
int64_t Centred(int32_t imageSide, int64_t step, int64_t side) {
  return (TracingSpan(imageSide) - step * side) / 2;
}

// round(65536 / scale) with the scale held to its range.
int64_t ScaleStep(const CTracingImageDef& def) {
  return std::llround(65536.0 / static_cast<double>(def.UsedScale()));
}

// The larger step shrinks the image more, so mode 1 shows all of it and mode 2 fills the area. A
// 200x100 image on 100x100 has steps 2.0 and 1.0: mode 1 starts y at -50, mode 2 starts x at 50.
TracingMapping FitMapping(int32_t mode, int64_t W, int64_t H, int32_t w, int32_t h) {
  TracingMapping m;
  const int64_t sx = W > 0 ? TracingSpan(w) / W : 0;
  const int64_t sy = H > 0 ? TracingSpan(h) / H : 0;
  if (mode == 0) {
    m.x.step = sx;
    m.y.step = sy;
    return m;
  }
  const int64_t s = mode == 1 ? std::max(sx, sy) : std::min(sx, sy);
  m.x = {s, Centred(w, s, W)};
  m.y = {s, Centred(h, s, H)};
  return m;
}

// The row loops index tiled positions directly, so a start must lie in [0, span).
void WrapStarts(TracingMapping& m, int32_t w, int32_t h) {
  if (!m.wrap || w <= 0 || h <= 0) return;
  m.x.start = TracingWrap(m.x.start, TracingSpan(w));
  m.y.start = TracingWrap(m.y.start, TracingSpan(h));
}

}  // namespace

TracingMapping MapTracingToCanvas(const CTracingImageDef& def, int32_t W, int32_t H, int32_t w,
                                  int32_t h) {
  const int32_t mode = std::clamp(def.scaleMode, 0, kLastTracingScaleMode);
  if (mode <= 2) return FitMapping(mode, W, H, w, h);
  TracingMapping m;
  const int64_t s = ScaleStep(def);
  m.x = {s, Centred(w, s, W) - static_cast<int64_t>(def.offset.x) * s};
  m.y = {s, Centred(h, s, H) - static_cast<int64_t>(def.offset.y) * s};
  m.wrap = mode == 4;
  WrapStarts(m, w, h);
  return m;
}

TracingMapping MapTracingToView(const CTracingImageDef& def, int32_t W, int32_t H, float zoom,
                                int32_t w, int32_t h) {
  const int32_t mode = std::clamp(def.scaleMode, 0, kLastTracingScaleMode);
  if (mode <= 2) return FitMapping(mode, W, H, w, h);
  TracingMapping m;
  const double z = std::isfinite(zoom) && zoom > 0.0f ? zoom : 1.0;
  const int64_t canvasStep = ScaleStep(def);
  const int64_t s = std::llround((65536.0 / static_cast<double>(def.UsedScale())) / z);
  // The offset counts canvas pixels, so it takes the step without zoom; at zoom 2 an offset of 10
  // moves the image 20 view pixels.
  m.x = {s, Centred(w, s, W) - static_cast<int64_t>(def.offset.x) * canvasStep};
  m.y = {s, Centred(h, s, H) - static_cast<int64_t>(def.offset.y) * canvasStep};
  m.wrap = mode == 4;
  WrapStarts(m, w, h);
  return m;
}

TracingAxis TracingBandAxis(const TracingAxis& axis, int32_t first, int32_t last, int32_t viewSide,
                            bool flipped, bool wrap, int32_t imageSide) {
  TracingAxis out = axis;
  const int64_t span = TracingSpan(imageSide);
  if (!flipped) {
    out.start = axis.start + axis.step * first;
  } else {
    // From the far side: the band's first pixel sits at viewSide - last, plus the band.
    out.start = axis.start + axis.step * (static_cast<int64_t>(viewSide) - last) +
                axis.step * (static_cast<int64_t>(last) - first);
    // A backward step becomes its forward equivalent, because the tiled loops only correct
    // overshoot past the span.
    out.step = wrap && span > 0 ? span - TracingWrap(axis.step, span) : -axis.step;
  }
  if (wrap && span > 0) {
    out.start = TracingWrap(out.start, span);
    // Keeps the step below one span, so a single subtraction per pixel is enough.
    out.step = TracingWrap(out.step, span);
  }
  return out;
}
