#pragma once
#include "framework/core/gCStatus.h"

class CImage;

// A custom picture on the colour pop-up's inner ring: each pixel of the picture as it looks over
// white replaces the colour bits of the ring's pixel, whose alpha (the ring's shape) stays.
// Alpha 0 gives white, alpha 255 the pixel itself; in between each channel c becomes
// 255 - (((255 - c) * A + 127) >> 8) with the alpha scaled to 0 .. 256. The images must be of
// one size: kStatusBadParameter otherwise, kStatusCreateFailed when either cannot be locked;
// the ring is unchanged then.
gCStatus PaintPictureOverWhite(CImage* ring, CImage* picture);
