// The display's blend moves each component from b toward f by (|f - b| * t + 127) / 256 with
// t = a * 0x40807F / 2^22; for a of 0..255 that t is a + a / 128, and every product and sum of
// the rule stays below 2^16, so eight pixels' components are worked at once in 16-bit lanes
// (SSE2, which both of our x86 builds have). The scalar form does the row's tail and is the
// whole row elsewhere; both give the same bytes.
#include "plugins/runner/tables/DisplayCompose.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plugins/runner/tables/CallbackTables.h"

namespace runner {
namespace {

constexpr uint32_t kComposeCheckDark = 0xE0u;
constexpr uint32_t kComposeCheckLight = 0xF0u;

inline uint32_t ComposeT(uint32_t strength) { return strength + (strength >> 7); }

inline uint32_t ComposeComponent(uint32_t f, uint32_t b, uint32_t t) {
  const uint32_t up = f >= b ? f - b : b - f;
  const uint32_t step = (up * t + 127) >> 8;
  return f >= b ? b + step : b - step;
}

inline uint32_t ComposeOpacity(const DisplayPlanes& p, int64_t x) {
  if (p.mask == nullptr) return 255;
  const uint32_t v = p.mask[x];
  return p.inverted ? ((256 - v) * 255) >> 8 : v;
}

inline uint32_t ComposeStrength(const DisplayPlanes& p, int64_t x) {
  const uint32_t byte = p.overlay[x];
  const uint32_t amount = p.amountIsByte ? byte : 255 - byte;
  return ((amount + 1) * p.tintOpacity) >> 8;
}

void ComposeScalar(const DisplayPlanes& p, int64_t from, int64_t width, uint32_t* out) {
  for (int64_t x = from; x < width; ++x) {
    const uint32_t check =
        (((p.column + x) ^ p.row) & 4) != 0 ? kComposeCheckLight : kComposeCheckDark;
    uint32_t c[3] = {check, check, check};
    if (p.red != nullptr) {
      c[0] = p.red[x];
      c[1] = p.green[x];
      c[2] = p.blue[x];
    }
    if (p.overlay != nullptr) {
      const uint32_t t = ComposeT(ComposeStrength(p, x));
      for (int i = 0; i < 3; ++i) c[i] = ComposeComponent((p.tint >> (16 - 8 * i)) & 255u, c[i], t);
    }
    const uint32_t t = ComposeT(ComposeOpacity(p, x));
    for (uint32_t& component : c) component = ComposeComponent(component, check, t);
    out[x] = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
  }
}

#if defined(__SSE2__)

inline __m128i ComposeLoad8(const uint8_t* bytes) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)),
                           _mm_setzero_si128());
}

// f over b with t in each lane: the step on the difference's magnitude, its sign put back.
inline __m128i ComposeLanes(__m128i f, __m128i b, __m128i t) {
  const __m128i magnitude = _mm_or_si128(_mm_subs_epu16(f, b), _mm_subs_epu16(b, f));
  const __m128i step =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(magnitude, t), _mm_set1_epi16(127)), 8);
  const __m128i down = _mm_cmpgt_epi16(b, f);
  return _mm_add_epi16(b, _mm_sub_epi16(_mm_xor_si128(step, down), down));
}

inline __m128i ComposeLanesT(__m128i strength) {
  return _mm_add_epi16(strength, _mm_srli_epi16(strength, 7));
}

