#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CWidget;

// Invalidates on the widget the band `width` wide around the segment (local frame), as
// rectangles at most about 20 pixels long along it, each through InvalidateLocalRect; with
// `update`, the widget's Update follows. The pieces are those of the whole segment, but only
// the ones that reach the widget are cut and sent, so a ray thousands of pixels long past a
// small widget costs a few calls. Nothing for a null widget, a segment of no length or a width
// that is negative or not finite.
void InvalidateSegment(FPoint from, FPoint to, float width, CWidget* widget, uint32_t update);

// The pieces themselves, unclipped, each handed to `sink`; `first` and `last` limit them to
// those overlapping that span of the long axis (columns of a flat segment, rows of a steep
// one). Answers how many were handed on.
using SegmentPieceSink = void (*)(void* context, const IRect& piece);
uint32_t SegmentPieces(FPoint from, FPoint to, float width, int64_t first, int64_t last,
                       SegmentPieceSink sink, void* context);
