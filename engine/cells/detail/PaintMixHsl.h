#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "framework/core/ColourSpace.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The colour conversions of the mixes, to the bit of the general ones in framework/core: the
// same operations in the same order, every choice made as a select. The mixes convert colours
// several times each, and with random colours the branches of the general forms cost more than
// their arithmetic.
namespace paintmix {

inline constexpr float kOneSixth = 1.0f / 6.0f;
inline constexpr float kOneThird = 1.0f / 3.0f;
inline constexpr float kTwoThirds = 2.0f / 3.0f;

inline constexpr std::array<float, 256> kUnitOfByte = [] {
  std::array<float, 256> unit{};
  for (int i = 0; i < 256; ++i) unit[static_cast<size_t>(i)] = static_cast<float>(i) / 255.0f;
  return unit;
}();

// Half away from zero, held to 0..limit; NaN gives 0. Every float-to-byte step of the mixes.
inline uint32_t Saturate(float v, uint32_t limit) {
  // Also false for NaN.
  if (!(v > 0.0f)) return 0;
  const float rounded = v + 0.5f;
  return rounded >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(rounded);
}
inline uint32_t UnitToByte(float v) { return Saturate(v * 255.0f, 255); }
// The same without a branch, for values a random input makes a guess; limit at most 2^24.
inline uint32_t SaturateBranchFree(float v, uint32_t limit) {
#if defined(__SSE2__)
  const __m128 x = _mm_set_ss(v);
  const __m128 held =
      _mm_min_ss(_mm_add_ss(x, _mm_set_ss(0.5f)), _mm_set_ss(static_cast<float>(limit)));
  const __m128 kept = _mm_and_ps(held, _mm_cmpgt_ss(x, _mm_setzero_ps()));
  return static_cast<uint32_t>(_mm_cvttss_si32(kept));
#else
  return Saturate(v, limit);
#endif
}

// cond ? yes : no by a mask, for choices on random colours that the compiler would make a branch
// of.
inline float Pick(bool cond, float yes, float no) {
#if defined(__SSE2__)
  const __m128 mask = _mm_castsi128_ps(_mm_cvtsi32_si128(-static_cast<int>(cond)));
  return _mm_cvtss_f32(
      _mm_or_ps(_mm_and_ps(mask, _mm_set_ss(yes)), _mm_andnot_ps(mask, _mm_set_ss(no))));
#else
  return cond ? yes : no;
#endif
}

// RgbToHsl of three channels in 0..1.
inline void HslOfRgb(float r, float g, float b, float* h, float* l, float* s) {
  const float mx = std::max(r, std::max(g, b));
  const float mn = std::min(r, std::min(g, b));
  const float sum = mx + mn;
  const float delta = mx - mn;
  *l = sum * 0.5f;
  if (delta == 0.0f) {
    *s = 0.0f;
    *h = 0.0f;
    return;
  }
  *s = delta / (*l < 0.5f ? sum : 2.0f - mx - mn);
  const bool redTop = r == mx, greenTop = g == mx;
  const float q = (redTop ? g - b : (!greenTop ? r - g : b - r)) / delta;
  const float hue = (redTop ? q : q + (!greenTop ? 4.0f : 2.0f)) * kOneSixth;
  *h = hue < 0.0f ? hue + 1.0f : hue;
}

// RgbToHsl of a colour's red, green and blue over 255, the largest and smallest channel found
// on the bytes.
inline void HslOfColour(uint32_t c, float* h, float* l, float* s) {
  const uint32_t red = (c >> 16) & 255u, green = (c >> 8) & 255u, blue = c & 255u;
  const uint32_t top = std::max(red, std::max(green, blue));
  const uint32_t bottom = std::min(red, std::min(green, blue));
  const float r = kUnitOfByte[red], g = kUnitOfByte[green], b = kUnitOfByte[blue];
  const float mx = kUnitOfByte[top], mn = kUnitOfByte[bottom];
  const float sum = mx + mn;
  const float delta = mx - mn;
  *l = sum * 0.5f;
  if (top == bottom) {
    *s = 0.0f;
    *h = 0.0f;
    return;
  }
  *s = delta / (*l < 0.5f ? sum : 2.0f - mx - mn);
  const bool redTop = red == top, greenTop = green == top;
  const float q = (redTop ? g - b : (!greenTop ? r - g : b - r)) / delta;
  const float hue = (redTop ? q : q + (!greenTop ? 4.0f : 2.0f)) * kOneSixth;
  *h = hue < 0.0f ? hue + 1.0f : hue;
}

// HslOfColour's lightness and saturation alone (no hue, so one division), without a branch,
// from the largest and smallest channel.
inline void LightnessSaturationOfRange(uint32_t top, uint32_t bottom, float* l, float* s) {
  const float mx = kUnitOfByte[top], mn = kUnitOfByte[bottom];
#if defined(__SSE2__)
  // As masks: written as choices, the compiler branches around the division, and whether a mix
  // of two pure hues is darker than a pure hue is a coin toss.
  const __m128 vmx = _mm_set_ss(mx), vmn = _mm_set_ss(mn);
  const __m128 sum = _mm_add_ss(vmx, vmn);
  const __m128 vl = _mm_mul_ss(sum, _mm_set_ss(0.5f));
  const __m128 below = _mm_cmplt_ss(vl, _mm_set_ss(0.5f));
  const __m128 above = _mm_sub_ss(_mm_sub_ss(_mm_set_ss(2.0f), vmx), vmn);
  // A grey divides 0 by its sum (or by 0 for black); the mask drops what that gives.
  const __m128 saturation = _mm_div_ss(
      _mm_sub_ss(vmx, vmn), _mm_or_ps(_mm_and_ps(below, sum), _mm_andnot_ps(below, above)));
  const __m128 grey = _mm_castsi128_ps(_mm_cvtsi32_si128(-static_cast<int>(top == bottom)));
  *l = _mm_cvtss_f32(vl);
  *s = _mm_cvtss_f32(_mm_andnot_ps(grey, saturation));
#else
  const float sum = mx + mn;
  *l = sum * 0.5f;
  // A grey divides 0 by its sum (or by 0 for black); the select drops what that gives.
  const float saturation = (mx - mn) / (*l < 0.5f ? sum : 2.0f - mx - mn);
  *s = top == bottom ? 0.0f : saturation;
#endif
}
// The same of a colour.
inline void LightnessSaturationOfColour(uint32_t c, float* l, float* s) {
  const uint32_t red = (c >> 16) & 255u, green = (c >> 8) & 255u, blue = c & 255u;
  LightnessSaturationOfRange(std::max(red, std::max(green, blue)),
                             std::min(red, std::min(green, blue)), l, s);
}

struct HslPair {
  float h[2], l[2], s[2];
};

// HslOfColour of two colours; the vector form works them side by side, one division each for
// the saturations and the hues of both.
inline HslPair HslOfColoursScalar(uint32_t first, uint32_t second) {
  HslPair out;
  HslOfColour(first, &out.h[0], &out.l[0], &out.s[0]);
  HslOfColour(second, &out.h[1], &out.l[1], &out.s[1]);
  return out;
}

// HslToRgb(h, l, s) with each channel taken to a byte as UnitToByte does, as 0x00RRGGBB: the
// general form, and the twin of the vector form below.
inline uint32_t RgbBytesOfHslScalar(float h, float l, float s) {
  float r, g, b;
  HslToRgb(h, l, s, r, g, b);
  return UnitToByte(r) << 16 | UnitToByte(g) << 8 | UnitToByte(b);
}

#if defined(__SSE2__)
namespace detail {
// The vector forms below take kWide = true only inside a function compiled for AVX2, where this
// select is one blend on the mask's sign bits; the masks are all ones or all zeros, so both
// spellings choose the same lanes.
template <bool kWide>
[[gnu::always_inline]] inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
  if constexpr (kWide) {
    return reinterpret_cast<__m128>((reinterpret_cast<__v4si>(mask) < 0)
                                        ? reinterpret_cast<__v4sf>(yes)
                                        : reinterpret_cast<__v4sf>(no));
  } else {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
  }
}
}  // namespace detail
#endif

