#include <algorithm>
#include <cmath>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/detail/AlphaCellMix.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/SmudgeCells.h"
#include "framework/image/CImNav.h"

gCStatus CSmudgeNew::SmearSegment(StrokeTarget* target, IRect* dirty) {
  *dirty = {0, 0, 0, 0};
  if (!target || !target->cells || !target->cells->GetMap() || !canvas_) return kStatusOk;
  const float r = GetSizeForSample(currentState_.head) / 2.0f;
  const FPoint d{segmentTo_.x - segmentFrom_.x, segmentTo_.y - segmentFrom_.y};
  const float length = segmentLength_;

  IRect rect = BoxAround(segmentFrom_, r);
  const IRect to = BoxAround(segmentTo_, r);
  rect = {std::min(rect.left, to.left), std::min(rect.top, to.top), std::max(rect.right, to.right),
          std::max(rect.bottom, to.bottom)};
  const IRect bounds = target->cells->GetMap()->GetBounds();
  const int32_t width = std::min(canvas_->GetWidth(), bounds.right);
  const int32_t height = std::min(canvas_->GetHeight(), bounds.bottom);
  gCStatus status = canvas_->UndoSaveTilesInRect(target->layer, rect);
  if (status != kStatusOk) return status;
  status =
      PrepareProtection(target, {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1});
  if (status != kStatusOk) return status;
  *dirty = {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
            std::min(rect.bottom, height)};

  int32_t n = paint::Round(length);
  if (n < 1) n = 1;
  for (int32_t i = n - 1; i >= 0; --i) {
    const float share = static_cast<float>(i) / static_cast<float>(n);
    const FPoint p{segmentTo_.x - d.x * share, segmentTo_.y - d.y * share};
    const IRect origin = BoxAround(p, r);
    IRect box{origin.left - 1, origin.top - 1, origin.right + 1, origin.bottom + 1};
    const int32_t w = box.right - box.left, h = box.bottom - box.top;
    if (carriedWidth_ < w || carriedHeight_ < h) {
      if (carried_.SetSize(static_cast<uint64_t>(w) * static_cast<uint64_t>(h), 0) == 0)
        return kStatusNoMemory;
      carriedWidth_ = w;
      carriedHeight_ = h;
      std::fill_n(carried_.GetData(), static_cast<size_t>(w) * static_cast<size_t>(h),
                  kSmudgeFreshCell);
      fresh_ = 0;
    } else if (fresh_ != 0) {
      for (int32_t y = 0; y < h; ++y)
        std::fill_n(
            carried_.GetData() + static_cast<size_t>(y) * static_cast<size_t>(carriedWidth_),
            static_cast<size_t>(w), kSmudgeFreshCell);
      fresh_ = 0;
    }
    box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width),
           std::min(box.bottom, height)};
    if (box.left >= box.right || box.top >= box.bottom) continue;
    // A segment without length has no direction to drag along: it moves nothing.
    if (!(length > 0.0f)) continue;
    SmearBandJob model;
    model.target = target;
    model.box = box;
    model.tile = {box.left + 1 - origin.left, box.top + 1 - origin.top, box.right + 1 - origin.left,
                  box.bottom + 1 - origin.top};
    model.position = p;
    model.radius = r;
    const int32_t rows = box.bottom - box.top;
    if (int64_t{box.right - box.left} * rows < smearPooledCells_) {
      model.firstRow = 0;
      model.endRow = rows;
      SmearPickUpBand(model);
      SmearDepositBand(model);
      continue;
    }
    status = RunBands(&smearJobs_, model, rows, 4, &SmearPickUpJob);
    if (status == kStatusOk) status = RunBands(&smearJobs_, model, rows, 4, &SmearDepositJob);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

uint32_t CSmudgeNew::SmearPickUpJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::smearJobs_, &CSmudgeNew::SmearPickUpBand>(tool, job);
}

uint32_t CSmudgeNew::SmearDepositJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::smearJobs_, &CSmudgeNew::SmearDepositBand>(tool, job);
}

