#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CImage;
class CTracingImageDef;

// Where the tracing image lies under the canvas: image positions in 16.16 fixed point, one
// axis at a time. Everything is 64-bit: an image side times 65536 passes 32 bits from 32768
// pixels on, and so does a wide side times a small-scale step.
struct TracingAxis {
  int64_t step = 0;   // image units per canvas (or view) pixel
  int64_t start = 0;  // image position of pixel 0
};

struct TracingMapping {
  TracingAxis x;
  TracingAxis y;
  bool wrap = false;  // the tiling mode: positions repeat over the image
};

// The image size times 65536: where positions wrap in the tiling mode.
inline int64_t TracingSpan(int32_t side) { return static_cast<int64_t>(side) * 65536; }

// v modulo m, in 0 .. m - 1.
inline int64_t TracingWrap(int64_t v, int64_t m) {
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}

// The image (w x h) onto a canvas of W x H.
TracingMapping MapTracingToCanvas(const CTracingImageDef& def, int32_t W, int32_t H, int32_t w,
                                  int32_t h);

// The image onto the unturned view: W x H is the displayed size of the canvas, zoom the view's.
// In the scaled modes the step follows the zoom while the offset stays in canvas pixels.
TracingMapping MapTracingToView(const CTracingImageDef& def, int32_t W, int32_t H, float zoom,
                                int32_t w, int32_t h);

// One band of the unturned view: the axis moved to the band's first pixel, mirrored when the
// view is flipped (the band's first pixel is then the view's `viewSide - first`, and the step
// runs backwards; in the tiling mode as the wrapped step span - step).
TracingAxis TracingBandAxis(const TracingAxis& axis, int32_t first, int32_t last, int32_t viewSide,
                            bool flipped, bool wrap, int32_t imageSide);

// The tracing image's pixels as the drawing and sampling read them. Taken without locking the
// image, which would write its fields from several bands at once; empty (null pixels) for an
// image without pixels.
struct TracingPixels {
  const uint32_t* pixels = nullptr;
  int64_t stride = 0;  // in pixels
  int32_t width = 0;
  int32_t height = 0;

  explicit TracingPixels(const CImage* image);
  bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
  uint32_t At(int64_t x, int64_t y) const { return pixels[y * stride + x]; }
  // Outside the image: transparent.
  uint32_t AtOrClear(int64_t x, int64_t y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0u : At(x, y);
  }
  // Bilinear at 16.16 (x, y): inside the image a full blend; on the one-pixel border around it
  // only the pixels that exist, each by its weight, so the image fades out over one pixel;
  // farther out transparent.
  uint32_t Sample(int64_t x, int64_t y) const;
  // The same repeating endlessly; x and y already wrapped into the image.
  uint32_t SampleWrapped(int64_t x, int64_t y) const;
};
