#include <algorithm>
#include <cmath>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/brushes/WaterColourMix.h"
#include "engine/tools/brushes/WaterColourWide.h"
#include "engine/tools/brushes/WaterHeadBlur.h"
#include "engine/tools/dabs/GrainMemo.h"
#include "engine/tools/dabs/GrainSampler.h"
#include "engine/tools/detail/AlphaCellMix.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/PaperUnder.h"
#include "engine/tools/detail/RowBilinear16.h"
#include "framework/core/CColourValue.h"
#include "framework/core/Interpolation.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"

namespace {

using namespace headblur;

// n / d for n below 2^17 and d from 1 to 510 by one multiply: with m = floor(2^32 / d) + 1 the
// excess over n / d stays below n / 2^32 < 1 / d, so the floor is the division's.
struct SmallDivisors {
  uint64_t m[511] = {};
  constexpr SmallDivisors() {
    for (uint64_t d = 1; d < 511; ++d) m[d] = (uint64_t{1} << 32) / d + 1u;
  }
};
constexpr SmallDivisors kSmallDivisors;
inline uint32_t DivideSmall(uint32_t n, uint32_t d) {
  return static_cast<uint32_t>((n * kSmallDivisors.m[d]) >> 32);
}

// Narrows [*from, *to) to the run from the first value of v at or above `floor` to the last,
// eight values at a time; an empty run at the old end when there is none.
void NarrowToFloor(const uint16_t* v, uint32_t floor, int32_t* from, int32_t* to) {
  int32_t a = *from, b = *to;
  if (floor > 65535u) {
    *from = b;
    return;
  }
#if defined(__SSE2__)
  // v >= floor where floor - v saturates to 0.
  const __m128i least = _mm_set1_epi16(static_cast<int16_t>(floor)), zero = _mm_setzero_si128();
  auto passing = [&](int32_t j) {
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j));
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(least, values), zero)));
  };
  for (; a + 8 <= b; a += 8)
    if (const uint32_t bits = passing(a)) {
      a += __builtin_ctz(bits) / 2;
      break;
    }
#endif
  while (a < b && v[a] < floor) ++a;
#if defined(__SSE2__)
  for (; b - 8 >= a; b -= 8)
    if (const uint32_t bits = passing(b - 8)) {
      b = b - 8 + (31 - __builtin_clz(bits)) / 2 + 1;
      break;
    }
#endif
  while (b > a && v[b - 1] < floor) --b;
  *from = a;
  *to = b;
}

int64_t Fixed16(float v) {
  return static_cast<int64_t>(v < 0.0f ? v * 65536.0f - 0.5f : v * 65536.0f + 0.5f);
}

// The wet mask at a head position: the nearest cell when the head is the dab box one to one,
// bilinear on a scaled head.
}  // namespace

// The parts of a band's cells that hang on the column alone, worked out once for all its rows.
struct CWaterColour::DabColumns {
  // StepSegment holds the size to 480, so a dab box is at most 482 cells across.
  static constexpr int32_t kMax = 512;
  DabColumns(const IRect& band, const DabBox& box, float x) : count(band.right - band.left) {
    if (!Fits()) return;
    const int32_t side = box.head.right - box.head.left;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t cx = band.left + i;
      const float dx = static_cast<float>(cx) - x;
      dx2[i] = dx * dx;
      const float hx = HeadPos(cx, box.ix, box, box.head.left);
      hxn[i] = NearestHead(hx, side);
      fx[i] = Fixed16(hx);
      if (dx2[i] < dx2[nearest]) nearest = i;
    }
    for (int32_t i = count - 1; i >= 0; --i)
      nextHead[i] = i + 1 < count && hxn[i + 1] == hxn[i] ? nextHead[i + 1] : i + 1;
  }
  bool Fits() const { return count <= kMax; }
  // The columns [lo, hi) of a row dy2 from the pen that lie inside the circle r2: dx2 falls and
  // then rises along the row, as rounding keeps the order of the squares, so they are one run
  // about the nearest column, its ends found by halving ([count, count) when none is inside).
  void Inside(float dy2, float r2, int32_t* lo, int32_t* hi) const {
    auto in = [&](int32_t i) { return dx2[i] + dy2 < r2; };
    if (count <= 0 || !in(nearest)) {
      *lo = *hi = std::max(count, 0);
      return;
    }
    int32_t a = 0, b = nearest;
    while (a < b) {
      const int32_t middle = a + (b - a) / 2;
      if (in(middle))
        b = middle;
      else
        a = middle + 1;
    }
    *lo = a;
    a = nearest + 1;
    b = count;
    while (a < b) {
      const int32_t middle = a + (b - a) / 2;
      if (in(middle))
        a = middle + 1;
      else
        b = middle;
    }
    *hi = a;
  }
  int32_t count;
  int32_t nearest = 0;     // the column of the least dx2, the first of equals
  float dx2[kMax];         // squared distance from the pen across
  int32_t hxn[kMax];       // the nearest head column
  int64_t fx[kMax];        // the head position, 16.16
  int32_t nextHead[kMax];  // the first column past this one whose nearest head column differs
};

