// The tracing image over a turned band a row at a time. A row of the turned view crosses the
// canvas in one stretch, found before the row is walked; inside it the image positions step
// by exact integer increments, wrapped as they go when tiling, instead of a product and a
// division per pixel. The bytes are those of DrawTurnedPerPixel.
#include <algorithm>
#include <cstdint>

#include "engine/backbone/detail/TracingCompose.h"
#include "engine/backbone/detail/TracingDraw.h"
#include "framework/image/CImNav.h"

namespace tracingdraw {
namespace {

// Floor of a / b, b not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The pixels i of [0, n) with 0 <= a + i d < limit, as [lo, hi); one stretch, since a + i d
// runs one way.
void Stretch(int64_t a, int64_t d, int64_t limit, int32_t n, int32_t& lo, int32_t& hi) {
  int64_t first = 0, last = n;
  if (d == 0) {
    if (a < 0 || a >= limit) last = 0;
  } else if (d > 0) {
    first = std::max<int64_t>(first, FloorDiv(-a + d - 1, d));
    last = std::min<int64_t>(last, FloorDiv(limit - 1 - a, d) + 1);
  } else {
    first = std::max<int64_t>(first, FloorDiv(limit - 1 - a, d) + (((limit - 1 - a) % d) ? 1 : 0));
    last = std::min<int64_t>(last, FloorDiv(-a, d) + 1);
  }
  lo = static_cast<int32_t>(std::max<int64_t>(first, lo));
  hi = static_cast<int32_t>(std::min<int64_t>(last, hi));
}

// An image axis walked along a row: the 16.16 position of the current pixel, wrapped into the
// image when tiling. step x u is kept rather than the position, so that no product with the
// start can leave 64 bits.
class AxisWalk {
 public:
  AxisWalk(const TracingAxis& axis, bool wrap, int32_t side)
      : axis_(axis), wrap_(wrap), span_(TracingSpan(side) * 65536) {}
  // At canvas coordinate u (inside the canvas), going on by du a pixel.
  void Start(int64_t u, int64_t du) {
    scaled_ = u * axis_.step;
    delta_ = du * axis_.step;
    if (wrap_) {
      // Position x 65536 modulo the image side x 65536 x 65536: its top bits are the
      // position modulo the side; the start already lies inside the image.
      scaled_ = TracingWrap(scaled_, span_) + axis_.start * 65536;
      if (scaled_ >= span_) scaled_ -= span_;
      delta_ = TracingWrap(delta_, span_);
    }
  }
  int64_t Position() const { return wrap_ ? scaled_ >> 16 : (scaled_ >> 16) + axis_.start; }
  void Next() {
    scaled_ += delta_;
    if (wrap_ && scaled_ >= span_) scaled_ -= span_;
  }

 private:
  TracingAxis axis_;
  bool wrap_;
  int64_t span_;
  int64_t scaled_ = 0;
  int64_t delta_ = 0;
};

}  // namespace

void DrawTurnedRows(const TracingPixels& image, uint32_t strength, const TurnedBand& band,
                    const CImNav& target) {
  // Sides whose wrapped sums could leave 64 bits are left to the per-pixel walk.
  constexpr int32_t kLargestSide = 1 << 24;
  if (image.width >= kLargestSide || image.height >= kLargestSide || band.W >= kLargestSide ||
      band.H >= kLargestSide) {
    DrawTurnedPerPixel(image, strength, band, target);
    return;
  }
  const Compose compose(strength);
  const TracingMapping& m = band.mapping;
  const IRect& rect = band.rect;
  const TurnedViewWalk& walk = band.walk;
  // From pixel centres to the pixel edges the unturned mapping measures from.
  const int64_t u0 = walk.u0 + 32768, v0 = walk.v0 + 32768;
  const int64_t limitX = TracingSpan(band.W), limitY = TracingSpan(band.H);
  const int64_t stride = image.stride;
  const int32_t width = rect.right - rect.left;
  const int64_t w = image.width, h = image.height;
  AxisWalk ax(m.x, m.wrap, image.width), ay(m.y, m.wrap, image.height);
  // Positions to the quad of a pixel, or false on the border around a plain image.
  auto quad = [&](int64_t px, int64_t py, Quad& q) {
    const int64_t ix = px >> 16, iy = py >> 16;
    const uint32_t* r0;
    const uint32_t* r1;
    int64_t ix1;
    if (m.wrap) {
      ix1 = ix + 1 == w ? 0 : ix + 1;
      r0 = image.pixels + iy * stride;
      r1 = image.pixels + (iy + 1 == h ? 0 : iy + 1) * stride;
    } else {
      if (ix < 0 || iy < 0 || ix >= w - 1 || iy >= h - 1) return false;
      ix1 = ix + 1;
      r0 = image.pixels + iy * stride;
      r1 = r0 + stride;
    }
    q = Quad{r0[ix], r0[ix1], r1[ix], r1[ix1], Fraction(px), Fraction(py)};
    return true;
  };
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* out = target.Row(y - rect.top);
    const int64_t u = u0 + y * walk.urow + rect.left * walk.ucol;
    const int64_t v = v0 + y * walk.vrow + rect.left * walk.vcol;
    int32_t lo = 0, hi = width;
    Stretch(u, walk.ucol, limitX, width, lo, hi);
    Stretch(v, walk.vcol, limitY, width, lo, hi);
    if (lo >= hi) continue;
    // Two pixels inside the canvas keep a column's step below the canvas side, so its
    // products stay inside 64 bits.
    const bool many = hi - lo > 1;
    ax.Start(u + lo * walk.ucol, many ? walk.ucol : 0);
    ay.Start(v + lo * walk.vcol, many ? walk.vcol : 0);
    for (int32_t i = lo; i < hi;) {
      const int64_t px = ax.Position(), py = ay.Position();
      Quad a;
      if (!quad(px, py, a)) {
        out[i] = compose.Over(out[i], image.Sample(px, py));
        ax.Next();
        ay.Next();
        ++i;
        continue;
      }
      ax.Next();
      ay.Next();
      Quad b;
      if (i + 1 < hi && quad(ax.Position(), ay.Position(), b)) {
        compose.OverPair(out + i, a, b);
        ax.Next();
        ay.Next();
        i += 2;
        continue;
      }
      out[i] = compose.OverQuad(out[i], a);
      ++i;
    }
  }
}

}  // namespace tracingdraw
