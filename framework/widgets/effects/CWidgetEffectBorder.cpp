/*
 * Blends a solid frame, one pixel wide, over the target along the edges of the owner's rectangle.
 * The setters store their value and pass the change to the owner, while the rebuilds only take the
 * owner's rectangle as the bounds. Draw works from the edge colours and those bounds alone, so the
 * stored width and patterns do not change the pixels.
 */
#include "framework/widgets/effects/CWidgetEffectBorder.h"

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/detail/EffectMath.h"
#include "framework/widgets/detail/EffectShapes.h"

namespace {

// In the order of the Edge enum, since the position of a mask here is also the index into colours_
// and patterns_.
constexpr uint32_t kEdgeMasks[] = {border_edge::kTop, border_edge::kLeft, border_edge::kBottom,
                                   border_edge::kRight};

}  // namespace

CWidgetEffectBorder::CWidgetEffectBorder() = default;

CWidgetEffectBorder::~CWidgetEffectBorder() = default;

// The first match in table order wins, so a mask of 9 (top and right) gives 0, the top. A mask
// with no known edge gives -1, which the getters turn into 0.
int32_t CWidgetEffectBorder::EdgeIndex(uint32_t edge) {
  for (int32_t i = 0; i < static_cast<int32_t>(kEdges); ++i) {
    if ((edge & kEdgeMasks[i]) != 0) return i;
  }
  return -1;
}

gCStatus CWidgetEffectBorder::NotifyOwner(uint32_t redraw) {
  return GetOwner() != nullptr ? GetOwner()->OnEffectChanged(this, redraw) : kStatusOk;
}

gCStatus CWidgetEffectBorder::SetWidth(float width, uint32_t redraw) {
  width_ = width;
  return NotifyOwner(redraw);
}

gCStatus CWidgetEffectBorder::SetEdgePattern(uint32_t edges, uint32_t pattern, uint32_t redraw) {
  for (uint32_t i = 0; i < kEdges; ++i) {
    if ((edges & kEdgeMasks[i]) != 0) patterns_[i] = pattern;
  }
  return NotifyOwner(redraw);
}

gCStatus CWidgetEffectBorder::SetEdgeColour(uint32_t edges, const uint32_t& colour,
                                            uint32_t redraw) {
  for (uint32_t i = 0; i < kEdges; ++i) {
    if ((edges & kEdgeMasks[i]) != 0) colours_[i] = colour;
  }
  return NotifyOwner(redraw);
}

gCStatus CWidgetEffectBorder::SetLightColour(const uint32_t& colour, uint32_t redraw) {
  return SetEdgeColour(border_edge::kTop | border_edge::kLeft, colour, redraw);
}

gCStatus CWidgetEffectBorder::SetDarkColour(const uint32_t& colour, uint32_t redraw) {
  return SetEdgeColour(border_edge::kBottom | border_edge::kRight, colour, redraw);
}

uint32_t CWidgetEffectBorder::GetEdgeColour(uint32_t edge) const {
  const int32_t i = EdgeIndex(edge);
  return i >= 0 ? colours_[i] : 0u;
}

uint32_t CWidgetEffectBorder::GetEdgePattern(uint32_t edge) const {
  const int32_t i = EdgeIndex(edge);
  return i >= 0 ? patterns_[i] : 0u;
}

gCStatus CWidgetEffectBorder::Rebuild() {
  IRect r;
  if (OwnerRect(r)) SetBounds(r);
  return 0;
}

gCStatus CWidgetEffectBorder::RebuildFromImage(CImage* image) {
  if (!effect_shapes::ShapedRebuild(*this, image)) return Rebuild();
  IRect r;
  if (OwnerRect(r)) SetBounds(r);
  return 0;
}

gCStatus CWidgetEffectBorder::Draw(const IRect& rect, CImage* target, uint32_t opacity,
                                   BlendContext& blend) {
  if (opacity == 0) return 0;
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // k runs from 2 to 256 here, and 256 leaves the alpha as it is. At opacity 127, k is 128 and an
  // alpha of 0x80 becomes 0x40.
  const uint32_t k = (opacity > 255 ? 255 : opacity) + 1;
  const IRect& bounds = GetBounds();
  // The navigator may have been cut to the target; an edge is drawn only where R itself lies
  // on it and the cut kept that line.
  const IPoint at = effect_math::NavLocalOrigin(nav, *target);
  const int32_t w = nav.GetWidth();
  const int32_t h = nav.GetHeight();
  if (w <= 0 || h <= 0) return 0;
  auto column = [&](int32_t i, uint32_t colour) {
    const uint32_t c = effect_math::ScaleAlpha(colour, k);
    for (int32_t j = 0; j < h; ++j) CurrentPixelOver(blend, nav.Row(j)[i], c);
  };
  auto row = [&](int32_t j, uint32_t colour) {
    const uint32_t c = effect_math::ScaleAlpha(colour, k);
    for (int32_t i = 0; i < w; ++i) CurrentPixelOver(blend, nav.Row(j)[i], c);
  };
  // Edges are blended one after another, so a corner pixel shared by two of them is blended twice,
  // and with translucent colours the later edge weighs more there. Changing this order changes the
  // corners.
  if (rect.left == 0 && at.x == 0) column(0, colours_[kLeftEdge]);
  if (rect.top == 0 && at.y == 0) row(0, colours_[kTopEdge]);
  if (rect.right == bounds.right && at.x + w == rect.right) column(w - 1, colours_[kRightEdge]);
  if (rect.bottom == bounds.bottom && at.y + h == rect.bottom) row(h - 1, colours_[kBottomEdge]);
  return 0;
}
