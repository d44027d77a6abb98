/*
 * Works out which view pixels need painting again when the canvas, its view rectangle or its
 * shadow changes, and marks them on the view widget. A turned rectangle becomes either one
 * bounding box, in CanvasRectToViewRect, or a stack of strips, in BuildRegion; the results reach
 * the widget through InvalidateView. ScrollView goes further and moves pixels already painted,
 * marking the rim for repainting. shadowRect_ and outerRect_ are shared state, brought up to date
 * before a region is built from outerRect_.
 */
#include <algorithm>
#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "engine/layers/detail/ViewBounds.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/Geometry.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr int32_t kSlices = 10;

FPoint IntegerCentre(const IRect& r) {
  const IPoint c = RectCenter(r);
  return {static_cast<float>(c.x), static_cast<float>(c.y)};
}

float ClampF(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

// Crossing x values of the four edges at one height.
struct Crossings {
  float lo = 1e30f;
  float hi = -1e30f;
  bool any = false;
  void Take(float x) {
    lo = std::fmin(lo, x);
    hi = std::fmax(hi, x);
    any = true;
  }
};

// For a convex shape lo and hi are its left and right limits at height y. The last edge closes
// back to corner 0.
Crossings CrossingsAt(const FPoint corners[4], float y) {
  Crossings c;
  for (int k = 0; k < 4; ++k) {
    const float x = SegmentXAtY(corners[k], corners[(k + 1) % 4], y);
    if (x != kNoPoint) c.Take(x);
  }
  return c;
}

}  // namespace

void CCanvasDirtyRectUpdater::InvalidateView(const IRect& rect) const {
  CWidget* view = canvas_ ? canvas_->GetViewWidget() : nullptr;
  if (view && !RectIsEmpty(rect)) view->InvalidateRect(rect, 0);
}

// Takes a rectangle in view pixels relative to the view rectangle's top left, and returns the
// upright box round its turned shape, or an empty one when none of it lies in the view.
IRect CCanvasDirtyRectUpdater::CanvasRectToViewRect(const IRect& in) const {
  if (!canvas_) return {};
  const IRect v = canvas_->GetViewRect();
  IRect r = in;
  const int32_t vw = v.right - v.left, vh = v.bottom - v.top;
  // In a view 200 wide, 10 to 30 mirrors to 170 to 190: left and right swap roles so the result
  // stays ordered.
  if (canvas_->GetFlipHorizontal()) r = IRect{vw - in.right, r.top, vw - in.left, r.bottom};
  if (canvas_->GetFlipVertical()) r = IRect{r.left, vh - in.bottom, r.right, vh - in.top};
  r = RectIntersection(RectOffset(r, RectTopLeft(v)), v);
  if (RectIsEmpty(r)) return {};
  const float angle = canvas_->GetRotation() * kTurn;
  if (angle == 0.0f) return r;

  float corners[8];
  RotateRectCorners(r, angle, IntegerCentre(v), corners);
  float minX = corners[0], maxX = corners[0], minY = corners[1], maxY = corners[1];
  for (int i = 2; i < 8; i += 2) {
    minX = std::fmin(minX, corners[i]);
    maxX = std::fmax(maxX, corners[i]);
    minY = std::fmin(minY, corners[i + 1]);
    maxY = std::fmax(maxY, corners[i + 1]);
  }
  CWidget* view = canvas_->GetViewWidget();
  const float w = view ? static_cast<float>(view->GetWidth() - 1) : 1e9f;
  const float h = view ? static_cast<float>(view->GetHeight() - 1) : 1e9f;
  // The margins take in partly covered pixels: 12.3 to 40.2 becomes 12 to 41.
  return IRect{
      RoundHalfAway(ClampF(minX - 0.5f, 0.0f, w)), RoundHalfAway(ClampF(minY - 0.5f, 0.0f, h)),
      RoundHalfAway(ClampF(maxX + 1.0f, 0.0f, w)), RoundHalfAway(ClampF(maxY + 1.0f, 0.0f, h))};
}

