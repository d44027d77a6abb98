/*
 * Shows a sticker sheet's name on a push button and opens a menu of sheets when the button is
 * pressed. A press runs from OnLeftDown to ShowSheetMenu; the pick comes back as a popup command,
 * which OnPopupCommand turns into a library index, shows by name and reports to the owner. A value
 * message travels the other way and changes only the text shown. No sheet or manager is remembered
 * between calls: the engine is asked again each time, so every path has to cope with a null
 * answer.
 */
#include "ui/controls/CKV3StickerSheetListControl.h"

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CLifeAnchor.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace {

// OnPopupCommand takes this off both halves of a menu pick: a = 100 with b = 103 asks the
// collection for GetItem(0, 3).
constexpr uint32_t kMenuValueBase = 100;

// A sheet's name, or its file title when it has none.
gCString SheetName(const CStickerSheet& sheet) {
  return sheet.GetName().IsEmpty() ? sheet.GetFileTitle() : sheet.GetName();
}

}  // namespace

CKV3StickerSheetListControl::CKV3StickerSheetListControl()
    : CKV3PushButton(ControlKind::kStickerSheetList) {}

// The engine writes its answer through the pointer passed in b. The local starts as null, so a
// message nobody answers also yields null.
CStickerManager* CKV3StickerSheetListControl::Manager() {
  CStickerManager* manager = nullptr;
  (void)ForwardToEngineNoFlag(kAskSheets, 0, reinterpret_cast<uintptr_t>(&manager));
  return manager;
}

gCStatus CKV3StickerSheetListControl::Attach(uint32_t resourceId) {
  const gCStatus status = CKV3PushButton::Attach(resourceId);
  if (status != kStatusOk) return status;
  CWidget* widget = GetWidget();
  // Set after the base's Attach, so this callback stands whatever the base installed.
  widget->SetLeftDownCallback(OnLeftDown, this);
  auto* caption = dynamic_cast<CTxWidget*>(widget->FindChildById(kCaptionId));
  if (caption == nullptr) return kStatusCreateFailed;
  gCString label;
  GetAppString(&label, kLabelText, 0);
  // A text starting with "%%" counts as missing, and the caption then keeps the text it already
  // has.
  const bool missing = label.GetLength() >= 2 && label.CharAt(0) == u'%' && label.CharAt(1) == u'%';
  // Only a label without a final colon is written: "Sheet" becomes "Sheet:", and an empty label
  // becomes ":". One that already ends in a colon leaves the caption's own text in place.
  if (!missing && (label.IsEmpty() || label.CharAt(label.GetLength() - 1) != u':')) {
    (void)caption->SetText(label.Concat(gCString(u":")), 1, 0);
  }
  caption->GetLayout()->centreX = 0;
  (void)caption->SetX(5, 0);
  // The name is placed from the caption's bounds, so the caption's text and x must be settled
  // first. A right edge at 60 puts the name at 64.
  if (CWidget* name = widget->FindChildById(kSheetNameId)) {
    (void)name->SetX(caption->GetContentBounds().right + 4, 0);
  }
  return kStatusOk;
}

gCStatus CKV3StickerSheetListControl::OnLeftDown(void* context, CWidget* widget,
                                                 CWidget*& handledBy, IPoint point) {
  auto* self = static_cast<CKV3StickerSheetListControl*>(context);
  handledBy = widget;
  if (self->IsCaptured()) return kStatusOk;
  (void)GetUiHost()->HideToolTip();
  // The tick may run code that destroys this control. The token is tested before self is touched
  // again.
  const CLifeToken alive(&self->Life());
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  if (!alive.Alive()) return kStatusOk;
  // The owner may take the press over by answering 2; a release away from the control opens
  // nothing.
  if (self->HoldPress(control_msg::kPress, point) != ButtonPressResult::kClick) return kStatusOk;
  self->ShowSheetMenu();
  return kStatusOk;
}

