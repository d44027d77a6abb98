/*
 * Blurs an 8-bit plane in place, the rows first and then the columns of that result. The radius
 * becomes a widest spacing and a fraction; each line runs one weighted pass at that spacing, then
 * full passes at half of it and so on down to 1. Rows, single columns and groups of four share one
 * routine, which works through a scratch buffer the plane-level call allocates.
 */
#include "content/stencils/ShadowBlur8.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "framework/image/RealToInt.h"

namespace {

// `lanes` interleaved lines (lane l of element i at line[i * stride + l]) blurred alike.
template <int lanes>
void BlurLanes(uint8_t* line, ptrdiff_t stride, uint32_t step, uint32_t frac, int32_t n,
               uint8_t* before) {
  if (n <= 0) return;
  uint32_t first[lanes], last[lanes];
  for (int l = 0; l < lanes; ++l) {
    first[l] = line[l];
    last[l] = line[(n - 1) * stride + l];
  }
  // Spacings longer than the line are dropped: 16 on a line of 5 values becomes 4. That narrower
  // pass would have been a full one, so it gets the full fraction.
  if (step > static_cast<uint32_t>(n)) {
    while (step > static_cast<uint32_t>(n)) step >>= 1;
    frac = 65536;
  }
  // The weights w, 65536 - 2w and w add up to 65536, so a flat line keeps its value. A fraction of
  // 65536 gives quarter, half, quarter; a fraction of 0 leaves the line as it is.
  const uint32_t w = frac >> 2;
  bool fractional = true;
  for (; step >= 1; step >>= 1, fractional = false) {
    // Neighbours are read from this copy, as the line itself is overwritten from its start.
    for (int32_t i = 0; i < n; ++i)
      for (int l = 0; l < lanes; ++l) before[i * lanes + l] = line[i * stride + l];
    const auto s = static_cast<int32_t>(step);
    for (int32_t i = 0; i < n; ++i) {
      for (int l = 0; l < lanes; ++l) {
        const uint32_t prev = i - s >= 0 ? before[(i - s) * lanes + l] : first[l];
        const uint32_t next = i + s < n ? before[(i + s) * lanes + l] : last[l];
        const uint32_t v = before[i * lanes + l];
        const uint32_t out = fractional ? ((prev + next) * w + v * 2 * (32768 - w)) >> 16
                                        : (prev + 2 * v + next + 2) >> 2;
        line[i * stride + l] = static_cast<uint8_t>(std::min(out, 255u));
      }
    }
    if (step == 1) break;
  }
}

}  // namespace

void BlurRow8(uint8_t* line, ptrdiff_t stride, uint32_t step, uint32_t frac, int32_t n,
              uint8_t* scratch) {
  BlurLanes<1>(line, stride, step, frac, n, scratch);
}

void BlurColumns8x4(uint8_t* top, ptrdiff_t stride, uint32_t step, uint32_t frac, int32_t n,
                    uint8_t* scratch) {
  BlurLanes<4>(top, stride, step, frac, n, scratch);
}

void BlurColumn8(uint8_t* top, ptrdiff_t stride, uint32_t step, uint32_t frac, int32_t n,
                 uint8_t* scratch) {
  BlurLanes<1>(top, stride, step, frac, n, scratch);
}

namespace {

// Rows of w bytes `stride` apart.
uint32_t BlurPlane8(uint8_t* top, int32_t w, int32_t h, ptrdiff_t stride, float radius) {
  if (!(radius >= 0.000001f)) return std::isnan(radius) ? 0 : 1;
  // Radii under 1 map to 0.5..1, so only the pass at spacing 1 runs. Radius 3 gives levels of
  // about 2.585: spacing 4 with a fraction of 0.585, then full passes at 2 and 1.
  const double r = radius >= 1.0f ? radius : radius * 0.5 + 0.5;
  const double levels = std::log2(r) + 1.0;
  const int32_t whole = std::min(TruncToInt32(levels), 30);
  const auto step = uint32_t{1} << whole;
  const auto frac = static_cast<uint32_t>(TruncToInt32((levels - whole) * 65536.0));
  if (w <= 0 || h <= 0) return 1;
  // Sized for four columns on the longer side, and obtained before a pixel changes, so a failure
  // leaves the plane untouched.
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow)
                                         uint8_t[static_cast<size_t>(std::max(w, h)) * 4]);
  if (!scratch) return 0;
  for (int32_t y = 0; y < h; ++y) BlurRow8(top + stride * y, 1, step, frac, w, scratch.get());
  int32_t x = 0;
  for (; x <= w - 4; x += 4) BlurColumns8x4(top + x, stride, step, frac, h, scratch.get());
  for (; x < w; ++x) BlurColumn8(top + x, stride, step, frac, h, scratch.get());
  return 1;
}

}  // namespace

uint32_t BlurMask8(CImage8& plane, float radius) {
  if (!(radius >= 0.000001f)) return std::isnan(radius) ? 0 : 1;
  CImNav8 nav(&plane);
  if (!nav.IsLocked()) return 0;
  const int32_t w = nav.GetWidth();
  const int32_t h = nav.GetHeight();
  if (w <= 0 || h <= 0) return 1;
  // A plane of one row has no second row to measure the stride from.
  const ptrdiff_t stride = h > 1 ? nav.Row(1) - nav.Row(0) : w;
  return BlurPlane8(nav.Row(0), w, h, stride, radius);
}

uint32_t BlurMask8(CRLE8& mask, float radius) {
  if (mask.IsCoded()) return 0;
  if (mask.GetData() == nullptr) return 1;
  return BlurPlane8(mask.GetData(), mask.GetWidth(), mask.GetHeight(), mask.GetWidth(), radius);
}

IRect RectQuarter(const IRect& r) { return {r.left / 4, r.top / 4, r.right / 4, r.bottom / 4}; }
