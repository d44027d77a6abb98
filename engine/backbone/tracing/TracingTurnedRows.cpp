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
template <bool kWrap>
class AxisWalk {
 public:
  AxisWalk() = default;
  AxisWalk(const TracingAxis& axis, int32_t side) : axis_(axis), span_(TracingSpan(side) * 65536) {}
  // At canvas coordinate u (inside the canvas), going on by du a pixel.
  void Start(int64_t u, int64_t du) {
    scaled_ = u * axis_.step;
    delta_ = du * axis_.step;
    if (kWrap) {
      // Position x 65536 modulo the image side x 65536 x 65536: its top bits are the
      // position modulo the side; the start already lies inside the image.
      scaled_ = TracingWrap(scaled_, span_) + axis_.start * 65536;
      if (scaled_ >= span_) scaled_ -= span_;
      delta_ = TracingWrap(delta_, span_);
    }
  }
  int64_t Position() const { return kWrap ? scaled_ >> 16 : (scaled_ >> 16) + axis_.start; }
  void Next() {
    scaled_ += delta_;
    if (kWrap && scaled_ >= span_) scaled_ -= span_;
  }

 private:
  TracingAxis axis_;
  int64_t span_ = 0;
  int64_t scaled_ = 0;
  int64_t delta_ = 0;
};

// Compose::OverPair with the one-product mixes.
[[gnu::always_inline]] inline void OverPair(const Compose& compose, uint32_t* out, const Quad& a,
                                            const Quad& b) {
#if defined(__SSE2__)
  if ((a.p00 & a.p10 & a.p01 & a.p11 & b.p00 & b.p10 & b.p01 & b.p11) >= 0xFF000000u) {
    const __m128i zero = _mm_setzero_si128();
    auto pair = [&zero](uint32_t first, uint32_t second) {
      return _mm_unpacklo_epi8(
          _mm_set_epi32(0, 0, static_cast<int>(second), static_cast<int>(first)), zero);
    };
    const auto fa = static_cast<int16_t>(a.fx), fb = static_cast<int16_t>(b.fx);
    const __m128i fx = _mm_set_epi16(fb, fb, fb, fb, fa, fa, fa, fa);
    const __m128i top = MixLanesOneProduct(pair(a.p00, b.p00), pair(a.p10, b.p10), fx);
    const __m128i bottom = MixLanesOneProduct(pair(a.p01, b.p01), pair(a.p11, b.p11), fx);
    const auto ya = static_cast<int16_t>(a.fy), yb = static_cast<int16_t>(b.fy);
    const __m128i c =
        MixLanesOneProduct(top, bottom, _mm_set_epi16(yb, yb, yb, yb, ya, ya, ya, ya));
    const __m128i views = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
    const __m128i mixed =
        OverOpaqueOneProduct(c, _mm_unpacklo_epi8(views, zero), Lanes(compose.strength));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     KeepViewAlpha(_mm_packus_epi16(mixed, zero), views));
    return;
  }
#endif
  compose.OverPair(out, a, b);
}

// The turned band in one of its two forms: a plain image, or tiles.
template <bool kWrap>
void WalkTurned(const TracingPixels& image, const Compose& compose, const TurnedBand& band,
                const CImNav& target) {
  const TracingMapping& m = band.mapping;
  const IRect& rect = band.rect;
  const TurnedViewWalk& walk = band.walk;
  // From pixel centres to the pixel edges the unturned mapping measures from.
  const int64_t u0 = walk.u0 + 32768, v0 = walk.v0 + 32768;
  const int64_t limitX = TracingSpan(band.W), limitY = TracingSpan(band.H);
  const int64_t stride = image.stride;
  const int32_t width = rect.right - rect.left;
  const int64_t w = image.width, h = image.height;
  const AxisWalk<kWrap> ax(m.x, image.width), ay(m.y, image.height);
  // Positions to the quad of a pixel, or false on the border around a plain image.
  auto quad = [&](int64_t px, int64_t py, Quad& q) {
    const int64_t ix = px >> 16, iy = py >> 16;
    const uint32_t* r0;
    const uint32_t* r1;
    int64_t ix1;
    if (kWrap) {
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
  // Farther from a plain image than its one-pixel border: the sample there is clear.
  auto far = [&](int64_t px, int64_t py) {
    const int64_t ix = px >> 16, iy = py >> 16;
    return !kWrap && (ix < -1 || iy < -1 || ix > w - 1 || iy > h - 1);
  };
  // Rows in blocks, walked a strip of columns at a time, so that the image pixels one row
  // reads are still at hand when the next row reads their neighbours.
  constexpr int32_t kBlockRows = 32, kStrip = 128;
  struct RowWalk {
    AxisWalk<kWrap> x, y;
    int32_t next, end;
  };
  for (int32_t top = rect.top; top < rect.bottom; top += kBlockRows) {
    const int32_t rows = std::min(kBlockRows, rect.bottom - top);
    RowWalk walks[kBlockRows];
    for (int32_t r = 0; r < rows; ++r) {
      const int64_t y = top + r;
      const int64_t u = u0 + y * walk.urow + rect.left * walk.ucol;
      const int64_t v = v0 + y * walk.vrow + rect.left * walk.vcol;
      int32_t lo = 0, hi = width;
      Stretch(u, walk.ucol, limitX, width, lo, hi);
      Stretch(v, walk.vcol, limitY, width, lo, hi);
      RowWalk& row = walks[r];
      row = RowWalk{ax, ay, lo, lo < hi ? hi : lo};
      if (lo >= hi) continue;
      // Two pixels inside the canvas keep a column's step below the canvas side, so its
      // products stay inside 64 bits.
      const bool many = hi - lo > 1;
      row.x.Start(u + lo * walk.ucol, many ? walk.ucol : 0);
      row.y.Start(v + lo * walk.vcol, many ? walk.vcol : 0);
    }
    for (int32_t strip = 0; strip < width; strip += kStrip) {
      for (int32_t r = 0; r < rows; ++r) {
        RowWalk& row = walks[r];
        const int32_t end = std::min(row.end, strip + kStrip);
        uint32_t* out = target.Row(top + r - rect.top);
        // Walked in locals, kept in registers while the row's pixels are drawn.
        AxisWalk<kWrap> wx = row.x, wy = row.y;
        int32_t i = row.next;
        while (i < end) {
          const int64_t px = wx.Position(), py = wy.Position();
          if (far(px, py)) {
            // Beside the image and its border: a run washed towards white.
            const int32_t from = i;
            do {
              wx.Next();
              wy.Next();
              ++i;
            } while (i < end && far(wx.Position(), wy.Position()));
            WhiteRun(compose, out, from, i);
            continue;
          }
          Quad a;
          if (!quad(px, py, a)) {
            out[i] = compose.Over(out[i], image.Sample(px, py));
            wx.Next();
            wy.Next();
            ++i;
            continue;
          }
          wx.Next();
          wy.Next();
          Quad b;
          if (i + 1 < end && quad(wx.Position(), wy.Position(), b)) {
            OverPair(compose, out + i, a, b);
            wx.Next();
            wy.Next();
            i += 2;
            continue;
          }
          out[i] = compose.OverQuad(out[i], a);
          ++i;
        }
        row.next = i;
        row.x = wx;
        row.y = wy;
      }
    }
  }
}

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
  if (band.mapping.wrap)
    WalkTurned<true>(image, compose, band, target);
  else
    WalkTurned<false>(image, compose, band, target);
}

}  // namespace tracingdraw
