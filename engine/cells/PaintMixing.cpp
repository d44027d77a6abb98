#include "engine/cells/PaintMixing.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/cells/detail/CellLanes.h"
#include "engine/cells/detail/PaintBlendKernels.h"
#include "engine/cells/detail/PaintMixHsl.h"
#include "engine/cells/detail/SharedDivisor.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/gCStream.h"

using cellmath::SharedDivisor;
using cellmath::TowardBranchFree;
using paintblend::Ch;
using paintblend::Rgb;
using paintblend::Toward;
using paintblend::TowardRounded;

namespace {

constexpr uint32_t kSectorColours[6] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u,
                                        0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};

// The reference colour that mixes sector k with each sector two, three and four on.
constexpr int kReferenceOf[6][3] = {{0, 6, 2}, {5, 8, 4}, {1, 7, 0},
                                    {3, 6, 5}, {2, 8, 1}, {4, 7, 3}};

constexpr PaintMixPalette BuildPalette(const uint32_t* reference) {
  PaintMixPalette palette{};
  for (uint32_t i = 0; i < kReferenceColourCount; ++i) palette.ReferenceColours[i] = reference[i];
  for (int k = 0; k < 6; ++k) {
    for (int e = 0; e < 3; ++e)
      palette.HueBlocks[k][e] = ColourVecFromARGB(reference[kReferenceOf[k][e]]);
    palette.HueBlocks[k][3] = ColourVecFromARGB(kSectorColours[k]);
  }
  return palette;
}

// Filled before anything runs: no start-up order to get wrong.
constinit PaintMixPalette gPalette = BuildPalette(kDefaultReferenceColours);

// The hue blocks again with a spare fourth lane, so the far mix loads each as one vector.
struct HueBlockLanes {
  alignas(16) float lanes[6][4][4];
};
constexpr HueBlockLanes BuildHueBlockLanes(const PaintMixPalette& palette) {
  HueBlockLanes out{};
  for (int k = 0; k < 6; ++k)
    for (int e = 0; e < 4; ++e) {
      out.lanes[k][e][0] = palette.HueBlocks[k][e].r;
      out.lanes[k][e][1] = palette.HueBlocks[k][e].g;
      out.lanes[k][e][2] = palette.HueBlocks[k][e].b;
    }
  return out;
}
constinit HueBlockLanes gHueBlockLanes = BuildHueBlockLanes(BuildPalette(kDefaultReferenceColours));
std::atomic<uint32_t> gRealBlending{0};
// Moves on at every change of palette or switch, so a prepared colour sees it. Never 0, the
// generation of an empty PreparedPaintColour.
std::atomic<uint32_t> gMixGeneration{1};
void NextMixGeneration() {
  const uint32_t next = gMixGeneration.load(std::memory_order_relaxed) + 1;
  gMixGeneration.store(next == 0 ? 1 : next, std::memory_order_relaxed);
}

using paintmix::kUnitOfByte;
using paintmix::Saturate;
using paintmix::UnitToByte;
uint32_t ByteOf(float v) { return Saturate(v, 255); }

// Weights outside 0..1 are held to it; NaN counts as no weight.
float Weight(float w) { return w == w ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

uint32_t AlphaUnion(uint32_t a16, uint32_t b16) {
  return 0xFFFFu - (((0xFFFFu - a16) * (0xFFFFu - b16)) >> 16);
}

uint32_t WithAlpha(uint32_t c, uint32_t alpha) { return Rgb(c) | alpha << 24; }

[[maybe_unused]] uint32_t PackBytes(uint32_t alpha, ColourVec c) {
  return alpha << 24 | ByteOf(c.r) << 16 | ByteOf(c.g) << 8 | ByteOf(c.b);
}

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

#if defined(__SSE2__)
// Lanes blue, green, red, alpha of a colour's bytes.
inline __m128 ChannelLanes(uint32_t c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), zero);
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}

// RgbToYCbCr of ChannelLanes into lanes Y, Cb, Cr: each lane's sum in the scalar order, a
// difference as the sum of the negated product, which rounds alike.
inline __m128 YCbCrLanes(__m128 c) {
  const __m128 first = _mm_mul_ps(_mm_setr_ps(0.299f, 0.5f, 0.5f, 0.0f),
                                  _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 2, 0, 2)));
  const __m128 second = _mm_mul_ps(_mm_setr_ps(0.587f, -0.16874f, -0.41869f, 0.0f),
                                   _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 1, 2, 1)));
  const __m128 third = _mm_mul_ps(_mm_setr_ps(0.114f, -0.33126f, -0.08131f, 0.0f),
                                  _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 1, 0)));
  return _mm_add_ps(_mm_add_ps(first, second), third);
}

