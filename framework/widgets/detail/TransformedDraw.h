#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImNav;

// The resampling kernel of the transform widget: destination rows walked with fixed-point
// steps through one source, or two mixed by a weight.
namespace xform_detail {

struct SourceMap {
  const CImNav* nav = nullptr;
  // Source pixels per destination pixel, and the source's half size.
  double ratioX = 1.0, ratioY = 1.0;
  double halfX = 0.0, halfY = 0.0;
  // 16.16 steps per destination column.
  int64_t stepX = 0, stepY = 0;
};

struct TransformedDraw {
  const CImNav* target = nullptr;
  // The quad drawn, in the destination's pixels.
  FPoint corners[4];
  double cosine = 1.0, sine = 0.0;
  double tx = 0.0, ty = 0.0;
  SourceMap fine, coarse;
  bool mix = false;
  uint32_t weight = 0;  // 0 to 256, towards the coarser source
  int32_t bandRows = 0;
  int32_t firstRow = 0, endRow = 0;
};

// Sets the sources' steps from the angle and ratios (rounded once, so every row steps alike).
void PrepareSteps(TransformedDraw& d);
// Draws rows [first, end). Every pixel depends only on its own position, so any split into
// bands gives the same pixels.
void DrawTransformedRows(const TransformedDraw& d, int32_t first, int32_t end);
// The rows of d, in bands on the worker pool when they are many.
void DrawTransformedBands(TransformedDraw& d);

// The x extent of a quad within the rows [from, to]: the corners inside them and the edges'
// crossings of both. min stays above max when the quad misses them.
void QuadSpan(const FPoint corners[4], float from, float to, float& minX, float& maxX);

// The finer sample a and the coarser b mixed by w (0 to 256) towards b.
uint32_t MixLevels(uint32_t a, uint32_t b, uint32_t w);

}  // namespace xform_detail
