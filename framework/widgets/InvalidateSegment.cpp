/*
 * Splits a line segment into bands through SegmentBands, clips each to the widget's local area and
 * invalidates it with update 0, leaving a single Update for the end.
 */
#include "framework/widgets/InvalidateSegment.h"

#include <cmath>

#include "framework/core/LineClip.h"
#include "framework/widgets/CWidget.h"

namespace {

struct Target {
  CWidget* widget;
  IRect area;
};

void InvalidatePiece(void* context, const IRect& piece) {
  auto* target = static_cast<Target*>(context);
  const IRect r = RectIntersection(piece, target->area);
  if (!RectIsEmpty(r)) target->widget->InvalidateLocalRect(r, 0);
}

}  // namespace

void InvalidateSegment(FPoint from, FPoint to, float width, CWidget* widget, uint32_t update) {
  if (widget == nullptr) return;
  Target target{widget, {0, 0, widget->GetWidth(), widget->GetHeight()}};
  if (!RectIsEmpty(target.area)) {
    // Bands run along the longer direction: (0,0) to (10,40) is steep, so a widget 60 high gives
    // the range 0 to 59.
    const bool steep = std::fabs(to.x - from.x) <= std::fabs(to.y - from.y);
    const int64_t extent = steep ? target.area.bottom : target.area.right;
    (void)SegmentBands(from, to, width, 0, extent - 1, InvalidatePiece, &target);  // a count
  }
  if (update != 0) widget->Update();
}
