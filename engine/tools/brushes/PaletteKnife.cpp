/*
 * Lays, scrapes and smears paint with a blade that carries a load of paint along its edge; modes
 * other than the blade ones run the segment steps of CSmudgeNew. ApplyModifiers sets the strengths
 * that a segment's dabs ramp between, and RunDabJobs prepares the lanes its bands read. DabRow
 * takes a middle run through sampling, dab starts, thickness and colour, while other phases go
 * cell by cell through Dab; both share LayDab and LayColour. Colours that need the costly blend
 * wait in a LayBatch until Finish. The SSE2 and AVX2 forms repeat the scalar arithmetic, so a
 * change to one must be made in the others.
 */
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
#include "engine/tools/detail/KnifeEightLay.h"
#include "engine/tools/detail/KnifeEvenEntry.h"
#include "engine/tools/detail/KnifeMixes.h"
#include "engine/tools/detail/KnifePickupLanes.h"
#include "engine/tools/detail/KnifeQuadLay.h"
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

// InstallModifiers passes the lengths of these tables as plain numbers (6, 10 and 1), so adding or
// removing a row means changing the count there too.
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

int32_t PaletteKnifeAlpha(uint32_t colour) { return static_cast<int32_t>(colour >> 24); }

// A mirrored symmetry copy reverses the head's sides; radial copies are only turned.
bool MirroredCopy(uint32_t cloneIndex) {
  // Copies with an odd index are the mirrored ones, except under radial symmetry, where no copy
  // counts as mirrored.
  return cloneIndex % 2 == 1 && GetToolEngineHost()->SymmetryType() != kSymmetryRadial;
}

}  // namespace

// A run's colours laid on opaque paint, blended together once the run's dabs are worked out.
struct CPaletteKnifeNew::LayBatch {
  // With real blending on, no colour takes the batched blend, so the batch stays empty and each
  // cell is mixed on its own.
  bool realBlending = false;
  int32_t count = 0;
  PaintCell* cells[kPaintTileSide];
  // Three spare entries let Finish round the count up to a multiple of four: 5 colours are mixed
  // as 8. The cells array needs none, since padding is never written back.
  uint32_t under[kPaintTileSide + 3];
  uint32_t colour[kPaintTileSide + 3];

