/*
 * Works out where a scaled and rotated widget lies, redraws it there and, when it has a window of
 * its own, moves that window to match. SetPlacement turns layout rules into a new centre_ and
 * hands over to ApplyTransform, which derives the pixel bounds, resizes and redraws. In window
 * mode the window itself is not moved there: the target is left in pendingWindowBounds_, which
 * ApplyPlacement later consumes. While that rectangle is set, both other methods measure from it
 * instead of from the window's client rectangle, so several changes can precede one move.
 */
#include <algorithm>
#include <cmath>

#include "framework/core/MonitorQueries.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidgetEffectBase.h"
#include "framework/widgets/detail/XFormMaths.h"
#include "framework/widgets/xform/CXFormWidget.h"

using namespace xform_detail;

namespace {

// Bounds stay within what layout can hold, whatever the scale.
constexpr int32_t kBoundsLimit = 16777216;

// The limit leaves room in int32_t for the margins added to an edge and for the difference of two
// opposite edges.
int32_t XFormWidgetPlacementEdge(float v) {
  return std::clamp(Trunc(v), -kBoundsLimit, kBoundsLimit);
}

IPoint Size(const IRect& r) { return {WrapSub(r.right, r.left), WrapSub(r.bottom, r.top)}; }

}  // namespace

// Nothing is painted until the end, and redraw_ and lastQuad_ change only on success, so after a
// failure the next call still redraws and still knows which quad is on screen.
gCStatus CXFormWidget::ApplyTransform(uint32_t update) {
  CBackdrop* backdrop = WindowBackdrop();
  CWindowBase* window = backdrop != nullptr ? backdrop->GetWindowLink() : nullptr;
  const uint32_t visible = IsVisible();
  // Held by value, as the moves below change the bounds it is compared with at the end.
  const IRect oldBounds = GetContentBounds();
  gCStatus status = kStatusOk;
  FPoint centre = centre_;
  IRect client;
  if (backdrop != nullptr) {
    // In screen coordinates: the window's client origin, and the widget's place in it. Bounds
    // still pending are where the window is going, and what the centre was kept against.
    if (window != nullptr) window->GetClientRect(client);
    const IRect& origin = RectIsEmpty(pendingWindowBounds_) ? client : pendingWindowBounds_;
    centre = FPointAdd(centre, ToFloat(RectTopLeft(origin)));
    // The offset left by an earlier effect reach is folded into the centre, then zeroed so that it
    // is not counted twice. Setting redraw_ makes the refresh branch below run and work the reach
    // out afresh.
    if (GetPosition() != IPoint{}) {
      centre = FPointAdd(centre, ToFloat(GetPosition()));
      SetVisibleFlag(0);
      status = SetPosition(0, 0, 0);
      SetVisibleFlag(visible);
      if (status != 0) return status;
      redraw_ = 1;
    }
  }

  // The content grown by a pixel on every side, about its centre, through the transform.
  const float w = static_cast<float>(container_.GetWidth());
  const float h = static_cast<float>(container_.GetHeight());
  const FPoint grown[4] = {{-1.0f - w * 0.5f, -1.0f - h * 0.5f},
                           {1.0f + w * 0.5f, -1.0f - h * 0.5f},
                           {1.0f + w * 0.5f, 1.0f + h * 0.5f},
                           {-1.0f - w * 0.5f, 1.0f + h * 0.5f}};
  // Starts inside out, so the first corner replaces all four edges.
  FRect box{1.0e30f, 1.0e30f, -1.0e30f, -1.0e30f};
  for (const FPoint& g : grown) {
    const FPoint p = FPointAdd(Rotate(FPointScale(g, scale_), rotation_), centre);
    box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
           std::max(box.bottom, p.y)};
  }
  // The extra pixels cover the fractions that truncation drops. Content of 100 by 50, unscaled and
  // unrotated about (200, 100), gives a box of 149, 74, 251, 126 and bounds of 148, 73, 253, 128.
  IRect bounds{XFormWidgetPlacementEdge(box.left) - 1, XFormWidgetPlacementEdge(box.top) - 1,
               XFormWidgetPlacementEdge(box.right) + 2, XFormWidgetPlacementEdge(box.bottom) + 2};
  // In window mode the centre is stored relative to the bounds' corner, (52, 27) in the example
  // above; the next call adds the window origin and position back.
  if (windowMode_ != 0) centre_ = FPointSubtract(centre, ToFloat(RectTopLeft(bounds)));

  // Resized and moved unseen: the quads are invalidated below, not the bounding boxes.
  SetVisibleFlag(0);
  CWidgetEffectBase* effects[kWidgetEffectLists][kWidgetEffectsPerList] = {};
  bool detached = false;
  const IPoint size = Size(bounds);
  if (size != IPoint{GetWidth(), GetHeight()}) {
    // The effects are rebuilt once, from the redrawn image.
    SwapEffectLists(effects);
    detached = true;
    redraw_ = 1;
    status = SetSize(size.x, size.y, 0);
  }
  // Only a widget without its own window is positioned here; in window mode the new corner travels
  // in pendingWindowBounds_.
  if (status == 0 && windowMode_ == 0 && RectTopLeft(bounds) != GetPosition()) {
    status = SetPositionPoint(RectTopLeft(bounds), 0);
  }
  if (status == 0 && redraw_ != 0) {
    if (CImage* image = GetImage()) image->Clear();
    IRect pendingBounds;
    bool any = false;
    // The reported area is not used: the image was just cleared, so the whole container is drawn
    // through the transform.
    status = RedrawPending(pendingBounds, any);
    if (status == 0)
      status = DrawTransformed({0, 0, container_.GetWidth(), container_.GetHeight()}, 0);
  }
  // Swapped back whatever the status, or the effects would stay behind in the local array.
  if (detached) SwapEffectLists(effects);
  if (status == 0 && redraw_ != 0) {
    status = Refresh(0);
    if (status == 0 && backdrop != nullptr) {
      // The window holds the effects too: the content moves in by what they reach out.
      const IRect content = GetContentBounds(), outer = GetOuterBounds();
      // With content at 0, 0, 105, 55 and effects reaching 4 pixels out on each side, the reach is
      // (4, 4) and the outer size 113 by 63. Bounds of 148, 73, 253, 128 become 144, 69, 257, 132,
      // and the content, now at (4, 4), keeps its place on screen.
      const IPoint reach{std::max(0, content.left - outer.left),
                         std::max(0, content.top - outer.top)};
      if (reach != IPoint{}) {
        const IPoint outerSize = Size(outer);
        status = SetPositionPoint(reach, 0);
        bounds = {bounds.left - reach.x, bounds.top - reach.y, bounds.left - reach.x + outerSize.x,
                  bounds.top - reach.y + outerSize.y};
      }
    }
  }
  SetVisibleFlag(visible);
  if (status != 0) return status;

  FPoint quad[4];
  // Effects extend past the rotated content, so their upright outer rectangle is used; otherwise
  // the quad is the content's own four corners.
  if (HasEffects() && windowMode_ == 0) {
    const IRect o = GetOuterBounds();
    quad[0] = ToFloat(RectTopLeft(o));
    quad[1] = ToFloat(RectTopRight(o));
    quad[2] = ToFloat(RectBottomRight(o));
    quad[3] = ToFloat(RectBottomLeft(o));
  } else {
    TransformRectCorners({0.0f, 0.0f, w, h}, quad);
    for (FPoint& c : quad) c = FPointAdd(c, ToFloat(GetPosition()));
  }
  if (GetContentBounds() != oldBounds) {
    // The old quad uncovers what lay beneath, the new one paints the widget.
    InvalidateQuad(lastQuad_);
    InvalidateQuad(quad);
  }
  if (backdrop != nullptr && client != bounds) pendingWindowBounds_ = bounds;
  if (update != 0) Update();
  redraw_ = 0;
  for (int k = 0; k < 4; ++k) lastQuad_[k] = quad[k];
  return kStatusOk;
}

