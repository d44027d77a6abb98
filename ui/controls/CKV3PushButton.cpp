#include "ui/controls/CKV3PushButton.h"

#include <algorithm>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetEffectBase.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlMessages.h"

namespace {

// The icon mask of a picture drawn in dark ink on a transparent ground, as the 8-bit icons are:
// each pixel's cover is its alpha times its darkness, the darkest ink full; light marks inside
// the ink are cut out of it. The depth rule alone (the mean of red, green and blue) would give
// dark ink almost no cover, and the button would look greyed. False for an opaque picture,
// which the rule converts as it stands.
bool IconMaskOfPicture(const CImage* picture, CImage8* mask) {
  if (picture == nullptr || picture->GetPixels() == nullptr || mask->GetPixels() == nullptr)
    return false;
  const int32_t w = mask->GetWidth();
  const int32_t h = mask->GetHeight();
  const auto cover = [&](int32_t x, int32_t y) {
    const uint32_t p =
        reinterpret_cast<const uint32_t*>(picture->GetPixels())[y * picture->GetPixelsPerRow() + x];
    const uint32_t mean = (((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu)) / 3;
    return (p >> 24) * (255 - mean);
  };
  bool translucent = false;
  uint32_t most = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = reinterpret_cast<const uint32_t*>(
          picture->GetPixels())[y * picture->GetPixelsPerRow() + x];
      translucent = translucent || (p >> 24) != 0xFFu;
      most = std::max(most, cover(x, y));
    }
  if (!translucent || most == 0) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      mask->GetPixels()[y * mask->GetPixelsPerRow() + x] =
          static_cast<uint8_t>(cover(x, y) * 255 / most);
  return true;
}

}  // namespace

CKV3PushButton::CKV3PushButton() : CKV3Control(ControlKind::kPushButton) {}

CKV3PushButton::CKV3PushButton(ControlKind kind) : CKV3Control(kind) {}

CTxWidget* CKV3PushButton::Caption() const {
  CWidget* widget = GetWidget();
  return widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(kCaptionId)) : nullptr;
}

void CKV3PushButton::PlaceFittedCaption(CTxWidget* caption) {
  switch (RoundHalfAway(caption->GetPointSize())) {
    case 9:
    case 10:
      (void)caption->SetY(6, 0);  // placing a label cannot fail
      break;
    case 11:
      (void)caption->SetY(5, 0);
      break;
    case 12:
      (void)caption->SetY(4, 0);
      break;
    case 13:
      (void)caption->SetY(3, 0);
      break;
    default:
      break;
  }
}

gCStatus CKV3PushButton::Attach(uint32_t resourceId) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusBadParameter;
  widget->SetLeftDownCallback(OnLeftDown, this);
  if ((widget->GetEventMask() & widget_event::kRightButton) != 0)
    widget->SetRightDownCallback(OnRightDown, this);
  highlight_ = widget->GetEffectFront(0);
  if (highlight_ == nullptr) {
    widget->SetHeartbeatCallback(OnHeartbeatToolTipOnly, this);
  } else {
    (void)highlight_->SetOpacity(0, 0);  // no redraw: nothing to report
    if (MakeTimeStep(0.0f)) widget->SetHeartbeatCallback(OnHeartbeat, this);
  }
  if (CTxWidget* caption = Caption()) {
    gCString text;
    GetAppString(&text, resourceId != 0 ? resourceId : widget->GetId(), 0);
    if (!IsMissingText(text.Text()))
      (void)caption->SetText(text, 1, 0);  // a failed render shows none
    if (const int32_t offset = CaptionLanguageOffset()) {
      (void)caption->SetY(caption->GetPosition().y + offset, 0);
    }
    if (ShrinkCaptionToFit(caption, widget->GetWidth() - 6)) PlaceFittedCaption(caption);
    if (widget->GetHeight() == 30) (void)caption->SetY(caption->GetPosition().y + 3, 0);
  }
  AttachIcon(resourceId);
  (void)BuildImages(0);  // without a skin the widget keeps its resource's image
  return kStatusOk;
}

