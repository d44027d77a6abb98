/*
 * Keeps two coverage maps in step with the listed stencils: one in canvas coordinates that holds
 * back paint, and one in window coordinates for ruler edges. A change arrives as a rectangle
 * before and after; the affected area is cleared and every visible stencil feeding that map is
 * drawn into it again. Before the stencil map changes, paint laid under the old coverage is
 * settled into the layer from the saved cells. Hidden stencils stay in the list but add nothing to
 * either map.
 */
#include <algorithm>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// Mode 0 feeds only this map, mode 2 only the ruler map, and mode 1 both.
bool FeedsStencilMap(const CFrisketWidget* s) { return s->IsVisible() && s->GetMode() <= 1; }
bool FeedsRulerMap(const CFrisketWidget* s) {
  return s->IsVisible() && (s->GetMode() == 1 || s->GetMode() == 2);
}

// Hands `put` each row of the stencil's widget image over `area`, given in the map's
// coordinates: the map's first column and row there, the row's pixels and their count;
// `shift` moves map coordinates into the widget's own.
template <typename Put>
void AlphaRowsInto(CFrisketWidget* stencil, const IRect& area, IPoint shift, Put put) {
  CImage* image = stencil->GetImage();
  // An empty area or a stencil without an image gives no rows, so callers can pass an overlap
  // without testing it.
  if (!image || !RectHasArea(area)) return;
  const IRect local{area.left + shift.x, area.top + shift.y, area.right + shift.x,
                    area.bottom + shift.y};
  CImNav nav(image, &local);
  if (!nav.IsLocked()) return;
  // Positions are worked out from the rectangle the lock reports, not the one asked for, so rows
  // still land correctly if it covers less.
  const IRect got = nav.GetRect();
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    put(got.left - shift.x, got.top + y - shift.y, nav.Row(y), nav.GetWidth());
}

}  // namespace

// Turns the stencil's rectangle from its parent's coordinates into the root's, which the ruler map
// uses; without a parent it is returned unchanged.
IRect CKV3FrisketManager::WindowRectOf(CFrisketWidget* stencil) const {
  IRect r = WidgetRectOf(stencil);
  if (CWidget* parent = stencil->GetParent()) parent->LocalToRootRect(r);
  return r;
}

// For a stencil that has not moved: the same rectangle serves as before and after. The stencil map
// is skipped if the ruler map failed.
gCStatus CKV3FrisketManager::RefreshMaps(CFrisketWidget* stencil) {
  if (!stencil) return kStatusBadParameter;
  const uint32_t mode = stencil->GetMode();
  gCStatus status = kStatusOk;
  if (mode == 1 || mode == 2) {
    const IRect r = WidgetRectOf(stencil);
    status = UpdateRulerMap(r, r);
  }
  if (status == kStatusOk && mode <= 1) {
    IRect r;
    stencil->GetCanvasBounds(r);
    status = UpdateStencilMap(r, r);
  }
  return status;
}