// The same with the three channels side by side in one vector: lanes blue, green, red and a
// spare that follows green.
template <bool kWide = false>
[[gnu::always_inline]] inline uint32_t RgbBytesOfHsl(float h, float l, float s) {
#if defined(__SSE2__)
  using detail::Select;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 vl = _mm_set_ss(l), vs = _mm_set_ss(s);
  const __m128 below = _mm_mul_ss(vl, _mm_add_ss(one, vs));
  const __m128 above = _mm_sub_ss(_mm_add_ss(vl, vs), _mm_mul_ss(vl, vs));
  const __m128 qs = Select<kWide>(_mm_cmple_ss(vl, _mm_set_ss(0.5f)), below, above);
  const __m128 q = _mm_shuffle_ps(qs, qs, 0);
  const __m128 lv = _mm_set1_ps(l);
  const __m128 p = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), lv), q);
  // x - y rounds as x + (-y); the green and spare lanes add zero, which leaves h.
  __m128 t = _mm_add_ps(_mm_set1_ps(h), _mm_setr_ps(-kOneThird, 0.0f, kOneThird, 0.0f));
  t = Select<kWide>(_mm_cmpge_ps(t, one), _mm_sub_ps(t, one),
                    Select<kWide>(_mm_cmplt_ps(t, _mm_setzero_ps()), _mm_add_ps(t, one), t));
  const __m128 d = _mm_sub_ps(q, p);
  const __m128 six = _mm_set1_ps(6.0f);
  const __m128 rising = _mm_add_ps(p, _mm_mul_ps(_mm_mul_ps(d, six), t));
  const __m128 falling =
      _mm_add_ps(p, _mm_mul_ps(_mm_mul_ps(d, _mm_sub_ps(_mm_set1_ps(kTwoThirds), t)), six));
  __m128 c = Select<kWide>(_mm_cmplt_ps(t, _mm_set1_ps(kTwoThirds)), falling, p);
  c = Select<kWide>(_mm_cmplt_ps(t, _mm_set1_ps(0.5f)), q, c);
  c = Select<kWide>(_mm_cmplt_ps(t, _mm_set1_ps(kOneSixth)), rising, c);
  c = Select<kWide>(_mm_cmpeq_ps(_mm_set1_ps(s), _mm_setzero_ps()), lv, c);
  // UnitToByte: min keeps the rounded value at most 255 and the mask sends NaN and <= 0 to 0.
  const __m128 x = _mm_mul_ps(c, _mm_set1_ps(255.0f));
  const __m128 rounded = _mm_min_ps(_mm_add_ps(x, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
  const __m128i bytes =
      _mm_and_si128(_mm_cvttps_epi32(rounded), _mm_castps_si128(_mm_cmpgt_ps(x, _mm_setzero_ps())));
  const __m128i words = _mm_packs_epi32(bytes, bytes);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) & 0x00FFFFFFu;
#else
  return RgbBytesOfHslScalar(h, l, s);
#endif
}

