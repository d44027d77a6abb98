/*
 * Converts between positions and colours for a hue ring with a gap and the diamond inside it. Hues
 * take up 0.8 of a turn, starting at 0.1, and the painting and picking of the ring share that
 * mapping.
 */
#include "ui/panes/HorseshoeGeometry.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/DiamondGeometry.h"

namespace {

constexpr float kHorseshoeGeometryTwoPi = 6.28318530717958647692f;
constexpr float kSpan = 0.8f;
constexpr float kStart = 0.1f;
constexpr float kProjectionReach = 3.0f;

// Wraps into one turn for negative input too: -0.25 gives 0.75.
float Frac(float value) {
  const float f = value - std::trunc(value);
  return f < 0.0f ? f + 1.0f : f;
}

}  // namespace

float HueToRingTurn(float hue) { return hue * kSpan + kStart; }

// Undoes HueToRingTurn on the ring. Turns inside the gap wrap to the far end: 0.05 gives -0.0625,
// which becomes 0.9375.
float RingTurnToHue(float turn) { return Frac((Frac(turn) - kStart) / kSpan); }

float HorseshoeHueAt(float x, float y, float centreX, float centreY) {
  // With x as the first argument, turn 0 points along growing y and turn 0.25 along growing x.
  return RingTurnToHue(std::atan2(x - centreX, y - centreY) / kHorseshoeGeometryTwoPi);
}

float HorseshoeReach(int32_t width) { return static_cast<float>(width) * 0.5f - 2.0f; }

void PaintHorseshoeColours(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                           float centreX, float centreY) {
  if (pixels == nullptr) return;
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t alpha = row[x] & 0xFF000000u;
      // The existing alpha serves as the ring's mask: clear pixels are skipped and the rest keep
      // their alpha.
      if (alpha == 0) continue;
      const float hue =
          HorseshoeHueAt(static_cast<float>(x), static_cast<float>(y), centreX, centreY);
      row[x] = alpha | HlsBits(hue, 0.5f, 1.0f);
    }
  }
}

void PaintHorseshoeDiamond(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                           float hue, float reach) {
  // The same cross-section of the double cone as the tint and tone picker's.
  PaintDiamondColours(pixels, width, height, stride, hue, reach, false);
}

bool PickInHorseshoeDiamond(float dx, float dy, float reach, float& lightness, float& saturation) {
  if (!DiamondUsable(reach)) return false;
  const float u = std::clamp(dx / reach, -1.0f, 1.0f);
  // Half the diamond's height in this column. With reach 100, the point 50, 25 gives u 0.5 and hh
  // 50, hence lightness 0.75 and saturation 0.25.
  const float hh = (1.0f - std::fabs(u)) * reach;
  // A column at a side corner has no height: every point there lies outside.
  if (hh > 0.0f && std::fabs(dy / hh) < 1.0f) {
    lightness = u * 0.5f + 0.5f;
    saturation = 1.0f - (dy / hh * 0.5f + 0.5f);
    return true;
  }
  // Measured along the column; on a miss neither output is written.
  if (std::fabs(dy) - hh >= kProjectionReach) return false;
  // From the top or bottom corner b to the left or right corner a.
  const float by = dy < 0.0f ? -reach : reach;
  const float ax = dx < 0.0f ? -reach : reach;
  const float ex = ax;
  const float ey = -by;
  const float length2 = ex * ex + ey * ey;
  // The nearest place on the edge, 0 at the top or bottom corner (lightness 0.5) and 1 at the side
  // corner (lightness 0 or 1).
  float t = length2 > 0.0f ? (dx * ex + (dy - by) * ey) / length2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  lightness = dx < 0.0f ? 0.5f - t * 0.5f : 0.5f + t * 0.5f;
  saturation = dy < 0.0f ? 1.0f : 0.0f;
  return true;
}
