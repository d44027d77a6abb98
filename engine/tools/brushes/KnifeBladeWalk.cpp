// The palette knife's blade: the cells of the places along its edge, read and interpolated in
// SSE2 steps, or a block of cells at a time in AVX2 lanes where the processor has it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cells/OneAlphaInterpolation.h"
#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/detail/KnifeMixes.h"
#include "engine/tools/detail/KnifePickupLanes.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(KV_KNIFE_WIDE)
#include <immintrin.h>
#endif

#if defined(__SSE2__)
namespace {

// What the blade's walk needs: the cells, their bounds, the canvas's size and the edge from
// (x, y) by (ex, ey), finite, on a canvas narrow enough for fractions in 32 bits.
struct BladeWalk {
  const CPaintCellMap* map;
  IRect bounds;
  int32_t width, height;
  double x, y, ex, ey;
  // Where the edge will likely lie a few dabs on, from how far it moved since the last, in
  // whole cells; 0, 0 where that says nothing.
  int32_t aheadX, aheadY;
  // Each place's step from (x, y), (ex, ey) k / n, x and y side by side.
  const double* steps;
};

// The places' steps along an edge of extent (ex, ey), as PlacesPlain would take them.
void EdgeSteps(double ex, double ey, double* out) {
  const __m128d span = _mm_set_pd(ey, ex), parts = _mm_set1_pd(kPaintLoadEntries);
  for (int32_t k = 0; k < kPaintLoadEntries; ++k)
    _mm_storeu_pd(out + 2 * k, _mm_div_pd(_mm_mul_pd(span, _mm_set1_pd(k)), parts));
}

// Every place's cell and fraction first, so that the walk's turns from block to block hang on
// no division; a place lies inside when 0 <= p < limit, a whole-number limit bounding the
// truncation too.
void PlacesPlain(const BladeWalk& w, bool* onCanvas, int32_t* wholes, int32_t* steps) {
  const __m128d origin = _mm_set_pd(w.y, w.x), zero = _mm_setzero_pd();
  const __m128d limit = _mm_set_pd(w.height - 1, w.width - 1), fraction = _mm_set1_pd(256.0);
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    // e1 + (e2 - e1) k / n in the order the tool base takes it, x and y side by side.
    const __m128d p = _mm_add_pd(origin, _mm_loadu_pd(w.steps + 2 * k));
    onCanvas[k] = _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(p, zero), _mm_cmplt_pd(p, limit))) == 3;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(wholes + 2 * k), _mm_cvttpd_epi32(p));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(steps + 2 * k),
                     _mm_cvttpd_epi32(_mm_mul_pd(p, fraction)));
  }
}

// The places' cells from `wholes` and fractions from `steps`, x and y side by side.
[[gnu::always_inline]] inline void WalkBlade(const BladeWalk& w, const int32_t* wholes,
                                             const int32_t* steps, PaintCell* sampled,
                                             const bool* onCanvas) {
  auto read = [&](int32_t x, int32_t y) {
    if (x < w.bounds.left || y < w.bounds.top || x >= w.bounds.right || y >= w.bounds.bottom)
      return PaintCell{};
    const PaintCell* cell = w.map->PeekCell(x, y);
    return cell ? *cell : PaintCell{};
  };
  cellinterp::OneAlphaBlock block;
  int32_t blockX = INT32_MIN, blockY = INT32_MIN;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if (!onCanvas[k]) {
      sampled[k] = PaintCell{};
      continue;
    }
    const int32_t x = wholes[2 * k], y = wholes[2 * k + 1];
    const auto fx = static_cast<uint32_t>(steps[2 * k]) & 255u;
    const auto fy = static_cast<uint32_t>(steps[2 * k + 1]) & 255u;
    if (x != blockX || y != blockY) {
      blockX = x, blockY = y;
      const bool oneTile = (x & kPaintTileMask) != kPaintTileMask &&
                           (y & kPaintTileMask) != kPaintTileMask && x >= w.bounds.left &&
                           y >= w.bounds.top && x + 1 < w.bounds.right && y + 1 < w.bounds.bottom;
      PaintCell c[4];
      if (oneTile) {
        const PaintCell* cell = w.map->PeekCell(x, y);
        if (cell) {
          c[0] = cell[0], c[1] = cell[1];
          c[2] = cell[kPaintTileSide], c[3] = cell[kPaintTileSide + 1];
        } else {
          c[0] = c[1] = c[2] = c[3] = PaintCell{};
        }
      } else {
        c[0] = read(x, y), c[1] = read(x + 1, y);
        c[2] = read(x, y + 1), c[3] = read(x + 1, y + 1);
      }
      block.Set(c[0], c[1], c[2], c[3]);
    }
    block.At(&sampled[k], fx, fy);
  }
}

