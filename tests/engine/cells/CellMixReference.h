/*
 * Lays a colour or a cell over a paint cell, or moves one cell towards another by a weight,
 * changing the destination in place. The Composite functions widen 8-bit alpha to 0..65535 and
 * weigh both sides by coverage. The functions taking a float weight clean it with Weight and then
 * bring it to 256 steps for byte work. With real set, colours that need mixing go to
 * MixPaintColours; otherwise they are mixed by channel or in YCbCr. Except where a whole cell is
 * copied, and in one case of MixPaintCells, the destination keeps its own wet flag.
 */
#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixReference.h"

// The per-cell functions as first written: an integer division per quotient, a branch per
// direction, a float division per alpha. The library's forms must give these bytes for every
// input.
namespace mix28test {

using paintblend::Ch;
using paintblend::Rgb;
using paintblend::Toward;
using paintblend::TowardRounded;

inline uint8_t SurfaceValue(const PaintCell& c) { return c.surface & kPaintSurfaceMask; }
// Masking value first means a quotient can never set or clear the wet flag, which shares the byte
// and comes from keepFrom alone.
inline uint8_t WithWet(uint32_t value, const PaintCell& keepFrom) {
  return static_cast<uint8_t>((value & kPaintSurfaceMask) | (keepFrom.surface & kPaintCellWet));
}
// The 64-bit product keeps delta signed; int32_t times uint32_t would be done unsigned. The shift
// rounds down in both directions, so with a = 32896 going from 0 to 10 gives 5, but from 10 to 0
// gives 4.
inline uint32_t TowardFloor16(uint32_t v, uint32_t target, uint32_t a) {
  const int32_t delta = static_cast<int32_t>(target) - static_cast<int32_t>(v);
  return static_cast<uint32_t>(static_cast<int32_t>(v) +
                               static_cast<int32_t>((static_cast<int64_t>(delta) * a) >> 16));
}
// Mixes in linear light and returns an opaque colour, so it suits opaque cells only.
inline uint32_t LinearToward(uint32_t d, uint32_t s, uint32_t a, const GammaTables& g) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t l = g.ToLinear[Ch(d, shift)], ls = g.ToLinear[Ch(s, shift)];
    // Subtracting the smaller from the larger keeps the unsigned difference from wrapping and
    // makes rounding the same both ways. A difference of 1000 at a = 32896 moves by 502.
    const uint32_t m =
        ls >= l ? l + (((ls - l) * a + 32767) >> 16) : l - (((l - ls) * a + 32767) >> 16);
    out |= static_cast<uint32_t>(g.FromLinear[m]) << shift;
  }
  return out;
}

// The cell's amount is left alone on every path, and so is its wet flag.
inline void CompositeColourOntoPaintCell(PaintCell* cell, uint32_t colour, uint32_t surface,
                                         uint32_t metallic) {
  // Multiplying by 257 maps 0 to 0 and 255 to exactly 0xFFFF, so the tests for empty and opaque
  // below are exact.
  const uint32_t a = (colour >> 24) * 257u;
  const uint32_t d = (cell->colour >> 24) * 257u;
  // Must come before the d == 0 test, or a fully transparent colour would overwrite an empty cell.
  if (a == 0) return;
  if (a == 0xFFFFu || d == 0) {
    cell->colour = colour;
    cell->surface = WithWet(surface, *cell);
    cell->metallic = static_cast<uint8_t>(metallic);
    return;
  }
  const GammaTables& g = GetGammaTables();
  if (d < 0xFFFFu) {
    // wd is the part of the cell still showing through, ao the joint coverage. Two alphas of 128
    // give a = 32896, wd = 16383 and ao = 49280, so the new alpha is 192. ao is at least a, hence
    // never 0 as a divisor, and wd + a never exceeds it.
    const uint32_t wd = ((0xFFFFu - a) * d) >> 16;
    const uint32_t ao = 0xFFFFu - (((0xFFFFu - d) * (0xFFFFu - a)) >> 16);
    uint32_t out = (ao >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t l =
          (g.ToLinear[Ch(cell->colour, shift)] * wd + g.ToLinear[Ch(colour, shift)] * a) / ao;
      out |= static_cast<uint32_t>(g.FromLinear[std::min(l, 4095u)]) << shift;
    }
    cell->colour = out;
    cell->surface =
        WithWet((SurfaceValue(*cell) * wd + (surface & kPaintSurfaceMask) * a) / ao, *cell);
    cell->metallic = static_cast<uint8_t>((cell->metallic * wd + (metallic & 255u) * a) / ao);
    return;
  }
  // The cell is opaque from here on. Equal RGB skips the trip through the tables, so the bytes
  // stay exactly as they were.
  if (Rgb(cell->colour) != Rgb(colour)) cell->colour = LinearToward(cell->colour, colour, a, g);
  cell->surface =
      WithWet(TowardFloor16(SurfaceValue(*cell), surface & kPaintSurfaceMask, a), *cell);
  cell->metallic = static_cast<uint8_t>(TowardFloor16(cell->metallic, metallic & 255u, a));
}