// The eight-pixel steps; returns where the scalar form takes over.
int64_t ComposeWide(const DisplayPlanes& p, int64_t width, uint32_t* out) {
  // The checkerboard repeats every eight columns, so one vector serves the whole row.
  alignas(16) int16_t checks[8];
  for (int i = 0; i < 8; ++i)
    checks[i] = static_cast<int16_t>((((p.column + i) ^ p.row) & 4) != 0 ? kComposeCheckLight
                                                                         : kComposeCheckDark);
  const __m128i check = _mm_load_si128(reinterpret_cast<const __m128i*>(checks));
  const __m128i tintRed = _mm_set1_epi16(static_cast<int16_t>((p.tint >> 16) & 255u));
  const __m128i tintGreen = _mm_set1_epi16(static_cast<int16_t>((p.tint >> 8) & 255u));
  const __m128i tintBlue = _mm_set1_epi16(static_cast<int16_t>(p.tint & 255u));
  const __m128i tintOpacity = _mm_set1_epi16(static_cast<int16_t>(p.tintOpacity));
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i k256 = _mm_set1_epi16(256);
  const __m128i opaque = _mm_set1_epi32(-1);
  int64_t x = 0;
  for (; x + 8 <= width; x += 8) {
    __m128i r = check, g = check, b = check;
    if (p.red != nullptr) {
      r = ComposeLoad8(p.red + x);
      g = ComposeLoad8(p.green + x);
      b = ComposeLoad8(p.blue + x);
    }
    if (p.overlay != nullptr) {
      __m128i amount = ComposeLoad8(p.overlay + x);
      if (!p.amountIsByte) amount = _mm_sub_epi16(k255, amount);
      const __m128i strength =
          _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(amount, _mm_set1_epi16(1)), tintOpacity), 8);
      const __m128i t = ComposeLanesT(strength);
      r = ComposeLanes(tintRed, r, t);
      g = ComposeLanes(tintGreen, g, t);
      b = ComposeLanes(tintBlue, b, t);
    }
    __m128i t = k256;
    if (p.mask != nullptr) {
      __m128i opacity = ComposeLoad8(p.mask + x);
      if (p.inverted)
        opacity = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k256, opacity), k255), 8);
      t = ComposeLanesT(opacity);
    }
    r = _mm_packus_epi16(ComposeLanes(r, check, t), r);
    g = _mm_packus_epi16(ComposeLanes(g, check, t), g);
    b = _mm_packus_epi16(ComposeLanes(b, check, t), b);
    const __m128i blueGreen = _mm_unpacklo_epi8(b, g);
    const __m128i redAlpha = _mm_unpacklo_epi8(r, opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(blueGreen, redAlpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4),
                     _mm_unpackhi_epi16(blueGreen, redAlpha));
  }
  return x;
}

// Sixteen three-byte pixels into three planes: each round interleaves the low half of one
// vector with the high half of the next, and four rounds sort every byte to its plane.
inline void ComposeSplit16(const uint8_t* in, uint8_t* red, uint8_t* green, uint8_t* blue) {
  const auto* at = reinterpret_cast<const __m128i*>(in);
  __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1), c = _mm_loadu_si128(at + 2);
  for (int round = 0; round < 4; ++round) {
    const __m128i na = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
    const __m128i nb = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
    const __m128i nc = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
    a = na;
    b = nb;
    c = nc;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(red), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(green), b);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(blue), c);
}

#endif

}  // namespace

void SplitDisplayColours(const uint8_t* pixels, int64_t count, uint8_t* red, uint8_t* green,
                         uint8_t* blue) {
  int64_t x = 0;
#if defined(__SSE2__)
  for (; x + 16 <= count; x += 16) ComposeSplit16(pixels + 3 * x, red + x, green + x, blue + x);
#endif
  for (; x < count; ++x) {
    red[x] = pixels[3 * x];
    green[x] = pixels[3 * x + 1];
    blue[x] = pixels[3 * x + 2];
  }
}

void ComposeDisplayRow(const DisplayPlanes& planes, int64_t width, uint32_t* out) {
  int64_t from = 0;
#if defined(__SSE2__)
  from = ComposeWide(planes, width, out);
#endif
  ComposeScalar(planes, from, width, out);
}

uint32_t BlendOver(uint32_t over, uint32_t under, uint32_t strength) {
  // A strength of 0 and equal colours give the colour under exactly; the rule's t does too.
  const uint32_t t = ComposeT(strength > 255 ? 255 : strength);
  return (under & 0xFF000000u) |
         ComposeComponent((over >> 16) & 255u, (under >> 16) & 255u, t) << 16 |
         ComposeComponent((over >> 8) & 255u, (under >> 8) & 255u, t) << 8 |
         ComposeComponent(over & 255u, under & 255u, t);
}

}  // namespace runner
