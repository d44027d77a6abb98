#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/shell/PenState.h"

class CImage;
class CKV3Renderer;
class CImNav8;

// Tool ids of the outlines that are not tools.
inline constexpr int32_t kOutlineEllipse = 0x656C7073;   // "elps": the selection's ellipse
inline constexpr int32_t kOutlinePolyline = 0x6C707879;  // "lpxy": the selection's polyline

// The outline last shown: a pen sample and eight 32-bit values, compared bit for bit to skip a
// repaint; positions and lengths are view pixels.
struct CursorOutlineRecord {
  PenState pen{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0u, 0.0f, 1.0f};
  int32_t toolId = -1;
  int32_t variant = -1;  // -1 or 1: which of a tool's two shapes
  uint32_t erase = 0;    // set: not drawn, and a refresh removes it
  uint32_t penDown = 0;
  float angle = 0.0f;  // radians
  float zoom = 0.0f;
  float radius = 0.0f;
  float radius2 = 0.0f;
};
static_assert(sizeof(CursorOutlineRecord) == sizeof(PenState) + 32,
              "no padding: the record is compared as bytes");
bool SameRecordBits(const CursorOutlineRecord& a, const CursorOutlineRecord& b);

// Half the outline band's width: the band is 4.5 pixels across.
inline constexpr float kOutlineHalfBand = 2.25f;
// Below this radius (view pixels) no outline is shown.
inline constexpr float kOutlineMinimumRadius = 8.0f;

// The response of the outline's nominal pressure q (after the curve bias) to its drawn size.
float OutlineResponse(float q, bool oilBrush);
// p / ((1/bias - 2)(1 - p) + 1): the shared curve bias applied to p (0.5 leaves it).
float OutlineBiased(float p, float bias);

// Where the receiver of the invalidations puts them (the view widget, or a test's list).
class OutlineInvalidator {
 public:
  virtual ~OutlineInvalidator() = default;
  virtual void InvalidateRectF(const FRect& rect) = 0;
};
// The twelve rectangles that cover a ring's band from r' - 2.75 to r' + 2.75.
void InvalidateRing(FPoint c, float ringRadius, OutlineInvalidator& out);
// A thick line `width` wide: rectangles in bands along it.
void InvalidateThickLine(FPoint p, FPoint q, float width, OutlineInvalidator& out);

// The ellipse test of a pixel at (dx, dy) from the centre, semi-axes a (along the angle) and b.
struct EllipseBand {
  bool inBand = false;
  float d = 0.0f;      // signed distance from the rim
  float rho2 = 0.0f;   // squared distance of the rim along the pixel's direction
  float phi = 0.0f;    // the pixel's direction in the ellipse's frame
  float dist2 = 0.0f;  // dx² + dy²
};
EllipseBand TestEllipse(float dx, float dy, float a, float b, float angle, float halfBand);

// One pixel of the outline's style: lightened toward (240, 240, 255), shaded as a groove of
// signed distance d across the band with u pointing toward positive d, blended by coverage.
// `renderer` null shades with the flat light only (no light map).
uint32_t OutlinePixel(uint32_t pixel, float d, FPoint u, const CKV3Renderer* renderer,
                      const CImNav8* lightMap);
// The lightening step alone (exact (240, 240, 255) stays).
uint32_t LightenTowardOutline(uint32_t colour);
// The coverage blend of the shaded colour over the pixel, alpha kept.
uint32_t BlendOutlineCoverage(uint32_t pixel, uint32_t shaded, int32_t coverage);
