/*
 * Drives the smudge through a stroke: the start step places both segment ends at the pen, each
 * later step measures the travel and hands it to the smear, blur or scatter pass by mode, and the
 * finish lets the working memory go. The size worked out for a sample is kept as well as returned,
 * since the blur radius and the smear's deposit weight depend on it. Passes may run in bands on
 * several threads, so the dirty-row helpers take the tool lock themselves.
 */
#include "engine/tools/brushes/Smudge.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/SmudgeScratch.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/PaperUnder.h"
#include "framework/image/CImNav.h"

CSmudgeNew::CSmudgeNew() { toolId_ = kToolUnused4907; }

gCStatus CSmudgeNew::ResetToDefaults() {
  blurAmount_ = 0.1f;
  smearCarry_ = 0.2f;
  return CToolBase::ResetToDefaults();
}

float CSmudgeNew::GetSizeForSample(const StrokeSample& sample) {
  float s = size_;
  const float m = GetModifierAmount(kModifiersPressure, kPropSize);
  if (m > kNoModifier) {
    const float q = sample.pen.pressure * m;
    // A positive modifier scales the size by pressure, a negative one takes a share away. With
    // size 0.5 and pressure 0.8, m = 0.5 gives q = 0.4 and s = 0.2, while m = -0.5 gives q = -0.4
    // and s = 0.3. Over the range 3 to 150 those become 32.4 and 47.1.
    s = m > 0.0f ? q * s : s + q * s;
  }
  const float size = GetMinSize() + (GetMaxSize() - GetMinSize()) * s;
  // Kept without the floor of 3 that the returned size has, so the two can differ where a derived
  // tool allows a smaller minimum.
  smudgeSize_ = size;
  return size > 3.0f ? size : 3.0f;
}

gCStatus CSmudgeNew::StepSegmentStart(StrokeTarget*, IRect* dirty) {
  if (dirty) *dirty = {0, 0, 0, 0};
  segmentTo_ = segmentFrom_ = {currentState_.head.pen.x, currentState_.head.pen.y};
  fresh_ = 1;
  return kStatusOk;
}

gCStatus CSmudgeNew::StepSegment(StrokeTarget* target, IRect* dirty) {
  segmentTo_ = {currentState_.head.pen.x, currentState_.head.pen.y};
  // Before the first counted segment there is no travel to work on, so only the starting point
  // moves to the pen.
  if (segmentCount_ == 0) {
    segmentFrom_ = segmentTo_;
    return kStatusOk;
  }
  const float dx = segmentTo_.x - segmentFrom_.x, dy = segmentTo_.y - segmentFrom_.y;
  segmentLength_ = std::sqrt(dx * dx + dy * dy);
  if (currentState_.head.corner != 0) alternate_ ^= 1u;
  segmentPhase_ = kPhaseMiddle;
  IRect unused{};
  // The passes get a rectangle to write to even when the caller wants none.
  if (!dirty) dirty = &unused;
  gCStatus status = kStatusOk;
  switch (mode_) {
    case kSmudgeSmear:
      status = SmearSegment(target, dirty);
      break;
    case kSmudgeBlur:
      status = BlurSegment(target, dirty);
      break;
    case kSmudgeScatter:
      status = ScatterSegment(target, dirty);
      break;
    default:  // the knife's own modes paint through the dab pipeline
      *dirty = {0, 0, 0, 0};
      break;
  }
  if (status != kStatusOk) return status;
  // Reached only when the pass answered kStatusOk: the stroke grows by this segment, and the next
  // one starts where this one ended.
  strokeLength_ += segmentLength_;
  segmentFrom_ = segmentTo_;
  return 2;
}

gCStatus CSmudgeNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {{kPropWeight, kPropertySlider}, {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, 2);
}

gCStatus CSmudgeNew::SetProperty(uint32_t id, float value) {
  if (id == kPropWeight) SetWeight(value);
  if (id == kPropSize) SetSize(value);
  return kStatusOk;
}

