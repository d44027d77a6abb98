/*
 * Runs a row of buttons, one per list entry, and turns clicks and menu answers into a chosen index
 * that is then reported. Buttons are matched by the index in user value 1 of their widgets, not by
 * their place in buttons_. Both ways of choosing go through the virtual SetValue and read value_
 * back afterwards, so an index it refuses is not taken as chosen. The row owns its buttons, but
 * not the widgets or lists through any code here.
 */
#include "ui/controls/EntryRow.h"

#include "framework/core/PointRect.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlRightMenu.h"

void PlaceShrunkEntryCaption(CTxWidget* caption) {
  const int32_t size = RoundHalfAway(caption->GetPointSize());
  // -1 stands for "leave y alone": 9.6 points rounds to 10 and gives y 8, while 8 or 14 points
  // moves nothing.
  const int32_t y = size <= 8 ? -1 : size <= 10 ? 8 : size <= 12 ? 7 : size == 13 ? 6 : -1;
  if (y >= 0) (void)caption->SetY(y, 0);  // placing a label cannot fail
}

CKV3EntryRowControl::~CKV3EntryRowControl() { DeleteButtons(); }

void CKV3EntryRowControl::DeleteButtons() {
  // The array is emptied after the deletes so that a later call, such as the destructor's, finds
  // no dangling pointers.
  for (CKV2Button* button : buttons_) delete button;
  (void)buttons_.RemoveAll();
}

gCStatus CKV3EntryRowControl::TakeLists(uint32_t textListId, uint32_t imageListId, CTextList*& list,
                                        gCImageList*& images) {
  textListId_ = textListId;
  list = CTextList::Get(textListId_, nullptr, nullptr, nullptr);
  if (list == nullptr) return kStatusCreateFailed;
  imageListId_ = imageListId;
  images = nullptr;
  if (imageListId_ == kNoList) {
    iconMode_ = 0;
  } else {
    images = gCImageList::GetFromRes(imageListId_, nullptr, nullptr);
    // imageListId_ keeps the failed id, but with icon mode off ListsFor no longer asks for it.
    if (images == nullptr) iconMode_ = 0;  // texts instead
  }
  return kStatusOk;
}

bool CKV3EntryRowControl::ListsFor(CTextList*& list, gCImageList*& images) const {
  // Only a list the caller passes as null is fetched; one already in hand is kept.
  if (list == nullptr) list = CTextList::Get(textListId_, nullptr, nullptr, nullptr);
  if (iconMode_ != 0 && images == nullptr)
    images = gCImageList::GetFromRes(imageListId_, nullptr, nullptr);
  return list != nullptr && (iconMode_ == 0 || images != nullptr);
}

bool CKV3EntryRowControl::AddEntryButton(CWidget* entry, const gCString& text) {
  auto* button = new CKV2Button();
  if (button == nullptr) return false;
  if (iconMode_ != 0) button->SetLabel(text);
  button->SetWidget(entry);
  button->SetOwner(this);
  button->SetControlId(entry->GetId());
  // A button that fails to attach never enters buttons_, so deleting it here cannot leave a stale
  // entry.
  if (button->Attach(0) != 0 || buttons_.Add(button) != 0) {
    delete button;
    return false;
  }
  return true;
}

CKV2Button* CKV3EntryRowControl::FindEntryButton(int32_t index) const {
  // value_ is -1 before a choice, and the cast below would turn that into a huge unsigned index.
  if (index < 0) return nullptr;
  for (CKV2Button* button : buttons_) {
    CWidget* w = button->GetWidget();
    if (w != nullptr && w->GetUserData(1) == static_cast<uint64_t>(index)) return button;
  }
  return nullptr;
}

int64_t CKV3EntryRowControl::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b,
                                                  int32_t flag) {
  switch (id) {
    case control_msg::kClick:
      for (CKV2Button* button : buttons_) {
        // The sender's address is that of its gCCmdTarget base, which may differ from the
        // CKV2Button address, hence the cast before comparing.
        if (reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(button)) != a) continue;
        if (button->GetWidget() == nullptr) return 0;
        SetValue(static_cast<int32_t>(button->GetWidget()->GetUserData(1)), 1);
        // The message carries a pointer to this local, valid only until Notify returns.
        float index = static_cast<float>(value_);
        (void)Notify(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(&index));
        return 0;
      }
      return 0;
    case control_msg::kValue:
      if (b == 0) return 0;
      // A read gets the chosen index, as every other control answers one.
      if (flag == 0) {
        *reinterpret_cast<float*>(b) = static_cast<float>(value_);
      } else {
        // A value set by message is rounded, 1.5 to 2, and not reported from here.
        SetValue(RoundHalfAway(*reinterpret_cast<const float*>(b)), 0);
      }
      return 0;
    case control_msg::kPopupCommand:
      OnMenuChoice(a, b);
      return 2;
    default:
      return 0;
  }
}

void CKV3EntryRowControl::OnMenuChoice(uint64_t menuId, uint64_t value) {
  CTextList* list = CTextList::Get(textListId_, nullptr, nullptr, nullptr);
  if (list == nullptr || menuId != textListId_) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    // The answer is an entry's value, not its index: with values 5, 7, 7 an answer of 7 chooses
    // index 1.
    if (list->GetValue(i) != value) continue;
    SetValue(i, 0);
    if (value_ != i) return;  // a row left without entries chooses nothing
    float index = static_cast<float>(i);
    (void)Notify(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(&index));
    return;
  }
}

gCStatus CKV3EntryRowControl::OnRowRightPressed(void* context, CWidget* widget, CWidget*& handledBy,
                                                IPoint) {
  auto* self = static_cast<CKV3EntryRowControl*>(context);
  handledBy = widget;
  (void)RunRowRightPress(self, widget, self->textListId_, self->value_);
  return kStatusOk;
}
