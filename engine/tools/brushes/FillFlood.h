#pragma once
#include <cstdint>
#include <mutex>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImNav16;
class CLayerBase;
class CPaintCellMap;
class ToolCanvas;

// 16-bit coverage of a candidate colour against the seed's (both 0xAARRGGBB), 0 when the cell
// is outside the region. Products reach 4.29e9, so the arithmetic is 64-bit; the tolerance is
// held to 0..1.
uint32_t FillColourMatch(uint32_t candidate, uint32_t seed, float tolerance, bool softEdges);

// What a colour flood fill reads and writes. `sample` is matched (the layer itself or a
// composite of the same size); the coverage goes into `target`'s transit tiles.
struct FloodFillRequest {
  const CPaintCellMap* sample = nullptr;
  CPaintCellMap* target = nullptr;
  // Null unless a selection or stencil limits painting; `before` then keeps partly masked tiles.
  const CImNav16* mask = nullptr;
  CPaintCellMap* before = nullptr;
  std::mutex* lock = nullptr;
  IPoint seed;
  uint32_t seedColour = 0;
  float tolerance = 0.1f;
  bool softEdges = true;
  // Dirty spans and undo; null in callers that only want the coverage.
  ToolCanvas* canvas = nullptr;
  CLayerBase* layer = nullptr;
};

// Scanline fill from the seed; spans reach one cell past the filled cells so regions that touch
// only at a corner join. `top` and `bottom` widen to the filled rows. kStatusNoMemory when the
// seed stack or a transit tile cannot grow, or the undo save's status: the transit tiles are
// freed first, so no later stroke finish lays a partial fill.
gCStatus FloodFillCoverage(const FloodFillRequest& request, int32_t* top, int32_t* bottom);
