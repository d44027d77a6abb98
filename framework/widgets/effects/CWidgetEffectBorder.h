#pragma once
#include <cstdint>

#include "framework/widgets/CWidgetEffectBase.h"

inline constexpr WidgetEffectTypeTag kBorderEffectTypeTag = WidgetTag("bdfx");

// Edge masks of the border's setters.
namespace border_edge {
inline constexpr uint32_t kTop = 1;
inline constexpr uint32_t kBottom = 2;
inline constexpr uint32_t kLeft = 4;
inline constexpr uint32_t kRight = 8;
}  // namespace border_edge

// A one-pixel frame with a colour per edge, by default light on the top and left and dark on
// the bottom and right. The width and the dash patterns are kept for whoever reads them back;
// the frame is always drawn solid and one pixel wide.
class CWidgetEffectBorder : public CWidgetEffectBase {
 public:
  CWidgetEffectBorder();
  ~CWidgetEffectBorder() override;

  WidgetEffectTypeTag GetTypeTag() const override { return kBorderEffectTypeTag; }
  // kStatusNoMemory when the target does not lock.
  gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity, BlendContext& blend) override;
  gCStatus RebuildFromImage(CImage* image) override;
  gCStatus Rebuild() override;

  // Each stores the value for the edges of the mask and rebuilds through the owner.
  virtual gCStatus SetWidth(float width, uint32_t redraw);
  virtual float GetWidth() const { return width_; }
  virtual gCStatus SetEdgePattern(uint32_t edges, uint32_t pattern, uint32_t redraw);
  virtual gCStatus SetEdgeColour(uint32_t edges, const uint32_t& colour, uint32_t redraw);
  // The top and left edges.
  virtual gCStatus SetLightColour(const uint32_t& colour, uint32_t redraw);
  // The bottom and right edges.
  virtual gCStatus SetDarkColour(const uint32_t& colour, uint32_t redraw);

  // The value of the one edge the mask names (the first of top, left, bottom, right).
  uint32_t GetEdgeColour(uint32_t edge) const;
  uint32_t GetEdgePattern(uint32_t edge) const;

 private:
  enum Edge : uint32_t { kTopEdge, kLeftEdge, kBottomEdge, kRightEdge, kEdges };
  static int32_t EdgeIndex(uint32_t edge);
  gCStatus NotifyOwner(uint32_t redraw);

  uint32_t colours_[kEdges] = {0xA0FFFFFFu, 0xA0FFFFFFu, 0x80000000u, 0x80000000u};
  float width_ = 0.0f;
  uint32_t patterns_[kEdges] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};
