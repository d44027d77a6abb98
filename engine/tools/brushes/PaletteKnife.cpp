#include "engine/tools/brushes/PaletteKnife.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/detail/BrushShared.h"
#include "engine/tools/detail/DabStarts.h"
#include "engine/tools/detail/KnifeMixes.h"
#include "engine/tools/detail/KnifePickupLanes.h"
#include "engine/tools/detail/LoadSmoothing.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/gCStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The share of its paint's thickness a blade's dab lays.
constexpr float kBladeThickness = 0.99f;

constexpr ToolModifier kKnifePressure[] = {{kPropWeight, 1.0f},     {kPropSize, 0.0f},
                                           {kPropSmearCarry, 0.0f}, {kPropEdgeSoftness, 0.0f},
                                           {kPropBlobTravel, 0.0f}, {kPropBlurAmount, 0.0f}};
constexpr ToolModifier kKnifeWheel[] = {{kPropWeight, 0.0f},       {kPropSize, 0.0f},
                                        {kPropHeadAngle, 0.0f},    {kPropSmearCarry, 1.0f},
                                        {kPropEdgeSoftness, 0.0f}, {kPropBlobTravel, 0.0f},
                                        {kPropBlobSize, 0.0f},     {kPropBlobShape, 1.0f},
                                        {kPropBlobSoftness, 0.0f}, {kPropBlurAmount, 1.0f}};
constexpr ToolModifier kKnifeTwist[] = {{kPropHeadAngle, 1.0f}};

// The symmetry manager's settings changed: the blade edge's one-sided profile may flip.
constexpr uint32_t kMsgSymmetryFirst = 0xFF00116Au;
constexpr uint32_t kMsgSymmetryLast = 0xFF00116Cu;

int32_t Alpha(uint32_t colour) { return static_cast<int32_t>(colour >> 24); }

// A mirrored symmetry copy reverses the head's sides; radial copies are only turned.
bool MirroredCopy(uint32_t cloneIndex) {
  return cloneIndex % 2 == 1 && GetToolEngineHost()->SymmetryType() != kSymmetryRadial;
}

float ReadClamped(float value) { return ClampSetting(value, 0.0f, 1.0f); }

// An entry among neighbours of its own alpha: the mean of the sides' mean and the centre is
// (L + R + 2 C) / 4 on the 16-bit channels, which for bytes is (257 t) >> 10 with t = l + r + 2 c;
// the other fields are (l + 2 c + r) / 4 in 32 bits, the amount kept.
#if defined(__SSE2__)
static_assert(sizeof(PaintLoadEntry) == 16 && offsetof(PaintLoadEntry, amount) == 4 &&
              offsetof(PaintLoadEntry, reserve) == 6 && offsetof(PaintLoadEntry, value) == 8 &&
              offsetof(PaintLoadEntry, metallic) == 12);

__m128i EvenMean(__m128i l, __m128i c, __m128i r) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i t =
      _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(r, zero)),
                    _mm_slli_epi16(_mm_unpacklo_epi8(c, zero), 1));
  // 16448 = 257 x 64: the high half of the product is (257 t) >> 10; alpha 4 a gives a back.
  const __m128i colour = _mm_packus_epi16(_mm_mulhi_epu16(t, _mm_set1_epi16(16448)), zero);
  const __m128i sums = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(l, r), _mm_slli_epi32(c, 1)), 2);
  const __m128i reserve =
      _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_srli_epi32(l, 16), _mm_srli_epi32(r, 16)),
                                   _mm_slli_epi32(_mm_srli_epi32(c, 16), 1)),
                     2);
  const __m128i amountReserve =
      _mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(reserve, 16));
  const __m128i first = _mm_setr_epi32(-1, 0, 0, 0), second = _mm_setr_epi32(0, -1, 0, 0);
  const __m128i rest = _mm_setr_epi32(0, 0, -1, -1);
  return _mm_or_si128(
      _mm_or_si128(_mm_and_si128(colour, first), _mm_and_si128(amountReserve, second)),
      _mm_and_si128(sums, rest));
}
#endif

void SmoothEvenEntry(const PaintLoadEntry& left, const PaintLoadEntry& centre,
                     const PaintLoadEntry& right, PaintLoadEntry* out) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   EvenMean(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&left)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&centre)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&right))));
#else
  auto channel = [&](int shift) {
    const uint32_t t = ((left.colour >> shift) & 255u) + ((right.colour >> shift) & 255u) +
                       2u * ((centre.colour >> shift) & 255u);
    return (257u * t) >> 10;
  };
  out->colour = (centre.colour & 0xFF000000u) | channel(16) << 16 | channel(8) << 8 | channel(0);
  out->reserve =
      static_cast<uint16_t>((uint32_t{left.reserve} + 2u * centre.reserve + right.reserve) / 4u);
  out->value = (left.value + 2 * centre.value + right.value) / 4;
  out->metallic = (left.metallic + 2 * centre.metallic + right.metallic) / 4;
#endif
}

// x moved toward y by w/256, rounded on the magnitude: the cells' step for surface and metallic.
uint32_t TowardRounded(uint32_t x, uint32_t y, uint32_t w) {
  const int32_t diff = static_cast<int32_t>(y) - static_cast<int32_t>(x);
  const int32_t down = diff >> 31;
  const auto size = static_cast<uint32_t>((diff ^ down) - down);
  const auto step = static_cast<int32_t>((size * w + 127u) >> 8);
  return static_cast<uint32_t>(static_cast<int32_t>(x) + ((step ^ down) - down));
}

#if defined(__SSE2__)
__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// RoundHeld of two lanes: NaN, negatives and values past the i64 range give 0.
__m128d RoundHeld2(__m128d x, __m128d most) {
  const __m128d valid = _mm_and_pd(_mm_cmpge_pd(x, _mm_setzero_pd()),
                                   _mm_cmplt_pd(x, _mm_set1_pd(9223372036854775808.0)));
  const __m128d high = _mm_cmpge_pd(x, most);
  // Below most, which is below 2^16, the truncation is exact in 32 bits.
  const __m128d low = _mm_and_pd(x, _mm_andnot_pd(high, valid));
  const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(low));
  const __m128d up =
      _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(low, whole), _mm_set1_pd(0.5)), _mm_set1_pd(1.0));
  const __m128d rounded =
      _mm_or_pd(_mm_and_pd(high, most), _mm_andnot_pd(high, _mm_add_pd(whole, up)));
  return _mm_and_pd(rounded, valid);
}

