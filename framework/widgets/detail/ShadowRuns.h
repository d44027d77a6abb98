/*
 * Walks the part of a rectangle that lies inside both the bounds and the built extent, optionally
 * without the owner's rectangle, and hands the visitor one row of pixels at a time.
 */
#pragma once
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/detail/EffectMath.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"

template <typename Visit>
bool CWidgetEffectShadow::ForEachRun(const IRect& rect, CImage* target, bool outsideOnly,
                                     Visit&& visit) const {
  if (target == nullptr) return false;
  const IRect clip = RectIntersection(RectIntersection(rect, GetBounds()), builtExtent_);
  if (RectIsEmpty(clip)) return true;
  IRect parts[4] = {clip};
  uint32_t count = 1;
  IRect owner;
  if (outsideOnly && OwnerRect(owner)) count = SubtractRect(clip, owner, parts);
  for (uint32_t i = 0; i < count; ++i) {
    if (RectIsEmpty(parts[i])) continue;
    CImNav nav(target, &parts[i]);
    if (!nav.IsLocked()) return false;
    const IPoint at = effect_math::NavLocalOrigin(nav, *target);
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      /* The last two arguments index the weights, which start builtReach_ before the shifted
         shape: with offset 1 and reach 5, local x 0 is column 4. */
      visit(nav.Row(y), at.x, at.y + y, nav.GetWidth(), at.x - builtOffset_.x + builtReach_,
            at.y + y - builtOffset_.y + builtReach_);
    }
  }
  return true;
}
