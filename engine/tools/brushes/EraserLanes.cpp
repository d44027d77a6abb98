// The eraser's take from a run's cells eight at a time (AVX2, 64-bit build), in the float and
// integer steps of the one-cell form: once the head's profile is sampled a stretch at a time,
// the take's rounding and the cell's branches are most of a dab.
#include "engine/tools/detail/EraserCells.h"
#include "engine/tools/detail/ToolLanes8.h"

#if defined(__x86_64__)

namespace {

// Handles whole groups of eight and returns how many cells that was, leaving up to seven to the
// caller. Both outcomes of each branch are computed for all lanes, and masks choose between them
// at the end. The attribute allows AVX2 in this function alone, so the processor must be checked
// before the call.
[[gnu::target("avx2")]] int32_t EraseEight(const EraserQuad& e, PaintCell* cells, const float* uv,
                                           const float* b, const int32_t* coverage, int32_t n) {
  static_assert(sizeof(PaintCell) == 8, "a cell's colour, then its amount, surface and metal");
  const __m256 pPrev = _mm256_set1_ps(e.pPrev), pRise = _mm256_set1_ps(e.pRise);
  const __m256 strength = _mm256_set1_ps(e.strength);
  const __m256i zero = _mm256_setzero_si256(), byte = _mm256_set1_epi32(0xFF);
  const __m256i mask = _mm256_set1_epi32(kPaintSurfaceMask);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    PaintCell* at = cells + k;
    const __m256i colour = _mm256_castps_si256(ToolEvens8(at));
    const __m256i word = _mm256_castps_si256(ToolOdds8(at));
    const __m256i had = _mm256_and_si256(word, _mm256_set1_epi32(0xFFFF));
    const __m256 pressure = _mm256_add_ps(pPrev, _mm256_mul_ps(pRise, ToolEvens8(uv + 2 * k)));
    const __m256 cover =
        _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(coverage + k)));
    const __m256 share = _mm256_div_ps(
        _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(pressure, strength), _mm256_loadu_ps(b + k)),
                      cover),
        _mm256_set1_ps(240.0f));
    // Adding 280 lets the take bite on a cell with no thickness. With had = 100 and a share of
    // 0.5, q is 190: 100 clears the thickness and 90 is left for the rest. A full share on a bare
    // cell takes 280, more than the highest alpha of 255.
    const __m256i q = ToolRound8(
        _mm256_mul_ps(share, _mm256_cvtepi32_ps(_mm256_add_epi32(had, _mm256_set1_epi32(280)))));
    const __m256i takes = _mm256_cmpgt_epi32(q, zero);
    if (_mm256_testz_si256(takes, takes)) continue;
    // The thickness first; where it is gone, the rest from the paint.
    const __m256i left = _mm256_sub_epi32(had, _mm256_min_epi32(q, had));
    // The takes mask is needed too: a cell without thickness that loses nothing also has left = 0,
    // and must stay unchanged.
    const __m256i bare = _mm256_and_si256(takes, _mm256_cmpeq_epi32(left, zero));
    // Negative where the thickness outlasts the take; the bare mask discards what those lanes
    // compute from it.
    const __m256i rest = _mm256_sub_epi32(q, had);
    const __m256i alpha = _mm256_srli_epi32(colour, 24);
    const __m256i newAlpha = _mm256_sub_epi32(alpha, _mm256_min_epu32(rest, alpha));
    const __m256i surfaceBits = _mm256_and_si256(_mm256_srli_epi32(word, 16), byte);
    const __m256i surface = _mm256_and_si256(surfaceBits, mask);
    // The masked surface value falls by twice the rest, stopping at 0, and bits outside the mask
    // are dropped.
    const __m256i newSurface = _mm256_and_si256(
        _mm256_sub_epi32(surfaceBits, _mm256_min_epu32(surface, _mm256_slli_epi32(rest, 1))), mask);
    const __m256i metal = _mm256_srli_epi32(word, 24);
    const __m256i newMetal = _mm256_sub_epi32(metal, _mm256_min_epu32(rest, metal));
    const __m256i bareColour = _mm256_or_si256(
        _mm256_and_si256(colour, _mm256_set1_epi32(0xFFFFFF)), _mm256_slli_epi32(newAlpha, 24));
    const __m256i bareWord =
        _mm256_or_si256(_mm256_slli_epi32(newSurface, 16), _mm256_slli_epi32(newMetal, 24));
    // Only the low 16 bits, the amount, change here; surface and metal stay.
    const __m256i thinner =
        _mm256_or_si256(_mm256_andnot_si256(_mm256_set1_epi32(0xFFFF), word), left);
    const __m256i outColour = ToolSelect8(bare, bareColour, colour);
    const __m256i outWord = ToolSelect8(bare, bareWord, ToolSelect8(takes, thinner, word));
    ToolStorePairs8(at, outColour, outWord);
  }
  return k;
}

}  // namespace

int32_t EraseCellsWide(const EraserQuad& e, PaintCell* cells, const float* uv, const float* b,
                       const int32_t* coverage, int32_t n) {
  if (n < 8 || !ToolLanesHaveAvx2()) return 0;
  return EraseEight(e, cells, uv, b, coverage, n);
}

#else

int32_t EraseCellsWide(const EraserQuad&, PaintCell*, const float*, const float*, const int32_t*,
                       int32_t) {
  // Zero cells done tells the caller to erase them all one by one.
  return 0;
}

#endif