// Four dabs' starts, a field a vector.
struct StartQuad {
  __m128i a, glo, ghi, amountA;
};

// What LayThicknessQuad leaves: the cells' amounts, the colour shares LayColour takes and
// which cells turn wet (those under paint thicker than 32).
struct LaidQuad {
  __m128i amounts, shares, wet;
};

// x y of lanes holding 16-bit values.
__m128i Product16(__m128i x, __m128i y) {
  return _mm_or_si128(_mm_mullo_epi16(x, y), _mm_slli_epi32(_mm_mulhi_epu16(x, y), 16));
}

// Round of four lanes, each inside the i32 range.
__m128i RoundLanes(__m128 x) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 negative = _mm_cmplt_ps(x, _mm_setzero_ps());
  return _mm_cvttps_epi32(_mm_add_ps(
      x, _mm_or_ps(_mm_and_ps(negative, _mm_set1_ps(-0.5f)), _mm_andnot_ps(negative, half))));
}

// The thickness steps of four blade dabs of a middle run whose paint is not empty and whose
// colour shares lie in 0..256, as LayDab takes them, thin paint's shares worked out again as
// LayDab works them; false for other dabs. `before` and `now` are the two strengths.
[[gnu::always_inline]] inline bool LayThicknessQuad(const PaintCell* cells, const int32_t* grain,
                                                    const float* s, const float* uv,
                                                    const int32_t* coverage, const StartQuad& start,
                                                    float before, float now, LaidQuad* laid) {
  const __m128i a = start.a, glo = start.glo, ghi = start.ghi, amountA = start.amountA;
  const __m128i cov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage));
  // Shares and thicknesses of the usual dabs; coverages and grain windows inside 2^24, so that
  // every sum stays in 32 bits and every conversion to floats is exact.
  const __m128i big = _mm_set1_epi32(1 << 24), negativeBig = _mm_set1_epi32(-(1 << 24));
  auto outside = [&](__m128i v) {
    return _mm_or_si128(_mm_cmpgt_epi32(v, big), _mm_cmplt_epi32(v, negativeBig));
  };
  const __m128i bad =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(a, _mm_setzero_si128()),
                                             _mm_cmpgt_epi32(a, _mm_set1_epi32(256))),
                                _mm_or_si128(_mm_cmplt_epi32(amountA, _mm_set1_epi32(1)),
                                             _mm_cmpgt_epi32(amountA, _mm_set1_epi32(65535)))),
                   _mm_or_si128(outside(cov), _mm_or_si128(outside(glo), outside(ghi))));
  if (_mm_movemask_epi8(bad) != 0) return false;
  // The cells' second words, amount in the low half and the wet bit at 16: two loads and a
  // shuffle rather than eight narrow reads.
  static_assert(sizeof(PaintCell) == 8 && offsetof(PaintCell, amount) == 4 &&
                offsetof(PaintCell, surface) == 6 && kPaintCellWet == 1);
  const __m128i rest = _mm_castps_si128(_mm_shuffle_ps(
      _mm_loadu_ps(reinterpret_cast<const float*>(cells)),
      _mm_loadu_ps(reinterpret_cast<const float*>(cells + 2)), _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i amount = _mm_and_si128(rest, _mm_set1_epi32(0xFFFF));
  const __m128i wetBit = _mm_set1_epi32(1 << 16);
  const __m128i wet = _mm_cmpeq_epi32(_mm_and_si128(rest, wetBit), wetBit);
  const __m128i gr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grain));
  const __m128i held =
      Select(_mm_cmplt_epi32(gr, glo), glo, Select(_mm_cmpgt_epi32(gr, ghi), ghi, gr));
  // A dry cell's grain rises by half its thickness, (256 x amount) >> 9.
  const __m128i g = _mm_add_epi32(held, _mm_andnot_si128(wet, _mm_srli_epi32(amount, 1)));
  // amountA x a is at most 65535 x 256, where the quotient by 1900 is (x 18084073) >> 35.
  const __m128i product = Product16(amountA, a);
  const __m128i by = _mm_set1_epi32(18084073);
  const __m128i q02 = _mm_srli_epi64(_mm_mul_epu32(product, by), 35);
  const __m128i q13 = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(product, 32), by), 35);
  __m128i t = _mm_add_epi32(_mm_sub_epi32(_mm_or_si128(q02, _mm_slli_epi64(q13, 32)), g), glo);
  t = _mm_and_si128(t, _mm_cmpgt_epi32(t, _mm_setzero_si128()));
  const __m128i top = _mm_set1_epi32(65535);
  t = Select(_mm_cmpgt_epi32(t, top), top, t);

  const __m128 u = _mm_shuffle_ps(_mm_loadu_ps(uv), _mm_loadu_ps(uv + 4), _MM_SHUFFLE(2, 0, 2, 0));
  __m128 st = _mm_add_ps(_mm_set1_ps(before), _mm_mul_ps(_mm_set1_ps(now - before), u));
  const __m128 over = _mm_cmpgt_ps(st, _mm_set1_ps(1.0f));
  st = _mm_or_ps(_mm_and_ps(over, _mm_set1_ps(1.0f)), _mm_andnot_ps(over, st));
  // The scrape of wet cells in doubles, the single dab's products in its order.
  const __m128 sv = _mm_loadu_ps(s);
  const __m128 af = _mm_cvtepi32_ps(a);
  const __m128 coverageF = _mm_cvtepi32_ps(cov);
  const __m128 amountF = _mm_cvtepi32_ps(amount);
  const __m128i mostI = _mm_and_si128(_mm_sub_epi32(amount, _mm_set1_epi32(5)),
                                      _mm_cmpgt_epi32(amount, _mm_set1_epi32(5)));
  const __m128 mostF = _mm_cvtepi32_ps(mostI);
  auto scrape = [&](bool high) {
    auto pick = [&](__m128 v) { return _mm_cvtps_pd(high ? _mm_movehl_ps(v, v) : v); };
    const __m128d sd = pick(st);
    __m128d x = _mm_mul_pd(sd, sd);
    x = _mm_mul_pd(x, pick(sv));
    x = _mm_mul_pd(x, pick(af));
    x = _mm_mul_pd(x, pick(coverageF));
    // x 256 / 2^24 of a wet cell: both steps exact, so one.
    x = _mm_mul_pd(x, _mm_set1_pd(1.0 / 65536.0));
    x = _mm_mul_pd(x, _mm_add_pd(pick(amountF), _mm_set1_pd(280.0)));
    return _mm_cvttpd_epi32(RoundHeld2(x, pick(mostF)));
  };
  const __m128i scraped = _mm_and_si128(wet, _mm_unpacklo_epi64(scrape(false), scrape(true)));
  const __m128i left = _mm_sub_epi32(amount, scraped);
  __m128i lay = _mm_sub_epi32(t, _mm_and_si128(wet, left));
  lay = _mm_and_si128(lay, _mm_cmpgt_epi32(lay, _mm_setzero_si128()));
  // lay x a is below 2^24: exact in floats.
  const __m128i added = _mm_srai_epi32(_mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(lay), af)), 8);
  __m128i out = _mm_add_epi32(left, added);
  out = Select(_mm_cmpgt_epi32(out, top), top, out);

  // Thin paint's share, from its place in the grain window, in LayDab's float steps.
  const __m128i thin = _mm_cmplt_epi32(amountA, _mm_set1_epi32(33));
  __m128i shares = a;
  if (_mm_movemask_epi8(thin) != 0) {
    const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(amountA), _mm_set1_ps(1.0f / 32.0f));
    const __m128 b =
        _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(256), a)), f), af);
    const __m128i rise = _mm_sub_epi32(Select(_mm_cmpgt_epi32(ghi, g), ghi, g), glo);
    const __m128i one = _mm_set1_epi32(1);
    const __m128 span = _mm_cvtepi32_ps(Select(_mm_cmpgt_epi32(rise, one), rise, one));
    const __m128 place = _mm_div_ps(_mm_cvtepi32_ps(_mm_sub_epi32(g, glo)), span);
    const __m128 x =
        _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(place, b), _mm_sub_ps(_mm_set1_ps(1.0f), f)),
                              _mm_mul_ps(b, f)),
                   af);
    const __m128 limit = _mm_set1_ps(2147483520.0f);
    const __m128 inside =
        _mm_and_ps(_mm_cmplt_ps(x, limit), _mm_cmpgt_ps(x, _mm_sub_ps(_mm_setzero_ps(), limit)));
    shares = Select(thin, _mm_srai_epi32(RoundLanes(x), 8), a);
    const __m128i usual = _mm_and_si128(
        _mm_castps_si128(inside), _mm_andnot_si128(_mm_cmplt_epi32(shares, _mm_setzero_si128()),
                                                   _mm_cmplt_epi32(shares, _mm_set1_epi32(257))));
    if (_mm_movemask_epi8(_mm_andnot_si128(usual, thin)) != 0) return false;
  }
  laid->amounts = out;
  laid->shares = shares;
  laid->wet = _mm_andnot_si128(thin, _mm_set1_epi32(-1));
  return true;
}

