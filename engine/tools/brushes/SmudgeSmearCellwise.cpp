// The smear's passes one cell at a time: the measure the fast passes are held to, cell for cell.
#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/detail/AlphaCellMix.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/SmudgeCells.h"
#include "framework/image/CImNav.h"

// Mixes into each carried cell the layer cell one unit step behind it and leaves the layer
// unchanged. It divides by segmentLength_, which SmearSegment has checked is above zero. A carried
// cell whose source lies off the layer keeps what it had.
void CSmudgeNew::SmearPickUpCellwise(const SmearBandJob& job) {
  const FPoint u{(segmentTo_.x - segmentFrom_.x) / segmentLength_,
                 (segmentTo_.y - segmentFrom_.y) / segmentLength_};
  CPaintCellMap* map = job.target->cells->GetMap();
  const IRect bounds = map->GetBounds();
  const CImNav16* mask = smudge::ProtectionMask(*job.target);
  const float carry = workingSmearCarry_;
  const cellmix::AlphaMixWeight weight(1.0f - carry);
  const bool real = GetRealBlending() != 0;
  smudge::CellRun cells(map);
  const int32_t columns = job.box.right - job.box.left;
  for (int32_t y = job.firstRow; y < job.endRow; ++y) {
    // Rounded once for the row, so neighbouring columns read neighbouring sources: moving straight
    // right, u.x is 1 and box.left 20 reads column 19.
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
      // The mask is asked about the cell under the head, not about the source cell.
      if (mask && smudge::MaskBlocks(smudge::MaskAt(mask, job.box.left + x, job.box.top + y)))
        continue;
      const PaintCell* source = cells.At(sx, sy, false);
      const PaintCell s = source ? *source : PaintCell{};
      PaintCell& t = carried[x];
      // A fresh cell takes the source whole, having nothing to mix with; at a carry of 1 it then
      // keeps that first paint.
      if (IsSmudgeFresh(t))
        t = s;
      else if (carry != 1.0f)
        cellmix::MixWithAlpha(&t, s, weight, real);
    }
  }
}

// Also serves what the row pass declines: a protection mask, a locked layer or real blending. It
// must follow the pickup of the whole box, because it overwrites cells the pickup reads.
void CSmudgeNew::SmearDepositCellwise(const SmearBandJob& job) {
  const FPoint u{(segmentTo_.x - segmentFrom_.x) / segmentLength_,
                 (segmentTo_.y - segmentFrom_.y) / segmentLength_};
  CPaintCellMap* map = job.target->cells->GetMap();
  const IRect bounds = map->GetBounds();
  const CImNav16* mask = smudge::ProtectionMask(*job.target);
  const bool locked = job.target->layer && job.target->layer->GetLocked() != 0;
  const uint32_t paper = canvas_ ? canvas_->GetPaperColour() : 0xFFFFFFFFu;
  const float* falloff = GaussianFalloffTable();
  const float k = SmearDepositScale();
  const bool real = GetRealBlending() != 0;
  smudge::CellRun cells(map);
  const int32_t columns = job.box.right - job.box.left;
  WrittenSpans spans(this);
  for (int32_t y = job.firstRow; y < job.endRow; ++y) {
    const int32_t cy = job.box.top + y;
    const int32_t sx0 = paint::Round(static_cast<float>(job.box.left) - u.x);
    const int32_t sy = paint::Round(static_cast<float>(cy) - u.y);
    // The same test as in the pickup: a row whose source is off the layer lays nothing, even if it
    // carries paint from earlier steps.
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
      // Put as a negation so that a NaN, as from 0 / 0 at a zero radius, is skipped too.
      if (!(q < 1.0f)) continue;
      if (mask && smudge::MaskAllowed(smudge::MaskAt(mask, cx, cy)) == 0) continue;
      // With q below 1 the index stays within 9999. At radius 10, a cell six columns from the
      // centre on its row has q 0.36 and reads entry 3600.
      float w = falloff[paint::Round(q * 9999.0f)] * k;
      if (w > 1.0f) w = 1.0f;
      // Decided before the cell is asked for with true, so no tile is made where nothing would
      // land.
      if (!(w > 0.0f) || IsSmudgeFresh(carried[x])) continue;
      PaintCell* cell = cells.At(cx, cy, true);
      if (!cell) continue;  // a tile that could not be made stays as it was
      if (MixAlphaInto(cell, carried[x], w, real, locked, paper)) spans.Column(cx);
    }
    spans.EndRow(cy);
  }
}
