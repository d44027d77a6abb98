// The tracing image over a turned band a row at a time. A row of the turned view crosses the
// canvas in one stretch, found before the row is walked; inside it the image positions step
// by exact integer increments, wrapped as they go when tiling, instead of a product and a
// division per pixel. Where the processor has wide registers, rows whose positions fit 31 bits
// step eight pixels at a time in 32-bit lanes (TracingTurnedWide.h) and the rest go a pixel at
// a time. The bytes are those of DrawTurnedPerPixel.
#include <algorithm>
#include <cstdint>

#include "engine/backbone/detail/TracingCompose.h"
#include "engine/backbone/detail/TracingDraw.h"
#include "engine/backbone/detail/TracingTurnedWide.h"
#include "engine/backbone/detail/TracingWideRows.h"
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
  // The 16 bits below the position.
  int32_t Low() const { return static_cast<int32_t>(scaled_ & 0xFFFF); }
  int64_t Span() const { return span_; }
  // n steps as one, wrapped when tiling; false when it leaves 64 bits.
  bool Steps(int64_t n, int64_t& out) const {
    if (__builtin_mul_overflow(n, delta_, &out)) return false;
    if (kWrap) out = TracingWrap(out, span_);
    return true;
  }
  // The position n steps on, false when it leaves 64 bits (a plain image).
  bool PositionAfter(int64_t n, int64_t& position) const {
    int64_t d = 0, scaled = 0;
    if (!Steps(n, d) || __builtin_add_overflow(scaled_, d, &scaled)) return false;
    return !__builtin_add_overflow(scaled >> 16, axis_.start, &position);
  }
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

// Columns of a row strip whose image pixels are found first and blended after.
constexpr int32_t kStrip = 128;

// What one view pixel of a strip needs: a quad of the image, the wash beside a plain image,
// or the border sample around it.
struct Spots {
  enum Kind : uint8_t { kQuad, kWhite, kBorder };
  // A quad's four pixels counted from the image's first: across the top, then the bottom.
  int64_t at[4 * kStrip];
  uint16_t fx[kStrip + 4];  // room for a four-lane load at the end
  uint16_t fy[kStrip + 4];
  int64_t px[kStrip];  // border positions
  int64_t py[kStrip];
  Kind kind[kStrip];

  // Written through the member, not a bare pointer, so that the stores cannot be taken to
  // touch the walk's own 64-bit state and it stays in registers.
  void SetQuad(int32_t k, int64_t p00, int64_t p10, int64_t p01, int64_t p11) {
    kind[k] = kQuad;
    at[4 * k] = p00;
    at[4 * k + 1] = p10;
    at[4 * k + 2] = p01;
    at[4 * k + 3] = p11;
  }
};

