#pragma once
#include <cstdint>

class CImNav16;
class CImNav8;
class CLayerBase;
class CPaintCellNav;

// What the canvas hands a tool, and the symmetry routers, with every sample of one stroke. The
// navigators lock their maps and images for the stroke and are released when it ends.
struct StrokeTarget {
  // The current layer, after any conversion for the stroke.
  CLayerBase* layer = nullptr;
  CPaintCellNav* cells = nullptr;
  // The scratch layer's cells; null unless a selection or a stencil mask is on.
  CPaintCellNav* scratchCells = nullptr;
  // The layer's own grain, else the document's, else the canvas's 4 x 4 fallback.
  CImNav8* paper = nullptr;
  // Null unless a selection or a stencil mask is on.
  CImNav16* selection = nullptr;
  // round(strength x 512); 0 with the fallback grain.
  int32_t paperStrength = 0;
  // round(65536 / the grain factor of the scale slider).
  int32_t inversePaperScale = 65536;
  int32_t paperOffsetX = 0;
  int32_t paperOffsetY = 0;
};
