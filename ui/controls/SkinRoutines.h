#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;
class CWidget;

// Small routines panes dress their widgets with; what they make belongs to the widget.

// A texture (8-bit image 130043, or the given id) in front of the widget at opacity 70, taken
// from the texture's lower rows, and a light shading gradient over it at opacity 30.
// kStatusBadParameter without a widget, kStatusCreateFailed when the texture effect cannot be
// made; a missing texture leaves only the shading.
gCStatus ApplyTextureEffect(CWidget* widget);
gCStatus ApplyTextureEffectById(CWidget* widget, uint32_t textureId);

// The ring mask the floating colour picker draws its hue ring through: opaque between the
// diameters `inner` and `outer` (fractions of the image's larger side), with a one-pixel ramp
// at each edge, written into an 8-bit image's pixels or a 32-bit image's alpha. kStatusNoMemory
// when the image does not lock.
gCStatus RenderRingMask(CImageBase* image, float outer, float inner);