// Renders the content anew, either in place or, with window bounds pending, at the new window size
// before the window is moved there.
gCStatus CXFormWidget::ApplyPlacement(uint32_t update) {
  if (CImage* image = GetImage()) image->Clear();
  gCStatus status = kStatusOk;
  CBackdrop* backdrop = WindowBackdrop();
  if (windowMode_ == 0 || RectIsEmpty(pendingWindowBounds_)) {
    container_.InvalidateContent(0);
    status = RenderContent();
    if (status == 0) status = Refresh(0);
  } else if (backdrop != nullptr) {
    CWindowBase* window = backdrop->GetWindowLink();
    IRect client;
    if (window != nullptr) window->GetClientRect(client);
    const IRect bounds = pendingWindowBounds_;
    if (bounds != client) {
      const IPoint size = Size(bounds);
      if (size != IPoint{backdrop->GetWidth(), backdrop->GetHeight()}) {
        // The backdrop takes its new size without an update and is rendered at once, before the
        // content that goes on top of it.
        status = backdrop->SetSize(size.x, size.y, 0);
        if (status == 0) status = backdrop->RenderInvalidArea();
        backdrop->ClearInvalidRegion();
      }
      if (status == 0) {
        container_.InvalidateContent(0);
        status = RenderContent();
      }
      if (status == 0) status = Refresh(1);
      if (status == 0) {
        // The window shows the new image once, at its new place.
        backdrop->SuspendUpdate(1);
        MoveWindowTo(bounds, 1);
        backdrop->SuspendUpdate(0);
      }
    }
  }
  // Once this is empty, ApplyTransform and SetPlacement measure from the window's client rectangle
  // again.
  if (windowMode_ != 0) pendingWindowBounds_ = IRect{};
  if (status != 0) return status;
  if (update != 0 && GetParent() != nullptr) GetParent()->Update();
  return kStatusOk;
}