// YCbCrToRgb of YCbCrLanes, then each channel and `alpha255` (alpha times 255) taken to a byte
// as ByteOf and UnitToByte do, packed as a colour. Blue and red add a zero for green's third
// term, which changes at most the sign of a zero, and a byte keeps none.
inline uint32_t PackYCbCrLanes(__m128 y, float alpha255) {
  const __m128 luma = _mm_shuffle_ps(y, y, 0);
  const __m128 second = _mm_mul_ps(_mm_setr_ps(1.772f, -0.344133f, 1.402f, 0.0f),
                                   _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 2, 1, 1)));
  const __m128 third =
      _mm_and_ps(_mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0)),
                 _mm_mul_ps(_mm_set1_ps(-0.71414f), _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 2, 2))));
  const __m128 rgb = _mm_add_ps(_mm_add_ps(luma, second), third);
  const __m128 low3 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  const __m128 v = _mm_or_ps(_mm_and_ps(low3, rgb), _mm_andnot_ps(low3, _mm_set1_ps(alpha255)));
  // Saturate(v, 255): NaN and v <= 0 give 0, the rounded value is held to 255.
  const __m128 held = _mm_min_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
  const __m128i bytes = _mm_cvttps_epi32(_mm_and_ps(held, _mm_cmpgt_ps(v, _mm_setzero_ps())));
  const __m128i words = _mm_packs_epi32(bytes, bytes);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}
#endif

[[maybe_unused]] ColourVec YCbCrOf(uint32_t c) { return RgbToYCbCr(ColourVecBytes(c)); }

// Plain alpha-weighted average in YCbCr of b (alpha(b)/255) over a.
uint32_t YCbCrOver(uint32_t a, uint32_t b) {
  const float aa = kUnitOfByte[a >> 24], ab = kUnitOfByte[b >> 24];
  const float o = 1.0f - (1.0f - aa) * (1.0f - ab);
#if defined(__SSE2__)
  // Three channels side by side: the same products and sums, the reciprocal of o once.
  const __m128 sum =
      _mm_add_ps(_mm_mul_ps(YCbCrLanes(ChannelLanes(a)), _mm_set1_ps(aa * (1.0f - ab))),
                 _mm_mul_ps(YCbCrLanes(ChannelLanes(b)), _mm_set1_ps(ab)));
  return PackYCbCrLanes(_mm_mul_ps(sum, _mm_set1_ps(1.0f / o)), o * 255.0f);
#else
  const ColourVec y = ColourVecDivide(
      ColourVecAdd(ColourVecScale(YCbCrOf(a), aa * (1.0f - ab)), ColourVecScale(YCbCrOf(b), ab)),
      o);
  return PackBytes(UnitToByte(o), YCbCrToRgb(y));
#endif
}

// b's share p of an opaque result in YCbCr.
uint32_t YCbCrLerpOpaque(uint32_t a, uint32_t b, float p) {
#if defined(__SSE2__)
  const __m128 y = _mm_add_ps(_mm_mul_ps(YCbCrLanes(ChannelLanes(a)), _mm_set1_ps(1.0f - p)),
                              _mm_mul_ps(YCbCrLanes(ChannelLanes(b)), _mm_set1_ps(p)));
  return PackYCbCrLanes(y, 255.0f);
#else
  const ColourVec y =
      ColourVecAdd(ColourVecScale(YCbCrOf(a), 1.0f - p), ColourVecScale(YCbCrOf(b), p));
  return PackBytes(255, YCbCrToRgb(y));
#endif
}

