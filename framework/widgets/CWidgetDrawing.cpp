/*
 * Draws a widget tree into an image in two ways. The full pass paints back to front: effects
 * behind, content, content effects, children, front effects. The covering pass searches front to
 * back for one rectangle that a widget fills opaquely, paints it with whatever lies in front, and
 * reports it, so nothing hidden behind is painted. DrawWidgetInto joins them: it repeats the
 * covering pass on what remains and falls back to the full pass where no cover is found. Both
 * passes take a clip in the parent's frame and move it, with the image's origin, into the widget's
 * own.
 */
#include "framework/core/Geometry.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetEffectBase.h"

namespace {

// A widget's effective opacity under its parent's: 255 under 255 stays 255, 0 gives 0.
uint32_t Effective(uint32_t own, uint32_t parent) {
  // Adding 1 lets a full value pass the other through unchanged: 255 under a parent of 100 gives
  // 256 * 100 >> 8 = 100. Likewise 127 under 255 gives 128 * 255 >> 8 = 127.
  return ((own + 1) * (parent > 255 ? 255 : parent)) >> 8;
}

// An effect's drawing opacity under its widget's effective opacity.
uint32_t EffectOpacity(const CWidgetEffectBase& effect, uint32_t widget) {
  // Here the widget's side gets the 1, so under a widget at 255 an effect keeps its own opacity.
  // An effect of 200 under a widget at 127 draws at 200 * 128 >> 8 = 100.
  return (effect.GetOpacity() * ((widget > 255 ? 255 : widget) + 1)) >> 8;
}

// The content bounds in the widget's own frame, where its corner is 0, 0.
IRect Area(const CWidget& w) { return {0, 0, w.GetWidth(), w.GetHeight()}; }

// Moves the image's drawing origin into a widget's local frame for the length of a scope, so
// that every return path puts the caller's origin back.
class OriginShift {
 public:
  // Adds to the origin already set, so nested widgets accumulate their parents' positions. The
  // image is used at once, so callers must rule out null first.
  OriginShift(CImage* image, const IPoint& by) : image_(image), saved_(image->GetOrigin()) {
    image->SetOrigin(PointAdd(saved_, by));
  }
  ~OriginShift() { image_->SetOrigin(saved_); }
  OriginShift(const OriginShift&) = delete;
  OriginShift& operator=(const OriginShift&) = delete;

 private:
  CImage* image_;
  IPoint saved_;
};

}  // namespace

gCStatus CWidget::RenderFull(const IRect& clip, CImage* image, uint32_t parentOpacity,
                             BlendContext& blend) {
  return Walk(clip, image, parentOpacity, blend, false);
}

gCStatus CWidget::Render(const IRect& clip, CImage* image, uint32_t parentOpacity,
                         BlendContext& blend) {
  return Walk(clip, image, parentOpacity, blend, true);
}

// One walk serves both passes, which keeps their clipping and order the same. With hooks set, the
// overlay and effect hooks are called in place of the content and effect methods, and children are
// entered through Render.
gCStatus CWidget::Walk(const IRect& clip, CImage* image, uint32_t parentOpacity,
                       BlendContext& blend, bool hooks) {
  if (visible_ == 0) return 0;
  if (image == nullptr) return kStatusBadParameter;
  const IRect outer = RectIntersection(clip, outer_);
  if (RectIsEmpty(outer)) return 0;
  OriginShift shift(image, GetPosition());
  // For a widget at x 30 with outer bounds from 30 to 80, a clip from 10 to 50 gives outer 30 to
  // 50 and local 0 to 20.
  const IRect local = RectOffsetBack(outer, GetPosition());
  const uint32_t e = Effective(opacity_, parentOpacity);
  auto effects = [&](WidgetEffectList list) -> gCStatus {
    if (hooks) return DrawEffectListHook(list, local, image, e, blend);
    switch (list) {
      case WidgetEffectList::kBehind:
        return DrawEffectsBehind(local, image, e, blend);
      case WidgetEffectList::kContent:
        return DrawEffects(local, image, e, blend);
      default:
        return DrawEffectsFront(local, image, e, blend);
    }
  };
  gCStatus status = effects(WidgetEffectList::kBehind);
  if (status != 0) return status;
  // Content and children only where the clip meets the content bounds: children never draw
  // outside them.
  const IRect content = RectOffsetBack(RectIntersection(clip, content_), GetPosition());
  if (!RectIsEmpty(content)) {
    status = hooks ? DrawOverlayHook(content, image, e, blend)
                   : DrawContentOrCallback(content, image, e, blend);
    if (status != 0) return status;
  }
  // Takes local, not content, so these effects are drawn even when the clip meets only the rim
  // around the content.
  status = effects(WidgetEffectList::kContent);
  if (status != 0) return status;
  if (!RectIsEmpty(content)) {
    // Without propagation children get 255, so this widget's opacity does not dim them.
    const uint32_t forChildren = propagateOpacity_ != 0 ? e : 255;
    // Child 0 is the front one and must be painted last; DrawToImage searches from that same end.
    for (int32_t i = children_.Count() - 1; i >= 0; --i) {
      CWidget* child = children_[i];
      status = hooks ? child->Render(content, image, forChildren, blend)
                     : child->RenderFull(content, image, forChildren, blend);
      if (status != 0) return status;
    }
  }
  return effects(WidgetEffectList::kFront);
}

