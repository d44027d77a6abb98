#include "framework/widgets/detail/TransformedDraw.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/BilinearSample.h"
#include "framework/widgets/detail/XFormMaths.h"

namespace xform_detail {

namespace {

// 16.16 fixed point, half away from zero; positions stay far inside 64 bits because the
// sources are chosen so that a destination pixel never covers more than two source pixels.
int64_t Fixed(double v) {
  const double t = v * 65536.0;
  const double r = t > 0.0 ? std::floor(t + 0.5) : std::ceil(t - 0.5);
  if (!(r > -4.0e18 && r < 4.0e18)) return r > 0.0 ? INT64_C(4000000000000000000) : 0;
  return static_cast<int64_t>(r);
}

// A source's position at column 0 of the row whose offset from the translation is qy.
void RowStart(const TransformedDraw& d, const SourceMap& s, double qy, int64_t& x, int64_t& y) {
  const double qx = -d.tx;
  x = Fixed((qx * d.cosine - qy * d.sine) * s.ratioX + s.halfX);
  y = Fixed((qy * d.cosine + qx * d.sine) * s.ratioY + s.halfY);
}

// Whole-pixel placement: the row is a copy of a source row, transparent outside it.
void CopyRow(const SourceMap& s, int64_t sx, int64_t sy, uint32_t* out, int32_t x0, int32_t x1) {
  const int64_t row = sy >> 16;
  const int64_t shift = sx >> 16;
  const int32_t w = s.nav->GetWidth(), h = s.nav->GetHeight();
  if (row < 0 || row >= h) {
    std::fill(out + x0, out + x1, 0u);
    return;
  }
  const uint32_t* in = s.nav->Row(static_cast<int32_t>(row));
  // Columns whose source lies inside the row.
  const int64_t lo = std::clamp<int64_t>(-shift, x0, x1);
  const int64_t hi = std::clamp<int64_t>(int64_t{w} - shift, lo, x1);
  std::fill(out + x0, out + lo, 0u);
  std::copy(in + lo + shift, in + hi + shift, out + lo);
  std::fill(out + hi, out + x1, 0u);
}

}  // namespace

namespace {

#if defined(__SSE2__)
// Each channel of the low pixels moved from a towards b by floor(|b - a| w / 256), the weight
// in every 16-bit lane.
// The two low pixels of a and b at once.
inline __m128i MixChannelsPair(__m128i a, __m128i b, __m128i weight) {
  const __m128i zero = _mm_setzero_si128();
  // Steps up and down apart, each at most 255 * 256, which a 16-bit lane holds.
  auto step = [&](__m128i d) {
    return _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), weight), 8),
                            zero);
  };
  const __m128i up = step(_mm_subs_epu8(b, a));
  const __m128i down = step(_mm_subs_epu8(a, b));
  return _mm_sub_epi8(_mm_add_epi8(a, up), down);
}

inline uint32_t MixChannelsVector(__m128i a, __m128i b, __m128i weight) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(MixChannelsPair(a, b, weight)));
}
#endif

// Each of the four channels moved from a towards b by floor(|b - a| w / 256).
inline uint32_t MixChannels(uint32_t a, uint32_t b, uint32_t w) {
#if defined(__SSE2__)
  return MixChannelsVector(_mm_cvtsi32_si128(static_cast<int>(a)),
                           _mm_cvtsi32_si128(static_cast<int>(b)),
                           _mm_set1_epi16(static_cast<int16_t>(w)));
#else
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t ca = (a >> shift) & 255u, cb = (b >> shift) & 255u;
    out |= (cb >= ca ? ca + (((cb - ca) * w) >> 8) : ca - (((ca - cb) * w) >> 8)) << shift;
  }
  return out;
#endif
}

}  // namespace

