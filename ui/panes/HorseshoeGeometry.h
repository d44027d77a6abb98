#pragma once
#include <cstdint>

// The floating colour picker's formulas: a horseshoe hue ring that leaves a fifth of a turn
// open at the bottom, and a diamond of lightness and saturation. Turns are measured from
// straight down towards the right.

// The ring's turn of a hue, 0.1 to 0.9, and back; the gap's turns wrap past red either way.
float HueToRingTurn(float hue);
float RingTurnToHue(float turn);
// The hue of a ring pixel about the ring's centre.
float HorseshoeHueAt(float x, float y, float centreX, float centreY);

// The diamond's reach from its centre to a corner in a widget w wide: half of it less 2.
float HorseshoeReach(int32_t width);

// The colours of the horseshoe ring at lightness 0.5 and full saturation, alpha kept.
void PaintHorseshoeColours(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                           float centreX, float centreY);
// The diamond's colours at a hue; nothing when the reach leaves no diamond.
void PaintHorseshoeDiamond(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                           float hue, float reach);

// Lightness and saturation of a point (dx, dy) from the diamond's centre. Inside: the
// diamond's own values. Above or below within 3 pixels of its edge: projected onto that edge,
// saturation 1 above and 0 below. Farther out, or with no diamond: false, nothing set.
bool PickInHorseshoeDiamond(float dx, float dy, float reach, float& lightness, float& saturation);