// x's colour channels moved toward y's by w/256, the rounding on x's side, x's alpha kept; no
// branch, as the mixes' channels are random and a choice per channel would be a guess.
uint32_t RgbToward(uint32_t x, uint32_t y, uint32_t w) {
  uint32_t out = x & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const auto from = static_cast<int32_t>(Ch(x, shift)), to = static_cast<int32_t>(Ch(y, shift));
    // All ones when moving down: the step's size, then its sign, by the two's complement.
    const int32_t down = (to - from) >> 31;
    const auto size = static_cast<uint32_t>(((to - from) ^ down) - down);
    const auto step = static_cast<int32_t>((size * w) >> 8);
    out |= static_cast<uint32_t>(from + ((step ^ down) - down)) << shift;
  }
  return out;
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
  const bool pureOnBytes =
      paintmix::PureHueOfBytes(a, &qA, &onA) & paintmix::PureHueOfBytes(b, &qB, &onB);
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

// Out of line too: the choice of form stays off the early outs.
[[gnu::noinline]] uint32_t HueAwareMix(uint32_t a, uint32_t b) {
#if defined(__x86_64__)
  if (WideMix()) return HueAwareMixAvx2(a, b);
#endif
  return HueAwareMixBaseline(a, b);
}

// Surface bits moved toward `surface` and metallic toward `metallic` by w/256, rounded.
void TowardBytes(PaintCell* cell, uint32_t surface, uint32_t metallic, uint32_t w) {
  cell->surface = static_cast<uint8_t>(
      (TowardBranchFree(cell->surface & kPaintSurfaceMask, surface & kPaintSurfaceMask, w, 127) &
       kPaintSurfaceMask) |
      (cell->surface & kPaintCellWet));
  cell->metallic = static_cast<uint8_t>(TowardBranchFree(cell->metallic, metallic & 255u, w, 127));
}

#if defined(__SSE2__)
// RgbToward by colourW and TowardBytes by byteW of a cell toward another in one pass of 16-bit
// lanes (a byte's step times a weight of at most 256, plus the bias, stays below 65536). The
// colour's alpha and the amount are left as they were.
void TowardCellLanes(PaintCell* dst, const PaintCell& src, uint32_t colourW, uint32_t byteW) {
  const celllanes::Delta d =
      celllanes::Between(dst, src, _mm_setr_epi16(255, 255, 255, 0, 0, 0, kPaintSurfaceMask, 255));
  const auto c = static_cast<int16_t>(colourW), b = static_cast<int16_t>(byteW);
  uint8_t moved[8];
  celllanes::StoreBytes(
      _mm_add_epi16(d.x, celllanes::SignedStep(d, _mm_setr_epi16(c, c, c, 0, 0, 0, b, b),
                                               _mm_setr_epi16(0, 0, 0, 0, 0, 0, 127, 127))),
      moved);
  dst->colour = (dst->colour & 0xFF000000u) | static_cast<uint32_t>(moved[2]) << 16 |
                static_cast<uint32_t>(moved[1]) << 8 | moved[0];
  dst->surface =
      static_cast<uint8_t>((moved[6] & kPaintSurfaceMask) | (dst->surface & kPaintCellWet));
  dst->metallic = moved[7];
}
#endif

}  // namespace

const PaintMixPalette& GetPaintMixPalette() { return gPalette; }

namespace paintmix {
ScopedBaselineMix::ScopedBaselineMix() { gBaselineMixOnly = true; }
ScopedBaselineMix::~ScopedBaselineMix() { gBaselineMixOnly = false; }
bool WideMixInUse() { return WideMix(); }
}  // namespace paintmix

void InitPaintMixPalette() {
  gPalette = BuildPalette(kDefaultReferenceColours);
  gHueBlockLanes = BuildHueBlockLanes(gPalette);
  gRealBlending = 0;
  NextMixGeneration();
}

void SetPaintMixPalette(const uint32_t* referenceColours) {
  if (!referenceColours) return;
  gPalette = BuildPalette(referenceColours);
  gHueBlockLanes = BuildHueBlockLanes(gPalette);
  NextMixGeneration();
}

uint32_t GetRealBlending() { return gRealBlending.load(std::memory_order_relaxed); }
void SetRealBlending(uint32_t on) {
  gRealBlending.store(on, std::memory_order_relaxed);
  NextMixGeneration();
}

// Aligned: its early outs are a few branches that nearly every brush cell takes, and where the
// entry fell against the fetch blocks moved their cost by a fifth from one build to the next.
[[gnu::aligned(64)]] uint32_t MixPaintColours(uint32_t a, uint32_t b) {
  const uint32_t alphaA = a >> 24, alphaB = b >> 24;
  if (Rgb(a) == Rgb(b)) {
    if (alphaB == 0) return a;
    if (alphaB != 255 && alphaA != 0)
      return WithAlpha(a, AlphaUnion(alphaA * 257u, alphaB * 257u) >> 8);
    return b;
  }
  if (alphaB == 0) return a;
  if (alphaB == 255 || alphaA == 0) return b;
  return GetRealBlending() ? HueAwareMix(a, b) : YCbCrOver(a, b);
}