uint32_t MixLevels(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t aa = a >> 24, ab = b >> 24;
  if (aa != 0 && ab != 0 && ((a ^ b) & 0x00FFFFFFu) != 0) return MixChannels(a, b, w);
  if (aa == 0) return ab == 0 ? a : (b & 0x00FFFFFFu) | ((ab * w) >> 8) << 24;
  if (ab == 0) return (a & 0x00FFFFFFu) | ((aa * (256u - w)) >> 8) << 24;
  // The same colour: only the alpha moves, rounded.
  const uint32_t step = ((ab > aa ? ab - aa : aa - ab) * w + 127u) >> 8;
  return (a & 0x00FFFFFFu) | (ab > aa ? aa + step : aa - step) << 24;
}

void QuadSpan(const FPoint corners[4], float from, float to, float& minX, float& maxX) {
  minX = 1.0e20f;
  maxX = -1.0e20f;
  auto take = [&](float x) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  };
  for (int k = 0; k < 4; ++k) {
    const FPoint& a = corners[k];
    const FPoint& b = corners[(k + 1) % 4];
    if (a.y >= from && a.y <= to) take(a.x);
    if (a.y == b.y) continue;
    for (const float row : {from, to}) {
      if ((row >= a.y && row <= b.y) || (row >= b.y && row <= a.y)) {
        take(a.x + (row - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
  }
}

void PrepareSteps(TransformedDraw& d) {
  for (SourceMap* s : {&d.fine, &d.coarse}) {
    s->stepX = Fixed(s->ratioX * d.cosine);
    s->stepY = Fixed(s->ratioY * d.sine);
  }
}

void DrawTransformedRows(const TransformedDraw& d, int32_t first, int32_t end) {
  const int32_t width = d.target->GetWidth();
  const bool exact = !d.mix && d.fine.stepX == 65536 && d.fine.stepY == 0;
  for (int32_t y = first; y < end; ++y) {
    float minX = 0.0f, maxX = 0.0f;
    QuadSpan(d.corners, static_cast<float>(y), static_cast<float>(y) + 1.0f, minX, maxX);
    if (minX > maxX) continue;
    const int32_t x0 = std::max(0, Trunc(minX));
    const int32_t x1 =
        static_cast<int32_t>(std::min<int64_t>(int64_t{RoundAway(maxX)} + 1, int64_t{width}));
    if (x0 >= x1) continue;
    uint32_t* out = d.target->Row(y);
    const double qy = static_cast<double>(y) - d.ty;
    int64_t fx = 0, fy = 0;
    RowStart(d, d.fine, qy, fx, fy);
    if (exact && (fx & 0xFFFF) == 0 && (fy & 0xFFFF) == 0) {
      CopyRow(d.fine, fx, fy, out, x0, x1);
      continue;
    }
    fx += x0 * d.fine.stepX;
    fy += x0 * d.fine.stepY;
    if (!d.mix) {
      int32_t x = x0;
#if defined(__SSE2__)
      for (; x + 1 < x1; x += 2, fx += 2 * d.fine.stepX, fy += 2 * d.fine.stepY) {
        if (!bilinear::SamplePair(*d.fine.nav, fx, fy, *d.fine.nav, fx + d.fine.stepX,
                                  fy + d.fine.stepY, out + x)) {
          out[x] = bilinear::Sample(*d.fine.nav, fx, fy);
          out[x + 1] = bilinear::Sample(*d.fine.nav, fx + d.fine.stepX, fy + d.fine.stepY);
        }
      }
#endif
      for (; x < x1; ++x, fx += d.fine.stepX, fy += d.fine.stepY) {
        out[x] = bilinear::Sample(*d.fine.nav, fx, fy);
      }
      continue;
    }
    int64_t cx = 0, cy = 0;
    RowStart(d, d.coarse, qy, cx, cy);
    cx += x0 * d.coarse.stepX;
    cy += x0 * d.coarse.stepY;
#if defined(__SSE2__)
    const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(d.weight));
#endif
    int32_t x = x0;
#if defined(__SSE2__)
    // Two columns at a time: each level's two samples in one step, mixed together.
    for (; x + 1 < x1; x += 2) {
      __m128i f, c;
      if (bilinear::SamplePairVector(*d.fine.nav, fx, fy, *d.fine.nav, fx + d.fine.stepX,
                                     fy + d.fine.stepY, f) &&
          bilinear::SamplePairVector(*d.coarse.nav, cx, cy, *d.coarse.nav, cx + d.coarse.stepX,
                                     cy + d.coarse.stepY, c)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), MixChannelsPair(f, c, weight));
        // Where the colours agree only the alpha moves, rounded: those take the long way.
        uint32_t a[2], b[2];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(a), f);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(b), c);
        for (int k = 0; k < 2; ++k) {
          if (((a[k] ^ b[k]) & 0x00FFFFFFu) == 0) out[x + k] = MixLevels(a[k], b[k], d.weight);
        }
      } else {
        for (int k = 0; k < 2; ++k) {
          out[x + k] = MixLevels(
              bilinear::Sample(*d.fine.nav, fx + k * d.fine.stepX, fy + k * d.fine.stepY),
              bilinear::Sample(*d.coarse.nav, cx + k * d.coarse.stepX, cy + k * d.coarse.stepY),
              d.weight);
        }
      }
      fx += 2 * d.fine.stepX;
      fy += 2 * d.fine.stepY;
      cx += 2 * d.coarse.stepX;
      cy += 2 * d.coarse.stepY;
    }
