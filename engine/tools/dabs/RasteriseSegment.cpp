#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/dabs/GrainMemo.h"
#include "engine/tools/dabs/GrainSampler.h"
#include "engine/tools/detail/LoadWindowMemo.h"
#include "engine/tools/detail/PaperUnder.h"
#include "engine/tools/detail/SweptQuad.h"
#include "engine/tools/detail/TileSpanMemo.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(GrainMemo::kBlockWidth == kPaintTileSide, "a run of a tile reads one block row");

namespace {

// Where a row meets the quad, and where that point lies along and across it.
struct Crossing {
  float x = 0.0f;
  float along = 0.0f;
  float across = 0.0f;
};

// A soft edge of a row span: coverage grows from the anchor over 1 / factor cells.
struct Ramp {
  bool on = false;
  float anchor = 0.0f;
  float factor = 1.0f;
  int32_t limit = 0;  // left ramp: cells below it; right ramp: cells from it on
};

// |y - row| <= 1 without the sign's branches.
bool Near(int32_t y, int32_t row) {
  return static_cast<uint32_t>(y) - static_cast<uint32_t>(row) + 1u <= 2u;
}

float Reciprocal(float v) { return v != 0.0f ? 1.0f / v : 1.0f; }

float SideSlope(const FPoint& side) {
  return side.y != 0.0f ? std::fabs(side.x / side.y) : std::fabs(side.x);
}

int32_t RampCoverage(float distance, float factor) {
  const int32_t c = RoundToInt32(static_cast<double>(distance) * 256.0 * factor);
  return c < 0 ? 0 : (c > 256 ? 256 : c);
}

// A row's line through the quad: where a cell lies along and across it grows by a fixed step a
// column from the row's start, and the head's width follows the place along.
struct RowLine {
  float startX, startAlong, startAcross, dAlong, dAcross;
  FPoint previousEdge, edgeTurn;  // the previous edge, and the current edge less it
  bool turns;                     // edgeTurn is not (0, 0)
  float still;                    // the width everywhere along an edge that does not turn
};

// Where the edge does not turn, a turn of 0 adds only a zero at a finite place along, so every
// cell's width is the previous edge's length to the bit and its root is taken once a quad; a
// place that is not a number passes itself on through the sum and the root, as before.
bool EdgeTurns(const FPoint& turn) { return turn.x != 0.0f || turn.y != 0.0f; }
float StillWidth(const FPoint& edge) { return std::sqrt(edge.x * edge.x + edge.y * edge.y); }

// What a run of a row hands the brush, a tile's width at most.
struct RunScratch {
  float alongAcross[2 * kPaintTileSide];
  float width[kPaintTileSide];
  int32_t coverage[kPaintTileSide];
  int32_t grain[kPaintTileSide + 7];  // room for the grain's short last group
  PaintCell before[kPaintTileSide];
};

// The cell-by-cell sums of the places and widths, four cells at a time where SSE2 is there:
// each lane rounds as the scalar sum does, so the values are the same to the bit. No widths
// without `width`.
void FillPlaces(const RowLine& l, int32_t x, int32_t count, float* alongAcross, float* width) {
  int32_t k = 0;
#if defined(__SSE2__)
  const __m128 startX = _mm_set1_ps(l.startX), dAlong = _mm_set1_ps(l.dAlong);
  const __m128 dAcross = _mm_set1_ps(l.dAcross), startAlong = _mm_set1_ps(l.startAlong);
  const __m128 startAcross = _mm_set1_ps(l.startAcross);
  const __m128 epx = _mm_set1_ps(l.previousEdge.x), epy = _mm_set1_ps(l.previousEdge.y);
  const __m128 tx = _mm_set1_ps(l.edgeTurn.x), ty = _mm_set1_ps(l.edgeTurn.y);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), still = _mm_set1_ps(l.still);
  // max(0, v) then min(1, v) with the constant first: NaN and -0 pass as std::clamp passes them.
  auto clamp01 = [&](__m128 v) { return _mm_min_ps(one, _mm_max_ps(zero, v)); };
  for (; k + 4 <= count; k += 4) {
    const __m128 column =
        _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x + k), _mm_setr_epi32(0, 1, 2, 3)));
    const __m128 off = _mm_sub_ps(column, startX);
    const __m128 along = clamp01(_mm_add_ps(startAlong, _mm_mul_ps(off, dAlong)));
    const __m128 across = clamp01(_mm_add_ps(startAcross, _mm_mul_ps(off, dAcross)));
    _mm_storeu_ps(alongAcross + 2 * k, _mm_unpacklo_ps(along, across));
    _mm_storeu_ps(alongAcross + 2 * k + 4, _mm_unpackhi_ps(along, across));
    if (!width) continue;
    if (!l.turns) {
      const __m128 nan = _mm_cmpunord_ps(along, along);
      _mm_storeu_ps(width + k, _mm_or_ps(_mm_and_ps(nan, along), _mm_andnot_ps(nan, still)));
      continue;
    }
    const __m128 wx = _mm_add_ps(epx, _mm_mul_ps(tx, along));
    const __m128 wy = _mm_add_ps(epy, _mm_mul_ps(ty, along));
    _mm_storeu_ps(width + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(wx, wx), _mm_mul_ps(wy, wy))));
  }