void CKV3PushButton::AttachIcon(uint32_t resourceId) {
  CWidget* widget = GetWidget();
  auto* icon = dynamic_cast<CMaskWidget*>(widget->FindChildById(kIconId));
  if (icon == nullptr) return;
  if (resourceId == 0) {
    icon->SetVisible(0, 0);
    return;
  }
  if (gCImageList8* list = gCImageList8::GetFromRes(resourceId, nullptr, nullptr)) {
    if (icon->SetImageList(list) == 0 && list->Count() > 0) {
      list->SetCurrentIndex(0);
      (void)icon->ShowFrame(0, 1, 0);  // frame 0 exists: the list is not empty
      return;
    }
  }
  CImage8* image = CImage8::Get(resourceId, nullptr, nullptr);
  if (image != nullptr) {
    // An icon larger than the button is clipped to it.
    const int32_t w = std::min(image->GetWidth(), widget->GetWidth());
    const int32_t h = std::min(image->GetHeight(), widget->GetHeight());
    auto* own = new CImage8(w, h);
    const bool converted = own != nullptr && own->GetPixels() != nullptr &&
                           (IconMaskOfPicture(CImage::Get(resourceId, nullptr, nullptr), own) ||
                            ConvertImage(own, image) == 0);
    if (converted && icon->SetImage(own, 0, 0) == 0) {
      (void)icon->SetSize(w, h, 0);  // the size of an image it already holds
      return;
    }
    delete own;
  }
  icon->SetVisible(0, 0);
}

gCStatus CKV3PushButton::OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                    IPoint point) {
  auto* self = static_cast<CKV3PushButton*>(context);
  handledBy = widget;
  if (self->IsCaptured()) return kStatusOk;
  (void)GetUiHost()->HideToolTip();  // a tip that will not close stays; the press goes on
  const CLifeToken alive(&self->Life());
  CAppBase* app = GetApp();
  if (app != nullptr) (void)app->TickOnce();  // a failed tick is the application's
  if (!alive.Alive()) return kStatusOk;
  if (self->HoldPress(control_msg::kPress, point) != ButtonPressResult::kClick) return kStatusOk;
  if (self->GetCommandID() == kNone) {
    IPoint at = self->PointerInWidget();
    (void)self->Notify(control_msg::kClick, reinterpret_cast<uintptr_t>(&at));
  } else {
    (void)GetUiHost()->HandleCommand(self->GetCommandID(), nullptr,
                                     nullptr);  // shown, not returned
  }
  // The button may be gone now; the application is not.
  if (app != nullptr) {
    app->GetAppTimer().Start();
    app->SetPushButtonTimeStamp(GetMilliseconds());
  }
  return kStatusOk;
}

gCStatus CKV3PushButton::OnRightDown(void* context, CWidget* widget, CWidget*& handledBy,
                                     IPoint point) {
  auto* self = static_cast<CKV3PushButton*>(context);
  handledBy = widget;
  (void)GetUiHost()->HideToolTip();
  const CLifeToken alive(&self->Life());
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  if (!alive.Alive()) return kStatusOk;
  if (self->HoldPress(control_msg::kRightPress, point) != ButtonPressResult::kClick)
    return kStatusOk;
  IPoint at = self->PointerInWidget();
  (void)self->Notify(control_msg::kRightClick, reinterpret_cast<uintptr_t>(&at));
  return kStatusOk;
}

gCStatus CKV3PushButton::OnHeartbeat(void* context, CWidget*) {
  auto* self = static_cast<CKV3PushButton*>(context);
  TrackToolTip(self);
  CTimeStep* step = self->TimeStep();
  CWidgetEffectBase* highlight = self->highlight_;
  if (step == nullptr || highlight == nullptr) return kStatusOk;
  if (self->GetState() != 0) {
    const uint32_t value = static_cast<uint32_t>(RoundHalfAway(step->GetCurrent()));
    if (value != highlight->GetOpacity()) (void)highlight->SetOpacity(value, 0);
    return kStatusOk;
  }
  // The targets are fixed here: they do not follow the rest and hover fields.
  uint32_t opacity = 0;
  if (!self->StepHoverLook(step, 180.0f, 0.0f, true, opacity)) return kStatusOk;
  if (opacity != highlight->GetOpacity()) (void)highlight->SetOpacity(opacity, 1);
  return kStatusOk;
}

