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

namespace {

// MixPaintCellsByte inline, for the loops over whole rows.
inline void MixCellsByWeight(PaintCell* dst, const PaintCell& src, uint32_t w) {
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

}  // namespace

void MixPaintCellsByte(PaintCell* dst, const PaintCell& src, uint32_t w) {
  MixCellsByWeight(dst, src, w);
}

void SamplePaintCellsBilinear(PaintCell* out, const PaintCell& c00, const PaintCell& c10,
                              const PaintCell& c01, const PaintCell& c11, uint32_t fx,
                              uint32_t fy) {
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
  for (int32_t y = 0; y < h; ++y)
    HoldBackPaintRow(&dst->cells[y * kPaintTileSide], &src->cells[y * kPaintTileSide], mask->Row(y),
                     w);
  return kStatusOk;
}

namespace {

// The held-back weight of a map value: 255 less the screen union's keep.
inline uint32_t HeldBackWeight(uint16_t value) {
  const uint32_t hi = value >> 8u, lo = value & 255u;
  return 255u - ((255u - hi) * (255u - lo)) / 255u;
}

inline void HoldBackCell(PaintCell* to, const PaintCell& from, uint32_t w) {
  if (w != 0) MixCellsByWeight(to, from, w);
}

#if defined(__SSE2__)
// p + sign(q - p) floor((|q - p| k + bias) / 256) per 16-bit lane, as the single floor
// (p (256 - k) + q k + (q < p ? 255 - bias : bias)) / 256, whose terms stay below 65536 for
// bytes and k up to 256. `flip` is 255 - 2 bias in each lane.
inline __m128i TowardLanes(__m128i p, __m128i q, __m128i k, __m128i rest, __m128i bias,
                           __m128i flip) {
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(p, rest), _mm_mullo_epi16(q, k));
  const __m128i down = _mm_cmpgt_epi16(p, q);
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_add_epi16(bias, _mm_and_si128(down, flip))), 8);
}

// MixCellsByWeight for four cells at once, all painted, of different colours and moved part
// way (w 1 to 254), their weights as k = w + w / 128 (equal to (w x 0x810101) >> 23 there) in
// the low four 16-bit lanes of `k16`. The colours, then surface and metallic, in 16-bit lanes;
// the amounts in floats, where |q - p| k + 127 stays below 2^24 and is exact.
void MixQuadInLanes(PaintCell* to, const PaintCell* from, __m128i k16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 d01 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to)));
  const __m128 d23 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to + 2)));
  const __m128 s01 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  const __m128 s23 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2)));
  const __m128i dc = _mm_castps_si128(_mm_shuffle_ps(d01, d23, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i sc = _mm_castps_si128(_mm_shuffle_ps(s01, s23, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i dh = _mm_castps_si128(_mm_shuffle_ps(d01, d23, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i sh = _mm_castps_si128(_mm_shuffle_ps(s01, s23, _MM_SHUFFLE(3, 1, 3, 1)));
  // Each cell's k twice, then four times.
  const __m128i k2 = _mm_unpacklo_epi16(k16, k16);
  const __m128i r2 = _mm_sub_epi16(_mm_set1_epi16(256), k2);
  const __m128i colourFlip = _mm_set1_epi16(255);
  const __m128i lo =
      TowardLanes(_mm_unpacklo_epi8(dc, zero), _mm_unpacklo_epi8(sc, zero),
                  _mm_unpacklo_epi32(k2, k2), _mm_unpacklo_epi32(r2, r2), zero, colourFlip);
  const __m128i hi =
      TowardLanes(_mm_unpackhi_epi8(dc, zero), _mm_unpackhi_epi8(sc, zero),
                  _mm_unpackhi_epi32(k2, k2), _mm_unpackhi_epi32(r2, r2), zero, colourFlip);
  const __m128i colours = _mm_packus_epi16(lo, hi);
  // Surface (without its wet bit) in the low half of each cell's high word, metallic above.
  const auto surfaceMetal = [](__m128i h) {
    return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(h, 16), _mm_set1_epi32(kPaintSurfaceMask)),
                        _mm_slli_epi32(_mm_srli_epi32(h, 24), 16));
  };
  const __m128i sm = TowardLanes(surfaceMetal(dh), surfaceMetal(sh), k2, r2, _mm_set1_epi16(127),
                                 _mm_set1_epi16(1));
  const __m128i amountMask = _mm_set1_epi32(0xFFFF);
  const __m128i da = _mm_and_si128(dh, amountMask);
  const __m128i diff = _mm_sub_epi32(_mm_and_si128(sh, amountMask), da);
  const __m128i down = _mm_srai_epi32(diff, 31);
  const __m128i size = _mm_sub_epi32(_mm_xor_si128(diff, down), down);
  const __m128 kf = _mm_cvtepi32_ps(_mm_unpacklo_epi16(k16, zero));
  const __m128i step = _mm_cvttps_epi32(
      _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(size), kf), _mm_set1_ps(127.0f)),
                 _mm_set1_ps(1.0f / 256.0f)));
  const __m128i amount = _mm_add_epi32(da, _mm_sub_epi32(_mm_xor_si128(step, down), down));
  // The surface keeps each cell's own wet bit.
  const __m128i wet = _mm_set1_epi32(kPaintCellWet << 16);
  const __m128i high =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(amount, amountMask),
                                _mm_andnot_si128(wet, _mm_slli_epi32(sm, 16))),
                   _mm_or_si128(_mm_slli_epi32(_mm_and_si128(sm, _mm_set1_epi32(0x00FF0000)), 8),
                                _mm_and_si128(dh, wet)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi32(colours, high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2), _mm_unpackhi_epi32(colours, high));
}
#endif

}  // namespace

