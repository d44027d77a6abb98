// The eraser on a sticker layer removes whole stickers, never parts of them: the topmost one hit
// at the pen point goes at every step, and a stronger stroke takes more of those stacked there.
#include <algorithm>

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerPlacement.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "framework/widgets/CRegion.h"

namespace {

bool RectsMeet(const IRect& a, const IRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void JoinErased(IRect* into, const IRect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (into->right <= into->left || into->bottom <= into->top) {
    *into = r;
    return;
  }
  *into = {std::min(into->left, r.left), std::min(into->top, r.top), std::max(into->right, r.right),
           std::max(into->bottom, r.bottom)};
}

}  // namespace

gCStatus CStickerLayer::EraseStickersAt(FPoint point, float radius, float strength,
                                        IRect* changed) {
  if (PaintLockedOrAll()) return LockedNotice();
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  if (!canvas || canvas->GetLayerManager().GetCurrentLayer() != this ||
      canvas->GetLayerManager().IndexOf(this) < 0)
    return kStatusBadParameter;
  const IRect pen{RoundHalfAway(point.x - radius) - 1, RoundHalfAway(point.y - radius) - 1,
                  RoundHalfAway(point.x + radius) + 1, RoundHalfAway(point.y + radius) + 1};
  int32_t budget = RoundHalfAway(strength * 50.0f);
  const IPoint at{RoundHalfAway(point.x), RoundHalfAway(point.y)};
  CRegion region;
  bool first = true;
  for (int32_t i = stickers_.Count() - 1; i >= 0; --i) {
    PlacedSticker* record = stickers_[i];
    if (!RectsMeet(record->bounds, pen) || !record->HitTest(at)) continue;
    // The first sticker hit is free; each further one costs one from the budget.
    if (!first) {
      if (budget < 1) break;
      --budget;
    }
    first = false;
    const IRect bounds = record->bounds;
    StickerUndoElement element;
    PackPlacement(*record, element.Placement());
    gCStatus status = canvas->UndoRecordStickerState(this, uint32_t(i), element.bytes);
    if (status == kStatusOk) status = EraseStickerCells(i, 1);
    if (status != kStatusOk) {
      if (!region.IsEmpty()) (void)RenderRegion(region, nullptr);  // what went is painted over
      return status;
    }
    (void)region.AddRect(bounds);  // a region that cannot grow repaints less; nothing is lost
  }
  if (region.IsEmpty()) return kStatusOk;
  const gCStatus status = RenderRegion(region, nullptr);
  if (changed) JoinErased(changed, region.Bounds());
  return status;
}