uint32_t MixColoursWeighted(uint32_t a, uint32_t b, float w) {
  w = Weight(w);
  const uint32_t alphaA = a >> 24, alphaB = b >> 24;
  if (alphaA == 0) return alphaB == 0 ? 0u : WithAlpha(b, ByteOf(static_cast<float>(alphaB) * w));
  if (alphaB == 0) return WithAlpha(a, ByteOf(static_cast<float>(alphaA) * (1.0f - w)));
  if (GetRealBlending()) {
    const uint32_t alpha = ByteOf(static_cast<float>(alphaA) +
                                  (static_cast<float>(alphaB) - static_cast<float>(alphaA)) * w);
    return WithAlpha(MixPaintColours(a | 0xFF000000u, WithAlpha(b, UnitToByte(w))), alpha);
  }
  const uint32_t w256 = Saturate(w * 256.0f, 256);
  if (Rgb(a) == Rgb(b)) return WithAlpha(a, TowardRounded(alphaA, alphaB, w256));
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= Toward(Ch(a, shift), Ch(b, shift), w256) << shift;
  return out;
}

void MixColourIntoPaintCell(PaintCell* cell, uint32_t colour, uint32_t surface, uint32_t metallic) {
  const uint32_t alphaB = colour >> 24, alphaA = cell->colour >> 24;
  if (alphaB == 0) return;
  if (alphaB == 255 || alphaA == 0) {
    cell->colour = colour;
    cell->surface =
        static_cast<uint8_t>((surface & kPaintSurfaceMask) | (cell->surface & kPaintCellWet));
    cell->metallic = static_cast<uint8_t>(metallic);
    return;
  }
  const uint32_t aB = alphaB * 257u, aA = alphaA * 257u;
  const uint32_t wA = ((0xFFFFu - aB) * aA) >> 16;
  const uint32_t out = AlphaUnion(aA, aB);
  // Both numerators are below 256 x 65536.
  auto weightedBytes = [&] {
    const SharedDivisor byOut(out);
    const uint32_t q = byOut.Quotient((cell->surface & 0xFEu) * wA + aB * (surface & 255u));
    cell->surface = static_cast<uint8_t>((q & 0xFEu) | (cell->surface & kPaintCellWet));
    cell->metallic =
        static_cast<uint8_t>(byOut.Quotient(cell->metallic * wA + aB * (metallic & 255u)));
  };
  auto alphaWeightBytes = [&] { TowardBytes(cell, surface, metallic, (alphaB * 0x40807Fu) >> 22); };
  if (Rgb(cell->colour) == Rgb(colour)) {
    weightedBytes();
    cell->colour = WithAlpha(cell->colour, out >> 8);
    return;
  }
  const bool opaque = alphaA == 255;
  if (GetRealBlending()) {
    cell->colour = MixPaintColours(cell->colour, colour);
  } else if (opaque) {
    cell->colour = YCbCrLerpOpaque(cell->colour, colour, kUnitOfByte[alphaB]);
  } else {
    cell->colour = YCbCrOver(cell->colour, colour);
  }
  if (opaque)
    alphaWeightBytes();
  else
    weightedBytes();
}

