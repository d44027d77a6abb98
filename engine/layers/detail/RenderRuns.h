#pragma once
#include <cmath>
#include <cstdint>

#include "engine/cells/PaintBlendFunction.h"
#include "engine/cells/PaintCell.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-cell work of the tile renderer over a run of one tile row, in vectors where the
// processor has them. Each has a plain form, which the vector form must match bit for bit.

// A run's surface words (bits 16-23 surface, bits 0-7 metallic) moved toward its cells' by
// their alpha times the opacity weight `o`, and the cells' colours with their alpha scaled by
// `o` into `src`; an empty cell leaves its word and gives a transparent source, which every
// blend leaves be. Answers whether any source pixel shows.
bool SurfaceAndSourceRun(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* surface,
                         uint32_t* src);
bool SurfaceAndSourceRunPlain(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* surface,
                              uint32_t* src);

// The source half of SurfaceAndSourceRun alone, for renders that need no surface words.
bool SourceRun(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* src);
bool SourceRunPlain(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* src);

// A run's paint heights combined into `heights` by the layer's bump blend (see CombineHeight):
// each cell's amount times its alpha scaled by `o`; empty cells add nothing.
void HeightRun(const PaintCell* cells, int32_t n, uint32_t o, uint32_t bump, int32_t* heights);
void HeightRunPlain(const PaintCell* cells, int32_t n, uint32_t o, uint32_t bump, int32_t* heights);
// HeightRun over heights of 0, whatever `heights` held: the first layer of a row lays its
// heights without the row being cleared before.
void HeightRunOverZero(const PaintCell* cells, int32_t n, uint32_t o, uint32_t bump,
                       int32_t* heights);

// Whether the n cells from `cells` all have the colour `colour`, eight a step in vectors.
bool SameColours(const PaintCell* cells, int32_t n, uint32_t colour);
bool SameColoursPlain(const PaintCell* cells, int32_t n, uint32_t colour);

// The bits of a cell a lit row's colours and surface words read: all but its amount (which
// only the heights read) and its wet bit.
inline constexpr uint64_t kShownCellBits = 0xFFFE0000FFFFFFFFull;
// The bits the heights read too: all but the wet bit.
inline constexpr uint64_t kHeightCellBits = 0xFFFEFFFFFFFFFFFFull;
// Whether the n cells from `cells` (as 64-bit words) all equal `cell` in `bits`, sixteen a
// step where the processor has AVX2.
bool SameMaskedCells(const PaintCell* cells, int32_t n, uint64_t cell, uint64_t bits);
bool SameMaskedCellsPlain(const PaintCell* cells, int32_t n, uint64_t cell, uint64_t bits);

// The last stretch's pixel blended alone, carried from run to run of one row under one mode
// and pass: the runs of flat paint bring the same pair back.
struct RepeatMemo {
  uint32_t dst = 0, src = 0, out = 0;
  bool valid = false;
};

// PaintBlendSpan, blending once where a stretch of pixels repeats both inputs of the pixel
// before it: flat paint over flat paper is most of a painting. Dissolve, whose pixels differ
// by position, goes to PaintBlendSpan whole. `memo` (or null) must stay with one mode and pass.
void BlendSpanRepeating(uint32_t mode, uint32_t* dst, const uint32_t* src, int32_t n,
                        const PaintBlendPass& pass, RepeatMemo* memo);

// Asks for the same columns two rows further down the tile, while this row is worked on: a
// row of layers reads tens of separate streams, more than the processor follows by itself.
inline void PrefetchCellsBelow(const PaintCell* cells, int32_t n, int32_t y) {
  constexpr int32_t kAhead = 2;
  if ((y & kPaintTileMask) + kAhead >= kPaintTileSide) return;
  const auto* from = reinterpret_cast<const char*>(cells + kAhead * kPaintTileSide);
  const int32_t bytes = n * static_cast<int32_t>(sizeof(PaintCell));
  for (int32_t at = 0; at < bytes; at += 64) __builtin_prefetch(from + at);
}

// std::llround of a float, without the library call on the lighting's path: halves away from
// zero. The remainder after truncation is exact, so the halves are decided as the library
// does; values out of the 64-bit range go to the library.
inline int64_t RoundToInteger(float v) {
  if (!(std::fabs(v) < 4.0e18f)) return std::llround(v);
  const auto whole = static_cast<int64_t>(v);
  const float rest = v - static_cast<float>(whole);
  return rest >= 0.5f ? whole + 1 : rest <= -0.5f ? whole - 1 : whole;
}

// The n words from p set to v, thirty-two bytes a store where the processor has AVX2: the
// rows a render lays down first (paper, bare surface, glow) are filled once a row each.
void FillWords(uint32_t* p, int32_t n, uint32_t v);

// How many of the n pixels from `pixels` have alpha 255 before the first that has not, or a
// little fewer (never more): counted in whole groups of eight, thirty-two a step where the
// processor has AVX2. Paper is mostly opaque, so the checkerboard passes most rows at once.
int32_t OpaqueLead(const uint32_t* pixels, int32_t n);
int32_t OpaqueLeadPlain(const uint32_t* pixels, int32_t n);

// Whether the `n` pixels from `pixels` (a multiple of 4) all have alpha 255.
inline bool AllOpaque(const uint32_t* pixels, int32_t n) {
#if defined(__SSE2__)
  __m128i all = _mm_set1_epi32(-1);
  for (int32_t i = 0; i < n; i += 4)
    all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)));
  const __m128i top = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, top), top)) == 0xFFFF;
#else
  uint32_t all = ~0u;
  for (int32_t i = 0; i < n; ++i) all &= pixels[i];
  return all >> 24 == 255;
#endif
}