void WalkBladePlain(const BladeWalk& w, PaintCell* sampled, bool* onCanvas) {
  alignas(16) int32_t wholes[2 * kPaintLoadEntries], steps[2 * kPaintLoadEntries];
  PlacesPlain(w, onCanvas, wholes, steps);
  WalkBlade(w, wholes, steps, sampled, onCanvas);
}

#if defined(KV_KNIFE_WIDE)
// Places k and k + 1 of the edge, and which of their coordinates lie inside 0..limit.
[[gnu::always_inline, gnu::target("avx2")]] inline int PlacesInside(const BladeWalk& w,
                                                                    __m256d origin, __m256d limit,
                                                                    int32_t k, __m256d* p) {
  *p = _mm256_add_pd(origin, _mm256_loadu_pd(w.steps + 2 * k));
  return _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(*p, _mm256_setzero_pd(), _CMP_GE_OQ),
                                          _mm256_cmp_pd(*p, limit, _CMP_LT_OQ)));
}

// Two places a step in 256-bit lanes, each half PlacesPlain's step for one place.
[[gnu::target("avx2")]] bool PlacesWide(const BladeWalk& w, bool* onCanvas, int32_t* wholes,
                                        int32_t* steps) {
  const __m256d origin = _mm256_setr_pd(w.x, w.y, w.x, w.y);
  const __m256d limit = _mm256_setr_pd(w.width - 1, w.height - 1, w.width - 1, w.height - 1);
  const __m256d fraction = _mm256_set1_pd(256.0);
  int all = 15;
  for (int32_t k = 0; k < kPaintLoadEntries; k += 2) {
    __m256d p;
    all &= PlacesInside(w, origin, limit, k, &p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wholes + 2 * k), _mm256_cvttpd_epi32(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(steps + 2 * k),
                     _mm256_cvttpd_epi32(_mm256_mul_pd(p, fraction)));
  }
  // The usual edge lies wholly on the canvas: each place's answer only where one is off.
  if (all == 15) {
    std::fill_n(onCanvas, kPaintLoadEntries, true);
    return true;
  }
  for (int32_t k = 0; k < kPaintLoadEntries; k += 2) {
    __m256d p;
    const int in = PlacesInside(w, origin, limit, k, &p);
    onCanvas[k] = (in & 3) == 3;
    onCanvas[k + 1] = (in & 12) == 12;
  }
  return false;
}

// The distinct 2 x 2 blocks under the places, in the walk's order from 1, and each place's
// block; block 0 is empty, for places off the canvas. Answers how many blocks there are, and
// whether no place lies off the canvas.
int32_t BlocksOfPlaces(const int32_t* wholes, const bool* onCanvas, int32_t* blockX,
                       int32_t* blockY, int32_t* blockOf, bool* allOnCanvas) {
  *allOnCanvas = true;
  int32_t n = 0, lastX = INT32_MIN, lastY = INT32_MIN;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if (!onCanvas[k]) {
      blockOf[k] = 0;
      *allOnCanvas = false;
      continue;
    }
    const int32_t x = wholes[2 * k], y = wholes[2 * k + 1];
    if (x != lastX || y != lastY) {
      ++n;
      blockX[n] = lastX = x;
      blockY[n] = lastY = y;
    }
    blockOf[k] = n;
  }
  return n;
}

