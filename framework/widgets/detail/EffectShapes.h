#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/image/CImNav.h"

class CImage;
class CImage8;
class CWidgetEffectBase;

namespace effect_shapes {

// Whether a rebuild from the owner's image is a shaped one: there is an image and the owner
// does not draw with an opaque blit (which covers its whole rectangle whatever the alpha).
bool ShapedRebuild(const CWidgetEffectBase& effect, const CImage* image);

// Cleared work images for the effects' rebuilds; null when the size passes the image limit
// (checked in 64 bits before anything is allocated) or memory runs out.
CImage* NewImage32(int32_t width, int32_t height);
CImage8* NewImage8(int32_t width, int32_t height);

// The alpha of an owner's image by pixel. An image smaller than the owner's rectangle leaves
// the rest of it transparent rather than being read past its end.
class AlphaReader {
 public:
  explicit AlphaReader(CImage* image);
  bool IsLocked() const { return nav_.IsLocked(); }
  uint32_t At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= nav_.GetWidth() || y >= nav_.GetHeight()) return 0;
    return nav_.Row(y)[x] >> 24;
  }
  // At(x, y) for x from 0 to count - 1, into `out`.
  void ReadRow(int32_t y, int32_t count, uint8_t* out) const {
    int32_t n = 0;
    if (y >= 0 && y < nav_.GetHeight()) {
      const uint32_t* row = nav_.Row(y);
      const int32_t inside = count < nav_.GetWidth() ? count : nav_.GetWidth();
      for (; n < inside; ++n) out[n] = static_cast<uint8_t>(row[n] >> 24);
    }
    for (; n < count; ++n) out[n] = 0;
  }

 private:
  CImNav nav_;
};

// Fills an 8-bit image with the alpha of the owner's image at the same places (0 past the
// image). kStatusNoMemory when either does not lock.
gCStatus CopyAlpha(CImage* image, CImage8* out);

}  // namespace effect_shapes
