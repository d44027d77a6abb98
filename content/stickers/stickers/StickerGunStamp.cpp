// Placing one sprayed sticker: at the top of a sticker layer, or its built image stamped into a
// paint layer's cells in row bands that share only the tool's lock.
#include <algorithm>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerGun.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "platform/Clock.h"

namespace {

// Rectangles that don't meet give a reversed result, not a zero one: spans 0 to 10 and 20 to 30
// give left 20 and right 10. StampEmpty therefore tests with <= and not for equality.
IRect StampCut(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool StampEmpty(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// How open a mask pixel leaves the cell: selection and stencil protection together.
uint32_t StampOpenness(uint16_t mask) {
  // The two bytes are separate protections and 255 in either closes the pixel. 128 and 0 leave 127
  // of 255, 128 and 128 leave 63; the division rounds down, so 254 and 254 already give 0.
  const uint32_t upper = mask >> 8, lower = mask & 0xFFu;
  return (255u - upper) * (255u - lower) / 255u;
}

}  // namespace

uint32_t BlendSprayPixel(uint32_t p, uint32_t c) {
  // Multiplying by 257 spreads 8 bits over 16, so 0xFF becomes exactly 65535 and 0x80 becomes
  // 32896.
  const uint32_t a = (p >> 24) * 257, b = (c >> 24) * 257;
  // The cases without a mixed division go to the layer's own blend. Past this line b is neither 0
  // nor 65535, so A is above zero and the products below fit in 32 bits.
  if (a == 65535 || b == 0 || b == 65535 || ((c ^ p) & 0xFFFFFFu) == 0)
    return BlendStickerPixel(p, c);
  const GammaTables& g = GetGammaTables();
  // The joint alpha of both. For two halves of 32896, A is 65535 - 16255 = 49280, stored as 192,
  // and the cell's weight w below is 16383 beside the pixel's 32896.
  const uint32_t A = 65535 - ((65535 - b) * (65535 - a) >> 16);
  const uint32_t w = (65536 - a) * b >> 16;
  // One reciprocal for the three channels; the quotient is then put right exactly.
  const double inverse = 1.0 / static_cast<double>(A);
  uint32_t out = (A >> 8) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint64_t x = g.ToLinear[c >> shift & 0xFF], y = g.ToLinear[p >> shift & 0xFF];
    const uint64_t n = x * w + y * a;
    auto q = static_cast<uint64_t>(static_cast<double>(n) * inverse);
    // After these two steps q * A <= n < (q + 1) * A holds, the same as an integer division. A
    // quotient of 3 that came out as 2.9999 is cut to 2 and raised again here.
    if (q * A > n) --q;
    if ((q + 1) * A <= n) ++q;
    out |= uint32_t(g.FromLinear[q < 4095 ? q : 4095]) << shift;
  }
  return out;
}

void CStickerGun::NoteStickerTime() {
  lastStickerTime_ = plat::MilliClock();
  lastStickerSeconds_ = plat::CalendarSeconds();
  lastStickerMicros_ = plat::MicroClock();
}

gCStatus CStickerGun::StampSticker(StrokeTarget* target, IRect* changed,
                                   const PlacedStickerState& state) {
  // Cleared first, so a return that places nothing reports an empty rectangle.
  if (changed) *changed = {};
  CLayerBase* layer = target ? target->layer : nullptr;
  if (!layer) return kStatusOk;
  if (layer->GetType() == kLayerSticker) {
    auto* stickers = dynamic_cast<CStickerLayer*>(layer);
    if (stickers) {
      // The layer sends the locked notice itself and answers with its reply.
      const gCStatus status =
          stickers->InsertSticker(state, stickers->GetStickerCount(), changed, 1);
      if (status != kStatusOk) return status;
    }
  } else if (layer->GetType() == kLayerPaint) {
    const gCStatus status = StampIntoPaint(target, changed, state);
    if (status != kStatusOk) return status;
  }
  // Reached also when the stamp fell outside the canvas or the layer is of another type; a status
  // other than kStatusOk returns earlier and leaves the times alone.
  NoteStickerTime();
  return kStatusOk;
}

gCStatus CStickerGun::StampIntoPaint(StrokeTarget* target, IRect* changed,
                                     const PlacedStickerState& state) {
  CSticker* sticker = state.sheet ? state.sheet->GetSticker(state.stickerIndex) : nullptr;
  if (!sticker || !target->cells || !target->cells->GetMap() || !canvas_) return kStatusOk;
  gCStatus status = sticker->Prepare();
  if (status != kStatusOk) return status;
  // The record lives on this stack frame and the jobs only point to it, as they do to collected,
  // so the function must not return before group.Wait().
  PlacedSticker record;
  if ((status = record.SetState(state, 0)) != kStatusOk) return status;
  if (!record.image) return kStatusHandled;
  const IRect rect = StampCut(record.bounds, {0, 0, canvas_->GetWidth(), canvas_->GetHeight()});
  if (StampEmpty(rect)) return kStatusOk;
  // The undo copy of the whole rectangle is taken before the bands start; later it would already
  // hold stamped pixels.
  if ((status = canvas_->UndoSaveTilesInRect(target->layer, rect)) != kStatusOk) return status;
  // Tiles with partly masked pixels are kept as they were before any band paints over them.
  if (target->selection && target->selection->IsLocked() && target->scratchCells &&
      target->scratchCells->GetMap() && (status = StoreMaskedTiles(target, rect)) != kStatusOk)
    return status;
  const int32_t rows = rect.bottom - rect.top;
  const int32_t n = WorkerJob::WorkerCount();
  IRect collected;
  if (!WorkerJob::Threading() || n < 2 || rows < 16) {
    status = StampStickerRows(&record, target, rect, &collected, 0, rows);
  } else {
    // The rounding up makes jobs - 1 bands enough for the rows. With 4 workers there are 8 jobs,
    // and 200 rows give 200 / 7 + 1 = 29 a band: six of 29 and a seventh of 26.
    const int32_t jobs = std::min(2 * n + 1, 8);
    const int32_t perJob = std::max(4, rows / (jobs - 1) + 1);
    // Grown to full length before the first job is queued, because the workers hold pointers to
    // the elements. The array is kept for later stamps.
    while (stampJobs_.Count() < jobs)
      if (stampJobs_.Add(StickerStampJob{}) != kStatusOk) return kStatusNoMemory;
    WorkerJob group;
    group.Init();
    int32_t from = 0;
    for (int32_t i = 0; i < jobs && from < rows; ++i) {
      StickerStampJob& job = stampJobs_[i];
      job = {this, &record, target, rect, &collected, from, std::min(rows, from + perJob)};
      from = job.endRow;
      if (group.Queue(&CStickerGun::RunStampJob, &job, 0) != kStatusOk)
        (void)RunStampJob(&job, 0);  // no job record: the band runs here
    }
    group.Wait();
    group.Destroy();
  }
  if (changed) *changed = collected;
  return status;
}

uint32_t CStickerGun::RunStampJob(void* object, uint64_t) {
  auto* job = static_cast<StickerStampJob*>(object);
  return job->tool->StampStickerRows(job->record, job->target, job->clip, job->changed,
                                     job->firstRow, job->endRow);
}

// Bands cover separate rows, so cells are written without a lock. What they share, the making of
// tiles, the dirty rows and the changed rectangle, is touched under toolLock_.
gCStatus CStickerGun::StampStickerRows(PlacedSticker* record, StrokeTarget* target,
                                       const IRect& clip, IRect* changed, int32_t firstRow,
                                       int32_t endRow) {
  CImNav nav(record->image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  CPaintCellMap& map = *target->cells->GetMap();
  const CImNav16* mask =
      target->selection && target->selection->IsLocked() ? target->selection : nullptr;
  const bool keepAlpha = target->layer && target->layer->GetLocked() != 0;
  CanvasDirtyRows* dirty = canvas_->GetDirtyRows();
  int32_t* starts = DirtyRowStarts(dirty, canvas_->GetHeight());
  gCStatus status = kStatusOk;
  // Starts reversed so that the first painted row sets all four sides; a right side still at -1
  // means nothing was painted.
  IRect band{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  for (int32_t r = firstRow; r < endRow; ++r) {
    const int32_t y = clip.top + r;
    // Shifted so that source is indexed by canvas x. For a sticker starting at x = -20, source[0]
    // is the image's pixel 20. The row counts from the uncut bounds, not from clip.
    const uint32_t* source = nav.Row(y - record->bounds.top) - record->bounds.left;
    const uint16_t* maskRow = mask && y < mask->GetHeight() ? mask->Row(y) : nullptr;
    const int32_t maskWidth = maskRow ? mask->GetWidth() : 0;
    int32_t first = 0x7FFFFFFF, last = -1;
    for (int32_t x = clip.left; x < clip.right;) {
      // One tile's run of the row at a time: a tile is made only under a visible pixel.
      const int32_t runEnd = std::min(clip.right, (x | (kPaintTileSide - 1)) + 1);
      while (x < runEnd && (source[x] >> 24) == 0) ++x;
      if (x >= runEnd) continue;
      const int32_t index = map.TileIndexOf(x, y);
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(index, 1);
      if (!tile && !keepAlpha) {
        // Two bands can meet inside one tile, so the tile is asked for again under the lock:
        // another band may have made it since the lookup above.
        std::lock_guard<std::mutex> hold(toolLock_);
        tile = map.GetTile(index, 0);
        // The failure is remembered and only this tile's run is skipped; the rest of the band is
        // still painted.
        if (!tile) status = kStatusNoMemory;
      }
      if (!tile) {
        x = runEnd;  // a locked layer's missing tile has no alpha to keep
        continue;
      }
      // Shifted like source, so one canvas x indexes both: the first term picks the row inside the
      // tile, the last takes off the tile's left edge.
      PaintCell* cells =
          tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide - (x & ~(kPaintTileSide - 1));
      for (; x < runEnd; ++x) {
        const uint32_t p = source[x];
        if ((p >> 24) == 0) continue;
        // Only fully closed pixels are left out. Partly masked ones are painted at full strength,
        // which is why StampIntoPaint stores their tiles beforehand.
        if (maskRow && (x >= maskWidth || StampOpenness(maskRow[x]) == 0)) continue;
        const uint32_t under = cells[x].colour;
        uint32_t out = 0;
        if (keepAlpha) {
          if ((under >> 24) == 0) continue;
          // On a locked layer the colour comes from the blend and the alpha from the cell, so the
          // layer's outline doesn't change.
          out = (BlendSprayPixel(p, under) & 0xFFFFFFu) | (under & 0xFF000000u);
        } else {
          // An opaque pixel hides the cell and an empty cell adds nothing, so both take the
          // sticker's pixel as it is.
          out = (p >> 24) == 0xFF || (under >> 24) == 0 ? p : BlendSprayPixel(p, under);
        }
        cells[x].colour = out;
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
    if (last < 0) continue;
    if (starts) {
      std::lock_guard<std::mutex> hold(toolLock_);
      starts[y] = std::min(starts[y], first);
      dirty->rowMaximum.GetData()[y] = std::max(dirty->rowMaximum.GetData()[y], last);
    }
    // first and last are inclusive, while the band's right and bottom are exclusive: pixels 10 to
    // 19 give left 10 and right 20. The dirty columns below are inclusive again, hence the - 1.
    band = {std::min(band.left, first), std::min(band.top, y), std::max(band.right, last + 1),
            std::max(band.bottom, y + 1)};
  }
  if (band.right >= 0) {
    std::lock_guard<std::mutex> hold(toolLock_);
    // An empty rectangle is replaced rather than joined, as its zero corner would stretch the
    // result to the canvas origin.
    if (StampEmpty(*changed))
      *changed = band;
    else
      *changed = {std::min(changed->left, band.left), std::min(changed->top, band.top),
                  std::max(changed->right, band.right), std::max(changed->bottom, band.bottom)};
    if (dirty) {
      dirty->firstRow = std::min(dirty->firstRow, band.top);
      dirty->lastRow = std::max(dirty->lastRow, band.bottom - 1);
      dirty->firstColumn = std::min(dirty->firstColumn, band.left);
      dirty->lastColumn = std::max(dirty->lastColumn, band.right - 1);
    }
  }
  return status;
}