// BlocksOfPlaces where every place lies on the canvas, four places a step: a place starts a
// block where its cell is not the one before it, both coordinates compared as one word.
// `wholes` has a place before the first, whose cell no place on the canvas has.
[[gnu::target("avx2")]] int32_t BlocksOfPlacesOn(const int32_t* wholes, int32_t* blockX,
                                                 int32_t* blockY, int32_t* blockOf) {
  // The blocks started at or before each of four places, by which of them start one.
  static constexpr int32_t kBefore[16][4] = {
      {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 1, 1}, {1, 2, 2, 2}, {0, 0, 1, 1}, {1, 1, 2, 2},
      {0, 1, 2, 2}, {1, 2, 3, 3}, {0, 0, 0, 1}, {1, 1, 1, 2}, {0, 1, 1, 2}, {1, 2, 2, 3},
      {0, 0, 1, 2}, {1, 1, 2, 3}, {0, 1, 2, 3}, {1, 2, 3, 4}};
  int32_t n = 0;
  for (int32_t k = 0; k < kPaintLoadEntries; k += 4) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wholes + 2 * k));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wholes + 2 * k - 2));
    const auto same = static_cast<uint32_t>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(at, before))));
    const uint32_t starts = ~same & 15u;
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(blockOf + k),
        _mm_add_epi32(_mm_set1_epi32(n),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBefore[starts]))));
    for (uint32_t left = starts; left != 0; left &= left - 1) {
      const int32_t i = k + __builtin_ctz(left);
      ++n;
      blockX[n] = wholes[2 * i];
      blockY[n] = wholes[2 * i + 1];
    }
  }
  return n;
}

// Blocks 1..n read whole, none waiting on another, so that the misses of cells the stroke has
// not reached overlap; oneAlpha[b] says whether block b's four alphas are alike and not 0.
// Answers whether every block's are.
[[gnu::target("avx2")]] bool ReadBlocks(const BladeWalk& w, const int32_t* blockX,
                                        const int32_t* blockY, int32_t n, __m256i* blocks,
                                        bool* oneAlpha) {
  auto read = [&](int32_t x, int32_t y) {
    if (x < w.bounds.left || y < w.bounds.top || x >= w.bounds.right || y >= w.bounds.bottom)
      return PaintCell{};
    const PaintCell* cell = w.map->PeekCell(x, y);
    return cell ? *cell : PaintCell{};
  };
  blocks[0] = _mm256_setzero_si256();
  oneAlpha[0] = false;
  bool all = true;
  for (int32_t b = 1; b <= n; ++b) {
    const int32_t x = blockX[b], y = blockY[b];
    const bool oneTile = (x & kPaintTileMask) != kPaintTileMask &&
                         (y & kPaintTileMask) != kPaintTileMask && x >= w.bounds.left &&
                         y >= w.bounds.top && x + 1 < w.bounds.right && y + 1 < w.bounds.bottom;
    __m256i block = _mm256_setzero_si256();
    if (oneTile) {
      if (const PaintCell* cell = w.map->PeekCell(x, y))
        block = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cell))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + kPaintTileSide)), 1);
    } else {
      alignas(32) PaintCell c[4] = {read(x, y), read(x + 1, y), read(x, y + 1), read(x + 1, y + 1)};
      block = _mm256_load_si256(reinterpret_cast<const __m256i*>(c));
    }
    blocks[b] = block;
    // The cells a few dabs on are most often ones the stroke has not yet touched: asked of
    // memory now, they have arrived when the edge gets there.
    const int32_t nextX = x + w.aheadX, nextY = y + w.aheadY;
    if ((w.aheadX | w.aheadY) != 0 && nextX >= w.bounds.left && nextY >= w.bounds.top &&
        nextX < w.bounds.right && nextY < w.bounds.bottom) {
      if (const PaintCell* cell = w.map->PeekCell(nextX, nextY)) {
        __builtin_prefetch(cell);
        if ((nextY & kPaintTileMask) != kPaintTileMask) __builtin_prefetch(cell + kPaintTileSide);
      }
    }
    const __m256i alphas = _mm256_srli_epi64(_mm256_slli_epi64(block, 32), 56);
    const __m256i first = _mm256_permute4x64_epi64(alphas, 0);
    oneAlpha[b] = _mm256_movemask_epi8(_mm256_cmpeq_epi64(alphas, first)) == -1 &&
                  _mm256_extract_epi8(alphas, 0) != 0;
    all = all && oneAlpha[b];
  }
  return all;
}

