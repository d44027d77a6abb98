#pragma once
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImage;

// The outline of the shape being made (the kept outline points, root view pixels) over a dirty
// rectangle of the view image: one-pixel segments dashed dark and light every 4 pixels, so
// that they show on any paint. 0, or kStatusNoMemory when the image cannot be locked.
gCStatus DrawSelectionToolOutline(CCanvas* canvas, const IRect& rect, CImage* viewImage);