#if defined(__SSE2__)
// A shortcut to RgbBytesOfHsl that is taken only where it gives the same bytes.
//
// Worked exactly, RgbBytesOfHsl's channel is l - r + k (2 r), with r = s min(l, 1 - l) and k, from
// 0 to 1, hanging on the hue alone: the k that the channel's shifted hue t picks (6 t, 1,
// (2/3 - t) 6 or 0), where the channel lies between the smallest and the largest. The long way
// needs s first and then a dozen dependent steps; this one needs the hue's shares, ready long
// before, and one product and one sum once r is known. It also lets a caller whose s is a
// quotient over 2 min(l, 1 - l) skip the division.
//
// Both ways round. For l in 0..1 every value on the long way from s to a channel lies below 8
// and is carried to the channel with a factor of at most 2; its dozen roundings, each at most
// 2^-22 on such values, leave it below 2^-17.4 from the exact channel: under 0.0015 scaled to 255.
// The shortcut works on the scaled values, below 512, with half a dozen roundings of at most
// 2^-16, and the long way's scaling adds two: the two differ by less than 0.002. Where the
// shortcut's scaled channel plus one half lies farther than `edge` (at least kCertifiedEdge) from
// every integer, both truncate to the same byte; elsewhere the caller takes the long way: for a
// random channel, one time in 128.
inline constexpr float kCertifiedEdge = 1.0f / 256.0f;

// The shares k of the lanes blue, green, red and a spare, by the same shifted hues and choices
// as RgbBytesOfHsl.
template <bool kWide = false>
[[gnu::always_inline]] inline __m128 HueShares(float h) {
  using detail::Select;
  const __m128 one = _mm_set1_ps(1.0f);
  __m128 t = _mm_add_ps(_mm_set1_ps(h), _mm_setr_ps(-kOneThird, 0.0f, kOneThird, 0.0f));
  t = Select<kWide>(_mm_cmpge_ps(t, one), _mm_sub_ps(t, one),
                    Select<kWide>(_mm_cmplt_ps(t, _mm_setzero_ps()), _mm_add_ps(t, one), t));
  const __m128 six = _mm_set1_ps(6.0f);
  __m128 k = _mm_and_ps(_mm_cmplt_ps(t, _mm_set1_ps(kTwoThirds)),
                        _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(kTwoThirds), t), six));
  k = Select<kWide>(_mm_cmplt_ps(t, _mm_set1_ps(0.5f)), one, k);
  return Select<kWide>(_mm_cmplt_ps(t, _mm_set1_ps(kOneSixth)), _mm_mul_ps(six, t), k);
}