#endif
  for (; k < count; ++k) {
    const float off = static_cast<float>(x + k) - l.startX;
    const float along = std::clamp(l.startAlong + off * l.dAlong, 0.0f, 1.0f);
    alongAcross[2 * k] = along;
    alongAcross[2 * k + 1] = std::clamp(l.startAcross + off * l.dAcross, 0.0f, 1.0f);
    if (!width) continue;
    if (!l.turns) {
      width[k] = along != along ? along : l.still;
      continue;
    }
    const float wx = l.previousEdge.x + l.edgeTurn.x * along;
    const float wy = l.previousEdge.y + l.edgeTurn.y * along;
    width[k] = std::sqrt(wx * wx + wy * wy);
  }
}

// A cell's place across, as FillPlaces works it out.
float AcrossAt(const RowLine& l, int32_t x) {
  return std::clamp(l.startAcross + (static_cast<float>(x) - l.startX) * l.dAcross, 0.0f, 1.0f);
}

// Full coverage but on the soft ends of the row.
void FillCoverage(const Ramp& left, const Ramp& right, int32_t x, int32_t count,
                  int32_t* coverage) {
  int32_t n = 0;
#if defined(__SSE2__)
  // A row's few cells: the library's fill costs more in its set-up than in its stores.
  const __m128i full = _mm_set1_epi32(256);
  for (; n + 4 <= count; n += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(coverage + n), full);
#endif
  for (; n < count; ++n) coverage[n] = 256;
  if (left.on)
    for (int32_t k = 0; k < count && x + k < left.limit; ++k)
      coverage[k] =
          std::min(coverage[k], RampCoverage(static_cast<float>(x + k) - left.anchor, left.factor));
  if (right.on)
    for (int32_t k = static_cast<int32_t>(std::clamp<int64_t>(int64_t{right.limit} - x, 0, count));
         k < count; ++k)
      coverage[k] = std::min(coverage[k],
                             RampCoverage(right.anchor - static_cast<float>(x + k), right.factor));
}

// A run's cells before its dabs, two at a time: a row's few cells cost the library's copy more
// in its call than in its moves.
void RasteriseSegmentCopyCells(const PaintCell* from, int32_t count, PaintCell* to) {
  int32_t k = 0;
#if defined(__SSE2__)
  for (; k + 2 <= count; k += 2)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
#endif
  for (; k < count; ++k) to[k] = from[k];
}

// A locked layer keeps every cell's alpha: the change of amount is scaled by the old alpha,
// and paint that thinned the cell shows the paper through it instead.
void KeepAlpha(PaintCell* cell, const PaintCell& before, uint32_t paper) {
  const uint32_t a0 = before.colour >> 24;
  const uint32_t f = (a0 * 0x810101u) >> 23;
  cell->amount = static_cast<uint16_t>(LerpChannel(before.amount, cell->amount, f));
  cell->colour = paint::KeepCellAlpha(cell->colour, a0, paper);
}

}  // namespace

