#pragma once
#include "framework/shell/PenState.h"

// Arithmetic on pen samples for stepping strokes between them. x, y, pressure, tilt and tangent
// pressure vary along a stroke and take part; azimuth and twist ride along from the first
// operand. The output may be one of the operands.

// The sums reduce the state word to 1 when either operand's is non-zero, else 0.
PenState& PenStateAdd(PenState& out, const PenState& a, const PenState& b);
PenState& PenStateSubtract(PenState& out, const PenState& a, const PenState& b);
// The products keep a's state word as it is.
PenState& PenStateScale(PenState& out, const PenState& a, float factor);
// Each field divided (not multiplied by a reciprocal, so the results match a / factor exactly);
// the factor must not be 0.
PenState& PenStateDivide(PenState& out, const PenState& a, float factor);