  // MixColourIntoPaintCell of an opaque cell but for its colour, which Finish sets.
  void Add(PaintCell* cell, uint32_t paint, uint32_t surface, uint32_t metallic) {
    // Turns an alpha of 0..255 into a weight of 0..256 without a division: 0 gives 0, 128 gives
    // 129 and 255 gives 256, so full alpha reaches the paint's value exactly. The largest product
    // is just above 2^30 and fits 32 bits.
    const uint32_t w = ((paint >> 24) * 0x40807Fu) >> 22;
    // Only the bits under the surface mask move towards the paint. The wet bit is carried over
    // from the cell, where LayDab may have just set it.
    cell->surface = static_cast<uint8_t>(
        (TowardRounded(cell->surface & kPaintSurfaceMask, surface & kPaintSurfaceMask, w) &
         kPaintSurfaceMask) |
        (cell->surface & kPaintCellWet));
    cell->metallic = static_cast<uint8_t>(TowardRounded(cell->metallic, metallic & 255u, w));
    // The colour under the paint is copied now and the blend written back later. That works
    // because the cells of a run are distinct, so no later dab of the run reads a colour still
    // waiting here.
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
    // The lanes read a cell as two 32-bit words: colour, then amount in the low half with surface
    // at bit 16 and metallic at bit 24. Changing the layout of PaintCell breaks every shift below.
    static_assert(sizeof(PaintCell) == 8 && offsetof(PaintCell, surface) == 6);
    auto at = [](const void* q) { return _mm_loadu_si128(static_cast<const __m128i*>(q)); };
    // Cells to lanes: colour, then amount, surface and metallic.
    auto split = [](__m128i c01, __m128i c23, __m128i* colours, __m128i* rest) {
      // Two rounds of unpacking turn colour and rest pairs into four colours and four rests, with
      // lane k holding cell k. The stores at the end undo this with one round.
      const __m128i x = _mm_unpacklo_epi32(c01, c23), y = _mm_unpackhi_epi32(c01, c23);
      *colours = _mm_unpacklo_epi32(x, y);
      *rest = _mm_unpackhi_epi32(x, y);
    };
    __m128i under4, cellRest, paint4, paintRest;
    split(at(cell), at(cell + 2), &under4, &cellRest);
    split(at(paint), at(paint + 2), &paint4, &paintRest);
    const __m128i zero = _mm_setzero_si128(), byte = _mm_set1_epi32(255);
    const __m128i a = laid.shares;
    // A share of 256 has to fit an alpha byte, so it is held at 255.
    const __m128i alpha = Select(_mm_cmpgt_epi32(a, byte), byte, a);
    const __m128i colour4 =
        _mm_or_si128(_mm_and_si128(paint4, _mm_set1_epi32(0xFFFFFF)), _mm_slli_epi32(alpha, 24));
    // TakesYCbCrLerp and TakesSameOpaque of every lane.
    const __m128i none = _mm_cmpeq_epi32(a, zero);
    // A lane is partial when its share is neither zero nor full and the cell below is opaque. A
    // full share is thus neither a blend nor a keep, and sends the whole quad back to the caller.
    const __m128i partial = _mm_andnot_si128(_mm_or_si128(none, _mm_cmpeq_epi32(alpha, byte)),
                                             _mm_cmpeq_epi32(_mm_srli_epi32(under4, 24), byte));
    const __m128i same = _mm_cmpeq_epi32(
        _mm_and_si128(_mm_xor_si128(under4, colour4), _mm_set1_epi32(0xFFFFFF)), zero);
    const __m128i blends = realBlending ? zero : _mm_andnot_si128(same, partial);
    const __m128i keeps = _mm_and_si128(same, partial);
    // All four lanes must fall in one of the three cases. The test comes before any store or
    // change to the batch, so the caller can still lay the same four cells by another route.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(blends, keeps), none)) != 0xFFFF) return false;
    const __m128i mask = _mm_set1_epi32(kPaintSurfaceMask);
    const __m128i wetBit = _mm_set1_epi32(kPaintCellWet);
    // The wet bit is only ever added here: a cell that was already wet stays wet whatever the laid
    // mask says.
    const __m128i surface = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(cellRest, 16), byte),
                                         _mm_and_si128(laid.wet, wetBit));
    const __m128i cellSurface = _mm_and_si128(surface, mask);
    const __m128i paintSurface = _mm_and_si128(_mm_srli_epi32(paintRest, 16), mask);
    const __m128i cellMetal = _mm_srli_epi32(cellRest, 24);
    const __m128i paintMetal = _mm_srli_epi32(paintRest, 24);
    // The blend's w = (alpha x 0x40807F) >> 22, the products in 64 bits.
    const __m128i m = _mm_set1_epi32(0x40807F);
    // The 64-bit multiply reads only lanes 0 and 2, so lanes 1 and 3 are shifted down, multiplied
    // apart and shifted back into place.
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(alpha, m), 22);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(alpha, 32), m), 22);
    const __m128i w = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    // TowardRounded of values in 0..255 and w in 0..256: the product stays in 16 bits.
    auto toward = [&](__m128i x, __m128i y) {
      // The step is worked out on the size of the difference and its sign put back after, so
      // rising and falling values round alike. From 200 towards 100 at weight 129: 100 x 129 + 127
      // = 13027, shifted by 8 gives 50, so the result is 150.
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
    // A lane with no share keeps its surface level and metallic value, but still takes its new
    // amount and wet bit in the word packed below.
    laidSurface = Select(none, cellSurface, laidSurface);
    metal = Select(none, cellMetal, metal);
    const __m128i rest = _mm_or_si128(
        laid.amounts, _mm_or_si128(_mm_slli_epi32(_mm_or_si128(_mm_and_si128(laidSurface, mask),
                                                               _mm_and_si128(surface, wetBit)),
                                                  16),
                                   _mm_slli_epi32(_mm_and_si128(metal, byte), 24)));
    // One bit per lane: a value of 10 means cells 1 and 3 wait for the blend.
    const auto blended = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(blends)));
    // Four blends fill the lanes: mixed here, the cells need no second visit.
    const __m128i laidColour =
        blended == 15 ? knifemix::lanes::LerpOpaque4(under4, colour4) : under4;
    // Amount, surface and metallic are final after these stores. When fewer than four lanes blend,
    // those lanes still hold the old colour, and only the colour is left for Finish to set.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), _mm_unpacklo_epi32(laidColour, rest));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 2), _mm_unpackhi_epi32(laidColour, rest));
    if (blended == 15) return true;
    alignas(16) uint32_t underOut[4], colourOut[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(underOut), under4);
    _mm_store_si128(reinterpret_cast<__m128i*>(colourOut), colour4);
    // Clearing the lowest set bit each turn visits just the lanes that blend, in cell order. They
    // go into the arrays directly and not through Add, which would move surface and metallic a
    // second time.
    for (uint32_t left = blended; left != 0; left &= left - 1) {
      const int32_t k = __builtin_ctz(left);
      cells[count] = cell + k;
      under[count] = underOut[k];
      colour[count++] = colourOut[k];
    }
    return true;
  }