// A draw callback replaces DrawContent altogether. The stored function must really have the
// WidgetDrawCallback type, since calling it through any other is undefined.
gCStatus CWidget::DrawContentOrCallback(const IRect& local, CImage* image, uint32_t opacity,
                                        BlendContext& blend) {
  const WidgetEventCallback& pair = CallbackPair(WidgetCallbackKind::kDraw);
  if (pair.function != nullptr) {
    const auto draw = reinterpret_cast<WidgetDrawCallback>(pair.function);
    return draw(pair.context, this, local, image, opacity, blend);
  }
  return DrawContent(local, image, opacity, blend);
}

// Paints nothing and reports success, so the walk goes on to the effects and children.
gCStatus CWidget::DrawContent(const IRect&, CImage*, uint32_t, BlendContext&) { return 0; }

gCStatus CWidget::DrawEffectsBehind(const IRect& local, CImage* image, uint32_t opacity,
                                    BlendContext& blend) {
  return DrawEffectListRegion(WidgetEffectList::kBehind, local, image, opacity, blend);
}

gCStatus CWidget::DrawEffects(const IRect& local, CImage* image, uint32_t opacity,
                              BlendContext& blend) {
  return DrawEffectListRegion(WidgetEffectList::kContent, local, image, opacity, blend);
}

gCStatus CWidget::DrawEffectsFront(const IRect& local, CImage* image, uint32_t opacity,
                                   BlendContext& blend) {
  return DrawEffectListRegion(WidgetEffectList::kFront, local, image, opacity, blend);
}

// Draws each effect in the visible part of its bounds less its excluded region. That remainder
// need not be one rectangle, so an effect may get several Draw calls, all at the same opacity.
gCStatus CWidget::DrawEffectListRegion(WidgetEffectList list, const IRect& local, CImage* image,
                                       uint32_t opacity, BlendContext& blend) {
  for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) {
    CWidgetEffectBase* effect = EffectIn(list, i);
    if (effect == nullptr) continue;
    const IRect part = RectIntersection(local, effect->GetBounds());
    if (RectIsEmpty(part)) continue;
    CRegion region;
    gCStatus status = region.AddRect(part);
    if (status == 0 && !effect->ExcludedRegion().IsEmpty()) {
      status = region.SubtractRegion(effect->ExcludedRegion());
    }
    if (status != 0) return status;
    const uint32_t at = EffectOpacity(*effect, opacity);
    for (const IRect& r : region) {
      status = effect->Draw(r, image, at, blend);
      if (status != 0) return status;
    }
  }
  return 0;
}

// The image's origin must already be at this widget, as no shift is made here. Painting starts at
// child first and comes forward to child 0. A first of -1 paints no child but still draws the
// front effects, as needed when child 0 is the covering one.
gCStatus CWidget::DrawChildrenFrom(const IRect& local, CImage* image, uint32_t opacity,
                                   int32_t first, BlendContext& blend) {
  // Children never draw outside the content bounds, whatever the effects around them reach.
  const IRect inside = RectIntersection(local, Area(*this));
  const uint32_t forChildren = propagateOpacity_ != 0 ? opacity : 255;
  if (first >= children_.Count()) first = children_.Count() - 1;
  if (!RectIsEmpty(inside)) {
    for (int32_t i = first; i >= 0; --i) {
      const gCStatus status = children_[i]->RenderFull(inside, image, forChildren, blend);
      if (status != 0) return status;
    }
  }
  return DrawEffectsFront(local, image, opacity, blend);
}

