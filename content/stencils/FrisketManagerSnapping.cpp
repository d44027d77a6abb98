/*
 * Keeps points along the edges of rulers by searching a map whose pixel values tell inside from
 * outside. SnapToRuler pushes a point lying inside a ruler out to its edge and notes the result
 * for that copy in rulerPoints_. FollowRuler walks from the noted point toward the pointer,
 * collects the path beside the ruler, and falls back on SnapToRuler when the noted point itself
 * lies inside. It refuses a copy without an entry in the list, which SnapToRuler creates. Both
 * work in window pixels offset by half a pixel and convert back to canvas coordinates for the
 * caller.
 */
#include <cmath>
#include <numbers>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"

namespace {

// Carries both pointers through the search's void context; it lives on SnapToRuler's stack for
// that one call.
struct BandContext {
  CKV3FrisketManager* manager;
  CFrisketWidget* ruler;
};

// Only pixels outside the ruler's band attract: its ends never do.
bool OutsideBand(void* context, int32_t x, int32_t y) {
  auto* c = static_cast<BandContext*>(context);
  return c->manager->RulerEdgeDistance(c->ruler, {static_cast<float>(x), static_cast<float>(y)},
                                       0) < 0.0f;
}

}  // namespace

// The view widget's origin in the window, added to view points to reach the map's pixels. It is
// zero without a canvas or view widget.
FPoint CKV3FrisketManager::ViewOriginInWindow() const {
  IPoint origin{0, 0};
  if (canvas_ && canvas_->GetViewWidget()) canvas_->GetViewWidget()->LocalToRoot(origin);
  return {static_cast<float>(origin.x), static_cast<float>(origin.y)};
}

// Takes p in window coordinates. The answer is -1 for anything but a ruler in mode 1 or 2, and for
// a point outside its window rectangle, so callers read a negative value as not on this ruler.
float CKV3FrisketManager::RulerEdgeDistance(CFrisketWidget* ruler, const FPoint& p,
                                            uint32_t strict) {
  if (!ruler || !canvas_ || ruler->GetKind() != FrisketKind::kRuler ||
      (ruler->GetMode() != 1 && ruler->GetMode() != 2))
    return -1.0f;
  const IRect w = WindowRectOf(ruler);
  if (p.x < static_cast<float>(w.left) || p.x > static_cast<float>(w.right) ||
      p.y < static_cast<float>(w.top) || p.y > static_cast<float>(w.bottom))
    return -1.0f;
  const float z = canvas_->GetZoom() * ruler->GetScale();
  // The same smallest size on screen as the overlay's record uses: with z at 0.02 and a length of
  // 400, 1.3 becomes 2 and 8 becomes 10.
  const float t = std::max(2.0f, 65.0f * z);
  const float len = std::max(10.0f, z * ruler->GetRulerLength());
  // The location counts from the middle of the canvas, hence the half width and height added
  // before the conversion.
  const FPoint location = ruler->GetLocation();
  FPoint centre;
  CanvasToView(centre, {location.x + static_cast<float>(canvas_->GetWidth()) / 2.0f,
                        location.y + static_cast<float>(canvas_->GetHeight()) / 2.0f});
  // The manager's view points are the container's; the map is the window's.
  IPoint shift{0, 0};
  if (container_) container_->LocalToRoot(shift);
  centre = {centre.x + static_cast<float>(shift.x), centre.y + static_cast<float>(shift.y)};
  // Both rotations are in turns: canvas 0.25 and ruler 0.125 make 0.375, about 2.356 radians.
  const float angle =
      static_cast<float>((static_cast<double>(canvas_->GetRotation()) + ruler->GetRotation()) *
                         2.0 * std::numbers::pi);
  return RulerBandDistance(p, centre, angle, t, len, strict != 0);
}