#endif
#if defined(KV_KNIFE_WIDE)
  // LayFour of eight neighbouring cells (of m's lanes where kMasked) in 256-bit lanes, the same
  // steps lane for lane.
  template <bool kMasked>
  [[gnu::target("avx2"), gnu::always_inline]] bool LayEight(PaintCell* cell, const PaintCell* paint,
                                                            const LaidEight& laid,
                                                            const EightMask& m) {
    const EightPairs cellPairs = LoadPairsOf<kMasked>(cell, m);
    const EightPairs paintPairs = LoadPairsOf<kMasked>(paint, m);
    const __m256i under8 = _mm256_castps_si256(EvenWords(cellPairs));
    const __m256i cellRest = _mm256_castps_si256(OddWords(cellPairs));
    const __m256i paint8 = _mm256_castps_si256(EvenWords(paintPairs));
    const __m256i paintRest = _mm256_castps_si256(OddWords(paintPairs));
    const __m256i zero = _mm256_setzero_si256(), byte = _mm256_set1_epi32(255);
    const __m256i a = laid.shares;
    const __m256i alpha = SelectEight(_mm256_cmpgt_epi32(a, byte), byte, a);
    const __m256i colour8 = _mm256_or_si256(_mm256_and_si256(paint8, _mm256_set1_epi32(0xFFFFFF)),
                                            _mm256_slli_epi32(alpha, 24));
    const __m256i none = _mm256_cmpeq_epi32(a, zero);
    const __m256i partial =
        _mm256_andnot_si256(_mm256_or_si256(none, _mm256_cmpeq_epi32(alpha, byte)),
                            _mm256_cmpeq_epi32(_mm256_srli_epi32(under8, 24), byte));
    const __m256i same = _mm256_cmpeq_epi32(
        _mm256_and_si256(_mm256_xor_si256(under8, colour8), _mm256_set1_epi32(0xFFFFFF)), zero);
    // Lanes outside the mask are dropped from the blends, so they can neither be queued for Finish
    // nor upset the comparison with the held lanes further down.
    const __m256i blends =
        realBlending ? zero : HeldLanes<kMasked>(_mm256_andnot_si256(same, partial), m);
    const __m256i keeps = _mm256_and_si256(same, partial);
    __m256i taken = _mm256_or_si256(_mm256_or_si256(blends, keeps), none);
    // Lanes outside the mask count as taken, so whatever they hold cannot make the whole group
    // fail.
    if constexpr (kMasked)
      taken = _mm256_or_si256(taken, _mm256_xor_si256(m.lanes, _mm256_set1_epi32(-1)));
    if (_mm256_movemask_epi8(taken) != -1) return false;
    const __m256i mask = _mm256_set1_epi32(kPaintSurfaceMask);
    const __m256i wetBit = _mm256_set1_epi32(kPaintCellWet);
    const __m256i surface = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(cellRest, 16), byte),
                                            _mm256_and_si256(laid.wet, wetBit));
    const __m256i cellSurface = _mm256_and_si256(surface, mask);
    const __m256i paintSurface = _mm256_and_si256(_mm256_srli_epi32(paintRest, 16), mask);
    const __m256i cellMetal = _mm256_srli_epi32(cellRest, 24);
    const __m256i paintMetal = _mm256_srli_epi32(paintRest, 24);
    const __m256i by = _mm256_set1_epi32(0x40807F);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(alpha, by), 22);
    const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(alpha, 32), by), 22);
    const __m256i w = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
    __m256i laidSurface = TowardEight(cellSurface, paintSurface, w);
    __m256i metal = TowardEight(cellMetal, paintMetal, w);
    // The keep arithmetic is skipped when no lane needs it; the selects would discard its result
    // anyway.
    if (!_mm256_testz_si256(keeps, keeps)) {
      const __m256i aB = _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 8));
      const __m256i wA =
          _mm256_srli_epi32(Product16Eight(_mm256_sub_epi32(_mm256_set1_epi32(0xFFFF), aB),
                                           _mm256_set1_epi32(0xFFFF)),
                            16);
      laidSurface = SelectEight(keeps, KeptEight(cellSurface, paintSurface, wA, aB), laidSurface);
      metal = SelectEight(keeps, KeptEight(cellMetal, paintMetal, wA, aB), metal);
    }
    laidSurface = SelectEight(none, cellSurface, laidSurface);
    metal = SelectEight(none, cellMetal, metal);
    const __m256i rest = _mm256_or_si256(
        laid.amounts,
        _mm256_or_si256(_mm256_slli_epi32(_mm256_or_si256(_mm256_and_si256(laidSurface, mask),
                                                          _mm256_and_si256(surface, wetBit)),
                                          16),
                        _mm256_slli_epi32(_mm256_and_si256(metal, byte), 24)));
    const auto blended = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(blends)));
    // In a masked group it is enough that every held lane blends: with three cells held, bits 7
    // against 7 mixes them at once. The other lanes are mixed too, but the masked stores drop
    // them.
    const uint32_t lanes = kMasked ? m.bits : 255u;
    const __m256i laidColour = blended == lanes ? LerpOpaqueEight(under8, colour8) : under8;
    // Back to the pairs' order: cells 0-1 and 4-5, then 2-3 and 6-7.
    const __m256i low = _mm256_unpacklo_epi32(laidColour, rest);
    const __m256i high = _mm256_unpackhi_epi32(laidColour, rest);
    // The unpacked halves hold cells 0-1 with 4-5 and 2-3 with 6-7. The masked form first regroups
    // them into cells 0-3 and 4-7 to match its two masks; the plain form stores each half to its
    // two places.
    if constexpr (kMasked) {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(cell), m.first,
                             _mm256_permute2x128_si256(low, high, 0x20));
      _mm256_maskstore_epi32(reinterpret_cast<int*>(cell + 4), m.second,
                             _mm256_permute2x128_si256(low, high, 0x31));
    } else {
      _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(cell + 4), reinterpret_cast<__m128i*>(cell),
                           low);
      _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(cell + 6),
                           reinterpret_cast<__m128i*>(cell + 2), high);
    }
    if (blended == lanes) return true;
    alignas(32) uint32_t underOut[8], colourOut[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(underOut), under8);
    _mm256_store_si256(reinterpret_cast<__m256i*>(colourOut), colour8);
    // Lane k is cell k here, because the words were split within each 128-bit half.
    for (uint32_t left = blended; left != 0; left &= left - 1) {
      const int32_t k = __builtin_ctz(left);
      cells[count] = cell + k;
      under[count] = underOut[k];
      colour[count++] = colourOut[k];
    }
    return true;
  }
