#include "engine/cells/PaintCellArithmetic.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/GammaTables.h"
#include "engine/cells/detail/CellLanes.h"
#include "engine/cells/detail/PaintBlendKernels.h"
#include "engine/cells/detail/SharedDivisor.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"

using cellmath::SharedDivisor;
using cellmath::TowardBranchFree;
using paintblend::Ch;
using paintblend::Rgb;
using paintblend::TowardRounded;

namespace {

uint8_t SurfaceValue(const PaintCell& c) { return c.surface & kPaintSurfaceMask; }
uint8_t WithWet(uint32_t value, const PaintCell& keepFrom) {
  return static_cast<uint8_t>((value & kPaintSurfaceMask) | (keepFrom.surface & kPaintCellWet));
}

// v + (target - v) * a / 65536, floored. Bytes and a 16-bit a: the product fits 32 bits (a
// 64-bit one costs three multiplications in the 32-bit build), and the arithmetic shift floors.
uint32_t TowardFloor16(uint32_t v, uint32_t target, uint32_t a) {
  const int32_t delta = static_cast<int32_t>(target) - static_cast<int32_t>(v);
  return static_cast<uint32_t>(static_cast<int32_t>(v) + ((delta * static_cast<int32_t>(a)) >> 16));
}

// Each colour channel moved toward the source's in linear light by a/65536, rounded.
uint32_t LinearToward(uint32_t d, uint32_t s, uint32_t a, const GammaTables& g) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    // Rounded the same either way round, so the direction is a sign, not a branch.
    const int32_t l = g.ToLinear[Ch(d, shift)], ls = g.ToLinear[Ch(s, shift)];
    const int32_t diff = ls - l, down = diff >> 31;
    const auto size = static_cast<uint32_t>((diff ^ down) - down);
    const auto step = static_cast<int32_t>((size * a + 32767) >> 16);
    out |= static_cast<uint32_t>(g.FromLinear[l + ((step ^ down) - down)]) << shift;
  }
  return out;
}

}  // namespace

void CompositeColourOntoPaintCell(PaintCell* cell, uint32_t colour, uint32_t surface,
                                  uint32_t metallic) {
  const uint32_t a = (colour >> 24) * 257u;
  const uint32_t d = (cell->colour >> 24) * 257u;
  if (a == 0) return;
  if (a == 0xFFFFu || d == 0) {
    cell->colour = colour;
    cell->surface = WithWet(surface, *cell);
    cell->metallic = static_cast<uint8_t>(metallic);
    return;
  }
  static const GammaTables& g = GetGammaTables();
  if (d < 0xFFFFu) {
    const uint32_t wd = ((0xFFFFu - a) * d) >> 16;
    const uint32_t ao = 0xFFFFu - (((0xFFFFu - d) * (0xFFFFu - a)) >> 16);
    // Five quotients by ao; every numerator is below 4096 x 65535 < 2^31.
    const SharedDivisor byAo(ao);
    uint32_t out = (ao >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t l = byAo.Quotient(g.ToLinear[Ch(cell->colour, shift)] * wd +
                                       g.ToLinear[Ch(colour, shift)] * a);
      out |= static_cast<uint32_t>(g.FromLinear[std::min(l, 4095u)]) << shift;
    }
    cell->colour = out;
    cell->surface =
        WithWet(byAo.Quotient(SurfaceValue(*cell) * wd + (surface & kPaintSurfaceMask) * a), *cell);
    cell->metallic =
        static_cast<uint8_t>(byAo.Quotient(cell->metallic * wd + (metallic & 255u) * a));
    return;
  }
  if (Rgb(cell->colour) != Rgb(colour)) cell->colour = LinearToward(cell->colour, colour, a, g);
  cell->surface =
      WithWet(TowardFloor16(SurfaceValue(*cell), surface & kPaintSurfaceMask, a), *cell);
  cell->metallic = static_cast<uint8_t>(TowardFloor16(cell->metallic, metallic & 255u, a));
}