// Unlike the colour version, this mixes the stored channel bytes directly, without the gamma
// tables. The amount changes only when the whole cell is copied.
inline void CompositePaintCellOver(PaintCell* dst, const PaintCell& src) {
  const uint32_t a = (src.colour >> 24) * 257u;
  const uint32_t d = (dst->colour >> 24) * 257u;
  if (a == 0) return;
  // The copy brings the source's amount and wet flag along too.
  if (a == 0xFFFFu || d == 0) {
    *dst = src;
    return;
  }
  if (d < 0xFFFFu) {
    const uint32_t wd = ((0xFFFFu - a) * d) >> 16;
    const uint32_t ao = 0xFFFFu - (((0xFFFFu - d) * (0xFFFFu - a)) >> 16);
    uint32_t out = (ao >> 8) << 24;
    if (Rgb(dst->colour) != Rgb(src.colour)) {
      // A truncated reciprocal replaces the division by ao. The weighted sum is at most 255 * ao,
      // so the product is at most 255 * 0x01010101 = 0xFFFFFFFF and just fits 32 bits.
      const uint32_t inverse = 0x01010101u / ao;
      for (int shift = 0; shift < 24; shift += 8)
        out |= (((Ch(dst->colour, shift) * wd + Ch(src.colour, shift) * a) * inverse) >> 24)
               << shift;
    } else {
      out |= Rgb(dst->colour);
    }
    dst->colour = out;
    // Surface and metallic divide by ao itself, not by the reciprocal used for colour.
    dst->surface = WithWet((SurfaceValue(src) * a + SurfaceValue(*dst) * wd) / ao, *dst);
    dst->metallic = static_cast<uint8_t>((src.metallic * a + dst->metallic * wd) / ao);
    return;
  }
  if (Rgb(dst->colour) != Rgb(src.colour)) {
    // Turns alpha into a weight out of 256 by adding 1 from 128 upwards: 127 stays 127, 128
    // becomes 129, 254 becomes 255.
    const uint32_t k = ((src.colour >> 24) * 0x40807Fu) >> 22;
    dst->colour = 0xFF000000u | TowardRounded(Ch(dst->colour, 16), Ch(src.colour, 16), k) << 16 |
                  TowardRounded(Ch(dst->colour, 8), Ch(src.colour, 8), k) << 8 |
                  TowardRounded(Ch(dst->colour, 0), Ch(src.colour, 0), k);
  }
  // These bytes use the 16-bit weight a and round down, while the colour above used k.
  dst->surface = WithWet(TowardFloor16(SurfaceValue(*dst), SurfaceValue(src), a), *dst);
  dst->metallic = static_cast<uint8_t>(TowardFloor16(dst->metallic, src.metallic, a));
}

// w is a byte weight: 0 is the destination, 255 or more the source. Amount, surface and metallic
// move even when either colour is empty.
inline void MixPaintCellsByte(PaintCell* dst, const PaintCell& src, uint32_t w) {
  if (w >= 255) {
    *dst = src;
    return;
  }
  // Same mapping as from alpha to k in CompositePaintCellOver; w is below 255 here, so the product
  // fits 32 bits.
  const uint32_t k = (w * 0x810101u) >> 23;
  const uint32_t da = dst->colour >> 24, sa = src.colour >> 24;
  // An empty side lends no RGB. The painted side's RGB is kept whole and only its alpha is scaled:
  // sa = 200 with k = 129 gives 100.
  if (da == 0 && sa != 0) {
    dst->colour = Rgb(src.colour) | ((sa * k) >> 8) << 24;
  } else if (da != 0 && sa != 0) {
    // Differing colours mix all four bytes, alpha included, with Toward; equal ones move only
    // alpha, with TowardRounded. The choice of helper is part of the expected bytes.
    if (Rgb(dst->colour) != Rgb(src.colour)) {
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8)
        out |= Toward(Ch(dst->colour, shift), Ch(src.colour, shift), k) << shift;
      dst->colour = out;
    } else {
      dst->colour = Rgb(dst->colour) | TowardRounded(da, sa, k) << 24;
    }
  } else if (da != 0) {
    dst->colour = Rgb(dst->colour) | ((da * (256u - k)) >> 8) << 24;
  }
  dst->amount = static_cast<uint16_t>(TowardRounded(dst->amount, src.amount, k));
  dst->surface = WithWet(TowardRounded(SurfaceValue(*dst), SurfaceValue(src), k), *dst);
  dst->metallic = static_cast<uint8_t>(TowardRounded(dst->metallic, src.metallic, k));
}