#endif
  // Must run after the last dab of a run, since until then the queued cells still show their old
  // colour. It empties the batch, and does nothing when nothing was queued.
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
    // Only the real entries are written back; the mixed copies used as padding are dropped.
    for (int32_t k = 0; k < count; ++k) cells[k]->colour = mixed[k];
    count = 0;
  }
};

// In startRanges_ entries 0-1 are the previous state's grain range and 2-3 the current one's. The
// lanes are built from the same four values, and the two must be kept in step, because DabRow
// compares the ranges to decide whether the lanes fit.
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

// Sets the knife's own values first and then the base class's, whose status is returned. A value
// set in both places would end up as the base class leaves it.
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

// Installs the lists in turn and stops at the first that fails, returning its status; lists
// installed before it are left in place.
gCStatus CPaletteKnifeNew::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kKnifePressure, 6);
  if (status == 0) status = SetModifierList(kModifiersWheel, kKnifeWheel, 10);
  if (status == 0) status = SetModifierList(kModifiersTwist, kKnifeTwist, 1);
  return status;
}

float CPaletteKnifeNew::Modulate(uint32_t list, uint32_t id, float v, float x) const {
  return v * paint::Factor(*this, list, id, x);
}

// Works out the segment's values from the mean pressure of its two end samples. Only the settings
// of the current mode are refreshed, so the working values of other modes may be stale.
void CPaletteKnifeNew::ApplyModifiers() {
  // Comes before the head is rebuilt, as BuildDomeRelease reads this copy and not size_.
  sizeCopy_ = size_;
  const float p =
      paint::Clamp01((currentState_.head.pen.pressure + previousState_.head.pen.pressure) / 2.0f);
  // The old strength is saved before it is overwritten: LayDab ramps from it to the new one along
  // the segment, which keeps the stroke free of steps where segments meet.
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
      // The release curve depends on the size, so it is rebuilt only when the size or the mode has
      // changed since the last build.
      if (sizeCopy_ != builtSize_ || builtMode_ != kSmudgeBlade) {
        builtMode_ = kSmudgeBlade;
        builtSize_ = sizeCopy_;
        BuildDomeRelease(60.0f);
      }
      break;
    default:
      break;
  }
  // The first segment has no earlier strength to ramp from, so both ends get the same one.
  if (segmentCount_ == 0) previousStrength_ = strength_;
}

