#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImage;
struct SelectionOutlineState;

// Draws the selection over a dirty rectangle of the view image (view pixels): the tint over the
// protected area, with the stroke under way folded in, while the selection brush is in use;
// otherwise the marching ants along the outline, while no stroke is under way. 0, or
// kStatusNoMemory when an image cannot be locked.
gCStatus DrawSelectionOverlay(CCanvas* canvas, const SelectionOutlineState& outline,
                              const IRect& rect, CImage* viewImage);

// The ants' colour at a view pixel of the outline for a phase: dark or light grey, pulsing.
uint32_t AntsColourAt(int32_t x, int32_t y, uint32_t phase);