// RgbBytesOfHsl(h, l, s) as 0x00RRGGBB into `bytes` for the shares of h and sRoom, the product
// s min(l, 1 - l); false, with `bytes` unset, where the shortcut cannot vouch for them. A caller
// whose h, l or s carry more error than RgbBytesOfHsl's own widens `edge`.
[[gnu::always_inline]] inline bool CertifiedRgbBytes(__m128 shares, float l, float sRoom,
                                                     uint32_t* bytes, float edge = kCertifiedEdge) {
  // Both terms hang on l and sRoom alone, and are ready while the shares are still on their way.
  const float low = (l - sRoom) * 255.0f + 0.5f, span = sRoom * 510.0f;
  const __m128 v = _mm_add_ps(_mm_set1_ps(low), _mm_mul_ps(shares, _mm_set1_ps(span)));
  // Nearest integer by the default rounding; NaN fails the test.
  const __m128 gap =
      _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(v, _mm_cvtepi32_ps(_mm_cvtps_epi32(v))));
  if ((_mm_movemask_ps(_mm_cmpgt_ps(gap, _mm_set1_ps(edge))) & 7) != 7) return false;
  // The packs hold the truncations to 0..255.
  const __m128i whole = _mm_cvttps_epi32(v);
  const __m128i words = _mm_packs_epi32(whole, whole);
  *bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) & 0x00FFFFFFu;
  return true;
}

// For the colour in lanes blue, green and red of c, each channel's centred weight: where it lies
// between the smallest and the largest, from -1 to 1, times the saturation, as one quotient,
// (c - bottom) - (top - c) over the smaller of top + bottom and `two` - top - bottom (`two` the
// scale's 2). With it a channel of lightness l is l plus the weight times s min(l, 1 - l) for the
// s it is scaled to, and the division is the last step but a product and a sum. Both differences
// are exact where they nearly cancel. Black and white divide by 0 (NaN, which no certificate
// passes); other greys weigh 0. Also top + bottom and top - bottom in every lane.
struct CentredWeights {
  __m128 weights, sum, span;
};
[[gnu::always_inline]] inline CentredWeights CentredWeightsOf(__m128 c, float two) {
  // The three turned so that every lane sees all three.
  const __m128 v0 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(0, 2, 1, 0));
  const __m128 v1 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(1, 0, 2, 1));
  const __m128 v2 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(2, 1, 0, 2));
  const __m128 top = _mm_max_ps(v0, _mm_max_ps(v1, v2));
  const __m128 bottom = _mm_min_ps(v0, _mm_min_ps(v1, v2));
  const __m128 sum = _mm_add_ps(top, bottom);
  const __m128 num = _mm_sub_ps(_mm_sub_ps(v0, bottom), _mm_sub_ps(top, v0));
  // The light side's divisor as HslOfRgb rounds it: near white, 2 less a rounded sum is off by
  // much of itself.
  const __m128 den = _mm_min_ps(sum, _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(two), top), bottom));
  return {_mm_div_ps(num, den), sum, _mm_sub_ps(top, bottom)};
}

// CertifiedRgbBytes' test and truncations in 32-bit lanes (the fourth anything) for
// CentredWeightsOf's weights and `sRoom255`, 255 times the s they are scaled to times
// min(l, 1 - l). Worked exactly the same channels; this form rounds on the scaled values below 512
// about as often, with the weight's quotient once where the share and saturation were two.
[[gnu::always_inline]] inline bool CertifiedWholeCentred(__m128 weights, float l, float sRoom255,
                                                         float edge, __m128i* whole) {
  const __m128 v =
      _mm_add_ps(_mm_set1_ps(l * 255.0f + 0.5f), _mm_mul_ps(weights, _mm_set1_ps(sRoom255)));
  // Nearest integer by the default rounding; NaN fails the test.
  const __m128 gap =
      _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(v, _mm_cvtepi32_ps(_mm_cvtps_epi32(v))));
  if ((_mm_movemask_ps(_mm_cmpgt_ps(gap, _mm_set1_ps(edge))) & 7) != 7) return false;
  *whole = _mm_cvttps_epi32(v);
  return true;
}

// The far way's mixture by CertifiedWholeCentred from its reference blend: the long way's hue of
// the blend is a few roundings off, which six times the hue carries to a channel below 2^-19, and
// above 1 its lightness sends every channel past 255 however it rounds. The margin is doubled.
inline constexpr float kMixtureEdge = 2.0f * kCertifiedEdge;