// Returns the head angle as a fraction of a turn. In the blade modes pen twist is added and the
// result eased over the segments, so calling it changes smoothedAngle_ and an extra call in the
// same segment moves the angle further.
float CPaletteKnifeNew::GetMirroredValue() {
  float v = headAngle_;
  if (Blade()) {
    const float m = GetModifierAmount(kModifiersTwist, kPropHeadAngle);
    const float twist = currentState_.head.pen.twist;
    // A negative amount turns the other way, and the added whole turn is removed by the wrap:
    // angle 0.1, amount -1 and twist 0.25 give 0.1 + 0.75 = 0.85.
    if (m > kNoModifier) v += m > 0.0f ? m * twist : 1.0f + m * twist;
    v = paint::Wrap01(v);
    if (segmentCount_ > 0) {
      // Shifts the new angle by a turn so that easing takes the short way round. From 0.05 towards
      // 0.95, the target becomes -0.05 and the result 0.04 - 0.01 = 0.03; without the shift it
      // would swing to 0.23.
      if (std::fabs(v - smoothedAngle_) > 0.5f) v += smoothedAngle_ > v ? 1.0f : -1.0f;
      v = paint::Wrap01(smoothedAngle_ / 5.0f * 4.0f + v / 5.0f);
    }
    smoothedAngle_ = v;
  }
  // The mirror is applied to the returned value only, so the eased angle stays in the unmirrored
  // sense for the next call.
  return MirroredCopy(cloneIndex_) ? 1.0f - v : v;
}

float CPaletteKnifeNew::GetSizeForSample(const StrokeSample& sample) {
  if (!Blade()) return CSmudgeNew::GetSizeForSample(sample);
  // Maps a size of 0..1 to 4..120: 0.5 gives 62 when the pressure factor is 1.
  return 4.0f + 116.0f * Modulate(kModifiersPressure, kPropSize, size_, sample.pen.pressure);
}

// Fills column 1 of the head profile, low at the centre and rising to both ends. A larger size
// lowers the ends: at size 1 and centre 60, entry 60 is about 0.05 and entry 0 about 0.64, while
// at size 0 entry 0 is about 0.91. Sizes above 1 count as 1.
void CPaletteKnifeNew::BuildDomeRelease(float centre) {
  const float c = (sizeCopy_ < 1.0f ? sizeCopy_ : 1.0f) * 0.12f + 0.85f;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const float x = (static_cast<float>(k) - centre) / centre * 0.94f;
    const float q = 0.9025f - x * x;
    headProfile_[k][1] = 1.0f - 0.95f * q / ((1.0f / c - 2.0f) * (1.0f - q) + 1.0f);
  }
}

void CPaletteKnifeNew::SetUpHead() {
  // The blade edge has a one-sided profile: column 0 climbs from 0 to about 0.94 across the head
  // while column 1 falls from 0.95 to about 0.02. A mirrored copy fills the same values from the
  // other end, which is why a symmetry change asks for a rebuild.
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
  // Other modes get a symmetric dome in column 0, about 0.99 in the middle and 0.23 at the ends,
  // so mirroring makes no difference to them.
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const float x = (static_cast<float>(k) - 59.5f) / 59.5f * 0.94f;
    const float q = 0.9025f - x * x;
    headProfile_[k][0] = q / (1.0f - (1.0f - q) * 0.9361702f);
  }
  BuildDomeRelease(59.5f);
}

