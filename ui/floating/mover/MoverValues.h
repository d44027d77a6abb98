#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// The canvas mover's arithmetic, apart from its widgets: what the readouts show, what typed
// values mean, and the dial's colours.

// The leading decimal number of a typed text, read without the locale: a sign, digits, a
// point and an exponent only, so that words such as "nan" or "inf" read as no number (0)
// rather than reaching the view as values that every clamp lets through.
double ReadDecimalNumber(const gCString& text);

// The zoom readout's percent: held to 5..800 %.
int32_t ZoomPercent(float zoom);
// The rotation readout's whole degrees, 0..359.
int32_t RotationDegrees(float turns);
// The rotation brought into [0, 1).
float ReduceTurns(float turns);
// Typed percent to a zoom held to 0.05..8.0; typed degrees to turns held to 0..1.
float TypedZoom(double percent);
float TypedTurns(double degrees);
// Rounded half away from zero to whole twenty-fourths of a turn.
float SnapTurns(float turns);
int32_t RoundAway(double value);

// The interface tint the dial takes: the colour darkened to 235/256, faded towards 235 by a
// partial alpha, made opaque.
uint32_t DialTint(uint32_t colour);
// The dial colour at highlight `amount` (0..255) of the tint: light grey at 0.
uint32_t BlendDialColour(uint32_t tint, uint32_t amount);
// The ticks' darker, more opaque shade of the dial colour.
uint32_t TickColour(uint32_t dial);
// Whether a colour is too grey or too dark to tint the dial (lightness or saturation 0.2 or
// less).
bool IsPlainColour(uint32_t colour);
