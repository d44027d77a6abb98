// The hue-aware mix of real blending: near hues mix along the colour wheel, far ones toward the
// reference mix of their sectors, pulled darker the way pigments are; a baseline form and an
// AVX2 one, which give the same bytes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/cells/PaintMixing.h"
#include "engine/cells/detail/PaintBlendKernels.h"
#include "engine/cells/detail/PaintMixCommon.h"
#include "engine/cells/detail/PaintMixHsl.h"
#include "framework/core/ColourSpace.h"

using paintblend::Ch;
using paintblend::Rgb;
using paintblend::TowardRounded;
using paintmix::AlphaUnion;
using paintmix::gHueBlockLanes;
using paintmix::gPalette;
using paintmix::RgbToward;
using paintmix::WithAlpha;

namespace {

// nearest(6 h), with 6 taken as 0. Hues of colours lie in 0..1 and are never NaN, so the
// truncation needs no guard (and no branch that random hues would mispredict).
int Sector(float h) {
  const int n = static_cast<int>(6.0f * h + 0.5f);
  return n == 6 ? 0 : n;
}

// Sectors 0, 1 or 5 apart (a bit per distance: the distance is random, a branch a guess).
bool Adjacent(int a, int b) { return ((0x23u >> std::abs(a - b)) & 1u) != 0; }

// The sector beside n toward which the hue leans (n itself at the exact centre). Choices as
// selects: which side a random hue leans to cannot be foretold.
int NeighbourSector(int n, float h) {
  const float six = 6.0f * h;
  int m = six > static_cast<float>(n) ? n + 1 : n - 1;
  m = n == 0 && six > 5.0f ? 5 : m;
  m = m == 6 ? 0 : (m < 0 ? 5 : m);
  return six == static_cast<float>(n) ? n : m;
}

// How far the hue lies from the centre of its sector n, toward its neighbour m. Past 5 in sector
// 0 is just where the neighbour is 5, so the centre is known before the hue.
float CentreOffset(int n, int m, float h) {
  return 6.0f * h - static_cast<float>(n == 0 && m == 5 ? 6 : n);
}

// Sectors b, a are 2, 3 or 4 apart: 0, 1 or 2. Without a choice, as the sectors are random.
int BlockEntry(int a, int b) { return a - b - 2 + ((a - b) >> 31 & 6); }

// Colour B laid over colour A with a single division. Inline: the division hangs on the alphas
// alone and can start while the hue-aware mix still converts colours.
inline __attribute__((always_inline)) uint32_t CompositeOverFixed(uint32_t a, uint32_t b) {
  const uint32_t aB = (b >> 24) * 257u;
  if (aB == 0) return a;
  if (aB == 0xFFFFu) return b;
  const uint32_t aA = (a >> 24) * 257u;
  if (aA == 0) return b;
  if (aA == 0xFFFFu) {
    if (Rgb(a) == Rgb(b)) return a;
    const uint32_t w = ((b >> 24) * 0x40807Fu) >> 22;
    return 0xFF000000u | TowardRounded(Ch(a, 16), Ch(b, 16), w) << 16 |
           TowardRounded(Ch(a, 8), Ch(b, 8), w) << 8 | TowardRounded(Ch(a, 0), Ch(b, 0), w);
  }
  const uint32_t out = AlphaUnion(aA, aB);
  if (Rgb(a) == Rgb(b)) return WithAlpha(a, out >> 8);
  const uint32_t wA = (aA * (0xFFFFu - aB)) >> 16;
  const uint32_t inverse = 0x1010101u / out;
  uint32_t result = (out >> 8) << 24;
  for (int shift = 0; shift < 24; shift += 8)
    result |= (((Ch(a, shift) * wA + Ch(b, shift) * aB) * inverse) >> 24) << shift;
  return result;
}

#if !defined(__SSE2__)
// The larger and smaller of two bytes by a mask: as std::max the compiler may branch, and the
// far mix's bytes are random.
uint32_t ByteMax(uint32_t x, uint32_t y) { return x ^ ((x ^ y) & -static_cast<uint32_t>(x < y)); }
uint32_t ByteMin(uint32_t x, uint32_t y) { return y ^ ((x ^ y) & -static_cast<uint32_t>(x < y)); }
#endif

#if defined(__SSE2__)
// A colour's bytes in 16-bit lanes blue, green, red and alpha.
inline __m128i WordsOf(uint32_t c) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), _mm_setzero_si128());
}