// Refills each load entry with the current colour and metallic value. The paint goes into the
// reserve while the picked-up amount restarts at zero.
void CPaletteKnifeNew::ResetPaintLoad() {
  CColourValue value;
  const uint32_t c = PackColour(*GetPaintColour(&value));
  const uint32_t metal = static_cast<uint32_t>(paint::Round(GetColourValue() * 255.0f));
  // The setting is squared, which gives finer control at the low end: 0.5 puts 2500 in the reserve
  // and 1 puts 10000.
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
    // A shared alpha of zero is refused as well, so a fully transparent load takes the general
    // path. Any entry that differs leaves a bit set by the exclusive or.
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
    // The first entry stands in for its missing left neighbour, as the last one does for its right
    // neighbour after the loop.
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
  // The means are taken from a copy, so an entry never sees a neighbour that has already been
  // smoothed.
  PaintLoadEntry before[kPaintLoadEntries];
  std::copy_n(currentState_.load, kPaintLoadEntries, before);
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const PaintLoadEntry& left = before[k > 0 ? k - 1 : 0];
    const PaintLoadEntry& centre = before[k];
    const PaintLoadEntry& right = before[k < kPaintLoadEntries - 1 ? k + 1 : k];
    PaintLoadEntry& out = currentState_.load[k];
    const uint32_t alpha = centre.colour >> 24;
    // The same test as for the whole load, made for three entries at a time: one shared alpha, not
    // zero, allows the simpler mean even in a mixed load.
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
  // Start, end, corner and tap segments need the ragged edge that Dab works out per cell. A run
  // longer than a tile side goes the same way, because the arrays below and the batch hold no more
  // than that.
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
  // Lays the cells the quads left over, or the whole run in a build without SSE2.
  for (; k < n; ++k)
    LayDab(run.cells + k, run.grain[k], paint[k], strength[k], uv[2 * k], run.coverage[k],
           paint::DabStartOf(paint[k], strength[k], uv[2 * k], run.coverage[k], before, now,
                             kBladeThickness),
           &batch);
  // Sets the queued colours while the batch is still alive; without it those cells would have
  // their new thickness but the old colour.
  batch.Finish();
}

// The lanes, the ranges they were built from and the choice of wide form are all set before the
// base class starts the jobs. Nothing here may be changed while the bands run.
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

// Lays a single cell, with the paint's strength thinned by noise wherever the segment is not a
// middle one. It passes no batch, so the colour is mixed into the cell at once.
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
      // Less paint raises the threshold: amount 0 gives a ramp of 0.4 to 0.63 and amount 1 gives
      // 0.1 to 0.33, so a sparing tap leaves more gaps.
      lo = (1.0f - paintAmount_) * 0.3f + 0.1f;
      hi = lo + 0.23f;
      level = n * lo + paint::Bump(3.5f, u - 0.5f) - 0.2f;
    } else {
      const float n = static_cast<float>(ValueNoise2D(
                          &random_.a, paint::NoiseCoord(travel + paint::Round(u * 40.0f)),
                          paint::NoiseCoord(static_cast<double>(fv)))) /
                      65535.0f;
      // Opening segments are shaped from the opposite end of u to closing ones, so one formula
      // serves both ends of a stroke.
      const bool opening = segmentPhase_ == kPhaseStart || segmentPhase_ == kPhaseCornerOpen;
      level = n * 0.5f * 0.95f + paint::Bump(3.5f, opening ? 1.0f - u : u);
    }
    // Below the ramp nothing is laid, above it the strength is untouched, and between them it
    // grows evenly: with the ramp 0.5 to 0.73, a level of 0.615 halves it.
    if (level <= lo)
      s = 0.0f;
    else if (level < hi)
      s = s * (level - lo) / (hi - lo);
  }

  LayDab(cell, grain, paint, s, u, coverage,
         paint::DabStartOf(paint, s, u, coverage, previousState_.grainRange,
                           currentState_.grainRange, kBladeThickness));
}