// The paint mixes of cells, with the switch given.
inline float Weight(float w) { return w == w ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

// p is the share of b. The result has alpha 255 whatever alpha the inputs carry.
inline uint32_t YCbCrLerpOpaque(uint32_t a, uint32_t b, float p) {
  using mixreference::YCbCrOf;
  const ColourVec y =
      ColourVecAdd(ColourVecScale(YCbCrOf(a), 1.0f - p), ColourVecScale(YCbCrOf(b), p));
  return mixreference::PackBytes(255, YCbCrToRgb(y));
}

// w is out of 256. Blending two masked values may produce bits outside the mask, so the result is
// masked again before the cell's wet flag returns.
inline void TowardBytes(PaintCell* cell, uint32_t surface, uint32_t metallic, uint32_t w) {
  cell->surface = static_cast<uint8_t>(
      (TowardRounded(cell->surface & kPaintSurfaceMask, surface & kPaintSurfaceMask, w) &
       kPaintSurfaceMask) |
      (cell->surface & kPaintCellWet));
  cell->metallic = static_cast<uint8_t>(TowardRounded(cell->metallic, metallic & 255u, w));
}

inline uint32_t RgbTowardPlain(uint32_t x, uint32_t y, uint32_t w) {
  return (x & 0xFF000000u) | Toward(Ch(x, 16), Ch(y, 16), w) << 16 |
         Toward(Ch(x, 8), Ch(y, 8), w) << 8 | Toward(Ch(x, 0), Ch(y, 0), w);
}

// w is the share of b; NaN counts as 0. If one colour is empty the other's RGB is kept and only
// its alpha fades, and two empty colours give 0.
inline uint32_t MixColoursWeighted(uint32_t a, uint32_t b, float w, bool real) {
  using mixreference::ByteOf;
  using mixreference::Saturate;
  using mixreference::WithAlpha;
  w = Weight(w);
  const uint32_t alphaA = a >> 24, alphaB = b >> 24;
  if (alphaA == 0) return alphaB == 0 ? 0u : WithAlpha(b, ByteOf(static_cast<float>(alphaB) * w));
  if (alphaB == 0) return WithAlpha(a, ByteOf(static_cast<float>(alphaA) * (1.0f - w)));
  if (real) {
    const uint32_t alpha = ByteOf(static_cast<float>(alphaA) +
                                  (static_cast<float>(alphaB) - static_cast<float>(alphaA)) * w);
    // The mix gets a as opaque and the weight in place of b's alpha, so the real alphas do not
    // skew the hue. The alpha interpolated above is put in afterwards.
    return WithAlpha(mixreference::MixPaintColours(a | 0xFF000000u,
                                                   WithAlpha(b, mixreference::UnitToByte(w)), true),
                     alpha);
  }
  const uint32_t w256 = Saturate(w * 256.0f, 256);
  if (Rgb(a) == Rgb(b)) return WithAlpha(a, TowardRounded(alphaA, alphaB, w256));
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= Toward(Ch(a, shift), Ch(b, shift), w256) << shift;
  return out;
}

// The colour's own alpha is the mixing weight. The cell's amount and wet flag are not changed.
inline void MixColourIntoPaintCell(PaintCell* cell, uint32_t colour, uint32_t surface,
                                   uint32_t metallic, bool real) {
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
  // These weights come from the old alphas and are fixed before the colour is overwritten; the
  // lambdas below read the cell's bytes only when called.
  const uint32_t wA = ((0xFFFFu - aB) * aA) >> 16;
  const uint32_t out = mixreference::AlphaUnion(aA, aB);
  auto weightedBytes = [&] {
    const uint32_t q = ((cell->surface & 0xFEu) * wA + aB * (surface & 255u)) / out;
    cell->surface = static_cast<uint8_t>((q & 0xFEu) | (cell->surface & kPaintCellWet));
    cell->metallic = static_cast<uint8_t>((cell->metallic * wA + aB * (metallic & 255u)) / out);
  };
  auto alphaWeightBytes = [&] { TowardBytes(cell, surface, metallic, (alphaB * 0x40807Fu) >> 22); };
  // With equal RGB there is no hue to mix in either mode, so only coverage, surface and metallic
  // change.
  if (Rgb(cell->colour) == Rgb(colour)) {
    weightedBytes();
    cell->colour = mixreference::WithAlpha(cell->colour, out >> 8);
    return;
  }
  const bool opaque = alphaA == 255;
  if (real)
    cell->colour = mixreference::MixPaintColours(cell->colour, colour, true);
  else if (opaque)
    cell->colour = YCbCrLerpOpaque(cell->colour, colour, static_cast<float>(alphaB) / 255.0f);
  else
    cell->colour = mixreference::YCbCrOver(cell->colour, colour);
  // An opaque cell moves its bytes by the colour's alpha out of 256; a translucent one shares them
  // by coverage. This holds for both values of real.
  if (opaque)
    alphaWeightBytes();
  else
    weightedBytes();
}

inline void MixPaintCellsWithAlpha(PaintCell* dst, const PaintCell& src, float w, bool real) {
  using mixreference::ByteOf;
  using mixreference::Saturate;
  using mixreference::UnitToByte;
  using mixreference::WithAlpha;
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
    const float aD = static_cast<float>(alphaD) / 255.0f, aS = static_cast<float>(alphaS) / 255.0f;
    const float m = aD + (aS - aD) * w;
    // Simplifies to aS * w / m, the source's share of the mixed alpha. With aD = 1, aS = 0.5 and w
    // = 0.5, m is 0.75 and k is 1/3. m is above 0 because both alphas are nonzero.
    const float k = ((2.0f * aS - aD) * w + aD) / m - 1.0f;
    uint32_t rgb;
    if (real)
      rgb = mixreference::MixPaintColours(dst->colour | 0xFF000000u,
                                          WithAlpha(src.colour, UnitToByte(k)), true);
    else if (Rgb(dst->colour) == Rgb(src.colour))
      rgb = dst->colour;
    else
      rgb = RgbTowardPlain(dst->colour, src.colour, Saturate(k * 256.0f, 256));
    dst->colour = WithAlpha(rgb, UnitToByte(m));
  }
  // Amount, surface and metallic follow w itself, not the alpha-corrected k.
  const uint32_t w256 = Saturate(w * 256.0f, 256);
  dst->amount = static_cast<uint16_t>(TowardRounded(dst->amount, src.amount, w256));
  TowardBytes(dst, src.surface, src.metallic, w256);
}

