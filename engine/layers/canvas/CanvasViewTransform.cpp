/*
 * Converts points between canvas pixels and the view widget, and places the canvas there as zoom,
 * position or rotation changes. The shared state is viewRect_, where the zoomed but unrotated
 * canvas lies, plus zoom_, rotation_ in turns and the two flips. CanvasToView applies flip, zoom,
 * rotation and offset in that order; ViewToCanvas undoes them in reverse. SetZoom and
 * SetViewPosition end in KeepCanvasInView, which may move the rectangle once more, while
 * SetRotation leaves it where it put it.
 */
#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/ViewBounds.h"
#include "framework/core/SinCosTable.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {

struct Rotation {
  float sine = 0.0f;
  float cosine = 1.0f;
  explicit Rotation(float angle) { SinCosTable::Get().Lookup(angle, sine, cosine); }
};

// The view rectangle's integer centre, relative to its top-left.
FPoint CentreOffset(const IRect& v) {
  const IPoint c = RectCenter(v);
  return {static_cast<float>(c.x - v.left), static_cast<float>(c.y - v.top)};
}

// With y pointing down, a positive angle turns clockwise: about (50, 50) with sine 1 and cosine 0,
// (60, 50) goes to (50, 60).
FPoint RotateAbout(FPoint p, FPoint c, const Rotation& r) {
  const float x = p.x - c.x, y = p.y - c.y;
  return {x * r.cosine - y * r.sine + c.x, x * r.sine + y * r.cosine + c.y};
}

// Right and bottom edges count as inside, so a rectangle of no width can still contain a point;
// SetZoom tests for zero size separately before it divides.
bool Contains(const IRect& r, IPoint p) {
  return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

}  // namespace

void CCanvas::CanvasToView(FPoint* point) const {
  FPoint p = *point;
  // Mirrors within the unscaled canvas, so it must come before the zoom: at width 100 and zoom 2,
  // x = 30 becomes 70, then 140.
  if (flipHorizontal_) p.x = static_cast<float>(width_) - p.x;
  if (flipVertical_) p.y = static_cast<float>(height_) - p.y;
  p = FPointScale(p, zoom_);
  p = RotateAbout(p, CentreOffset(viewRect_), Rotation(rotation_ * kTurn));
  *point = {p.x + static_cast<float>(viewRect_.left), p.y + static_cast<float>(viewRect_.top)};
}

// Takes root coordinates, whereas CanvasToView yields a point relative to the view widget.
// Dividing by zoom_ relies on the positive range SetZoom enforces.
void CCanvas::ViewToCanvas(FPoint* point) const {
  IPoint origin{0, 0};
  if (CWidget* view = GetViewWidget()) view->LocalToRoot(origin);
  origin = PointAdd(origin, RectTopLeft(viewRect_));
  FPoint p{point->x - static_cast<float>(origin.x), point->y - static_cast<float>(origin.y)};
  p = RotateAbout(p, CentreOffset(viewRect_), Rotation(rotation_ * -kTurn));
  p = FPointDivideScalar(p, zoom_);
  if (flipHorizontal_) p.x = static_cast<float>(width_) - p.x;
  if (flipVertical_) p.y = static_cast<float>(height_) - p.y;
  *point = p;
}

void CCanvas::ViewToCanvasPoint(FPoint* point) const {
  FPoint copy = *point;
  ViewToCanvas(&copy);
  *point = copy;
}

FPoint CCanvas::ViewToCanvas(FPoint point) const {
  ViewToCanvas(&point);
  return point;
}

FPoint CCanvas::CanvasToView(FPoint point) const {
  CanvasToView(&point);
  return point;
}

IPoint CCanvas::ViewToRoot(IPoint point) const {
  if (CWidget* view = GetViewWidget()) view->LocalToRoot(point);
  return point;
}