// Works in a fixed order: scrape wet paint, lay new paint, set the wet bit, then find the colour's
// share. Later steps read the amount left by earlier ones, so they cannot be swapped. Without a
// batch the colour is mixed straight away.
void CPaletteKnifeNew::LayDab(PaintCell* cell, int32_t grain, const PaintCell& paint, float s,
                              float u, int32_t coverage, const paint::DabStart& start,
                              LayBatch* batch) {
  int32_t a = start.a;
  const int32_t wet = (cell->surface & kPaintCellWet) != 0 ? 256 : 0;
  const brush::GrainWindow gw{
      start.glo, start.ghi,
      grain < start.glo ? start.glo : (grain > start.ghi ? start.ghi : grain)};
  // Dry paint raises the grain by half its amount, so 1000 of dry paint adds 500; wet paint adds
  // nothing. The sum may pass the top of the grain window.
  const int32_t g = gw.g + (((256 - wet) * cell->amount) >> 9);

  const int32_t amountA = start.amountA;
  // The target thickness is lower where the grain stands higher: amount 1900, share 256 and grain
  // 100 above the window's floor give 256 - 100 = 156. Where the grain is higher than the paint
  // reaches, it is held at 0.
  int64_t t = int64_t{amountA} * a / 1900 - g + gw.lo;
  t = t < 0 ? 0 : (t > 65535 ? 65535 : t);

  // Ramps the strength along the segment by u and caps it at 1.
  float st = previousStrength_ + (strength_ - previousStrength_) * u;
  if (st > 1.0f) st = 1.0f;
  int64_t scraped = 0;
  if (wet != 0) {
    // With strength, share, coverage and wetness all full, the divisor cancels and the scrape asks
    // for the cell's amount plus 280. The limit passed is 5 less than the amount, and 0 for cells
    // of 5 or less, so a thin film stays behind.
    const double x = static_cast<double>(st) * st * s * a * coverage * wet / 16777216.0 *
                     (static_cast<double>(cell->amount) + 280.0);
    scraped = paint::RoundHeld(x, cell->amount > 5 ? cell->amount - 5 : 0);
  }
  int64_t amount = cell->amount - scraped;
  // A wet cell is only topped up to the target, while a dry one takes all of it. For target 300
  // over 100 of paint, that is 200 wet or 300 dry, and a share of 128 then adds half. A target
  // below the wet paint adds nothing.
  const int64_t lay = t - ((amount * wet) >> 8);
  // Paint laid on the thickest cells is held at the top rather than wrapped to a thin film.
  amount = paint::SaturateU16(amount + (((lay > 0 ? lay : 0) * a) >> 8));
  cell->amount = static_cast<uint16_t>(amount);

  if (amountA > 32) {
    cell->surface = static_cast<uint8_t>(cell->surface | kPaintCellWet);
  } else {
    // With little paint the share fades into following the grain. At amount 32 the factor is 1 and
    // the share is unchanged, so there is no jump at the threshold; at 0 the share is scaled by
    // the grain's height in its window.
    const float f = static_cast<float>(amountA) / 32.0f;
    const float b = static_cast<float>(256 - a) * f + static_cast<float>(a);
    // Dry paint can lift the grain above the window, so the higher of the two is the top. The span
    // is kept at 1 or more to avoid dividing by zero.
    const int32_t top = gw.hi > g ? gw.hi : g;
    const float span = static_cast<float>(top - gw.lo > 1 ? top - gw.lo : 1);
    a = paint::Round((static_cast<float>(g - gw.lo) / span * b * (1.0f - f) + b * f) *
                     static_cast<float>(a)) >>
        8;
    if (amount == 0 && amountA == 0 && PaletteKnifeAlpha(cell->colour) != 0) {
      // An empty knife scrapes colour away.
      const int32_t weight = paint::Round(static_cast<float>(coverage) * s / 20.0f * st);
      cell->colour = paint::WithAlpha(cell->colour, static_cast<uint32_t>(paint::Lerp8(
                                                        PaletteKnifeAlpha(cell->colour),
                                                        PaletteKnifeAlpha(paint.colour), weight)));
    }
  }
  LayColour(cell, paint, a, batch);
}

// Picks the cheapest mix that applies: queued for the shared blend, the short form for paint of
// the cell's own colour, or the general mix. A share of zero leaves colour, surface and metallic
// as they are. LayFour and LayEight make the same choice in lanes.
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

// In the blade modes this and the two steps below go straight to CToolBase, passing over
// CSmudgeNew's own stepping.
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

// Only marks the head for rebuilding; ApplyModifiers does the work the next time it runs, so the
// profile does not change between its calls. Other modes ignore the message because their profile
// is the same on both sides. The result is 0 whether or not the message was used.
int64_t CPaletteKnifeNew::HandleToolMessage(uint32_t id, uint64_t, uint64_t, int32_t isSet) {
  if (id >= kMsgSymmetryFirst && id <= kMsgSymmetryLast && isSet != 0 && mode_ == kSmudgeBladeEdge)
    rebuildPending_ = 1;
  return 0;
}