// The margin for bytes whose hue or saturation the long way takes from a colour's bytes over 255,
// each off by up to 2^-25, where the span between its largest and smallest channel magnifies that:
// six times the hue is off by up to 765 2^-24 / span, the saturation by as much relative to
// itself. They reach a channel through the step 2 s min(l, 1 - l), below 1, as at most that error
// and half of it: below 0.018 / span once scaled to 255. The margin grows by 1 / (32 span).
struct NarrowSpanEdges {
  float edge[256];
};
inline constexpr NarrowSpanEdges kNarrowSpanEdges = [] {
  NarrowSpanEdges out{};
  for (int span = 0; span < 256; ++span)
    out.edge[span] = kCertifiedEdge + 1.0f / (32.0f * static_cast<float>(std::max(span, 1)));
  return out;
}();

// 1 / d for the divisors of CentredWeightsOf on bytes, min(top + bottom, 510 - top - bottom);
// 0 at 0, black and white, which weigh 0 as every grey does.
struct ByteDivisorInverses {
  float of[256];
};
inline constexpr ByteDivisorInverses kByteDivisorInverses = [] {
  ByteDivisorInverses out{};
  for (int d = 1; d < 256; ++d) out.of[d] = 1.0f / static_cast<float>(d);
  return out;
}();

struct RelitRange {
  uint32_t bytes;  // 0x00RRGGBB, meaningful only where vouched
  bool vouched;
};
// RgbBytesOfHsl(h, l, s) as 0x00RRGGBB, false in `vouched` where the shortcut cannot vouch for
// them, for the hue h and saturation s that HslOfColour finds in the colour in 16-bit lanes blue,
// green and red of `words` (the fourth anything), whose largest and smallest bytes are `top` and
// `bottom`, and `sRoom255`, 255 min(l, 1 - l). The weight's quotient is a product by a table's
// inverse and the product by sRoom255 is taken first: two roundings more, each below 2^-24 of a
// term below 128, far inside the margin. With no division the result comes soon enough to be worked
// out whether it is wanted or not, which spares a caller a branch that random colours would make a
// guess. A grey, black and white included, is the grey of l, as the long way makes it.
inline RelitRange RelitRangeBytes(__m128i words, uint32_t top, uint32_t bottom, float l,
                                  float sRoom255) {
  const uint32_t sum = top + bottom;
  const float ratio = sRoom255 * kByteDivisorInverses.of[std::min(sum, 510 - sum)];
  // 2 c - top - bottom, the centred weight's numerator, exact.
  const __m128i num =
      _mm_sub_epi32(_mm_unpacklo_epi16(_mm_add_epi16(words, words), _mm_setzero_si128()),
                    _mm_set1_epi32(static_cast<int>(sum)));
  const __m128 v = _mm_add_ps(_mm_set1_ps(l * 255.0f + 0.5f),
                              _mm_mul_ps(_mm_cvtepi32_ps(num), _mm_set1_ps(ratio)));
  // Nearest integer by the default rounding; NaN fails the test.
  const __m128 gap =
      _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(v, _mm_cvtepi32_ps(_mm_cvtps_epi32(v))));
  const int passed =
      _mm_movemask_ps(_mm_cmpgt_ps(gap, _mm_set1_ps(kNarrowSpanEdges.edge[top - bottom])));
  const __m128i whole = _mm_cvttps_epi32(v);
  const __m128i packed = _mm_packs_epi32(whole, whole);
  return {static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed))) & 0x00FFFFFFu,
          (passed & 7) == 7};
}

struct HslLanes {
  __m128 h, l, s;
};

// HslOfRgb lane by lane; one division each for the saturations and the hues of all lanes.
template <bool kWide>
[[gnu::always_inline]] inline HslLanes HslOfLanes(__m128 r, __m128 g, __m128 b) {
  using detail::Select;
  const __m128 mx = _mm_max_ps(r, _mm_max_ps(g, b));
  const __m128 mn = _mm_min_ps(r, _mm_min_ps(g, b));
  const __m128 sum = _mm_add_ps(mx, mn);
  const __m128 delta = _mm_sub_ps(mx, mn);
  const __m128 l = _mm_mul_ps(sum, _mm_set1_ps(0.5f));
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 grey = _mm_cmpeq_ps(delta, zero);
  const __m128 below = _mm_cmplt_ps(l, _mm_set1_ps(0.5f));
  // Grey lanes divide by zero here; the selects at the end drop what they give.
  const __m128 s = _mm_div_ps(
      delta, Select<kWide>(below, sum, _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(2.0f), mx), mn)));
  const __m128 redTop = _mm_cmpeq_ps(r, mx), greenTop = _mm_cmpeq_ps(g, mx);
  const __m128 q =
      _mm_div_ps(Select<kWide>(redTop, _mm_sub_ps(g, b),
                               Select<kWide>(greenTop, _mm_sub_ps(b, r), _mm_sub_ps(r, g))),
                 delta);
  const __m128 offset = Select<kWide>(greenTop, _mm_set1_ps(2.0f), _mm_set1_ps(4.0f));
  const __m128 hue =
      _mm_mul_ps(Select<kWide>(redTop, q, _mm_add_ps(q, offset)), _mm_set1_ps(kOneSixth));
  const __m128 h = Select<kWide>(_mm_cmplt_ps(hue, zero), _mm_add_ps(hue, one), hue);
  return {_mm_andnot_ps(grey, h), l, _mm_andnot_ps(grey, s)};
}