// RgbToward(x, y, w) on WordsOf lanes (a byte's step times a weight of at most 256 stays below
// 65536): the far mix's step toward its target, whose scalar form spends a dozen instructions a
// channel. The fourth lane is left to the caller.
inline __m128i RgbTowardWords(__m128i from, __m128i to, uint32_t w) {
  const __m128i diff = _mm_sub_epi16(to, from);
  const __m128i down = _mm_srai_epi16(diff, 15);
  const __m128i size = _mm_sub_epi16(_mm_xor_si128(diff, down), down);
  const __m128i step =
      _mm_srli_epi16(_mm_mullo_epi16(size, _mm_set1_epi16(static_cast<int16_t>(w))), 8);
  return _mm_add_epi16(from, _mm_sub_epi16(_mm_xor_si128(step, down), down));
}

// The largest of the first three lanes, and the smallest from bit 16.
inline uint32_t RangeOfWords(__m128i c) {
  const __m128i turned = _mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128i turnedTwice = _mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 1, 0, 2));
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_unpacklo_epi16(_mm_max_epi16(c, _mm_max_epi16(turned, turnedTwice)),
                                           _mm_min_epi16(c, _mm_min_epi16(turned, turnedTwice)))));
}

// The first three lanes as 0x00RRGGBB, with `alpha` on top.
inline uint32_t PackWords(__m128i c, uint32_t alpha) {
  const auto packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
  return (packed & 0x00FFFFFFu) | alpha << 24;
}
#endif

#if defined(__SSE2__)
// The largest and smallest channel of CompositeOverFixed(qA | alphaA << 24, qB | alphaB << 24)
// for pure hues qA and qB, with alphaA in 1..255, alphaB in 1..254 and out16 their union: the
// three channels side by side in 32-bit lanes, where the scalar form works each with its own
// multiplications and shifts. Products wrap as the scalar ones do.
template <bool kWide>
[[gnu::always_inline]] inline void PureHuesCompositeRange(uint32_t qA, uint32_t qB, uint32_t alphaA,
                                                          uint32_t alphaB, uint32_t out16,
                                                          uint32_t* top, uint32_t* bottom) {
  using U4 = uint32_t __attribute__((vector_size(16)));
  using I4 = int32_t __attribute__((vector_size(16)));
  const __m128i zero = _mm_setzero_si128();
  auto lanes = [&zero](uint32_t c) {
    return reinterpret_cast<U4>(_mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c & 0x00FFFFFFu)), zero), zero));
  };
  const U4 x = lanes(qA), y = lanes(qB);
  U4 c;
  if (Rgb(qA) == Rgb(qB)) {
    c = x;
  } else if (alphaA == 255) {
    // TowardRounded of each channel.
    const uint32_t w = (alphaB * 0x40807Fu) >> 22;
    const I4 down = reinterpret_cast<I4>(y) < reinterpret_cast<I4>(x);
    const U4 size =
        reinterpret_cast<U4>(down ? reinterpret_cast<I4>(x - y) : reinterpret_cast<I4>(y - x));
    const U4 step = (size * w + 127u) >> 8;
    c = reinterpret_cast<U4>(down ? reinterpret_cast<I4>(x - step)
                                  : reinterpret_cast<I4>(x + step));
  } else {
    const uint32_t aB = alphaB * 257u;
    const uint32_t wA = (alphaA * 257u * (0xFFFFu - aB)) >> 16;
    const uint32_t inverse = 0x1010101u / out16;
    c = ((x * wA + y * aB) * inverse) >> 24;
  }
  // Lane 0 of the largest and smallest sees all three channels; they are bytes, so a signed
  // comparison serves.
  const I4 v = reinterpret_cast<I4>(c);
  const auto turned = reinterpret_cast<I4>(
      _mm_shuffle_epi32(reinterpret_cast<__m128i>(v), _MM_SHUFFLE(3, 0, 2, 1)));
  const auto turnedTwice = reinterpret_cast<I4>(
      _mm_shuffle_epi32(reinterpret_cast<__m128i>(v), _MM_SHUFFLE(3, 1, 0, 2)));
  const I4 high1 = v > turned ? v : turned, low1 = v < turned ? v : turned;
  const I4 high = high1 > turnedTwice ? high1 : turnedTwice;
  const I4 low = low1 < turnedTwice ? low1 : turnedTwice;
  *top = static_cast<uint32_t>(high[0]);
  *bottom = static_cast<uint32_t>(low[0]);
}

