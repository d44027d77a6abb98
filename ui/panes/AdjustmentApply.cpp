/*
 * Applies an adjustment record to a paint layer, leaving the layer's cells alone until the result
 * is complete. BuildAdjustedCopy checks the locks, has AdjustmentWorkArea fix the rectangle and
 * keep the cells there, runs the record's operation into a copy and puts unselected cells back.
 * ApplyAdjustmentToLayer then moves the copy in, while CommitAdjustment has the journal record the
 * step first. CheckAdjustmentOpening makes its own checks and names the reason for a refusal. In
 * the selection mask an upper byte of 255 means unselected.
 */
#include "ui/panes/AdjustmentApply.h"

#include <algorithm>

#include "engine/cells/PaintCellArithmetic.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "ui/panes/AdjustBlur.h"

namespace {

// Rectangles that do not meet come out with left >= right or top >= bottom, which
// AdjustmentApplyEmpty catches.
IRect ClipApplied(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool AdjustmentApplyEmpty(const IRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The selection mask of the canvas's size when a selection is on, else null.
CImage16* ActiveMask(CCanvas* canvas) {
  if (canvas->GetSelectionOn() == 0) return nullptr;
  CImage16* mask = canvas->GetSelectionMask();
  // Callers index the mask with canvas coordinates, so one of another size counts as no selection.
  if (mask == nullptr || mask->GetWidth() != canvas->GetWidth() ||
      mask->GetHeight() != canvas->GetHeight()) {
    return nullptr;
  }
  return mask;
}

// Selected pixels have an upper mask byte below 255; an empty selection gives an empty rectangle.
IRect SelectedBounds(CImage16* mask) {
  CImNav16 nav(mask);
  // Inverted extremes let the first selected pixel set the four sides. Right and bottom are
  // exclusive, so a lone pixel at (3, 5) gives {3, 5, 4, 6}. With none found the sides stay
  // inverted, and the last line turns that into {}.
  IRect out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  if (!nav.IsLocked()) return {};
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const uint16_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if ((row[x] >> 8) == 0xFF) continue;
      out = {std::min(out.left, x), std::min(out.top, y), std::max(out.right, x + 1),
             std::max(out.bottom, y + 1)};
    }
  }
  return AdjustmentApplyEmpty(out) ? IRect{} : out;
}

PaintCell* WritableCell(CPaintCellMap* map, int32_t x, int32_t y, bool create) {
  // The second argument 0 makes a missing tile and 1 only looks. Null therefore means no tile
  // there when `create` is false, and a failure to make one when it is true.
  CPaintCellMap::CPaintCellTile* tile = map->GetTile(map->TileIndexOf(x, y), create ? 0 : 1);
  return tile ? &tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)]
              : nullptr;
}

bool HoldsAnything(const PaintCell& cell) { return PaintCellBits(cell) != 0; }

// Copies the cells over `rect` of `from` into `to` at `rect` moved by (dx, dy).
gCStatus CopyCells(CPaintCellMap* to, CPaintCellMap* from, const IRect& rect, int32_t dx,
                   int32_t dy) {
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const PaintCell* cell = from->PeekCell(x, y);
      // Skipped cells are not cleared in `to`, so it has to start blank. Skipping also avoids
      // making tiles for empty areas.
      if (cell == nullptr || !HoldsAnything(*cell)) continue;
      PaintCell* out = WritableCell(to, x + dx, y + dy, true);
      if (out == nullptr) return kStatusNoMemory;
      *out = *cell;
    }
  }
  return kStatusOk;
}

}  // namespace

gCStatus AdjustmentWorkArea::Prepare(CCanvas* canvas, int32_t layerIndex, bool keepSaved) {
  if (canvas == nullptr) return kStatusBadParameter;
  const IRect whole{0, 0, canvas->GetWidth(), canvas->GetHeight()};
  CImage16* mask = ActiveMask(canvas);
  const IRect selected = mask != nullptr ? SelectedBounds(mask) : IRect{};
  // Without selection bounds the area is the whole canvas and no cells are kept, so
  // RestoreUnselected returns at once.
  if (AdjustmentApplyEmpty(selected)) {
    Drop();
    layer_ = layerIndex;
    rect_ = whole;
    return kStatusOk;
  }
  // The match is on layer index and rectangle, not on the cells themselves. Kept cells survive
  // repeated applies as first saved; after another edit of the layer, Drop or a false `keepSaved`
  // is what takes them afresh.
  if (keepSaved && saved_ && layer_ == layerIndex && rect_ == selected) return kStatusOk;
  Drop();
  CLayer* layer = AdjustablePaintLayer(canvas, layerIndex);
  // The saved map starts at the selection's corner: canvas cell (x, y) lies at (x - left, y -
  // top), so with left 10, canvas x 12 is saved x 2.
  std::unique_ptr<CPaintCellMap> saved(
      new CPaintCellMap(selected.right - selected.left, selected.bottom - selected.top));
  if (!saved || !saved->IsSized()) return kStatusNoMemory;
  if (layer != nullptr) {
    CPaintCellMap& cells = layer->Cells();
    gCStatus status = cells.HoldResident();
    if (status == kStatusOk)
      status = CopyCells(saved.get(), &cells, selected, -selected.left, -selected.top);
    // Pairs with the hold on both outcomes, so it comes before the status check.
    cells.ReleaseResident();
    if (status != kStatusOk) return status;
  }
  // The members are set together once the copy has worked; an earlier failure leaves the empty
  // state made by Drop.
  saved_ = std::move(saved);
  layer_ = layerIndex;
  rect_ = selected;
  return kStatusOk;
}

