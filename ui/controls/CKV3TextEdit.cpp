/*
 * Draws the frame around an edit field and gives access to the field's text. Attach colours the
 * text and then builds the frame image, which is stretched from a skin to the control's size and
 * kept in a resource pool, so controls of equal size share one image. The field is looked up at
 * each use and may be absent.
 */
#include "ui/controls/CKV3TextEdit.h"

#include <string>

#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV3PushButton.h"

namespace {

// A 200 by 24 control gives "CKV3TextEdit_200x24". The size is a sufficient key because the skin
// depends on the height alone.
gCString EditCacheName(int32_t width, int32_t height) {
  std::u16string name = u"CKV3TextEdit_";
  for (const char c : std::to_string(width)) name += static_cast<char16_t>(c);
  name += u'x';
  for (const char c : std::to_string(height)) name += static_cast<char16_t>(c);
  return gCString(name.c_str());
}

}  // namespace

CKV3TextEdit::CKV3TextEdit() : CKV3Control(ControlKind::kTextEdit) {}

CTxEdWidget* CKV3TextEdit::Field() const {
  CWidget* widget = GetWidget();
  return widget != nullptr ? dynamic_cast<CTxEdWidget*>(widget->FindChildById(kFieldId)) : nullptr;
}

gCStatus CKV3TextEdit::Attach(uint32_t) {
  if (CTxEdWidget* field = Field()) (void)field->SetColour(0xFF202020u, 0);  // its text's colour
  (void)BuildImages(0);  // without a skin the widget keeps its resource's image
  return kStatusOk;
}

gCStatus CKV3TextEdit::BuildImages(uint32_t redraw) {
  auto* widget = dynamic_cast<CImWidget*>(GetWidget());
  if (widget == nullptr) return kStatusOk;
  const int32_t width = widget->GetWidth();
  const int32_t height = widget->GetHeight();
  const gCString name = EditCacheName(width, height);
  CResourcePool* pool = GetAppPool(1);
  if (pool == nullptr) return kStatusOk;
  // A hit skips the resampling, so only the first control of a given size pays for it.
  if (auto* cached = dynamic_cast<CImage*>(pool->FindByName(name))) {
    (void)widget->SetImage(cached, 0, 0);  // a pooled image with pixels is always taken
    return widget->Refresh(redraw);
  }
  const uint32_t skinId = height == 24 ? 130504u : height == 30 ? 130503u : 0u;
  if (skinId == 0) return kStatusOk;
  CImage* skin = CImage::Get(skinId, nullptr, nullptr);
  auto* image = skin != nullptr ? new CImage(width, height) : nullptr;
  if (image != nullptr) {
    if (image->GetPixels() != nullptr && ResampleImageThreeSlice(image, skin, true, false) == 0) {
      // The name must be set before the image enters the pool, or later lookups by size would not
      // find it.
      image->Name() = name;
      if (pool->Add(image) == 0) {
        (void)widget->SetImage(image, 0, 0);
      } else {
        // Until Add succeeds the image belongs to this method, so each failure path deletes it and
        // the widget keeps the image it had.
        delete image;
      }
    } else {
      delete image;
    }
  }
  (void)widget->Refresh(0);
  if (redraw != 0) widget->Update();
  return kStatusOk;
}

gCStatus CKV3TextEdit::SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) {
  return CKV3PushButton::SetEnabledDimmed(*this, enabled, apply, redraw);
}

gCString& CKV3TextEdit::GetText(gCString& out) const {
  out = gCString();
  if (const CTxEdWidget* field = Field()) field->GetText(out);
  return out;
}
