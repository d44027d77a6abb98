#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/ViewPixels.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/widgets/CRegion.h"

// The unturned view: desk and shadow around the canvas, the display image copied, smoothed or
// averaged into the canvas rectangle. Positions are 64-bit 16.16 so that no zoom wraps them.

namespace {

constexpr float kBoxZoom = 0.5001f;

// Where a locked navigator's pixels lie in view-widget coordinates.
IRect HeldRect(const CImNav& nav, const CImage* image) {
  return RectOffsetBack(nav.GetRect(), image->GetOrigin());
}

struct Source {
  const uint32_t* pixels = nullptr;
  int64_t stride = 0;  // in pixels
  int32_t width = 0;
  int32_t height = 0;
  uint32_t At(int32_t x, int32_t y) const { return pixels[y * stride + x]; }
};

Source SourceOf(const CImNav& nav) {
  Source s;
  if (!nav.IsLocked()) return s;
  s.pixels = nav.Row(0);
  s.stride = nav.GetStride() / 4;
  s.width = nav.GetWidth();
  s.height = nav.GetHeight();
  return s;
}

// Integer part and 16-bit fraction of a 16.16 position, held to the image's last pair.
void SplitPosition(int64_t p, int32_t size, int32_t* index, uint32_t* fraction) {
  const int64_t i = p >> 16;
  if (size < 2 || i < 0) {
    *index = 0;
    *fraction = 0;
  } else if (i >= size - 1) {
    *index = size - 2;
    *fraction = 0xFFFF;
  } else {
    *index = static_cast<int32_t>(i);
    *fraction = static_cast<uint32_t>(p & 0xFFFF);
  }
}

struct PlainView {
  const Source& src;
  bool flipH;
  bool flipV;
  float zoom;
};

void CopyOne(const CImNav& nav, IRect c, const PlainView& v) {
  // The columns the display image holds; a view rectangle of another size shows no more.
  const int32_t left = std::max(c.left, 0), right = std::min(c.right, v.src.width);
  if (left >= right) return;
  for (int32_t y = c.top; y < c.bottom; ++y) {
    const int32_t sy = v.flipV ? v.src.height - 1 - y : y;
    if (sy < 0 || sy >= v.src.height) continue;
    uint32_t* row = nav.Row(y - c.top) + (left - c.left);
    const uint32_t* source = v.src.pixels + sy * v.src.stride;
    if (!v.flipH) {
      std::memcpy(row, source + left, static_cast<size_t>(right - left) * 4);
      continue;
    }
    const uint32_t* from = source + (v.src.width - 1 - left);
    for (int32_t i = 0; i < right - left; ++i) row[i] = from[-i];
  }
}

// Each display column's pair and weight, the same for every row of the band, and the two
// display rows last interpolated along x: neighbouring view rows mostly share them.
class SmoothColumns {
 public:
  bool Make(const PlainView& v, int64_t x0, int64_t step, int32_t w) {
    const auto n = static_cast<uint64_t>(w);
    if (!index_.SetSize(n, 0) || !next_.SetSize(n, 0) || !weight_.SetSize(n, 0) ||
        !rows_.SetSize(2 * n, 0))
      return false;
    width_ = w;
    src_ = &v.src;
    int64_t xp = x0;
    for (int32_t i = 0; i < w; ++i, xp += step) {
      uint32_t fx = 0;
      SplitPosition(xp, v.src.width, &index_.GetData()[i], &fx);
      next_.GetData()[i] = v.src.width > 1 ? index_.GetData()[i] + 1 : index_.GetData()[i];
      weight_.GetData()[i] = SmoothWeight(fx);
    }
    return true;
  }
  // Display row y interpolated along x; `keep` is a row that must stay cached.
  const uint32_t* Row(int32_t y, int32_t keep) {
    for (int k = 0; k < 2; ++k)
      if (cached_[k] == y) return rows_.GetData() + k * width_;
    const int k = cached_[0] == keep ? 1 : 0;
    cached_[k] = y;
    uint32_t* out = rows_.GetData() + k * width_;
    const uint32_t* row = src_->pixels + y * src_->stride;
    const int32_t* a = index_.GetData();
    const int32_t* b = next_.GetData();
    const uint32_t* wx = weight_.GetData();
    int32_t i = 0;
    for (; i + 4 <= width_; i += 4) {
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(out + i),
          LerpPixels4(FourPixels(row[a[i]], row[a[i + 1]], row[a[i + 2]], row[a[i + 3]]),
                      FourPixels(row[b[i]], row[b[i + 1]], row[b[i + 2]], row[b[i + 3]]),
                      PairWeights(wx[i], wx[i + 1]), PairWeights(wx[i + 2], wx[i + 3])));
    }
    for (; i < width_; ++i) out[i] = LerpPixel(row[a[i]], row[b[i]], wx[i]);
    return out;
  }