// LayThicknessQuad's amounts laid, the cells under thick paint left wet.
void StoreThickness(PaintCell* cells, const LaidQuad& laid) {
  alignas(16) int32_t amountOut[4], wetOut[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(amountOut), laid.amounts);
  _mm_store_si128(reinterpret_cast<__m128i*>(wetOut), laid.wet);
  for (int32_t k = 0; k < 4; ++k) {
    cells[k].amount = static_cast<uint16_t>(amountOut[k]);
    cells[k].surface = static_cast<uint8_t>(cells[k].surface | (wetOut[k] & kPaintCellWet));
  }
}

// What a middle run's quads read besides their lanes and batch.
struct QuadRun {
  const DabRun& run;
  const PaintCell* paint;
  const float* strength;
  float before, now;
};

// Where LayQuads stopped: at dab k, past the run's last quad (kQuadsDone) or at a quad it left
// to the caller: one whose starts leave the lanes (kQuadStarts), whose thickness does (its
// starts kept, kQuadThickness), or whose colours take another mix (its thickness laid and its
// shares kept, kQuadColours).
enum QuadStopKind { kQuadsDone, kQuadStarts, kQuadThickness, kQuadColours };
struct QuadStop {
  int32_t k;
  QuadStopKind kind;
  alignas(16) int32_t a[4], glo[4], ghi[4], amountA[4];
};

// A middle run's dabs four at a time from dab k on, each four's starts going from the lanes
// straight into their lay, never stored and read back.
template <typename Batch>
[[gnu::always_inline]] inline void LayQuads(const QuadRun& q, const paint::StartLanes& lanes,
                                            Batch* batch, QuadStop* stop) {
  const DabRun& run = q.run;
  const float* uv = run.alongAcross;
  int32_t k = stop->k;
  stop->kind = kQuadsDone;
  for (; lanes.narrow && k + 4 <= run.count; k += 4) {
    StartQuad start;
    if (!paint::FourStarts(lanes, q.paint + k, q.strength + k, uv + 2 * k, run.coverage + k,
                           &start.a, &start.glo, &start.ghi, &start.amountA)) {
      stop->kind = kQuadStarts;
      break;
    }
    LaidQuad laid;
    if (!LayThicknessQuad(run.cells + k, run.grain + k, q.strength + k, uv + 2 * k,
                          run.coverage + k, start, q.before, q.now, &laid)) {
      _mm_store_si128(reinterpret_cast<__m128i*>(stop->a), start.a);
      _mm_store_si128(reinterpret_cast<__m128i*>(stop->glo), start.glo);
      _mm_store_si128(reinterpret_cast<__m128i*>(stop->ghi), start.ghi);
      _mm_store_si128(reinterpret_cast<__m128i*>(stop->amountA), start.amountA);
      stop->kind = kQuadThickness;
      break;
    }
    if (batch->LayFour(run.cells + k, q.paint + k, laid)) continue;
    StoreThickness(run.cells + k, laid);
    _mm_store_si128(reinterpret_cast<__m128i*>(stop->a), laid.shares);
    stop->kind = kQuadColours;
    break;
  }
  stop->k = k;
}

#if defined(KV_KNIFE_WIDE)
// LayQuads in VEX encoding: the same lane steps, without the register copies that the
// two-operand forms need.
template <typename Batch>
[[gnu::target("avx2")]] void LayQuadsWide(const QuadRun& q, const paint::StartLanes& lanes,
                                          Batch* batch, QuadStop* stop) {
  LayQuads(q, lanes, batch, stop);
}
#endif
#endif

}  // namespace

// A run's colours laid on opaque paint, blended together once the run's dabs are worked out.
struct CPaletteKnifeNew::LayBatch {
  bool realBlending = false;
  int32_t count = 0;
  PaintCell* cells[kPaintTileSide];
  uint32_t under[kPaintTileSide + 3];
  uint32_t colour[kPaintTileSide + 3];