#define KV_BLADE_WIDE [[gnu::always_inline, gnu::target("avx2")]] inline

// p moved toward q by f/256 in 16-bit lanes, rounded on the magnitude: OneAlphaBlock's step.
// p, q and f in 0..255: the step takes the difference's sign, and 0 where there is none,
// whose rounded step is 0 too.
KV_BLADE_WIDE __m256i Toward16(__m256i p, __m256i q, __m256i f) {
  const __m256i diff = _mm256_sub_epi16(q, p);
  const __m256i m = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_abs_epi16(diff), f), _mm256_set1_epi16(127)), 8);
  return _mm256_add_epi16(p, _mm256_sign_epi16(m, diff));
}

KV_BLADE_WIDE __m256i Bilinear16(__m256i c0, __m256i c1, __m256i c2, __m256i c3, __m256i fx,
                                 __m256i fy) {
  return Toward16(Toward16(c0, c1, fx), Toward16(c2, c3, fx), fy);
}

// Surface value (its wet bit left out) in the low half of a lane, metallic in the high.
KV_BLADE_WIDE __m256i SurfaceAndMetal(__m256i rest) {
  return _mm256_or_si256(
      _mm256_and_si256(_mm256_srli_epi32(rest, 16), _mm256_set1_epi32(kPaintSurfaceMask)),
      _mm256_and_si256(_mm256_srli_epi32(rest, 8), _mm256_set1_epi32(0xFF0000)));
}

// p + ((q - p) f >> 8) in 32 bits, floored as the amount's steps are.
KV_BLADE_WIDE __m256i FlooredStep(__m256i p, __m256i q, __m256i f) {
  return _mm256_add_epi32(p, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(q, p), f), 8));
}

KV_BLADE_WIDE __m256i Amount(__m256i rest) {
  return _mm256_and_si256(rest, _mm256_set1_epi32(0xFFFF));
}

// All ones where the cell is wet.
KV_BLADE_WIDE __m256i WetLanes(__m256i rest) {
  return _mm256_srai_epi32(_mm256_slli_epi32(rest, 15), 31);
}

