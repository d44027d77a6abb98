/*
 * Shows a label with the chosen entry of a shared text list and opens that list as a menu when
 * clicked. Attach ties the list to the caption and hooks the widget; the selection is kept as an
 * index in the caption's user data 0, not in a member. A click opens the menu, its answer comes
 * back through HandleControlMessage to OnPopupCommand, and that selects the entry and tells the
 * owner. Selecting through the value message or SelectByText tells nobody. The highlight's opacity
 * follows the widget's time step, which the heartbeat moves and SetPressed and ResetState set
 * outright.
 */
#include "ui/controls/CKV3PopupListControl.h"

#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"

namespace {

// User data is 64 bits wide, and the mark for no selection is the 32-bit all-ones value held in
// it, so it must be compared as this constant and not as a 64-bit -1.
constexpr uint64_t kNoIndex = 0xFFFFFFFFu;

// Folds only A to Z; accented and other letters have to match exactly.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualFolded(const gCString& a, const gCString& b) {
  // Equal lengths are settled first, so the loop may use one index for both strings.
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (Fold(a.CharAt(i)) != Fold(b.CharAt(i))) return false;
  return true;
}

// A fitted caption's line by its final size; other sizes stay where they are.
void PlaceBySize(CTxWidget* caption) {
  int32_t y = -1;
  // Smaller text is placed lower to stay level with the full-size line: 14 points go to y 3, while
  // 10.6 rounds to 11 and goes to y 5.
  switch (RoundHalfAway(caption->GetPointSize())) {
    case 9:
    case 10:
      y = 6;
      break;
    case 11:
      y = 5;
      break;
    case 12:
      y = 4;
      break;
    case 13:
    case 14:
      y = 3;
      break;
    default:
      return;
  }
  (void)caption->SetY(y, 0);  // placing a label cannot fail
}

}  // namespace

CKV3PopupListControl::CKV3PopupListControl() : CKV3Control(ControlKind::kPopupList) {}

CTxWidget* CKV3PopupListControl::Caption() const {
  CWidget* widget = GetWidget();
  return widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(kCaptionId)) : nullptr;
}

CWidgetEffectBase* CKV3PopupListControl::Highlight() const {
  // The highlight is whatever effect stands first in front of the widget. It may be null, and the
  // control then works without a hover look.
  return GetWidget() != nullptr ? GetWidget()->GetEffectFront(0) : nullptr;
}

CTextList* CKV3PopupListControl::GetList() const {
  CTxWidget* caption = Caption();
  return caption != nullptr ? caption->GetTextList() : nullptr;
}

int32_t CKV3PopupListControl::GetSelectedIndex() const {
  CTxWidget* caption = Caption();
  if (caption == nullptr) return -1;
  const uint64_t index = caption->GetUserData(0);
  return index == kNoIndex ? -1 : static_cast<int32_t>(index);
}

gCStatus CKV3PopupListControl::Attach(uint32_t listId) {
  CWidget* widget = GetWidget();
  listId_ = listId;
  CTextList* list = CTextList::Get(listId, nullptr, nullptr, nullptr);
  // Fails before any callback is set, so the widget holds no pointer to a control that its owner
  // is about to delete.
  if (list == nullptr || widget == nullptr) return kStatusCreateFailed;
  widget->SetLeftDownCallback(OnLeftDown, this);
  if (CWidgetEffectBase* highlight = Highlight()) {
    (void)highlight->SetOpacity(0, 0);  // an opacity change only marks
    // The heartbeat is hooked only when there is both a highlight and an animation to drive it.
    if (MakeTimeStep(0.0f)) widget->SetHeartbeatCallback(OnHeartbeat, this);
  }
  if (CTxWidget* caption = Caption()) {
    gCString text;
    GetAppString(&text, GetControlId(), 0);
    if (IsMissingText(text.Text())) {
      label_ = gCString();
    } else {
      label_ = text;
      // "Style" becomes "Style:", while "Style:" is kept. The empty test comes first because the
      // index of the last character would be -1.
      if (label_.IsEmpty() || label_.CharAt(label_.GetLength() - 1) != u':')
        label_ = label_.Concat(gCString(u":"));
    }
    (void)caption->SetUserData(0, kNoIndex);  // nothing selected yet
    (void)caption->SetTextList(list);         // a pooled list is never null here
    if (const int32_t offset = CaptionLanguageOffset())
      (void)caption->SetY(caption->GetPosition().y + offset, 0);
  }
  (void)BuildImages(0);  // without the skin the widget keeps its resource's image
  return kStatusOk;
}