void CKV3StickerSheetListControl::ShowSheetMenu() {
  CStickerManager* manager = Manager();
  CKV3ResourceCollection* collection = manager != nullptr ? manager->GetSheetCollection() : nullptr;
  if (collection == nullptr) return;
  CTextList* list = CTextList::Get(kMenuList, nullptr, nullptr, nullptr);
  if (list == nullptr) return;
  // Listed afresh at every opening: sheets added or removed elsewhere show at once.
  (void)list->Clear();
  (void)collection->BuildMenu(list);
  // Naming this control as the owner is what brings the choice back to HandleControlMessage as a
  // popup command.
  ControlMenuRequest request;
  request.list = list;
  request.menuId = 0xFFFFFFFFu;
  request.owner = this;
  (void)GetControlMenuShower()->ShowMenu(request);
}

int64_t CKV3StickerSheetListControl::OnPopupCommand(uint64_t a, uint64_t b) {
  CStickerManager* manager = Manager();
  CKV3ResourceCollection* collection = manager != nullptr ? manager->GetSheetCollection() : nullptr;
  if (collection == nullptr) return 0;
  gCString unknown;
  GetAppString(&unknown, kUnknownSheet, 0);
  // The lower bounds are tested before subtracting because the values are unsigned: 99 - 100 would
  // wrap to a huge number. The upper bound on b keeps the cast to int32_t from overflowing.
  const gCFRef* item = a >= kMenuValueBase && b >= kMenuValueBase && b - kMenuValueBase <= INT32_MAX
                           ? collection->GetItem(static_cast<uint32_t>(a - kMenuValueBase),
                                                 static_cast<int32_t>(b - kMenuValueBase))
                           : nullptr;
  if (item == nullptr) {
    ReportError(kStatusBadParameter, unknown);
    return 0;
  }
  // The manager keeps library sheets by their files' paths; the list's index is the library's.
  CStickerSheet* sheet = manager->FindSheetByFileName(*item);
  const int32_t index = manager->IndexOfLibrarySheet(sheet);
  // A file that is no library sheet is reported, and both the shown name and the owner's value
  // stay as they were.
  if (sheet == nullptr || index < 0) {
    ReportError(kStatusBadParameter, unknown);
    return 0;
  }
  (void)SetSheetText(0, 1, SheetName(*sheet));
  // The owner gets a pointer to this local, so it must read the float during the call. Library
  // index 3 arrives as 3.0f.
  float value = static_cast<float>(index);
  (void)Notify(control_msg::kValueChanged, reinterpret_cast<uintptr_t>(&value));
  return 0;
}

// A non-empty name wins over the index, which is why OnPopupCommand can pass 0 for it. An index
// that yields no sheet leaves the old text standing.
gCStatus CKV3StickerSheetListControl::SetSheetText(int32_t index, uint32_t redraw,
                                                   const gCString& name) {
  CWidget* widget = GetWidget();
  auto* text =
      widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(kSheetNameId)) : nullptr;
  CStickerManager* manager = Manager();
  if (text == nullptr || manager == nullptr) return kStatusOk;
  if (!name.IsEmpty()) {
    (void)text->SetText(name, 1, 0);
  } else if (index != -1) {
    if (CStickerSheet* sheet = manager->LibrarySheets().GetAtChecked(index))
      (void)text->SetText(SheetName(*sheet), 1, 0);
  } else {
    // With no current sheet the pointer stays null and the shown name is cleared.
    CStickerSheet* current = nullptr;
    (void)ForwardToEngineNoFlag(kAskCurrentSheet, 0, reinterpret_cast<uintptr_t>(&current));
    (void)text->SetText(current != nullptr ? SheetName(*current) : gCString(), 1, 0);
  }
  if (redraw != 0) widget->Update();
  return kStatusOk;
}

int64_t CKV3StickerSheetListControl::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b,
                                                          int32_t flag) {
  if (id == control_msg::kValue) {
    // Setting a value needs both a nonzero flag and a pointer to a float. 2.0f shows sheet 2, and
    // -1.0f shows the engine's current sheet. The owner is not notified, so its own setting does
    // not echo back.
    if (flag != 0 && b != 0) {
      (void)SetSheetText(RoundToInt32(static_cast<double>(*reinterpret_cast<const float*>(b))), 0,
                         gCString());
    }
    return 0;
  }
  if (id == control_msg::kPopupCommand) {
    (void)OnPopupCommand(a, b);
    // The answer is 2 even when the pick was refused, since OnPopupCommand's result is dropped.
    return 2;
  }
  return 0;
}
