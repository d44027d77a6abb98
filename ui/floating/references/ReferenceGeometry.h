#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// The arithmetic of a reference pane's card, kept apart from its widgets so that the drags,
// the drawing and the records share one rounding and one set of limits.
namespace refgeom {

inline constexpr int32_t kCardMargin = 10;
inline constexpr int32_t kCardMinimum = 120;
inline constexpr int32_t kGestureCardMaximum = 1000;
inline constexpr int32_t kDisplayFit = 320;

int32_t RoundHalfAway(float value);

// A new picture's shown size: both sides scaled down together until neither exceeds `limit`.
IPoint FitDisplaySize(IPoint picture, int32_t limit);

// The small random tilt of a newly opened picture, in radians, from three C-library rand
// values; always in [-0.1, 0.1).
float TiltFromRandom(uint32_t r0, uint32_t r1, uint32_t r2);
float RandomTilt();

// The card size after the 120 minimum, keeping the aspect of `aspect`: integer arithmetic for
// the reset and script paths, real arithmetic rounded for the drags.
IPoint LimitCardSize(IPoint wanted, IPoint aspect);
IPoint LimitCardSizeReal(FPoint wanted, FPoint aspect);
// The gesture's card: the 120 minimum, then at most 1000 on either side.
IPoint LimitGestureCardSize(FPoint wanted, FPoint aspect);

// Target pixels per source pixel for a target of `target` showing `source` at `zoom`.
FPoint DrawScale(IPoint target, IPoint source, float zoom);
// The pan offset clamped so that at most a third of the view lies beyond any picture edge.
FPoint ClampedOffset(IPoint target, IPoint source, float zoom, FPoint pan);

// Card points to picture pixels and back; `shown` is the shown image's size.
FPoint FrameToImage(FPoint point, IPoint picture, IPoint shown, float zoom, FPoint offset);
// Clamped to the shown image.
FPoint ImageToFrame(FPoint point, IPoint picture, IPoint shown, float zoom, FPoint offset);

// The hit zone of a card point (-1 .. 9); `area` is the union of card and strip in card
// coordinates and `cardHeight` the card's own height.
int32_t HitZone(FPoint point, const IRect& area, int32_t cardHeight);
// The cursor each zone asks for; -1 for the zones that keep the tool's cursor.
int32_t ZoneCursor(int32_t zone);

// Horizontal pointer motion `delta` (last - current) zooms about the picture's centre; zooming
// out stops at 1.0, zooming in has no bound.
void ZoomBy(float* zoom, FPoint* pan, FPoint delta, IPoint picture);
// Screen motion turned back by the pane's rotation, so the picture follows the pointer.
FPoint PanBy(FPoint pan, FPoint delta, float rotation);

// The title's y for its fitted font size.
int32_t TitleTop(float fontSize);

// Where a new pane's centre goes, as fractions of the main root widget's size. `side` is the
// workbench panel's docking side, or -1 without a visible workbench.
FPoint InitialLocation(IPoint display, int32_t side, IPoint rootSize);

}  // namespace refgeom
