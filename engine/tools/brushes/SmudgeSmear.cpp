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
  const FPoint u{(segmentTo_.x - segmentFrom_.x) / segmentLength_,
                 (segmentTo_.y - segmentFrom_.y) / segmentLength_};
  CPaintCellMap* map = job.target->cells->GetMap();
  const IRect bounds = map->GetBounds();
  const CImNav16* mask = smudge::ProtectionMask(*job.target);
  const float carry = workingSmearCarry_;
  const cellmix::AlphaMixWeight weight(1.0f - carry);
  const bool real = GetRealBlending() != 0;
  // Pairs need plain blending, a weight below 1 and no mask to look up cell by cell.
  [[maybe_unused]] const bool pairs = !real && !mask && carry != 1.0f && weight.w != 1.0f;
  smudge::CellRun cells(map);
  const int32_t columns = job.box.right - job.box.left;
  for (int32_t y = job.firstRow; y < job.endRow; ++y) {
    const int32_t sx0 = paint::Round(static_cast<float>(job.box.left) - u.x);
    const int32_t sy = paint::Round(static_cast<float>(job.box.top + y) - u.y);
    if (sy < 0 || sy >= bounds.bottom || sx0 >= bounds.right) continue;
    PaintCell* carried =
        carried_.GetData() +
        static_cast<size_t>(job.tile.top + y) * static_cast<size_t>(carriedWidth_) +
        static_cast<size_t>(job.tile.left);
    for (int32_t x = 0; x < columns; ++x) {
      const int32_t sx = sx0 + x;
      if (sx < 0 || sx >= bounds.right) continue;
      if (mask && smudge::MaskBlocks(smudge::MaskAt(mask, job.box.left + x, job.box.top + y)))
        continue;
      const PaintCell* source = cells.At(sx, sy, false);
#if defined(__SSE2__)
      // Two loaded, opaque cells over opaque paint, the common case in wet paint, mix at once.
      if (pairs && x + 1 < columns && sx + 1 < bounds.right && source &&
          cells.At(sx + 1, sy, false) == source + 1 && !IsSmudgeFresh(carried[x]) &&
          !IsSmudgeFresh(carried[x + 1]) &&
          (carried[x].colour & carried[x + 1].colour & source[0].colour & source[1].colour) >> 24 ==
              255u) {
        auto* pair = reinterpret_cast<__m128i*>(carried + x);
        _mm_storeu_si128(
            pair, cellmix::MixedOpaquePair(
                      _mm_loadu_si128(pair),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), weight, weight));
        ++x;
        continue;
      }
#endif
      const PaintCell s = source ? *source : PaintCell{};
      PaintCell& t = carried[x];
      if (IsSmudgeFresh(t))
        t = s;
      else if (carry != 1.0f)
        cellmix::MixWithAlpha(&t, s, weight, real);
    }
  }
}

void CSmudgeNew::SmearDepositBand(const SmearBandJob& job) {
  const FPoint u{(segmentTo_.x - segmentFrom_.x) / segmentLength_,
                 (segmentTo_.y - segmentFrom_.y) / segmentLength_};
  CPaintCellMap* map = job.target->cells->GetMap();
  const IRect bounds = map->GetBounds();
  const CImNav16* mask = smudge::ProtectionMask(*job.target);
  const bool locked = job.target->layer && job.target->layer->GetLocked() != 0;
  const uint32_t paper = canvas_ ? canvas_->GetPaperColour() : 0xFFFFFFFFu;
  const float* falloff = GaussianFalloffTable();
  const float k = smudgeSize_ > 0.0f ? (previousStrength_ + strength_) / 2.0f * 80.0f /
                                           smudgeSize_ * 150.0f / 255.0f
                                     : 0.0f;
  const bool real = GetRealBlending() != 0;
  // Pairs need plain blending, no mask and no locked alpha to look after cell by cell.
  [[maybe_unused]] const bool pairs = !real && !mask && !locked;
  smudge::CellRun cells(map);
  const int32_t columns = job.box.right - job.box.left;
  WrittenSpans spans(this);
  for (int32_t y = job.firstRow; y < job.endRow; ++y) {
    const int32_t cy = job.box.top + y;
    const int32_t sx0 = paint::Round(static_cast<float>(job.box.left) - u.x);
    const int32_t sy = paint::Round(static_cast<float>(cy) - u.y);
    if (sy < 0 || sy >= bounds.bottom || sx0 >= bounds.right) continue;
    const PaintCell* carried =
        carried_.GetData() +
        static_cast<size_t>(job.tile.top + y) * static_cast<size_t>(carriedWidth_) +
        static_cast<size_t>(job.tile.left);
    const float dy = (static_cast<float>(cy) - job.position.y) / job.radius;
    for (int32_t x = 0; x < columns; ++x) {
      const int32_t cx = job.box.left + x;
      const float dx = (static_cast<float>(cx) - job.position.x) / job.radius;
      const float q = dx * dx + dy * dy;
      if (!(q < 1.0f)) continue;
      if (mask && smudge::MaskAllowed(smudge::MaskAt(mask, cx, cy)) == 0) continue;
      float w = falloff[paint::Round(q * 9999.0f)] * k;
      if (w > 1.0f) w = 1.0f;
      if (!(w > 0.0f) || IsSmudgeFresh(carried[x])) continue;
      PaintCell* cell = cells.At(cx, cy, true);
      if (!cell) continue;  // a tile that could not be made stays as it was
#if defined(__SSE2__)
      // The next cell too, when both lay opaque paint on opaque paint below a whole weight.
      if (pairs && w < 1.0f && x + 1 < columns && !IsSmudgeFresh(carried[x + 1]) &&
          (cell->colour & carried[x].colour & carried[x + 1].colour) >> 24 == 255u) {
        const float dx1 = (static_cast<float>(cx + 1) - job.position.x) / job.radius;
        const float q1 = dx1 * dx1 + dy * dy;
        float w1 = q1 < 1.0f ? falloff[paint::Round(q1 * 9999.0f)] * k : 0.0f;
        if (w1 > 1.0f) w1 = 1.0f;
        PaintCell* next = w1 > 0.0f && w1 < 1.0f ? cells.At(cx + 1, cy, true) : nullptr;
        if (next == cell + 1 && (next->colour >> 24) == 255u) {
          auto* pair = reinterpret_cast<__m128i*>(cell);
          const __m128i before = _mm_loadu_si128(pair);
          const __m128i mixed = cellmix::MixedOpaquePair(
              before, _mm_loadu_si128(reinterpret_cast<const __m128i*>(carried + x)),
              cellmix::AlphaMixWeight(w), cellmix::AlphaMixWeight(w1));
          _mm_storeu_si128(pair, mixed);
          // Which of the two 8-byte cells changed: a 32-bit lane mask, two lanes a cell.
          const int same = _mm_movemask_epi8(_mm_cmpeq_epi32(before, mixed));
          if ((same & 0x00FF) != 0x00FF) spans.Column(cx);
          if ((same & 0xFF00) != 0xFF00) spans.Column(cx + 1);
          ++x;
          continue;
        }
      }
#endif
      if (MixAlphaInto(cell, carried[x], w, real, locked, paper)) spans.Column(cx);
    }
    spans.EndRow(cy);
  }
}