// The caller must pass out empty: it is written only after a covering rectangle has been painted,
// and the early returns leave it alone. Success with an empty out means nothing was painted. A
// filled out is in this widget's own frame, for the caller to convert.
gCStatus CWidget::DrawToImage(const IRect& clip, CImage* image, uint32_t opacity, IRect& out,
                              BlendContext& blend) {
  if (visible_ == 0) return 0;
  if (image == nullptr) return kStatusBadParameter;
  const IRect outer = RectIntersection(clip, outer_);
  if (RectIsEmpty(outer)) return 0;
  OriginShift shift(image, GetPosition());
  const IRect local = RectOffsetBack(outer, GetPosition());
  const IRect inside = RectIntersection(local, Area(*this));
  const uint32_t e = Effective(opacity_, opacity);
  for (int32_t i = 0; i < children_.Count(); ++i) {
    CWidget* child = children_[i];
    const IRect part = RectIntersection(inside, child->content_);
    if (RectIsEmpty(part)) continue;
    // The opacity the child really receives, so that what is drawn in front of a covering
    // child matches the full pass.
    const gCStatus status =
        child->DrawToImage(part, image, propagateOpacity_ != 0 ? e : 255, out, blend);
    if (status != 0) return status;
    if (!RectIsEmpty(out)) {
      // Brings the rectangle from the child's frame into this one. This widget's content lies
      // behind the child and is skipped; only children i - 1 to 0 and the front effects go on top,
      // clipped to out.
      child->LocalToParentRect(out);
      return DrawChildrenFrom(out, image, e, i - 1, blend);
    }
  }
  // Reached when no child covered anything, so the widget's own content is tried.
  return DrawCovering(local, image, e, out, blend);
}

gCStatus CWidget::DrawCovering(const IRect& local, CImage* image, uint32_t opacity, IRect& out,
                               BlendContext& blend) {
  // Only the content bounds are promised opaque; effects around them may be translucent.
  const IRect inside = RectIntersection(local, Area(*this));
  if (RectIsEmpty(inside)) return 0;
  IRect covered = inside;
  if (opaque_ == 0) {
    // One opaque rectangle at a time: the rest of the clip is split off and drawn as its own
    // rectangle, so nothing in front is drawn twice over the see-through parts.
    covered = IRect{};
    // The first rectangle that meets the clip is enough; DrawWidgetInto asks again for the
    // remainder, and the others get their turn then.
    for (const IRect& q : opaqueRegion_) {
      const IRect part = RectIntersection(inside, q);
      if (!RectIsEmpty(part)) {
        covered = part;
        break;
      }
    }
    if (RectIsEmpty(covered)) return 0;
  }
  // The content draws as opaque there, at full opacity, whatever the widget's own.
  const uint32_t wasOpaque = opaque_;
  opaque_ = 1;
  gCStatus status = DrawContentOrCallback(covered, image, 255, blend);
  if (status == 0) status = DrawEffects(covered, image, opacity, blend);
  if (status == 0) status = DrawChildrenFrom(covered, image, opacity, children_.Count() - 1, blend);
  // Put back before the status is tested, so a failed draw cannot leave the widget marked opaque.
  opaque_ = wasOpaque;
  if (status != 0) return status;
  out = covered;
  return 0;
}

// Takes rect in the frame of the widget's parent. The recursion ends because a covered rectangle
// is never empty and lies within rect, so each part left over is smaller.
gCStatus CWidget::DrawWidgetInto(const IRect& rect, CWidget* widget, CImage* image,
                                 BlendContext& blend) {
  if (widget == nullptr || image == nullptr) return kStatusBadParameter;
  IRect out;
  gCStatus status = widget->DrawToImage(rect, image, 255, out, blend);
  if (status != 0) return status;
  if (RectIsEmpty(out)) return widget->RenderFull(rect, image, 255, blend);
  widget->LocalToParentRect(out);
  IRect parts[4];
  // Taking one rectangle out of another leaves at most four. If rect is 100 by 100 and out is its
  // left half, a single part of 50 by 100 remains.
  const uint32_t n = SubtractRect(rect, out, parts);
  for (uint32_t i = 0; i < n; ++i) {
    status = DrawWidgetInto(parts[i], widget, image, blend);
    if (status != 0) return status;
  }
  return 0;
}

gCStatus CWidget::DrawOverlayHook(const IRect&, CImage*, uint32_t, BlendContext&) { return 0; }

// Gives each effect its visible part in a single call; unlike DrawEffectListRegion, it does not
// take out the excluded region.
gCStatus CWidget::DrawEffectListHook(WidgetEffectList list, const IRect& local, CImage* image,
                                     uint32_t opacity, BlendContext& blend) {
  for (uint32_t i = 0; i < kWidgetEffectsPerList; ++i) {
    CWidgetEffectBase* effect = EffectIn(list, i);
    if (effect == nullptr) continue;
    const IRect part = RectIntersection(local, effect->GetBounds());
    if (RectIsEmpty(part)) continue;
    const gCStatus status = effect->DrawHook(part, image, EffectOpacity(*effect, opacity), blend);
    if (status != 0) return status;
  }
  return 0;
}

// Leaves the mask as it was and reports success.
gCStatus CWidget::DrawShapeMask(CImage8*) { return 0; }