float CSmudgeNew::GetProperty(uint32_t id) {
  if (id == kPropWeight) return GetWeight();
  if (id == kPropSize) return size_;
  return 0.0f;
}

gCStatus CSmudgeNew::FinishStroke(CCanvas* canvas, StrokeTarget* target) {
  // The copies share the scratch: only the tool itself lets it go.
  if (cloneIndex_ == 0 || GetToolEngineHost()->SymmetryCopyCount() <= 1) {
    if (SmudgeScratchImages* scratch = Scratch()) scratch->Shrink();
  }
  // A failed shrink keeps the larger block, which the next stroke reuses.
  if (carried_.SetSize(1, 1) != 0) carriedWidth_ = carriedHeight_ = 1;
  FreeBlobTiles();
  return CToolBase::FinishStroke(canvas, target);
}

PaintCell CSmudgeNew::CarriedCell(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= carriedWidth_ || y >= carriedHeight_) return PaintCell{};
  // Cells lie row by row: in a tile 10 wide, cell (3, 2) is at 2 * 10 + 3 = 23.
  return carried_.GetData()[static_cast<size_t>(y) * static_cast<size_t>(carriedWidth_) +
                            static_cast<size_t>(x)];
}

IRect CSmudgeNew::BoxAround(const FPoint& p, float r) {
  return {paint::Round(p.x - r), paint::Round(p.y - r), paint::Round(p.x + r),
          paint::Round(p.y + r)};
}

gCStatus CSmudgeNew::PrepareProtection(StrokeTarget* target, const IRect& rect) {
  // Masked tiles are stored only when the target has scratch cells and a locked selection;
  // otherwise there is nothing to prepare, which counts as success.
  if (!target || !target->scratchCells || !target->selection || !target->selection->IsLocked())
    return kStatusOk;
  return StoreMaskedTiles(target, rect);
}

void CSmudgeNew::MarkDirtyRowSpans(const RowSpan* spans, int32_t count) {
  if (!canvas_ || count <= 0) return;
  const int32_t height = canvas_->GetHeight();
  CanvasDirtyRows* rows = canvas_->GetDirtyRows();
  int32_t* starts = DirtyRowStarts(rows, height);
  if (!starts) return;
  // Bands on different threads may widen the same entries, and an unlocked min or max could lose
  // one of them. Spans only ever widen here, so the order in which bands arrive does not matter.
  std::lock_guard<std::mutex> lock(toolLock_);
  int32_t* ends = rows->rowMaximum.GetData();
  for (int32_t k = 0; k < count; ++k) {
    const RowSpan& span = spans[k];
    if (span.hi < span.lo || span.y < 0 || span.y >= height) continue;
    starts[span.y] = std::min(starts[span.y], span.lo);
    ends[span.y] = std::max(ends[span.y], span.hi);
    rows->firstColumn = std::min(rows->firstColumn, span.lo);
    rows->lastColumn = std::max(rows->lastColumn, std::min(span.hi, canvas_->GetWidth() - 1));
  }
}

void CSmudgeNew::MarkDirtyRows(int32_t first, int32_t last) {
  // A negative first row is how WrittenSpans reports a band that wrote nothing.
  if (!canvas_ || first < 0 || last < first) return;
  CanvasDirtyRows* rows = canvas_->GetDirtyRows();
  if (!rows) return;
  // The lock is not recursive, so a caller must not already hold it.
  std::lock_guard<std::mutex> lock(toolLock_);
  rows->firstRow = std::min(rows->firstRow, first);
  rows->lastRow = std::max(rows->lastRow, last);
}

void CSmudgeNew::LockTransparency(PaintCell* cell, const PaintCell& before, bool locked,
                                  uint32_t paper) const {
  if (!locked) return;
  // Only the colour word is rewritten, with the old alpha taken from its top byte; amount, surface
  // and metallic stay as mixed. The caller must copy `before` ahead of the mix, which overwrites
  // the cell.
  cell->colour = paint::KeepCellAlpha(cell->colour, before.colour >> 24, paper);
}