namespace {

void Prepare(PreparedPaintColour* p, uint32_t colour, uint32_t generation) {
  p->rgb = Rgb(colour);
  p->generation = generation;
#if defined(__SSE2__)
  // The alpha lane is weighed by nothing, so the lanes hang on red, green and blue alone.
  _mm_store_ps(p->lanes, YCbCrLanes(ChannelLanes(colour)));
#endif
  p->hasMixed = false;
}

// The colour of MixColourIntoPaintCell where the two differ in red, green or blue, by the
// prepared lanes: the same products and sums as YCbCrLerpOpaque and YCbCrOver.
uint32_t MixedColour(uint32_t a, uint32_t b, const PreparedPaintColour& p) {
  if (GetRealBlending()) return MixPaintColours(a, b);
  const uint32_t alphaA = a >> 24;
#if defined(__SSE2__)
  const __m128 ya = YCbCrLanes(ChannelLanes(a));
  const float ab = kUnitOfByte[b >> 24];
  const __m128 share = _mm_mul_ps(_mm_load_ps(p.lanes), _mm_set1_ps(ab));
  if (alphaA == 255)
    return PackYCbCrLanes(_mm_add_ps(_mm_mul_ps(ya, _mm_set1_ps(1.0f - ab)), share), 255.0f);
  const float aa = kUnitOfByte[alphaA];
  const float o = 1.0f - (1.0f - aa) * (1.0f - ab);
  const __m128 sum = _mm_add_ps(_mm_mul_ps(ya, _mm_set1_ps(aa * (1.0f - ab))), share);
  return PackYCbCrLanes(_mm_mul_ps(sum, _mm_set1_ps(1.0f / o)), o * 255.0f);
#else
  (void)p;
  if (alphaA == 255) return YCbCrLerpOpaque(a, b, kUnitOfByte[b >> 24]);
  return YCbCrOver(a, b);
#endif
}

}  // namespace

void MixPreparedColour(PaintCell* cell, PreparedPaintColour* prepared, uint32_t colour,
                       uint32_t surface, uint32_t metallic) {
  const PreparedPaintColour& p = *prepared;
  const uint32_t a = cell->colour, alphaA = a >> 24, alphaB = colour >> 24;
  if (Rgb(a) != Rgb(colour)) {
    const uint32_t generation = gMixGeneration.load(std::memory_order_relaxed);
    if (p.generation != generation || !p.hasMixed || p.mixedCell != a || p.mixedColour != colour) {
      if (p.rgb != Rgb(colour) || p.generation != generation) Prepare(prepared, colour, generation);
      prepared->mixed = MixedColour(a, colour, p);
      prepared->mixedCell = a;
      prepared->mixedColour = colour;
      prepared->hasMixed = true;
    }
    cell->colour = p.mixed;
    if (alphaA == 255) {
      TowardBytes(cell, surface, metallic, (alphaB * 0x40807Fu) >> 22);
      return;
    }
  } else if (alphaA == 255) {
    // The union with an opaque cell is 65535, a constant divisor the compiler multiplies by.
    const uint32_t aB = alphaB * 257u, wA = ((0xFFFFu - aB) * 0xFFFFu) >> 16;
    const uint32_t q = ((cell->surface & 0xFEu) * wA + aB * (surface & 255u)) / 0xFFFFu;
    cell->surface = static_cast<uint8_t>((q & 0xFEu) | (cell->surface & kPaintCellWet));
    cell->metallic = static_cast<uint8_t>((cell->metallic * wA + aB * (metallic & 255u)) / 0xFFFFu);
    return;
  }
  const uint32_t aB = alphaB * 257u, aA = alphaA * 257u;
  const uint32_t wA = ((0xFFFFu - aB) * aA) >> 16;
  const uint32_t out = AlphaUnion(aA, aB);
  if (Rgb(a) == Rgb(colour)) cell->colour = WithAlpha(a, out >> 8);
  const SharedDivisor byOut(out);
  const uint32_t q = byOut.Quotient((cell->surface & 0xFEu) * wA + aB * (surface & 255u));
  cell->surface = static_cast<uint8_t>((q & 0xFEu) | (cell->surface & kPaintCellWet));
  cell->metallic =
      static_cast<uint8_t>(byOut.Quotient(cell->metallic * wA + aB * (metallic & 255u)));
}

