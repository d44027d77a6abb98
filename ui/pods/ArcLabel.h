#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImage8;
class CTextRenderer;
class gCString;

// Text bent along a quarter arc, as the colour pop-up labels its dial and its auto button: the
// arc's centre lies 9 pixels beyond the mask's bottom-right corner, the text runs from the
// bottom side to the right side with its top at the outer radius, over angles within `span` of
// the diagonal. Every mask pixel outside the band is cleared.
struct ArcBand {
  float inner;
  float outer;
  float span;
};
// kStatusNoMemory when either image cannot be locked; kStatusBadParameter for an empty text
// image or a band without width.
gCStatus DrawArcLabel(CImage8* mask, CImage8* text, const ArcBand& band);

// One line of text drawn into a fresh 8-bit image as wide as it measures and one line high;
// null when the face cannot be loaded or memory runs out.
CImage8* RenderLabelLine(CTextRenderer& renderer, const gCString& line);
// Two lines, each centred, the second at half the height: `height` is twice the line height.
CImage8* RenderLabelLines(CTextRenderer& renderer, const gCString& first, const gCString& second);