void CCanvas::SetZoom(float zoom) {
  // Later divided by and rounded: a zoom that is no positive number is no zoom at all.
  if (!std::isfinite(zoom) || zoom <= 0.0f) return;
  zoom = std::fmin(std::fmax(zoom, kMinimumZoom), kMaximumZoom);
  zoom_ = zoom;
  CWidget* view = GetViewWidget();
  if (!view) return;
  const int32_t w = RoundHalfAway(static_cast<float>(width_) * zoom);
  const int32_t h = RoundHalfAway(static_cast<float>(height_) * zoom);
  // Runs while viewRect_ still holds the old placement; KeepCanvasInView calls it again once the
  // new one is set.
  updater_.OnViewChanged(0);

  const IRect old = viewRect_;
  const int32_t oldW = old.right - old.left, oldH = old.bottom - old.top;
  CWidget* parent = view->GetParent();
  IPoint pc{old.left - 1, old.top - 1};
  if (parent) {
    const IRect& p = parent->GetContentBounds();
    pc = PointSubtract(RectCenter(p), RectTopLeft(p));
  }
  // An empty old rectangle has no point under the centre to keep.
  if (!parent || !Contains(old, pc) || oldW == 0 || oldH == 0) {
    const IPoint cc = RectCenter(old);
    viewRect_.left = cc.x - w / 2;
    viewRect_.top = cc.y - h / 2;
  } else {
    // Keeps the canvas point under the parent's centre where it is: with old.left 0, oldW 100,
    // pc.x 25 and w 200, ox is 50 and the new left -25, so the point a quarter of the way across
    // stays at 25.
    const int32_t ox = RoundHalfAway(static_cast<float>(w) * static_cast<float>(pc.x - old.left) /
                                     static_cast<float>(oldW));
    const int32_t oy = RoundHalfAway(static_cast<float>(h) * static_cast<float>(pc.y - old.top) /
                                     static_cast<float>(oldH));
    viewRect_.left = pc.x - ox;
    viewRect_.top = pc.y - oy;
  }
  viewRect_.right = viewRect_.left + w;
  viewRect_.bottom = viewRect_.top + h;
  updater_.SetShadowRebuild();
  KeepCanvasInView();
}

FPoint CCanvas::GetViewPosition() const {
  return {static_cast<float>(viewRect_.left), static_cast<float>(viewRect_.top)};
}

void CCanvas::SetViewPosition(FPoint position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
  // No view is this large; a bounded place keeps the rectangle's edges from wrapping.
  constexpr float kFarthest = 16777216.0f;
  const IPoint to{RoundHalfAway(std::fmin(std::fmax(position.x, -kFarthest), kFarthest)),
                  RoundHalfAway(std::fmin(std::fmax(position.y, -kFarthest), kFarthest))};
  viewRect_ = RectOffset(viewRect_, PointSubtract(to, RectTopLeft(viewRect_)));
  KeepCanvasInView();
}

void CCanvas::SetRotation(float turns) {
  if (!std::isfinite(turns)) return;
  CBackdrop* root = viewDragging_ ? GetMainRootBackdrop() : nullptr;
  if (root) {
    const int32_t w = viewRect_.right - viewRect_.left, h = viewRect_.bottom - viewRect_.top;
    // One side above about nine tenths of the window is enough: for a window 1000 wide, w = 900
    // gives 1000 and fails, w = 901 gives 1001 and passes.
    if (w * 10 / 9 > root->GetWidth() || h * 10 / 9 > root->GetHeight()) {
      // A canvas larger than the window turns about the window's centre.
      const IPoint wc = RectCenter(IRect{0, 0, root->GetWidth(), root->GetHeight()});
      // This offset is turned by the change in rotation, so rotation_ must still hold the old
      // value here. With the window's centre at (500, 500) and the canvas's at (400, 500), a
      // quarter turn makes (100, 0) into (0, 100) and moves the canvas's centre to (500, 400).
      const IPoint d = PointSubtract(wc, RectCenter(viewRect_));
      const Rotation r((turns - rotation_) * kTurn);
      const float dx = static_cast<float>(d.x), dy = static_cast<float>(d.y);
      const IPoint turned{RoundHalfAway(dx * r.cosine - dy * r.sine),
                          RoundHalfAway(dx * r.sine + dy * r.cosine)};
      const IPoint centre = PointSubtract(wc, turned);
      viewRect_.left = centre.x - (w >> 1);
      viewRect_.top = centre.y - (h >> 1);
      viewRect_.right = viewRect_.left + w;
      viewRect_.bottom = viewRect_.top + h;
    }
  }
  // fmod keeps the sign: -0.25 stays negative and needs the added turn to become 0.75. rotation_
  // ends up in [0, 1).
  float r = static_cast<float>(std::fmod(turns, 1.0f));
  if (r < 0.0f) r += 1.0f;
  // A tiny negative turn plus one rounds to a whole turn.
  if (r >= 1.0f) r = 0.0f;
  rotation_ = r;
  if (GetViewWidget()) updater_.OnViewChanged(0);
}

void CCanvas::KeepCanvasInView() {
  CWidget* view = GetViewWidget();
  if (!view) return;
  if (CWidget* parent = view->GetParent()) {
    viewRect_ =
        KeepRectInViewport(viewRect_, rotation_, IPoint{parent->GetWidth(), parent->GetHeight()});
  }
  updater_.OnViewChanged(0);
}