  // MixColourIntoPaintCell of an opaque cell but for its colour, which Finish sets.
  void Add(PaintCell* cell, uint32_t paint, uint32_t surface, uint32_t metallic) {
    const uint32_t w = ((paint >> 24) * 0x40807Fu) >> 22;
    cell->surface = static_cast<uint8_t>(
        (TowardRounded(cell->surface & kPaintSurfaceMask, surface & kPaintSurfaceMask, w) &
         kPaintSurfaceMask) |
        (cell->surface & kPaintCellWet));
    cell->metallic = static_cast<uint8_t>(TowardRounded(cell->metallic, metallic & 255u, w));
    cells[count] = cell;
    under[count] = cell->colour;
    colour[count++] = paint;
  }
#if defined(__SSE2__)
  // LayColour of four neighbouring cells after the thickness step `laid`, where each takes
  // the YCbCr blend (mixed at once where all four do, else left to Finish), keeps its colour
  // under paint of its own, or takes no colour: the cells written whole at once. False, with
  // nothing changed, where one takes another mix.
  [[gnu::always_inline]] bool LayFour(PaintCell* cell, const PaintCell* paint,
                                      const LaidQuad& laid) {
    static_assert(sizeof(PaintCell) == 8 && offsetof(PaintCell, surface) == 6);
    auto at = [](const void* q) { return _mm_loadu_si128(static_cast<const __m128i*>(q)); };
    // Cells to lanes: colour, then amount, surface and metallic.
    auto split = [](__m128i c01, __m128i c23, __m128i* colours, __m128i* rest) {
      const __m128i x = _mm_unpacklo_epi32(c01, c23), y = _mm_unpackhi_epi32(c01, c23);
      *colours = _mm_unpacklo_epi32(x, y);
      *rest = _mm_unpackhi_epi32(x, y);
    };
    __m128i under4, cellRest, paint4, paintRest;
    split(at(cell), at(cell + 2), &under4, &cellRest);
    split(at(paint), at(paint + 2), &paint4, &paintRest);
    const __m128i zero = _mm_setzero_si128(), byte = _mm_set1_epi32(255);
    const __m128i a = laid.shares;
    const __m128i alpha = Select(_mm_cmpgt_epi32(a, byte), byte, a);
    const __m128i colour4 =
        _mm_or_si128(_mm_and_si128(paint4, _mm_set1_epi32(0xFFFFFF)), _mm_slli_epi32(alpha, 24));
    // TakesYCbCrLerp and TakesSameOpaque of every lane.
    const __m128i none = _mm_cmpeq_epi32(a, zero);
    const __m128i partial = _mm_andnot_si128(_mm_or_si128(none, _mm_cmpeq_epi32(alpha, byte)),
                                             _mm_cmpeq_epi32(_mm_srli_epi32(under4, 24), byte));
    const __m128i same = _mm_cmpeq_epi32(
        _mm_and_si128(_mm_xor_si128(under4, colour4), _mm_set1_epi32(0xFFFFFF)), zero);
    const __m128i blends = realBlending ? zero : _mm_andnot_si128(same, partial);
    const __m128i keeps = _mm_and_si128(same, partial);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(blends, keeps), none)) != 0xFFFF) return false;
    const __m128i mask = _mm_set1_epi32(kPaintSurfaceMask);
    const __m128i wetBit = _mm_set1_epi32(kPaintCellWet);
    const __m128i surface = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(cellRest, 16), byte),
                                         _mm_and_si128(laid.wet, wetBit));
    const __m128i cellSurface = _mm_and_si128(surface, mask);
    const __m128i paintSurface = _mm_and_si128(_mm_srli_epi32(paintRest, 16), mask);
    const __m128i cellMetal = _mm_srli_epi32(cellRest, 24);
    const __m128i paintMetal = _mm_srli_epi32(paintRest, 24);
    // The blend's w = (alpha x 0x40807F) >> 22, the products in 64 bits.
    const __m128i m = _mm_set1_epi32(0x40807F);
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(alpha, m), 22);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(alpha, 32), m), 22);
    const __m128i w = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    // TowardRounded of values in 0..255 and w in 0..256: the product stays in 16 bits.
    auto toward = [&](__m128i x, __m128i y) {
      const __m128i diff = _mm_sub_epi32(y, x);
      const __m128i down = _mm_srai_epi32(diff, 31);
      const __m128i size = _mm_sub_epi32(_mm_xor_si128(diff, down), down);
      const __m128i step =
          _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(size, w), _mm_set1_epi32(127)), 8);
      return _mm_add_epi32(x, _mm_sub_epi32(_mm_xor_si128(step, down), down));
    };
    __m128i laidSurface = toward(cellSurface, paintSurface);
    __m128i metal = toward(cellMetal, paintMetal);
    if (_mm_movemask_epi8(keeps) != 0) {
      // LaySameOpaque: products of 16-bit words, sums below 2^25, whose quotient by 65535 is
      // (x + 1 + (x >> 16)) >> 16.
      const __m128i aB = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
      const __m128i wA = _mm_srli_epi32(
          Product16(_mm_sub_epi32(_mm_set1_epi32(0xFFFF), aB), _mm_set1_epi32(0xFFFF)), 16);
      auto kept = [&](__m128i x, __m128i y) {
        const __m128i sum = _mm_add_epi32(Product16(x, wA), Product16(aB, y));
        return _mm_srli_epi32(
            _mm_add_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1)), _mm_srli_epi32(sum, 16)), 16);
      };
      laidSurface = Select(keeps, kept(cellSurface, paintSurface), laidSurface);
      metal = Select(keeps, kept(cellMetal, paintMetal), metal);
    }
    laidSurface = Select(none, cellSurface, laidSurface);
    metal = Select(none, cellMetal, metal);
    const __m128i rest = _mm_or_si128(
        laid.amounts, _mm_or_si128(_mm_slli_epi32(_mm_or_si128(_mm_and_si128(laidSurface, mask),
                                                               _mm_and_si128(surface, wetBit)),
                                                  16),
                                   _mm_slli_epi32(_mm_and_si128(metal, byte), 24)));
    const auto blended = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(blends)));
    // Four blends fill the lanes: mixed here, the cells need no second visit.
    const __m128i laidColour =
        blended == 15 ? knifemix::lanes::LerpOpaque4(under4, colour4) : under4;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), _mm_unpacklo_epi32(laidColour, rest));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2), _mm_unpackhi_epi32(laidColour, rest));
    if (blended == 15) return true;
    alignas(16) uint32_t underOut[4], colourOut[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(underOut), under4);
    _mm_store_si128(reinterpret_cast<__m128i*>(colourOut), colour4);
    for (uint32_t left = blended; left != 0; left &= left - 1) {
      const int32_t k = __builtin_ctz(left);
      cells[count] = cell + k;
      under[count] = underOut[k];
      colour[count++] = colourOut[k];
    }
    return true;
  }
