#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImNav16;
class CPaintCellMap;
class CSelectionTool;

// The magic wand: the contiguous region around a click whose paint is near the paint under it,
// as 16-bit coverage in a scratch of the mask's size (all zero at the start; a non-zero value
// also marks a visited pixel).

// Samples the current layer, or all layers merged into a temporary layer when the tool says so
// and there are two or more; records the click while a script is recorded; a click outside the
// canvas selects everything. 0, or the temporary layer's failure (the scratch then stays empty).
gCStatus SelectByMagicWand(CSelectionTool* tool, CCanvas* canvas, FPoint point, CImNav16* scratch);

// The scanline fill from a seed (scratch pixel = canvas pixel), 4-connected. Only pixels inside
// both the scratch and the map's cell bounds are visited or written.
void FloodFillSelection(CSelectionTool* tool, IPoint seed, CImNav16* scratch, CPaintCellMap* cells);

// The coverage of a cell colour against the seed's (0xAARRGGBB each): by opacity for an empty
// seed, by colour distance with the soft ramp otherwise.
uint16_t MagicWandCoverage(uint32_t seed, uint32_t cell, float tolerance, uint32_t softEdges);