// OneAlphaBlock::At of eight places at once, one 32-bit lane a place: the blocks turned so that
// each corner's colours and other fields fill a register, bytes stepped two channels to a lane.
[[gnu::target("avx2")]] void EightPlacesAt(const __m256i* blocks, const int32_t* blockOf,
                                           const int32_t* steps, PaintCell* out) {
  __m256i t[8], u[8], c[8];
  for (int32_t i = 0; i < 8; i += 2) {
    const __m256i r0 = blocks[blockOf[i]], r1 = blocks[blockOf[i + 1]];
    t[i] = _mm256_unpacklo_epi32(r0, r1);
    t[i + 1] = _mm256_unpackhi_epi32(r0, r1);
  }
  for (int32_t i = 0; i < 8; i += 4) {
    u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  // c[2 j] the colours of corner j, c[2 j + 1] its amount, surface and metallic.
  for (int32_t i = 0; i < 4; ++i) {
    c[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
    c[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
  }
  // The places' fractions: steps hold x and y side by side, stored two places at a time, so
  // read in those sixteen bytes, which the stores can hand on straight.
  auto pairs = [&](int32_t i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(steps) + i);
  };
  const __m256 near =
      _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(pairs(0)), pairs(2), 1));
  const __m256 far =
      _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(pairs(1)), pairs(3), 1));
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i fx =
      _mm256_and_si256(_mm256_castps_si256(_mm256_shuffle_ps(near, far, 0x88)), byte);
  const __m256i fy =
      _mm256_and_si256(_mm256_castps_si256(_mm256_shuffle_ps(near, far, 0xDD)), byte);
  // The fractions in both 16-bit halves of a place's lane, then in the four of its colour.
  const __m256i wx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
  const __m256i wy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
  const __m256i wxLo = _mm256_unpacklo_epi32(wx, wx), wxHi = _mm256_unpackhi_epi32(wx, wx);
  const __m256i wyLo = _mm256_unpacklo_epi32(wy, wy), wyHi = _mm256_unpackhi_epi32(wy, wy);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo =
      Bilinear16(_mm256_unpacklo_epi8(c[0], zero), _mm256_unpacklo_epi8(c[2], zero),
                 _mm256_unpacklo_epi8(c[4], zero), _mm256_unpacklo_epi8(c[6], zero), wxLo, wyLo);
  const __m256i hi =
      Bilinear16(_mm256_unpackhi_epi8(c[0], zero), _mm256_unpackhi_epi8(c[2], zero),
                 _mm256_unpackhi_epi8(c[4], zero), _mm256_unpackhi_epi8(c[6], zero), wxHi, wyHi);
  const __m256i colour = _mm256_packus_epi16(lo, hi);
  const __m256i sm = Bilinear16(SurfaceAndMetal(c[1]), SurfaceAndMetal(c[3]), SurfaceAndMetal(c[5]),
                                SurfaceAndMetal(c[7]), wx, wy);
  const __m256i a0 = FlooredStep(Amount(c[1]), Amount(c[3]), fx);
  const __m256i a1 = FlooredStep(Amount(c[5]), Amount(c[7]), fx);
  const __m256i amount = Amount(FlooredStep(a0, a1, fy));
  // The wet vote; all four wet or dry gives 255 x 255 or 0, so it needs no case of its own.
  const __m256i restX = _mm256_sub_epi32(byte, fx), restY = _mm256_sub_epi32(byte, fy);
  const __m256i upper = _mm256_add_epi32(_mm256_and_si256(WetLanes(c[1]), restX),
                                         _mm256_and_si256(WetLanes(c[3]), fx));
  const __m256i lower = _mm256_add_epi32(_mm256_and_si256(WetLanes(c[5]), restX),
                                         _mm256_and_si256(WetLanes(c[7]), fx));
  // Each product below 2^16 in a lane whose high half is 0.
  const __m256i vote =
      _mm256_add_epi32(_mm256_mullo_epi16(upper, restY), _mm256_mullo_epi16(lower, fy));
  const __m256i wetBit =
      _mm256_and_si256(_mm256_cmpgt_epi32(vote, _mm256_set1_epi32(32768)), _mm256_set1_epi32(1));
  const __m256i surface = _mm256_or_si256(_mm256_and_si256(sm, _mm256_set1_epi32(0xFE)), wetBit);
  const __m256i rest = _mm256_or_si256(_mm256_or_si256(amount, _mm256_slli_epi32(surface, 16)),
                                       _mm256_slli_epi32(_mm256_srli_epi32(sm, 16), 24));
  const __m256i cellsLo = _mm256_unpacklo_epi32(colour, rest);
  const __m256i cellsHi = _mm256_unpackhi_epi32(colour, rest);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute2x128_si256(cellsLo, cellsHi, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4),
                      _mm256_permute2x128_si256(cellsLo, cellsHi, 0x31));
}