void AdjustmentWorkArea::Drop() {
  saved_.reset();
  layer_ = -1;
  rect_ = {};
}

gCStatus AdjustmentWorkArea::RestoreUnselected(CCanvas* canvas, CPaintCellMap* cells,
                                               const IRect& rect) const {
  if (canvas == nullptr || cells == nullptr || !saved_) return kStatusOk;
  CImage16* mask = ActiveMask(canvas);
  if (mask == nullptr) return kStatusOk;
  // Cells beyond rect_ were not saved, so there is nothing to put back for them.
  const IRect area = ClipApplied(ClipApplied(rect, rect_), cells->GetBounds());
  if (AdjustmentApplyEmpty(area)) return kStatusOk;
  // The navigator covers `area` only, so rows and columns below count from its corner.
  CImNav16 nav(mask, &area);
  if (!nav.IsLocked()) return kStatusNoMemory;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint16_t* row = nav.Row(y - area.top);
    for (int32_t x = area.left; x < area.right; ++x) {
      const uint32_t weight = row[x - area.left] >> 8;
      if (weight == 0) continue;
      const PaintCell* kept = saved_->PeekCell(x - rect_.left, y - rect_.top);
      const PaintCell savedCell = kept != nullptr ? *kept : PaintCell{};
      // A tile is made only when there is something to put back. An empty saved cell over a
      // missing tile needs no work and is passed over; over an existing tile it is still mixed in,
      // which takes away paint the adjustment added outside the selection.
      PaintCell* out = WritableCell(cells, x, y, HoldsAnything(savedCell));
      if (out == nullptr) {
        if (HoldsAnything(savedCell)) return kStatusNoMemory;
        continue;
      }
      MixPaintCellsByte(out, savedCell, weight);
    }
  }
  return kStatusOk;
}

CLayer* AdjustablePaintLayer(CCanvas* canvas, int32_t index) {
  if (canvas == nullptr) return nullptr;
  CLayerBase* base = canvas->GetLayer(index);
  if (base == nullptr || base->GetType() != kLayerPaint) return nullptr;
  return dynamic_cast<CLayer*>(base);
}

gCStatus ApplyRecordToCells(const AdjustmentRecord& record, CPaintCellMap* destination,
                            CLayer* source, const IRect& rect, const AdjustmentImages& images,
                            uint32_t preview) {
  CPaintCellMap* cells = &source->Cells();
  switch (record.kind) {
    case kAdjustKindNoise:
      return ApplyNoiseToCells(destination, cells, rect, record.noise);
    case kAdjustKindColour: {
      if (record.colour.flatten == 0) {
        return ApplyColourAdjustToCells(destination, cells, rect, record.colour, nullptr, 0);
      }
      // The operation indexes the render with cell coordinates, so the image must have the map's
      // size.
      if (images.render == nullptr || images.render->GetWidth() != cells->GetBounds().right ||
          images.render->GetHeight() != cells->GetBounds().bottom) {
        return kStatusBadParameter;
      }
      // `nav` has to live until the call returns, since Row(0) points into the pixels it has
      // locked.
      CImNav nav(images.render);
      if (!nav.IsLocked()) return kStatusNoMemory;
      return ApplyColourAdjustToCells(destination, cells, rect, record.colour, nav.Row(0),
                                      nav.GetPixelsPerRow());
    }
    case kAdjustKindBlur: {
      BlurRequest request{record.radius, preview, source->GetLocked()};
      return ApplyBlurToCells(destination, cells, images.render, images.scratch, rect, request);
    }
    default:
      return kStatusBadParameter;
  }
}

