/*
 * Carries redraw requests from a widget up through its parents, and moves pixels that are already
 * on screen by copying them where it can. InvalidateRect shifts a rectangle into the parent's
 * frame, clips it and hands it on, while Update climbs the same chain. Requests to a plain widget
 * are split between its opaque rectangles and its visible children, using opaqueRegion_ and
 * seeThroughRegion_. ScrollRect and ScrollArea work in the parent's frame: they copy what can be
 * copied and invalidate the rest.
 */
#include "framework/widgets/CWidget.h"

namespace {

IRect LocalArea(const CWidget& w) { return {0, 0, w.GetWidth(), w.GetHeight()}; }

}  // namespace

// With the position at (10,10) and outer_ {10,10,60,60}, local {40,40,80,80} becomes {50,50,90,90}
// and is clipped to {50,50,60,60}. A parent 55 wide and high cuts that to {50,50,55,55}.
void CWidget::InvalidateRect(const IRect& local, uint32_t update) {
  if (parent_ == nullptr) return;
  // A request with nothing to draw still passes its update on, because areas invalidated earlier
  // with update 0 may be waiting for it.
  if (visible_ == 0 || parent_->visible_ == 0) {
    if (update != 0) parent_->Update();
    return;
  }
  IRect r = RectIntersection(RectOffset(local, GetPosition()), outer_);
  if (!RectIsEmpty(r)) r = RectIntersection(r, LocalArea(*parent_));
  if (RectIsEmpty(r)) {
    if (update != 0) parent_->Update();
    return;
  }
  parent_->InvalidateRect(r, update);
}

// With a parent, the rectangle is not clipped to outer_ and this widget's own visibility is not
// tested, so the call can reach a place the widget has just left. InvalidateRect would cut that
// away.
void CWidget::InvalidateParentRect(const IRect& inParent, uint32_t update) {
  if (parent_ == nullptr) {
    InvalidateRect(RectOffsetBack(inParent, GetPosition()), update);
    return;
  }
  const IRect r = RectIntersection(inParent, LocalArea(*parent_));
  if (RectIsEmpty(r)) {
    if (update != 0) parent_->Update();
    return;
  }
  parent_->InvalidateRect(r, update);
}

void CWidget::InvalidateLocalRect(const IRect& local, uint32_t update) {
  if (parent_ == nullptr) return;
  const IRect r = RectIntersection(RectOffset(local, GetPosition()), content_);
  if (RectIsEmpty(r)) {
    if (update != 0) parent_->Update();
    return;
  }
  if (IsPlain()) {
    InvalidateChildrenIn(RectOffsetBack(r, GetPosition()), update);
  } else {
    parent_->InvalidateRect(r, update);
  }
}

void CWidget::Invalidate(uint32_t update) {
  if (IsPlain()) {
    InvalidateSelf(update);
  } else {
    InvalidateRect(RectOffsetBack(outer_, GetPosition()), update);
  }
}

void CWidget::InvalidateContent(uint32_t update) {
  if (IsPlain()) {
    InvalidateSelf(update);
  } else {
    InvalidateRect(LocalArea(*this), update);
  }
}

void CWidget::InvalidateSelf(uint32_t update) {
  const IRect local = RectOffsetBack(outer_, GetPosition());
  if (opaque_ != 0) {
    InvalidateRect(local, update);
  } else {
    InvalidateChildrenIn(local, update);
  }
}

void CWidget::InvalidateChildrenIn(const IRect& local, uint32_t update) {
  if (opaque_ != 0 || HasEffects()) {
    InvalidateRect(local, 0);
  } else {
    // A plain widget draws nothing of its own: only its opaque rectangles and what its
    // children show need drawing again.
    opaque_ = 1;
    for (const IRect& o : opaqueRegion_) {
      const IRect part = RectIntersection(o, local);
      if (!RectIsEmpty(part)) InvalidateRect(part, 0);
    }
    opaque_ = 0;
    // A child's outer_ is in this widget's frame. A plain child gets its part in its own frame and
    // splits it further; any other child is marked here as one rectangle.
    auto through = [&](const IRect& area) {
      const IRect c = RectIntersection(area, local);
      if (RectIsEmpty(c)) return;
      for (int32_t i = 0; i < children_.Count(); ++i) {
        CWidget* child = children_[i];
        if (child->visible_ == 0) continue;
        const IRect part = RectIntersection(c, child->outer_);
        if (RectIsEmpty(part)) continue;
        if (child->IsPlain()) {
          child->InvalidateChildrenIn(RectOffsetBack(part, child->GetPosition()), 0);
        } else {
          InvalidateRect(part, 0);
        }
      }
    };
    if (seeThroughRegion_.IsEmpty()) {
      through(local);
    } else {
      for (const IRect& s : seeThroughRegion_) through(s);
    }
  }
  if (update != 0) Update();
}

void CWidget::Update() {
  if (parent_ != nullptr) parent_->Update();
}

gCStatus CWidget::AddOpaqueRect(const IRect& local) {
  // This has to be tested before the rectangle is added. The first opaque rectangle starts the
  // see-through region from the whole outer area: for {0,0,100,100} and an opaque {0,0,100,40},
  // {0,40,100,100} stays see-through.
  if (opaqueRegion_.IsEmpty()) {
    const gCStatus status = seeThroughRegion_.AddRect(RectOffsetBack(outer_, GetPosition()));
    if (status != 0) return status;
  }
  const gCStatus status = opaqueRegion_.AddRect(local);
  if (status != 0) return status;
  return seeThroughRegion_.Subtract(local);
}

