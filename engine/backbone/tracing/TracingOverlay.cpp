// The tracing image drawn over one band of the view: 16.16 positions with integer colour
// arithmetic, on the view's worker bands. Reading only: the manager, its image and the canvas
// stay as they are while the main thread waits for the bands.
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// p towards q by f/256 (0..256), the change rounded half down. Without a branch: the
// channels are random enough that a branch per channel costs more than the sums.
uint32_t Mix(uint32_t p, uint32_t q, uint32_t f) {
  return (p * (256u - f) + q * f + 127u + static_cast<uint32_t>(p > q)) >> 8;
}

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 255u; }

// An opaque sample's alpha at 121/256, widened: its weight over white.
constexpr uint32_t kOpaqueWeight = ((255u * 121u) >> 8) * 0x40807Fu >> 22;

// The four image pixels around a position and its fraction across them.
struct Quad {
  uint32_t p00, p10, p01, p11;
  uint32_t fx, fy;
};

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

#if defined(__SSE2__)
[[gnu::always_inline]] inline __m128i Lanes(uint32_t v) {
  return _mm_set1_epi16(static_cast<int16_t>(v));
}

// Mix in every 16-bit lane: channels of 0..255, weights of 0..256 a lane. The sum stays below
// 65536.
[[gnu::always_inline]] inline __m128i MixLanes(__m128i p, __m128i q, __m128i weight) {
  const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), weight);
  const __m128i sum = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(p, rest), _mm_mullo_epi16(q, weight)), _mm_set1_epi16(127));
  // Minus the all-ones of p > q: one more where the change runs downwards.
  return _mm_srli_epi16(_mm_sub_epi16(sum, _mm_cmpgt_epi16(p, q)), 8);
}

// Blended opaque samples (lanes c) laid over white at the opaque weight, then the view's lanes
// moved towards them by the strength.
[[gnu::always_inline]] inline __m128i OverOpaqueLanes(__m128i c, __m128i view, uint32_t strength) {
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i inverse =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, c), Lanes(kOpaqueWeight)),
                                   _mm_set1_epi16(127)),
                     8);
  return MixLanes(view, _mm_sub_epi16(k255, inverse), Lanes(strength));
}
#endif

// How a sample is laid over the view: its alpha at 121/256 over white, then mixed into the
// view pixel by the strength. The view pixel's alpha is kept.
struct Compose {
  explicit Compose(uint32_t strengthByte) : strength(Widen(strengthByte)) {
    const uint32_t a = kOpaqueWeight;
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
  // is blended here the way BilerpColour blends equal alphas, with the same bytes.
  [[gnu::always_inline]] uint32_t OverQuad(uint32_t view, const Quad& q) const {
    const uint32_t p00 = q.p00, p10 = q.p10, p01 = q.p01, p11 = q.p11, fx = q.fx, fy = q.fy;
    if ((p00 & p10 & p01 & p11) < 0xFF000000u)
      return Over(view, BilerpColour(p00, p10, p01, p11, fx, fy));
#if defined(__SSE2__)
    // One channel a 16-bit lane: the top pair and the bottom pair side by side.
    const __m128i zero = _mm_setzero_si128();
    const __m128i left =
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(p01), static_cast<int>(p00)), zero);
    const __m128i right =
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(p11), static_cast<int>(p10)), zero);
    const __m128i across = MixLanes(left, right, Lanes(fx));
    const __m128i c = MixLanes(across, _mm_srli_si128(across, 8), Lanes(fy));
    const __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(view)), zero);
    const __m128i mixed = OverOpaqueLanes(c, v, strength);
    const auto out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
    return (out & 0x00FFFFFFu) | (view & 0xFF000000u);
#else
    uint32_t out = view & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t top = Mix(Channel(p00, shift), Channel(p10, shift), fx);
      const uint32_t bottom = Mix(Channel(p01, shift), Channel(p11, shift), fx);
      out |= Mix(Channel(view, shift), opaque[Mix(top, bottom, fy)], strength) << shift;
    }
    return out;
#endif
  }
  // Two neighbouring view pixels at once, each with its quad, on one image row pair.
  [[gnu::always_inline]] void OverPair(uint32_t* out, const Quad& a, const Quad& b) const {
#if defined(__SSE2__)
    if ((a.p00 & a.p10 & a.p01 & a.p11 & b.p00 & b.p10 & b.p01 & b.p11) >= 0xFF000000u) {
      const __m128i zero = _mm_setzero_si128();
      auto pair = [&zero](uint32_t first, uint32_t second) {
        return _mm_unpacklo_epi8(
            _mm_set_epi32(0, 0, static_cast<int>(second), static_cast<int>(first)), zero);
      };
      const auto fa = static_cast<int16_t>(a.fx), fb = static_cast<int16_t>(b.fx);
      const __m128i fx = _mm_set_epi16(fb, fb, fb, fb, fa, fa, fa, fa);
      const __m128i top = MixLanes(pair(a.p00, b.p00), pair(a.p10, b.p10), fx);
      const __m128i bottom = MixLanes(pair(a.p01, b.p01), pair(a.p11, b.p11), fx);
      const auto ya = static_cast<int16_t>(a.fy), yb = static_cast<int16_t>(b.fy);
      const __m128i c = MixLanes(top, bottom, _mm_set_epi16(yb, yb, yb, yb, ya, ya, ya, ya));
      const __m128i views = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
      const __m128i mixed = OverOpaqueLanes(c, _mm_unpacklo_epi8(views, zero), strength);
      // The views' own alpha bytes.
      const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      const __m128i result = _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(mixed, zero)),
                                          _mm_and_si128(alpha, views));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), result);
      return;
    }
#endif
    out[0] = OverQuad(out[0], a);
    out[1] = OverQuad(out[1], b);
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
  return kStatusOk;
}