void CCanvasDirtyRectUpdater::InvalidateCanvasRect(const IRect& rect, uint32_t update) {
  if (!canvas_ || !canvas_->GetViewWidget() || RectIsEmpty(canvas_->GetViewRect())) return;
  UpdateShadow();
  InvalidateView(CanvasRectToViewRect(rect));
  if (update) {
    if (CWidget* backdrop = canvas_->GetViewWidget()->GetBackdrop()) backdrop->Update();
  }
}

// With outer set the strips cover the shape; without it they keep to what both lines of a slice
// share. An unturned rectangle goes in whole.
gCStatus CCanvasDirtyRectUpdater::BuildRegion(const IRect& rect, CRegion& region,
                                              uint32_t outer) const {
  const float angle = canvas_ ? canvas_->GetRotation() * kTurn : 0.0f;
  if (angle == 0.0f) return region.AddRect(rect);
  CWidget* view = canvas_->GetViewWidget();
  if (!view) return kStatusOk;

  float xy[8];
  RotateRectCorners(rect, angle, IntegerCentre(canvas_->GetViewRect()), xy);
  const FPoint corners[4] = {{xy[0], xy[1]}, {xy[2], xy[3]}, {xy[4], xy[5]}, {xy[6], xy[7]}};
  float minY = xy[1], maxY = xy[1];
  for (const FPoint& c : corners) {
    minY = std::fmin(minY, c.y);
    maxY = std::fmax(maxY, c.y);
  }
  const auto viewHeight = static_cast<float>(view->GetHeight());
  const float top = ClampF(minY - 0.5f, 0.0f, viewHeight - 1.0f);
  const float bottom = ClampF(maxY + 1.0f, 0.0f, viewHeight);

  for (int32_t i = 0; i < kSlices; ++i) {
    // A slice ends where the next begins, by the same formula, so no row is missed or taken twice:
    // 20 to 125 gives 20-30, then 30-41.
    const auto y0 = static_cast<int32_t>(static_cast<float>(i) * (bottom - top) / kSlices + top);
    const auto y1 =
        static_cast<int32_t>(static_cast<float>(i + 1) * (bottom - top) / kSlices + top);
    const Crossings at0 = CrossingsAt(corners, static_cast<float>(y0));
    const Crossings at1 = CrossingsAt(corners, static_cast<float>(y1));
    int32_t left = 0, right = 0;
    if (outer) {
      Crossings all = at0;
      if (at1.any) {
        all.Take(at1.lo);
        all.Take(at1.hi);
      }
      // Between the two lines the shape can reach further out only at a corner, so corners inside
      // the slice count as well.
      for (const FPoint& c : corners) {
        if (static_cast<float>(y0) <= c.y && c.y <= static_cast<float>(y1)) all.Take(c.x);
      }
      if (!all.any) continue;
      left = static_cast<int32_t>(all.lo - 1.0f);
      right = static_cast<int32_t>(all.hi + 1.0f);
    } else {
      // A slice line that no edge crosses (above or below the shape) bounds nothing inside.
      if (!at0.any || !at1.any) continue;
      // The shape is convex, so what both lines share is inside between them too. Left crossings
      // at 12.4 and 18.7 start the strip at 19.
      left = static_cast<int32_t>(std::fmax(at0.lo, at1.lo) + 1.0f);
      right = static_cast<int32_t>(std::fmin(at0.hi, at1.hi) + 1.0f);
    }
    // A shape under ten rows high yields some slices of no height, which are dropped here.
    if (left < right && y0 < y1) {
      const gCStatus status = region.AppendRect(IRect{left, y0, right, y1});
      if (status != 0) return status;
    }
  }
  return kStatusOk;
}

void CCanvasDirtyRectUpdater::InvalidateRegion(const IRect& rect) {
  if (!canvas_ || !canvas_->GetViewWidget()) return;
  CRegion region;
  if (BuildRegion(rect, region, 1) != 0) return;
  for (const IRect& r : region) InvalidateView(r);
}

// Covers the canvas without its shadow, unlike OnViewChanged, which repaints outerRect_.
void CCanvasDirtyRectUpdater::InvalidateAll(uint32_t update) {
  CBackdrop* root = GetMainRootBackdrop();
  if (!canvas_ || !root) return;
  UpdateShadow();
  if (canvas_->GetViewWidget() && !RectIsEmpty(canvas_->GetViewRect()))
    InvalidateRegion(canvas_->GetViewRect());
  if (update) root->Update();
}