void CToolBase::DabRow(const DabRun& run) {
  for (int32_t k = 0; k < run.count; ++k)
    DabAt(run.cells + k, run.x + k, run.y, run.grain[k], run.alongAcross + 2 * k,
          run.width ? run.width[k] : 0.0f, run.coverage[k]);
}

gCStatus CToolBase::RasteriseSegment(StrokeTarget* target, int32_t foldMode, FPoint fold,
                                     int32_t firstRow, int32_t endRow) {
  if (!target || !target->cells || !target->cells->GetMap() || !target->paper)
    return kStatusNoMemory;
  int32_t first = -1, last = -1;
  RasteriseRows({target, foldMode, fold, firstRow, endRow, true}, &first, &last);
  WidenChangedRows(first, last);
  return kStatusOk;
}

void CToolBase::RasteriseRows(const SegmentRowsJob& job, int32_t* firstChanged,
                              int32_t* lastChanged) {
  *firstChanged = *lastChanged = -1;
  StrokeTarget& target = *job.target;
  CPaintCellMap* map = target.cells->GetMap();
  const IRect bounds = map->GetBounds();
  const int32_t mapW = bounds.right, mapH = bounds.bottom;
  const SweptQuad q(previousState_.corners, currentState_.corners, mapH);
  const int32_t rowFrom = std::max({job.firstRow, bounds.top, 0});
  const int32_t rowTo = std::min(job.endRow, mapH);
  if (rowFrom >= rowTo) return;

  const float slL = SideSlope(q.sL), slR = SideSlope(q.sR);
  const float aL = slL > 1.0f ? 1.0f / slL : 1.0f, aR = slR > 1.0f ? 1.0f / slR : 1.0f;
  const float invE = Reciprocal(q.e.y), invEp = Reciprocal(q.ep.y);
  const float invSL = Reciprocal(q.sL.y), invSR = Reciprocal(q.sR.y);
  float ys[4] = {q.p1.y, q.p2.y, q.e1.y, q.e2.y};
  std::sort(ys, ys + 4);
  const int32_t vertexRow[2] = {RoundToInt32(ys[1]), RoundToInt32(ys[2])};
  FPoint prevA = q.p1, prevB = q.p2, curA = q.e1, curB = q.e2;
  if (job.foldMode == 5) prevA = curA = job.fold;
  if (job.foldMode == 6) prevB = curB = job.fold;

  const int32_t canvasW = canvas_ ? canvas_->GetWidth() : mapW;
  const int32_t canvasH = canvas_ ? canvas_->GetHeight() : mapH;
  GrainSampler grain;
  if (!grain.Init(target, canvasW, canvasH, 1)) return;
  const bool useGrain = readsGrain_ && grain.Strength() != 0;
  // A run's grain read in place from the stroke's memo, on the tool's own thread.
  GrainMemo* memo =
      job.ownThread && useGrain
          ? GrainMemoFor(grain, int64_t{rowTo} - rowFrom,
                         static_cast<double>(q.Right()) - static_cast<double>(q.Left()) + 2.0)
          : nullptr;
  const CImNav16* mask = target.scratchCells && target.selection && target.selection->IsLocked()
                             ? target.selection
                             : nullptr;
  const bool keepAlpha = target.layer && target.layer->GetLocked() != 0;
  float quietBelow = -1.0f, quietAbove = 2.0f;
  QuietAcross(&quietBelow, &quietAbove);
  const uint32_t paper = canvas_ ? canvas_->GetPaperColour() : 0xFFFFFFFFu;
  CanvasDirtyRows* dirty = canvas_ ? canvas_->GetDirtyRows() : nullptr;
  int32_t* rowStarts = canvas_ ? DirtyRowStarts(dirty, canvasH) : nullptr;
  int32_t* rowEnds = rowStarts ? dirty->rowMaximum.GetData() : nullptr;
  int32_t columnLo = 0x7FFFFFFF, columnHi = -1;

  // The band's own walker: it holds the map resident, paging it in when it was paged out.
  const IRect rows{bounds.left, rowFrom, bounds.right, rowTo};
  CPaintCellNav cells(map, &rows);
  TileSpanMemo spans(&cells);
  const LoadWindowScope loadWindows(this);
  const FPoint edgeTurn{q.e.x - q.ep.x, q.e.y - q.ep.y};
  const bool edgeTurns = EdgeTurns(edgeTurn);
  const float stillWidth = edgeTurns ? 0.0f : StillWidth(q.ep);
  constexpr int32_t kNotYet = INT32_MIN;  // no row painted yet
  int64_t rowV = 0, rowU = 0;
  int32_t rowVAt = kNotYet, rowUAt = kNotYet;
  RunScratch runScratch;

  // The quad's own rows, less a horizontal side's shared row.
  const int32_t yFrom = static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(rowFrom, int64_t{q.y0} + (q.topFlag ? 1 : 0)), rowTo));
  const int64_t yTo = std::min<int64_t>(rowTo, int64_t{q.y1} - (q.bottomFlag ? 1 : 0));
  SegmentRows previousRows(prevA, prevB, static_cast<int32_t>(yTo)),
      currentRows(curA, curB, static_cast<int32_t>(yTo));
  for (int32_t y = yFrom; y < yTo; ++y) {
    const float yf = static_cast<float>(y);
    int32_t found = 0;
    Crossing start, end;
    Ramp left, right;
    auto addEdge = [&](float x, float along, float across) {
      if (x == kNoPoint) return;
      // The halves of a fold meet at its point: a row through it crosses there once, and its
      // other end is a side.
      if (found == 1 && job.foldMode != -1 && x == start.x) return;
      const Crossing c{x, along, across};
      if (found == 0)
        start = end = c;
      else if (x <= start.x)
        start = c;
      else if (x >= end.x)
        end = c;
      ++found;
    };
    auto addSide = [&](float x, float along, float across, float slope, float factor) {
      if (x == kNoPoint) return;
      const Crossing c{x, along, across};
      if (found == 0 || x <= start.x) {
        if (found == 0) end = c;
        start = c;
        left = {true, x, factor, RoundToInt32(static_cast<double>(x) + slope + 1.5)};
      } else {
        end = c;
        right = {true, x, factor, RoundToInt32(static_cast<double>(x) - slope - 1.0)};
      }
      ++found;
    };
    addEdge(previousRows.At(y), 0.0f, (yf - q.p1.y) * invEp);
    addEdge(currentRows.At(y), 1.0f, (yf - q.e1.y) * invE);
    if (found < 2 && job.foldMode != 5)
      addSide(QuadSegmentX(q.p1, q.e1, yf), (yf - q.p1.y) * invSL, 0.0f, slL, aL);
    if (found < 2 && job.foldMode != 6)
      addSide(QuadSegmentX(q.p2, q.e2, yf), (yf - q.p2.y) * invSR, 1.0f, slR, aR);
    if (found == 0) continue;

    int32_t x0 = left.on ? RoundToInt32(static_cast<double>(start.x) - 0.5) : RoundToInt32(start.x);
    int32_t x1 = right.on ? RoundToInt32(static_cast<double>(end.x) + 0.5) : RoundToInt32(end.x);
    // Near a corner of the quad the row may end just inside a side it did not cross.
    if (Near(y, vertexRow[0]) || Near(y, vertexRow[1])) {
      const struct {
        FPoint a, b;
        float slope, factor;
      } sides[2] = {{q.p1, q.e1, slL, aL}, {q.p2, q.e2, slR, aR}};
      for (int32_t s = 0; s < 2 && !left.on; ++s) {
        const float lx = QuadLineX(sides[s].a, sides[s].b, yf);
        if (lx != kNoPoint && start.x > lx && start.x - lx <= sides[s].slope + 0.5f)
          left = {true, lx, sides[s].factor,
                  RoundToInt32(static_cast<double>(lx) + sides[s].slope + 1.5)};
      }
      for (int32_t s = 0; s < 2 && !right.on; ++s) {
        const float lx = QuadLineX(sides[s].a, sides[s].b, yf);
        if (lx != kNoPoint && end.x < lx && end.x >= lx - sides[s].slope - 0.5f)
          right = {true, lx, sides[s].factor,
                   RoundToInt32(static_cast<double>(lx) - sides[s].slope - 1.0)};
      }
    }
    if (x0 < 0) x0 = 0;
    if (x1 > mapW) x1 = mapW;
    if (right.limit > mapW) right.limit = mapW;
    if (x0 >= x1) continue;

    const float span = end.x - start.x;
    const float dAlong = span != 0.0f ? (end.along - start.along) / span : 0.0f;
    const float dAcross = span != 0.0f ? (end.across - start.across) / span : 0.0f;
    const uint16_t* maskRow = mask && y < mask->GetHeight() ? mask->Row(y) : nullptr;
    const int32_t maskW = mask ? mask->GetWidth() : 0;
    GrainSampler::Rows texels{nullptr, nullptr, 0};
    int64_t u = 0;
    const bool runsFromMemo = memo && !maskRow && !cellByCellDabs_;
    if (useGrain && !runsFromMemo) {
      // Stepped from the last painted row's phases: the division of a fresh phase costs more
      // than a short row's cells.
      rowV = rowVAt == y - 1 ? grain.NextV(rowV) : grain.PhaseV(y);
      rowVAt = y;
      rowU = rowUAt != kNotYet ? grain.PhaseUNear(rowU, rowUAt, x0) : grain.PhaseU(x0);
      rowUAt = x0;
      texels = grain.RowsAt(rowV);
      u = rowU;
    }
    int32_t xlo = 0x7FFFFFFF, xhi = -1;
    const RowLine line{start.x, start.along, start.across, dAlong,    dAcross,
                       q.ep,    edgeTurn,    edgeTurns,    stillWidth};
    PaintCell* run = nullptr;
    int32_t runStart = 0, runEnd = 0;
    auto fetchRun = [&](int32_t x) {
      int32_t n = 0;
      run = spans.Span(x, y, &n);
      if (n <= 0) return false;
      runStart = x;
      runEnd = x + n;
      // The quad's next row mostly lies under this run within the same tile: fetching it
      // now hides the wait for memory behind this row's dabs.
      if (run && ((y + 1) & kPaintTileMask) != 0) {
        const PaintCell* below = run + kPaintTileSide;
        const int32_t count = std::min(n, x1 - x);
        for (int32_t k = 0; k < count; k += 8) __builtin_prefetch(below + k, 1);
        __builtin_prefetch(below + count - 1, 1);
      }
      return true;
    };
    if (!maskRow && !cellByCellDabs_ && !keepAlpha) {
      // A row the brush leaves as it is from end to end (its places across run one way) only
      // has its tiles made, as its dabs would.
      const float a0 = AcrossAt(line, x0), a1 = AcrossAt(line, x1 - 1);
      if ((a0 <= quietBelow && a1 <= quietBelow) || (a0 >= quietAbove && a1 >= quietAbove)) {
        for (int32_t x = x0; x < x1 && fetchRun(x);) x = runEnd;
        continue;
      }
    }
    if (!maskRow && !cellByCellDabs_) {
      // Whole runs of a tile at a time: the places, coverage and grain of the run first, then
      // the brush's dabs, then which cells changed.
      for (int32_t x = x0; x < x1;) {
        if (!fetchRun(x)) break;
        const int32_t count = std::min(runEnd, x1) - x;
        if (!run) {  // a tile that could not be made stays unpainted
          for (int32_t k = 0; k < count && useGrain && !runsFromMemo; ++k) u = grain.NextU(u);
          x += count;
          continue;
        }
        RunScratch& s = runScratch;
        float* widths = readsDabWidth_ ? s.width : nullptr;
        FillPlaces(line, x, count, s.alongAcross, widths);
        FillCoverage(left, right, x, count, s.coverage);
        // A run lies within one tile, and so within one block of the memo.
        const int32_t* runGrain = runsFromMemo ? memo->Row(x, y) : s.grain;
        if (!runGrain) {
          runGrain = s.grain;
          (void)grain.FillRow(grain.RowsAt(grain.PhaseV(y)), grain.PhaseU(x), count, s.grain, true);
        } else if (!runsFromMemo) {
          if (useGrain)
            u = grain.FillRow(texels, u, count, s.grain, true);
          else
            std::fill_n(s.grain, count, 0);
        }
        PaintCell* first = run + (x - runStart);
        RasteriseSegmentCopyCells(first, count, s.before);
        DabRow({first, x, y, count, runGrain, s.alongAcross, widths, s.coverage});
        if (keepAlpha)
          for (int32_t k = 0; k < count; ++k) KeepAlpha(first + k, s.before[k], paper);
        // Only the first and last changed cells of the run matter: met from either end.
        int32_t lo = 0;
        while (lo < count && PaintCellBits(first[lo]) == PaintCellBits(s.before[lo])) ++lo;
        if (lo < count) {
          int32_t hi = count - 1;
          while (PaintCellBits(first[hi]) == PaintCellBits(s.before[hi])) --hi;
          xlo = std::min(xlo, x + lo);
          xhi = x + hi;
        }
        x += count;
      }
    } else {
      for (int32_t x = x0; x < x1; ++x, u = useGrain ? grain.NextU(u) : 0) {
        if (maskRow && x < maskW) {
          const uint32_t m = static_cast<uint16_t>(~maskRow[x]);
          if ((m >> 8) * (m & 255u) / 255u == 0) continue;
        }
        if (x >= runEnd && !fetchRun(x)) break;
        if (!run) continue;  // a tile that could not be made stays unpainted
        PaintCell* cell = run + (x - runStart);
        float alongAcross[2] = {
            std::clamp(start.along + (static_cast<float>(x) - start.x) * dAlong, 0.0f, 1.0f),
            std::clamp(start.across + (static_cast<float>(x) - start.x) * dAcross, 0.0f, 1.0f)};
        const float wx = q.ep.x + (q.e.x - q.ep.x) * alongAcross[0];
        const float wy = q.ep.y + (q.e.y - q.ep.y) * alongAcross[0];
        const float width = readsDabWidth_ ? std::sqrt(wx * wx + wy * wy) : 0.0f;
        int32_t coverage = 256;
        if (left.on && x < left.limit)
          coverage =
              std::min(coverage, RampCoverage(static_cast<float>(x) - left.anchor, left.factor));
        if (right.on && x >= right.limit)
          coverage =
              std::min(coverage, RampCoverage(right.anchor - static_cast<float>(x), right.factor));
        const int32_t g = useGrain ? grain.Value(texels, u) : 0;
        const PaintCell before = *cell;
        DabAt(cell, x, y, g, alongAcross, width, coverage);
        if (keepAlpha) KeepAlpha(cell, before, paper);
        if (PaintCellBits(*cell) != PaintCellBits(before)) {
          xlo = std::min(xlo, x);
          xhi = x;
        }
      }
    }
    if (xhi < 0) continue;
    if (xlo > 0) --xlo;
    if (xhi < mapW - 1) ++xhi;
    if (*firstChanged < 0) *firstChanged = y;
    *lastChanged = y;
    columnLo = std::min(columnLo, xlo);
    columnHi = std::max(columnHi, std::min(xhi, mapW - 1));
    // A band owns its rows; only the overall columns are shared.
    if (rowStarts && y < canvasH) {
      rowStarts[y] = std::min(rowStarts[y], xlo);
      rowEnds[y] = std::max(rowEnds[y], xhi);
    }
  }
  cells.ReleaseTiles();
  if (rowStarts && columnHi >= 0) {
    std::lock_guard<std::mutex> lock(toolLock_);
    dirty->firstColumn = std::min(dirty->firstColumn, columnLo);
    dirty->lastColumn = std::max(dirty->lastColumn, columnHi);
  }
}
