// The outline drawn at the end of each repaint of the canvas view, clipped to what it repaints.
#include <algorithm>
#include <memory>

#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/detail/CursorInputs.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CBackdrop.h"

namespace {

// The clip cut to the image, with the engine's lights and light map.
struct OverlayTarget {
  // `paint` holds raw pointers to `image` and to the map `lightMap` owns, so the struct must stay
  // where it was built: a moved one would still point into the old.
  CImNav image;
  std::unique_ptr<CImNav8> lightMap;
  OutlinePaint paint;

  OverlayTarget(const IRect& clip, CImage* target, OutlineKept* kept, uint32_t frame)
      : image(target) {
    paint.image = &image;
    paint.kept = kept;
    paint.frame = frame;
    // A clip of left -5, top 10, right 300, bottom 200 on a 256 by 128 image becomes 0, 10, 256,
    // 128.
    paint.area =
        IRect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, image.GetWidth()),
              std::min(clip.bottom, image.GetHeight())};
    paint.renderer = cursor_inputs::Renderer();
    if (paint.renderer != nullptr && paint.renderer->GetLightMap() != nullptr) {
      lightMap = std::make_unique<CImNav8>(paint.renderer->GetLightMap());
      if (lightMap->IsLocked()) paint.lightMap = lightMap.get();
    }
  }
  // A clip wholly off the image comes out reversed rather than empty (left 300, right 256), hence
  // the less-than tests.
  bool Usable() const {
    return image.IsLocked() && paint.area.left < paint.area.right &&
           paint.area.top < paint.area.bottom;
  }
};

// The count of the view's backdrop's repaints; the clips of one repaint share it.
uint32_t RepaintFrame(CWidget* view) {
  auto* backdrop = view != nullptr ? dynamic_cast<CBackdrop*>(view->GetBackdrop()) : nullptr;
  return backdrop != nullptr ? backdrop->GetFrameCount() : 0u;
}

}  // namespace

gCStatus CKV2CursorManager::DrawCursorOverlay(const IRect& clip, CImage* image) {
  // Cleared before the early returns, so a repaint that skips the outline leaves it at 0.
  outlineDrawn_ = 0;
  if (canvas_ == nullptr || View() == nullptr || image == nullptr) return 0;
  // While the view is zoomed, turned or moved the outline would trail behind.
  if (canvas_->GetViewDragging() != 0) return 0;
  const int32_t id = record_.toolId;
  const bool selection = id == kOutlineEllipse || id == kOutlinePolyline;
  // Style 0 hides a tool's outline unless Shift is held; the two selection shapes are drawn
  // whatever the style.
  if (style_ == 0 && !cursor_inputs::ShiftDown() && !selection) return 0;
  if (id < 1 || record_.erase != 0) return 0;
  if (id == kOutlinePolyline) {
    DrawOutlinePolyline(clip, image);
    return 0;
  }
  if (DrawOutlineShape(clip, image)) outlineDrawn_ = 1;
  return 0;
}

void CKV2CursorManager::DrawOutlinePolyline(const IRect& clip, CImage* image) {
  // Set even when there are too few points or nothing to paint on.
  outlineDrawn_ = 1;
  if (points_.Count() < 2) return;
  OverlayTarget target(clip, image, kept_.get(), RepaintFrame(View()));
  if (!target.Usable()) return;
  // n points give n - 1 segments; the last is not joined back to the first.
  for (int32_t i = 0; i + 1 < points_.Count(); ++i)
    DrawThickSegment(target.paint, points_[i], points_[i + 1]);
}

// Returns whether the tool has an outline here, not whether a pixel was painted: an unusable
// target still gives true.
bool CKV2CursorManager::DrawOutlineShape(const IRect& clip, CImage* image) {
  const CursorOutlineRecord& r = record_;
  const int32_t id = r.toolId;
  // An id added here without a branch of its own below falls through to DrawAirbrushOutline.
  const bool known = id == kOutlineEllipse || id == kToolOilPaint || id == kToolInkPen ||
                     IsOutlineRingTool(id) || id == kToolPaletteKnife || id == kToolGlitter ||
                     id == kToolAirBrush || id == kToolCloneBrush || id == kToolPaintRoller;
  if (!known) return false;
  OverlayTarget target(clip, image, kept_.get(), RepaintFrame(View()));
  if (!target.Usable()) return true;
  OutlinePaint& paint = target.paint;
  const FPoint c{r.pen.x, r.pen.y};
  if (id == kOutlineEllipse || id == kToolOilPaint || id == kToolInkPen) {
    if (r.variant == -1)
      DrawEllipseRing(paint, r, id != kOutlineEllipse);
    else
      DrawRectOutline(paint, shape_);
  } else if (IsOutlineRingTool(id)) {
    DrawRing(paint, c, RingRadiusOf(r));
  } else if (id == kToolPaletteKnife) {
    // The two tests are independent: with variant -1 a raised pen gets ring and segment, a lowered
    // one the segment alone; variant 1 gets just the ring, pen up or down.
    if (r.penDown == 0 || r.variant == 1) DrawRing(paint, c, RingRadiusOf(r));
    if (r.variant == -1) DrawThickSegment(paint, shape_[0], shape_[1]);
  } else if (id == kToolPaintRoller) {
    if (r.penDown == 0) {
      DrawRing(paint, c, RingRadiusOf(r));
      DrawThickSegment(paint, shape_[0], shape_[1]);
    } else {
      DrawRectOutline(paint, shape_);
    }
  } else {
    DrawAirbrushOutline(paint, r, shape_);
  }
  return true;
}