// The places' blocks first, then every place's interpolation eight at a time; the places on
// blocks of mixed alphas, or off the canvas, are redone one by one after.
[[gnu::target("avx2")]] void WalkBladeWide(const BladeWalk& w, PaintCell* sampled, bool* onCanvas) {
  // Before the places' cells, one that none of them has.
  alignas(16) int32_t cells[2 + 2 * kPaintLoadEntries];
  alignas(16) int32_t steps[2 * kPaintLoadEntries];
  int32_t* wholes = cells + 2;
  cells[0] = cells[1] = INT32_MIN;
  bool allOnCanvas = PlacesWide(w, onCanvas, wholes, steps);
  int32_t blockX[kPaintLoadEntries + 1], blockY[kPaintLoadEntries + 1];
  int32_t blockOf[kPaintLoadEntries];
  const int32_t n = allOnCanvas
                        ? BlocksOfPlacesOn(wholes, blockX, blockY, blockOf)
                        : BlocksOfPlaces(wholes, onCanvas, blockX, blockY, blockOf, &allOnCanvas);
  alignas(32) __m256i blocks[kPaintLoadEntries + 1];
  bool oneAlpha[kPaintLoadEntries + 1];
  const bool oneAlphaEverywhere = ReadBlocks(w, blockX, blockY, n, blocks, oneAlpha);
  for (int32_t p = 0; p < kPaintLoadEntries; p += 8)
    EightPlacesAt(blocks, blockOf + p, steps + 2 * p, sampled + p);
  // The usual edge, over paint of one alpha and on the canvas, leaves none to redo.
  if (oneAlphaEverywhere && allOnCanvas) return;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if (oneAlpha[blockOf[k]]) continue;
    if (!onCanvas[k]) {
      sampled[k] = PaintCell{};
      continue;
    }
    alignas(32) PaintCell c[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(c), blocks[blockOf[k]]);
    SamplePaintCellsBilinear(&sampled[k], c[0], c[1], c[2], c[3],
                             static_cast<uint32_t>(steps[2 * k]) & 255u,
                             static_cast<uint32_t>(steps[2 * k + 1]) & 255u);
  }
}
#undef KV_BLADE_WIDE
#endif

}  // namespace
#endif

bool CPaletteKnifeNew::SampleBladePlaces(StrokeTarget* target, PaintCell* sampled, bool* onCanvas) {
#if defined(__SSE2__)
  const FPoint e1{currentState_.corners[0], currentState_.corners[1]};
  const double ex = static_cast<double>(currentState_.corners[2]) - e1.x;
  const double ey = static_cast<double>(currentState_.corners[3]) - e1.y;
  const CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  const IRect bounds = map ? map->GetBounds() : IRect{};
  const int32_t width = canvas_ ? canvas_->GetWidth() : bounds.right;
  const int32_t height = canvas_ ? canvas_->GetHeight() : bounds.bottom;
  // Places are worked out two coordinates at a time and truncated without saturation: an edge
  // not finite, a canvas too wide for fractions in 32 bits or a selection, which may weigh
  // each place, takes the tool base's walk.
  constexpr int32_t kFarthest = 1 << 22;
  if (!map || target->selection || !std::isfinite(e1.x) || !std::isfinite(e1.y) ||
      !std::isfinite(ex) || !std::isfinite(ey) || width > kFarthest || height > kFarthest) {
    std::fill_n(sampled, kPaintLoadEntries, PaintCell{});
    return SamplePickupPlaces(target, sampled, onCanvas);
  }
  if (std::sqrt(ex * ex + ey * ey) - 1.0 < 0.001) return false;
  // A dab's edge mostly keeps the last one's extent: its steps, a division each, are kept.
  if (std::memcmp(edgeExtent_, &ex, sizeof ex) != 0 ||
      std::memcmp(edgeExtent_ + 1, &ey, sizeof ey) != 0) {
    EdgeSteps(ex, ey, edgeSteps_);
    edgeExtent_[0] = ex, edgeExtent_[1] = ey;
  }
  BladeWalk walk{map, bounds, width, height, e1.x, e1.y, ex, ey, 0, 0, edgeSteps_};
  const double movedX = e1.x - static_cast<double>(previousState_.corners[0]);
  const double movedY = e1.y - static_cast<double>(previousState_.corners[1]);
  // Two dabs on; a stroke's first edge, or a jump, says nothing of the next.
  if (std::fabs(movedX) < 32.0 && std::fabs(movedY) < 32.0) {
    walk.aheadX = static_cast<int32_t>(2.0 * movedX);
    walk.aheadY = static_cast<int32_t>(2.0 * movedY);
  }
#if defined(KV_KNIFE_WIDE)
  if (knifemix::PickupEncodedWide())
    WalkBladeWide(walk, sampled, onCanvas);
  else
#endif
    WalkBladePlain(walk, sampled, onCanvas);
  return true;
#else
  std::fill_n(sampled, kPaintLoadEntries, PaintCell{});
  return SamplePickupPlaces(target, sampled, onCanvas);
#endif
}
