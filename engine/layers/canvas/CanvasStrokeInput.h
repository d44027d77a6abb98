#pragma once
#include <cstdint>

#include "framework/shell/PenState.h"

class CCanvas;
class CanvasTool;

// The pen handler's own reading of the pointer during a stroke, open to the tools: a tool that
// polls the pen inside its stepping must take samples exactly as the handler does.

// True while the pen, or the primary button without a tablet, holds the stroke.
bool CanvasPenIsDown();
// The next sample of `tool`'s stroke: the pen's angle against the canvas, a mouse's origin and
// simulated pressure, the notice 0xFF00000F to the interface, then canvas units on the drawing
// grid. The canvas keeps its pressure as the last one.
void ReadCanvasStrokeSample(CCanvas* canvas, CanvasTool* tool, PenState* pen);
// Where the pointer is, in canvas units, without a stroke's pressure or notice.
void ReadCanvasPointer(CCanvas* canvas, PenState* pen);
// Whether a press at `now` falls within 100 ms of the last push-button action (both on the
// millisecond clock, which wraps): the canvas takes no stroke from it, since a button's click
// never carries on into a stroke.
bool PressFollowsPushButton(uint32_t now, uint32_t stamp);