float CWaterColour::HeadPos(int32_t c, int32_t centre, const DabBox& box, int32_t origin) {
  return static_cast<float>(c - centre) * static_cast<float>(box.small) /
             static_cast<float>(box.big) +
         static_cast<float>(kWaterHeadCentre - origin);
}

int32_t CWaterColour::NearestHead(float pos, int32_t side) {
  return std::clamp(paint::Round(pos), 0, side - 1);
}

void CWaterColour::StepMaskAcross(const CImNav16& mask, const IRect& rect, const DabBox& box) {
  const int32_t count = rect.right - rect.left;
  int64_t x[kMaxDabBox];
  for (int32_t i = 0; i < count; ++i)
    x[i] = Fixed16(HeadPos(rect.left + i, box.ix, box, box.head.left));
  bilinear16::StepAcross(mask, x, count, maskAcross_);
}

gCStatus CWaterColour::PickUpBand(StrokeTarget* target, const IRect& rect, float size,
                                  int32_t firstRow, int32_t rowCount) {
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  if (!map) return kStatusOk;
  const float x = currentState_.head.pen.x, y = currentState_.head.pen.y;
  const DabBox box = BoxFor(x, y, size);
  CImNav16 mask(&wetMask_, &box.head);
  if (!mask.IsLocked()) return kStatusNoMemory;
  const PickTerms terms = PickTermsNow();
  const int32_t metal = terms.metal;
  const float ar = terms.ar;
  const int64_t u0 = terms.u0;
  const uint32_t pickFloor = terms.floor;
  const bool plainRound = terms.plainRound;
  const float radius = size / 2.0f, r2 = radius * radius;
  const int32_t side = box.head.right - box.head.left;
  const bool scaled = box.big > box.small;

  const IRect band{rect.left, rect.top + firstRow, rect.right, rect.top + firstRow + rowCount};
  const DabColumns columns(band, box, x);
  if (!columns.Fits()) return kStatusBadParameter;
  const watermix::Tint tint(terms.colour, terms.tintWeight);
  const bool real = GetRealBlending() != 0;
  // One head cell a canvas cell: the picks need no gathering and go eight at a time, where
  // every strength stays within the alpha step's shift.
  const bool wide = !scaled && !real && plainRound && ar * 65536.0f <= 8388000.0f && wideLanes_ &&
                    waterwide::Available();
  const waterwide::PickShared shared{
      tint.target, tint.w256, tint.whole, flatMode_ != 0, ar, static_cast<int32_t>(u0), metal};
  // A row's picks, gathered first and mixed together: each head cell is marked as it is
  // taken, so no later cell of the row reads or writes it, and the order of the mixes
  // changes nothing.
  PaintCell* picked[DabColumns::kMax];
  uint32_t under[DabColumns::kMax], over[DabColumns::kMax], mixed[DabColumns::kMax];
  uint32_t paintAlpha[DabColumns::kMax];
  uint8_t paintMetal[DabColumns::kMax];
  int32_t strength[DabColumns::kMax];
  // The mask's row of samples from the dab's steps across, when the dab made them.
  const uint16_t* across = scaled && maskAcrossReady_ && flatMode_ == 0 ? maskAcross_ : nullptr;
  uint16_t wetAt[DabColumns::kMax];
  CPaintCellNav cells(map, &band);
  const IRect origin = cells.GetRect();
  for (int32_t cy = band.top; cy < band.bottom; ++cy) {
    const float dy = static_cast<float>(cy) - y, dy2 = dy * dy;
    if (!(dy2 < r2)) continue;  // no cell of the row is inside the circle
    const float hy = HeadPos(cy, box.iy, box, box.head.top);
    const int32_t hyn = NearestHead(hy, side);
    const int64_t fy = Fixed16(hy);
    const RowBilinear16 sampler(mask, static_cast<int32_t>(fy));
    PaintCell* headRow = &HeadCell(box.head.left, box.head.top + hyn);
    const uint16_t* maskRow = mask.Row(hyn);
    PaintCell* run = nullptr;
    int32_t runStart = 0, runEnd = 0, count = 0;
    int32_t lo = 0, hi = 0;
    columns.Inside(dy2, r2, &lo, &hi);
    // A head cell takes one pick a dab, and a scaled head's row serves several canvas rows: the
    // columns whose head cell an earlier row picked into are passed over, found by the head's
    // columns, and a row with none left is not walked.
    if (scaled && lo < hi) {
      int32_t h0 = columns.hxn[lo], h1 = columns.hxn[hi - 1];
      while (h0 <= h1 && headRow[h0].surface != 0) ++h0;
      while (h1 >= h0 && headRow[h1].surface != 0) --h1;
      if (h0 > h1) continue;
      lo = static_cast<int32_t>(std::lower_bound(columns.hxn + lo, columns.hxn + hi, h0) -
                                columns.hxn);
      hi = static_cast<int32_t>(std::upper_bound(columns.hxn + lo, columns.hxn + hi, h1) -
                                columns.hxn);
    }
    if (across)
      bilinear16::StepDown(across, columns.count, mask.GetHeight(), static_cast<int32_t>(fy), lo,
                           hi, wetAt);
    // Cells whose mask gives no strength pick nothing: the walk runs from the first column that
    // can pick to the last, past the spans before it as the whole walk would have read them.
    int32_t from = lo, to = hi;
    if (flatMode_ == 0) {
      auto wet = [&](int32_t i) -> uint32_t {
        return across   ? wetAt[i]
               : scaled ? sampler.At(static_cast<int32_t>(columns.fx[i]))
                        : maskRow[columns.hxn[i]];
      };
      if (across) {
        NarrowToFloor(wetAt, pickFloor, &from, &to);
      } else if (!scaled && from < to && columns.hxn[to - 1] - columns.hxn[from] == to - 1 - from) {
        // The head's columns side by side: the row's mask values from the first on.
        const int32_t start = from;
        int32_t runFrom = 0, runTo = to - start;
        NarrowToFloor(maskRow + columns.hxn[start], pickFloor, &runFrom, &runTo);
        from = start + runFrom;
        to = start + runTo;
      } else {
        while (from < to && wet(from) < pickFloor) ++from;
        while (to > from && wet(to - 1) < pickFloor) --to;
      }
    }
    bool open = true;
    for (int32_t cx = band.left + lo; cx < band.left + from;) {
      int32_t n = 0;
      run = cells.Span(cx - origin.left, cy - origin.top, &n, false);
      if (n <= 0) {
        open = false;
        break;
      }
      runStart = cx;
      runEnd = cx = cx + n;
    }
    for (int32_t i = from, cx = band.left + from; open && i < to; ++i, ++cx) {
      if (cx >= runEnd) {
        int32_t n = 0;
        run = cells.Span(cx - origin.left, cy - origin.top, &n, false);
        if (n <= 0) break;
        runStart = cx;
        runEnd = cx + n;
      }
      if (!run) continue;
      if (wide) {
        const int32_t n = std::min(to - i, runEnd - cx);
        if (columns.hxn[i + n - 1] - columns.hxn[i] == n - 1) {
          waterwide::PickUpRun(headRow + columns.hxn[i], run + (cx - runStart),
                               maskRow + columns.hxn[i], n, shared);
          i += n - 1;  // the loop steps past the last
          cx += n - 1;
          continue;
        }
      }
      const PaintCell& p = run[cx - runStart];
      PaintCell& h = headRow[columns.hxn[i]];
      // A scaled head cell picked into refuses the rest of its columns: the walk goes on from
      // its next head cell, or the run's end, whose span it reads as before.
      auto passHeadCell = [&]() {
        const int32_t stop = std::min({columns.nextHead[i], to, runEnd - band.left});
        cx += stop - 1 - i;
        i = stop - 1;
      };
      // The cheap refusals first: most cells under a dab are dry, empty or already taken.
      const uint32_t a = p.colour >> 24;
      if (a == 0 || (p.surface & kPaintCellWet) == 0 || h.surface != 0) {
        if (scaled && h.surface != 0) passHeadCell();
        continue;
      }
      int64_t u = 65536;
      if (flatMode_ == 0) {
        const int64_t m = across   ? wetAt[i]
                          : scaled ? sampler.At(static_cast<int32_t>(columns.fx[i]))
                                   : maskRow[columns.hxn[i]];
        u = (m * u0) >> 16;
        if (u == 0) continue;
      }
      h.surface = 1;
      picked[count] = &h;
      under[count] = h.colour | 0xFF000000u;
      over[count] = (p.colour & 0xFFFFFFu) | ((2u * a) / 3u) << 24;
      paintAlpha[count] = a;
      paintMetal[count] = p.metallic;
      const float reach = static_cast<float>(u) * ar;
      strength[count] = plainRound ? static_cast<int32_t>(reach + 0.5f) : paint::Round(reach);
      ++count;
      if (scaled) passHeadCell();
    }
    watermix::MixOverThenTint(under, over, count, tint, real, mixed);
    for (int32_t k = 0; k < count; ++k) {
      PaintCell& h = *picked[k];
      const uint32_t a = paintAlpha[k], ha = h.colour >> 24;
      const auto moved = static_cast<uint32_t>(watermix::LerpByte(ha, a, strength[k]));
      h.colour = (mixed[k] & 0xFFFFFFu) | std::min(moved, 255u) << 24;
      const auto m7 =
          static_cast<int32_t>(DivideSmall(h.metallic * ha + paintMetal[k] * a, ha + a));
      h.metallic = static_cast<uint8_t>(m7 + ((metal - m7) >> 5));
    }
  }
  cells.ReleaseTiles();
  return kStatusOk;
}