gCStatus CKV3PopupListControl::BuildImages(uint32_t redraw) {
  CImage* skin = CImage::Get(kSkinId, nullptr, nullptr);
  if (skin == nullptr) return kStatusCreateFailed;
  auto* widget = dynamic_cast<CImWidget*>(GetWidget());
  // A widget without an image has nothing to skin and counts as success. Otherwise the image is
  // decompressed before the skin is drawn into it and compressed again afterwards, so these steps
  // must keep their order.
  if (widget == nullptr || widget->GetImage() == nullptr) return kStatusOk;
  (void)widget->DecompressImage();  // a plain image stays as it is
  (void)ResampleImageThreeSlice(widget->GetImage(), skin, true, false);  // failed: unchanged
  (void)widget->CompressImage();
  return widget->Refresh(redraw);
}

gCStatus CKV3PopupListControl::SelectIndex(int32_t index) {
  CWidget* widget = GetWidget();
  CTxWidget* caption = Caption();
  CTextList* list = GetList();
  // An index out of range, such as the -1 that stands for no selection, is ignored with success:
  // the old caption and selection stay.
  if (widget == nullptr || caption == nullptr || listId_ == 0 || list == nullptr || index < 0 ||
      index >= list->Count()) {
    return kStatusOk;
  }
  gCString entry;
  list->GetEntryText(&entry, index);
  // With the label "Style:" and the entry "Bold" the caption reads "Style: Bold".
  const gCString text = label_.Concat(gCString(u" ")).Concat(entry);
  (void)caption->SetPointSize(14.0f, 0, 0);  // a failed render shows no caption; the size stands
  (void)caption->SetY(3, 0);
  (void)caption->SetText(text, 1, 0);
  // Size and line were just put back to 14 points and y 3, so a short entry chosen after a long
  // one regains the full size. 34 of the widget's width stay free of text: a width of 200 leaves
  // 166 for the caption.
  if (ShrinkCaptionToFit(caption, widget->GetWidth() - 34)) PlaceBySize(caption);
  (void)caption->SetUserData(0, static_cast<uint64_t>(index));
  return kStatusOk;
}

gCStatus CKV3PopupListControl::SelectByText(const gCString& text, const CTextList* list) {
  if (list == nullptr) return kStatusOk;
  for (int32_t i = 0; i < list->Count(); ++i) {
    gCString entry;
    list->GetEntryText(&entry, i);
    // The first match wins. Its index is applied to the control's own list, so the list passed in
    // must have the same order. Without a match the selection stays.
    if (EqualFolded(entry, text)) return SelectIndex(i);
  }
  return kStatusOk;
}

gCStatus CKV3PopupListControl::OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                          IPoint) {
  auto* self = static_cast<CKV3PopupListControl*>(context);
  handledBy = widget;
  // The press is already marked as handled, so it goes no further even when there is no list to
  // open.
  if (self->listId_ == 0) return kStatusOk;
  HeldPress press;
  press.widget = widget;
  press.owner = &self->Life();
  // Ticks run while the press is held and the control may be deleted in them; only kReleased
  // allows self to be used again.
  if (RunHeldPress(press) != HeldPressEnd::kReleased) return kStatusOk;
  CTextList* list = self->GetList();
  // Letting go outside the widget cancels the click. The list is fetched after the wait, not
  // before it, so that it is the current one.
  if (!self->IsHovered() || list == nullptr) return kStatusOk;
  ControlMenuRequest request;
  request.list = list;
  request.menuId = self->listId_;
  const int32_t selected = self->GetSelectedIndex();
  // The menu marks entries by value, not by index, so the selected index is translated first.
  request.checkedValue = selected >= 0 ? list->GetValue(selected) : 0xFFFFFFFFu;
  request.owner = self;
  (void)GetControlMenuShower()->ShowMenu(request);  // a menu that cannot open shows nothing
  return kStatusOk;
}

void CKV3PopupListControl::OnPopupCommand(uint64_t menuId, uint64_t value) {
  CTextList* list = CTextList::Get(listId_, nullptr, nullptr, nullptr);
  if (list == nullptr || menuId != listId_) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    // The menu answers with an entry's value, which is turned back into an index here; of entries
    // with equal values the first is taken.
    if (list->GetValue(i) != value) continue;
    (void)SelectIndex(i);
    // The owner receives the index as a float, not the value: with values 10, 20 and 30, choosing
    // 20 reports 1.0. The method returns right after that, since the owner may have deleted the
    // control.
    float index = static_cast<float>(i);
    (void)Notify(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(&index));
    return;
  }
}