#endif
    for (; x < x1; ++x) {
#if defined(__SSE2__)
      __m128i pair;
      if (bilinear::SamplePairVector(*d.fine.nav, fx, fy, *d.coarse.nav, cx, cy, pair)) {
        // Both samples have alpha here: the channels mix unless the colours agree.
        const __m128i b = _mm_srli_si128(pair, 4);
        const auto a32 = static_cast<uint32_t>(_mm_cvtsi128_si32(pair));
        const auto b32 = static_cast<uint32_t>(_mm_cvtsi128_si32(b));
        out[x] = ((a32 ^ b32) & 0x00FFFFFFu) != 0 ? MixChannelsVector(pair, b, weight)
                                                  : MixLevels(a32, b32, d.weight);
      } else
#endif
      {
        out[x] = MixLevels(bilinear::Sample(*d.fine.nav, fx, fy),
                           bilinear::Sample(*d.coarse.nav, cx, cy), d.weight);
      }
      fx += d.fine.stepX;
      fy += d.fine.stepY;
      cx += d.coarse.stepX;
      cy += d.coarse.stepY;
    }
  }
}

namespace {

uint32_t DrawBand(void* object, uint64_t band) {
  const TransformedDraw& d = *static_cast<const TransformedDraw*>(object);
  const int64_t first = int64_t{d.firstRow} + static_cast<int64_t>(band) * d.bandRows;
  DrawTransformedRows(d, static_cast<int32_t>(first),
                      static_cast<int32_t>(std::min<int64_t>(first + d.bandRows, d.endRow)));
  return 0;
}

// Drawings smaller than this stay on the calling thread.
constexpr int64_t kMinBandedPixels = 65536;

}  // namespace

void DrawTransformedBands(TransformedDraw& d) {
  const int32_t rows = d.endRow - d.firstRow;
  if (rows <= 0) return;
  const uint32_t bands = WorkerJob::BandCount();
  if (bands < 2 || int64_t{rows} * d.target->GetWidth() < kMinBandedPixels) {
    DrawTransformedRows(d, d.firstRow, d.endRow);
    return;
  }
  d.bandRows = (rows + static_cast<int32_t>(bands) - 1) / static_cast<int32_t>(bands);
  WorkerJob group;
  group.Init();
  for (uint32_t b = 0; static_cast<int64_t>(b) * d.bandRows < rows; ++b) {
    // A band that cannot be queued is drawn here.
    if (group.Queue(&DrawBand, &d, b) != 0) DrawBand(&d, b);
  }
  group.Wait();
  group.Destroy();
}

}  // namespace xform_detail