// The strip's n pixels laid over out[0, n): quads four or eight at a time while they are
// opaque.
void DrawSpots(const TracingPixels& image, const Compose& compose, const Spots& spots, int32_t n,
               uint32_t* out, bool wide) {
  const uint32_t* pixels = image.pixels;
  auto quad = [&](int32_t k) {
    const int64_t* a = spots.at + 4 * k;
    return Quad{pixels[a[0]], pixels[a[1]], pixels[a[2]], pixels[a[3]], spots.fx[k], spots.fy[k]};
  };
  for (int32_t k = 0; k < n;) {
    const Spots::Kind kind = spots.kind[k];
    int32_t end = k + 1;
    while (end < n && spots.kind[end] == kind) ++end;
    if (kind == Spots::kWhite) {
      WhiteRun(compose, out, wide ? WhiteRunWide(compose.strength, out, k, end) : k, end);
      k = end;
      continue;
    }
    if (kind == Spots::kBorder) {
      for (; k < end; ++k) out[k] = compose.Over(out[k], image.Sample(spots.px[k], spots.py[k]));
      continue;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i strength = Lanes(compose.strength);
    while (k + 4 <= end) {
      if (wide && k + 8 <= end) {
        const int32_t next = OverOpaqueQuadsWide(compose.strength, pixels, spots.at, spots.fx,
                                                 spots.fy, out, k, end);
        if (next != k) {
          k = next;
          continue;
        }
      }
      const int64_t* a = spots.at + 4 * k;
      auto four = [&](int corner) {
        return _mm_set_epi32(
            static_cast<int>(pixels[a[12 + corner]]), static_cast<int>(pixels[a[8 + corner]]),
            static_cast<int>(pixels[a[4 + corner]]), static_cast<int>(pixels[a[corner]]));
      };
      const __m128i p00 = four(0), p10 = four(1), p01 = four(2), p11 = four(3);
      const __m128i all = _mm_and_si128(_mm_and_si128(p00, p10), _mm_and_si128(p01, p11));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alpha), alpha)) != 0xFFFF) {
        for (const int32_t last = k + 4; k < last; ++k) out[k] = compose.OverQuad(out[k], quad(k));
        continue;
      }
      // Each pixel's fraction in its four lanes.
      const __m128i fx = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(spots.fx + k));
      const __m128i fy = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(spots.fy + k));
      const __m128i fx2 = _mm_unpacklo_epi16(fx, fx), fy2 = _mm_unpacklo_epi16(fy, fy);
      const __m128i fxLo = _mm_unpacklo_epi32(fx2, fx2), fxHi = _mm_unpackhi_epi32(fx2, fx2);
      const __m128i fyLo = _mm_unpacklo_epi32(fy2, fy2), fyHi = _mm_unpackhi_epi32(fy2, fy2);
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + k));
      const __m128i cLo = MixLanesOneProduct(
          MixLanesOneProduct(_mm_unpacklo_epi8(p00, zero), _mm_unpacklo_epi8(p10, zero), fxLo),
          MixLanesOneProduct(_mm_unpacklo_epi8(p01, zero), _mm_unpacklo_epi8(p11, zero), fxLo),
          fyLo);
      const __m128i cHi = MixLanesOneProduct(
          MixLanesOneProduct(_mm_unpackhi_epi8(p00, zero), _mm_unpackhi_epi8(p10, zero), fxHi),
          MixLanesOneProduct(_mm_unpackhi_epi8(p01, zero), _mm_unpackhi_epi8(p11, zero), fxHi),
          fyHi);
      const __m128i lo = OverOpaqueOneProduct(cLo, _mm_unpacklo_epi8(v, zero), strength);
      const __m128i hi = OverOpaqueOneProduct(cHi, _mm_unpackhi_epi8(v, zero), strength);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                       KeepViewAlpha(_mm_packus_epi16(lo, hi), v));
      k += 4;
    }
#endif
    for (; k < end; ++k) out[k] = compose.OverQuad(out[k], quad(k));
  }
}

// Whether the 32-bit lanes can walk the image: every pixel's offset fits 31 bits and, tiling,
// a position plus a step stays below 2^31.
bool LanesTake(const TracingPixels& image, bool wrap) {
  constexpr int64_t kLargestTile = (1 << 14) - 1;
  if (image.stride * image.height >= (int64_t{1} << 31)) return false;
  return !wrap || (image.width <= kLargestTile && image.height <= kLargestTile);
}

