#pragma once
#include <cstdint>

#include "framework/widgets/CWidgetEffectBase.h"

class CRLE8;

inline constexpr WidgetEffectTypeTag kCutoutEffectTypeTag = WidgetTag("ctfx");

// An inner shadow along the inside edges of the widget's shape, on the side away from the
// light, so the widget looks cut into its surroundings.
class CWidgetEffectCutout : public CWidgetEffectBase {
 public:
  CWidgetEffectCutout();
  ~CWidgetEffectCutout() override;

  WidgetEffectTypeTag GetTypeTag() const override { return kCutoutEffectTypeTag; }
  // kStatusNoMemory when the target does not lock.
  gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity, BlendContext& blend) override;
  gCStatus RebuildFromImage(CImage* image) override;
  gCStatus Rebuild() override;
  // Makes the plane of inner-shadow strengths from the shape; kStatusBadParameter for a radius that
  // is not a finite number, kStatusNoMemory when an image or the blur fails.
  gCStatus BuildCutout();

  // The direction of the light; offsets beyond +-2^24 are held there. Rebuilds the plane
  // (its failure is returned) and invalidates the owner; the bounds stay.
  gCStatus SetOffset(IPoint offset, uint32_t redraw);
  IPoint GetOffset() const { return offset_; }
  // Stored only: the caller invalidates or rebuilds the owner.
  void SetColour(uint32_t colour) { colour_ = colour; }
  uint32_t GetColour() const { return colour_; }
  void SetRadius(float radius) { radius_ = radius; }
  float GetRadius() const { return radius_; }
  // The strength at a point of the bounds, 0 outside them or before a rebuild.
  uint32_t StrengthAt(int32_t x, int32_t y) const;

 private:
  CRLE8* plane_ = nullptr;
  CRLE8* shape_ = nullptr;
  uint32_t colour_ = 0xFF000000u;
  float radius_ = 1.0f;
  IPoint offset_{1, 1};
};
