/*
 * Builds a strip of tabs from a text list and restyles them when another one becomes current.
 * Attach takes the lists, prepares the strip's widget and fetches the two skins, then BuildTabs
 * makes a child widget and an entry button for each text. A tab widget carries its index and its
 * last look in its user data. SetValue reads both back, so it restyles just the tabs whose look
 * changes; BuildTabs itself dresses none.
 */
#include "ui/controls/CKV4TabControl.h"

#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/EntryRow.h"

namespace {

void DressTab(CImWidget* tab, CImage* skin) {
  if (skin == nullptr || tab->GetImage() == nullptr) return;
  (void)tab->DecompressImage();                                // a plain image stays as it is
  (void)ResampleImageNineSlice(tab->GetImage(), skin, false);  // failed: unchanged
}

}  // namespace

CKV4TabControl::CKV4TabControl() : CKV3EntryRowControl(ControlKind::kTab) {}

gCStatus CKV4TabControl::Attach(uint32_t) { return kStatusBadParameter; }

gCStatus CKV4TabControl::Attach(const CKV4TabControlData* data) {
  if (data == nullptr) return kStatusBadParameter;
  CTextList* list = nullptr;
  gCImageList* images = nullptr;
  // A failure here returns before the widget is touched, so the strip gets no callback and no
  // effect.
  if (const gCStatus status = TakeLists(data->textListId, data->imageListId, list, images);
      status != 0) {
    return status;
  }
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusBadParameter;
  widget->SetEventMask(widget_event::kRightButton, 1);
  widget->SetRightDownCallback(OnRowRightPressed, this);
  auto* cutout = new CWidgetEffectCutout();
  if (cutout != nullptr) {
    cutout->SetRadius(2.0f);
    (void)cutout->SetOpacity(100, 0);
    (void)cutout->SetOffset(IPoint{2, 2}, 0);
    // The status alone does not settle who holds the cutout: it is deleted just when the widget
    // does not have it, since deleting one that was stored would leave the widget with a dangling
    // pointer.
    if (widget->SetEffect(cutout, 0, 0) != 0 && widget->GetEffect(0) != cutout) delete cutout;
  }
  currentSkin_ = CImage::Get(kCurrentSkinId, nullptr, nullptr);
  otherSkin_ = CImage::Get(kOtherSkinId, nullptr, nullptr);
  (void)BuildTabs(list, images);  // a strip left partly built still works
  return kStatusOk;
}

gCStatus CKV4TabControl::BuildTabs(CTextList* list, gCImageList* images) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusOk;
  if (!ListsFor(list, images)) return kStatusCreateFailed;
  const int32_t n = list->Count();
  // Too many entries count as success and leave the tabs built before in place.
  if (n > kMostEntries) return kStatusOk;
  // The tab widgets are reached through their buttons, so they have to go before the buttons are
  // deleted.
  for (CKV2Button* button : buttons_) {
    if (CWidget* tab = button->GetWidget()) (void)widget->DeleteChild(tab, 0);
  }
  DeleteButtons();
  // The widths and the n - 1 gaps of 3 add up to the strip's width plus 2, which from a start at
  // -1 lets the row run one pixel past either end. A width of 300 with 3 tabs leaves 296 to share
  // out.
  int64_t remaining = int64_t{widget->GetWidth()} + 5 - 3 * int64_t{n};
  int32_t x = -1;
  for (int32_t i = 0; i < n; ++i) {
    // Dividing what is left by the tabs left spreads the rounding, and the last tab takes the
    // rest: 296 over 3 tabs gives 99, 99 and 98.
    const int32_t w = i + 1 < n
                          ? RoundHalfAway(static_cast<float>(remaining) / static_cast<float>(n - i))
                          : static_cast<int32_t>(remaining);
    remaining -= w;
    CImWidget* tab = CImWidget::Create(iconMode_ != 0 ? kIconTabId : kTextTabId, nullptr, nullptr);
    if (tab == nullptr) return kStatusCreateFailed;
    if (widget->AddChild(tab, 0) != 0) {
      delete tab;
      return kStatusCreateFailed;
    }
    // The look in slot 2 starts at 0, which matches neither 1 nor 2 in SetValue, so the first
    // choice dresses the whole strip.
    tab->SetEventMask(widget_event::kLeftButton, 1);
    (void)tab->SetUserData(0, list->GetValue(i));  // indexes 0 to 2 are always valid
    (void)tab->SetUserData(1, static_cast<uint64_t>(i));
    (void)tab->SetUserData(2, 0);
    (void)tab->SetWidth(w, 0);
    (void)tab->SetX(x, 0);
    x = tab->GetContentBounds().right + 3;
    gCString text;
    list->GetEntryText(&text, i);
    if (iconMode_ != 0) {
      if (auto* icon = dynamic_cast<CImWidget*>(tab->FindChildById(kIconId))) {
        (void)icon->SetImageList(images);
        (void)icon->ShowFrame(i, 1, 0);  // an icon list shorter than the tabs shows none
      }
    } else if (auto* caption = dynamic_cast<CTxWidget*>(tab->FindChildById(kCaptionId))) {
      (void)caption->SetTextList(list);
      (void)caption->SetTextFromList(i, 1, 0);  // a failed render shows no caption
      if (ShrinkCaptionToFit(caption, tab->GetWidth() - 6)) PlaceShrunkEntryCaption(caption);
    }
    if (!AddEntryButton(tab, text)) return kStatusCreateFailed;
  }
  return kStatusOk;
}

void CKV4TabControl::SetValue(int32_t index, uint32_t redraw) {
  if (FindTab(index) == nullptr) return;
  value_ = index;
  for (CKV2Button* button : buttons_) {
    auto* tab = dynamic_cast<CImWidget*>(button->GetWidget());
    if (tab == nullptr) continue;
    const bool current = tab->GetUserData(1) == static_cast<uint64_t>(index);
    const uint64_t look = current ? 1 : 2;
    // Going from tab 1 to tab 2 restyles those two and skips the others.
    if (tab->GetUserData(2) == look) continue;
    (void)tab->SetUserData(2, look);
    DressTab(tab, current ? currentSkin_ : otherSkin_);
    if (current) {
      tab->BringToFront(0);
    } else {
      tab->SendToBack(0);
    }
    (void)tab->SetY(current ? 0 : -1, 0);
    if (tab->GetChildCount() > 0) tab->GetChild(0)->SetOpacity(current ? 250 : 120, 0);
    (void)tab->Refresh(0);
  }
  // The steps above pass 0 for redraw, so the strip is repainted once, with its finished look.
  if (redraw != 0 && GetWidget() != nullptr) GetWidget()->Update();
}

gCStatus CKV4TabControl::SetColour(const uint32_t* colour) {
  if (colour == nullptr) return kStatusOk;
  for (CKV2Button* button : buttons_) {
    const uint32_t copy = *colour;
    (void)button->SetColour(&copy);  // plain buttons take no tint
  }
  return kStatusOk;
}