#endif
  void Finish() {
    if (count == 0) return;
    // Padded to whole lanes with copies of the first pair: a short tail would take the
    // cells' own mix one by one.
    const int32_t lanes = (count + 3) & ~3;
    for (int32_t k = count; k < lanes; ++k) {
      under[k] = under[0];
      colour[k] = colour[0];
    }
    uint32_t mixed[kPaintTileSide + 3];
    knifemix::LerpOpaqueMany(under, colour, mixed, lanes);
    for (int32_t k = 0; k < count; ++k) cells[k]->colour = mixed[k];
    count = 0;
  }
};

CPaletteKnifeNew::CPaletteKnifeNew()
#if defined(__SSE2__)
    : startLanes_(startRanges_, startRanges_ + 2, kBladeThickness)
#endif
{
  toolId_ = kToolPaletteKnife;
  weight_ = 0.5f;
  autoClean_ = 1;
}

CToolBase* CPaletteKnifeNew::Make() { return new CPaletteKnifeNew(); }

gCStatus CPaletteKnifeNew::ResetToDefaults() {
  mode_ = kSmudgeBlade;
  paintAmount_ = 0.0f;
  autoClean_ = 1;
  fixedHeadAngle_ = 0;
  headAngle_ = 0.0f;
  edgeSoftness_ = 1.0f;
  blobSize_ = 0.5f;
  blobShape_ = 0.0f;
  blobSoftness_ = 0.5f;
  blobTravel_ = 0.5f;
  return CSmudgeNew::ResetToDefaults();
}

gCStatus CPaletteKnifeNew::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kKnifePressure, 6);
  if (status == 0) status = SetModifierList(kModifiersWheel, kKnifeWheel, 10);
  if (status == 0) status = SetModifierList(kModifiersTwist, kKnifeTwist, 1);
  return status;
}

float CPaletteKnifeNew::Modulate(uint32_t list, uint32_t id, float v, float x) const {
  return v * paint::Factor(*this, list, id, x);
}

void CPaletteKnifeNew::ApplyModifiers() {
  sizeCopy_ = size_;
  const float p =
      paint::Clamp01((currentState_.head.pen.pressure + previousState_.head.pen.pressure) / 2.0f);
  previousStrength_ = strength_;
  strength_ = 1.0f;
  if (rebuildPending_ != 0) {
    SetUpHead();
    rebuildPending_ = 0;
  }
  strength_ = Modulate(kModifiersPressure, kPropWeight, 1.0f, p);
  switch (mode_) {
    case kSmudgeScatter:
      workingEdgeSoftness_ = Modulate(kModifiersPressure, kPropEdgeSoftness, edgeSoftness_, p);
      workingBlobSize_ = blobSize_;
      workingBlobShape_ = blobShape_;
      workingBlobSoftness_ = blobSoftness_;
      workingBlobTravel_ = Modulate(kModifiersPressure, kPropBlobTravel, blobTravel_, p);
      break;
    case kSmudgeBlur:
      workingBlurAmount_ = Modulate(kModifiersPressure, kPropBlurAmount, blurAmount_, p);
      break;
    case kSmudgeSmear:
      workingSmearCarry_ = Modulate(kModifiersPressure, kPropSmearCarry, smearCarry_, p);
      break;
    case kSmudgeBlade:
      if (sizeCopy_ != builtSize_ || builtMode_ != kSmudgeBlade) {
        builtMode_ = kSmudgeBlade;
        builtSize_ = sizeCopy_;
        BuildDomeRelease(60.0f);
      }
      break;
    default:
      break;
  }
  if (segmentCount_ == 0) previousStrength_ = strength_;
}

float CPaletteKnifeNew::GetMirroredValue() {
  float v = headAngle_;
  if (Blade()) {
    const float m = GetModifierAmount(kModifiersTwist, kPropHeadAngle);
    const float twist = currentState_.head.pen.twist;
    if (m > kNoModifier) v += m > 0.0f ? m * twist : 1.0f + m * twist;
    v = paint::Wrap01(v);
    if (segmentCount_ > 0) {
      if (std::fabs(v - smoothedAngle_) > 0.5f) v += smoothedAngle_ > v ? 1.0f : -1.0f;
      v = paint::Wrap01(smoothedAngle_ / 5.0f * 4.0f + v / 5.0f);
    }
    smoothedAngle_ = v;
  }
  return MirroredCopy(cloneIndex_) ? 1.0f - v : v;
}

float CPaletteKnifeNew::GetSizeForSample(const StrokeSample& sample) {
  if (!Blade()) return CSmudgeNew::GetSizeForSample(sample);
  return 4.0f + 116.0f * Modulate(kModifiersPressure, kPropSize, size_, sample.pen.pressure);
}

void CPaletteKnifeNew::BuildDomeRelease(float centre) {
  const float c = (sizeCopy_ < 1.0f ? sizeCopy_ : 1.0f) * 0.12f + 0.85f;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const float x = (static_cast<float>(k) - centre) / centre * 0.94f;
    const float q = 0.9025f - x * x;
    headProfile_[k][1] = 1.0f - 0.95f * q / ((1.0f / c - 2.0f) * (1.0f - q) + 1.0f);
  }
}

void CPaletteKnifeNew::SetUpHead() {
  if (mode_ == kSmudgeBladeEdge) {
    const bool mirrored = MirroredCopy(cloneIndex_);
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
      const float t = 0.008333334f * static_cast<float>(k);
      const float g = 0.95f * t * t, h = g * g;
      const int32_t j = mirrored ? kPaintLoadEntries - 1 - k : k;
      headProfile_[j][1] = 0.95f - g;
      headProfile_[j][0] = 0.95f * h / (1.0f - (1.0f - h) * 0.8888888f);
    }
    return;
  }
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const float x = (static_cast<float>(k) - 59.5f) / 59.5f * 0.94f;
    const float q = 0.9025f - x * x;
    headProfile_[k][0] = q / (1.0f - (1.0f - q) * 0.9361702f);
  }
  BuildDomeRelease(59.5f);
}

