#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImNav;
class CPaintCellNav;
struct ChannelRequest;

// Paint moved between a rectangle of cells and something of another size. Factors and positions
// are 16.16 fixed point in 64 bits (a placed image may be far wider than the canvas). Each
// scaled operation samples bilinearly while both factors stay below 2 and averages boxes
// otherwise. Empty values never make tiles; an empty source or destination does nothing.
// Row buffers that cannot be had give kStatusNoMemory with nothing written.

// The cell rectangle filled from the whole image, stretched; colours only.
gCStatus ScaleImageToCells(CPaintCellNav* cells, CImNav* image);
// The cell rectangle filled with the image repeated, centred.
gCStatus TileImageToCells(CPaintCellNav* cells, CImNav* image);
// The overlap of the two sizes, cell for cell from the top-left corners.
gCStatus CopyCells(CPaintCellNav* dst, CPaintCellNav* src);
// Every field; `linear` non-zero steps the weights linearly, else smoothly.
gCStatus ScaleCells(CPaintCellNav* dst, CPaintCellNav* src, uint32_t linear);
// The cells' colours into the whole image.
gCStatus ScaleCellsToImage(CPaintCellNav* cells, CImNav* image);
// The cells into the request buffer's area, stored as the unscaled transfer stores them.
gCStatus ScaleCellsToChannels(CPaintCellNav* cells, const ChannelRequest& request);
