/*
 * Works out where a stencil lies on the canvas and in the view, and keeps its widget, content and
 * pin in step with that. The kind, scale and aspect give half sizes, which are rotated about the
 * stencil's centre; GetCanvasBounds boxes the result on the canvas, while UpdatePlacement uses the
 * corners mapped to the view. UpdatePlacement then resizes, moves, draws and invalidates in that
 * order. Between calls dirty_ carries the need to redraw and lastQuad_ the area last covered.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/StencilHost.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"

namespace {

// Half sizes of the stencil's base rectangle in canvas pixels; 0, 0 for a shape without bounds.
FPoint HalfSize(const CFrisketWidget& w, float zoom, bool withCircle) {
  const float root = std::sqrt(w.GetAspect());
  const IRect& b = w.GetImageBounds();
  switch (w.GetKind()) {
    case FrisketKind::kBitmap:
      // An image of 400 x 100 at scale 1 and aspect 4 has half sizes 400 and 25: the root, 2,
      // widens one side and narrows the other.
      return {static_cast<float>(b.right - b.left) * w.GetScale() * root / 2.0f,
              static_cast<float>(b.bottom - b.top) * w.GetScale() / root / 2.0f};
    case FrisketKind::kRuler: {
      const FPoint s = w.RulerSize(zoom);
      return {s.x / 2.0f, s.y / 2.0f};
    }
    case FrisketKind::kCircle:
      // A circle applies the aspect to its width alone. GetCanvasBounds asks without circles and
      // so gets an empty rectangle for them.
      if (withCircle) return {150.0f * w.GetScale() * w.GetAspect(), 150.0f * w.GetScale()};
      return {};
    default:
      return {};
  }
}

IRect RoundedOut(float left, float top, float right, float bottom, int32_t push) {
  return {RoundToInt32(left) - push, RoundToInt32(top) - push, RoundToInt32(right) + push,
          RoundToInt32(bottom) + push};
}

}  // namespace

FPoint CFrisketWidget::RulerSize(float zoom) const {
  // Written as a negation so that NaN is caught along with zero and negative zooms, before the
  // divisions below.
  if (!(zoom > 0)) zoom = 1.0f;
  // The minimum sizes hold in view pixels: at scale 0.1 and zoom 0.25 the height would be 1.625,
  // is raised to 2, and becomes 8 canvas pixels.
  return {std::max(10.0f, rulerLength_ * scale_ * zoom) / zoom,
          std::max(2.0f, 65.0f * scale_ * zoom) / zoom};
}

IRect& CFrisketWidget::GetCanvasBounds(IRect& out) {
  out = {};
  const float zoom = manager_ && manager_->HasView() ? manager_->GetZoom() : 1.0f;
  const FPoint h = HalfSize(*this, zoom, false);
  if (h.x <= 0 && h.y <= 0) return out;
  const double angle = rotation_ * 2.0 * std::numbers::pi;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Opposite corners differ only in sign, so two of the four are enough to find the extent.
  const double ex = std::max(std::fabs(h.x * c + h.y * s), std::fabs(h.x * c - h.y * s));
  const double ey = std::max(std::fabs(h.x * s + h.y * c), std::fabs(h.x * s - h.y * c));
  const IPoint canvas = manager_ ? manager_->GetCanvasSize() : IPoint{};
  const double cx = location_.x + canvas.x / 2.0;
  const double cy = location_.y + canvas.y / 2.0;
  out = {RoundToInt32(cx - ex - 2), RoundToInt32(cy - ey - 2), RoundToInt32(cx + ex + 2),
         RoundToInt32(cy + ey + 2)};
  return out;
}

// Needs a manager, which UpdatePlacement checks before calling. The corners come out in order
// around the rectangle, and InvalidateQuad relies on neighbours forming an edge.
void CFrisketWidget::PlacementCorners(float inflate, Margins growth,
                                      std::array<FPoint, 4>& out) const {
  const float zoom = manager_->GetZoom();
  const FPoint h = HalfSize(*this, zoom, true);
  // inflate is already in canvas pixels, whereas growth is in view pixels and is divided by the
  // zoom: 10 at zoom 2 adds 5.
  float left = -h.x - inflate, right = h.x + inflate;
  float top = -h.y - inflate, bottom = h.y + inflate;
  // The effects' margins on each side, in canvas pixels.
  left -= growth.left / zoom;
  right += growth.right / zoom;
  top -= growth.top / zoom;
  bottom += growth.bottom / zoom;
  const IPoint canvas = manager_->GetCanvasSize();
  const double angle = rotation_ * 2.0 * std::numbers::pi;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const FPoint local[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (int i = 0; i < 4; ++i) {
    const double x = local[i].x * c - local[i].y * s + location_.x + canvas.x / 2.0;
    const double y = local[i].x * s + local[i].y * c + location_.y + canvas.y / 2.0;
    out[static_cast<size_t>(i)] =
        manager_->CanvasToView({static_cast<float>(x), static_cast<float>(y)});
  }
}

void CFrisketWidget::InvalidateQuad(const std::array<FPoint, 4>& quad) {
  CWidget* parent = GetParent();
  if (!parent) return;
  float minY = quad[0].y, maxY = quad[0].y;
  for (const FPoint& p : quad) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  if (!std::isfinite(minY) || !std::isfinite(maxY)) return;
  const float top = minY - 0.5f;
  // Ten strips follow a tilted shape more closely than one box around it would, so less of the
  // parent is redrawn.
  const float band = (maxY + 1.0f - top) / 10.0f;
  for (int b = 0; b < 10; ++b) {
    const float y0 = top + band * static_cast<float>(b);
    const float y1 = y0 + band;
    float lo = INFINITY, hi = -INFINITY;
    for (const FPoint& p : quad) {
      // A corner inside the strip can reach further out than the edges do at the strip's top and
      // bottom lines, so it is counted separately.
      if (p.y >= y0 && p.y <= y1) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
      }
    }
    for (size_t i = 0; i < 4; ++i) {
      const FPoint& a = quad[i];
      const FPoint& e = quad[(i + 1) % 4];
      for (const float y : {y0, y1}) {
        const float x = SegmentXAtY(a, e, y);
        if (x == kNoPoint) continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    if (!(lo <= hi)) continue;
    const IRect r{FloorStarToInt32(lo - 1.0f), FloorStarToInt32(y0), FloorStarToInt32(hi + 2.0f),
                  FloorStarToInt32(y1) + 1};
    if (r.right > r.left && r.bottom > r.top) parent->InvalidateRect(r, 0);
  }
}

gCStatus CFrisketWidget::UpdatePlacement(uint32_t redraw) {
  // Returning here leaves dirty_ and lastQuad_ as they were, so a pending redraw waits for a later
  // call.
  if ((kind_ == FrisketKind::kBitmap && levelCount_ < 2) || !manager_ || !manager_->HasView()) {
    if (redraw) Update();
    return kStatusOk;
  }
  // Steps 2-4: the base and outer corners; the outer ones cover the effects.
  const IRect own = GetContentBounds();
  const IRect fx = GetOuterBounds();
  const float dx = static_cast<float>((fx.right - fx.left) - (own.right - own.left));
  const float dy = static_cast<float>((fx.bottom - fx.top) - (own.bottom - own.top));
  // Effects may reach further on one side. With own bounds 0 to 100 and outer bounds -10 to 130,
  // dx is 40 and the shift 10; the margins become 28 - 10 = 18 on the left and 28 + 10 = 38 on the
  // right, enough for the 10 and 30 needed.
  const float shiftX = static_cast<float>((fx.left + fx.right) - (own.left + own.right)) / 2.0f;
  const float shiftY = static_cast<float>((fx.top + fx.bottom) - (own.top + own.bottom)) / 2.0f;
  std::array<FPoint, 4> base{};
  PlacementCorners(2.0f, {}, base);
  std::array<FPoint, 4> outer{};
  const float mx = std::max(0.0f, 0.7f * dx);
  const float my = std::max(0.0f, 0.7f * dy);
  PlacementCorners(2.0f, {mx - shiftX, my - shiftY, mx + shiftX, my + shiftY}, outer);

  // Step 5: the widget rectangle.
  float l = base[0].x, t = base[0].y, r = base[0].x, b = base[0].y;
  for (const FPoint& p : base) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  }
  IRect rect = RoundedOut(l, t, r, b, 2);

  // Step 6: never far beyond the view, so the widget image stays bounded.
  IRect clamp = manager_->GetViewRect();
  clamp = {clamp.left - 200, clamp.top - 200, clamp.right + 200, clamp.bottom + 200};
  if (rect.left < clamp.left || rect.top < clamp.top || rect.right > clamp.right ||
      rect.bottom > clamp.bottom) {
    // A cut-off widget can keep the same rectangle while the stencil moves within it, which the
    // size test in step 7 would not notice.
    dirty_ = 1;
    rect = {std::max(rect.left, clamp.left), std::max(rect.top, clamp.top),
            std::min(rect.right, clamp.right), std::min(rect.bottom, clamp.bottom)};
  }
  if (rect.right <= rect.left || rect.bottom <= rect.top) {
    // A stencil wholly out of reach keeps a 2 x 2 widget, placed 200 pixels outside the view's
    // corner, so the size never drops to zero.
    rect = {clamp.left, clamp.top, clamp.left + 2, clamp.top + 2};
  }

  // Step 7: resize and move without drawing.
  const IRect old = GetContentBounds();
  bool changed = false;
  if (rect.right - rect.left != old.right - old.left ||
      rect.bottom - rect.top != old.bottom - old.top) {
    dirty_ = 1;
    changed = true;
    const gCStatus sized = SetSize(rect.right - rect.left, rect.bottom - rect.top, 0);
    // An early return on failure leaves dirty_ set, so the next call draws the content again.
    if (sized != kStatusOk) return sized;
  }
  if (rect.left != old.left || rect.top != old.top) {
    changed = true;
    const gCStatus moved = SetPosition(rect.left, rect.top, 0);
    if (moved != kStatusOk) return moved;
  }

  // Step 8: the content.
  if (dirty_) {
    if (CImage* image = GetImage()) DrawContentImage(*image);
    drawnQuickly_ = interactive_;
    (void)RebuildEffects();
    Invalidate(0);
    // A nonzero answer ends the update at this point, with dirty_ still set and lastQuad_
    // unchanged.
    if (!interactive_ && manager_->ForwardToEngine(kMsgFrisketDrawn, this) != 0) {
      return kStatusOk;
    }
  }

  // Step 9.
  if (changed) {
    // Both areas are needed: the old one to clear what the stencil has left, the new one to show
    // it where it is now.
    InvalidateQuad(lastQuad_);
    InvalidateQuad(outer);
  }

  // Step 10: the pin's tip on the pin point.
  if (pinWidget_) {
    // The 4 and 44 subtracted below are the tip's offset, which DragPinHeld adds as kPinTip when
    // it turns the pin's position back into pinOffset_. The two must stay equal, or the pin would
    // jump after a drag.
    const IPoint canvas = manager_->GetCanvasSize();
    const FPoint pin =
        manager_->CanvasToView({location_.x + pinOffset_.x + static_cast<float>(canvas.x) / 2.0f,
                                location_.y + pinOffset_.y + static_cast<float>(canvas.y) / 2.0f});
    (void)pinWidget_->SetPosition(RoundToInt32(pin.x - 4.0f), RoundToInt32(pin.y - 44.0f), 0);
  }

  // Step 11.
  if (redraw) Update();
  dirty_ = 0;
  lastQuad_ = outer;
  return kStatusOk;
}