// Leaves the point as it was when there is no usable map, when it falls outside the map, when it
// is not inside a ruler, or when the search finds no pixel.
void CKV3FrisketManager::SnapToRuler(FPoint& point, uint32_t copy) {
  if (!canvas_ || !canvas_->GetViewWidget() || !rulerMap_) return;
  CImNav8 map(rulerMap_.get());
  if (!map.IsLocked()) return;
  const FPoint origin = ViewOriginInWindow();
  const FPoint view = canvas_->CanvasToView(point);
  const FPoint v{view.x + origin.x + 0.5f, view.y + origin.y + 0.5f};
  const int32_t need = static_cast<int32_t>(copy) + 1;
  // The copy is an index, so the list grows until that entry exists: copy 2 on an empty list needs
  // three.
  while (rulerPoints_.Count() < need)
    if (rulerPoints_.Add(FPoint{0.0f, 0.0f}) != kStatusOk) return;
  // Noted ahead of the returns below, so a point that needs no snapping still becomes the place
  // FollowRuler starts from.
  rulerPoints_[static_cast<int32_t>(copy)] = v;
  const int32_t ix = static_cast<int32_t>(std::trunc(v.x));
  const int32_t iy = static_cast<int32_t>(std::trunc(v.y));
  if (ix < 0 || iy < 0 || ix >= map.GetWidth() || iy >= map.GetHeight()) return;
  if (map.Row(iy)[ix] < kRulerInside) return;

  CFrisketWidget* under = nullptr;
  float nearest = 1e8f;
  for (CFrisketWidget* s : active_) {
    if (s->GetKind() != FrisketKind::kRuler) continue;
    const float d = RulerEdgeDistance(s, v, 1);
    // Where rulers overlap, the one with the nearest edge is taken; at equal distances the earlier
    // in the list stays.
    if (d >= 0.0f && d < nearest) {
      nearest = d;
      under = s;
    }
  }
  BandContext context{this, under};
  IPoint best{};
  if (!FindNearestOutsidePixel(map, v, under ? &OutsideBand : nullptr, &context, &best)) return;
  FPoint q{static_cast<float>(best.x), static_cast<float>(best.y)};
  RefineEdgePoint(q, map, best.x);
  rulerPoints_[static_cast<int32_t>(copy)] = q;
  point = canvas_->ViewToCanvas(FPoint{q.x - 0.5f, q.y - 0.5f});
}

gCStatus CKV3FrisketManager::FollowRuler(const FPoint& point, gCArray<FPoint>& out, uint32_t copy) {
  if (!canvas_ || !canvas_->GetViewWidget() || !rulerMap_) return kStatusOk;
  if (static_cast<int32_t>(copy) >= rulerPoints_.Count()) return kStatusBadParameter;
  CImNav8 map(rulerMap_.get());
  if (!map.IsLocked()) return kStatusOk;
  const FPoint r = rulerPoints_[static_cast<int32_t>(copy)];
  int32_t cx = static_cast<int32_t>(std::trunc(r.x));
  int32_t cy = static_cast<int32_t>(std::trunc(r.y));
  const int32_t w = map.GetWidth(), h = map.GetHeight();
  if (cx < 0 || cy < 0 || cx >= w || cy >= h) return kStatusOk;
  auto toCanvas = [&](const FPoint& q) {
    return canvas_->ViewToCanvas(FPoint{q.x - 0.5f, q.y - 0.5f});
  };
  if (map.Row(cy)[cx] >= kRulerInside) {
    FPoint p = toCanvas(r);
    // The map is let go first because SnapToRuler locks the same one for itself.
    map.Release();
    SnapToRuler(p, copy);
    return out.Add(p);
  }
  const FPoint origin = ViewOriginInWindow();
  const FPoint view = canvas_->CanvasToView(point);
  const FPoint target{view.x + origin.x + 0.5f, view.y + origin.y + 0.5f};
  auto dist = [&](const FPoint& q) {
    return (target.x - q.x) * (target.x - q.x) + (target.y - q.y) * (target.y - q.y);
  };
  // Distances stay squared, as they are only compared. A step must lower b, which keeps the walk
  // from circling.
  float b = dist(r);
  // The caller's array may already hold points, so the count tells later whether this walk added
  // one.
  const int32_t before = out.Count();
  bool touched = false;
  // Each step moves to the neighbour nearest the pointer; a step beside a ruler is kept.
  for (int32_t guard = 0; guard < w + h; ++guard) {
    touched = false;
    bool moved = false;
    FPoint position{};
    int32_t nx = cx, ny = cy;
    for (int32_t y = std::max(cy - 1, 0); y <= std::min(cy + 1, h - 1); ++y) {
      for (int32_t x = std::max(cx - 1, 0); x <= std::min(cx + 1, w - 1); ++x) {
        if (x == cx && y == cy) continue;
        const uint8_t value = map.Row(y)[x];
        // A pixel inside a ruler is not stepped onto; it only marks that the pixel the walk stands
        // on touches a ruler.
        if (value >= kRulerInside) {
          touched = true;
          continue;
        }
        FPoint q{static_cast<float>(x), static_cast<float>(y)};
        RefineEdgePoint(q, map, x);
        const float d = dist(q);
        if (d < b) {
          b = d;
          moved = true;
          nx = x;
          ny = y;
          position = q;
        }
      }
    }
    if (!moved) break;
    cx = nx;
    cy = ny;
    if (touched) {
      rulerPoints_[static_cast<int32_t>(copy)] = position;
      if (const gCStatus status = out.Add(toCanvas(position)); status != kStatusOk) return status;
    }
  }
  // When the walk added nothing, a walk stopped against a ruler repeats the noted point, while one
  // clear of rulers notes the pointer and passes it on unchanged.
  if (out.Count() > before) return kStatusOk;
  if (touched) return out.Add(toCanvas(rulerPoints_[static_cast<int32_t>(copy)]));
  rulerPoints_[static_cast<int32_t>(copy)] = target;
  return out.Add(point);
}
