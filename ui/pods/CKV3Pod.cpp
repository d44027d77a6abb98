#include "ui/pods/CKV3Pod.h"

#include <string>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CaptionFit.h"
#include "ui/pods/PodIds.h"

namespace {
// The highlight's blend function in the widget toolkit's table.
constexpr int32_t kHighlightBlend = 27;
// Captions stop shrinking here, or after this many half-point steps.
constexpr float kSmallestCaption = 9.0f;
constexpr int kCaptionSteps = 12;
// Icons sit centred on this line of the pod.
constexpr int32_t kIconMiddle = 17;
}  // namespace

CKV3Pod::CKV3Pod() = default;

int64_t CKV3Pod::AskEngine(uint32_t id, void* value) {
  return ForwardToEngineNoFlag(id, reinterpret_cast<uintptr_t>(this),
                               reinterpret_cast<uintptr_t>(value));
}

CTxWidget* CKV3Pod::GetCaption() const {
  CWidget* widget = GetWidget();
  return widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(pod_id::kCaption))
                           : nullptr;
}

gCString CKV3Pod::SkinCacheName(int32_t width, int32_t height) {
  std::u16string name = u"CKV4Pod_";
  for (const char c : std::to_string(width)) name += static_cast<char16_t>(c);
  name += u'x';
  for (const char c : std::to_string(height)) name += static_cast<char16_t>(c);
  return gCString(name.c_str());
}

uint32_t CKV3Pod::SkinFor(int32_t height) { return height == 30 ? pod_id::kSkin30 : pod_id::kSkin; }

void CKV3Pod::FitCaption(CTxWidget* caption, int32_t room) {
  if (caption == nullptr) return;
  for (int step = 0; step < kCaptionSteps; ++step) {
    if (caption->GetWidth() <= room || caption->GetPointSize() <= kSmallestCaption) break;
    (void)caption->SetPointSize(caption->GetPointSize() - 0.5f, 1, 0);  // the size stands
  }
  switch (RoundHalfAway(caption->GetPointSize())) {
    case 9:
    case 10:
      (void)caption->SetY(4, 0);  // placing a label cannot fail
      break;
    case 11:
      (void)caption->SetY(3, 0);
      break;
    default:
      (void)caption->SetY(2, 0);
      break;
  }
}

void CKV3Pod::AttachHighlight() {
  CWidget* widget = GetWidget();
  auto* effect = new CWidgetEffectGradient();
  if (effect == nullptr) return;
  const uint32_t tint = GetUiHost()->GetInterfaceTint();
  effect->Gradient().SetStopColour(0, tint);
  effect->Gradient().SetStopColour(1, tint);
  effect->SetBlendMode(kHighlightBlend);
  (void)effect->SetOpacity(0, 0);  // nothing drawn yet
  if (widget->SetEffectFront(effect, 0, 0) != 0) {
    // A slot that stored the effect but failed its rebuild lets it go; one that refused it
    // leaves it ours.
    if (widget->GetEffectFront(0) == effect)
      (void)widget->DeleteEffectFront(0);
    else
      delete effect;
  }
}

void CKV3Pod::SetCaptionText() {
  CTxWidget* caption = GetCaption();
  if (caption == nullptr) return;
  gCString text;
  GetAppString(&text, GetWidget()->GetId(), 0);
  if (IsMissingText(text.Text())) {
    // A pod without a caption text shows its icon alone, not an empty label.
    caption->SetVisible(0, 0);
    return;
  }
  (void)caption->SetText(text, 1, 0);  // a failed render shows none
  FitCaption(caption, GetWidget()->GetWidth() - 4);
}

void CKV3Pod::AttachIconImage(uint32_t iconImageId) {
  if (iconImageId == 0) return;
  auto* icon = dynamic_cast<CImWidget*>(GetWidget()->FindChildById(pod_id::kIcon));
  if (icon == nullptr) return;
  CImage* pooled = CImage::Get(iconImageId, nullptr, nullptr);
  if (pooled == nullptr) return;  // the icon stays as it was
  auto* image = new CImage(*pooled);
  if (image == nullptr || image->GetPixels() == nullptr) {
    delete image;
    return;
  }
  (void)icon->SetSize(image->GetWidth(), image->GetHeight(), 0);
  (void)icon->SetY(kIconMiddle - image->GetHeight() / 2, 0);
  if (icon->SetImage(image, 0, 0) != 0) delete image;
}

gCStatus CKV3Pod::Attach(uint32_t iconImageId) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusBadParameter;
  AttachHighlight();
  // The push button's set-up hooks the presses and the highlight's animation; the pod's own
  // caption, icon and skin follow.
  const uint32_t skin = skinImages_;
  skinImages_ = 0;
  (void)CKV3PushButton::Attach(0);  // always 0
  skinImages_ = skin;
  SetCaptionText();
  AttachIconImage(iconImageId);
  (void)RefreshFace(iconImageId);  // a face that cannot be filled shows what it had
  // The caption, icon and face are the pod's look: a press on any of them is the pod's.
  for (int32_t i = 0; i < widget->GetChildCount(); ++i)
    if (CWidget* child = widget->GetChild(i)) child->SetActive(0);
  return BuildImages(0);
}

gCStatus CKV3Pod::BuildImages(uint32_t redraw) {
  if (skinImages_ == 0) return kStatusOk;
  auto* widget = dynamic_cast<CImWidget*>(GetWidget());
  if (widget == nullptr) return kStatusOk;
  const int32_t width = widget->GetWidth();
  const int32_t height = widget->GetHeight();
  const gCString name = SkinCacheName(width, height);
  CResourcePool* pool = GetAppPool(1);
  if (pool != nullptr) {
    if (auto* cached = dynamic_cast<CImage*>(pool->FindByName(name))) {
      (void)widget->SetImage(cached, 0, 0);  // a pooled image with pixels is always taken
      (void)widget->Refresh(redraw);
      if (redraw != 0) widget->Update();
      return kStatusOk;
    }
  }
  if (pool == nullptr || width <= 0 || height <= 0) return kStatusOk;
  CImage* skin = CImage::Get(SkinFor(height), nullptr, nullptr);
  if (skin == nullptr) return kStatusOk;  // the widget keeps its resource's image
  auto* image = new CImage(width, height);
  if (image == nullptr) return kStatusOk;
  if (image->GetPixels() == nullptr || ResampleImageNineSlice(image, skin, false) != 0) {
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

gCStatus CKV3Pod::RefreshFace(uint32_t) { return kStatusOk; }

gCStatus CKV3Pod::OnPanelToggled(uint32_t) { return kStatusOk; }