void CCanvasDirtyRectUpdater::OnViewChanged(uint32_t update) {
  if (!canvas_) return;
  // The ring sits where the view puts the canvas: repainted before and after the change.
  CCanvasHighlightOverlayManager* highlight = GetCanvasTransformOverlayHost()->GetHighlight();
  if (highlight && highlight->IsVisible() && highlight->GetFade().GetTarget() != 0.0f)
    (void)highlight->InvalidateRing(highlight->GetCentre(), highlight->GetSize(), 0);  // always 0
  if (RectIsEmpty(canvas_->GetViewRect())) return;
  CanvasSymmetryGuidesHost* guides = GetCanvasSymmetryGuidesHost();
  if (guides->AreGuidesShown()) guides->InvalidateGuides(IRect{});
  // The rectangles come first, because UpdateShadow sizes its tables from shadowRect_.
  UpdateShadowRect();
  UpdateShadow();
  InvalidateRegion(outerRect_);
  if (update) {
    if (CBackdrop* root = GetMainRootBackdrop()) root->Update();
  }
}

void CCanvasDirtyRectUpdater::ScrollView(IPoint newTopLeft) {
  CWidget* view = canvas_ ? canvas_->GetViewWidget() : nullptr;
  if (!view) return;
  UpdateShadow();
  auto* backdrop = dynamic_cast<CBackdrop*>(view->GetBackdrop());
  const IRect old = canvas_->GetViewRect();
  UpdateShadowRect();

  // exposed covers the old canvas and its shadow with a margin, kept just the inside of the
  // canvas. The rim between them mixes in desk, which does not move with the canvas, so it is
  // repainted instead of scrolled.
  CRegion exposed, kept;
  if (BuildRegion(outerRect_, exposed, 1) == 0 && BuildRegion(old, kept, 0) == 0) {
    IRect moved = RectOffset(old, PointSubtract(newTopLeft, RectTopLeft(old)));
    if (CWidget* parent = view->GetParent())
      moved = KeepRectInViewport(moved, canvas_->GetRotation(),
                                 IPoint{parent->GetWidth(), parent->GetHeight()});
    canvas_->SetViewRect(moved);
    // Taken after the keep-in-view rule, so this is the real shift, not the one asked for.
    const IPoint d = PointSubtract(RectTopLeft(moved), RectTopLeft(old));
    // Both rectangles move by the same shift and keep their size, so the shadow tables still fit.
    shadowRect_ = RectOffset(shadowRect_, d);
    outerRect_ = RectOffset(outerRect_, d);
    // A pan the keep-in-view rule blocks moves nothing: nothing new to draw.
    if (d.x != 0 || d.y != 0) {
      CWidget* overlay = GetCanvasTransformOverlayHost()->GetOverlayWidget();
      if (overlay) {
        // The overlay is hidden for the scroll so that its pixels do not travel with the canvas.
        // Each suspension must be lifted again, or the backdrop would stay suspended.
        if (backdrop) backdrop->SuspendUpdate(1);
        overlay->SetVisible(0, 0);
        if (backdrop) backdrop->SuspendUpdate(0);
      }
      // The toolkit scrolls regions given in the parent's frame.
      kept.Offset(view->GetPosition());
      (void)view->ScrollArea(kept, d);  // what it cannot move it invalidates itself
      // Back to the view's frame, in which exposed was built, before the two are subtracted.
      kept.Offset(PointNegate(view->GetPosition()));
      if (overlay) {
        if (backdrop) backdrop->SuspendUpdate(1);
        overlay->SetVisible(1, 0);
        if (backdrop) backdrop->SuspendUpdate(0);
      }
      if (exposed.SubtractRegion(kept) == 0) {
        for (const IRect& r : exposed) {
          // The rim is repainted both where it was and where it went.
          InvalidateView(r);
          InvalidateView(RectOffset(r, d));
        }
      }
    }
  }
  view->Update();
}
