#pragma once
#include <cstdint>

#include "framework/widgets/effects/CWidgetEffectShadow.h"

inline constexpr WidgetEffectTypeTag kGlowEffectTypeTag = WidgetTag("glfx");

// A shadow whose colour is added to the pixels beneath instead of blended over them, so it
// lights them up; it shares the shadow's shapes and rebuilds.
class CWidgetEffectGlow : public CWidgetEffectShadow {
 public:
  CWidgetEffectGlow();
  ~CWidgetEffectGlow() override;

  WidgetEffectTypeTag GetTypeTag() const override { return kGlowEffectTypeTag; }
  gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity, BlendContext& blend) override;
};

// Adds the colour, scaled by its alpha and the weight (0 to 512), to the pixel, which becomes
// opaque. A channel driven past 255 spills its excess into the other two, so strong glows
// whiten instead of shifting hue.
void AddGlowPixel(uint32_t& pixel, uint32_t colour, uint32_t weight);