// Rebuilds the stencil map where a stencil was and where it is now. Without a canvas or a map
// there is nothing to build, and that counts as success.
gCStatus CKV3FrisketManager::UpdateStencilMap(const IRect& before, const IRect& after) {
  // Must run while the map still holds the old coverage, because that coverage decides how much of
  // the saved paint is kept.
  gCStatus status = ApplyStencilMask();
  if (status != kStatusOk) return status;
  if (!canvas_) return kStatusOk;
  CImage16* map = canvas_->GetSelectionMask();
  // Off unless the loop below finds a visible stencil that reaches the map. The whole list is
  // tested, not just the changed stencil, as another one may still need the mask.
  canvas_->SetStencilMaskOn(0);
  if (!map) return kStatusOk;
  const IRect bounds{0, 0, map->GetWidth(), map->GetHeight()};
  // Unturned at zoom 1 the widgets already hold the stencils as drawn, pixel for pixel.
  const bool screen = HasView() && canvas_->GetRotation() == 0.0f && canvas_->GetZoom() == 1.0f &&
                      (!Script() || Script()->GetState() != 3);
  const IRect view = canvas_->GetViewRect();
  for (CFrisketWidget* s : active_) {
    if (!FeedsStencilMap(s)) continue;
    IRect extent;
    if (screen) {
      const IRect w = WidgetRectOf(s);
      // Subtracting the view's corner gives map coordinates, as one widget pixel is one map cell
      // here: a widget at left 130 with the view at left 100 starts at map column 30.
      extent = {w.left - view.left, w.top - view.top, w.right - view.left, w.bottom - view.top};
    } else {
      s->GetCanvasBounds(extent);
    }
    if (RectHasArea(RectOverlap(extent, bounds))) {
      canvas_->SetStencilMaskOn(1);
      break;
    }
  }
  IRect rects[5];
  const int32_t n = MapRebuildRects(before, after, bounds, rects);
  for (int32_t i = 0; i < n; ++i) {
    {
      // This block ends the map's lock before RenderMask below is handed the same map.
      CImNav16 nav(map, &rects[i]);
      if (!nav.IsLocked()) return kStatusNoMemory;
      for (int32_t y = 0; y < nav.GetHeight(); ++y)
        ClearStencilCoverage(nav.Row(y), nav.GetWidth());
      if (screen) {
        // Clearing wiped the coverage of all stencils in this rectangle, so each one that feeds
        // the map is drawn again, not only the changed one.
        for (CFrisketWidget* s : active_) {
          if (!FeedsStencilMap(s)) continue;
          const IRect w = WidgetRectOf(s);
          const IRect inCanvas{w.left - view.left, w.top - view.top, w.right - view.left,
                               w.bottom - view.top};
          const IRect overlap = RectOverlap(rects[i], inCanvas);
          const IRect& locked = nav.GetRect();
          // The shift undoes the offset above: with the view at left 100 and the widget at 130,
          // map column 40 reads widget column 40 + 100 - 130 = 10.
          AlphaRowsInto(s, overlap, {view.left - w.left, view.top - w.top},
                        [&](int32_t x, int32_t y, const uint32_t* pixels, int32_t count) {
                          RaiseStencilCoverage(nav.Row(y - locked.top) + (x - locked.left), pixels,
                                               count);
                        });
        }
        continue;
      }
    }
    for (CFrisketWidget* s : active_) {
      if (!FeedsStencilMap(s)) continue;
      IRect canvasBounds;
      s->GetCanvasBounds(canvasBounds);
      IRect clip = RectOverlap(rects[i], canvasBounds);
      if (!RectHasArea(clip)) continue;
      // Turned or zoomed, the widget's pixels no longer match the map's, so the stencil renders
      // itself into the map in canvas space.
      status = s->RenderMask(*map, clip);
      if (status != kStatusOk) return status;
    }
  }
  return kStatusOk;
}

// The map only grows: one that covers the root in both directions is kept with its contents. A
// larger one starts empty and replaces the old one only once it has been created.
gCStatus CKV3FrisketManager::EnsureRulerMap() {
  CWidget* root = container_ ? container_->GetBackdrop() : nullptr;
  if (!root && canvas_ && canvas_->GetViewWidget()) root = canvas_->GetViewWidget()->GetBackdrop();
  if (!root) return kStatusBadParameter;
  const int32_t w = root->GetWidth(), h = root->GetHeight();
  if (rulerMap_ && rulerMap_->GetWidth() >= w && rulerMap_->GetHeight() >= h) return kStatusOk;
  auto map = std::make_unique<CImage8>();
  if (map->Create(std::max(w, 1), std::max(h, 1)) != kStatusOk) return kStatusNoMemory;
  CImNav8 nav(map.get());
  if (nav.IsLocked()) nav.Fill(0);
  // The lock is given up before the image changes owner.
  nav.Release();
  rulerMap_ = std::move(map);
  return kStatusOk;
}

gCStatus CKV3FrisketManager::UpdateRulerMap(const IRect& before, const IRect& after) {
  // Cleared before the early return, so without a map no ruler edge is reported as present.
  rulerEdgePresent_ = 0;
  if (EnsureRulerMap() != kStatusOk) return kStatusOk;
  const IRect canvasBounds =
      canvas_ ? IRect{0, 0, canvas_->GetWidth(), canvas_->GetHeight()} : IRect{};
  for (CFrisketWidget* s : active_) {
    if (!FeedsRulerMap(s)) continue;
    // Presence is judged in canvas coordinates, while the map itself is filled in window
    // coordinates.
    IRect r;
    s->GetCanvasBounds(r);
    if (RectHasArea(RectOverlap(r, canvasBounds))) {
      rulerEdgePresent_ = 1;
      break;
    }
  }
  // The rectangles come in the container's coordinates; the map is the window's.
  IRect wb = before, wa = after;
  if (container_) {
    container_->LocalToRootRect(wb);
    container_->LocalToRootRect(wa);
  }
  const IRect bounds{0, 0, rulerMap_->GetWidth(), rulerMap_->GetHeight()};
  IRect rects[5];
  const int32_t n = MapRebuildRects(wb, wa, bounds, rects);
  for (int32_t i = 0; i < n; ++i) {
    CImNav8 nav(rulerMap_.get(), &rects[i]);
    if (!nav.IsLocked()) return kStatusNoMemory;
    nav.Fill(0);
    const IRect& locked = nav.GetRect();
    for (CFrisketWidget* s : active_) {
      if (!FeedsRulerMap(s)) continue;
      const IRect w = WindowRectOf(s);
      AlphaRowsInto(s, RectOverlap(rects[i], w), {-w.left, -w.top},
                    [&](int32_t x, int32_t y, const uint32_t* pixels, int32_t count) {
                      RaiseRulerCoverage(nav.Row(y - locked.top) + (x - locked.left), pixels,
                                         count);
                    });
    }
  }
  return kStatusOk;
}

