/*
 * Works out brush colour b over canvas colour a by slow, direct steps, for tests to compare bit
 * for bit with the library. MixPaintColours settles equal, transparent and opaque colours, then
 * calls YCbCrOver or HueAwareMix, which falls back to CompositeOverFixed for colours without a
 * usable hue. Mixes of distant hues read GetPaintMixPalette, so both sides must run under the same
 * palette. Rearranging a float expression, even into an equal formula, can change the last bit and
 * so the result.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/cells/PaintMixing.h"
#include "engine/cells/detail/PaintBlendKernels.h"
#include "framework/core/ColourSpace.h"

// The colour mixes as first written: plain branches and the general HSL conversions. The fast
// forms of the library must give these bits for every pair.
namespace mixreference {

using paintblend::Ch;
using paintblend::Rgb;
using paintblend::Toward;
using paintblend::TowardRounded;

// The negated test sends NaN as well as negatives to 0. The limit is checked before the cast,
// which is undefined for a float too large for the integer.
inline uint32_t Saturate(float v, uint32_t limit) {
  if (!(v > 0.0f)) return 0;
  const float rounded = v + 0.5f;
  return rounded >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(rounded);
}
inline uint32_t ByteOf(float v) { return Saturate(v, 255); }
inline uint32_t UnitToByte(float v) { return Saturate(v * 255.0f, 255); }

// The alphas are 16-bit, a byte times 257. For 0x80 over 0x80, 32639 x 32639 >> 16 = 16255 and
// 65535 - 16255 = 0xC080, whose top byte is 0xC0.
inline uint32_t AlphaUnion(uint32_t a16, uint32_t b16) {
  return 0xFFFFu - (((0xFFFFu - a16) * (0xFFFFu - b16)) >> 16);
}
inline uint32_t WithAlpha(uint32_t c, uint32_t alpha) { return Rgb(c) | alpha << 24; }
inline uint32_t PackBytes(uint32_t alpha, ColourVec c) {
  return alpha << 24 | ByteOf(c.r) << 16 | ByteOf(c.g) << 8 | ByteOf(c.b);
}
inline uint32_t PackUnit(uint32_t alpha, float r, float g, float b) {
  return alpha << 24 | UnitToByte(r) << 16 | UnitToByte(g) << 8 | UnitToByte(b);
}
inline uint32_t Grey(uint32_t alpha, float l) {
  const uint32_t v = UnitToByte(l);
  return alpha << 24 | v << 16 | v << 8 | v;
}
inline void Hsl(uint32_t c, float* h, float* l, float* s) {
  RgbToHsl(static_cast<float>(Ch(c, 16)) / 255.0f, static_cast<float>(Ch(c, 8)) / 255.0f,
           static_cast<float>(Ch(c, 0)) / 255.0f, *h, *l, *s);
}
inline uint32_t RgbToward(uint32_t x, uint32_t y, uint32_t w) {
  if (Rgb(x) == Rgb(y)) return x;
  return (x & 0xFF000000u) | Toward(Ch(x, 16), Ch(y, 16), w) << 16 |
         Toward(Ch(x, 8), Ch(y, 8), w) << 8 | Toward(Ch(x, 0), Ch(y, 0), w);
}
// Rounding centres each sector on its hue: 0.95 gives 5.7, rounds to 6 and wraps to 0.
inline int Sector(float h) {
  const int n = static_cast<int>(Saturate(6.0f * h, 6));
  return n == 6 ? 0 : n;
}
inline bool Adjacent(int a, int b) {
  const int d = std::abs(a - b);
  return d == 0 || d == 1 || d == 5;
}
// Gives the sector on the side the hue leans to, or n itself at the centre. In sector 0 a hue of
// 0.95 leans back to 5 and one of 0.05 on to 1.
inline int NeighbourSector(int n, float h) {
  const float six = 6.0f * h;
  if (six == static_cast<float>(n)) return n;
  int m;
  if (n == 0 && six > 5.0f)
    m = 5;
  else
    m = six > static_cast<float>(n) ? n + 1 : n - 1;
  return m == 6 ? 0 : (m < 0 ? 5 : m);
}
inline float CentreOffset(int n, float h) {
  const float six = 6.0f * h;
  return n == 0 && six > 5.0f ? six - 6.0f : six - static_cast<float>(n);
}
// Turns a distance of 2, 3 or 4 sectors into entry 0, 1 or 2, so adjacent sectors must be ruled
// out first. Sector 1 against 4 gives 7 - 4 - 2 = 1.
inline int BlockEntry(int a, int b) { return (a >= b ? a : a + 6) - b - 2; }

inline uint32_t CompositeOverFixed(uint32_t a, uint32_t b) {
  const uint32_t aB = (b >> 24) * 257u;
  if (aB == 0) return a;
  if (aB == 0xFFFFu) return b;
  const uint32_t aA = (a >> 24) * 257u;
  if (aA == 0) return b;
  if (aA == 0xFFFFu) {
    if (Rgb(a) == Rgb(b)) return a;
    // Scales the alpha to 256ths: 128 becomes 129 and 254 becomes 255.
    const uint32_t w = ((b >> 24) * 0x40807Fu) >> 22;
    return 0xFF000000u | TowardRounded(Ch(a, 16), Ch(b, 16), w) << 16 |
           TowardRounded(Ch(a, 8), Ch(b, 8), w) << 8 | TowardRounded(Ch(a, 0), Ch(b, 0), w);
  }
  const uint32_t out = AlphaUnion(aA, aB);
  if (Rgb(a) == Rgb(b)) return WithAlpha(a, out >> 8);
  const uint32_t wA = (aA * (0xFFFFu - aB)) >> 16;
  // The weights wA + aB never exceed out, so the largest product below is 255 x 0x1010101 =
  // 0xFFFFFFFF, which just fits 32 bits.
  const uint32_t inverse = 0x1010101u / out;
  uint32_t result = (out >> 8) << 24;
  for (int shift = 0; shift < 24; shift += 8)
    result |= (((Ch(a, shift) * wA + Ch(b, shift) * aB) * inverse) >> 24) << shift;
  return result;
}

inline ColourVec YCbCrOf(uint32_t c) { return RgbToYCbCr(ColourVecBytes(c)); }

inline uint32_t YCbCrOver(uint32_t a, uint32_t b) {
  const float aa = static_cast<float>(a >> 24) / 255.0f, ab = static_cast<float>(b >> 24) / 255.0f;
  const float o = 1.0f - (1.0f - aa) * (1.0f - ab);
  const ColourVec y = ColourVecDivide(
      ColourVecAdd(ColourVecScale(YCbCrOf(a), aa * (1.0f - ab)), ColourVecScale(YCbCrOf(b), ab)),
      o);
  return PackBytes(UnitToByte(o), YCbCrToRgb(y));
}

inline uint32_t HueAwareMix(uint32_t a, uint32_t b) {
  const PaintMixPalette& palette = GetPaintMixPalette();
  float hA, lA, sA, hB, lB, sB;
  Hsl(a, &hA, &lA, &sA);
  Hsl(b, &hB, &lB, &sB);
  if (sB == 0.0f || sA == 0.0f || lA == 0.0f || lA == 1.0f || lB == 0.0f || lB == 1.0f)
    return CompositeOverFixed(a, b);
  const int nA = Sector(hA), nB = Sector(hB);
  const uint32_t out16 = AlphaUnion((a >> 24) * 257u, (b >> 24) * 257u);
  // The share of a in the result, 0 being all b. An opaque a under alpha 0x80 gives 1 - 32896 /
  // 65535 = 0.498.
  const float t = 1.0f - static_cast<float>((b >> 24) * 257u) / static_cast<float>(out16);
  const float cA = sA * (1.0f - 2.0f * std::fabs(0.5f - lA));
  const float cB = sB * (1.0f - 2.0f * std::fabs(0.5f - lB));
  float L = lB + (lA - lB) * t;
  const float S = sB + (sA - sB) * t;
  const float C = cB + (cA - cB) * t;
  const uint32_t alpha = out16 >> 8;

  if (Adjacent(nA, nB)) {
    float r, g, bl;
    HslToRgb(hB, 0.5f, 1.0f, r, g, bl);
    const uint32_t qB = PackUnit(b >> 24, r, g, bl);
    HslToRgb(hA, 0.5f, 1.0f, r, g, bl);
    const uint32_t qA = PackUnit(a >> 24, r, g, bl);
    float hQ, lQ, sQ;
    Hsl(CompositeOverFixed(qA, qB), &hQ, &lQ, &sQ);
    if (lQ < 0.5f) L = L * 2.0f * lQ;
    float H;
    // Goes the short way round the wheel: hB 0.95 and hA 0.05 at t 0.5 give 0.1 x 0.5 + 0.95 = 1,
    // which wraps to 0.
    if (hB > hA && hB - hA > 0.5f) {
      H = (hA + 1.0f - hB) * t + hB;
      if (H >= 1.0f) H -= 1.0f;
    } else if (hA > hB && hA - hB > 0.5f) {
      H = (hA - (hB + 1.0f)) * t + (hB + 1.0f);
      if (H >= 1.0f) H -= 1.0f;
    } else {
      H = (hA - hB) * t + hB;
    }
    const float room = 1.0f - 2.0f * std::fabs(0.5f - L);
    // At black or white there is no room and the division would be by zero, so the saturation is
    // set to 1.
    const float s2 = room > 0.0f ? std::min(sQ * C / room, 1.0f) : 1.0f;
    if (s2 == 0.0f) return Grey(alpha, L);
    HslToRgb(H, L, s2, r, g, bl);
    return PackUnit(alpha, r, g, bl);
  }

  const int d = BlockEntry(nA, nB);
  const ColourVec v1 = palette.HueBlocks[nB][d];
  const int mA = NeighbourSector(nA, hA), mB = NeighbourSector(nB, hB);
  // Sectors 0 and 2 can both lean to 1. Such neighbours have no mixture entry, so entry 3, the
  // pure hue, stands in.
  const ColourVec v2 =
      Adjacent(mA, mB) ? palette.HueBlocks[mA][3] : palette.HueBlocks[mB][BlockEntry(mA, mB)];
  const float fB = std::fabs(CentreOffset(nB, hB)), fA = std::fabs(CentreOffset(nA, hA));
  const float f = fB + (fA - fB) * t;
  const ColourVec v = ColourVecLerp(v1, v2, f);
  float hV, lV, sV;
  RgbToHsl(v.r, v.g, v.b, hV, lV, sV);
  const float lf = L + (2.0f * L * lV - L) * C;
  const float sf = sV * S;
  uint32_t x;
  if (sf == 0.0f) {
    x = Grey(255, lf);
  } else {
    float r, g, bl;
    HslToRgb(hV, lf, sf, r, g, bl);
    x = PackUnit(255, r, g, bl);
  }
  uint32_t y;
  float target;
  // The path runs from b through x to a in two legs, which meet at x when t is 0.5 and the weight
  // reaches 256. At 0.25 the weight is 128, half way from b to x.
  if (t <= 0.5f) {
    y = RgbToward(b, x, Saturate(512.0f * t, 256));
    target = lB + (lf - lB) * 2.0f * t;
  } else {
    y = RgbToward(x, a, Saturate(512.0f * (t - 0.5f), 256));
    target = lf + (lA - lf) * (2.0f * t - 1.0f);
  }
  y = WithAlpha(y, alpha);
  const uint32_t lo = std::min({Ch(y, 16), Ch(y, 8), Ch(y, 0)});
  const uint32_t hi = std::max({Ch(y, 16), Ch(y, 8), Ch(y, 0)});
  // Only a result lighter than the target is relit; a darker one is kept.
  if (static_cast<float>(lo + hi) / 512.0f > target) {
    float h, l, s;
    Hsl(y, &h, &l, &s);
    if (s == 0.0f) return Grey(alpha, target);
    float r, g, bl;
    HslToRgb(h, target, s, r, g, bl);
    return PackUnit(alpha, r, g, bl);
  }
  return y;
}

// MixPaintColours with the switch given.
inline uint32_t MixPaintColours(uint32_t a, uint32_t b, bool real) {
  const uint32_t alphaA = a >> 24, alphaB = b >> 24;
  if (Rgb(a) == Rgb(b)) {
    if (alphaB == 0) return a;
    if (alphaB != 255 && alphaA != 0)
      return WithAlpha(a, AlphaUnion(alphaA * 257u, alphaB * 257u) >> 8);
    return b;
  }
  // Past these two returns both alphas are above 0, so the mixes can divide by the combined alpha.
  if (alphaB == 0) return a;
  if (alphaB == 255 || alphaA == 0) return b;
  return real ? HueAwareMix(a, b) : YCbCrOver(a, b);
}

}  // namespace mixreference