void CompositePaintCellOver(PaintCell* dst, const PaintCell& src) {
  const uint32_t a = (src.colour >> 24) * 257u;
  const uint32_t d = (dst->colour >> 24) * 257u;
  if (a == 0) return;
  if (a == 0xFFFFu || d == 0) {
    *dst = src;
    return;
  }
  if (d < 0xFFFFu) {
    const uint32_t wd = ((0xFFFFu - a) * d) >> 16;
    const uint32_t ao = 0xFFFFu - (((0xFFFFu - d) * (0xFFFFu - a)) >> 16);
    const SharedDivisor byAo(ao);
    uint32_t out = (ao >> 8) << 24;
    if (Rgb(dst->colour) != Rgb(src.colour)) {
      // One factor for the three channels.
      const uint32_t inverse = byAo.Quotient(0x01010101u);
      for (int shift = 0; shift < 24; shift += 8)
        out |= (((Ch(dst->colour, shift) * wd + Ch(src.colour, shift) * a) * inverse) >> 24)
               << shift;
    } else {
      out |= Rgb(dst->colour);
    }
    dst->colour = out;
    dst->surface = WithWet(byAo.Quotient(SurfaceValue(src) * a + SurfaceValue(*dst) * wd), *dst);
    dst->metallic = static_cast<uint8_t>(byAo.Quotient(src.metallic * a + dst->metallic * wd));
    return;
  }
  const uint32_t k = ((src.colour >> 24) * 0x40807Fu) >> 22;
#if defined(__SSE2__)
  // The colour's rounded steps and the surface and metallic floored ones in one pass of 16-bit
  // lanes. Equal colours step by nothing, so they need no test. The floored step is the high
  // half of the signed product; a above 32767 is read as a - 65536 there, which the delta
  // itself puts back.
  const celllanes::Delta lanes =
      celllanes::Between(dst, src, _mm_setr_epi16(255, 255, 255, 0, 0, 0, kPaintSurfaceMask, 255));
  const __m128i rounded =
      celllanes::SignedStep(lanes, _mm_set1_epi16(static_cast<int16_t>(k)), _mm_set1_epi16(127));
  const __m128i floored = _mm_add_epi16(
      _mm_mulhi_epi16(lanes.diff, _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(a)))),
      _mm_and_si128(lanes.diff, _mm_set1_epi16(a >= 0x8000u ? -1 : 0)));
  const __m128i colourLanes = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
  const __m128i r = _mm_add_epi16(lanes.x, _mm_or_si128(_mm_and_si128(colourLanes, rounded),
                                                        _mm_andnot_si128(colourLanes, floored)));
  uint8_t moved[8];
  celllanes::StoreBytes(r, moved);
  dst->colour = 0xFF000000u | static_cast<uint32_t>(moved[2]) << 16 |
                static_cast<uint32_t>(moved[1]) << 8 | moved[0];
  dst->surface = WithWet(moved[6], *dst);
  dst->metallic = moved[7];
#else
  if (Rgb(dst->colour) != Rgb(src.colour)) {
    dst->colour = 0xFF000000u |
                  TowardBranchFree(Ch(dst->colour, 16), Ch(src.colour, 16), k, 127) << 16 |
                  TowardBranchFree(Ch(dst->colour, 8), Ch(src.colour, 8), k, 127) << 8 |
                  TowardBranchFree(Ch(dst->colour, 0), Ch(src.colour, 0), k, 127);
  }
  dst->surface = WithWet(TowardFloor16(SurfaceValue(*dst), SurfaceValue(src), a), *dst);
  dst->metallic = static_cast<uint8_t>(TowardFloor16(dst->metallic, src.metallic, a));
#endif
}