// Blends the saved cells back into the current layer where the map holds paint back. It applies
// only while a stencil mask or a selection is on and the current layer has type 0; otherwise it
// returns success and leaves the saved cells alone.
gCStatus CKV3FrisketManager::ApplyStencilMask() {
  if (!canvas_ || !(canvas_->GetStencilMaskOn() || canvas_->GetSelectionOn())) return kStatusOk;
  CImage16* map = canvas_->GetSelectionMask();
  CPaintCellMap* saved = canvas_->GetSavedCells();
  CLayerBase* current = canvas_->GetCurrentLayer();
  if (!map || !saved || !current || current->GetType() != 0) return kStatusOk;
  auto* layer = dynamic_cast<CLayer*>(current);
  if (!layer) return kStatusOk;
  CPaintCellMap& cells = layer->Cells();
  const bool wasResident = cells.IsResident();
  if (cells.PageIn() != kStatusOk || !cells.IsResident()) return kStatusNoMemory;
  const IRect mapBounds{0, 0, map->GetWidth(), map->GetHeight()};
  const int32_t count = std::min(saved->GetTileCount(), cells.GetTileCount());
  for (int32_t i = 0; i < count; ++i) {
    // A tile missing on either side has no pair of cells to weigh against each other.
    if (!saved->HasTile(i) || !cells.HasTile(i)) continue;
    CPaintCellMap::CPaintCellTile* from = saved->GetTile(i, 1);
    CPaintCellMap::CPaintCellTile* to = cells.GetTile(i, 1);
    if (!from || !to) continue;
    const IRect tile = cells.TileRect(i);
    const IRect r = RectOverlap(tile, mapBounds);
    if (!RectHasArea(r)) continue;
    CImNav16 nav(map, &r);
    if (!nav.IsLocked()) continue;
    const IRect& locked = nav.GetRect();
    // Each row's cells at once: the weight is StencilKeepWeight's.
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      // Cells lie row by row within a tile: a start 3 rows down and 5 columns in is index 3 *
      // kPaintTileSide + 5.
      const int32_t cell = (locked.top + y - tile.top) * kPaintTileSide + locked.left - tile.left;
      HoldBackPaintRow(&to->cells[cell], &from->cells[cell], nav.Row(y), nav.GetWidth());
    }
  }
  // Freeing the saved tiles makes a second call harmless: with no tiles left, the same paint is
  // not held back twice.
  saved->FreeTiles();
  // A layer that was paged out before the call is paged out again.
  if (!wasResident) (void)cells.PageOut();
  return kStatusOk;
}

gCStatus CKV3FrisketManager::RebuildFromScratch() {
  if (canvas_ && canvas_->GetSelectionMask() &&
      (canvas_->GetStencilMaskOn() || canvas_->GetSelectionOn())) {
    CImNav16 nav(canvas_->GetSelectionMask());
    for (int32_t y = 0; nav.IsLocked() && y < nav.GetHeight(); ++y)
      ClearStencilCoverage(nav.Row(y), nav.GetWidth());
  }
  // All stencils are placed and their rectangles gathered before any map is rebuilt. Each rebuild
  // draws every stencil that feeds the map, so one not yet placed would be drawn from its old
  // position.
  gCArray<IRect> canvasRects, widgetRects;
  for (CFrisketWidget* s : active_) {
    (void)s->UpdatePlacement(0);
    IRect r;
    if (s->GetMode() <= 1 && canvasRects.Add(s->GetCanvasBounds(r)) != kStatusOk)
      return kStatusNoMemory;
    if ((s->GetMode() == 1 || s->GetMode() == 2) && widgetRects.Add(WidgetRectOf(s)) != kStatusOk)
      return kStatusNoMemory;
  }
  for (const IRect& r : widgetRects)
    if (const gCStatus status = UpdateRulerMap(r, r); status != kStatusOk) return status;
  for (const IRect& r : canvasRects)
    if (const gCStatus status = UpdateStencilMap(r, r); status != kStatusOk) return status;
  return kStatusOk;
}