void CPaletteKnifeNew::ResetPaintLoad() {
  CColourValue value;
  const uint32_t c = PackColour(*GetPaintColour(&value));
  const uint32_t metal = static_cast<uint32_t>(paint::Round(GetColourValue() * 255.0f));
  const uint16_t amount = paint::SaturateU16(paint::Round(paintAmount_ * paintAmount_ * 10000.0f));
  for (PaintLoadEntry& e : currentState_.load) {
    brush::RefillLoadColour(&e, c, paintAmount_ > 0.0f, autoClean_, headDirty_);
    e.reserve = amount;
    e.amount = 0;
    e.value = 250;
    e.metallic = metal;
  }
}

// The blade's load mostly holds paint of one alpha after a pickup: such entries take their
// means without a division or a choice per field.
void CPaletteKnifeNew::UpdatePaintLoad() {
#if defined(__SSE2__)
  PaintLoadEntry* load = currentState_.load;
  auto oneAlpha = [&] {
    const uint32_t shared = load[0].colour >> 24;
    uint32_t uneven = shared == 0 ? 1u : 0u;
    for (int32_t k = 1; k < kPaintLoadEntries; ++k) uneven |= (load[k].colour >> 24) ^ shared;
    return uneven == 0;
  };
#if defined(KV_KNIFE_WIDE)
  const bool wide = knifemix::PickupEncodedWide();
  const bool even = wide ? knifewide::OneAlphaLoad(load) : oneAlpha();
  if (even && wide) {
    knifewide::SmoothEvenLoad(load);
    return;
  }
#else
  const bool even = oneAlpha();
#endif
  if (even) {
    // Each entry is written after its right side is read; its left side is kept from a step
    // back, unsmoothed.
    auto at = [&](int32_t k) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(load + k));
    };
    __m128i left = at(0), centre = left;
    for (int32_t k = 0; k < kPaintLoadEntries - 1; ++k) {
      const __m128i right = at(k + 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(load + k), EvenMean(left, centre, right));
      left = centre;
      centre = right;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(load + kPaintLoadEntries - 1),
                     EvenMean(left, centre, centre));
    return;
  }
#endif
  PaintLoadEntry before[kPaintLoadEntries];
  std::copy_n(currentState_.load, kPaintLoadEntries, before);
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const PaintLoadEntry& left = before[k > 0 ? k - 1 : 0];
    const PaintLoadEntry& centre = before[k];
    const PaintLoadEntry& right = before[k < kPaintLoadEntries - 1 ? k + 1 : k];
    PaintLoadEntry& out = currentState_.load[k];
    const uint32_t alpha = centre.colour >> 24;
    if (alpha == 0 || (left.colour >> 24) != alpha || (right.colour >> 24) != alpha) {
      loadsmooth::SmoothEntry(left, centre, right, &out);
      continue;
    }
    SmoothEvenEntry(left, centre, right, &out);
  }
}

// Called straight, so the dabs of a run need no dispatch each and can be laid in line. A
// middle quad's run samples its paint cell by cell, then works out the dabs' starts together.
void CPaletteKnifeNew::DabRow(const DabRun& run) {
  if (segmentPhase_ != kPhaseMiddle || run.count > kPaintTileSide) {
    for (int32_t k = 0; k < run.count; ++k)
      CPaletteKnifeNew::Dab(run.cells + k, run.grain[k], run.alongAcross + 2 * k, run.width[k],
                            run.coverage[k]);
    return;
  }
  const int32_t n = run.count;
  const float* uv = run.alongAcross;
  const int32_t* before = previousState_.grainRange;
  const int32_t* now = currentState_.grainRange;
  // Left as they are: the run's samples write every cell and strength.
  PaintCell paint[kPaintTileSide];
  float strength[kPaintTileSide];
  SampleRunLoads(run, paint, strength);
  LayBatch batch;
  batch.realBlending = GetRealBlending() != 0;
  int32_t k = 0;
#if defined(__SSE2__)
  const QuadRun quads{run, paint, strength, previousStrength_, strength_};
  // The starts' lanes shared by the dab's runs unless this run is laid on its own.
  const bool shared = before[0] == startRanges_[0] && before[1] == startRanges_[1] &&
                      now[0] == startRanges_[2] && now[1] == startRanges_[3];
  // In line: out of line, its call and the lanes' call cost a run more than the VEX form saves.
  auto layQuads = [&](const paint::StartLanes& lanes) __attribute__((always_inline)) {
    QuadStop stop;
    stop.k = 0;
    for (;;) {
#if defined(KV_KNIFE_WIDE)
      if (wideLay_)
        LayQuadsWide(quads, lanes, &batch, &stop);
      else
#endif
        LayQuads(quads, lanes, &batch, &stop);
      const int32_t at = stop.k;
      switch (stop.kind) {
        case kQuadsDone:
          return at;
        case kQuadStarts:
          for (int32_t j = at; j < at + 4; ++j)
            LayDab(run.cells + j, run.grain[j], paint[j], strength[j], uv[2 * j], run.coverage[j],
                   paint::DabStartOf(paint[j], strength[j], uv[2 * j], run.coverage[j], before, now,
                                     kBladeThickness),
                   &batch);
          break;
        case kQuadThickness:
          for (int32_t i = 0; i < 4; ++i)
            LayDab(run.cells + at + i, run.grain[at + i], paint[at + i], strength[at + i],
                   uv[2 * (at + i)], run.coverage[at + i],
                   {stop.a[i], stop.glo[i], stop.ghi[i], stop.amountA[i]}, &batch);
          break;
        case kQuadColours:
          for (int32_t i = 0; i < 4; ++i)
            LayColour(run.cells + at + i, paint[at + i], stop.a[i], &batch);
          break;
      }
      stop.k = at + 4;
    }
  };
  k = shared ? layQuads(startLanes_) : layQuads(paint::StartLanes(before, now, kBladeThickness));
#endif
  for (; k < n; ++k)
    LayDab(run.cells + k, run.grain[k], paint[k], strength[k], uv[2 * k], run.coverage[k],
           paint::DabStartOf(paint[k], strength[k], uv[2 * k], run.coverage[k], before, now,
                             kBladeThickness),
           &batch);
  batch.Finish();
}

