/*
 * Holds what effects share in their dealings with the owning widget: opacity, the excluded region,
 * and the invalidation of a local rectangle. A change is stored first and the owner is told after
 * it; without an owner the change is kept and nothing is invalidated.
 */
#include "framework/widgets/CWidgetEffectBase.h"

#include "framework/widgets/CWidget.h"

CWidgetEffectBase::~CWidgetEffectBase() = default;

gCStatus CWidgetEffectBase::DrawHook(const IRect&, CImage*, uint32_t, BlendContext&) { return 0; }

gCStatus CWidgetEffectBase::OnAreaChanged(CWidget*, const IRect&) { return 0; }

gCStatus CWidgetEffectBase::SetOpacityAgain(uint32_t opacity, uint32_t redraw) {
  return SetOpacity(opacity, redraw);
}

gCStatus CWidgetEffectBase::SetOpacity(uint32_t opacity, uint32_t redraw) {
  opacity_ = opacity > 255 ? 255 : opacity;
  if (owner_ != nullptr) owner_->Invalidate(redraw);
  return 0;
}

void CWidgetEffectBase::InvalidateInOwner(const IRect& rect, uint32_t update) {
  if (owner_ == nullptr) return;
  // Moves the outer bounds into the local frame that rect uses. An owner at 100, 50 with outer
  // bounds 96, 46 to 204, 94 gives -4, -4 to 104, 44, so a margin outside the content still
  // counts.
  const IRect outer = RectOffsetBack(owner_->GetOuterBounds(), owner_->GetPosition());
  const IRect part = RectIntersection(rect, outer);
  // An empty part skips only the invalidation; a requested Update still runs.
  if (!RectIsEmpty(part)) owner_->InvalidateRect(part, 0);
  if (update != 0) owner_->Update();
}

gCStatus CWidgetEffectBase::ExcludeRect(const IRect& rect, uint32_t update) {
  const gCStatus status = excluded_.AddRect(rect);
  if (status != 0) return status;
  InvalidateInOwner(rect, update);
  return 0;
}

gCStatus CWidgetEffectBase::IncludeRect(const IRect& rect, uint32_t update) {
  const gCStatus status = excluded_.Subtract(rect);
  if (status != 0) return status;
  InvalidateInOwner(rect, update);
  return 0;
}

void CWidgetEffectBase::ClearExclusions(uint32_t redraw) {
  excluded_.Clear();
  if (owner_ != nullptr) owner_->Invalidate(redraw);
}

bool CWidgetEffectBase::OwnerRect(IRect& out) const {
  if (owner_ == nullptr) return false;
  const IRect& content = owner_->GetContentBounds();
  out = RectOffsetBack(content, RectTopLeft(content));
  return !RectIsEmpty(out);
}
