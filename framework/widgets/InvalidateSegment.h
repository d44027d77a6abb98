#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CWidget;

// Invalidates on the widget the band `width` wide around the segment (local frame), cut into
// pieces along it in each of which the line moves at most 20 pixels across, each through
// InvalidateLocalRect; with `update`, the widget's Update follows. The pieces are those of the
// whole segment, but only the ones that reach the widget are made and sent, so a ray thousands
// of pixels long past a small widget costs a few calls. Nothing but the update for a null
// widget, a segment of no length or a width that is negative or not finite.
void InvalidateSegment(FPoint from, FPoint to, float width, CWidget* widget, uint32_t update);
