// The selection tool's outlines: a polyline of view points and an ellipse inside a box, drawn
// in the cursor's style.
#include <algorithm>
#include <cmath>

#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/detail/CursorInputs.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "framework/widgets/CWidget.h"

namespace {

// Changes the outline's points and its drawing record, invalidates the places the change touches
// and has the view repaint them. The polyline and the ellipse share points_ and record_: the
// polyline keeps its vertices there, the ellipse the two corners of its box. An old place has to
// be invalidated while its points are still known. The record's erase flag is raised by the two
// clearing methods and lowered again by the drawing ones. Without a view nothing is changed.
constexpr float kSideways = 1.5707964f;

// The ellipse of the box of two corners; a box narrower than 4 pixels keeps semi-axis 2.
void EllipseOfBox(FPoint c1, FPoint c2, CursorOutlineRecord* r) {
  r->pen.x = c1.x + (c2.x - c1.x) / 2.0f;
  r->pen.y = c1.y + (c2.y - c1.y) / 2.0f;
  r->angle = 0.0f;
  // The corners may come in any order, as only absolute differences count. A box 180 by 90 gives
  // radii 100 and 50; one 2 pixels wide takes the minimum 2, about 2.22 after the division.
  r->radius = std::max(std::fabs(c2.x - c1.x) / 2.0f, 2.0f) / 0.9f;
  r->radius2 = std::max(std::fabs(c2.y - c1.y) / 2.0f, 2.0f) / 0.9f;
  // The larger radius always comes first, and a quarter turn makes up for the swap: a box 90 by
  // 180 gives 50 and 100, kept as 100 and 50 at kSideways.
  if (r->radius < r->radius2) {
    std::swap(r->radius, r->radius2);
    r->angle = kSideways;
  }
}

bool SamePoint(FPoint a, FPoint b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void CKV2CursorManager::AddOutlinePoint(FPoint point, uint32_t redraw) {
  CWidget* view = View();
  if (view == nullptr) return;
  if (points_.Add(point) != kStatusOk) return;
  // A first point makes no segment yet, so it is stored without a repaint.
  if (points_.Count() < 2) return;
  const bool penDown = cursor_inputs::PenDown();
  record_.toolId = kOutlinePolyline;
  record_.penDown = penDown ? 1u : 0u;
  InvalidatePolylineSegment(points_[points_.Count() - 2], point);
  if (redraw != 0) view->Update();
  penDownAtLast_ = record_.penDown;
  record_.erase = 0;
}

void CKV2CursorManager::MoveOutlineEnd(FPoint point) {
  CWidget* view = View();
  if (view == nullptr || points_.Count() == 0) return;
  // A lone point is doubled, so the first stays as the anchor and the copy becomes the end that
  // moves.
  if (points_.Count() == 1 && points_.Add(points_[0]) != kStatusOk) return;
  const bool penDown = cursor_inputs::PenDown();
  record_.toolId = kOutlinePolyline;
  record_.penDown = penDown ? 1u : 0u;
  const int32_t last = points_.Count() - 1;
  // The old segment must be invalidated before its end is overwritten.
  InvalidatePolylineSegment(points_[last - 1], points_[last]);
  points_[last] = point;
  InvalidatePolylineSegment(points_[last - 1], points_[last]);
  view->Update();
  penDownAtLast_ = record_.penDown;
  record_.erase = 0;
}

void CKV2CursorManager::MoveOutlinePoint(int32_t index, FPoint point) {
  CWidget* view = View();
  if (view == nullptr || index < 0 || index >= points_.Count()) return;
  const FPoint old = points_[index];
  points_[index] = point;
  // A lone vertex still moves, but it has no segment to repaint.
  if (points_.Count() < 2) return;
  const bool penDown = cursor_inputs::PenDown();
  record_.toolId = kOutlinePolyline;
  record_.penDown = penDown ? 1u : 0u;
  // The segments to the vertex's old place go as those to its new one come.
  if (index > 0) {
    InvalidatePolylineSegment(points_[index - 1], old);
    InvalidatePolylineSegment(points_[index - 1], point);
  }
  // An end vertex has one neighbour and an inner vertex two, so up to four segments are
  // invalidated.
  if (index < points_.Count() - 1) {
    InvalidatePolylineSegment(points_[index + 1], old);
    InvalidatePolylineSegment(points_[index + 1], point);
  }
  record_.erase = 0;
  view->Update();
  penDownAtLast_ = record_.penDown;
}

void CKV2CursorManager::ClearOutline(uint32_t redraw) {
  CWidget* view = View();
  if (view == nullptr) return;
  record_.erase = 1;
  record_.toolId = kOutlinePolyline;
  // Runs before the points are removed, since they alone tell where the segments lie. With fewer
  // than two points there is nothing to invalidate.
  for (int32_t i = 0; i + 1 < points_.Count(); ++i)
    InvalidatePolylineSegment(points_[i], points_[i + 1]);
  (void)points_.RemoveAll();
  if (redraw != 0) view->Update();
  penDownAtLast_ = cursor_inputs::PenDown() ? 1u : 0u;
  record_.erase = 0;
}

void CKV2CursorManager::UpdateEllipseOutline(FPoint c1, FPoint c2) {
  CWidget* view = View();
  if (view == nullptr) return;
  // Only exactly two held points are taken as the previous box. With any other count there is no
  // old ring to invalidate.
  const bool heldTwo = points_.Count() == 2;
  const FPoint was0 = heldTwo ? points_[0] : FPoint{}, was1 = heldTwo ? points_[1] : FPoint{};
  while (points_.Count() < 2) {
    // Placeholders, overwritten by the real corners below.
    if (points_.Add(FPoint{}) != kStatusOk) return;
  }
  while (points_.Count() > 2) points_.RemoveAt(points_.Count() - 1);
  // Unchanged corners invalidate nothing here, though the view is still updated.
  const bool changed = !heldTwo || !SamePoint(was0, c1) || !SamePoint(was1, c2);
  ViewOutlineInvalidator out(view);
  if (changed) {
    if (heldTwo) {
      // The old ring is worked out on a copy, leaving record_ as it is until both rings are
      // invalidated.
      CursorOutlineRecord before = record_;
      EllipseOfBox(was0, was1, &before);
      InvalidateEllipseRing(before, false, shape_, out);
    }
    CursorOutlineRecord after = record_;
    EllipseOfBox(c1, c2, &after);
    InvalidateEllipseRing(after, false, shape_, out);
    EllipseOfBox(c1, c2, &record_);
  }
  points_[0] = c1;
  points_[1] = c2;
  const bool penDown = cursor_inputs::PenDown();
  record_.toolId = kOutlineEllipse;
  record_.zoom = 1.0f;
  record_.penDown = penDown ? 1u : 0u;
  record_.erase = 0;
  view->Update();
  penDownAtLast_ = record_.penDown;
}

void CKV2CursorManager::ClearEllipseOutline(FPoint c1, FPoint c2) {
  CWidget* view = View();
  if (view == nullptr) return;
  // The ring is taken from the corners passed in, not from points_, so the caller must give the
  // box last drawn or parts of the old ring are not invalidated.
  EllipseOfBox(c1, c2, &record_);
  record_.toolId = kOutlineEllipse;
  record_.zoom = 1.0f;
  record_.penDown = cursor_inputs::PenDown() ? 1u : 0u;
  // Left set, so the repaint that follows leaves the ellipse out.
  record_.erase = 1;
  ViewOutlineInvalidator out(view);
  InvalidateEllipseRing(record_, false, shape_, out);
  view->Update();
  (void)points_.RemoveAll();
  // With the points gone, the next UpdateEllipseOutline finds no previous box; it invalidates just
  // the new ring and lowers the erase flag.
  penDownAtLast_ = record_.penDown;
}
