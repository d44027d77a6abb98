// Renaming a swatch in place: the edit field shown over the item's row, committed by Enter or a
// press outside it, abandoned by Escape.
#include "framework/shell/AppResources.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SwatchPaneIds.h"

namespace {

namespace swr = swatch_pane_ids;

constexpr uint32_t kRenameEnter = 13;
constexpr uint32_t kRenameEscape = 27;

}  // namespace

// Shows the edit over the swatch's row with its name selected. A hidden panel, the grid view, a
// negative id or an unknown swatch is quietly answered with kStatusOk; only a missing edit field
// is an error.
gCStatus CKV3SwatchPane::StartRename(int32_t id, bool scroll) {
  CKV3SwatchManager* manager = Manager();
  if (!IsShown() || !NamesShown() || id < 0 || manager == nullptr) return kStatusOk;
  CKV3SwatchInfo* record = manager->GetSwatchInfo(static_cast<uint32_t>(id));
  CKV2Control* item = FindSwatchItem(static_cast<uint32_t>(id));
  if (record == nullptr || item == nullptr || item->GetWidget() == nullptr) return kStatusOk;
  CWidget* edit = rename_ != nullptr ? rename_->GetWidget() : nullptr;
  CTxEdWidget* field = rename_ != nullptr ? rename_->Field() : nullptr;
  if (edit == nullptr || field == nullptr) return kStatusResourceNotFound;
  if (scroll) {
    // Scrolling has to come first, because it moves the row whose position is read below.
    const gCStatus scrolled = ScrollSwatchIntoView(id, item, 0);
    if (scrolled != kStatusOk) return scrolled;
  }
  // The row's top in the edit's parent, through holder, section, content and viewport.
  CWidget* row = item->GetWidget();
  IPoint top = row->GetPosition();
  for (CWidget* w = row->GetParent(); w != nullptr && w != edit->GetParent(); w = w->GetParent())
    w->LocalToParent(top);
  (void)edit->SetY(top.y + (row->GetHeight() - edit->GetHeight()) / 2, 0);
  edit->SetVisible(1, 0);
  gCString text = record->name;
  // The stored mark for an unnamed swatch is shown as readable text; FinishRenameIn turns that
  // text back into the mark.
  if (text == gCString(u"%%")) GetAppString(&text, swr::kUnnamedText, 0);
  (void)field->SetText(text, 1, 0);
  field->TakeFocus(1);
  (void)field->SelectAll(0);
  // Pushed only if the field does not hold the capture yet. StartRename can run again for an open
  // edit, and FinishRenameIn pops just once.
  if (CBackdrop::GetCaptureWidget() != field) (void)CBackdrop::PushEditCapture(field);
  (void)edit->SetUserData(0, static_cast<uint32_t>(id));
  if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

gCStatus CKV3SwatchPane::FinishRename(bool commit) { return FinishRenameIn(this, commit); }

// Closes the edit and, on commit, renames the swatch whose id StartRename left in the edit's user
// data. It works from the pane passed in and finds the edit by its control number, so the key and
// message callbacks can share it.
gCStatus CKV3SwatchPane::FinishRenameIn(CKV3ControlPane* pane, bool commit) {
  auto* rename = dynamic_cast<CKV3TextEdit*>(pane->FindControl(swr::kRenameEdit));
  CWidget* edit = rename != nullptr ? rename->GetWidget() : nullptr;
  CTxEdWidget* field = rename != nullptr ? rename->Field() : nullptr;
  if (edit == nullptr || field == nullptr) return kStatusResourceNotFound;
  // Popped only while the field is on top, so a capture taken by another widget is left in place.
  if (CBackdrop::GetCaptureWidget() == field) CBackdrop::PopCapture();
  if (auto* backdrop = dynamic_cast<CBackdrop*>(field->GetBackdrop())) backdrop->TakeFocus(0);
  edit->SetVisible(0, 0);
  const auto id = static_cast<int32_t>(static_cast<uint32_t>(edit->GetUserData(0)));
  gCStatus status = kStatusOk;
  CKV3SwatchManager* manager = GetUiDataManagers().GetSwatches();
  // A negative id, such as a stored 0xFFFFFFFF read back as -1, closes the edit without renaming.
  if (commit && manager != nullptr && id >= 0) {
    gCString text;
    (void)rename->GetText(text);
    gCString unnamed;
    GetAppString(&unnamed, swr::kUnnamedText, 0);
    // An empty field or the untouched placeholder keeps the swatch unnamed, so the text of the
    // current language is not saved as its name.
    if (text.IsEmpty() || text == unnamed) text = gCString(u"%%");
    status = manager->RenameSwatchInfo(static_cast<uint32_t>(id), text);
    // The change is announced only after the manager has accepted the name.
    if (status == kStatusOk)
      (void)pane->ForwardToUI(swr::kMsgChanged, reinterpret_cast<uint64_t>(pane),
                              static_cast<uint64_t>(id));
  }
  if (CWidget* root = pane->GetRootWidget()) root->Update();
  return status;
}

// Enter commits and Escape abandons, both marked as handled by the field. Every other key goes to
// the widget's own handling, so typing works as usual.
gCStatus CKV3SwatchPane::OnRenameKey(void* pane, CWidget* widget, CWidget*& handledBy,
                                     uint32_t key) {
  if (key == kRenameEnter || key == kRenameEscape) {
    handledBy = widget;
    return FinishRenameIn(static_cast<CKV3ControlPane*>(pane), key == kRenameEnter);
  }
  return widget->OnKeyDown(handledBy, key);
}

// A press outside with any of the three buttons commits, just as Enter does. The answer is 0 for
// every message, whether it was acted on or not.
uint32_t CKV3SwatchPane::OnRenameMessage(void* pane, CWidget*, uint32_t message, uint64_t,
                                         uint64_t) {
  if (message == pressed_outside::kLeft || message == pressed_outside::kMiddle ||
      message == pressed_outside::kRight)
    (void)FinishRenameIn(static_cast<CKV3ControlPane*>(pane), true);
  return 0;
}
