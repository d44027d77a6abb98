#pragma once
// How a tracing sample is laid over a view pixel, in integer colour arithmetic: shared by the
// per-pixel drawing and the row drawing, which must give the same bytes.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/core/Interpolation.h"

namespace tracingdraw {

// 0..255 to 0..256, so that 255 is whole.
inline uint32_t Widen(uint32_t v) { return (v * 0x40807Fu) >> 22; }

// p towards q by f/256 (0..256), the change rounded half down. Without a branch: the
// channels are random enough that a branch per channel costs more than the sums.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t f) {
  return (p * (256u - f) + q * f + 127u + static_cast<uint32_t>(p > q)) >> 8;
}

inline uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 255u; }

// The fraction across image pixels of a 16.16 position, 0..255.
inline uint32_t Fraction(int64_t position) { return static_cast<uint32_t>((position >> 8) & 255); }

// An opaque sample's alpha at 121/256, widened: its weight over white.
constexpr uint32_t kOpaqueWeight = ((255u * 121u) >> 8) * 0x40807Fu >> 22;

// The four image pixels around a position and its fraction across them.
struct Quad {
  uint32_t p00, p10, p01, p11;
  uint32_t fx, fy;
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

// MixLanes with one product: p x 256 plus the signed change is the same sum, 0..65408, so
// the wrapping 16-bit product of the change gives it exactly.
[[gnu::always_inline]] inline __m128i MixLanesOneProduct(__m128i p, __m128i q, __m128i weight) {
  const __m128i sum = _mm_add_epi16(
      _mm_add_epi16(_mm_slli_epi16(p, 8), _mm_mullo_epi16(_mm_sub_epi16(q, p), weight)),
      _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_sub_epi16(sum, _mm_cmpgt_epi16(p, q)), 8);
}

// Blended opaque samples (lanes c) laid over white at the opaque weight.
[[gnu::always_inline]] inline __m128i OverWhiteLanes(__m128i c) {
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i inverse =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, c), Lanes(kOpaqueWeight)),
                                   _mm_set1_epi16(127)),
                     8);
  return _mm_sub_epi16(k255, inverse);
}

// Blended opaque samples laid over white, then the view's lanes moved towards them by the
// strength lanes.
[[gnu::always_inline]] inline __m128i OverOpaqueLanes(__m128i c, __m128i view, __m128i strength) {
  return MixLanes(view, OverWhiteLanes(c), strength);
}

// OverOpaqueLanes with the one-product mix.
[[gnu::always_inline]] inline __m128i OverOpaqueOneProduct(__m128i c, __m128i view,
                                                           __m128i strength) {
  return MixLanesOneProduct(view, OverWhiteLanes(c), strength);
}

// Colour lanes packed back to bytes under the views' own alpha bytes.
[[gnu::always_inline]] inline __m128i KeepViewAlpha(__m128i colours, __m128i views) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, colours), _mm_and_si128(alpha, views));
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
  // An opaque sample's blended channels (top and bottom rows already mixed across) laid over.
  uint32_t OverOpaqueRows(uint32_t view, uint32_t top, uint32_t bottom, uint32_t fy) const {
    uint32_t out = view & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t c = Mix(Channel(top, shift), Channel(bottom, shift), fy);
      out |= Mix(Channel(view, shift), opaque[c], strength) << shift;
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
    const __m128i mixed = OverOpaqueLanes(c, v, Lanes(strength));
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
  // Two neighbouring view pixels at once, each with its quad.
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
      const __m128i mixed = OverOpaqueLanes(c, _mm_unpacklo_epi8(views, zero), Lanes(strength));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                       KeepViewAlpha(_mm_packus_epi16(mixed, zero), views));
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

// Views washed towards white over [begin, end).
inline void WhiteRun(const Compose& compose, uint32_t* out, int32_t begin, int32_t end) {
  int32_t i = begin;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), white = _mm_set1_epi16(255);
  const __m128i strength = Lanes(compose.strength);
  for (; i + 4 <= end; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    const __m128i lo = MixLanesOneProduct(_mm_unpacklo_epi8(v, zero), white, strength);
    const __m128i hi = MixLanesOneProduct(_mm_unpackhi_epi8(v, zero), white, strength);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     KeepViewAlpha(_mm_packus_epi16(lo, hi), v));
  }
#endif
  for (; i < end; ++i) out[i] = compose.White(out[i]);
}

}  // namespace tracingdraw