// The lanes of a row from the walks at its first pixel; false when the positions along its
// `pixels` (and a group past them) leave 31 bits.
template <bool kWrap>
bool StartLanes(AxisWalk<kWrap> wx, AxisWalk<kWrap> wy, int32_t pixels, TurnedLanes& lanes) {
  constexpr int64_t kLimit = int64_t{1} << 30;
  auto fits = [](int64_t v) { return v > -kLimit && v < kLimit; };
  // A plain image's positions run one way: the first and a group past the last bound them.
  for (const AxisWalk<kWrap>* walk : {&wx, &wy}) {
    int64_t last = 0;
    if (!kWrap &&
        (!fits(walk->Position()) || !walk->PositionAfter(pixels + 16, last) || !fits(last)))
      return false;
  }
  int64_t dx = 0, dy = 0;
  if (!wx.Steps(8, dx) || !wy.Steps(8, dy) || !fits(dx >> 16) || !fits(dy >> 16)) return false;
  lanes.stepX = static_cast<int32_t>(dx >> 16);
  lanes.stepXLow = static_cast<int32_t>(dx & 0xFFFF);
  lanes.stepY = static_cast<int32_t>(dy >> 16);
  lanes.stepYLow = static_cast<int32_t>(dy & 0xFFFF);
  lanes.spanX = kWrap ? static_cast<int32_t>(wx.Span() >> 16) : 0;
  lanes.spanY = kWrap ? static_cast<int32_t>(wy.Span() >> 16) : 0;
  for (int32_t k = 0; k < 8; ++k) {
    lanes.x[k] = static_cast<int32_t>(wx.Position());
    lanes.xLow[k] = wx.Low();
    lanes.y[k] = static_cast<int32_t>(wy.Position());
    lanes.yLow[k] = wy.Low();
    wx.Next();
    wy.Next();
  }
  return true;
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
  const bool wide = WideLanes();
  const AxisWalk<kWrap> ax(m.x, image.width), ay(m.y, image.height);
  // Rows in blocks, walked a strip of columns at a time, so that the image pixels one row
  // reads are still at hand when the next row reads their neighbours.
  constexpr int32_t kBlockRows = 32;
  struct RowWalk {
    AxisWalk<kWrap> x, y;
    int32_t next, end;
    bool inLanes;
    TurnedLanes lanes;
  };
  const bool lanesTake = wide && LanesTake(image, kWrap);
  // A plain image too large to stay at hand is fetched two view rows ahead: how far the image
  // moves over two view rows, when it is near enough to matter.
  constexpr int64_t kLargeImage = int64_t{1} << 17;  // pixels
  constexpr int64_t kFarthest = int64_t{1} << 24;
  int64_t aheadX = 0, aheadY = 0;
  const bool readAhead = !kWrap && image.stride * image.height >= kLargeImage &&
                         !__builtin_mul_overflow(2 * walk.urow, m.x.step, &aheadX) &&
                         !__builtin_mul_overflow(2 * walk.vrow, m.y.step, &aheadY) &&
                         (aheadX >> 16) > -kFarthest && (aheadX >> 16) < kFarthest &&
                         (aheadY >> 16) > -kFarthest && (aheadY >> 16) < kFarthest;
  // As an offset from a pixel's top left image pixel to the lower image row ahead, rounded
  // to whole pixels: a fetch needs only the line.
  const int64_t aheadAt = readAhead ? (((aheadY + (int64_t{1} << 31)) >> 32) + 1) * stride +
                                          ((aheadX + (int64_t{1} << 31)) >> 32)
                                    : 0;
  const bool fetchAhead =
      readAhead && aheadAt > -(int64_t{1} << 30) && aheadAt < (int64_t{1} << 30);
  const intptr_t viewBelow = rect.bottom - rect.top > 1 ? target.Row(1) - target.Row(0) : 0;
  const TurnedSource source{image.pixels, static_cast<int32_t>(stride), image.width, image.height};
  const uint32_t* pixels = image.pixels;
  // One pixel at its own pace, as the strips below draw it.
  auto onePixel = [&](int64_t px, int64_t py, uint32_t& view) {
    const int64_t ix = px >> 16, iy = py >> 16;
    const uint32_t fx = Fraction(px), fy = Fraction(py);
    if (kWrap) {
      const int64_t row0 = iy * stride, row1 = (iy + 1 == h ? 0 : iy + 1) * stride;
      const int64_t ix1 = ix + 1 == w ? 0 : ix + 1;
      view = compose.OverQuad(view, Quad{pixels[row0 + ix], pixels[row0 + ix1], pixels[row1 + ix],
                                         pixels[row1 + ix1], fx, fy});
    } else if (ix >= 0 && iy >= 0 && ix < w - 1 && iy < h - 1) {
      const uint32_t* p = pixels + iy * stride + ix;
      view = compose.OverQuad(view, Quad{p[0], p[1], p[stride], p[stride + 1], fx, fy});
    } else if (ix < -1 || iy < -1 || ix > w - 1 || iy > h - 1) {
      view = compose.White(view);
    } else {
      view = compose.Over(view, image.Sample(px, py));
    }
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
      row.x = ax;
      row.y = ay;
      row.next = lo;
      row.end = lo < hi ? hi : lo;
      row.inLanes = false;
      if (lo >= hi) continue;
      // Two pixels inside the canvas keep a column's step below the canvas side, so its
      // products stay inside 64 bits.
      const bool many = hi - lo > 1;
      row.x.Start(u + lo * walk.ucol, many ? walk.ucol : 0);
      row.y.Start(v + lo * walk.vcol, many ? walk.vcol : 0);
      row.inLanes = lanesTake && StartLanes(row.x, row.y, hi - lo, row.lanes);
      row.lanes.aheadAt = fetchAhead ? static_cast<int32_t>(aheadAt) : 0;
      row.lanes.viewBelow = viewBelow;
    }
    Spots spots;
    for (int32_t strip = 0; strip < width; strip += kStrip) {
      for (int32_t r = 0; r < rows; ++r) {
        RowWalk& row = walks[r];
        uint32_t* out = target.Row(top + r - rect.top);
        if (row.inLanes) {
          // A strip's worth from where the row stands, so that its groups of eight run on
          // unbroken; what the lanes leave goes a pixel at a time.
          const int32_t end = std::min(row.end, row.next + kStrip);
          for (int32_t i = row.next; i < end;) {
            i = TurnedGroupsWide(compose.strength, source, row.lanes, out, i, end);
            if (i >= end) break;
            const int32_t n = std::min(8, end - i);
            for (int32_t k = 0; k < n; ++k) onePixel(row.lanes.x[k], row.lanes.y[k], out[i + k]);
            row.lanes.Advance();
            i += n;
          }
          row.next = end;
          continue;
        }
        const int32_t end = std::min(row.end, strip + kStrip);
        // Walked in locals, kept in registers while the row's pixels are found.
        AxisWalk<kWrap> wx = row.x, wy = row.y;
        const int32_t from = row.next;
        for (int32_t i = from; i < end; ++i) {
          const int32_t k = i - from;
          const int64_t px = wx.Position(), py = wy.Position();
          const int64_t ix = px >> 16, iy = py >> 16;
          spots.fx[k] = static_cast<uint16_t>(Fraction(px));
          spots.fy[k] = static_cast<uint16_t>(Fraction(py));
          if (kWrap) {
            const int64_t row0 = iy * stride, row1 = (iy + 1 == h ? 0 : iy + 1) * stride;
            const int64_t ix1 = ix + 1 == w ? 0 : ix + 1;
            spots.SetQuad(k, row0 + ix, row0 + ix1, row1 + ix, row1 + ix1);
          } else if (ix >= 0 && iy >= 0 && ix < w - 1 && iy < h - 1) {
            const int64_t at = iy * stride + ix;
            spots.SetQuad(k, at, at + 1, at + stride, at + stride + 1);
          } else if (ix < -1 || iy < -1 || ix > w - 1 || iy > h - 1) {
            // Farther from the image than its border: the sample there is clear.
            spots.kind[k] = Spots::kWhite;
          } else {
            spots.kind[k] = Spots::kBorder;
            spots.px[k] = px;
            spots.py[k] = py;
          }
          wx.Next();
          wy.Next();
        }
        DrawSpots(image, compose, spots, end - from, out + from, wide);
        const int32_t i = end > from ? end : from;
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
