#include "app/cursor/detail/CursorImages.h"

#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "platform/Backend.h"

ImageCursorSpec ImageCursorFor(int32_t kind) {
  switch (kind) {
    case 6:
      return {144u, 16, 15};
    case 5:
      return {146u, 20, 11};
    case -1:
      return {147u, 15, 15};
    default:
      return {};
  }
}

bool ShowImageCursor(int32_t kind) {
  const ImageCursorSpec spec = ImageCursorFor(kind);
  plat::Backend* backend = plat::ActiveBackend();
  if (spec.imageId == 0 || backend == nullptr) return false;
  // Pooled by the application: never deleted here.
  CImage* image = CImage::Get(spec.imageId, nullptr, nullptr);
  if (image == nullptr) return false;
  CImNav nav(image);
  if (!nav.IsLocked() || nav.GetWidth() <= 0 || nav.GetHeight() <= 0) return false;
  std::vector<uint32_t> pixels(static_cast<size_t>(nav.GetWidth()) *
                               static_cast<size_t>(nav.GetHeight()));
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(nav.GetWidth()) +
             static_cast<size_t>(x)] = nav.Row(y)[x];
  plat::PixelView view;
  view.pixels = pixels.data();
  view.width = nav.GetWidth();
  view.height = nav.GetHeight();
  view.stride = nav.GetWidth();
  return backend->SetCursorImage(view, spec.hotX, spec.hotY);
}