void HoldBackPaintRow(PaintCell* to, const PaintCell* from, const uint16_t* map, int32_t n) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), byte16 = _mm_set1_epi16(255);
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  for (; x + 4 <= n; x += 4) {
    // Four weights in 16-bit lanes: 255 less (255 - hi)(255 - lo) / 255, the quotient as
    // (p x 0x8081) >> 23, which is exact for every p up to 255 x 255.
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(map + x));
    const __m128i held = _mm_mullo_epi16(_mm_sub_epi16(byte16, _mm_srli_epi16(v, 8)),
                                         _mm_sub_epi16(byte16, _mm_and_si128(v, byte16)));
    const __m128i keep =
        _mm_srli_epi16(_mm_mulhi_epu16(held, _mm_set1_epi16(static_cast<int16_t>(0x8081))), 7);
    const __m128i w = _mm_unpacklo_epi16(_mm_sub_epi16(byte16, keep), zero);
    // The four cells' colours, to pick the common case: both painted, of different colours,
    // moved part way.
    const __m128 d01 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x)));
    const __m128 d23 =
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x + 2)));
    const __m128 s01 =
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
    const __m128 s23 =
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x + 2)));
    const __m128i dc = _mm_castps_si128(_mm_shuffle_ps(d01, d23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i sc = _mm_castps_si128(_mm_shuffle_ps(s01, s23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i bare = _mm_or_si128(_mm_cmpeq_epi32(_mm_srli_epi32(dc, 24), zero),
                                      _mm_cmpeq_epi32(_mm_srli_epi32(sc, 24), zero));
    const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(dc, sc), rgb), zero);
    const __m128i partWay =
        _mm_and_si128(_mm_cmpgt_epi32(w, zero), _mm_cmplt_epi32(w, _mm_set1_epi32(255)));
    const int lanes =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(_mm_or_si128(bare, same), partWay)));
    if (lanes == 15) {
      const __m128i w16 = _mm_sub_epi16(byte16, keep);
      MixQuadInLanes(to + x, from + x, _mm_add_epi16(w16, _mm_srli_epi16(w16, 7)));
    } else {
      alignas(16) uint32_t ws[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(ws), w);
      for (int32_t j = 0; j < 4; ++j) HoldBackCell(&to[x + j], from[x + j], ws[j]);
    }
  }
#endif
  for (; x < n; ++x) HoldBackCell(&to[x], from[x], HeldBackWeight(map[x]));
}
