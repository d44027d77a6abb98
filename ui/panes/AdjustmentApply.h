#pragma once
#include <cstdint>
#include <memory>

#include "engine/cells/PaintCellMap.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"
#include "ui/panes/AdjustmentRecord.h"

class CCanvas;
class CImage;
class CLayer;
class UndoJournal;

// A locked layer refuses an adjustment with this status, after the UI is told (0xFF0010CF).
inline constexpr gCStatus kStatusAdjustLocked = kStatusInvalidObject;

// The part of the canvas an adjustment may change (the selection's bounds, or the whole canvas)
// and, under a selection, the layer's cells there as they were. The saved cells belong to one
// layer and one rectangle: asked for another, they are made again, so one layer's cells are
// never mixed into another.
class AdjustmentWorkArea {
 public:
  // Works out the rectangle; with `keepSaved` cells saved for the same layer and rectangle stay.
  // kStatusNoMemory when the saved map cannot be made (the area is then left empty).
  gCStatus Prepare(CCanvas* canvas, int32_t layerIndex, bool keepSaved);
  void Drop();
  const IRect& Rect() const { return rect_; }
  int32_t LayerIndex() const { return layer_; }
  CPaintCellMap* Saved() const { return saved_.get(); }

  // Unselected cells of `cells` over the rectangle get the saved ones back, mixed by the mask's
  // upper byte (255 puts the saved cell back, 0 keeps the adjusted one).
  gCStatus RestoreUnselected(CCanvas* canvas, CPaintCellMap* cells, const IRect& rect) const;

 private:
  int32_t layer_ = -1;
  IRect rect_;
  std::unique_ptr<CPaintCellMap> saved_;
};

// The layer at the index when it is a paint layer, else null.
CLayer* AdjustablePaintLayer(CCanvas* canvas, int32_t index);

// What the pixel operations read besides the cells: the layer rendered alone (the blur, and
// the colour adjustment's flatten) and a scratch image at least as large as the work area.
struct AdjustmentImages {
  CImage* render = nullptr;
  CImage* scratch = nullptr;
};

// The subclass's pixel operation: the record's adjustment of `source` over the rectangle into
// `destination` (a copy of the source's cells for a commit, the preview layer's for a preview).
gCStatus ApplyRecordToCells(const AdjustmentRecord& record, CPaintCellMap* destination,
                            CLayer* source, const IRect& rect, const AdjustmentImages& images,
                            uint32_t preview);

// The apply path: the adjustment computed into a copy of the layer's cells, the unselected cells
// put back, and the copy moved into the layer only when all of it worked, so a failure part way
// leaves the layer as it was. Refuses a locked layer (kStatusAdjustLocked) and a record whose
// layer is not a paint layer (kStatusBadParameter).
gCStatus ApplyAdjustmentToLayer(CCanvas* canvas, const AdjustmentRecord& record,
                                AdjustmentWorkArea* area, const AdjustmentImages& images);

// OK and played-back lines: the journal's step (type 23, the apply message and its record, then
// the layer as it was) and the change, or neither. The layer's cells are adjusted first into a
// copy; only when the journal recorded the step does the copy replace them.
gCStatus CommitAdjustment(CCanvas* canvas, UndoJournal* journal, const AdjustmentRecord& record,
                          AdjustmentWorkArea* area, const AdjustmentImages& images);

// What opening an adjustment dialog on a layer comes to; the UI is told the refusals.
enum class AdjustmentOpening : uint32_t {
  kOpen = 0,
  kNoLayer,       // no layer at the index: stays closed
  kHidden,        // 0xFF0010C8
  kLocked,        // 0xFF0010CF
  kNotPaint,      // a text or sticker layer: the conversion prompt
  kNothingToAdd,  // noise on a layer without paint inside the selection: 0xFF0010CB
};
// The opening checks, in order; `kind` adds the noise's check for painted cells (inside the
// selection when there is one).
AdjustmentOpening CheckAdjustmentOpening(CCanvas* canvas, int32_t index, uint32_t kind);
// The message the UI shows for a refusal (0 for kOpen, kNoLayer and kNotPaint).
uint32_t AdjustmentRefusalMessage(AdjustmentOpening opening);