// HslOfRgb of the red, green and blue in lanes 0, 1 and 2 of v.
template <bool kWide = false>
[[gnu::always_inline]] inline void HslOfVector(__m128 v, float* h, float* l, float* s) {
  const HslLanes x = HslOfLanes<kWide>(_mm_shuffle_ps(v, v, 0x00), _mm_shuffle_ps(v, v, 0x55),
                                       _mm_shuffle_ps(v, v, 0xAA));
  *h = _mm_cvtss_f32(x.h), *l = _mm_cvtss_f32(x.l), *s = _mm_cvtss_f32(x.s);
}
#endif

template <bool kWide = false>
[[gnu::always_inline]] inline HslPair HslOfColours(uint32_t first, uint32_t second) {
#if defined(__SSE2__)
  auto unit = [](uint32_t c, int shift) { return kUnitOfByte[(c >> shift) & 255u]; };
  const HslLanes x = HslOfLanes<kWide>(_mm_setr_ps(unit(first, 16), unit(second, 16), 0.0f, 0.0f),
                                       _mm_setr_ps(unit(first, 8), unit(second, 8), 0.0f, 0.0f),
                                       _mm_setr_ps(unit(first, 0), unit(second, 0), 0.0f, 0.0f));
  HslPair out;
  float lanes[4];
  _mm_storeu_ps(lanes, x.h);
  out.h[0] = lanes[0], out.h[1] = lanes[1];
  _mm_storeu_ps(lanes, x.l);
  out.l[0] = lanes[0], out.l[1] = lanes[1];
  _mm_storeu_ps(lanes, x.s);
  out.s[0] = lanes[0], out.s[1] = lanes[1];
  return out;
#else
  return HslOfColoursScalar(first, second);
#endif
}

// RgbBytesOfHsl(h, 0.5, 1) of two hues, the pure colours of the hue circle: the same steps
// with their constants (q = 1, p = 0; adding 0 leaves a value, up to the sign of zero, which no
// byte keeps), the two hues worked side by side.
inline void PureHueBytesScalar(float first, float second, uint32_t* firstBytes,
                               uint32_t* secondBytes) {
  *firstBytes = RgbBytesOfHslScalar(first, 0.5f, 1.0f);
  *secondBytes = RgbBytesOfHslScalar(second, 0.5f, 1.0f);
}

template <bool kWide = false>
[[gnu::always_inline]] inline void PureHueBytes(float first, float second, uint32_t* firstBytes,
                                                uint32_t* secondBytes) {
#if defined(__SSE2__)
  using detail::Select;
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 thirds = _mm_setr_ps(-kOneThird, 0.0f, kOneThird, 0.0f);
  __m128 bytes[2];
  const float hues[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    __m128 t = _mm_add_ps(_mm_set1_ps(hues[k]), thirds);
    t = Select<kWide>(_mm_cmpge_ps(t, one), _mm_sub_ps(t, one),
                      Select<kWide>(_mm_cmplt_ps(t, zero), _mm_add_ps(t, one), t));
    const __m128 six = _mm_set1_ps(6.0f);
    const __m128 rising = _mm_mul_ps(six, t);
    const __m128 falling = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(kTwoThirds), t), six);
    __m128 c = _mm_and_ps(_mm_cmplt_ps(t, _mm_set1_ps(kTwoThirds)), falling);
    c = Select<kWide>(_mm_cmplt_ps(t, _mm_set1_ps(0.5f)), one, c);
    c = Select<kWide>(_mm_cmplt_ps(t, _mm_set1_ps(kOneSixth)), rising, c);
    bytes[k] = _mm_mul_ps(c, _mm_set1_ps(255.0f));
  }
  // UnitToByte of both at once: lanes 0 to 3 the first hue, 4 to 7 the second.
  __m128i whole[2];
  for (int k = 0; k < 2; ++k) {
    const __m128 rounded = _mm_min_ps(_mm_add_ps(bytes[k], _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
    whole[k] =
        _mm_and_si128(_mm_cvttps_epi32(rounded), _mm_castps_si128(_mm_cmpgt_ps(bytes[k], zero)));
  }
  const __m128i words = _mm_packs_epi32(whole[0], whole[1]);
  const __m128i packed = _mm_packus_epi16(words, words);
  *firstBytes = static_cast<uint32_t>(_mm_cvtsi128_si32(packed)) & 0x00FFFFFFu;
  *secondBytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4))) & 0x00FFFFFFu;
