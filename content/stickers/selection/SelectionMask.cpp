/*
 * Rewrites and measures the upper byte of the canvas's 16-bit selection mask and keeps the active
 * flag in step with it. The whole-mask commands pass a small function to ChangeWholeMask, which
 * puts the notice, the undo record, the flag and the outline redraw around it in a fixed order.
 * Loading from an image follows a similar path without undo. The lower byte is masked through
 * unchanged by every writer here.
 */
#include "content/stickers/selection/SelectionMask.h"

#include "content/stickers/selection/SelectionOutline.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

uint64_t AsParam(const void* p) { return reinterpret_cast<uint64_t>(p); }

IRect WholeMask(const CImage16* mask) { return IRect{0, 0, mask->GetWidth(), mask->GetHeight()}; }

// The frame the whole-mask commands share; `change` rewrites the upper bytes of the locked mask
// and answers the new active flag.
template <typename Change>
gCStatus ChangeWholeMask(CCanvas* canvas, Change change) {
  (void)canvas->ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  // Both failures return before the undo record is begun, so no record is left open.
  CImage16* mask = canvas->GetSelectionMask();
  if (!mask) return kStatusNoMemory;
  CImNav16 nav(mask);
  if (!nav.IsLocked()) return kStatusNoMemory;
  (void)canvas->UndoBeginTileRecord(kUndoSelectionMask);
  (void)canvas->UndoSaveTilesInRect(nullptr, WholeMask(mask));
  // The tiles must be saved before this call, since it overwrites the values that undo brings
  // back.
  const uint32_t active = change(nav);
  // The lock is let go before the engine is told and the outline is drawn again from the finished
  // mask.
  nav.Release();
  SetSelectionActive(canvas, active);
  // A failing redraw does not stop the record from being flushed; its status is returned
  // afterwards.
  const gCStatus status = RedrawSelectionOutline(canvas);
  (void)canvas->UndoFlushRecord();
  return status;
}

// Every m set to `m`; the lower bytes kept.
uint32_t SetUpper(CImNav16& nav, uint16_t m) {
  // With m = 0 a pixel of 0x8034 becomes 0x0034, and with m = 255 it becomes 0xFF34.
  const uint16_t upper = static_cast<uint16_t>(m << 8);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint16_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      row[x] = static_cast<uint16_t>((row[x] & 0xFFu) | upper);
  }
  return m != 0;
}

}  // namespace

// Integer division rounds down and the results stay within 0..255. With old 100 and amount 128,
// add gives 100 + 155 * 128 / 255 = 177, subtract 0, difference 28 and intersect 50.
uint32_t CombineSelectionAmount(uint32_t mode, uint32_t amount, uint32_t old) {
  switch (mode) {
    case 0:
      return amount;
    case 1:
      return old + (255 - old) * amount / 255;
    case 2:
      return old > amount ? old - amount : 0;
    case 3:
      return amount > old ? amount - old : old - amount;
    case 4:
      return amount * old / 255;
    default:
      return 0;
  }
}

void SetSelectionActive(CCanvas* canvas, uint32_t active) {
  active = active ? 1 : 0;
  // Both sides are 0 or 1 here, so the engine is told only of a real change.
  if (canvas->GetSelectionOn() == active) return;
  canvas->SetSelectionOn(active);
  (void)canvas->ForwardToEngine(kMsgSelectionChanged, AsParam(canvas), active);  // a notice
}

gCStatus SelectionSelectAll(CCanvas* canvas) {
  if (!canvas) return kStatusOk;
  return ChangeWholeMask(canvas, [](CImNav16& nav) {
    (void)SetUpper(nav, 0);
    // The mask is all zero here just as after a deselect; only the flag tells the two apart.
    return 1u;
  });
}

gCStatus SelectionDeselectAll(CCanvas* canvas) {
  if (!canvas || !canvas->GetSelectionOn()) return kStatusOk;
  return ChangeWholeMask(canvas, [](CImNav16& nav) {
    (void)SetUpper(nav, 0);
    // The mask goes to zero and not to 255, so that with the flag off no pixel is left protected.
    return 0u;
  });
}