// 1 / d for d in 1..510, the sums and gaps a saturation of bytes divides by.
struct InverseTable {
  float of[511];
};
constexpr InverseTable kInverseOf = [] {
  InverseTable out{};
  for (int d = 1; d < 511; ++d) out.of[d] = 1.0f / static_cast<float>(d);
  return out;
}();
#endif

#if defined(__SSE2__)
using paintmix::kMixtureEdge;
using paintmix::kNarrowSpanEdges;
#endif

// Red, green and blue alike. Only greys have no saturation, and lightness reaches 0 or 1 only at
// black and white, so this is the whole test for colours without a hue.
bool IsGrey(uint32_t c) { return ((c ^ (c >> 8)) & 0xFFFFu) == 0; }

// Sector and NeighbourSector of both hues, packed three bits each (nA, mA, nB, mB), for the
// colours whose bytes cannot tell. Out of line and apart, so that the common way never waits for
// the hues to know its sectors.
[[gnu::noinline, gnu::cold]] uint32_t SectorsOfHues(float hA, float hB) {
  const int nA = Sector(hA), nB = Sector(hB);
  return static_cast<uint32_t>(nA | NeighbourSector(nA, hA) << 3 | nB << 6 |
                               NeighbourSector(nB, hB) << 9);
}

// The hue-aware mix. Inlined whole into both forms below; kWide in the AVX2 one only.
template <bool kWide>
[[gnu::always_inline]] inline uint32_t HueAwareMixOf(uint32_t a, uint32_t b) {
  // Decided on the bytes, before any conversion.
  if (IsGrey(a) || IsGrey(b)) return CompositeOverFixed(a, b);
  const paintmix::HslPair hsl = paintmix::HslOfColours<kWide>(a, b);
  const float hA = hsl.h[0], lA = hsl.l[0], sA = hsl.s[0];
  const float hB = hsl.h[1], lB = hsl.l[1], sB = hsl.s[1];
  // The pure hues, the way and the reference blocks follow from the bytes long before the hues
  // are known.
  uint32_t qA, qB, onA, onB;
  const bool pureA = paintmix::PureHueOfBytes(a, &qA, &onA);
  const bool pureB = paintmix::PureHueOfBytes(b, &qB, &onB);
  const bool pureOnBytes = pureA && pureB;
  uint32_t sectors = (onA & 63u) | (onB & 63u) << 6;
  if ((onA & onB & paintmix::kSectorsExact) == 0) [[unlikely]]
    sectors = SectorsOfHues(hA, hB);
  const int nA = static_cast<int>(sectors & 7u), mA = static_cast<int>((sectors >> 3) & 7u);
  const int nB = static_cast<int>((sectors >> 6) & 7u), mB = static_cast<int>(sectors >> 9);
  const uint32_t out16 = AlphaUnion((a >> 24) * 257u, (b >> 24) * 257u);
  const float t = 1.0f - static_cast<float>((b >> 24) * 257u) / static_cast<float>(out16);
  const float cA = sA * (1.0f - 2.0f * std::fabs(0.5f - lA));
  const float cB = sB * (1.0f - 2.0f * std::fabs(0.5f - lB));
  float L = lB + (lA - lB) * t;
  const float S = sB + (sA - sB) * t;
  const float C = cB + (cA - cB) * t;
  const uint32_t alpha = out16 >> 8;

  if (Adjacent(nA, nB)) {
    // The pure hues (HSL lightness 0.5, saturation 1) at each colour's alpha. Found on the
    // bytes, which need not wait for the conversion: this way is foretold right most of the
    // time, so they still run beside it, and the far way does not carry their instructions.
    if (!pureOnBytes) paintmix::PureHueBytes<kWide>(hA, hB, &qA, &qB);
    qA |= a & 0xFF000000u;
    qB |= b & 0xFF000000u;
#if defined(__SSE2__)
    uint32_t top, bottom;
    PureHuesCompositeRange<kWide>(qA, qB, a >> 24, b >> 24, out16, &top, &bottom);
    // LightnessSaturationOfRange's lightness; its saturation only where the bytes need it.
    const float lQ = (paintmix::kUnitOfByte[top] + paintmix::kUnitOfByte[bottom]) * 0.5f;
#else
    float lQ, sQ;
    paintmix::LightnessSaturationOfColour(CompositeOverFixed(qA, qB), &lQ, &sQ);
#endif
    // Two pure hues that mix darker than a pure hue darken the result alike.
    L = paintmix::Pick(lQ < 0.5f, L * 2.0f * lQ, L);
    const float H = paintmix::HueBetween(hA, hB, t);
#if defined(__SSE2__)
    // s2 below times half the room is min(sQ C / 2, room / 2): no division on the way to the
    // bytes. Worked exactly, sQ is the composite's span over the smaller of its sum and 510 less
    // it; the long way's, from bytes over 255, is off as a hue taken from bytes is.
    const uint32_t span = top - bottom;
    const float sQFast =
        static_cast<float>(span) * kInverseOf.of[std::min(top + bottom, 510 - top - bottom)];
    uint32_t bytes;
    if (paintmix::CertifiedRgbBytes(paintmix::HueShares<kWide>(H), L,
                                    std::min(sQFast * C * 0.5f, std::min(L, 1.0f - L)), &bytes,
                                    kNarrowSpanEdges.edge[span])) [[likely]]
      return alpha << 24 | bytes;
    float lSame, sQ;
    paintmix::LightnessSaturationOfRange(top, bottom, &lSame, &sQ);
#endif
    const float room = 1.0f - 2.0f * std::fabs(0.5f - L);
    const float s2 = room > 0.0f ? std::min(sQ * C / room, 1.0f) : 1.0f;
    // No saturation gives the grey of L, as a grey result would.
    return alpha << 24 | paintmix::RgbBytesOfHsl<kWide>(H, L, s2);
  }

  const int d = BlockEntry(nA, nB);
  const bool near = Adjacent(mA, mB);
  const float fB = std::fabs(CentreOffset(nB, mB, hB)), fA = std::fabs(CentreOffset(nA, mA, hA));
  // The second block: the pure colour of A's neighbour where the neighbours are near, else the
  // reference mix of the neighbours.
  const int nearMask = -static_cast<int>(near);
  const int second = ((mA * 4 + 3) & nearMask) | ((mB * 4 + BlockEntry(mA, mB)) & ~nearMask);
  const float f = fB + (fA - fB) * t;
#if defined(__SSE2__)
  // ColourVecLerp lane by lane: the same roundings.
  const __m128 v1 = _mm_load_ps(gHueBlockLanes.lanes[nB][d]);
  const __m128 v2 = _mm_load_ps(gHueBlockLanes.lanes[second >> 2][second & 3]);
  const __m128 v = _mm_add_ps(v1, _mm_mul_ps(_mm_sub_ps(v2, v1), _mm_set1_ps(f)));
  // The mixture's bytes from the weights of the reference blend's channels, without its hue.
  // Its lightness is HslOfRgb's, the same sum halved.
  const paintmix::CentredWeights blend =
      paintmix::CentredWeightsOf(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 1, 2)), 2.0f);