#else
  PureHueBytesScalar(first, second, firstBytes, secondBytes);
#endif
}

// The pure colour of a colour's hue found on its bytes: the largest channel becomes 255, the
// smallest 0 and the middle one 255 (middle - smallest) / (largest - smallest), rounded half up.
// The way through the float hue gives the same bytes for every colour but where that quotient
// ends in exactly one half: there its rounding errors decide, so those colours are marked for the
// float way (about one colour in forty). Found without the hue, the bytes need not wait for
// it. Entry [d][m] holds the rounded 255 m / d, plus 256 where that is a tie, and from bit 9 the
// class of m against d that the hue's sector follows.
enum ChannelClass : uint32_t { kAtBottom, kBelowHalf, kAtHalf, kAboveHalf, kAtTop };
inline constexpr uint32_t ClassOf(uint32_t m, uint32_t d) {
  return m == 0
             ? kAtBottom
             : (m == d ? kAtTop : (2 * m < d ? kBelowHalf : (2 * m == d ? kAtHalf : kAboveHalf)));
}
struct PureHueTable {
  uint16_t entry[256][256];
};
inline constexpr PureHueTable kPureHueTable = [] {
  PureHueTable table{};
  for (uint32_t d = 1; d < 256; ++d)
    for (uint32_t m = 0; m <= d; ++m) {
      const uint32_t tie = (510 * m) % (2 * d) == d ? 256u : 0u;
      table.entry[d][m] =
          static_cast<uint16_t>((510 * m + d) / (2 * d) + tie + (ClassOf(m, d) << 9));
    }
  return table;
}();

// The hue sector n of a colour that is not a grey and the sector m beside it toward which its
// hue leans (n itself at its centre), as Sector and NeighbourSector find them on the float hue,
// from the channels' offsets above the smallest over the span. The hue leaves a sector where the
// middle offset is half the span; only there do the float hue's rounding errors decide.
struct ByteSectors {
  int n, m;
  bool exact;
};
inline constexpr ByteSectors SectorsOfOffsets(int red, int green, int blue, int span) {
  // The top channel's own sector and the difference the hue's quotient takes, ties resolved in
  // RgbToHsl's order.
  const bool redTop = red == span, greenTop = !redTop && green == span;
  const int centre = redTop ? 0 : (greenTop ? 2 : 4);
  const int num = redTop ? green - blue : (greenTop ? blue - red : red - green);
  const int side = static_cast<int>(2 * num > span) - static_cast<int>(2 * num < -span);
  const int n = (centre + side + 6) % 6;
  // In the top channel's sector the hue leans the way of the difference; in a sector beside it,
  // back toward it, but for two channels at the top, which is that sector's centre.
  const int absNum = num < 0 ? -num : num;
  const int lean = side == 0 ? static_cast<int>(num > 0) - static_cast<int>(num < 0)
                             : (absNum == span ? 0 : -side);
  return {n, (n + lean + 6) % 6, 2 * absNum != span};
}

// SectorsOfOffsets by the three channels' classes, red's in the top bits: n | m << 3, and
// kSectorsExact where the bytes decide. The classes tell all it asks, so a span of four, which
// has an offset of every class, stands for every span.
inline constexpr uint32_t kSectorsExact = 64;
inline constexpr std::array<uint8_t, 512> kSectorsOfClasses = [] {
  std::array<uint8_t, 512> table{};
  constexpr int kOffsetOfClass[5] = {0, 1, 2, 3, 4};
  for (uint32_t r = 0; r < 5; ++r)
    for (uint32_t g = 0; g < 5; ++g)
      for (uint32_t b = 0; b < 5; ++b) {
        // Only colours with a channel at each end.
        if ((r != kAtTop && g != kAtTop && b != kAtTop) ||
            (r != kAtBottom && g != kAtBottom && b != kAtBottom))
          continue;
        const ByteSectors s =
            SectorsOfOffsets(kOffsetOfClass[r], kOffsetOfClass[g], kOffsetOfClass[b], 4);
        table[r << 6 | g << 3 | b] =
            static_cast<uint8_t>(s.n | s.m << 3 | (s.exact ? kSectorsExact : 0u));
      }
  return table;
}();

