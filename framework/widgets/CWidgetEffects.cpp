/*
 * Keeps a widget's effects in a table of fixed slots, one row per list, and owns what the slots
 * hold. Setting an effect deletes the one it replaces, records list and owner, rebuilds it and
 * then refreshes outer_, which is the content united with the extents of the built effects. The
 * public setters, getters and deleters pick a list and forward to one shared method. Changes to an
 * area run through the effects and children in drawing order, while a search by type climbs
 * through the parents.
 */
#include <utility>

#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetEffectBase.h"

namespace {

// The walks below follow this order, so it also decides which of two effects with the same type
// tag FindEffectByType returns.
constexpr WidgetEffectList kLists[kWidgetEffectLists] = {
    WidgetEffectList::kBehind, WidgetEffectList::kContent, WidgetEffectList::kFront};

uint32_t Slot(WidgetEffectList list) { return static_cast<uint32_t>(list); }

}  // namespace

// An index past the slots reads as null, so the getters accept one; the list itself is not
// checked.
CWidgetEffectBase* CWidget::EffectIn(WidgetEffectList list, uint32_t index) const {
  return index < kWidgetEffectsPerList ? effects_[Slot(list)][index] : nullptr;
}

gCStatus CWidget::SetEffectIn(WidgetEffectList list, CWidgetEffectBase* effect, uint32_t index,
                              uint32_t redraw) {
  // Index 0 stands in for one out of range only to keep the reference valid; that slot is not
  // written then.
  CWidgetEffectBase*& slot = effects_[Slot(list)][index < kWidgetEffectsPerList ? index : 0];
  // An effect that some slot holds already would be deleted twice.
  const bool heldElsewhere = effect != nullptr && effect->GetOwner() != nullptr &&
                             (index >= kWidgetEffectsPerList || slot != effect);
  if (heldElsewhere) return kStatusBadParameter;
  if (index >= kWidgetEffectsPerList) {
    // Past the four slots: the widget was given the effect and cannot keep it.
    delete effect;
    return kStatusBadParameter;
  }
  // Setting the effect a slot already holds must not delete it; it is just rebuilt.
  if (slot != effect) (void)DeleteEffectIn(list, index);  // the index is in range
  slot = effect;
  if (effect != nullptr) {
    effect->SetList(Slot(list));
    effect->SetOwner(this);
  }
  // When the rebuild fails the effect is already in its slot, so the widget owns it and the caller
  // must not delete it.
  const gCStatus status = OnEffectChanged(effect, 0);
  if (status != 0) return status;
  UpdateEffectBounds();
  Invalidate(redraw);
  return 0;
}

gCStatus CWidget::SetEffectBehind(CWidgetEffectBase* effect, uint32_t index, uint32_t redraw) {
  return SetEffectIn(WidgetEffectList::kBehind, effect, index, redraw);
}

gCStatus CWidget::SetEffect(CWidgetEffectBase* effect, uint32_t index, uint32_t redraw) {
  return SetEffectIn(WidgetEffectList::kContent, effect, index, redraw);
}

gCStatus CWidget::SetEffectFront(CWidgetEffectBase* effect, uint32_t index, uint32_t redraw) {
  return SetEffectIn(WidgetEffectList::kFront, effect, index, redraw);
}

gCStatus CWidget::DeleteEffectIn(WidgetEffectList list, uint32_t index) {
  if (index >= kWidgetEffectsPerList) return kStatusBadParameter;
  CWidgetEffectBase*& slot = effects_[Slot(list)][index];
  CWidgetEffectBase* effect = slot;
  // Emptied before the delete, so the slot does not point at an effect whose destructor is
  // running.
  slot = nullptr;
  delete effect;
  return 0;
}

gCStatus CWidget::DeleteEffectBehind(uint32_t index) {
  return DeleteEffectIn(WidgetEffectList::kBehind, index);
}

gCStatus CWidget::DeleteEffect(uint32_t index) {
  return DeleteEffectIn(WidgetEffectList::kContent, index);
}

gCStatus CWidget::DeleteEffectFront(uint32_t index) {
  return DeleteEffectIn(WidgetEffectList::kFront, index);
}

void CWidget::DeleteAllEffects() {
  for (WidgetEffectList list : kLists) {
    for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) (void)DeleteEffectIn(list, i);  // in range
  }
}

CWidgetEffectBase* CWidget::GetEffectBehind(uint32_t index) const {
  return EffectIn(WidgetEffectList::kBehind, index);
}

