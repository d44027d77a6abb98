#include "engine/layers/detail/PaintTarget.h"

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImage.h"

gCStatus TakePaintTarget(CLayerManager& manager, CImage* image, CLayer** paint) {
  *paint = nullptr;
  const int32_t count = manager.GetLayerCount();
  if (manager.GetCurrentIndex() >= count || count == 0) return kStatusOk;
  const int32_t index = manager.GetCurrentIndex() < 0 ? 0 : manager.GetCurrentIndex();
  CLayerBase* layer = manager.GetLayer(index);
  if (!layer) return kStatusOk;
  auto* target = layer->GetType() == kLayerPaint ? dynamic_cast<CLayer*>(layer) : nullptr;
  if (!target) return kStatusBadParameter;
  if (target->GetPaintLocked() || target->GetLockAll()) return target->RefuseLocked();
  target->SetFresh(0);
  // An image without a side is no image: there is nothing to scale it by.
  if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return kStatusOk;
  if (target->GetWidth() <= 0 || target->GetHeight() <= 0) return kStatusOk;
  *paint = target;
  return kStatusOk;
}

gCStatus FinishPaintTarget(CLayerManager& manager, CLayer* paint) {
  paint->SetVisible(1);
  // A layer that cannot be paged in stays paged; the group pass tries again.
  (void)paint->PageIn();
  // The thumbnail is the panel's; a stale one is redrawn on the next change.
  (void)paint->RefreshThumbnail(LayerSizeOf(*paint));
  manager.UpdateGroups();
  return kStatusOk;
}