gCStatus CWaterColour::DepositBand(StrokeTarget* target, const IRect& rect, float size,
                                   int32_t firstRow, int32_t rowCount) {
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  if (!map) return kStatusOk;
  const float x = currentState_.head.pen.x, y = currentState_.head.pen.y;
  const DabBox box = BoxFor(x, y, size);
  CImNav16 mask(&wetMask_, &box.head);
  if (!mask.IsLocked()) return kStatusNoMemory;

  const int32_t g0 = currentState_.grainRange[0];
  const int32_t gR = currentState_.grainRange[1] - g0;
  const IRect bounds = map->GetBounds();
  const int32_t canvasW = canvas_ ? canvas_->GetWidth() : bounds.right;
  const int32_t canvasH = canvas_ ? canvas_->GetHeight() : bounds.bottom;
  GrainSampler grain;
  const bool useGrain = gR != 0 && grain.Init(*target, canvasW, canvasH, 0);
  const CImNav16* selection =
      target->scratchCells && target->selection && target->selection->IsLocked() ? target->selection
                                                                                 : nullptr;
  const bool keepAlpha = target->layer && target->layer->GetLocked() != 0;
  const uint32_t paper = canvas_ ? canvas_->GetPaperColour() : 0xFFFFFFFFu;

  const float b = workDilution_;
  const float we = b < 0.5f ? 0.35f + 0.15f * (1.0f - 2.0f * b) : 0.35f;
  const float de = b < 0.5f ? 0.5f : 0.5f * (2.0f - 2.0f * b);
  const float floorLevel = b < 0.5f ? 0.6f + 0.4f * (1.0f - 2.0f * b) : 0.6f * (2.0f - 2.0f * b);
  const int64_t u0 = RemainingPaint();
  // The least mask value whose reach (m u0) >> 16 is half or more.
  const uint32_t layFloor =
      u0 > 0 ? static_cast<uint32_t>(((int64_t{1} << 31) + u0 - 1) / u0) : 65536u;
  const float radius = size / 2.0f, r2 = radius * radius, inner2 = r2 / 4.0f;
  const int32_t side = box.head.right - box.head.left;
  const bool scaled = box.big > box.small;
  const bool wash = washBuffer_ != 0, flat = flatMode_ != 0;

  CanvasDirtyRows* dirty = canvas_ ? canvas_->GetDirtyRows() : nullptr;
  int32_t* rowStarts = canvas_ ? DirtyRowStarts(dirty, canvasH) : nullptr;
  int32_t* rowEnds = rowStarts ? dirty->rowMaximum.GetData() : nullptr;
  int32_t firstChanged = -1, lastChanged = -1;

  const IRect band{rect.left, rect.top + firstRow, rect.right, rect.top + firstRow + rowCount};
  const DabColumns columns(band, box, x);
  if (!columns.Fits()) return kStatusBadParameter;
  const bool real = GetRealBlending() != 0;
  const watermix::Ramp ramp{radius, inner2, we, de};
  const bool grainByRow = useGrain && grain.StepU() == 0x10000;
  // The row's cells go eight at a time as they are walked, their levels, ramps and mixes in
  // lanes, where no selection, kept alpha or cell-by-cell grain calls for the general walk: a
  // one-to-one head's cells straight from the head, a scaled head's colours worked out for the
  // row first.
  const bool wideLanes = !wash && !real && !keepAlpha && !selection && quadDeposit_ &&
                         (!useGrain || (grainByRow && gR > 0)) && wideLanes_ &&
                         waterwide::Available();
  waterwide::DepositShared shared{0.0f, radius,   inner2, we, de, static_cast<int32_t>(u0),
                                  flat, useGrain, g0,     gR};
  int32_t grainRow[DabColumns::kMax + 4];  // a memo copy writes whole lanes of four
  int32_t liveColumn[DabColumns::kMax];
  float liveLevel[DabColumns::kMax], liveD2[DabColumns::kMax];
  watermix::RampCell liveRamp[DabColumns::kMax];
  PaintCell* liveCell[DabColumns::kMax];
  uint32_t liveHead[DabColumns::kMax];
  watermix::HeadRowPair pairs;  // the scaled head's rows, kept while rows share them
  uint8_t liveMetal[DabColumns::kMax];
  uint16_t* liveTransit[DabColumns::kMax];
  const uint16_t* across = scaled && maskAcrossReady_ && !flat ? maskAcross_ : nullptr;
  uint16_t wetAt[DabColumns::kMax];
  const bool wide = wideLanes && (!scaled || ((flat || across) && pairs.Fits(box.head)));
  // The probe just filled the stroke's memo with these cells' grain; only this thread reads it.
  // A lane walk's run stays inside one tile, so inside one of the memo's blocks: the kernels
  // read the block where it lies.
  GrainMemo* memo =
      wide && grainByRow && depositInline_ && grainMemoDeposit_ && band.left >= 0 && band.top >= 0
          ? GrainMemoFor(grain, rowCount, static_cast<double>(band.right) - band.left)
          : nullptr;
  // A one-to-one head picks in the same walk: each row runs over the cells that can pick, and
  // its runs pick and lay together. Where its picks cannot go in lanes, the band picks first.
  bool picking = false;
  waterwide::PickShared pick{};
  uint32_t walkFloor = layFloor;
  if (pickInDeposit_) {
    const PickTerms terms = PickTermsNow();
    picking = wide && !scaled && terms.plainRound && terms.ar * 65536.0f <= 8388000.0f &&
              columns.count > 0 &&
              columns.hxn[columns.count - 1] - columns.hxn[0] == columns.count - 1;
    if (picking) {
      const watermix::Tint tint(terms.colour, terms.tintWeight);
      pick = {tint.target, tint.w256, tint.whole, flat, terms.ar, static_cast<int32_t>(terms.u0),
              terms.metal};
      walkFloor = terms.floor;
    } else {
      const gCStatus picked = PickUpBand(target, rect, size, firstRow, rowCount);
      if (picked != kStatusOk) return picked;
    }
  }
  uint32_t rowColour[DabColumns::kMax];
  uint8_t rowMetal[DabColumns::kMax];
  CPaintCellNav cells(map, &band);
  const IRect origin = cells.GetRect();
  for (int32_t cy = band.top; cy < band.bottom; ++cy) {
    const float dy = static_cast<float>(cy) - y, dy2 = dy * dy;
    if (!(dy2 < r2)) continue;  // no cell of the row is inside the circle
    const float hy = HeadPos(cy, box.iy, box, box.head.top);
    const int32_t hyn = NearestHead(hy, side);
    const int64_t fy = Fixed16(hy);
    const RowBilinear16 sampler(mask, static_cast<int32_t>(fy));
    PaintCell* headRow = &HeadCell(box.head.left, box.head.top + hyn);
    const uint16_t* wetRow = mask.Row(hyn);
    const uint16_t* maskRow =
        selection && cy < selection->GetHeight() ? selection->Row(cy) : nullptr;
    const int32_t maskW = selection ? selection->GetWidth() : 0;
    // The grain's two texel rows and fraction down are the row's; at a texel a cell the whole
    // row's grain is read eight cells at a time.
    const GrainSampler::Rows grainRows =
        useGrain ? grain.RowsAt(grain.PhaseV(cy)) : GrainSampler::Rows{nullptr, nullptr, 0};
    int64_t phase = useGrain ? grain.PhaseU(band.left) : 0;
    PaintCell* run = nullptr;
    uint16_t* transit = nullptr;
    int32_t runStart = 0, runEnd = 0, count = 0;
    int32_t lo = 0x7FFFFFFF, hi = -1;  // the first and last cells laid
    shared.dy2 = dy2;
    // The row's cells that take paint, gathered first so their ramps are worked out together.
    int32_t first = 0, past = 0;
    columns.Inside(dy2, r2, &first, &past);
    if (across)
      bilinear16::StepDown(across, columns.count, mask.GetHeight(), static_cast<int32_t>(fy), first,
                           past, wetAt);
    // Cells whose mask is below half the reach take nothing whatever the grain: the walk runs
    // from the first column that can take paint to the last, and the tiles of the columns
    // before and after are made as the whole walk would have made them.
    int32_t from = first, to = past;
    if (!flat) {
      auto wet = [&](int32_t i) -> uint32_t {
        return across   ? wetAt[i]
               : scaled ? sampler.At(static_cast<int32_t>(columns.fx[i]))
                        : wetRow[columns.hxn[i]];
      };
      if (across) {
        NarrowToFloor(wetAt, walkFloor, &from, &to);
      } else if (!scaled && from < to && columns.hxn[to - 1] - columns.hxn[from] == to - 1 - from) {
        // The head's columns side by side: the row's mask values from the first on.
        const int32_t start = from;
        int32_t runFrom = 0, runTo = to - start;
        NarrowToFloor(wetRow + columns.hxn[start], walkFloor, &runFrom, &runTo);
        from = start + runFrom;
        to = start + runTo;
      } else {
        while (from < to && wet(from) < walkFloor) ++from;
        while (to > from && wet(to - 1) < walkFloor) --to;
      }
    }
    // Only the columns that can take paint read the grain.
    if (grainByRow && !memo && from < to)
      (void)grain.FillRow(grainRows, grain.PhaseUAfter(phase, band.left, from), to - from,
                          grainRow + from);
    // Cells [i, i + n) from column cx on; n is 1 outside the lanes.
    auto grainAt = [&](int32_t i, int32_t cx, int32_t n) -> const int32_t* {
      if (!memo) return grainRow + i;
      if ((cx & (GrainMemo::kBlockWidth - 1)) + n <= GrainMemo::kBlockWidth)
        return memo->Row(cx, cy);
      (void)memo->Copy(cx, cy, n, grainRow + i);  // the band is on the canvas: it holds
      return grainRow + i;
    };
    bool open = true;
    auto makeTiles = [&](int32_t upTo) {
      for (int32_t cx = runEnd; open && cx < band.left + upTo;) {
        int32_t n = 0;
        if (wash)
          transit = cells.TransitSpan(cx - origin.left, cy - origin.top, &n, true);
        else
          run = cells.Span(cx - origin.left, cy - origin.top, &n, true);
        open = n > 0;
        runStart = cx;
        runEnd = cx = cx + n;
      }
    };
    runEnd = band.left + first;
    makeTiles(from);
    if (wide && scaled && from < to) {
      pairs.Set(head_, kWaterHeadSide, box.head, fy);
      waterwide::PairColours(pairs.Top(), pairs.Bottom(), pairs.Width(), pairs.FractionDown(),
                             columns.fx + from, to - from, rowColour + from);
      for (int32_t i = from; i < to; ++i) rowMetal[i] = headRow[columns.hxn[i]].metallic;
    }
    if (useGrain && !grainByRow)
      for (int32_t i = 0; i < from; ++i) phase = grain.NextU(phase);
    for (int32_t i = from, cx = band.left + from; open && i < to;
         ++i, ++cx, phase = useGrain ? grain.NextU(phase) : 0) {
      const float d2 = columns.dx2[i] + dy2;
      if (cx >= runEnd) {
        int32_t n = 0;
        if (wash)
          transit = cells.TransitSpan(cx - origin.left, cy - origin.top, &n, true);
        else
          run = cells.Span(cx - origin.left, cy - origin.top, &n, true);
        if (n <= 0) {
          open = false;
          break;
        }
        runStart = cx;
        runEnd = cx + n;
      }
      if (wash ? !transit : !run) continue;  // a tile that could not be made stays unpainted
      if (wide) {
        const int32_t n = std::min(to - i, runEnd - cx);
        if (scaled || columns.hxn[i + n - 1] - columns.hxn[i] == n - 1) {
          int32_t runLo = 0, runHi = -1;
          if (scaled)
            waterwide::DepositRunOf(&run[cx - runStart], rowColour + i, rowMetal + i, wetAt + i,
                                    grainAt(i, cx, n), columns.dx2 + i, n, shared, &runLo, &runHi);
          else if (picking)
            waterwide::PickUpAndDepositRun(headRow + columns.hxn[i], &run[cx - runStart],
                                           wetRow + columns.hxn[i], grainAt(i, cx, n),
                                           columns.dx2 + i, n, pick, shared, &runLo, &runHi);
          else
            waterwide::DepositRun(&run[cx - runStart], headRow + columns.hxn[i],
                                  wetRow + columns.hxn[i], grainAt(i, cx, n), columns.dx2 + i, n,
                                  shared, &runLo, &runHi);
          if (runHi >= 0) {
            lo = std::min(lo, cx + runLo);
            hi = std::max(hi, cx + runHi);
          }
          i += n - 1;  // the loop steps past the last; a row read whole needs no grain phase
          cx += n - 1;
          continue;
        }
      }
      if (maskRow && cx < maskW) {
        const uint32_t m = static_cast<uint16_t>(~maskRow[cx]);
        if ((m >> 8) * (m & 255u) / 255u == 0) continue;
      }
      // The level's numerator over 65535, divided for the whole row below.
      float level = 65535.0f;
      if (!flat) {
        const int64_t m = across   ? wetAt[i]
                          : scaled ? sampler.At(static_cast<int32_t>(columns.fx[i]))
                                   : wetRow[columns.hxn[i]];
        const int64_t u = (m * u0) >> 16;
        // Below half the reach nothing is laid whatever the grain: skip the grain's lerps.
        if (u < 32768) continue;
        int64_t g = 0;
        if (useGrain)
          g = std::clamp<int64_t>(
              (grainByRow ? *grainAt(i, cx, 1) : grain.Value(grainRows, phase)) - int64_t{g0}, 0,
              gR);
        // level > 0.5 exactly when u - g >= 32768: 32767 / 65535 rounds to below one half and
        // 32768 / 65535 to above it.
        if (u - g < 32768) continue;
        level = static_cast<float>(u - g);
      }
      liveColumn[count] = i;
      liveLevel[count] = level;
      liveD2[count] = d2;
      if (wash)
        liveTransit[count] = &transit[cx - runStart];
      else
        liveCell[count] = &run[cx - runStart];
      ++count;
    }
    makeTiles(past);
    watermix::DivideAll(liveLevel, count, 65535.0f);
    watermix::RampCells(ramp, liveLevel, liveD2, count, liveRamp);

    auto laid = [&](int32_t k) {
      const int32_t cx = band.left + liveColumn[k];
      lo = std::min(lo, cx);
      hi = std::max(hi, cx);
    };
    if (wash) {
      for (int32_t k = 0; k < count; ++k) {
        const float falloff = liveRamp[k].falloff, cover = liveRamp[k].cover;
        const float edge = liveRamp[k].edge;
        const float w = cover * falloff, g2 = falloff * falloff;
        uint16_t& value = *liveTransit[k];
        const float target16 =
            65535.0f *
            std::max(floorLevel, std::min(1.0f, g2 * g2 * edge + cover * floorLevel * g2));
        const int32_t t = paint::Round(target16);
        const int32_t toward = paint::Lerp8(t, value, paint::Round((1.0f - w) * 256.0f));
        value = static_cast<uint16_t>(
            std::clamp(paint::Lerp8(value, toward, paint::Round(w * 256.0f)), 0, 65535));
        laid(k);
      }
    } else {
      if (scaled && count > 0 && pairs.Fits(box.head)) {
        pairs.Set(head_, kWaterHeadSide, box.head, fy);
        for (int32_t k = 0; k < count; ++k) liveHead[k] = pairs.At(columns.fx[liveColumn[k]]);
      } else {
        for (int32_t k = 0; k < count; ++k) {
          const int32_t i = liveColumn[k];
          liveHead[k] = scaled ? watermix::HeadColourBilinear(head_, kWaterHeadSide, box.head,
                                                              columns.fx[i], fy)
                               : headRow[columns.hxn[i]].colour;
        }
      }
      for (int32_t k = 0; k < count; ++k)
        liveMetal[k] = headRow[columns.hxn[liveColumn[k]]].metallic;
      auto depositOne = [&](int32_t k) {
        PaintCell& cell = *liveCell[k];
        const uint32_t before = cell.colour >> 24;
        if (!watermix::DepositCell(&cell, liveHead[k], liveMetal[k], liveRamp[k], real)) return;
        if (keepAlpha) {
          const uint32_t after = cell.colour >> 24;
          if (after < before)
            cell.colour = paint::PaperUnder(cell.colour, after,
                                            (before - after) * 255u / (255u - after), paper);
          cell.colour = (cell.colour & 0xFFFFFFu) | before << 24;
        }
        laid(k);
      };
      int32_t k = 0;
#if defined(__SSE2__)
      // Four cells at a time where all four take the general mix; the rest one by one.
      if (!real && !keepAlpha && quadDeposit_) {
        for (; k + 4 <= count; k += 4) {
          if (watermix::DepositQuad(liveCell + k, liveHead + k, liveMetal + k, liveRamp + k)) {
            for (int32_t j = k; j < k + 4; ++j) laid(j);
          } else {
            for (int32_t j = k; j < k + 4; ++j) depositOne(j);
          }
        }
      }
#endif
      for (; k < count; ++k) depositOne(k);
    }
    if (hi < 0) continue;
    if (firstChanged < 0) firstChanged = cy;
    lastChanged = cy;
    if (rowStarts && cy < canvasH && (lo < rowStarts[cy] || hi > rowEnds[cy])) {
      std::lock_guard<std::mutex> lock(toolLock_);
      rowStarts[cy] = std::min(rowStarts[cy], lo);
      rowEnds[cy] = std::max(rowEnds[cy], hi);
      dirty->firstColumn = std::min(dirty->firstColumn, lo);
      dirty->lastColumn = std::max(dirty->lastColumn, std::min(hi, canvasW - 1));
    }
  }
  cells.ReleaseTiles();
  if (dirty && firstChanged >= 0) {
    std::lock_guard<std::mutex> lock(toolLock_);
    dirty->firstRow = std::min(dirty->firstRow, firstChanged);
    dirty->lastRow = std::max(dirty->lastRow, lastChanged);
  }
  return kStatusOk;
}