void MixPaintCellsByte(PaintCell* dst, const PaintCell& src, uint32_t w) {
  if (w >= 255) {
    *dst = src;
    return;
  }
  const uint32_t k = (w * 0x810101u) >> 23;
  const uint32_t da = dst->colour >> 24, sa = src.colour >> 24;
#if defined(__SSE2__)
  // Every byte of the two cells moved at once in 16-bit lanes (a byte's step times k, at most
  // 256, plus the bias stays below 65536): the colour's four bytes as the common case takes
  // them, the surface and metallic rounded; the amount's two lanes are not used.
  uint8_t moved[8];
  {
    const celllanes::Delta d = celllanes::Between(
        dst, src, _mm_setr_epi16(255, 255, 255, 255, 0, 0, kPaintSurfaceMask, 255));
    celllanes::StoreBytes(
        _mm_add_epi16(d.x, celllanes::SignedStep(d, _mm_set1_epi16(static_cast<int16_t>(k)),
                                                 _mm_setr_epi16(0, 0, 0, 0, 0, 0, 127, 127))),
        moved);
  }
  if (da != 0 && sa != 0 && Rgb(dst->colour) != Rgb(src.colour)) {
    dst->colour = static_cast<uint32_t>(moved[0]) | static_cast<uint32_t>(moved[1]) << 8 |
                  static_cast<uint32_t>(moved[2]) << 16 | static_cast<uint32_t>(moved[3]) << 24;
  } else if (da == 0 && sa != 0) {
    dst->colour = Rgb(src.colour) | ((sa * k) >> 8) << 24;
  } else if (da != 0 && sa != 0) {
    dst->colour = Rgb(dst->colour) | TowardRounded(da, sa, k) << 24;
  } else if (da != 0) {
    dst->colour = Rgb(dst->colour) | ((da * (256u - k)) >> 8) << 24;
  }
  dst->amount = static_cast<uint16_t>(TowardBranchFree(dst->amount, src.amount, k, 127));
  dst->surface = WithWet(moved[6], *dst);
  dst->metallic = moved[7];
#else
  if (da == 0 && sa != 0) {
    dst->colour = Rgb(src.colour) | ((sa * k) >> 8) << 24;
  } else if (da != 0 && sa != 0) {
    if (Rgb(dst->colour) != Rgb(src.colour)) {
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8)
        out |= TowardBranchFree(Ch(dst->colour, shift), Ch(src.colour, shift), k, 0) << shift;
      dst->colour = out;
    } else {
      dst->colour = Rgb(dst->colour) | TowardRounded(da, sa, k) << 24;
    }
  } else if (da != 0) {
    dst->colour = Rgb(dst->colour) | ((da * (256u - k)) >> 8) << 24;
  }
  dst->amount = static_cast<uint16_t>(TowardBranchFree(dst->amount, src.amount, k, 127));
  dst->surface = WithWet(TowardBranchFree(SurfaceValue(*dst), SurfaceValue(src), k, 127), *dst);
  dst->metallic = static_cast<uint8_t>(TowardBranchFree(dst->metallic, src.metallic, k, 127));
#endif
}

void InterpolatePaintCells(PaintCell* out, const PaintCell& c00, const PaintCell& c10,
                           const PaintCell& c01, const PaintCell& c11, uint32_t fx, uint32_t fy) {
  fx = std::min(fx, 255u);
  fy = std::min(fy, 255u);
  PaintCell result;
  result.colour = BilerpColour(c00.colour, c10.colour, c01.colour, c11.colour, fx, fy);
  // Floored steps: an arithmetic shift of a negative product rounds down.
  auto lerp = [](int32_t p, int32_t q, uint32_t f) {
    return p + (((q - p) * static_cast<int32_t>(f)) >> 8);
  };
  const int32_t a0 = lerp(c00.amount, c10.amount, fx), a1 = lerp(c01.amount, c11.amount, fx);
  result.amount = static_cast<uint16_t>(lerp(a0, a1, fy));
  const uint32_t s0 = TowardRounded(SurfaceValue(c00), SurfaceValue(c10), fx);
  const uint32_t s1 = TowardRounded(SurfaceValue(c01), SurfaceValue(c11), fx);
  const uint32_t m0 = TowardRounded(c00.metallic, c10.metallic, fx);
  const uint32_t m1 = TowardRounded(c01.metallic, c11.metallic, fx);
  const uint32_t wet = ((c00.surface & 1u) * (255 - fx) + (c10.surface & 1u) * fx) * (255 - fy) +
                       ((c01.surface & 1u) * (255 - fx) + (c11.surface & 1u) * fx) * fy;
  result.surface = static_cast<uint8_t>((TowardRounded(s0, s1, fy) & kPaintSurfaceMask) |
                                        (wet > 32768 ? kPaintCellWet : 0));
  result.metallic = static_cast<uint8_t>(TowardRounded(m0, m1, fy));
  *out = result;
}

gCStatus MixTileThroughMask(CPaintCellMap::CPaintCellTile* dst,
                            const CPaintCellMap::CPaintCellTile* src, const CImNav16* mask) {
  if (!mask || !mask->IsLocked() || !src) return kStatusOk;
  if (!dst) return kStatusNoMemory;
  const int32_t h = std::min(mask->GetHeight(), kPaintTileSide);
  const int32_t w = std::min(mask->GetWidth(), kPaintTileSide);
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t* values = mask->Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t hi = values[x] >> 8, lo = values[x] & 255u;
      const uint32_t q = ((255 - hi) * (255 - lo)) / 255;
      const int32_t i = y * kPaintTileSide + x;
      if (q != 255) MixPaintCellsByte(&dst->cells[i], src->cells[i], 255 - q);
    }
  }
  return kStatusOk;
}
