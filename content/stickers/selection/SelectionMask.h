#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CLayerBase;
class gCStream;

// The canvas's 16-bit selection mask: the upper byte m is the selection's protection (0 fully
// selected, 255 not), the lower byte the stencils', which nothing here changes. Main thread only.

// Combine modes of the selection tool: 0 replace, 1 add, 2 subtract, 3 difference, 4 intersect;
// any other gives 0. `amount` and `old` are 0..255.
uint32_t CombineSelectionAmount(uint32_t mode, uint32_t amount, uint32_t old);

// The whole-mask commands. Each forwards the layers-about-to-change notice to the UI, records the
// whole mask (type 25), changes the upper bytes, tells the engine when the selection's active
// flag changes and draws the outline again. 0, kStatusNoMemory when the mask cannot be locked, or
// the outline's status.
gCStatus SelectionSelectAll(CCanvas* canvas);
// 0 at once, recording nothing, when no selection is active.
gCStatus SelectionDeselectAll(CCanvas* canvas);
gCStatus InvertSelection(CCanvas* canvas);
// Selects by the layer's paint: alpha 255 fully, a missing tile not at all. 0 for no canvas or
// layer.
gCStatus SelectLayerContents(CCanvas* canvas, CLayerBase* layer);

// The selection of a painting file: an encoded 8-bit image whose values become m; the mask
// beyond the image is selected (m = 0). No undo. The loader's status for an image it cannot
// decode.
gCStatus LoadSelectionFromImage(CCanvas* canvas, gCStream* stream);

// (least x, least y, greatest x + 1, greatest y + 1) of the pixels with m < 255; (0, 0, 0, 0) for
// no canvas; four -1 when no selection is active or no pixel is even partly selected;
// (5, 0, 0, 0) when the mask cannot be locked.
IRect SelectionMaskBounds(CCanvas* canvas);

// Sets the canvas's selection flag, telling the engine when it changes.
void SetSelectionActive(CCanvas* canvas, uint32_t active);