 private:
  CMemBlockT<int32_t> index_;
  CMemBlockT<int32_t> next_;
  CMemBlockT<uint32_t> weight_;
  CMemBlockT<uint32_t> rows_;
  int32_t cached_[2] = {-1, -1};
  int32_t width_ = 0;
  const Source* src_ = nullptr;
};

void SampleSmooth(const CImNav& nav, IRect c, const PlainView& v) {
  const double z = v.zoom;
  // Columns step from the canvas's own left edge, so a pixel samples the same position
  // whichever rectangle repaints it.
  int64_t step = std::llround(65536.0 / z);
  int64_t x0 = c.left * step;
  if (v.flipH) {
    step = -step;
    x0 = (static_cast<int64_t>(v.src.width) - 1) * 65536 - x0;
  }
  const int32_t w = c.right - c.left;
  SmoothColumns columns;
  // Without memory for the table the canvas part keeps its pixels this time.
  if (!columns.Make(v, x0, step, w)) return;
  for (int32_t r = 0; r < c.bottom - c.top; ++r) {
    int64_t yp = std::llround((r / z + c.top / z) * 65536.0);
    if (v.flipV) yp = static_cast<int64_t>(v.src.height) * 65536 - yp - 65536;
    int32_t iy = 0;
    uint32_t fy = 0;
    SplitPosition(yp, v.src.height, &iy, &fy);
    const uint32_t wy = SmoothWeight(fy);
    const int32_t iy1 = v.src.height > 1 ? iy + 1 : iy;
    const uint32_t* top = columns.Row(iy, iy1);
    const uint32_t* bottom = columns.Row(iy1, iy);
    uint32_t* out = nav.Row(r);
    const __m128i weights = PairWeights(wy, wy);
    int32_t i = 0;
    for (; i + 4 <= w; i += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), LerpPixels4(a, b, weights, weights));
    }
    for (; i < w; ++i) out[i] = LerpPixel(top[i], bottom[i], wy);
  }
}

// The display span [i s, (i + 1) s) >> 16 of view position i, mirrored in the image when
// flipped and clipped to it.
void BoxSpan(int64_t i, int64_t s, int32_t size, bool flip, int64_t* lo, int64_t* hi) {
  int64_t a = (i * s) >> 16, b = (i * s + s) >> 16;
  if (flip) {
    const int64_t t = size - b;
    b = size - a;
    a = t;
  }
  *lo = a < 0 ? 0 : a;
  *hi = b > size ? size : b;
}

// sum / count rounded down, by a reciprocal: (sum + 0.5) / count stays at least 0.5 / count
// clear of the next whole number, far beyond the product's error.
uint32_t DivideDown(uint64_t sum, double reciprocal) {
  return static_cast<uint32_t>((static_cast<double>(sum) + 0.5) * reciprocal);
}

void SampleBox(const CImNav& nav, IRect c, const PlainView& v) {
  const int64_t s = std::llround(65536.0 / v.zoom);
  const int32_t w = c.right - c.left;
  // Each column's span, the same for every row of the band.
  CMemBlockT<int64_t> spans;
  if (!spans.SetSize(2 * static_cast<uint64_t>(w), 0)) return;  // kept as it was, this time
  int64_t* span = spans.GetData();
  for (int32_t i = 0; i < w; ++i)
    BoxSpan(c.left + i, s, v.src.width, v.flipH, &span[2 * i], &span[2 * i + 1]);
  for (int32_t y = c.top; y < c.bottom; ++y) {
    int64_t y0 = 0, y1 = 0;
    BoxSpan(y, s, v.src.height, v.flipV, &y0, &y1);
    if (y0 >= y1) continue;
    uint32_t* out = nav.Row(y - c.top);
    const uint32_t* first = v.src.pixels + y0 * v.src.stride;
    for (int32_t i = 0; i < w; ++i) {
      const int64_t x0 = span[2 * i], x1 = span[2 * i + 1];
      if (x0 >= x1) continue;
      // Red at bit 32 and blue at bit 0 of one sum: neither reaches the other.
      uint64_t redBlue = 0, green = 0;
      const uint32_t* row = first;
      for (int64_t sy = y0; sy < y1; ++sy, row += v.src.stride) {
        for (int64_t sx = x0; sx < x1; ++sx) {
          const uint32_t p = row[sx];
          redBlue += (static_cast<uint64_t>(p & 0xFF0000u) << 16) | (p & 0xFFu);
          green += p & 0xFF00u;
        }
      }
      const double reciprocal = 1.0 / static_cast<double>((x1 - x0) * (y1 - y0));
      out[i] = 0xFF000000u | DivideDown(redBlue >> 32, reciprocal) << 16 |
               DivideDown(green >> 8, reciprocal) << 8 |
               DivideDown(redBlue & 0xFFFFFFFFu, reciprocal);
    }
  }
}

}  // namespace

