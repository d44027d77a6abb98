/*
 * Draws a glow by adding light to the target instead of blending a colour over it. Draw turns the
 * opacity into a factor, ForEachRun supplies the rows with their place in the weights, and
 * AddGlowPixel adds the weighted colour and spreads any overflow between channels.
 */
#include "framework/widgets/effects/CWidgetEffectGlow.h"

#include "framework/image/CRLE.h"
#include "framework/widgets/detail/ShadowRuns.h"

CWidgetEffectGlow::CWidgetEffectGlow() {
  colour_ = 0xFFFFFF00u;
  radius_ = 10.0f;
  offset_ = {0, 0};
  (void)CWidgetEffectBase::SetOpacity(100, 0);  // no owner yet: nothing to invalidate
}

CWidgetEffectGlow::~CWidgetEffectGlow() = default;

// A weight of 256 adds roughly the whole colour once at full alpha, and Draw can reach about twice
// that. A changed pixel comes out opaque.
void AddGlowPixel(uint32_t& pixel, uint32_t colour, uint32_t weight) {
  const uint32_t a = colour >> 24;
  if (weight == 0 || a == 0 || (pixel & 0x00FFFFFFu) == 0x00FFFFFFu) return;
  const uint32_t p = a * weight;
  uint32_t r = ((pixel >> 16) & 255u) + ((p * ((colour >> 16) & 255u)) >> 16);
  uint32_t g = ((pixel >> 8) & 255u) + ((p * ((colour >> 8) & 255u)) >> 16);
  uint32_t b = (pixel & 255u) + ((p * (colour & 255u)) >> 16);
  // Red's excess halves into green and blue; green's and blue's halves go to red first, and
  // what red cannot take goes on to the remaining channel.
  if (r > 255) {
    const uint32_t half = (r - 255) >> 1;
    r = 255;
    g += half;
    b += half;
  }
  if (g > 255) {
    // With green at 275 and red at 250, half is 10; red takes 5 of it, and blue gets 10 + 5.
    uint32_t half = (g - 255) >> 1;
    g = 255;
    r += half;
    if (r > 255) {
      half += r - 255;
      r = 255;
    }
    b += half;
  }
  if (b > 255) {
    uint32_t half = (b - 255) >> 1;
    b = 255;
    r += half;
    if (r > 255) {
      half += r - 255;
      r = 255;
    }
    g += half;
    if (g > 255) {
      r += g - 255;
      g = 255;
      if (r > 255) r = 255;
    }
  }
  pixel = 0xFF000000u | r << 16 | g << 8 | b;
}

gCStatus CWidgetEffectGlow::Draw(const IRect& rect, CImage* target, uint32_t opacity,
                                 BlendContext&) {
  if (opacity == 0) return 0;
  // Gives 4 to 512, so a shape weight of 255 at full opacity becomes 510.
  const uint32_t w = 2 * (opacity > 255 ? 255 : opacity) + 2;
  const uint32_t c = colour_;
  const Weights weights = GetWeights();
  (void)ForEachRun(
      rect, target, GetOutsideOnly() != 0,
      [&](uint32_t* row, int32_t, int32_t, int32_t n, int32_t col, int32_t line) {
        if (weights.shape != nullptr) {
          weights.shape->SeekPixel(col, line);
          for (int32_t i = 0; i < n; ++i) {
            AddGlowPixel(row[i], c, (w * weights.shape->ReadNext()) >> 8);
          }
          return;
        }
        // Without a shape the weight is a product of column and row factors: 512 x 0.5 x 0.5 gives
        // 128.
        const float vertical = weights.vertical[line];
        for (int32_t i = 0; i < n; ++i) {
          const float q = static_cast<float>(w) * weights.horizontal[col + i] * vertical;
          AddGlowPixel(row[i], c, static_cast<uint32_t>(effect_math::RoundHalfAway(q)));
        }
      });
  return 0;
}