// The pure colour as 0x00RRGGBB of a colour that is not a grey; false where the float way must
// decide. `sectors` gets the colour's entry of kSectorsOfClasses.
inline bool PureHueOfBytes(uint32_t c, uint32_t* bytes, uint32_t* sectors) {
  const uint32_t red = (c >> 16) & 255u, green = (c >> 8) & 255u, blue = c & 255u;
  const uint32_t top = std::max(red, std::max(green, blue));
  const uint32_t bottom = std::min(red, std::min(green, blue));
  const uint16_t* row = kPureHueTable.entry[top - bottom];
  const uint32_t r = row[red - bottom], g = row[green - bottom], b = row[blue - bottom];
  *bytes = (r & 255u) << 16 | (g & 255u) << 8 | (b & 255u);
  *sectors = kSectorsOfClasses[(r >> 9) << 6 | (g >> 9) << 3 | (b >> 9)];
  return ((r | g | b) & 256u) == 0;
}
inline bool PureHueOfBytes(uint32_t c, uint32_t* bytes) {
  uint32_t sectors;
  return PureHueOfBytes(c, bytes, &sectors);
}

// The hue t of the way from hB to hA, the short way round the wheel.
inline float HueBetweenScalar(float hA, float hB, float t) {
  if (hB > hA && hB - hA > 0.5f) {
    const float h = (hA + 1.0f - hB) * t + hB;
    return h >= 1.0f ? h - 1.0f : h;
  }
  if (hA > hB && hA - hB > 0.5f) {
    const float h = (hA - (hB + 1.0f)) * t + (hB + 1.0f);
    return h >= 1.0f ? h - 1.0f : h;
  }
  return (hA - hB) * t + hB;
}

// The same without a branch: the pair of ends the hues call for is chosen first, then the one
// interpolation, brought back below 1 where it crosses 0 (subtracting 0 elsewhere, as adding 0
// leaves a value).
inline float HueBetween(float hA, float hB, float t) {
#if defined(__SSE2__)
  // As masks: written as choices, the compiler branches on which hue is the larger, which for
  // two random hues is a coin toss. A difference above one half has its sign, so it alone tells
  // each way round.
  const __m128 a = _mm_set_ss(hA), b = _mm_set_ss(hB), one = _mm_set_ss(1.0f);
  const __m128 upB = _mm_cmpgt_ss(_mm_sub_ss(b, a), _mm_set_ss(0.5f));
  const __m128 upA = _mm_cmpgt_ss(_mm_sub_ss(a, b), _mm_set_ss(0.5f));
  const __m128 from = _mm_or_ps(_mm_and_ps(upA, _mm_add_ss(b, one)), _mm_andnot_ps(upA, b));
  const __m128 to = _mm_or_ps(_mm_and_ps(upB, _mm_add_ss(a, one)), _mm_andnot_ps(upB, a));
  const __m128 h = _mm_add_ss(_mm_mul_ss(_mm_sub_ss(to, from), _mm_set_ss(t)), from);
  const __m128 wrap = _mm_and_ps(_mm_or_ps(upA, upB), _mm_cmpge_ss(h, one));
  return _mm_cvtss_f32(_mm_sub_ss(h, _mm_and_ps(wrap, one)));
#else
  const bool upB = hB > hA && hB - hA > 0.5f;
  const bool upA = !upB && hA > hB && hA - hB > 0.5f;
  const float from = upA ? hB + 1.0f : hB;
  const float to = upB ? hA + 1.0f : hA;
  const float h = (to - from) * t + from;
  return h - ((upA || upB) && h >= 1.0f ? 1.0f : 0.0f);
#endif
}

// Test hook: while one lives, the hue-aware mix takes its baseline form even where AVX2 is
// there, so both forms can be held to the same bytes on one machine.
class ScopedBaselineMix {
 public:
  ScopedBaselineMix();
  ~ScopedBaselineMix();
  ScopedBaselineMix(const ScopedBaselineMix&) = delete;
  ScopedBaselineMix& operator=(const ScopedBaselineMix&) = delete;
};
// Whether the hue-aware mix now takes its AVX2 form.
bool WideMixInUse();

}  // namespace paintmix