CWidgetEffectBase* CWidget::GetEffect(uint32_t index) const {
  return EffectIn(WidgetEffectList::kContent, index);
}

CWidgetEffectBase* CWidget::GetEffectFront(uint32_t index) const {
  return EffectIn(WidgetEffectList::kFront, index);
}

// Exchanges pointers only: each effect keeps the owner and list number it had, and outer_ is not
// recomputed.
void CWidget::SwapEffectLists(
    CWidgetEffectBase* (&lists)[kWidgetEffectLists][kWidgetEffectsPerList]) {
  for (uint32_t l = 0; l < kWidgetEffectLists; ++l) {
    for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) std::swap(effects_[l][i], lists[l][i]);
  }
}

bool CWidget::HasEffects() const {
  for (const auto& list : effects_) {
    for (const CWidgetEffectBase* effect : list) {
      if (effect != nullptr) return true;
    }
  }
  return false;
}

// The first Invalidate runs while outer_ still holds the old extent, the second once it holds the
// new one. A failed rebuild returns between the two and leaves outer_ as it was.
gCStatus CWidget::OnEffectChanged(CWidgetEffectBase* effect, uint32_t redraw) {
  if (effect == nullptr) return 0;
  Invalidate(0);
  const gCStatus status = effect->Rebuild();
  if (status != 0) return status;
  UpdateEffectBounds();
  Invalidate(redraw);
  return 0;
}

// Goes slot by slot across the lists and stops at the first failure, leaving the later effects as
// they were.
gCStatus CWidget::RebuildEffects() {
  for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) {
    for (WidgetEffectList list : kLists) {
      CWidgetEffectBase* effect = EffectIn(list, i);
      if (effect == nullptr) continue;
      const gCStatus status = OnEffectChanged(effect, 0);
      if (status != 0) return status;
    }
  }
  return 0;
}

void CWidget::UpdateEffectBounds() {
  IRect extent;
  bool any = false;
  for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) {
    for (WidgetEffectList list : kLists) {
      const CWidgetEffectBase* effect = EffectIn(list, i);
      // An effect not yet built has no extent and must not widen the bounds to the origin.
      if (effect == nullptr || RectIsEmpty(effect->GetBounds())) continue;
      extent = any ? RectUnion(extent, effect->GetBounds()) : effect->GetBounds();
      any = true;
    }
  }
  // Effect bounds are local, while outer_ shares the frame of content_. With content 100, 50 to
  // 200, 90, position 100, 50 and an extent of -4, -4 to 104, 44, the result is 96, 46 to 204, 94.
  outer_ = any ? RectUnion(content_, RectOffset(extent, GetPosition())) : content_;
}

// Effects behind and in the content hear of the change before the children, and effects in front
// after them. Effects get the rectangle as given; children get it less this widget's position,
// which is the frame their own positions are in. A widget that is hidden or has no parent ends the
// walk for its whole subtree.
gCStatus CWidget::NotifyAreaChanged(CWidget* widget, const IRect& rect) {
  if (parent_ == nullptr || visible_ == 0) return 0;
  for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) {
    for (WidgetEffectList list : {WidgetEffectList::kBehind, WidgetEffectList::kContent}) {
      CWidgetEffectBase* effect = EffectIn(list, i);
      if (effect == nullptr) continue;
      const gCStatus status = effect->OnAreaChanged(widget, rect);
      if (status != 0) return status;
    }
  }
  for (CWidget* child : children_) {
    const gCStatus status = child->NotifyAreaChanged(widget, RectOffsetBack(rect, GetPosition()));
    if (status != 0) return status;
  }
  for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) {
    CWidgetEffectBase* effect = EffectIn(WidgetEffectList::kFront, i);
    if (effect == nullptr) continue;
    const gCStatus status = effect->OnAreaChanged(widget, rect);
    if (status != 0) return status;
  }
  return 0;
}

// The widget's own effects come first, then those of each ancestor in turn, so the nearest match
// wins; null when the root has none either.
CWidgetEffectBase* CWidget::FindEffectByType(WidgetEffectTypeTag tag) {
  for (WidgetEffectList list : kLists) {
    for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) {
      CWidgetEffectBase* effect = EffectIn(list, i);
      if (effect != nullptr && effect->GetTypeTag() == tag) return effect;
    }
  }
  return parent_ != nullptr ? parent_->FindEffectByType(tag) : nullptr;
}