void MixPaintCellsWithAlpha(PaintCell* dst, const PaintCell& src, float w) {
  w = Weight(w);
  if (w == 1.0f) {
    *dst = src;
    return;
  }
  const uint32_t alphaD = dst->colour >> 24, alphaS = src.colour >> 24;
  if (alphaD == 0) {
    dst->colour = alphaS == 0 ? 0u : WithAlpha(src.colour, ByteOf(static_cast<float>(alphaS) * w));
  } else if (alphaS == 0) {
    dst->colour = WithAlpha(dst->colour, ByteOf(static_cast<float>(alphaD) * (1.0f - w)));
  } else {
    const float aD = kUnitOfByte[alphaD], aS = kUnitOfByte[alphaS];
    // Both alphas are above 0 and w lies in 0..1, so m does too.
    float m = 1.0f, k;
    if (alphaD == 255 && alphaS == 255) {
      // Wet paint on wet paint: m is exactly 1 and a division by 1 changes nothing, so the
      // division that every other cell waits for is left out.
      k = (w + 1.0f) - 1.0f;
    } else {
      m = aD + (aS - aD) * w;
      k = ((2.0f * aS - aD) * w + aD) / m - 1.0f;
    }
    uint32_t rgb;
    if (GetRealBlending()) {
      rgb = MixPaintColours(dst->colour | 0xFF000000u, WithAlpha(src.colour, UnitToByte(k)));
    } else {
#if defined(__SSE2__)
      // The colour, surface and metallic steps in one pass of lanes.
      const uint32_t w256 = Saturate(w * 256.0f, 256);
      TowardCellLanes(dst, src, Saturate(k * 256.0f, 256), w256);
      dst->colour = WithAlpha(dst->colour, UnitToByte(m));
      dst->amount = static_cast<uint16_t>(TowardBranchFree(dst->amount, src.amount, w256, 127));
      return;
#else
      rgb = RgbToward(dst->colour, src.colour, Saturate(k * 256.0f, 256));
#endif
    }
    dst->colour = WithAlpha(rgb, UnitToByte(m));
  }
  const uint32_t w256 = Saturate(w * 256.0f, 256);
  dst->amount = static_cast<uint16_t>(TowardBranchFree(dst->amount, src.amount, w256, 127));
  TowardBytes(dst, src.surface, src.metallic, w256);
}

void MixPaintCells(PaintCell* dst, const PaintCell& src, float w) {
  w = Weight(w);
  if (w == 1.0f) {
    *dst = src;
    return;
  }
  const uint32_t w256 = Saturate(w * 256.0f, 256);
  const uint32_t d = dst->amount, s = src.amount;
  dst->amount = static_cast<uint16_t>(TowardBranchFree(d, s, w256, 127));
  TowardBytes(dst, src.surface, src.metallic, w256);
  const bool thinMeetsThick = d != s && ((d < 32 && s > 32) || (s < 32 && d > 32));
  if (!thinMeetsThick) {
    dst->colour = MixColoursWeighted(dst->colour, src.colour, w);
    return;
  }
  const float fd = static_cast<float>(d), fs = static_cast<float>(s);
  const float w2 = d > s ? w * (1.0f - (fd - fs) / fd) : w + (1.0f - w) * (fs - fd) / fs;
  dst->colour = MixColoursWeighted(dst->colour, src.colour, w2);
  if (dst->amount > 32 && d < s)
    dst->surface =
        static_cast<uint8_t>((dst->surface & kPaintSurfaceMask) | (src.surface & kPaintCellWet));
}

uint32_t MixCompositeTowards(uint32_t background, uint32_t paint, uint32_t target, float w) {
  if (w >= 1.0f) return target;
  w = Weight(w);
  const uint32_t alphaP = paint >> 24;
  const bool real = GetRealBlending() != 0;
  uint32_t c;
  if (alphaP == 255)
    c = paint;
  else if (alphaP == 0)
    c = background;
  else if (real)
    c = MixPaintColours(background, paint);
  else
    c = YCbCrLerpOpaque(background, paint, kUnitOfByte[alphaP]);
  if (real) return MixColoursWeighted(c, target, w);
  return RgbToward(c, target, Saturate(w * 256.0f, 256));
}

bool HandlePaintMixMessage(uint32_t message, uint32_t* data, int32_t flag) {
  if (!data) return false;
  if (message == kMsgPaintMixPalette) {
    if (flag)
      SetPaintMixPalette(data);
    else
      std::copy_n(gPalette.ReferenceColours, kReferenceColourCount, data);
    return true;
  }
  if (message == kMsgRealBlending) {
    if (flag)
      SetRealBlending(data[0]);
    else
      data[0] = GetRealBlending();
    return true;
  }
  return false;
}

gCStatus WriteRealBlendingRecord(gCStream* stream) {
  return WriteChunkInt32(stream, kRealBlendingRecord, static_cast<int32_t>(GetRealBlending()));
}

gCStatus ReadRealBlendingRecord(gCStream* stream, int64_t size, uint32_t* value) {
  if (!stream || !value) return kStatusBadParameter;
  if (size != 4) return kStatusInvalidFile;
  return stream->ReadUInt32(value);
}
