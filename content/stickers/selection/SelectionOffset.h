#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;

// Moves the selection by `offset` view pixels: turned and scaled into canvas pixels, rounded to
// whole pixels when the engine asks for that, sampled bilinearly; what is uncovered ends up not
// selected and what leaves the canvas is lost. Recorded as type 25, or 26 for a nudge; a nudge
// less than 3000 ms after the last move joins a newest type-26 record. 0, kStatusNoMemory when
// the mask or its row buffers cannot be had, or the outline's status.
gCStatus OffsetSelection(CCanvas* canvas, FPoint offset, uint32_t nudge);
