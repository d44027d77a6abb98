#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/shell/PenState.h"

// The pen samples of a stroke as the pencil and the ink pen keep them. Samples the list makes
// itself are the default pen sample (full pressure, upright, wheel at full), never an empty
// PenState. Each operation answers kStatusOk, or kStatusNoMemory with the list unchanged.

gCStatus PenSampleListAdd(gCArray<PenState>* list, const PenState& sample);
// The list becomes a copy of the source; an empty source frees its storage.
gCStatus PenSampleListCopy(gCArray<PenState>* list, const gCArray<PenState>& source);
// Inserts the whole source before `index`; an index at or past the end first pads the list
// with default samples up to it. A negative index is refused with kStatusBadParameter.
gCStatus PenSampleListInsertAt(gCArray<PenState>* list, int32_t index,
                               const gCArray<PenState>& source);