uint32_t CWaterColour::PickUpJob(void* tool, uint64_t index) {
  auto* self = static_cast<CWaterColour*>(tool);
  const WaterBandRecord& r = self->bandRecords_[static_cast<int32_t>(index)];
  (void)self->PickUpBand(r.target, r.rect, r.size, r.firstRow, r.rowCount);
  return 0;
}

uint32_t CWaterColour::DepositJob(void* tool, uint64_t index) {
  auto* self = static_cast<CWaterColour*>(tool);
  const WaterBandRecord& r = self->bandRecords_[static_cast<int32_t>(index)];
  (void)self->DepositBand(r.target, r.rect, r.size, r.firstRow, r.rowCount);
  return 0;
}

gCStatus CWaterColour::RunBands(StrokeTarget* target, const IRect& rect, float size,
                                const DabBox& box, bool pickup) {
  const int32_t rows = rect.bottom - rect.top;
  const auto bands = static_cast<int32_t>(WorkerJob::BandCount());
  if (pickup) queuedPickupBands_ = 0;
  if (pickup && pickInDeposit_) return kStatusOk;  // the deposit's bands pick as they go
  if (!pooled_ || bands < 2) {
    if (pickup) return PickUpBand(target, rect, size, 0, rows);
    depositInline_ = true;
    const gCStatus status = DepositBand(target, rect, size, 0, rows);
    depositInline_ = false;
    return status;
  }
  const int32_t per = std::max(rows / (bands - 1) + 1, 8);
  if (bandRecords_.Reserve(bands) != kStatusOk) return kStatusNoMemory;
  bandRecords_.RemoveAt(0, bandRecords_.Count());  // keeps the room
  // A scaled head maps neighbouring canvas rows to one head row: the pickup's bands end only
  // where the head row changes, so each head cell is picked into by one band, in row order.
  const int32_t side = box.head.bottom - box.head.top;
  auto headRow = [&](int32_t row) {
    return NearestHead(HeadPos(rect.top + row, box.iy, box, box.head.top), side);
  };
  for (int32_t first = 0; first < rows;) {
    int32_t end = std::min(first + per, rows);
    if (pickup && box.big > box.small)
      while (end < rows && headRow(end) == headRow(end - 1)) ++end;
    if (bandRecords_.Count() == bands - 1) end = rows;  // the last band takes what is left
    (void)bandRecords_.Add({target, rect, size, first, end - first, 0});  // within the room
    first = end;
  }
  WorkerJob jobs;
  jobs.Init();
  const WorkerJob::ObjectFunction job = pickup ? &PickUpJob : &DepositJob;
  for (int32_t k = 0; k < bandRecords_.Count(); ++k) {
    if (jobs.Queue(job, this, static_cast<uint64_t>(k)) != kStatusOk)
      (void)job(this, static_cast<uint64_t>(k));  // a refused band runs here
    else if (pickup || pickInDeposit_)
      ++queuedPickupBands_;
  }
  jobs.Wait();
  jobs.Destroy();
  return kStatusOk;
}
