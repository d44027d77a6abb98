/*
 * Lays out a row of entry buttons from a text list, with icons or captions, and marks the chosen
 * one. Attach fetches the lists and finds the row, then skins it and fills it with entries; until
 * the row is found, the build and colour methods have nothing to work on. SetValue presses one
 * button and moves the row's front effect, the tint, over that entry, while SetColour recolours
 * the same effect.
 */
#include "ui/controls/CKV3TypeControl.h"

#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidgetEffectBase.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/EntryRow.h"

CKV3TypeControl::CKV3TypeControl() : CKV3EntryRowControl(ControlKind::kTypeControl) {}

gCStatus CKV3TypeControl::Attach(uint32_t) { return kStatusBadParameter; }

gCStatus CKV3TypeControl::Attach(const CKV3TypeControlData* data) {
  if (data == nullptr) return kStatusBadParameter;
  CTextList* list = nullptr;
  gCImageList* images = nullptr;
  if (const gCStatus status = TakeLists(data->textListId, data->imageListId, list, images);
      status != 0) {
    return status;
  }
  CWidget* widget = GetWidget();
  row_ = widget != nullptr ? dynamic_cast<CImWidget*>(widget->FindChildById(kRowId)) : nullptr;
  if (row_ == nullptr) return kStatusCreateFailed;
  row_->SetEventMask(widget_event::kRightButton, 1);
  row_->SetRightDownCallback(OnRowRightPressed, this);
  if (auto* label = dynamic_cast<CTxWidget*>(widget->FindChildById(kLabelId))) {
    gCString text;
    GetAppString(&text, GetControlId(), 0);
    // A missing text blanks the label completely, while a text that is merely empty still gets its
    // colon.
    if (IsMissingText(text.Text())) {
      text = gCString();
    } else if (text.IsEmpty() || text.CharAt(text.GetLength() - 1) != u':') {
      text = text.Concat(gCString(u":"));
    }
    (void)label->SetText(text, 1, 0);  // a failed render shows no label
  }
  (void)BuildImages(0);              // without the skin the row keeps its resource's image
  (void)BuildEntries(list, images);  // a row left partly built still works
  return kStatusOk;
}

gCStatus CKV3TypeControl::BuildEntries(CTextList* list, gCImageList* images) {
  if (row_ == nullptr) return kStatusOk;
  if (!ListsFor(list, images)) return kStatusCreateFailed;
  const int32_t n = list->Count();
  // Too long a list is turned away before anything is deleted, so the existing row survives. An
  // empty list goes on and leaves the row without entries.
  if (n > kMostEntries) return kStatusOk;
  // The buttons go before the entry widgets they are attached to, so that none is left holding a
  // deleted widget.
  DeleteButtons();
  if (const gCStatus status = row_->DeleteAllChildren(0); status != 0) return status;
  // One pixel for each of the n - 1 separators is set aside before the width is shared out.
  int64_t remaining = int64_t{row_->GetWidth()} - (n - 1);
  int32_t x = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Dividing what is left by the entries still to come spreads the rounding, so the widths add
    // up exactly. A row of 100 with 3 entries has 98 to share: 98 / 3 gives 33, 65 / 2 gives 33,
    // and the last takes 32.
    const int32_t w = RoundHalfAway(static_cast<float>(remaining) / static_cast<float>(n - i));
    remaining -= w;
    CWidget* entry =
        CWidget::Create(iconMode_ != 0 ? kIconEntryId : kTextEntryId, nullptr, nullptr);
    if (entry == nullptr) return kStatusCreateFailed;
    // The row takes ownership only when AddChild succeeds; otherwise the entry must be deleted
    // here. Entries placed earlier stay in the row.
    if (row_->AddChild(entry, 0) != 0) {
      delete entry;
      return kStatusCreateFailed;
    }
    // The row and the control take the entry's presses on to it.
    entry->SetEventMask(widget_event::kLeftButton, 1);
    (void)entry->SetUserData(0, list->GetValue(i));  // indexes 0 and 1 are always valid
    (void)entry->SetUserData(1, static_cast<uint64_t>(i));
    (void)entry->SetWidth(w, 0);
    (void)entry->SetX(x, 0);
    // The next x comes from the entry's actual bounds, and a separator then adds its own width. If
    // a separator can't be made, the next entry simply starts at this edge.
    x = entry->GetContentBounds().right;
    if (i + 1 < n) {
      if (CCoWidget* separator = CCoWidget::Create(kSeparatorId, nullptr, nullptr)) {
        if (row_->AddChild(separator, 0) != 0) {
          delete separator;
        } else {
          (void)separator->SetX(x, 0);
          x += separator->GetWidth();
        }
      }
    }
    // The text is fetched in icon mode too, because the entry's button receives it in both modes.
    gCString text;
    list->GetEntryText(&text, i);
    if (iconMode_ != 0) {
      if (auto* icon = dynamic_cast<CImWidget*>(entry->FindChildById(kIconId))) {
        (void)icon->SetImageList(images);
        (void)icon->ShowFrame(i, 1, 0);  // an icon list shorter than the entries shows none
      }
    } else if (auto* caption = dynamic_cast<CTxWidget*>(entry->FindChildById(kCaptionId))) {
      (void)caption->SetTextList(list);
      (void)caption->SetTextFromList(i, 1, 0);  // a failed render shows no caption
      // The caption may use the entry's width less 6 pixels, so an entry of 33 leaves it 27. Only
      // a caption that had to shrink is placed again.
      if (ShrinkCaptionToFit(caption, entry->GetWidth() - 6)) PlaceShrunkEntryCaption(caption);
    }
    if (!AddEntryButton(entry, text)) return kStatusCreateFailed;
  }
  return kStatusOk;
}