bool CCanvasDirtyRectUpdater::FillDesk(const IRect& rect, CImage* viewImage,
                                       const Desk& desk) const {
  CImNav nav(viewImage, &rect);
  if (!nav.IsLocked()) return false;
  const IRect held = HeldRect(nav, viewImage);
  CImNav texture(desk.texture);
  if (desk.texture && !texture.IsLocked()) return false;
  const Source tex = SourceOf(texture);
  for (int32_t y = held.top; y < held.bottom; ++y) {
    uint32_t* row = nav.Row(y - held.top);
    if (!tex.pixels) {
      for (int32_t x = held.left; x < held.right; ++x) row[x - held.left] = desk.colour;
      continue;
    }
    const uint32_t* texRow = tex.pixels + Wrap(y, tex.height) * tex.stride;
    for (int32_t x = held.left; x < held.right; ++x)
      row[x - held.left] = ModulateDesk(desk.colour, texRow[Wrap(x, tex.width)]);
  }
  if (!ShadowTablesReady()) return true;
  const IRect s = RectIntersection(held, shadowRect_);
  if (RectIsEmpty(s)) return true;
  const uint32_t* across = horizontal_.GetData();
  const uint32_t* down = vertical_.GetData();
  for (int32_t y = s.top; y < s.bottom; ++y) {
    uint32_t* row = nav.Row(y - held.top);
    const uint32_t vy = down[y - shadowRect_.top];
    for (int32_t x = s.left; x < s.right; ++x) {
      // Both weights are at most 16 bits: the product fits an unsigned 32-bit value.
      const uint32_t a = (across[x - shadowRect_.left] * vy) >> 24;
      if (a != 0) row[x - held.left] = BlendToward(row[x - held.left], shadowColour_, a);
    }
  }
  return true;
}

void CCanvasDirtyRectUpdater::RenderBandPlain(const IRect& rect, CImage* viewImage) {
  const Desk desk = DeskOf();
  const IRect view = canvas_->GetViewRect();
  IRect parts[4];
  const uint32_t n = SubtractRect(rect, view, parts);
  for (uint32_t i = 0; i < n; ++i) {
    if (!FillDesk(parts[i], viewImage, desk)) return;
  }
  const IRect c = RectIntersection(rect, view);
  if (RectIsEmpty(c)) return;
  CImNav nav(viewImage, &c);
  if (!nav.IsLocked()) return;
  const IRect held = HeldRect(nav, viewImage);
  if (RectIsEmpty(held)) return;
  const IRect inCanvas = RectOffsetBack(held, RectTopLeft(view));

  if (IsLive()) {
    CImNav display(displayImage_);
    const Source src = SourceOf(display);
    for (int32_t y = held.top; y < held.bottom; ++y) {
      uint32_t* row = nav.Row(y - held.top);
      for (int32_t x = held.left; x < held.right; ++x) {
        if (x < 0 || y < 0 || x >= src.width || y >= src.height) continue;
        const uint32_t p = src.At(x, y);
        row[x - held.left] = p >> 24 == 0xFF ? p : desk.colour;
      }
    }
  } else {
    CImNav display(displayImage_);
    const Source src = SourceOf(display);
    if (src.pixels && src.width > 0 && src.height > 0) {
      const PlainView v{src, canvas_->GetFlipHorizontal() != 0, canvas_->GetFlipVertical() != 0,
                        canvas_->GetZoom()};
      if (v.zoom == 1.0f) {
        CopyOne(nav, inCanvas, v);
      } else if (v.zoom > kBoxZoom) {
        SampleSmooth(nav, inCanvas, v);
      } else {
        SampleBox(nav, inCanvas, v);
      }
    }
  }
  CanvasTracingHost* tracing = GetCanvasTracingHost();
  if (tracing->HasTracingImage()) tracing->DrawOverlay(inCanvas, nav);
  const CanvasGridSettings& grid = canvas_->GetGridSettings();
  if (grid.visible) (void)grid.Draw(inCanvas, nav);  // a cell too small to draw shows no lines
}
