/*
 * Turns a widget's layout record into pixel bounds and brings the widget, its children and the
 * screen into line with them. The setters write layout_, clear the rules that would reinterpret
 * the new number, and go through UpdateLayout. That resolves each axis with Place, returns early
 * when the bounds are unchanged, and otherwise marks old and new places for drawing. Children are
 * laid out again only after a change of size, against the parent's new extents.
 */
#include <cmath>

#include "framework/widgets/CWidget.h"

namespace {

// Layout words come from data blocks: a non-finite one counts as 0, and every rounded value is
// held within 2^24 so that no sum of them can overflow.
constexpr float kLimit = 16777216.0f;

float Word(float v) { return std::isfinite(v) ? v : 0.0f; }

// Half away from zero, saturated.
int64_t Round(float v) {
  // Tested again although Word has filtered the input: a parent extent times a finite factor can
  // still overflow to infinity, and converting that to an integer is undefined.
  if (!std::isfinite(v)) return 0;
  if (v > kLimit) return static_cast<int64_t>(kLimit);
  if (v < -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// An inset size comes from the parent's extent and is not held to 2^24, so the sums are made in 64
// bits and clamped here.
int32_t Edge(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

struct Axis {
  int64_t start;
  int64_t size;
};

// One axis of the record against a parent extent.
Axis Place(int64_t parent, float pos, float size, uint32_t relativePos, uint32_t fromFar,
           uint32_t relativeSize, uint32_t inset, uint32_t grow, uint32_t centre) {
  const float p = static_cast<float>(parent);
  int64_t s;
  // Inset wins over relative. For a parent of 200, an inset of 30 gives 170 and a relative size of
  // 0.25 gives 50.
  if (inset != 0) {
    s = parent - Round(Word(size));
  } else if (relativeSize != 0) {
    s = Round(p * Word(size));
  } else {
    s = Round(Word(size));
  }
  int64_t x;
  if (centre != 0) {
    x = Round(static_cast<float>(parent - s) * 0.5f);
  } else {
    x = relativePos != 0 ? Round(p * Word(pos)) : Round(Word(pos));
    // The far edge is applied before the growth: with parent 200, position 10 and size 50, both
    // flags give 190 and then 140, so the span ends 10 short of the far edge.
    if (fromFar != 0) x = parent - x;
    if (grow != 0) x -= s;
  }
  return {x, s < 0 ? 0 : s};
}

// Shifts a span back inside 0..extent, the start tested first.
void KeepInside(int64_t& start, int64_t size, int64_t extent) {
  if (start < 0) {
    start = 0;
  } else if (start + size > extent) {
    // A span of 50 starting at 180 in an extent of 200 is moved to start at 150.
    start = extent - size;
  }
}

}  // namespace

gCStatus CWidget::UpdateLayout(uint32_t redraw) {
  const WidgetLayout& l = layout_;
  int64_t pw = 0, ph = 0;
  if (parent_ != nullptr) {
    pw = parent_->GetWidth();
    ph = parent_->GetHeight();
  } else if ((l.relativeX | l.relativeY | l.xFromRight | l.yFromBottom | l.relativeWidth |
              l.relativeHeight | l.insetWidth | l.insetHeight | l.growLeft | l.growUp | l.centreX |
              l.centreY) != 0) {
    // Rules relative to a parent mean nothing at a root: it keeps its bounds.
    return 0;
  }
  Axis h = Place(pw, l.x, l.width, l.relativeX, l.xFromRight, l.relativeWidth, l.insetWidth,
                 l.growLeft, l.centreX);
  Axis v = Place(ph, l.y, l.height, l.relativeY, l.yFromBottom, l.relativeHeight, l.insetHeight,
                 l.growUp, l.centreY);
  if (parent_ != nullptr && keepInside_ != 0) {
    if (l.centreX == 0) KeepInside(h.start, h.size, pw);
    if (l.centreY == 0) KeepInside(v.start, v.size, ph);
  }
  const IRect bounds{Edge(h.start), Edge(v.start), Edge(h.start + h.size), Edge(v.start + v.size)};
  if (bounds == content_) {
    if (redraw != 0) Update();
    return 0;
  }
  const IRect oldContent = content_, oldOuter = outer_;
  const bool plain = IsPlain();
  // Has to run before content_ and outer_ change, because InvalidateSelf works from the current
  // ones and this call is for the old place.
  if (plain && visible_ != 0) InvalidateSelf(0);
  content_ = bounds;
  const bool sameSize = RectSize(oldContent) == RectSize(bounds);
  if (sameSize) {
    outer_ = RectOffset(outer_, PointSubtract(GetPosition(), RectTopLeft(oldContent)));
  } else {
    // The effects' area is started afresh from the content. The children come last, since they
    // read this widget's new width and height; they get redraw 0, so that the update is left to
    // the outermost call.
    outer_ = content_;
    gCStatus status = PrepareImage();
    if (status == 0) status = RebuildEffects();
    for (int32_t i = 0; status == 0 && i < children_.Count(); ++i) {
      status = children_[i]->UpdateLayout(0);
    }
    if (status != 0) return status;
  }
  if (visible_ != 0) {
    if (plain) InvalidateSelf(0);
    if (moveByBlit_ != 0 && sameSize) {
      gCStatus status = ScrollRect(oldContent, GetPosition());
      if (status != 0) return status;
      // The effects' areas around the content are drawn again; the content was copied.
      CRegion edges;
      status = edges.AddRect(oldOuter);
      if (status == 0) status = edges.AddRect(outer_);
      if (status == 0) status = edges.Subtract(oldContent);
      if (status == 0) status = edges.Subtract(content_);
      if (status != 0) return status;
      for (const IRect& r : edges) InvalidateParentRect(r, 0);
    } else if (!plain) {
      // The old area may lie outside the new outer_, where InvalidateRect would clip it, so both
      // go through the parent's frame.
      if (!RectIsEmpty(oldOuter)) InvalidateParentRect(oldOuter, 0);
      if (!RectIsEmpty(outer_)) InvalidateParentRect(outer_, 0);
    }
    // The effects' hooks report nothing; their status is kept for when they do.
    for (const IRect& r : {oldContent, content_}) {
      if (r.left != r.right && r.top != r.bottom) {
        const gCStatus status = NotifyAreaChanged(this, r);
        if (status != 0) return status;
      }
    }
  }
  const gCStatus status = OnLayoutChanged();
  if (status != 0) return status;
  if (redraw != 0) Update();
  return 0;
}

gCStatus CWidget::SetPosition(int32_t x, int32_t y, uint32_t redraw) {
  layout_.x = static_cast<float>(x);
  layout_.y = static_cast<float>(y);
  layout_.relativeX = layout_.relativeY = layout_.centreX = layout_.centreY = 0;
  return UpdateLayout(redraw);
}

gCStatus CWidget::SetPositionPoint(IPoint position, uint32_t redraw) {
  return SetPosition(position.x, position.y, redraw);
}

// The far-edge and growth flags stay in force: in a parent of 200, a widget 50 wide with both set
// lands at 140 after SetX(10).
gCStatus CWidget::SetX(int32_t x, uint32_t redraw) {
  layout_.x = static_cast<float>(x);
  layout_.relativeX = layout_.centreX = 0;
  return UpdateLayout(redraw);
}

gCStatus CWidget::SetY(int32_t y, uint32_t redraw) {
  layout_.y = static_cast<float>(y);
  layout_.relativeY = layout_.centreY = 0;
  return UpdateLayout(redraw);
}

gCStatus CWidget::MoveBy(int32_t dx, int32_t dy, uint32_t redraw) {
  // Starts from the resolved edge, since layout_.x may hold a fraction or be ignored by centring.
  // The sum is widened so that it cannot overflow.
  layout_.x = static_cast<float>(int64_t{content_.left} + dx);
  layout_.y = static_cast<float>(int64_t{content_.top} + dy);
  layout_.relativeX = layout_.relativeY = layout_.centreX = layout_.centreY = 0;
  return UpdateLayout(redraw);
}

gCStatus CWidget::MoveByPoint(IPoint delta, uint32_t redraw) {
  return MoveBy(delta.x, delta.y, redraw);
}

namespace {

// Unlike a move, a resize request marks the whole widget even when its bounds come out unchanged.
// The update waits until both steps have marked their areas.
gCStatus Resized(CWidget& widget, uint32_t redraw) {
  const gCStatus status = widget.UpdateLayout(0);
  if (status != 0) return status;
  widget.Invalidate(0);
  if (redraw != 0) widget.Update();
  return 0;
}

}  // namespace

// The position rules are kept, so a widget centred in 200 goes from 75 to 50 when its width
// changes from 50 to 100.
gCStatus CWidget::SetSize(int32_t width, int32_t height, uint32_t redraw) {
  layout_.width = static_cast<float>(width);
  layout_.height = static_cast<float>(height);
  layout_.relativeWidth = layout_.relativeHeight = layout_.insetWidth = layout_.insetHeight = 0;
  return Resized(*this, redraw);
}

gCStatus CWidget::SetSizePoint(IPoint size, uint32_t redraw) {
  return SetSize(size.x, size.y, redraw);
}

gCStatus CWidget::SetWidth(int32_t width, uint32_t redraw) {
  layout_.width = static_cast<float>(width);
  layout_.relativeWidth = layout_.insetWidth = 0;
  return Resized(*this, redraw);
}

gCStatus CWidget::SetHeight(int32_t height, uint32_t redraw) {
  layout_.height = static_cast<float>(height);
  layout_.relativeHeight = layout_.insetHeight = 0;
  return Resized(*this, redraw);
}