namespace {

// The adjusted cells of the record's layer in a copy, the unselected cells put back; the layer
// itself is not touched. Refuses locked and non-paint layers first.
gCStatus BuildAdjustedCopy(CCanvas* canvas, const AdjustmentRecord& record,
                           AdjustmentWorkArea* area, const AdjustmentImages& images,
                           CLayer** layerOut, std::unique_ptr<CPaintCellMap>* copyOut) {
  if (canvas == nullptr || area == nullptr) return kStatusBadParameter;
  CLayer* layer = AdjustablePaintLayer(canvas, record.layerIndex);
  if (layer == nullptr) return kStatusBadParameter;
  // The locks are tested before Prepare, so a refused layer leaves the work area as it was.
  if (layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0) {
    (void)layer->RefuseLocked();  // the notice; the refusal is the status
    return kStatusAdjustLocked;
  }
  gCStatus status = area->Prepare(canvas, record.layerIndex, true);
  if (status != kStatusOk) return status;
  CPaintCellMap& cells = layer->Cells();
  std::unique_ptr<CPaintCellMap> copy(new CPaintCellMap());
  if (!copy) return kStatusNoMemory;
  // The hold spans the copy, the operation and the restore, because the operation reads the
  // layer's own cells as its source. The one release below serves success and failure alike.
  status = cells.HoldResident();
  if (status == kStatusOk) status = copy->CopyFrom(&cells);
  if (status == kStatusOk) {
    status = ApplyRecordToCells(record, copy.get(), layer, area->Rect(), images, 0);
  }
  // Has to follow the operation, which is given the rectangle but not the mask and so changes
  // unselected cells too.
  if (status == kStatusOk) status = area->RestoreUnselected(canvas, copy.get(), area->Rect());
  cells.ReleaseResident();
  if (status != kStatusOk) return status;
  *layerOut = layer;
  *copyOut = std::move(copy);
  return kStatusOk;
}

gCStatus TakeAdjustedCopy(CLayer* layer, CPaintCellMap* copy, const IRect& rect) {
  // The change is noted only once the tiles have moved; on failure the status goes back without
  // it.
  const gCStatus status = copy->MoveTilesTo(&layer->Cells());
  if (status != kStatusOk) return status;
  layer->NoteChangedRect(rect);
  return kStatusOk;
}

}  // namespace

gCStatus ApplyAdjustmentToLayer(CCanvas* canvas, const AdjustmentRecord& record,
                                AdjustmentWorkArea* area, const AdjustmentImages& images) {
  CLayer* layer = nullptr;
  std::unique_ptr<CPaintCellMap> copy;
  const gCStatus status = BuildAdjustedCopy(canvas, record, area, images, &layer, &copy);
  if (status != kStatusOk) return status;
  return TakeAdjustedCopy(layer, copy.get(), area->Rect());
}

gCStatus CommitAdjustment(CCanvas* canvas, UndoJournal* journal, const AdjustmentRecord& record,
                          AdjustmentWorkArea* area, const AdjustmentImages& images) {
  if (journal == nullptr) return kStatusBadParameter;
  CLayer* layer = nullptr;
  std::unique_ptr<CPaintCellMap> copy;
  gCStatus status = BuildAdjustedCopy(canvas, record, area, images, &layer, &copy);
  if (status != kStatusOk) return status;
  // The journal keeps the layer as it still is; a journal that cannot record stops the change.
  uint8_t bytes[kAdjustmentRecordMax] = {};
  const uint32_t size = WriteAdjustmentRecord(record, bytes);
  status = journal->RecordLayerAdjustment(record.layerIndex, layer, ApplyMessageOfKind(record.kind),
                                          bytes, size);
  if (status != kStatusOk) return status;
  return TakeAdjustedCopy(layer, copy.get(), area->Rect());
}

AdjustmentOpening CheckAdjustmentOpening(CCanvas* canvas, int32_t index, uint32_t kind) {
  CLayerBase* base = canvas != nullptr ? canvas->GetLayer(index) : nullptr;
  if (base == nullptr) return AdjustmentOpening::kNoLayer;
  // The order decides which reason is given: a layer both hidden and locked reports kHidden, and a
  // locked layer that is not paint reports kLocked, not kNotPaint.
  if (base->GetVisible() == 0) return AdjustmentOpening::kHidden;
  if (base->GetPaintLocked() != 0 || base->GetLockAll() != 0) return AdjustmentOpening::kLocked;
  auto* layer = dynamic_cast<CLayer*>(base);
  if (base->GetType() != kLayerPaint || layer == nullptr) return AdjustmentOpening::kNotPaint;
  // Noise changes only cells that already have alpha, so it needs paint to work on. A negative
  // left is taken as no paint found.
  if (kind == kAdjustKindNoise) {
    const IRect painted = layer->Cells().GetPaintBounds(ActiveMask(canvas));
    if (painted.left < 0 || AdjustmentApplyEmpty(painted)) return AdjustmentOpening::kNothingToAdd;
  }
  return AdjustmentOpening::kOpen;
}

uint32_t AdjustmentRefusalMessage(AdjustmentOpening opening) {
  switch (opening) {
    case AdjustmentOpening::kHidden:
      return 0xFF0010C8u;
    case AdjustmentOpening::kLocked:
      return 0xFF0010CFu;
    case AdjustmentOpening::kNothingToAdd:
      return 0xFF0010CBu;
    default:
      return 0;
  }
}
