#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImage16;
class CPaintCellNav;

// A layer transform as the live transform of the renderer holds it: an affine move, turn, scale
// and mirror about the map's centre, or a four-corner distortion of a source rectangle.
struct CellTransform {
  float angle = 0.0f;  // turns
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float offsetX = 0.0f;  // cells
  float offsetY = 0.0f;
  uint32_t flipX = 0;
  uint32_t flipY = 0;
  uint32_t convert = 0;    // the renderer's; not read here
  int32_t distortion = 0;  // kCellDistortion...
  FPoint corners[4];       // top-left, top-right, bottom-right, bottom-left of the quad
  FRect source;            // what the quad shows, in source cells
};

inline constexpr int32_t kCellDistortionAffine = 0;
inline constexpr int32_t kCellDistortionBilinear = 1;
inline constexpr int32_t kCellDistortionPerspective = 2;

// The engine's switch (u32) that snaps pure moves to whole cells.
inline constexpr uint32_t kSnapMovesToCellsProperty = 0xFF00113F;

// Where the turned, scaled or mirrored (not distorted) transform reads its source for the
// destination cell (x, y) of a map: (startX + x colX + y rowX, startY + x colY + y rowY) in 16.16
// source cells, sampled bilinearly. `dstSize` and `srcSize` are the two maps' sizes, `origin`
// the destination rectangle's top-left within its map. The live view of a transform maps with
// the same steps, so that it shows what the transform will write.
struct CellTransformSteps {
  int64_t startX = 0, startY = 0, colX = 0, colY = 0, rowX = 0, rowY = 0;
};
CellTransformSteps AffineCellSteps(const CellTransform& t, IPoint dstSize, IPoint srcSize,
                                   IPoint origin, bool snap);

// Writes every cell of dst (a whole map) from src (another whole map) through the transform.
// The mask, of the map's size, keeps cells out of the transform by its high byte (255: the cell
// stays where it is). kStatusBadParameter for a scale of 0 or a value that is not finite;
// kStatusCreateFailed when the distortion cannot be made; dst is untouched on any failure.
gCStatus TransformCells(CPaintCellNav* dst, CPaintCellNav* src, const CellTransform& transform,
                        CImage16* mask);