gCStatus CKV3PushButton::SetPressed(uint32_t pressed, uint32_t apply, uint32_t redraw) {
  CTimeStep* step = TimeStep();
  if (step == nullptr) return kStatusOk;
  SetState(pressed != 0 ? 1 : 2);
  const float value = pressed != 0 ? hover_ : rest_;
  step->SetNow(value);
  if (apply != 0 && highlight_ != nullptr)
    (void)highlight_->SetOpacity(static_cast<uint32_t>(RoundHalfAway(value)), redraw);
  return kStatusOk;
}

gCStatus CKV3PushButton::ResetState() {
  CTimeStep* step = TimeStep();
  if (step == nullptr) return kStatusOk;
  SetState(0);
  step->SetNow(rest_);
  if (highlight_ != nullptr) (void)highlight_->SetOpacity(0, 0);
  return kStatusOk;
}

gCStatus CKV3PushButton::SetEnabledDimmed(CKV2Control& control, uint32_t enabled, uint32_t apply,
                                          uint32_t redraw) {
  CWidget* widget = control.GetWidget();
  const uint32_t on = enabled != 0 ? 1 : 0;
  if (widget == nullptr || on == control.IsEnabled()) return kStatusOk;
  widget->SetActive(on);
  if (on != 0) {
    widget->SetOpacity(255, 0);
    (void)control.ClearPressed();
  } else {
    widget->SetOpacity(128, 0);
    (void)control.SetPressed(0, apply, 0);
  }
  if (redraw != 0) widget->Update();
  return kStatusOk;
}

gCStatus CKV3PushButton::SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) {
  return SetEnabledDimmed(*this, enabled, apply, redraw);
}

gCStatus CKV3PushButton::SetColour(const uint32_t* colour) {
  auto* gradient = dynamic_cast<CWidgetEffectGradient*>(highlight_);
  if (gradient == nullptr || colour == nullptr) return kStatusOk;
  const uint32_t c = *colour;
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(c >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(c >> 8 & 0xFFu) / 255.0f, static_cast<float>(c & 0xFFu) / 255.0f, h,
           l, s);
  // A tint too grey or too dark to read as a colour highlights in plain light grey.
  const bool grey = s < 0.2f || l < 0.2f;
  gradient->Gradient().SetStopColour(0, grey ? 0xFFD0D0D0u : c);
  gradient->Gradient().SetStopColour(1, grey ? 0xFFD0D0D0u : c);
  gradient->SetBlendMode(grey ? 5 : 27);
  if (CWidget* owner = gradient->GetOwner()) (void)owner->OnEffectChanged(gradient, 0);
  return kStatusOk;
}

gCStatus CKV3PushButton::SetCaptionFitted(const gCString& text, uint32_t redraw) {
  CWidget* widget = GetWidget();
  CTxWidget* caption = Caption();
  if (widget == nullptr || caption == nullptr) return kStatusOk;
  (void)caption->SetPointSize(14.0f, 1, 0);  // a failed render shows no text; the size stands
  (void)caption->SetY(4, 0);
  (void)caption->SetText(text, 1, 0);
  if (ShrinkCaptionToFit(caption, widget->GetWidth() - 6)) PlaceFittedCaption(caption);
  if (redraw != 0) widget->Update();
  return kStatusOk;
}

gCStatus CKV3PushButton::SetIconFrame(int32_t index, uint32_t redraw) {
  CWidget* widget = GetWidget();
  auto* icon =
      widget != nullptr ? dynamic_cast<CMaskWidget*>(widget->FindChildById(kIconId)) : nullptr;
  if (icon == nullptr || icon->GetImageList() == nullptr) return kStatusOk;
  if (index < 0 || index >= icon->GetImageList()->Count()) return kStatusOk;
  (void)icon->ShowFrame(index, 0, redraw);  // in range: cannot fail
  return kStatusOk;
}
