#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImage16;
class CImNav16;
class CSelectionTool;

// A shape turned into 16-bit coverage per canvas pixel and combined into the selection's upper
// bytes. Every rasteriser visits every pixel of the target: in direct mode (a scratch image) it
// stores the coverage as it is; otherwise it combines the coverage's upper byte with the pixel's
// selection by the tool's combine mode, saves the tile of each pixel it changes into the open
// undo record and keeps the stencils' lower byte. Results are 1 when some pixel is left with
// m != 0 (in direct mode: some coverage is non-zero).

// The release of a dragged shape: corners in root view pixels (the magic wand's press point;
// polygon and lasso take the outline's points). Scratch when feathered or for the magic wand,
// replace while no selection is active, one undo record, the outline drawn again. 0, or the
// failure that stopped it; nothing happens without a canvas or a mask.
gCStatus CommitSelectionShape(CSelectionTool* tool, FPoint first, FPoint second);

// Blurs the scratch by feather x 100 pixels when feather > 0.01, then combines its upper bytes
// into the mask. `result` becomes 1 when some m is non-zero. kStatusNoMemory when the mask cannot
// be locked.
gCStatus MergeSelectionScratch(CSelectionTool* tool, CCanvas* canvas, CImage16* scratch,
                               uint32_t* result);

// Corners in canvas units in the order of the drag: (x1, y1), (x2, y1), (x1, y2), (x2, y2).
uint32_t RasteriseSelectionQuad(CSelectionTool* tool, CCanvas* canvas, const FPoint corners[4],
                                CImNav16* target, uint32_t direct);
// Radii and centre in canvas units; rotation in radians.
uint32_t RasteriseSelectionEllipse(CSelectionTool* tool, CCanvas* canvas, FPoint centre,
                                   float longRadius, float shortRadius, float rotation,
                                   CImNav16* target, uint32_t direct);
// A closed list (last point equal to the first) in canvas units; even-odd, 16 x 16 samples a
// pixel, in row bands on the worker pool. kStatusNoMemory when the band records cannot grow.
gCStatus RasteriseSelectionPolygon(CSelectionTool* tool, CCanvas* canvas,
                                   const gCArray<FPoint>& points, CImNav16* target, uint32_t direct,
                                   uint32_t* result);
// Rows [firstRow, endRow) of the target; `pooled` saves tiles through the journal's lock.
uint32_t RasteriseSelectionPolygonRows(CSelectionTool* tool, CCanvas* canvas,
                                       const gCArray<FPoint>& points, CImNav16* target,
                                       uint32_t direct, int32_t firstRow, int32_t endRow,
                                       bool pooled);

// Script playback's shapes, in canvas units with their recorded combine mode: as the commit
// after its conversion. kStatusBadParameter without a canvas, kStatusNoMemory when the mask or
// the scratch cannot be locked.
gCStatus ReplaySelectionQuad(CSelectionTool* tool, const FPoint corners[4], uint32_t mode);
gCStatus ReplaySelectionEllipse(CSelectionTool* tool, FPoint centre, float longRadius,
                                float shortRadius, float rotation, uint32_t mode);
gCStatus ReplaySelectionPolygon(CSelectionTool* tool, const gCArray<FPoint>& points, uint32_t mode);
gCStatus ReplaySelectionMagicWand(CSelectionTool* tool, FPoint point, uint32_t mode);

// The rotation class of a view turned by `turns`: 0 or 0.25 when rectangles stay axis-aligned.
// `swapped` is set when the corners are taken in the opposite order.
float SelectionQuadClass(float turns, bool* swapped);