gCStatus CWidget::RemoveOpaqueRect(const IRect& local) {
  const gCStatus status = opaqueRegion_.Subtract(local);
  if (status != 0) return status;
  return seeThroughRegion_.AddRect(local);
}

void CWidget::ClearRegions() {
  opaqueRegion_.Clear();
  seeThroughRegion_.Clear();
}

gCStatus CWidget::ScrollRect(const IRect& rect, IPoint newTopLeft) {
  if (parent_ == nullptr) return 0;
  CRegion region;
  const gCStatus status = region.AddRect(rect);
  if (status != 0) return status;
  return ScrollArea(region, PointSubtract(newTopLeft, RectTopLeft(rect)));
}

// Across a parent 100 wide, a region spanning 60 to 100 moved by 20 has destinations 80 to 120,
// clipped to 80 to 100. So 60 to 80 is copied, and redraw keeps 60 to 80 and 100 to 120, of which
// InvalidateParentRect drops the part outside the parent. The copied region is shifted back and
// forth because each step needs it at either its sources or its destinations.
gCStatus CWidget::ScrollArea(const CRegion& region, IPoint delta) {
  if (parent_ == nullptr) return 0;
  const IRect area = LocalArea(*parent_);
  // Destinations that lie inside the parent both before and after the move.
  CRegion copied;
  gCStatus status = copied.CopyFrom(region);
  if (status != 0) return status;
  if (copied.Intersect(area) != 0) {
    copied.Offset(delta);
    if (copied.Intersect(area) == 0) copied.Clear();
  } else {
    copied.Clear();
  }
  CRegion covering;
  status = AddCoveringRects(covering, {0, 0});
  if (status != 0) return status;
  // Neither a source nor a destination may lie under a widget in front.
  status = copied.SubtractRegion(covering);
  if (status != 0) return status;
  copied.Offset(PointNegate(delta));
  status = copied.SubtractRegion(covering);
  if (status != 0) return status;
  // Everything the copy will not produce: exposed sources and uncopied destinations. Made
  // before copying, so that running out of room cannot leave copies without their redraw.
  CRegion redraw;
  status = redraw.CopyFrom(region);
  if (status != 0) return status;
  redraw.Offset(delta);
  status = redraw.AddRegion(region);
  if (status != 0) return status;
  copied.Offset(delta);
  status = redraw.SubtractRegion(copied);
  if (status != 0) return status;
  copied.Offset(PointNegate(delta));
  status = BlitRegion(copied, delta);
  if (status != 0) {
    // Some copies may be queued: draw the whole area again rather than trust them.
    for (const IRect& r : region) {
      InvalidateParentRect(r, 0);
      InvalidateParentRect(RectOffset(r, delta), 0);
    }
    return status;
  }
  for (const IRect& r : redraw) InvalidateParentRect(r, 0);
  return 0;
}

gCStatus CWidget::BlitRegion(const CRegion& region, IPoint delta) {
  gCArray<IRect> list;
  const gCStatus status = region.CopyRects(list);
  if (status != 0) return status;
  CWidget* backdrop = GetBackdrop();
  if (backdrop == nullptr) return 0;
  while (list.Count() > 0) {
    // A rectangle may be copied once its destination holds no pixels that another rectangle
    // still has to copy.
    int32_t pick = -1;
    // With spans 0 to 10 and 10 to 20 moving right by 10, the first would land on the second and
    // is blocked. The second goes first, and the next round finds the first one free. A rectangle
    // that overlaps its own destination does not block itself.
    for (int32_t i = 0; i < list.Count() && pick < 0; ++i) {
      const IRect moved = RectOffset(list[i], delta);
      bool blocked = false;
      for (int32_t j = 0; j < list.Count() && !blocked; ++j) {
        blocked = j != i && RectsOverlap(moved, list[j]);
      }
      if (!blocked) pick = i;
    }
    if (pick < 0) {
      // Overlapping rectangles (appended, not added) cannot be ordered: their destinations
      // are drawn again instead of copied.
      for (const IRect& r : list) InvalidateParentRect(RectOffset(r, delta), 0);
      return 0;
    }
    IRect root = list[pick];
    list.RemoveAt(pick);
    if (parent_ != nullptr) parent_->LocalToRootRect(root);
    const gCStatus queued = backdrop->QueueScreenCopy(root, delta);
    // Copies queued before the failure stay queued, which is why ScrollArea then redraws both the
    // sources and the destinations.
    if (queued != 0) return queued;
  }
  return 0;
}

gCStatus CWidget::QueueScreenCopy(const IRect&, IPoint) { return 0; }

// Siblings ahead of this widget in children_ count as in front, so each level stops at the widget
// itself. The offset brings outer levels into the first caller's frame: with the parent at
// (50,20), a rectangle {60,30,80,40} beside it becomes {10,10,30,20}.
gCStatus CWidget::AddCoveringRects(CRegion& region, IPoint offset) {
  if (parent_ == nullptr) return 0;
  for (CWidget* sibling : parent_->children_) {
    if (sibling == this) break;
    if (sibling->visible_ == 0) continue;
    if (sibling->IsPlain()) {
      for (CWidget* child : sibling->children_) {
        if (child->visible_ == 0) continue;
        const IRect r = RectOffset(RectOffset(child->outer_, offset), sibling->GetPosition());
        const gCStatus status = region.AddRect(r);
        if (status != 0) return status;
      }
    } else {
      const gCStatus status = region.AddRect(RectOffset(sibling->outer_, offset));
      if (status != 0) return status;
    }
  }
  // The parent's front siblings are in the grandparent's frame: bring them into ours.
  return parent_->AddCoveringRects(region, PointSubtract(offset, parent_->GetPosition()));
}
