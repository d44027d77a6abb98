#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImage;
class CWidget;
struct SelectionOutlineState;

// The canvas pixel under each view pixel, in 16.16 fixed point: the start at view pixel (0, 0)
// and the steps per column and per row. 64-bit, so that a large canvas at a high zoom cannot
// overflow the sums.
struct ViewToMaskWalk {
  int64_t u0 = 0, v0 = 0;
  int64_t columnU = 0, columnV = 0;
  int64_t rowU = 0, rowV = 0;
};
// Turns and zooms about the centre of the canvas's view rectangle; flips are not applied.
ViewToMaskWalk MakeViewToMaskWalk(const CCanvas& canvas);

// Builds the outline of the canvas's selection over a view of `state`'s size: a bit for every
// view pixel whose mask pixel has m < 128, thinned to the edge; the rectangle around every view
// pixel with m != 255; both rectangles (old and new) invalidated on `view`. 0, kStatusBadParameter
// when the bitmap does not match the view's size, kStatusNoMemory when the mask cannot be locked.
// Forwards the selection-hidden notice to the UI when no shown pixel is even partly selected.
gCStatus RenderSelectionOutline(CCanvas* canvas, CWidget* view, SelectionOutlineState* state);

// The outline of the document canvas again, over its view as it is now: sized with the view, or
// emptied (its old rectangle repainted) while no selection is active. Other canvases have none.
gCStatus RedrawSelectionOutline(CCanvas* canvas);

// The timed refresh of the marching ants: invalidates the 100 x 100 blocks that hold outline
// bits, at most once per the last refresh's cost when `timed`, and paints them at once with
// `updateNow`. 0.
gCStatus UpdateSelectionOutline(CCanvas* canvas, SelectionOutlineState* state, uint32_t timed,
                                uint32_t updateNow);

// 1 while the selection brush is the tool in use on the canvas: the tint replaces the ants.
bool SelectionBrushInUse(const CCanvas* canvas);

// Non-zero after RenderSelectionOutline found no shown pixel selected.
uint32_t SelectionHiddenInView();