void CSmudgeNew::SmearPickUpBand(const SmearBandJob& job) {
#if defined(__SSE2__)
  if (smearCellwise_ || smudge::ProtectionMask(*job.target)) {
    SmearPickUpCellwise(job);
    return;
  }
  const FPoint u{(segmentTo_.x - segmentFrom_.x) / segmentLength_,
                 (segmentTo_.y - segmentFrom_.y) / segmentLength_};
  CPaintCellMap* map = job.target->cells->GetMap();
  const IRect bounds = map->GetBounds();
  const float carry = workingSmearCarry_;
  const cellmix::AlphaMixWeight weight(1.0f - carry);
  const bool real = GetRealBlending() != 0;
  // Four at once needs plain blending and a weight below 1; one weight serves every cell.
  const bool quads = !real && carry != 1.0f && weight.w != 1.0f;
  const __m128i lanes = cellmix::OpaqueLanes(weight);
  auto pick = [&](PaintCell& t, const PaintCell& s) {
    if (IsSmudgeFresh(t))
      t = s;
    else if (carry != 1.0f)
      cellmix::MixWithAlpha(&t, s, weight, real);
  };
  smudge::CellRun cells(map);
  const int32_t columns = job.box.right - job.box.left;
  const int32_t sx0 = paint::Round(static_cast<float>(job.box.left) - u.x);
  // The columns whose source lies on the layer.
  const int32_t first = std::max(0, -sx0);
  const int32_t end =
      static_cast<int32_t>(std::min<int64_t>(columns, int64_t{bounds.right} - int64_t{sx0}));
  for (int32_t y = job.firstRow; y < job.endRow; ++y) {
    const int32_t sy = paint::Round(static_cast<float>(job.box.top + y) - u.y);
    if (sy < 0 || sy >= bounds.bottom || sx0 >= bounds.right) continue;
    PaintCell* carried =
        carried_.GetData() +
        static_cast<size_t>(job.tile.top + y) * static_cast<size_t>(carriedWidth_) +
        static_cast<size_t>(job.tile.left);
    for (int32_t x = first; x < end;) {
      int32_t run = 0;
      const PaintCell* source = cells.At(sx0 + x, sy, false, &run);
      const int32_t stop = std::min(end, x + run);
      if (!source) {
        for (; x < stop; ++x) pick(carried[x], PaintCell{});
        continue;
      }
      if (quads) {
        // Loaded, opaque paint picked up from opaque paint, the common case in wet paint.
        for (; x + 4 <= stop; x += 4, source += 4) {
          auto* t = reinterpret_cast<__m128i*>(carried + x);
          const auto* s = reinterpret_cast<const __m128i*>(source);
          const __m128i t0 = _mm_loadu_si128(t), t1 = _mm_loadu_si128(t + 1);
          const __m128i s0 = _mm_loadu_si128(s), s1 = _mm_loadu_si128(s + 1);
          // Opaque carried cells are never the fresh marker, whose alpha is 0.
          if (cellmix::AllOpaque(_mm_and_si128(t0, t1), _mm_and_si128(s0, s1))) {
            _mm_storeu_si128(t, cellmix::MixedOpaquePairLanes(t0, s0, lanes, lanes));
            _mm_storeu_si128(t + 1, cellmix::MixedOpaquePairLanes(t1, s1, lanes, lanes));
          } else {
            for (int32_t j = 0; j < 4; ++j) pick(carried[x + j], source[j]);
          }
        }
      }
      for (; x < stop; ++x, ++source) pick(carried[x], *source);
    }
  }
#else
  SmearPickUpCellwise(job);
#endif
}

#if defined(__SSE2__)
namespace {

constexpr int32_t kDepositChunk = 64;
// Boxes up to this wide work out each column's share of the head's distance once per band.
constexpr int32_t kDepositAcross = 1024;

// ((cx - centre) / radius)^2 of `count` columns from firstColumn on, four at a time (the last
// group may run past count); the cell-by-cell pass's dx * dx to the bit.
void AcrossSquares(float* out, int32_t firstColumn, int32_t count, float centre, float radius) {
  const __m128 px = _mm_set1_ps(centre), r = _mm_set1_ps(radius);
  const __m128i columns = _mm_setr_epi32(0, 1, 2, 3);
  for (int32_t i = 0; i < count; i += 4) {
    const __m128 cx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(firstColumn + i), columns));
    const __m128 dx = _mm_div_ps(_mm_sub_ps(cx, px), r);
    _mm_storeu_ps(out + i, _mm_mul_ps(dx, dx));
  }
}