gCStatus CPaletteKnifeNew::RunDabJobs(StrokeTarget* target, int32_t foldMode, FPoint fold) {
#if defined(__SSE2__)
  // Built here, before any band lays a run, so the bands only read them.
  const int32_t* before = previousState_.grainRange;
  const int32_t* now = currentState_.grainRange;
  startLanes_ = paint::StartLanes(before, now, kBladeThickness);
  startRanges_[0] = before[0], startRanges_[1] = before[1];
  startRanges_[2] = now[0], startRanges_[3] = now[1];
#endif
#if defined(KV_KNIFE_WIDE)
  wideLay_ = knifemix::PickupEncodedWide();
#endif
  return CToolBase::RunDabJobs(target, foldMode, fold);
}

void CPaletteKnifeNew::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
                           int32_t coverage) {
  const float u = alongAcross[0], v = alongAcross[1];
  float across = alternate_ != 0 ? 1.0f - v : v;
  if (segmentPhase_ == kPhaseTap)
    across = brush::TapAcross(&random_.a, travelDistance_, u, v, across);
  PaintCell paint{};
  float s = 0.0f;
  SamplePaintLoad(&paint, &s, u, across, width);

  if (segmentPhase_ != kPhaseMiddle) {
    const double travel = static_cast<double>(travelDistance_);
    const float fv = v * 20000.0f * width;
    float level = 0.0f, lo = 0.5f, hi = 0.73f;
    if (segmentPhase_ == kPhaseTap) {
      const float n =
          static_cast<float>(ValueNoise2D(
              &random_.a, paint::NoiseCoord(travel + paint::Round(u * (width * 0.8f + 40.0f))),
              paint::NoiseCoord(static_cast<double>(fv)))) /
          65535.0f;
      lo = (1.0f - paintAmount_) * 0.3f + 0.1f;
      hi = lo + 0.23f;
      level = n * lo + paint::Bump(3.5f, u - 0.5f) - 0.2f;
    } else {
      const float n = static_cast<float>(ValueNoise2D(
                          &random_.a, paint::NoiseCoord(travel + paint::Round(u * 40.0f)),
                          paint::NoiseCoord(static_cast<double>(fv)))) /
                      65535.0f;
      const bool opening = segmentPhase_ == kPhaseStart || segmentPhase_ == kPhaseCornerOpen;
      level = n * 0.5f * 0.95f + paint::Bump(3.5f, opening ? 1.0f - u : u);
    }
    if (level <= lo)
      s = 0.0f;
    else if (level < hi)
      s = s * (level - lo) / (hi - lo);
  }

  LayDab(cell, grain, paint, s, u, coverage,
         paint::DabStartOf(paint, s, u, coverage, previousState_.grainRange,
                           currentState_.grainRange, kBladeThickness));
}

void CPaletteKnifeNew::LayDab(PaintCell* cell, int32_t grain, const PaintCell& paint, float s,
                              float u, int32_t coverage, const paint::DabStart& start,
                              LayBatch* batch) {
  int32_t a = start.a;
  const int32_t wet = (cell->surface & kPaintCellWet) != 0 ? 256 : 0;
  const brush::GrainWindow gw{
      start.glo, start.ghi,
      grain < start.glo ? start.glo : (grain > start.ghi ? start.ghi : grain)};
  const int32_t g = gw.g + (((256 - wet) * cell->amount) >> 9);

  const int32_t amountA = start.amountA;
  int64_t t = int64_t{amountA} * a / 1900 - g + gw.lo;
  t = t < 0 ? 0 : (t > 65535 ? 65535 : t);

  float st = previousStrength_ + (strength_ - previousStrength_) * u;
  if (st > 1.0f) st = 1.0f;
  int64_t scraped = 0;
  if (wet != 0) {
    const double x = static_cast<double>(st) * st * s * a * coverage * wet / 16777216.0 *
                     (static_cast<double>(cell->amount) + 280.0);
    scraped = paint::RoundHeld(x, cell->amount > 5 ? cell->amount - 5 : 0);
  }
  int64_t amount = cell->amount - scraped;
  const int64_t lay = t - ((amount * wet) >> 8);
  // Paint laid on the thickest cells is held at the top rather than wrapped to a thin film.
  amount = paint::SaturateU16(amount + (((lay > 0 ? lay : 0) * a) >> 8));
  cell->amount = static_cast<uint16_t>(amount);

  if (amountA > 32) {
    cell->surface = static_cast<uint8_t>(cell->surface | kPaintCellWet);
  } else {
    const float f = static_cast<float>(amountA) / 32.0f;
    const float b = static_cast<float>(256 - a) * f + static_cast<float>(a);
    const int32_t top = gw.hi > g ? gw.hi : g;
    const float span = static_cast<float>(top - gw.lo > 1 ? top - gw.lo : 1);
    a = paint::Round((static_cast<float>(g - gw.lo) / span * b * (1.0f - f) + b * f) *
                     static_cast<float>(a)) >>
        8;
    if (amount == 0 && amountA == 0 && Alpha(cell->colour) != 0) {
      // An empty knife scrapes colour away.
      const int32_t weight = paint::Round(static_cast<float>(coverage) * s / 20.0f * st);
      cell->colour = paint::WithAlpha(
          cell->colour,
          static_cast<uint32_t>(paint::Lerp8(Alpha(cell->colour), Alpha(paint.colour), weight)));
    }
  }
  LayColour(cell, paint, a, batch);
}

void CPaletteKnifeNew::LayColour(PaintCell* cell, const PaintCell& paint, int32_t a,
                                 LayBatch* batch) {
  if (a == 0) return;
  const uint32_t colour = paint::WithAlpha(paint.colour, static_cast<uint32_t>(a));
  if (batch && knifemix::TakesYCbCrLerp(cell->colour, colour, batch->realBlending))
    batch->Add(cell, colour, paint.surface & kPaintSurfaceMask, paint.metallic);
  else if (knifemix::TakesSameOpaque(cell->colour, colour))
    knifemix::LaySameOpaque(cell, colour, paint.surface & kPaintSurfaceMask, paint.metallic);
  else
    MixColourIntoPaintCell(cell, colour, paint.surface & kPaintSurfaceMask, paint.metallic);
}

gCStatus CPaletteKnifeNew::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  return Blade() ? CToolBase::StepSegmentStart(target, dirty)
                 : CSmudgeNew::StepSegmentStart(target, dirty);
}

gCStatus CPaletteKnifeNew::StepSegment(StrokeTarget* target, IRect* dirty) {
  return Blade() ? CToolBase::StepSegment(target, dirty) : CSmudgeNew::StepSegment(target, dirty);
}

gCStatus CPaletteKnifeNew::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  return Blade() ? CToolBase::StepSegmentEnd(target, dirty)
                 : CSmudgeNew::StepSegment(target, dirty);
}