gCStatus InvertSelection(CCanvas* canvas) {
  if (!canvas) return kStatusOk;
  return ChangeWholeMask(canvas, [](CImNav16& nav) {
    uint16_t any = 0;
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      uint16_t* row = nav.Row(y);
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        // Flipping the upper byte is 255 - m: 0x4012 becomes 0xBF12, m from 64 to 191.
        row[x] ^= 0xFF00u;
        any |= row[x];
      }
    }
    // Only the upper bytes count. If the flip leaves each m at 0, everything is selected and the
    // selection is turned off.
    return (any & 0xFF00u) ? 1u : 0u;
  });
}

gCStatus SelectLayerContents(CCanvas* canvas, CLayerBase* layer) {
  if (!canvas || !layer) return kStatusOk;
  // A layer of another kind has no cells, and a map that cannot be held is treated the same way:
  // each pixel gets 255, which is an active selection with nothing in it.
  auto* paint = dynamic_cast<CLayer*>(layer);
  CPaintCellMap* cells = paint ? &paint->Cells() : nullptr;
  // A paged-out map comes in for the read and goes out again after.
  const bool held = cells && cells->HoldResident() == kStatusOk;
  const gCStatus status = ChangeWholeMask(canvas, [cells, held](CImNav16& nav) {
    const IRect b = held ? cells->GetBounds() : IRect{};
    uint16_t any = 0;
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      uint16_t* row = nav.Row(y);
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        const int32_t cx = b.left + x, cy = b.top + y;
        uint32_t m = 255;
        if (held && cx < b.right && cy < b.bottom) {
          // Protection is the reverse of opacity: alpha 200 gives m = 55. Without a cell m stays
          // 255.
          if (const PaintCell* cell = cells->PeekCell(cx, cy)) m = 255 - (cell->colour >> 24);
        }
        row[x] = static_cast<uint16_t>((row[x] & 0xFFu) | m << 8);
        any |= static_cast<uint16_t>(m);
      }
    }
    return any ? 1u : 0u;
  });
  if (held) cells->ReleaseResident();
  return status;
}

gCStatus LoadSelectionFromImage(CCanvas* canvas, gCStream* stream) {
  if (!canvas) return kStatusOk;
  (void)canvas->ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  CImage8 grey;
  // Decoded before the mask is touched, so an unreadable image leaves the old selection in place.
  const gCStatus loaded = LoadImageFromStream(stream, &grey);
  if (loaded != 0) return loaded;
  CImage16* mask = canvas->GetSelectionMask();
  if (!mask) return kStatusNoMemory;
  CImNav16 to(mask);
  CImNav8 from(&grey);
  if (!to.IsLocked() || !from.IsLocked()) return kStatusNoMemory;
  uint8_t any = 0;
  for (int32_t y = 0; y < to.GetHeight(); ++y) {
    uint16_t* row = to.Row(y);
    // The image may be smaller or larger than the mask: rows and columns it lacks read as 0, and
    // what it has beyond the mask is ignored.
    const uint8_t* src = y < from.GetHeight() ? from.Row(y) : nullptr;
    for (int32_t x = 0; x < to.GetWidth(); ++x) {
      const uint8_t v = src && x < from.GetWidth() ? src[x] : 0;
      row[x] = static_cast<uint16_t>((row[x] & 0xFFu) | v << 8);
      any |= v;
    }
  }
  to.Release();
  from.Release();
  // An image of zeros selects everything and leaves the flag off.
  SetSelectionActive(canvas, any ? 1 : 0);
  return RedrawSelectionOutline(canvas);
}

IRect SelectionMaskBounds(CCanvas* canvas) {
  if (!canvas) return IRect{0, 0, 0, 0};
  const IRect none{-1, -1, -1, -1};
  if (!canvas->GetSelectionOn()) return none;
  CImage16* mask = canvas->GetSelectionMask();
  // The status travels in the left field. Zero in the right field marks it as a failure, since a
  // found box has a right of at least 1.
  if (!mask) return IRect{kStatusNoMemory, 0, 0, 0};
  CImNav16 nav(mask);
  if (!nav.IsLocked()) return IRect{kStatusNoMemory, 0, 0, 0};
  IRect r{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const uint16_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      // At 0xFF00 or above m is 255 whatever the lower byte holds, so the pixel is not selected at
      // all.
      if (row[x] >= 0xFF00u) continue;
      if (x < r.left) r.left = x;
      if (x >= r.right) r.right = x + 1;
      if (r.top > y) r.top = y;
      // Rows are read downwards, so the last one with a selected pixel simply overwrites the
      // earlier ones.
      r.bottom = y + 1;
    }
  }
  return r.right < 0 ? none : r;
}
