#include "ui/controls/SkinRoutines.h"

#include <algorithm>
#include <cmath>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "ui/controls/CKV3PushButton.h"

namespace {

// The texture's rows from half the widget's height down, at the widget's top: a widget
// shorter than twice the texture shows the texture's lower part.
bool CopyTextureRows(CImage8* target, CImage8* texture, int32_t w, int32_t h) {
  const int32_t from = h / 2 - 1;
  const IRect sourceRect{0, from, w, h};
  const IRect targetRect{0, 0, w, h - from};
  CImNav8 source(texture, &sourceRect);
  CImNav8 dest(target, &targetRect);
  if (!source.IsLocked() || !dest.IsLocked()) return false;
  return CopyNavPixels(&dest, &source) == 0;
}

}  // namespace

gCStatus ApplyTextureEffectById(CWidget* widget, uint32_t textureId) {
  if (widget == nullptr) return kStatusBadParameter;
  auto* effect = new CWidgetEffectTexture();
  if (effect == nullptr) return kStatusCreateFailed;
  const int32_t w = widget->GetWidth();
  const int32_t h = widget->GetHeight();
  CImage8* texture = CImage8::Get(textureId, nullptr, nullptr);
  auto* image = new CImage8(w, h);
  bool placed = false;
  if (texture != nullptr && image != nullptr && image->GetPixels() != nullptr &&
      CopyTextureRows(image, texture, w, h)) {
    if (widget->SetEffectFront(effect, 0, 0) == 0) {
      placed = true;
      (void)effect->SetTexture(image, 0);  // the effect owns it from here
      image = nullptr;
      (void)widget->OnEffectChanged(effect, 0);
      (void)effect->SetColour(0xFFFFFFFFu, 0);
      (void)effect->SetOpacity(70, 0);
      if (auto* picture = dynamic_cast<CImWidget*>(widget)) {
        (void)picture->Refresh(0);
      } else {
        widget->InvalidateContent(0);
      }
    } else if (widget->GetEffectFront(0) == effect) {
      // Stored, but its rebuild failed: the slot lets it go.
      (void)widget->DeleteEffectFront(0);
      placed = true;
    }
  }
  if (!placed) delete effect;
  delete image;
  auto* shading = new CWidgetEffectGradient();
  if (shading == nullptr) return kStatusOk;
  (void)shading->SetOpacity(30, 0);
  shading->Gradient().SetStopColour(0, 0xFF000000u);
  shading->Gradient().SetStopColour(1, 0xFFFFFFFFu);
  if (widget->SetEffectFront(shading, 1, 0) != 0 && widget->GetEffectFront(1) != shading) {
    delete shading;
  }
  return kStatusOk;
}

gCStatus ApplyTextureEffect(CWidget* widget) { return ApplyTextureEffectById(widget, 130043); }

gCStatus CKV3PushButton::AttachIconWidget(CWidget* parent) {
  if (parent == nullptr) return kStatusOk;
  CImWidget* child = CImWidget::Create(130048, nullptr, nullptr);
  if (child == nullptr) return kStatusOk;
  // The frame is a look: the pointer over it must be over the button, or a held press on the
  // button never ends as a click.
  child->SetActive(0);
  if (parent->AddChild(child, 0) != 0) {
    delete child;
    return kStatusOk;
  }
  return SetIconImage(parent);
}

gCStatus CKV3PushButton::SetIconImage(CWidget* parent) {
  auto* child =
      parent != nullptr ? dynamic_cast<CImWidget*>(parent->FindChildById(130048)) : nullptr;
  CImage* source = CImage::Get(130049, nullptr, nullptr);
  if (child == nullptr || source == nullptr) return kStatusOk;
  (void)child->PrepareImage();  // an image of the child's own size, not the pool's
  CImage* own = child->GetImage();
  if (own == nullptr || own->GetPixels() == nullptr) return kStatusOk;
  if (ResampleImageNineSlice(own, source, false) == 0) (void)child->Refresh(0);
  return kStatusOk;
}

gCStatus RenderRingMask(CImageBase* image, float outer, float inner) {
  if (image == nullptr) return kStatusNoMemory;
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  if (height <= 0 || width <= 0) return kStatusOk;
  const uint32_t bytes = image->GetBitsPerPixel() == 8 ? 1u : 4u;
  CImNavBase nav(image, nullptr, bytes);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const float d = static_cast<float>(std::max(width, height) - 1);
  const float cx = static_cast<float>(width - 1) / 2.0f;
  const float cy = static_cast<float>(height - 1) / 2.0f;
  const float ro = d * outer / 2.0f - 1.0f;
  const float ri = d * inner / 2.0f - 1.0f;
  // The band's inner edge is a distance: a negative one (inner 0) reaches the centre. Squared,
  // it would leave a hole of radius 2 there.
  const float lower = std::max(ri - 1.0f, 0.0f);
  const float outerSq = (ro + 1.0f) * (ro + 1.0f);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint8_t* row = nav.RowBytes(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const float dx = static_cast<float>(x) - cx;
      const float dy = static_cast<float>(y) - cy;
      const float dd = dx * dx + dy * dy;
      uint8_t value = 0;
      if (dd <= outerSq && dd >= lower * lower) {
        const float dist = std::sqrt(dd);
        float v = 255.0f;
        if (dist >= ro) {
          v = 255.0f - (dist - ro) * 255.0f;
        } else if (dist <= ri) {
          v = 255.0f - (ri - dist) * 255.0f;
        }
        const int32_t rounded = RoundHalfAway(v);
        value = static_cast<uint8_t>(std::clamp(rounded, 0, 255));
      }
      // The alpha of a 32-bit pixel is its top byte; the colour stays.
      row[static_cast<size_t>(x) * bytes + (bytes - 1)] = value;
    }
  }
  return kStatusOk;
}