// The deposit weights of up to kDepositChunk columns of one row, four at a time in the steps
// the cell-by-cell pass takes one at a time, so every value is that pass's to the bit: w is 0
// where nothing is laid (outside the head, or no weight), else held to (0, 1]; colour and
// weight shares as AlphaMixWeight works them out.
struct DepositWeights {
  alignas(16) float w[kDepositChunk];
  alignas(16) int32_t w256[kDepositChunk];
  alignas(16) int32_t opaque256[kDepositChunk];

  // From the columns' squared distances across and the row's squared distance down.
  void Fill(const float* across, int32_t count, float down, const float* falloff, float k) {
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    const __m128 dy2 = _mm_set1_ps(down), scale = _mm_set1_ps(k), steps = _mm_set1_ps(9999.0f);
    const __m128 to256 = _mm_set1_ps(256.0f);
    // Saturate(v, 256): NaN and below 0 to 0, else rounded and held to 256.
    auto saturate = [&](__m128 v) {
      const __m128 rounded = _mm_add_ps(v, half);
      const __m128 full = _mm_cmpge_ps(rounded, to256);
      __m128i n = _mm_cvttps_epi32(_mm_andnot_ps(full, rounded));
      n = _mm_or_si128(_mm_andnot_si128(_mm_castps_si128(full), n),
                       _mm_and_si128(_mm_castps_si128(full), _mm_set1_epi32(256)));
      return _mm_and_si128(n, _mm_castps_si128(_mm_cmpgt_ps(v, zero)));
    };
    for (int32_t i = 0; i < count; i += 4) {
      const __m128 q = _mm_add_ps(_mm_loadu_ps(across + i), dy2);
      const __m128 inside = _mm_cmplt_ps(q, one);
      alignas(16) int32_t index[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(index),
                      _mm_and_si128(_mm_castps_si128(inside),
                                    _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(q, steps), half))));
      __m128 v = _mm_mul_ps(
          _mm_setr_ps(falloff[index[0]], falloff[index[1]], falloff[index[2]], falloff[index[3]]),
          scale);
      const __m128 over = _mm_cmpgt_ps(v, one);
      v = _mm_or_ps(_mm_and_ps(over, one), _mm_andnot_ps(over, v));
      v = _mm_and_ps(v, _mm_and_ps(inside, _mm_cmpgt_ps(v, zero)));
      _mm_store_ps(w + i, v);
      _mm_store_si128(reinterpret_cast<__m128i*>(w256 + i), saturate(_mm_mul_ps(v, to256)));
      _mm_store_si128(reinterpret_cast<__m128i*>(opaque256 + i),
                      saturate(_mm_mul_ps(_mm_sub_ps(_mm_add_ps(v, one), one), to256)));
    }
  }
};

}  // namespace
#endif

