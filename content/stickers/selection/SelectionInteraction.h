#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CCanvas;
class CSelectionTool;
class SelectionEditHolder;

// A press with the tool in a shape mode, held until the pen is released: the shape's outline
// follows the pen and the release commits it, or the press drags the selection itself. Runs the
// application's ticks itself while the button is held. 0; kStatusBadParameter when no canvas is
// found; a failing commit's status.
gCStatus RunSelectionInteraction(CSelectionTool* tool);

// The pen hovering with no button: in polygon mode the rubber band's end follows it. 2 when it
// moved the rubber band, else 0.
gCStatus UpdatePolygonRubberBand(CSelectionTool* tool, CCanvas* canvas);

// Around a brush stroke with the stylus turned over: the stroke subtracts, then the tool's own
// combine mode comes back. Active symmetry rebuilds its clones each time so they follow.
SelectionEditHolder* BeginSelectionEdit(SelectionEditHolder* holder, CSelectionTool* tool);
void FinishSelectionEdit(SelectionEditHolder* holder);

// The view-pixel distance under which a press counts as a click.
inline constexpr float kSelectionDragThreshold = 4.0f;
inline constexpr uint32_t kPolygonDoubleClickMs = 500;
