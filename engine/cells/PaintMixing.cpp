#include "engine/cells/PaintMixing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/cells/detail/CellLanes.h"
#include "engine/cells/detail/PaintBlendKernels.h"
#include "engine/cells/detail/PaintMixCommon.h"
#include "engine/cells/detail/PaintMixHsl.h"
#include "engine/cells/detail/SharedDivisor.h"
#include "framework/core/ColourSpace.h"

using cellmath::SharedDivisor;
using cellmath::TowardBranchFree;
using paintblend::Ch;
using paintblend::Rgb;
using paintblend::Toward;
using paintblend::TowardRounded;
using paintmix::AlphaUnion;
using paintmix::gRealBlending;
using paintmix::HueAwareMix;
using paintmix::NextMixGeneration;
using paintmix::RgbToward;
using paintmix::WithAlpha;

namespace {

// Moves on at every change of palette or switch, so a prepared colour sees it. Never 0, the
// generation of an empty PreparedPaintColour.
std::atomic<uint32_t> gMixGeneration{1};

}  // namespace

namespace paintmix {

std::atomic<uint32_t> gRealBlending{0};
void NextMixGeneration() {
  const uint32_t next = gMixGeneration.load(std::memory_order_relaxed) + 1;
  gMixGeneration.store(next == 0 ? 1 : next, std::memory_order_relaxed);
}

}  // namespace paintmix

namespace {

using paintmix::kUnitOfByte;
using paintmix::Saturate;
using paintmix::UnitToByte;
uint32_t PaintMixingByteOf(float v) { return Saturate(v, 255); }

// Weights outside 0..1 are held to it; NaN counts as no weight.
float Weight(float w) { return w == w ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

[[maybe_unused]] uint32_t PackBytes(uint32_t alpha, ColourVec c) {
  return alpha << 24 | PaintMixingByteOf(c.r) << 16 | PaintMixingByteOf(c.g) << 8 |
         PaintMixingByteOf(c.b);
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
// as PaintMixingByteOf and UnitToByte do, packed as a colour. Blue and red add a zero for green's
// third term, which changes at most the sign of a zero, and a byte keeps none.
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
  if (alphaA == 0)
    return alphaB == 0 ? 0u : WithAlpha(b, PaintMixingByteOf(static_cast<float>(alphaB) * w));
  if (alphaB == 0) return WithAlpha(a, PaintMixingByteOf(static_cast<float>(alphaA) * (1.0f - w)));
  if (GetRealBlending()) {
    const uint32_t alpha = PaintMixingByteOf(
        static_cast<float>(alphaA) + (static_cast<float>(alphaB) - static_cast<float>(alphaA)) * w);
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
    dst->colour =
        alphaS == 0 ? 0u : WithAlpha(src.colour, PaintMixingByteOf(static_cast<float>(alphaS) * w));
  } else if (alphaS == 0) {
    dst->colour =
        WithAlpha(dst->colour, PaintMixingByteOf(static_cast<float>(alphaD) * (1.0f - w)));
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