int64_t CKV3PopupListControl::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b,
                                                   int32_t flag) {
  // CKV3Control::HandleMessage has already refused values that are not finite, so rounding is well
  // defined here. A read with nothing selected gives -1.
  if (id == control_msg::kValue && b != 0 && Caption() != nullptr) {
    auto* value = reinterpret_cast<float*>(b);
    if (flag != 0) {
      (void)SelectIndex(RoundHalfAway(*value));
    } else {
      *value = static_cast<float>(GetSelectedIndex());
    }
    return 0;
  }
  if (id == control_msg::kPopupCommand) {
    OnPopupCommand(a, b);
    return 2;
  }
  return 0;
}

gCStatus CKV3PopupListControl::OnHeartbeat(void* context, CWidget* widget) {
  auto* self = static_cast<CKV3PopupListControl*>(context);
  CTimeStep* step = self->TimeStep();
  CWidgetEffectBase* highlight = self->Highlight();
  if (step == nullptr || highlight == nullptr) return kStatusOk;
  // In a fixed look the pointer is ignored; the step's value is only carried over to the
  // highlight.
  if (self->GetState() != 0) {
    const int32_t v = RoundHalfAway(step->IsRunning() != 0 ? step->Update() : step->GetCurrent());
    const uint32_t opacity = static_cast<uint32_t>(v < 0 ? 0 : v);
    if (opacity != highlight->GetOpacity()) (void)highlight->SetOpacity(opacity, 0);
    return kStatusOk;
  }
  const bool hovered = self->IsHovered();
  // Hovering goes to 180, short of the 255 of the pressed look. The target is compared so that the
  // animation starts once per change instead of on every heartbeat.
  if (hovered && step->GetTarget() != 180.0f) step->AnimateTo(180.0f);
  if (!hovered && step->GetTarget() != 0.0f) step->AnimateTo(0.0f);
  const int32_t v = RoundHalfAway(step->IsRunning() != 0 ? step->Update() : step->GetCurrent());
  const uint32_t opacity = static_cast<uint32_t>(v < 0 ? 0 : v);
  // The opacity is set only when its whole number changes, so a highlight at rest causes no
  // redraw.
  if (opacity != highlight->GetOpacity()) (void)highlight->SetOpacity(opacity, 1);
  (void)widget;
  return kStatusOk;
}

gCStatus CKV3PopupListControl::SetPressed(uint32_t pressed, uint32_t apply, uint32_t redraw) {
  CTimeStep* step = TimeStep();
  if (step == nullptr) return kStatusOk;
  SetState(pressed != 0 ? 1 : 2);
  // The step is set even when apply is 0; the next heartbeat then brings the highlight to this
  // value. Left at its old value, the step would undo an applied look.
  step->SetNow(pressed != 0 ? 255.0f : 0.0f);
  if (apply != 0) {
    if (CWidgetEffectBase* highlight = Highlight())
      (void)highlight->SetOpacity(pressed != 0 ? 255 : 0, redraw);
  }
  return kStatusOk;
}

gCStatus CKV3PopupListControl::ResetState() {
  CTimeStep* step = TimeStep();
  if (step == nullptr) return kStatusOk;
  // Back to tracking from opacity 0: if the pointer is still over the widget, the next heartbeat
  // starts towards 180 again.
  SetState(0);
  step->SetNow(0.0f);
  if (CWidgetEffectBase* highlight = Highlight()) (void)highlight->SetOpacity(0, 0);
  return kStatusOk;
}

gCStatus CKV3PopupListControl::SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) {
  return CKV3PushButton::SetEnabledDimmed(*this, enabled, apply, redraw);
}

gCStatus CKV3PopupListControl::SetColour(const uint32_t* colour) {
  auto* gradient = dynamic_cast<CWidgetEffectGradient*>(Highlight());
  if (gradient == nullptr || colour == nullptr) return kStatusOk;
  // Both stops get the same colour, which makes the highlight a plain tint between them.
  gradient->Gradient().SetStopColour(0, *colour);
  gradient->Gradient().SetStopColour(1, *colour);
  // The stops were changed directly on the gradient, so its widget has to be told that the effect
  // is different now.
  if (CWidget* owner = gradient->GetOwner()) (void)owner->OnEffectChanged(gradient, 0);
  return kStatusOk;
}
