/*
 * Drags paint along one stroke segment in steps about a cell long. Each step mixes layer cells
 * from one cell behind into carried_, then lays carried_ back on the layer under the head's
 * falloff. Carried paint lasts across steps and segments until fresh_ is set or the head outgrows
 * the buffer. Small steps run on the calling thread, larger ones in bands through RunBands.
 */
#include <algorithm>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/detail/PaintNotation.h"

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
  // Undo is saved before any cell changes. A failure up to here leaves dirty empty; one inside the
  // loop returns with dirty covering the steps already laid.
  gCStatus status = canvas_->UndoSaveTilesInRect(target->layer, rect);
  if (status != kStatusOk) return status;
  status =
      PrepareProtection(target, {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1});
  if (status != kStatusOk) return status;
  *dirty = {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
            std::min(rect.bottom, height)};

  int32_t n = paint::Round(length);
  if (n < 1) n = 1;
  // Counting down makes the last share 0, so the final step lands on segmentTo_. With length 3.4,
  // n is 3 and the shares are 2/3, 1/3 and 0.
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
      // Rows lie carriedWidth_ apart, which may exceed w, so just the corner in use is reset.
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
    // Where the clipped box starts within carried_, which is laid out for the unclipped one: with
    // origin.left -3 the full box starts at -4, the clipped one at 0, and tile.left is 4.
    model.tile = {box.left + 1 - origin.left, box.top + 1 - origin.top, box.right + 1 - origin.left,
                  box.bottom + 1 - origin.top};
    model.position = p;
    model.radius = r;
    const int32_t rows = box.bottom - box.top;
    const bool rowByRow = SmearRowByRow(*target);
    if (int64_t{box.right - box.left} * rows < smearPooledCells_) {
      model.firstRow = 0;
      model.endRow = rows;
      if (rowByRow) {
        SmearBand(model);
      } else {
        // The whole box is picked up before any is laid, or later rows would pick up paint from
        // this same step.
        SmearPickUpBand(model);
        SmearDepositBand(model);
      }
      continue;
    }
    if (rowByRow) {
      status = RunBands(&smearJobs_, model, rows, 4, &SmearJob, &CSmudgeNew::SmearBandBoundary);
    } else {
      status = RunBands(&smearJobs_, model, rows, 4, &SmearPickUpJob);
      if (status == kStatusOk) status = RunBands(&smearJobs_, model, rows, 4, &SmearDepositJob);
    }
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

// RunBands takes plain functions, so these three lead back to the member passes; smearJobs_ must
// be the list given to RunBands.
uint32_t CSmudgeNew::SmearPickUpJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::smearJobs_, &CSmudgeNew::SmearPickUpBand>(tool, job);
}

uint32_t CSmudgeNew::SmearDepositJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::smearJobs_, &CSmudgeNew::SmearDepositBand>(tool, job);
}

uint32_t CSmudgeNew::SmearJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::smearJobs_, &CSmudgeNew::SmearBand>(tool, job);
}