void CKV3TypeControl::SetValue(int32_t index, uint32_t redraw) {
  CKV2Button* chosen = FindEntryButton(index);
  // Looking up the button first means that a bad index leaves the value, the buttons and the tint
  // untouched.
  if (chosen == nullptr) return;
  value_ = index;
  // Clearing every other button keeps a single entry pressed, whichever was chosen before.
  for (CKV2Button* button : buttons_) {
    if (button == chosen) {
      (void)button->SetPressed(1, 1, 0);
    } else {
      (void)button->ClearPressed();
    }
  }
  CWidget* widget = GetWidget();
  // Icons carry no text, so in this mode a separate label names the chosen entry.
  if (iconMode_ != 0 && widget != nullptr) {
    if (auto* name = dynamic_cast<CTxWidget*>(widget->FindChildById(kNameLabelId))) {
      gCString text;
      // User data 0 is the list value stored by BuildEntries, used here as the id of the name's
      // string.
      GetAppString(&text, static_cast<uint32_t>(chosen->GetWidget()->GetUserData(0)), 0);
      if (IsMissingText(text.Text())) text = gCString();
      (void)name->SetText(text, 1, 0);  // a failed render shows no name
    }
  }
  // The tint is drawn over the chosen entry only: the row is excluded but for its bounds.
  if (CWidgetEffectBase* tint = row_ != nullptr ? row_->GetEffectFront(0) : nullptr) {
    (void)tint->ExcludeRect(IRect{0, 0, row_->GetWidth(), row_->GetHeight()}, 0);
    (void)tint->IncludeRect(chosen->GetWidget()->GetContentBounds(), 0);
  }
  // The steps above pass 0 for redraw, so this one update shows the whole change together.
  if (redraw != 0 && widget != nullptr) widget->Update();
}

gCStatus CKV3TypeControl::BuildImages(uint32_t redraw) {
  CImage* skin = CImage::Get(kRowSkinId, nullptr, nullptr);
  if (skin == nullptr) return kStatusCreateFailed;
  if (row_ == nullptr) return kStatusOk;
  // The resampling writes into the row's own image, so the image is decompressed before it and
  // compressed again afterwards.
  if (row_->GetImage() != nullptr) {
    (void)row_->DecompressImage();                                // a plain image stays as it is
    (void)ResampleImageNineSlice(row_->GetImage(), skin, false);  // failed: unchanged
    (void)row_->CompressImage();
  }
  // This hides the tint across the whole row. SetValue uncovers it again over the chosen entry.
  if (CWidgetEffectBase* tint = row_->GetEffectFront(0))
    (void)tint->ExcludeRect(IRect{0, 0, row_->GetWidth(), row_->GetHeight()}, 0);
  return row_->Refresh(redraw);
}

gCStatus CKV3TypeControl::SetColour(const uint32_t* colour) {
  auto* gradient =
      row_ != nullptr ? dynamic_cast<CWidgetEffectGradient*>(row_->GetEffectFront(0)) : nullptr;
  if (gradient == nullptr || colour == nullptr) return kStatusOk;
  const uint32_t c = *colour;
  // Mind the order: lightness comes before saturation in the call below.
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(c >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(c >> 8 & 0xFFu) / 255.0f, static_cast<float>(c & 0xFFu) / 255.0f, h,
           l, s);
  // Colours that are too dull or too dark are replaced by a light grey with its own blend mode.
  // 0xFF808080 has saturation 0 and 0xFF200000 a lightness of about 0.06, so both turn grey;
  // 0xFFFF0000, with saturation 1 and lightness 0.5, is kept.
  const bool grey = s < 0.2f || l < 0.2f;
  // Both stops get the same colour, which makes the gradient a flat tint.
  gradient->Gradient().SetStopColour(0, grey ? 0xFFD0D0D0u : c);
  gradient->Gradient().SetStopColour(1, grey ? 0xFFD0D0D0u : c);
  gradient->SetBlendMode(grey ? 5 : 27);
  // The stops were changed directly on the gradient, so the widget that owns the effect is told
  // about it here.
  if (CWidget* owner = gradient->GetOwner()) (void)owner->OnEffectChanged(gradient, 0);
  return kStatusOk;
}
