#pragma once
#include <cstdint>

#include "engine/cells/TransformCells.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CDynamicRenderer;

// The live transform as the undo journal keeps it (records 8, 14 and 15): angle, scale x, scale y,
// offset x, offset y, flip x, flip y, the convert flag, the distortion kind, the four corners
// and the source rectangle, 21 little-endian 32-bit fields.
inline constexpr uint32_t kLiveTransformRecordSize = 84;

void EncodeLiveTransform(const CellTransform& transform, uint8_t out[kLiveTransformRecordSize]);

// The renderer's live transform as cell transform parameters; and back, the layer index and
// whole-layer flag left alone.
CellTransform LiveTransformOf(const CDynamicRenderer& live);
void SetLiveTransform(CDynamicRenderer* live, const CellTransform& transform);

struct XFormParams;
// The overlay turns, scales and flips about the centre of its rectangle; the renderer about the
// canvas centre. The renderer's offset that shows the overlay's state (`canvasSize` the
// painting's).
FPoint OverlayToLiveOffset(const XFormParams& state, IPoint canvasSize);
// The overlay's state as the renderer's live offset, angle, scales and flips.
void TakeOverlayState(CDynamicRenderer* live, const XFormParams& state, IPoint canvasSize);