// Returns false only when a widget without its own window finds no root widget. In window mode an
// unknown kind, or a missing main window, still returns true with an empty rectangle.
bool CXFormWidget::PlacementReference(const WidgetLayout& rules, uint32_t kind, IRect& out) const {
  out = IRect{};
  if (windowMode_ == 0) {
    CWindowBase* first = WindowCount() > 0 ? WindowAt(0) : nullptr;
    auto* root = first != nullptr ? dynamic_cast<CWidget*>(first->GetRootWidget()) : nullptr;
    if (root == nullptr) return false;
    out = {0, 0, root->GetWidth(), root->GetHeight()};
    return true;
  }
  switch (kind) {
    case 0:
      (void)GetMonitorRectAtPoint(out, {Trunc(rules.x), Trunc(rules.y)}, 0);
      break;
    case 1: {
      const IRect a = GetMonitorHost().PrimaryWorkArea();
      out = {std::min(a.left, a.right), std::min(a.top, a.bottom), std::max(a.left, a.right),
             std::max(a.top, a.bottom)};
      break;
    }
    case 2: {
      // Each monitor's work area in turn, up to the first that is not the primary one.
      gCMonitorInfo info;
      // With a single monitor the second query ends the loop and out keeps the first work area.
      for (int32_t i = 0; GetMonitorHost().GetMonitorInfo(i, info); ++i) {
        out = info.workArea;
        if (i > 0) break;
      }
      break;
    }
    case 3:
      (void)GetMonitorWorkArea(out, 0);
      break;
    case 4: {
      CWindowBase* main = GetMainWindow();
      auto* root = main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
      if (root != nullptr) {
        out = {0, 0, root->GetWidth(), root->GetHeight()};
        root->LocalToWindowRect(out);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// x and y place the middle of the widget, not its corner. A call that cannot be carried out for
// want of a parent or a reference returns kStatusOk and moves nothing.
gCStatus CXFormWidget::SetPlacement(const WidgetLayout& rules, uint32_t kind, uint32_t update) {
  if (!Finite(rules.x) || !Finite(rules.y)) return kStatusBadParameter;
  // Without a parent only plain x and y are accepted.
  if (GetParent() == nullptr &&
      (rules.relativeX | rules.relativeY | rules.xFromRight | rules.yFromBottom | rules.growLeft |
       rules.growUp | rules.centreX | rules.centreY) != 0) {
    return kStatusOk;
  }
  IRect ref;
  if (!PlacementReference(rules, kind, ref)) return kStatusOk;
  const float refWidth = static_cast<float>(WrapSub(ref.right, ref.left));
  const float refHeight = static_cast<float>(WrapSub(ref.bottom, ref.top));
  const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
  FRect box{-w * 0.5f, -h * 0.5f, w * 0.5f, h * 0.5f};
  // Order matters: the position is scaled, then mirrored from the far edge, then shifted by the
  // size. For an extent of 800 and size of 100, 0.25 relative gives 200, from the far edge 600,
  // aligned 500. Centring ignores all of these.
  auto along = [](float pos, float extent, float size, uint32_t relative, uint32_t far,
                  uint32_t align, uint32_t centre) {
    if (centre != 0) return extent * 0.5f;
    float v = relative != 0 ? pos * extent : pos;
    if (far != 0) v = extent - v;
    if (align != 0) v -= size;
    return v;
  };
  const float dx =
      along(rules.x, refWidth, w, rules.relativeX, rules.xFromRight, rules.growLeft, rules.centreX);
  const float dy =
      along(rules.y, refHeight, h, rules.relativeY, rules.yFromBottom, rules.growUp, rules.centreY);
  FPoint move{dx, dy};
  if (windowMode_ != 0 && (kind == 3 || kind == 4)) {
    move = FPointAdd(move, ToFloat(RectTopLeft(ref)));
    if (GetPosition() != IPoint{}) move = FPointAdd(move, ToFloat(GetPosition()));
  }
  box = {box.left + move.x, box.top + move.y, box.right + move.x, box.bottom + move.y};
  // Shifts the box without resizing it: 750 to 850 within 0 to 800 becomes 700 to 800. Only one
  // side is corrected per call, the low one first.
  auto keepInside = [](float& lo, float& hi, float from, float to) {
    if (lo < from) {
      hi += from - lo;
      lo = from;
    } else if (hi > to) {
      lo -= hi - to;
      hi = to;
    }
  };
  if (rules.centreX == 0) {
    keepInside(box.left, box.right, static_cast<float>(ref.left), static_cast<float>(ref.right));
  }
  if (rules.centreY == 0) {
    keepInside(box.top, box.bottom, static_cast<float>(ref.top), static_cast<float>(ref.bottom));
  }
  const FPoint middle = FRectCenter(box);
  if (windowMode_ == 0) {
    const IRect& c = GetContentBounds();
    // An unchanged place skips the transform and its redraw altogether.
    if (box == FRect{static_cast<float>(c.left), static_cast<float>(c.top),
                     static_cast<float>(c.right), static_cast<float>(c.bottom)}) {
      if (update != 0) Update();
      return kStatusOk;
    }
    centre_ = middle;
  } else {
    // Takes off the window origin and the place within it, which ApplyTransform adds back.
    IPoint origin = RectTopLeft(GetContentBounds());
    if (CWindowBase* window = BackdropWindow()) {
      IRect client;
      window->GetClientRect(client);
      const IRect& at = RectIsEmpty(pendingWindowBounds_) ? client : pendingWindowBounds_;
      origin = PointAdd(origin, RectTopLeft(at));
    }
    centre_ = FPointSubtract(middle, ToFloat(origin));
  }
  return ApplyTransform(update);
}
