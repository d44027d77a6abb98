// The display image of a one-sticker layer: the sticker's own image scaled into it, so that
// a lone sticker fills the layer panel's thumbnail instead of a speck of the whole layer.
#include <algorithm>

#include "content/stickers/stickers/CStickerLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"

gCStatus CStickerLayer::RenderThumbnail(const IRect& rect, FPoint size, CImage16* mask,
                                        CLayer* other) {
  const PlacedSticker* only = stickers_.Count() == 1 ? stickers_[0] : nullptr;
  if (!only || !only->image || mask || other)
    return CLayer::RenderThumbnail(rect, size, mask, other);
  CImage& display = Thumbnail();
  const int32_t w = display.GetWidth(), h = display.GetHeight();
  if (w <= 0 || h <= 0 || rect.right <= rect.left || rect.bottom <= rect.top || !(size.x >= 2.0f) ||
      !(size.y >= 2.0f))
    return kStatusOk;
  display.Clear();
  const IRect source{0, 0, only->image->GetWidth(), only->image->GetHeight()};
  // Fitted both ways: a sticker smaller than the display image grows to fill it.
  const float k = std::min(float(w) / float(source.right), float(h) / float(source.bottom));
  const int32_t fw = std::max(1, int32_t(float(source.right) * k + 0.5f));
  const int32_t fh = std::max(1, int32_t(float(source.bottom) * k + 0.5f));
  const IRect fitted{(w - fw) / 2, (h - fh) / 2, (w - fw) / 2 + fw, (h - fh) / 2 + fh};
  CImNav to(&display, &fitted);
  CImNav from(only->image);
  if (!to.IsLocked() || !from.IsLocked()) return kStatusNoMemory;
  return ScaleNavBilinear(&to, &from);
}
