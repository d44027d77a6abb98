/*
 * Helpers for effects that build work images: a test for whether to rebuild from an image's shape,
 * two allocators, and a copy of an image's alpha into an 8-bit plane.
 */
#include "framework/widgets/detail/EffectShapes.h"

#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetEffectBase.h"
#include "framework/widgets/detail/EffectMath.h"

namespace effect_shapes {

bool ShapedRebuild(const CWidgetEffectBase& effect, const CImage* image) {
  return image != nullptr &&
         (effect.GetOwner() == nullptr || effect.GetOwner()->GetOpaqueBlit() == 0);
}

CImage* NewImage32(int32_t width, int32_t height) {
  if (!effect_math::WorkImageFits(width, height)) return nullptr;
  CImage* image = new CImage(width, height);
  // The object can exist without its pixels. It is then dropped here, so the caller, who owns the
  // result, gets either an allocated image or null.
  if (image != nullptr && !image->IsAllocated()) {
    delete image;
    return nullptr;
  }
  return image;
}

CImage8* NewImage8(int32_t width, int32_t height) {
  if (!effect_math::WorkImageFits(width, height)) return nullptr;
  CImage8* image = new CImage8(width, height);
  if (image != nullptr && !image->IsAllocated()) {
    delete image;
    return nullptr;
  }
  return image;
}

AlphaReader::AlphaReader(CImage* image) : nav_(image) {}

gCStatus CopyAlpha(CImage* image, CImage8* out) {
  AlphaReader alpha(image);
  CImNav8 nav(out);
  // Both images must be locked before the first row is touched; otherwise out is not written.
  if (!alpha.IsLocked() || !nav.IsLocked()) return kStatusNoMemory;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint8_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) row[x] = static_cast<uint8_t>(alpha.At(x, y));
  }
  return 0;
}

}  // namespace effect_shapes