inline void MixPaintCells(PaintCell* dst, const PaintCell& src, float w, bool real) {
  w = Weight(w);
  if (w == 1.0f) {
    *dst = src;
    return;
  }
  const uint32_t w256 = mixreference::Saturate(w * 256.0f, 256);
  // Both amounts are read before the destination's is overwritten, since the thin and thick test
  // needs the old ones.
  const uint32_t d = dst->amount, s = src.amount;
  dst->amount = static_cast<uint16_t>(TowardRounded(d, s, w256));
  TowardBytes(dst, src.surface, src.metallic, w256);
  // True when one amount is below 32 and the other above; exactly 32 counts as neither.
  const bool thinMeetsThick = d != s && ((d < 32 && s > 32) || (s < 32 && d > 32));
  if (!thinMeetsThick) {
    dst->colour = MixColoursWeighted(dst->colour, src.colour, w, real);
    return;
  }
  const float fd = static_cast<float>(d), fs = static_cast<float>(s);
  // Pulls the colour weight towards the thicker paint. At w = 0.5, 40 against 10 gives 0.125, and
  // 10 against 40 gives 0.875. The divisor is the larger amount, so it is above 32.
  const float w2 = d > s ? w * (1.0f - (fd - fs) / fd) : w + (1.0f - w) * (fs - fd) / fs;
  dst->colour = MixColoursWeighted(dst->colour, src.colour, w2, real);
  // dst->amount is already the mixed amount here. The source's wet flag is taken only if the
  // source was thicker and the mix is itself above 32.
  if (dst->amount > 32 && d < s)
    dst->surface =
        static_cast<uint8_t>((dst->surface & kPaintSurfaceMask) | (src.surface & kPaintCellWet));
}

// First lays paint over background, then moves that result towards target by w.
inline uint32_t MixCompositeTowards(uint32_t background, uint32_t paint, uint32_t target, float w,
                                    bool real) {
  // Tested before Weight so a full weight returns target exactly, alpha included. NaN fails the
  // test and becomes 0 on the next line.
  if (w >= 1.0f) return target;
  w = Weight(w);
  const uint32_t alphaP = paint >> 24;
  uint32_t c;
  if (alphaP == 255)
    c = paint;
  else if (alphaP == 0)
    c = background;
  else if (real)
    c = mixreference::MixPaintColours(background, paint, true);
  else
    c = YCbCrLerpOpaque(background, paint, static_cast<float>(alphaP) / 255.0f);
  // The real path also mixes alpha; the plain path keeps the alpha of c and moves RGB only.
  if (real) return MixColoursWeighted(c, target, w, true);
  if (Rgb(c) == Rgb(target)) return c;
  return RgbTowardPlain(c, target, mixreference::Saturate(w * 256.0f, 256));
}

}  // namespace mix28test
