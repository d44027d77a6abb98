#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CImage;
class CImageBase;
class CProxyCanvas;
struct PaperSettings;

// What both paper panes draw: thumbnails of a grain or pattern and the preview stroke.

// Every pixel of `image` set to `colour`; nothing without an image.
void FillImage(CImage* image, uint32_t colour);
// The source repeated from the top left across the thumbnail, not mirrored; white without a
// source or when the tiling fails.
void FillTiledThumbnail(CImage* thumbnail, CImageBase* source);
// The paper given to the preview canvas's layer manager and current layer, then the stroke
// from `start` in the panes' preview colour copied into `out`; a stroke that fails leaves the
// paper alone in `out`.
void PaintPaperPreview(CProxyCanvas* canvas, PaperSettings* paper, FPoint start, CImage* out);
