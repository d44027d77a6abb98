#pragma once
// Bilinear samples of a 32-bit image at 16.16 positions, the same values as
// CImNav::SampleBilinear gives, inlined for the walkers that take millions of them.
#include <cstdint>

#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/ImageDraw.h"
#include "framework/image/ops/detail/LerpSimd.h"

namespace bilinear {

// A pixel as four 16-bit lanes: 0x00AA00RR00GG00BB.
inline uint64_t Spread(uint32_t p) {
  const uint64_t v = p;
  return (v & 0xFFu) | (v & 0xFF00u) << 8 | (v & 0xFF0000u) << 16 | (v & 0xFF000000u) << 24;
}
inline uint32_t Gather(uint64_t v) {
  return static_cast<uint32_t>((v & 0xFFu) | (v >> 8 & 0xFF00u) | (v >> 16 & 0xFF0000u) |
                               (v >> 24 & 0xFF000000u));
}

// The channel Lerp of all four lanes at once: a + sign(b - a) floor((|b - a| f + 127) / 256)
// equals floor((a (256 - f) + b f + 127 + [b < a]) / 256), whose terms never leave a lane.
inline uint64_t LerpLanes(uint64_t a, uint64_t b, uint32_t f) {
  constexpr uint64_t kLanes = 0x0001000100010001ull;
  const uint64_t below = (((a | 0x8000800080008000ull) - b - kLanes) >> 15) & kLanes;
  return ((a * (256 - f) + b * f + 127 * kLanes + below) >> 8) & 0x00FF00FF00FF00FFull;
}

// BilerpColour, with its common case (four equal alphas) done in lanes.
inline uint32_t Blend4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                       uint32_t fy) {
  const uint32_t a = p00 >> 24;
  if (a != 0 && a == p10 >> 24 && a == p01 >> 24 && a == p11 >> 24) {
    const uint64_t top = LerpLanes(Spread(p00), Spread(p10), fx);
    const uint64_t bottom = LerpLanes(Spread(p01), Spread(p11), fx);
    return Gather(LerpLanes(top, bottom, fy));
  }
  return BilerpColour(p00, p10, p01, p11, fx, fy);
}

// SampleBilinearWide with the four pixels of a position inside the image read here.
inline uint32_t Sample(const CImNav& source, int64_t x, int64_t y) {
  const int64_t ix = x >> 16, iy = y >> 16;
  if (ix >= 0 && iy >= 0 && ix < int64_t{source.GetWidth()} - 1 &&
      iy < int64_t{source.GetHeight()} - 1) {
    const uint32_t* top = source.Row(static_cast<int32_t>(iy)) + ix;
    const uint32_t* bottom = source.Row(static_cast<int32_t>(iy) + 1) + ix;
    return Blend4(top[0], top[1], bottom[0], bottom[1], static_cast<uint32_t>(x >> 8) & 255u,
                  static_cast<uint32_t>(y >> 8) & 255u);
  }
  return SampleBilinearWide(source, x, y);
}

#if defined(__SSE2__)
// Two samples at once (of one image or two), when each falls inside its image on four pixels
// of one non-zero alpha (where the colour interpolation is the plain channel Lerp). False
// otherwise, and the caller samples them one by one.
// The pair is left in the low two lanes of `out`, the first sample lowest.
inline bool SamplePairVector(const CImNav& sa, int64_t xa, int64_t ya, const CImNav& sb, int64_t xb,
                             int64_t yb, __m128i& out) {
  const int64_t ixa = xa >> 16, iya = ya >> 16, ixb = xb >> 16, iyb = yb >> 16;
  // Columns and rows that have a right and a lower neighbour; none in an empty image.
  auto inside = [](const CImNav& s, int64_t ix, int64_t iy) {
    return ix >= 0 && iy >= 0 && ix < int64_t{s.GetWidth()} - 1 && iy < int64_t{s.GetHeight()} - 1;
  };
  if (!inside(sa, ixa, iya) || !inside(sb, ixb, iyb)) return false;
  const uint32_t* ta = sa.Row(static_cast<int32_t>(iya)) + ixa;
  const uint32_t* ba = sa.Row(static_cast<int32_t>(iya) + 1) + ixa;
  const uint32_t* tb = sb.Row(static_cast<int32_t>(iyb)) + ixb;
  const uint32_t* bb = sb.Row(static_cast<int32_t>(iyb) + 1) + ixb;
  const uint32_t a = ta[0], b = tb[0];
  if ((((a ^ ta[1]) | (a ^ ba[0]) | (a ^ ba[1]) | (b ^ tb[1]) | (b ^ bb[0]) | (b ^ bb[1])) >> 24) !=
          0 ||
      a < 0x01000000u || b < 0x01000000u)
    return false;
  auto load = [](const uint32_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  };
  // Each sample's left column (top, bottom) and right column, both samples side by side.
  const __m128i pa = _mm_unpacklo_epi32(load(ta), load(ba));
  const __m128i pb = _mm_unpacklo_epi32(load(tb), load(bb));
  auto fraction = [](int64_t v) {
    return _mm_set1_epi16(static_cast<int16_t>(static_cast<uint32_t>(v >> 8) & 255u));
  };
  const __m128i rows = lerp_simd::Lerp8(_mm_unpacklo_epi64(pa, pb), _mm_unpackhi_epi64(pa, pb),
                                        fraction(xa), fraction(xb));
  // (top a, bottom a, top b, bottom b) -> tops below, bottoms above.
  const __m128i split = _mm_shuffle_epi32(rows, _MM_SHUFFLE(3, 1, 2, 0));
  out = lerp_simd::Lerp8(split, _mm_unpackhi_epi64(split, split),
                         _mm_unpacklo_epi64(fraction(ya), fraction(yb)), _mm_setzero_si128());
  return true;
}

inline bool SamplePair(const CImNav& sa, int64_t xa, int64_t ya, const CImNav& sb, int64_t xb,
                       int64_t yb, uint32_t* out) {
  __m128i pair;
  if (!SamplePairVector(sa, xa, ya, sb, xb, yb, pair)) return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pair);
  return true;
}
#endif

}  // namespace bilinear