void CSmudgeNew::SmearDepositBand(const SmearBandJob& job) {
#if defined(__SSE2__)
  const CImNav16* mask = smudge::ProtectionMask(*job.target);
  const bool locked = job.target->layer && job.target->layer->GetLocked() != 0;
  const bool real = GetRealBlending() != 0;
  if (smearCellwise_ || mask || locked || real) {
    SmearDepositCellwise(job);
    return;
  }
  const FPoint u{(segmentTo_.x - segmentFrom_.x) / segmentLength_,
                 (segmentTo_.y - segmentFrom_.y) / segmentLength_};
  CPaintCellMap* map = job.target->cells->GetMap();
  const IRect bounds = map->GetBounds();
  const uint32_t paper = canvas_ ? canvas_->GetPaperColour() : 0xFFFFFFFFu;
  const float* falloff = GaussianFalloffTable();
  const float k = SmearDepositScale();
  smudge::CellRun cells(map);
  const int32_t columns = job.box.right - job.box.left;
  const int32_t sx0 = paint::Round(static_cast<float>(job.box.left) - u.x);
  WrittenSpans spans(this);
  DepositWeights weights;
  // The columns' distances across hang on the sub-step alone: worked out once for the band.
  alignas(16) float acrossBand[kDepositAcross + 4];
  alignas(16) float acrossChunk[kDepositChunk + 4];
  const bool hoisted = columns <= kDepositAcross;
  // Three columns past the box too: the last group of four reads them.
  if (hoisted) AcrossSquares(acrossBand, job.box.left, columns + 3, job.position.x, job.radius);
  for (int32_t y = job.firstRow; y < job.endRow; ++y) {
    const int32_t cy = job.box.top + y;
    const int32_t sy = paint::Round(static_cast<float>(cy) - u.y);
    if (sy < 0 || sy >= bounds.bottom || sx0 >= bounds.right) continue;
    const PaintCell* carriedRow =
        carried_.GetData() +
        static_cast<size_t>(job.tile.top + y) * static_cast<size_t>(carriedWidth_) +
        static_cast<size_t>(job.tile.left);
    const float dy = (static_cast<float>(cy) - job.position.y) / job.radius;
    const float down = dy * dy;
    // The row's cells inside the head: the distance grows away from the centre both ways.
    int32_t from = 0, to = columns;
    if (hoisted) {
      while (from < to && !(acrossBand[from] + down < 1.0f)) ++from;
      while (to > from && !(acrossBand[to - 1] + down < 1.0f)) --to;
    }
    for (int32_t x0 = from; x0 < to; x0 += kDepositChunk) {
      const int32_t n = std::min(kDepositChunk, to - x0);
      const float* across = acrossBand + x0;
      if (!hoisted) {
        AcrossSquares(acrossChunk, job.box.left + x0, n, job.position.x, job.radius);
        across = acrossChunk;
      }
      weights.Fill(across, n, down, falloff, k);
      const PaintCell* carried = carriedRow + x0;
      for (int32_t i = 0; i < n;) {
        if (!(weights.w[i] > 0.0f) || IsSmudgeFresh(carried[i])) {
          ++i;
          continue;
        }
        const int32_t cx = job.box.left + x0 + i;
        int32_t run = 0;
        PaintCell* cell = cells.At(cx, cy, true, &run);
        if (!cell) {  // a tile that could not be made stays as it was
          ++i;
          continue;
        }
        // Four cells of one tile laying opaque paint on opaque paint below a whole weight.
        if (i + 4 <= n && run >= 4) {
          const __m128 w4 = _mm_loadu_ps(weights.w + i);
          const bool partial =
              _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(w4, _mm_setzero_ps()),
                                         _mm_cmplt_ps(w4, _mm_set1_ps(1.0f)))) == 0xF;
          auto* d = reinterpret_cast<__m128i*>(cell);
          const auto* s = reinterpret_cast<const __m128i*>(carried + i);
          const __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1);
          const __m128i s0 = _mm_loadu_si128(s), s1 = _mm_loadu_si128(s + 1);
          if (partial && cellmix::AllOpaque(_mm_and_si128(d0, d1), _mm_and_si128(s0, s1))) {
            __m128i lanes[4];
            cellmix::OpaqueLanes4(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights.opaque256 + i)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights.w256 + i)), lanes);
            const __m128i m0 = cellmix::MixedOpaquePairLanes(d0, s0, lanes[0], lanes[1]);
            const __m128i m1 = cellmix::MixedOpaquePairLanes(d1, s1, lanes[2], lanes[3]);
            _mm_storeu_si128(d, m0);
            _mm_storeu_si128(d + 1, m1);
            // Which of the 8-byte cells changed: two 32-bit lanes a cell.
            const uint32_t same =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi32(d0, m0))) |
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi32(d1, m1))) << 16;
            if (same != 0xFFFFFFFFu) {
              for (int32_t j = 0; j < 4; ++j)
                if (((same >> (8 * j)) & 0xFF) != 0xFF) spans.Column(cx + j);
            }
            i += 4;
            continue;
          }
        }
        if (MixAlphaInto(cell, carried[i], weights.w[i], false, false, paper)) spans.Column(cx);
        ++i;
      }
    }
    spans.EndRow(cy);
  }
#else
  SmearDepositCellwise(job);
#endif
}
