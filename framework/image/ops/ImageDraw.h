#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImageBase;
class CImNav;

// Drawing one 32-bit image into another under a rotation about a centre, optionally scaled,
// with bilinear sampling (transparent outside the source). With `blend` clear the target
// pixels become the samples, transparent ones included; with it set the samples are laid over
// them. Large drawings are cut into bands of rows on the worker pool; every pixel depends only
// on its own position, so the split never changes a result.

// The source turned by `angle` (radians) about its centre, drawn with its centre on `centre`
// (target pixels), within `clip`. kStatusOk also when nothing is left to draw; kStatusNoMemory
// when a navigator does not lock; kStatusBadParameter for an angle or centre that is not finite.
gCStatus DrawImageRotated(CImageBase* target, CImageBase* source, float angle, const FPoint& centre,
                          const IRect& clip, bool blend);

// The source turned and scaled about its centre, drawn with its centre at fractions of the
// target's width and height. `changed` receives the box drawn into ((0, 0, 0, 0) when nothing
// is), also when the navigators then fail. kStatusBadParameter for a scale that is not finite or
// below 2^-16 (at or below zero included: such a source covers no pixel) or an angle or centre that
// is not finite.
gCStatus DrawImageTransformed(CImageBase* target, CImageBase* source, float angle, float scale,
                              float centreX, float centreY, IRect* changed, bool blend);
// DrawImageTransformed laying the samples over the target.
gCStatus DrawImageBilinear(CImageBase* target, CImageBase* source, float angle, float scale,
                           float centreX, float centreY, IRect* changed);

// The bilinear sample at a 16.16 position, exactly as CImNav::SampleBilinear gives it, for
// positions of any size.
uint32_t SampleBilinearWide(const CImNav& source, int64_t x, int64_t y);