#else
  float hV, lV, sV;
  const ColourVec v1 = gPalette.HueBlocks[nB][d];
  const ColourVec v2 = gPalette.HueBlocks[second >> 2][second & 3];
  const ColourVec v = ColourVecLerp(v1, v2, f);
  paintmix::HslOfRgb(v.r, v.g, v.b, &hV, &lV, &sV);
#endif
  // The mixture pulls lightness down by the reference's lightness, as far as it has colour.
#if defined(__SSE2__)
  // 2 L lV for lV the sum halved is L times the sum: doubling and halving are exact, and the
  // chain to the bytes is a product shorter.
  const float lf = L + (L * _mm_cvtss_f32(blend.sum) - L) * C;
  // The mixture stays in lanes through the step and the test for darkening.
  __m128i x, whole;
  if (paintmix::CertifiedWholeCentred(blend.weights, lf, std::min(lf, 1.0f - lf) * (S * 255.0f),
                                      kMixtureEdge, &whole)) [[likely]] {
    // The pack and the bounds hold the truncations to 0..255, as the packs to bytes do.
    x = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(whole, whole), _mm_setzero_si128()),
                      _mm_set1_epi16(255));
  } else {
    float hV, lHsl, sV;
    paintmix::HslOfVector<kWide>(v, &hV, &lHsl, &sV);
    x = WordsOf(paintmix::RgbBytesOfHsl<kWide>(hV, lf, sV * S));
  }
#else
  const float lf = L + (2.0f * L * lV - L) * C;
  const uint32_t x = 0xFF000000u | paintmix::RgbBytesOfHsl<kWide>(hV, lf, sV * S);
#endif
  // From B (t = 0) through the mixture (t = 0.5) to A (t = 1).
  const bool first = t <= 0.5f;
  const uint32_t wFirst = paintmix::SaturateBranchFree(512.0f * t, 256);
  const uint32_t wSecond = paintmix::SaturateBranchFree(512.0f * (t - 0.5f), 256);
  const float targetFirst = lB + (lf - lB) * 2.0f * t;
  const float targetSecond = lf + (lA - lf) * (2.0f * t - 1.0f);
  const float target = first ? targetFirst : targetSecond;
