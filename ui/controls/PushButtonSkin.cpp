// The push button's skin: one image per size (and per skin), resampled from the skin resource
// keeping its ends and shared by every button of that size through image pool 1.
#include <string>

#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV3PushButton.h"

gCString CKV3PushButton::SkinCacheName(int32_t width, int32_t height, bool alternate) {
  std::u16string name = u"CKV3PushButton_";
  for (const char c : std::to_string(width)) name += static_cast<char16_t>(c);
  name += u'x';
  for (const char c : std::to_string(height)) name += static_cast<char16_t>(c);
  // Only the 40-pixel size has a second skin; its own name keeps the two apart.
  if (alternate && height == 40 && width >= height) name += u"_alt";
  return gCString(name.c_str());
}

uint32_t CKV3PushButton::SkinFor(int32_t width, int32_t height, bool alternate) {
  if (height > width) return width == 30 ? 130004u : 0u;
  switch (height) {
    case 24:
      return 130001u;
    case 30:
      return 130003u;
    case 40:
      return alternate ? 130006u : 130005u;
    case 50:
      return 130007u;
    case 60:
      return 130009u;
    default:
      return 0u;
  }
}

gCStatus CKV3PushButton::BuildImages(uint32_t redraw) {
  if (buildSkin_ == 0) return kStatusOk;
  auto* widget = dynamic_cast<CImWidget*>(GetWidget());
  if (widget == nullptr) return kStatusOk;
  const int32_t width = widget->GetWidth();
  const int32_t height = widget->GetHeight();
  orientation_ = height > width ? 0 : 1;
  const bool alternate = alternateSkin_ != 0;
  const gCString name = SkinCacheName(width, height, alternate);
  CResourcePool* pool = GetAppPool(1);
  if (pool != nullptr) {
    if (auto* cached = dynamic_cast<CImage*>(pool->FindByName(name))) {
      (void)widget->SetImage(cached, 0, 0);  // a pooled image with pixels is always taken
      return widget->Refresh(redraw);
    }
  }
  const uint32_t skinId = SkinFor(width, height, alternate);
  if (skinId == 0 || pool == nullptr) return kStatusOk;
  CImage* skin = CImage::Get(skinId, nullptr, nullptr);
  if (skin == nullptr) return kStatusOk;  // the resource's own image stays
  auto* image = new CImage(width, height);
  if (image == nullptr) return kStatusOk;
  if (image->GetPixels() == nullptr ||
      ResampleImageThreeSlice(image, skin, orientation_ == 1, false) != 0) {
    delete image;
    return kStatusOk;
  }
  image->Name() = name;
  if (pool->Add(image) != 0) {
    delete image;
  } else {
    (void)widget->SetImage(image, 0, 0);
  }
  (void)widget->Refresh(0);
  if (redraw != 0) widget->Update();
  return kStatusOk;
}
