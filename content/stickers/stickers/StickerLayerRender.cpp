// Painting placed stickers' images into the sticker layer's cells: the blend of a pixel over a
// cell, the band kernel and its split over the worker pool, clearing under one sticker and
// repainting a region. Only colour words are written; cleared cells are all zero.
#include <algorithm>
#include <cstring>

#include "content/stickers/stickers/CStickerLayer.h"
#include "engine/cells/GammaTables.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CRegion.h"

namespace {

// Paints sticker images into the layer's tiled cells and keeps the canvas's dirty rows in step. A
// repaint clears the region's cells, then draws the stickers from first to last in the list, each
// cut to the region, so later ones cover earlier ones. RenderSticker cuts one sticker to the
// visible area and splits its rows into bands, which may run on worker threads. The bands share
// the changed rectangle and the dirty rows, and update both under cellLock_.
IRect Cut(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool Empty(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Grows a rectangle to take in another. An empty one on either side is ignored, so its coordinates
// cannot stretch the result toward the origin.
void Join(IRect* into, const IRect& r) {
  if (Empty(r)) return;
  if (Empty(*into)) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

CCanvas* ViewCanvas() { return GetLayerEngineHost()->GetDocumentCanvas(); }

// Every cell of the rectangle (inside the map) made all zero, a tile's row run at a time; no
// tile is made for it.
void ClearCells(CPaintCellMap& map, const IRect& r) {
  // The start is rounded down to a tile edge, which works only while the tile side is a power of
  // two. Callers must rule out an empty rectangle first: with right below left, the run length
  // below could be negative and turn into a huge byte count.
  for (int32_t ty = r.top & ~(kPaintTileSide - 1); ty < r.bottom; ty += kPaintTileSide)
    for (int32_t tx = r.left & ~(kPaintTileSide - 1); tx < r.right; tx += kPaintTileSide) {
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(tx, ty), 1);
      // A tile that does not exist has nothing to clear.
      if (!tile) continue;
      const int32_t x0 = std::max(r.left, tx) - tx,
                    x1 = std::min(r.right, tx + kPaintTileSide) - tx;
      const int32_t y0 = std::max(r.top, ty) - ty,
                    y1 = std::min(r.bottom, ty + kPaintTileSide) - ty;
      for (int32_t y = y0; y < y1; ++y)
        std::memset(static_cast<void*>(tile->cells + y * kPaintTileSide + x0), 0,
                    sizeof(PaintCell) * size_t(x1 - x0));
    }
}

}  // namespace

// Puts the sticker pixel p over the cell colour c and returns the new cell. Alpha sits in the top
// byte, and the three colour bytes are mixed in linear light through the gamma tables.
uint32_t BlendStickerPixel(uint32_t p, uint32_t c) {
  // Multiplying by 257 spreads 0 to 255 exactly over 0 to 65535, so full alpha can be tested by
  // equality.
  const uint32_t a = (p >> 24) * 257, b = (c >> 24) * 257;
  if (a == 65535 || b == 0) return p;
  const GammaTables& g = GetGammaTables();
  const bool sameColour = ((c ^ p) & 0xFFFFFFu) == 0;
  if (b < 65535) {
    // The joint alpha is one minus the product of both transparencies. Two alphas of 128 become
    // 32896 each and give 49280, stored as 192. It cannot be 0 here, since b is not, so the
    // division below is sound.
    const uint32_t A = 65535 - ((65535 - b) * (65535 - a) >> 16);
    // Equal colours need only the new alpha; skipping the tables keeps the colour exact.
    if (sameColour) return (c & 0xFFFFFFu) | (A >> 8) << 24;
    // The cell's share is its alpha times what the sticker lets through: 16383 for two alphas of
    // 128, which with the sticker's 32896 nearly fills the 49280.
    const uint32_t w = (65536 - a) * b >> 16;
    uint32_t out = (A >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t x = g.ToLinear[c >> shift & 0xFF], y = g.ToLinear[p >> shift & 0xFF];
      // Rounding in the weights could lift the quotient past the last table index used, so it is
      // held to 4095.
      const uint32_t v = std::min<uint32_t>((x * w + y * a) / A, 4095);
      out |= uint32_t(g.FromLinear[v]) << shift;
    }
    return out;
  }
  if (sameColour) return c;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t x = g.ToLinear[c >> shift & 0xFF], y = g.ToLinear[p >> shift & 0xFF];
    // The values are unsigned, so the smaller is always subtracted from the larger and the step
    // goes toward the sticker's value. From 4000 toward 0 at a = 32896 the step is 2008, leaving
    // 1992.
    const uint32_t v =
        x > y ? x - (((x - y) * a + 32767) >> 16) : x + (((y - x) * a + 32767) >> 16);
    out |= uint32_t(g.FromLinear[v]) << shift;
  }
  return out;
}

// Widens one row's dirty span. Both ends are inclusive columns, and a row outside the canvas's
// arrays is ignored. Band painting calls this with cellLock_ held, since the workers share these
// arrays.
void CStickerLayer::WidenDirty(int32_t row, int32_t left, int32_t right) {
  CCanvas* canvas = ViewCanvas();
  if (!canvas) return;
  CanvasDirtyRows& dirty = canvas->GetDirtyRows();
  if (row < 0 || uint64_t(row) >= dirty.rowMinimum.GetSize() ||
      uint64_t(row) >= dirty.rowMaximum.GetSize())
    return;
  int32_t* minimum = dirty.rowMinimum.GetData();
  int32_t* maximum = dirty.rowMaximum.GetData();
  minimum[row] = std::min(minimum[row], left);
  maximum[row] = std::max(maximum[row], right);
}

void CStickerLayer::WidenDirtyBounds(const IRect& rect) {
  CCanvas* canvas = ViewCanvas();
  if (!canvas || Empty(rect)) return;
  CanvasDirtyRows& dirty = canvas->GetDirtyRows();
  dirty.firstRow = std::min(dirty.firstRow, rect.top);
  // The rectangle's right and bottom lie one past the end, while the dirty limits are inclusive,
  // hence the 1 taken off. Columns are also held inside the layer.
  dirty.lastRow = std::max(dirty.lastRow, rect.bottom - 1);
  dirty.firstColumn = std::min(dirty.firstColumn, std::max(rect.left, 0));
  dirty.lastColumn = std::max(dirty.lastColumn, std::min(rect.right - 1, GetWidth() - 1));
}

// Paints rows firstRow up to endRow, counted from clip.top. The clip must already lie inside both
// the layer and the sticker's bounds, because image rows and pixels are addressed from it without
// further checks.
gCStatus CStickerLayer::RenderStickerRows(PlacedSticker* record, const IRect& clip, IRect* changed,
                                          int32_t firstRow, int32_t endRow) {
  CImNav nav(record->image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  CPaintCellMap& map = Cells();
  gCStatus status = kStatusOk;
  // An inverted rectangle, so the first painted row sets all four sides; right stays at -1 if
  // nothing visible is found.
  IRect band{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  for (int32_t r = firstRow; r < endRow; ++r) {
    const int32_t y = clip.top + r;
    // The pointer is shifted so that the layer's x indexes the image row directly. With bounds.top
    // at 90, layer row 120 reads image row 30.
    const uint32_t* source = nav.Row(y - record->bounds.top) - record->bounds.left;
    int32_t first = 0x7FFFFFFF, last = -1;
    for (int32_t x = clip.left; x < clip.right;) {
      // One tile's run of the row at a time: its tile is made only under a visible pixel.
      const int32_t runEnd = std::min(clip.right, (x | (kPaintTileSide - 1)) + 1);
      while (x < runEnd && (source[x] >> 24) == 0) ++x;
      if (x >= runEnd) continue;
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 0);
      if (!tile) {
        // Without a tile this run is skipped and the rest of the band is still painted; the
        // failure is returned at the end.
        status = kStatusNoMemory;
        x = runEnd;
        continue;
      }
      // The tile's row, indexed by the layer's x.
      PaintCell* cells =
          tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide - (x & ~(kPaintTileSide - 1));
      first = std::min(first, x);
      int32_t lastHere = x;
      for (; x < runEnd; ++x) {
        const uint32_t p = source[x];
        if ((p >> 24) == 0) continue;
        // An opaque pixel, or the first over a clear cell, is a plain store: the blend would
        // give the pixel back, and it is the common case.
        const uint32_t under = cells[x].colour;
        cells[x].colour = (p >> 24) == 0xFF || (under >> 24) == 0 ? p : BlendStickerPixel(p, under);
        lastHere = x;
      }
      last = std::max(last, lastHere);
    }
    if (last < 0) continue;
    {
      std::lock_guard<std::mutex> hold(cellLock_);
      WidenDirty(y, first, last);
    }
    band = {std::min(band.left, first), std::min(band.top, y), std::max(band.right, last + 1),
            std::max(band.bottom, y + 1)};
  }
  if (band.right >= 0) {
    std::lock_guard<std::mutex> hold(cellLock_);
    // The other bands join into the same rectangle, so this too needs the lock.
    Join(changed, band);
    WidenDirtyBounds(band);
  }
  return status;
}

uint32_t CStickerLayer::RenderStickerRowsJob(void* object, uint64_t) {
  auto* job = static_cast<StickerRenderJob*>(object);
  return job->layer->RenderStickerRows(job->record, job->clip, job->changed, job->firstRow,
                                       job->endRow);
}

gCStatus CStickerLayer::RenderSticker(int32_t index, const IRect& clip, IRect* changed) {
  IRect collected;
  // Cleared before the checks, so the caller sees an empty rectangle after an early return. The
  // pointer may be null.
  if (changed) *changed = {};
  if (index < 0 || index >= stickers_.Count()) return kStatusBadParameter;
  PlacedSticker* record = stickers_[index];
  if (!record->image) return kStatusOk;
  const IRect target = Cut(Cut(record->bounds, clip), {0, 0, GetWidth(), GetHeight()});
  if (Empty(target)) return kStatusOk;
  ResidentScope resident(Cells());
  if (resident.Status() != kStatusOk) return resident.Status();
  const int32_t rows = target.bottom - target.top;
  const int32_t n = WorkerJob::WorkerCount();
  gCStatus status = kStatusOk;
  // With fewer than two workers or under 12 rows, the whole height is painted on the calling
  // thread.
  if (!WorkerJob::Threading() || n < 2 || rows < 12) {
    lastBands_ = 1;
    status = RenderStickerRows(record, target, &collected, 0, rows);
  } else {
    const int32_t jobs = 2 * n + 1;
    // A band has at least 4 rows, and the extra 1 makes the bands cover all rows. With 4 workers
    // there are 9 job slots; 100 rows give 100 / 8 + 1 = 13 per band, so seven bands of 13 and one
    // of 9.
    const int32_t perJob = std::max(4, rows / (jobs - 1) + 1);
    while (renderJobs_.Count() > jobs) renderJobs_.RemoveAt(renderJobs_.Count() - 1);
    // The job array reaches its full size before anything is queued, because the workers hold
    // pointers to its elements and growing it could move them.
    while (renderJobs_.Count() < jobs)
      if ((status = renderJobs_.Add(StickerRenderJob{})) != kStatusOk) return status;
    WorkerJob group;
    group.Init();
    int32_t from = 0, queued = 0;
    for (int32_t i = 0; i < jobs && from < rows; ++i) {
      StickerRenderJob& job = renderJobs_[i];
      job = {this, record, target, &collected, from, std::min(rows, from + perJob)};
      from = job.endRow;
      if (group.Queue(&CStickerLayer::RenderStickerRowsJob, &job, 0) != kStatusOk)
        (void)RenderStickerRowsJob(&job, 0);  // no job record: the band runs here
      ++queued;
    }
    // The jobs point at the local rectangle and at the shared job array, so this call must not
    // return or read the result before they have finished.
    group.Wait();
    group.Destroy();
    lastBands_ = queued;
  }
  if (changed) *changed = collected;
  return status;
}

// Clears the sticker's whole rectangle, including what other stickers had painted there, so the
// caller must repaint that area afterwards. With remove set, the record is also deleted and later
// indices move down by one.
gCStatus CStickerLayer::EraseStickerCells(int32_t index, uint32_t remove) {
  if (index < 0 || index >= stickers_.Count()) return kStatusBadParameter;
  PlacedSticker* record = stickers_[index];
  if (!record->image) return kStatusNoMemory;
  ResidentScope resident(Cells());
  if (resident.Status() != kStatusOk) return resident.Status();
  // The navigator lets go of the image before the record and its image are deleted.
  {
    const IRect area = Cut(record->bounds, {0, 0, GetWidth(), GetHeight()});
    CImNav nav(record->image);
    CPaintCellMap& map = Cells();
    IRect dirty{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
    if (!Empty(area)) ClearCells(map, area);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      // If the image cannot be locked, the cells are still cleared, but no dirty rows are noted.
      const uint32_t* source = nav.IsLocked() ? nav.Row(y - record->bounds.top) : nullptr;
      int32_t first = 0x7FFFFFFF, last = -1;
      for (int32_t x = area.left; x < area.right; ++x) {
        if (source && (source[x - record->bounds.left] >> 24)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
      if (last < 0) continue;
      WidenDirty(y, first, last);
      dirty = {std::min(dirty.left, first), std::min(dirty.top, y), std::max(dirty.right, last + 1),
               std::max(dirty.bottom, y + 1)};
    }
    if (dirty.right >= 0) WidenDirtyBounds(dirty);
  }
  if (remove) {
    delete record;
    stickers_.RemoveAt(index);
  }
  return kStatusOk;
}

gCStatus CStickerLayer::RenderRegion(const CRegion& region, gCProgress* progress) {
  const IRect layer{0, 0, GetWidth(), GetHeight()};
  ResidentScope resident(Cells());
  if (resident.Status() != kStatusOk) return resident.Status();
  CPaintCellMap& map = Cells();
  // All pieces are cleared before any sticker is drawn; otherwise translucent pixels would blend
  // over their own earlier paint.
  for (const IRect& piece : region) {
    const IRect r = Cut(piece, layer);
    if (!Empty(r)) ClearCells(map, r);
    if (progress) (void)progress->SetStep(1);
  }
  gCStatus status = kStatusOk;
  for (int32_t i = 0; i < stickers_.Count(); ++i) {
    for (const IRect& piece : region) {
      if (Empty(Cut(stickers_[i]->bounds, piece))) continue;
      IRect painted;
      const gCStatus one = RenderSticker(i, piece, &painted);
      // The first failure is kept and the remaining stickers are still painted, since their cells
      // have already been cleared.
      if (status == kStatusOk) status = one;
    }
    if (progress) (void)progress->SetStep(1);
  }
  const IRect bounds = Cut(region.Bounds(), layer);
  if (!Empty(bounds)) {
    if (CCanvas* canvas = ViewCanvas()) {
      IRect refresh = bounds;
      const gCStatus refreshed = canvas->RefreshRect(&refresh, 0);
      if (refreshed != kStatusOk) return refreshed;
    }
    NoteChangedRect(bounds);
  }
  return status;
}

// Paints every sticker over the whole layer without clearing first, so translucent pixels blend
// with whatever the cells already hold. The first failure is returned, but the layer is marked as
// changed either way.
gCStatus CStickerLayer::RenderAllStickers(gCProgress* progress) {
  gCStatus status = kStatusOk;
  for (int32_t i = 0; i < stickers_.Count(); ++i) {
    IRect painted;
    const gCStatus one = RenderSticker(i, {0, 0, GetWidth(), GetHeight()}, &painted);
    if (status == kStatusOk) status = one;
    if (progress) (void)progress->SetStep(1);
  }
  MarkWholeChanged();
  return status;
}