#if defined(__SSE2__)
  // The pick of ends hangs on the alphas alone, long ready when the mixture comes.
  const __m128i pickFirst = _mm_set1_epi32(-static_cast<int>(first));
  const __m128i wordsA = WordsOf(a), wordsB = WordsOf(b);
  const __m128i y =
      RgbTowardWords(_mm_or_si128(_mm_and_si128(pickFirst, wordsB), _mm_andnot_si128(pickFirst, x)),
                     _mm_or_si128(_mm_and_si128(pickFirst, x), _mm_andnot_si128(pickFirst, wordsA)),
                     first ? wFirst : wSecond);
  // Darkened to the target lightness, never lightened: the sum of its largest and smallest
  // channel over 512 above the target, both sides scaled by 512, which is exact. Darkening is
  // taken for about a third of far pairs, at random: the darker bytes are worked out either way
  // and chosen by a select, which leaves a branch only where they are not vouched for.
  const uint32_t range = RangeOfWords(y);
  const uint32_t top = range & 0xFFFFu, bottom = range >> 16;
  const bool darker = static_cast<float>(top + bottom) > target * 512.0f;
  const paintmix::RelitRange relit =
      paintmix::RelitRangeBytes(y, top, bottom, target, std::min(target, 1.0f - target) * 255.0f);
  if ((static_cast<int>(darker) & static_cast<int>(!relit.vouched)) != 0) [[unlikely]] {
    const paintmix::HslPair hsl2 = paintmix::HslOfColours<kWide>(PackWords(y, alpha), 0);
    return alpha << 24 | paintmix::RgbBytesOfHsl<kWide>(hsl2.h[0], target, hsl2.s[0]);
  }
  const uint32_t keep = static_cast<uint32_t>(darker) - 1u;
  return alpha << 24 | (relit.bytes & ~keep) | (PackWords(y, 0) & keep);
#else
  const uint32_t y =
      WithAlpha(RgbToward(first ? b : x, first ? x : a, first ? wFirst : wSecond), alpha);
  const uint32_t lowPlusHigh = ByteMin(Ch(y, 16), ByteMin(Ch(y, 8), Ch(y, 0))) +
                               ByteMax(Ch(y, 16), ByteMax(Ch(y, 8), Ch(y, 0)));
  // Darkened to the target lightness, never lightened.
  if (static_cast<float>(lowPlusHigh) / 512.0f > target) {
    const paintmix::HslPair hsl2 = paintmix::HslOfColours<kWide>(y, 0);
    return alpha << 24 | paintmix::RgbBytesOfHsl<kWide>(hsl2.h[0], target, hsl2.s[0]);
  }
  return y;
#endif
}

// Out of line, as the AVX2 form is: the early outs of MixPaintColours save no registers.
[[gnu::noinline]] uint32_t HueAwareMixBaseline(uint32_t a, uint32_t b) {
  return HueAwareMixOf<false>(a, b);
}

// The 64-bit build only, as the other vector paths of this folder. AVX2 brings no fused
// multiply-add, so every product and sum rounds as in the baseline: the same bytes, with
// three-operand forms and one-instruction selects where the baseline copies and masks.
#if defined(__x86_64__)
[[gnu::target("avx2")]] uint32_t HueAwareMixAvx2(uint32_t a, uint32_t b) {
  return HueAwareMixOf<true>(a, b);
}
#endif

std::atomic<bool> gBaselineMixOnly{false};

#if defined(__x86_64__)
// Asked once at load (the processor model is filled first, as the check needs), so no call pays
// for a guard.
const bool gHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

bool WideMix() {
#if defined(__x86_64__)
  return gHasAvx2 && !gBaselineMixOnly.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

}  // namespace

namespace paintmix {

// Out of line too: the choice of form stays off the early outs.
[[gnu::noinline]] uint32_t HueAwareMix(uint32_t a, uint32_t b) {
#if defined(__x86_64__)
  if (WideMix()) return HueAwareMixAvx2(a, b);
#endif
  return HueAwareMixBaseline(a, b);
}

ScopedBaselineMix::ScopedBaselineMix() { gBaselineMixOnly = true; }
ScopedBaselineMix::~ScopedBaselineMix() { gBaselineMixOnly = false; }
bool WideMixInUse() { return WideMix(); }

}  // namespace paintmix