int64_t CPaletteKnifeNew::HandleToolMessage(uint32_t id, uint64_t, uint64_t, int32_t isSet) {
  if (id >= kMsgSymmetryFirst && id <= kMsgSymmetryLast && isSet != 0 && mode_ == kSmudgeBladeEdge)
    rebuildPending_ = 1;
  return 0;
}

gCStatus CPaletteKnifeNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  CToolProperty rows[16];
  int32_t n = 0;
  rows[n++] = {kPropKnifeMode, kPropertyImageChoice, 5, 50130, 50135};
  rows[n++] = {kPropWeight, kPropertySlider};
  if (Blade()) {
    rows[n++] = {kPropLoading, kPropertySlider};
    rows[n++] = {kPropAutoClean, kPropertyFlag};
    rows[n++] = {kPropFixedHeadAngle, kPropertyFlag};
    if (fixedHeadAngle_ != 0) rows[n++] = {kPropHeadAngle, kPropertySlider};
  } else if (mode_ == kSmudgeSmear) {
    rows[n++] = {kPropSmearCarry, kPropertySlider};
  } else if (mode_ == kSmudgeBlur) {
    rows[n++] = {kPropBlurAmount, kPropertySlider};
  } else {
    for (uint32_t id :
         {kPropEdgeSoftness, kPropBlobSize, kPropBlobShape, kPropBlobSoftness, kPropBlobTravel})
      rows[n++] = {id, kPropertySlider};
  }
  rows[n++] = {kPropSize, kPropertySize};
  return AppendToolProperties(list, rows, n);
}

gCStatus CPaletteKnifeNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropKnifeMode: {
      const int32_t m = paint::Round(value);
      mode_ = static_cast<uint32_t>(m < 0 ? 0 : (m > 4 ? 4 : m));
      if (!IsSilentClone()) {
        // The panels only listen; their answers change nothing here.
        (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this),
                          kPropKnifeMode);
        uint32_t flag = autoClean_ != 0 || mode_ >= kSmudgeSmear ? 1u : 0u;
        (void)ForwardToUI(kMsgAutoCleanChanged, reinterpret_cast<uintptr_t>(this),
                          reinterpret_cast<uintptr_t>(&flag));
      }
      break;
    }
    case kPropFixedHeadAngle:
      fixedHeadAngle_ = value != 0.0f ? 1u : 0u;
      if (!IsSilentClone())
        (void)ForwardToUI(kMsgPropertyListChanged, reinterpret_cast<uintptr_t>(this),
                          kPropFixedHeadAngle);  // the panel only listens
      break;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropLoading:
      paintAmount_ = value;
      break;
    case kPropBlurAmount:
      blurAmount_ = value;
      break;
    case kPropAutoClean:
      SetAutoClean(value != 0.0f ? 1u : 0u);
      break;
    case kPropHeadAngle:
      headAngle_ = value;
      break;
    case kPropEdgeSoftness:
      edgeSoftness_ = value;
      break;
    case kPropBlobSize:
      blobSize_ = value;
      break;
    case kPropBlobShape:
      blobShape_ = value;
      break;
    case kPropBlobSoftness:
      blobSoftness_ = value;
      break;
    case kPropBlobTravel:
      blobTravel_ = value;
      break;
    case kPropSmearCarry:
      smearCarry_ = value;
      break;
    case kPropSize:
      SetSize(value);
      return kStatusOk;
    default:
      break;
  }
  SetUpHead();
  return kStatusOk;
}

float CPaletteKnifeNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropKnifeMode:
      return static_cast<float>(mode_);
    case kPropWeight:
      return GetWeight();
    case kPropLoading:
      return paintAmount_;
    case kPropBlurAmount:
      return blurAmount_;
    case kPropAutoClean:
      return autoClean_ != 0 ? 1.0f : 0.0f;
    case kPropFixedHeadAngle:
      return fixedHeadAngle_ != 0 ? 1.0f : 0.0f;
    case kPropHeadAngle:
      return headAngle_;
    case kPropEdgeSoftness:
      return edgeSoftness_;
    case kPropBlobSize:
      return blobSize_;
    case kPropBlobShape:
      return blobShape_;
    case kPropBlobSoftness:
      return blobSoftness_;
    case kPropBlobTravel:
      return blobTravel_;
    case kPropSmearCarry:
      return smearCarry_;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

gCStatus CPaletteKnifeNew::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteInt32(static_cast<int32_t>(mode_));
  for (float v : {blurAmount_, smearCarry_, edgeSoftness_, blobSize_, blobShape_, blobSoftness_,
                  blobTravel_, paintAmount_})
    if (status == 0) status = stream->WriteFloat(v);
  if (status == 0) status = stream->WriteUInt32(autoClean_ != 0 ? 1u : 0u);
  if (status == 0) status = stream->WriteUInt32(fixedHeadAngle_ != 0 ? 1u : 0u);
  if (status == 0) status = stream->WriteFloat(headAngle_);
  return status;
}

gCStatus CPaletteKnifeNew::ReadOwnSettings(gCStream* stream, uint32_t length) {
  int32_t mode = 0;
  gCStatus status = stream->ReadInt32(&mode);
  if (status != 0) return status;
  mode_ = static_cast<uint32_t>(mode < 0 ? 1 : (mode > 4 ? 4 : mode));
  uint32_t read = 4;
  auto readFloat = [&](float* field) {
    float v = 0.0f;
    const gCStatus s = stream->ReadFloat(&v);
    if (s == 0) *field = ReadClamped(v);
    read += 4;
    return s;
  };
  auto readFlag = [&](uint32_t* field) {
    uint32_t v = 0;
    const gCStatus s = stream->ReadUInt32(&v);
    if (s == 0) *field = v != 0 ? 1u : 0u;
    read += 4;
    return s;
  };
  if (read < length && (status = readFloat(&blurAmount_)) != 0) return status;
  if (read < length && (status = readFloat(&smearCarry_)) != 0) return status;
  if (read < length) {
    for (float* field : {&edgeSoftness_, &blobSize_, &blobShape_, &blobSoftness_, &blobTravel_})
      if ((status = readFloat(field)) != 0) return status;
  }
  if (read < length) {
    if ((status = readFloat(&paintAmount_)) != 0) return status;
    if ((status = readFlag(&autoClean_)) != 0) return status;
    if ((status = readFlag(&fixedHeadAngle_)) != 0) return status;
    if ((status = readFloat(&headAngle_)) != 0) return status;
  }
  SetUpHead();
  return kStatusOk;
}
