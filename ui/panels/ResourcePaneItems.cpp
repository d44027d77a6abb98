/*
 * Carries out the item actions of the library browser: the menu on a cell, and deleting, renaming
 * or locating the file behind it. A menu or dialog carries the item's index as custom data, and
 * the answer is resolved again through ItemAt. DeleteItem and RenameItem can thus take two passes,
 * one to ask and one, with their flag set, to act. After a change the recent list is brought into
 * line, the kind's hook is told and the shown view is selected again. When the collection does not
 * make the change, the user is offered the item's folder.
 */
#include <new>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/ResourcePane.h"

namespace {

namespace rpi = resource_pane_ids;

const char16_t kBlanks[] = u"\t \n\r";
// Serves twice: ResourcePaneTrimmed strips these from the ends of a name, and RenameItem refuses a
// name that still holds one inside.
const char16_t kIllegal[] = u"\\/:*?<>\"|";

// What the user typed, without the blanks and the characters no file name may hold at its ends.
gCString ResourcePaneTrimmed(const gCString& text) {
  gCString out = text;
  // Blanks go first so that a character behind them is reached: "name?  " becomes "name?" and then
  // "name".
  out.TrimSet(gCString(kBlanks));
  out.TrimSet(gCString(kIllegal));
  return out;
}

gCString ResourcePaneItemName(const gCFRef& item) {
  gCString name;
  item.GetName(&name);
  return name;
}

// Compares full paths, because files of one name may lie in several folders. Gives -1 when the
// item is not in the recent list.
int32_t ResourcePaneRecentIndex(CKV3ResourceCategory& recent, const gCFRef& item) {
  gCString want;
  item.GetPath(&want);
  for (int32_t i = 0; i < recent.CountNow(); ++i) {
    gCFRef* entry = recent.GetItem(i);
    if (entry == nullptr) continue;
    gCString path;
    entry->GetPath(&path);
    if (path == want) return i;
  }
  return -1;
}

IPoint ResourcePanePointer() {
  IPoint at{0, 0};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

}  // namespace

gCStatus CKV3ResourcePane::ShowKindMenu(uint32_t menuId, uint32_t key, uint32_t value,
                                        CWidget* anchor) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return kStatusBadParameter;
  CKV3MenuInfo info;
  info.menuId = menuId;
  info.anchor = anchor;
  info.placement = 6;
  // A key of 0 sends no custom data. Otherwise the value travels with the menu and is read back by
  // its key, as OnMenuChoice does with kMenuItemKey.
  if (key != 0 && info.customData.Add(CKV3MenuCustomData(key, value)) != kStatusOk)
    return kStatusNoMemory;
  return menus->ShowMenu(&info, this);
}

gCStatus CKV3ResourcePane::ShowItemMenu(int32_t index) {
  CKV3ResourceCollection* collection = GetCollection();
  gCFRef* item = ItemAt(index);
  // A view without an item menu is no failure: nothing is shown and the status is ok, as for an
  // index that has no item.
  if (GetShownView() == rpi::kViewRecent || !IsItemMenuAllowed(GetShownView()) ||
      collection == nullptr || item == nullptr)
    return kStatusOk;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return kStatusBadParameter;
  gCArray<uint32_t> disabled;
  // The menu still opens for such an item, with deleting and renaming disabled, so that its other
  // entries stay within reach.
  if (!IsItemEditable(*item) || collection->ContainsPath(*item)) {
    if (disabled.Add(rpi::kDeleteEntry) != kStatusOk ||
        disabled.Add(rpi::kRenameEntry) != kStatusOk)
      return kStatusNoMemory;
  }
  CKV3MenuInfo info;
  info.menuId = menuVariant == 0 ? rpi::kItemMenu : rpi::kItemMenuAlternate;
  info.placement = 6;
  info.disabled = &disabled;
  // A view may have fewer cells than item references; the menu then goes without an anchor instead
  // of reading past the controls.
  if (index < ItemControls().Count()) info.anchor = ItemControls()[index]->GetWidget();
  if (info.customData.Add(CKV3MenuCustomData(rpi::kMenuItemKey, static_cast<uint32_t>(index))) !=
      kStatusOk)
    return kStatusNoMemory;
  return menus->ShowMenu(&info, this);
}

// Returns 0 for a choice that is not the item menu's and 3 for one dealt with here, whatever
// status the action itself gave.
int64_t CKV3ResourcePane::OnMenuChoice(uint32_t menuId, uint32_t entry) {
  if (menuId != rpi::kItemMenu && menuId != rpi::kItemMenuAlternate) return 0;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  const CKV3MenuCustomData* data =
      menus != nullptr ? menus->GetMenuEntry(rpi::kMenuItemKey) : nullptr;
  if (data == nullptr) return 0;
  const auto index = static_cast<int32_t>(data->value);
  switch (entry) {
    case rpi::kDeleteEntry:
      (void)DeleteItem(index, 0);
      return 3;
    case rpi::kRenameEntry:
      (void)RenameItem(index, gCString(), 0);
      return 3;
    case rpi::kToolboxEntry:
      // The toolbox category is the name of the folder that holds the item; it stays empty when
      // that folder cannot be resolved.
      if (gCFRef* item = ItemAt(index)) {
        gCString folder;
        gCFolderRef holder;
        if (gCFPath::GetFolderRef(*item, &holder) == kStatusOk) holder.GetName(&folder);
        (void)AddToToolbox(folder, ResourcePaneItemName(*item));
      }
      return 3;
    default:
      return 0;
  }
}

// The dialog id also picks the wording: the folder dialog has its own question and first button,
// other ids get the delete texts. OnDialogAnswer reads the index back under kDialogCommandKey.
gCStatus CKV3ResourcePane::AskYesNo(uint32_t dialogId, int32_t index) {
  CKV3YesNoDialogSetup question;
  question.questionId = dialogId;
  gCString text;
  GetAppString(&text, dialogId == rpi::kFolderDialog ? rpi::kFolderQuestion : rpi::kDeleteQuestion,
               0);
  text.ReplaceChar(u'@', u'\n');
  question.questionText = text;
  question.buttonTextIds[0] =
      dialogId == rpi::kFolderDialog ? rpi::kFolderOpenButton : rpi::kYesButton;
  question.buttonTextIds[1] = rpi::kCancelButton;
  question.owner = this;
  if (AddCustomData(&question.customItems, rpi::kDialogCommandKey, index) != kStatusOk)
    return kStatusNoMemory;
  return GetUiHost()->HandleCommand(rpi::kCmdShowYesNo, &question, this);
}

int64_t CKV3ResourcePane::OnDialogAnswer(CKV3Pane* dialog, int64_t answer) {
  if (dialog == nullptr) return 0;
  const uint32_t id = dialog->paneId;
  if (id != rpi::kDeleteEntry && id != rpi::kFolderDialog) return 0;
  const CKV4DialogCustomData* item = dialog->FindCommandParam(rpi::kDialogCommandKey);
  // Any answer but 1 changes nothing, yet 3 still marks the message as handled.
  if (answer != 1) return 3;
  if (id == rpi::kDeleteEntry) {
    if (item != nullptr) (void)DeleteItem(static_cast<int32_t>(item->value), 1);
  } else {
    (void)OpenItemFolder(item != nullptr ? item->value : -1);
  }
  return 3;
}

gCStatus CKV3ResourcePane::OpenItemFolder(int64_t index) {
  // The range is checked on the 64-bit value before it is narrowed: 4294967296 would otherwise
  // become index 0 and open the folder of the wrong item. The -1 sent for an answer without custom
  // data ends in the error report.
  gCFRef* item = index >= 0 && index < ItemCount() ? ItemAt(static_cast<int32_t>(index)) : nullptr;
  gCStatus status = kStatusBadParameter;
  if (item != nullptr) {
    gCFolderRef folder;
    status = gCFPath::GetFolderRef(*item, &folder);
    gCString text;
    folder.GetPath(&text);
    if (status == kStatusOk) status = ShellOpenString(text);
  }
  if (status != kStatusOk) Report(status, rpi::kFolderOpenFailed);
  return status;
}

gCStatus CKV3ResourcePane::DeleteItem(int32_t index, uint32_t confirmed) {
  CKV3ResourceCollection* collection = GetCollection();
  gCFRef* item = ItemAt(index);
  if (collection == nullptr || item == nullptr || collection->ContainsPath(*item)) return kStatusOk;
  // The file is no longer on the disk, so there is nothing to delete; the hook is told and the
  // view selected again to catch up.
  if (!item->Exists()) {
    Report(kStatusReadWrite, rpi::kItemMissing);
    const gCFRef gone(*item);
    (void)OnItemDeleted(GetShownView(), gone);
    return SelectView(GetShownView(), 1);
  }
  CAppBase* app = GetApp();
  // Holding Shift skips the question. Otherwise the dialog is shown, and its answer 1 calls this
  // method again with `confirmed` set.
  if (confirmed == 0 && (app == nullptr || app->IsShiftDown() == 0))
    return AskYesNo(rpi::kDeleteEntry, index);
  // The recent list and the hook need the path after the deletion, so it is copied while the
  // reference is known to be good.
  const gCFRef copy(*item);
  const gCString name = ResourcePaneItemName(copy);
  CKV3ResourceCategory* category = ShownCategory();
  // Deletion goes by name within the shown category. A view without a category, a name it does not
  // hold or a failed delete all lead to the folder question below.
  if (category != nullptr && category->FindItemByName(name) != nullptr &&
      collection->DeleteItemByKey(category->GetId(), name) == kStatusOk) {
    CKV3ResourceCategory& recent = collection->GetRecentFiles();
    if (const int32_t at = ResourcePaneRecentIndex(recent, copy); at >= 0)
      (void)recent.RemoveItemAt(at);
    (void)OnItemDeleted(GetShownView(), copy);
    return SelectView(GetShownView(), 1);
  }
  return AskYesNo(rpi::kFolderDialog, index);
}

gCStatus CKV3ResourcePane::RenameItem(int32_t index, const gCString& name, uint32_t answered) {
  CKV3ResourceCollection* collection = GetCollection();
  gCFRef* item = ItemAt(index);
  if (collection == nullptr || item == nullptr || collection->ContainsPath(*item)) return kStatusOk;
  if (!item->Exists()) {
    Report(kStatusReadWrite, rpi::kItemMissing);
    return kStatusOk;
  }
  const gCString current = ResourcePaneItemName(*item);
  // First pass: show the prompt filled with the current name and stop. The renaming below runs
  // when the call comes with `answered` set.
  if (answered == 0) {
    CKV3StringPromptSetup prompt(rpi::kRenameEntry, ResourcePanePointer(), current, -1, gCString(),
                                 -1);
    if (AddCustomData(&prompt.customItems, rpi::kDialogCommandKey, rpi::kRenameEntry) != 0 ||
        AddCustomData(&prompt.customItems, rpi::kDialogCommandKey, rpi::kRenameEntry) != 0 ||
        AddCustomData(&prompt.customItems, rpi::kMenuItemKey, index) != 0)
      return kStatusNoMemory;
    // The prompt names its owner; a pane that went meanwhile leaves it none to ask.
    prompt.validator = [](gCCmdTarget* shown, const gCString& text, uint32_t* messageId,
                          uint32_t* questionId) -> uint32_t {
      // The check captures nothing from this call; it finds the pane and the index again through
      // the prompt's owner and custom data.
      auto* pane = dynamic_cast<CKV3Pane*>(shown);
      auto* owner =
          pane != nullptr ? dynamic_cast<CKV3ResourcePane*>(pane->GetPaneOwner()) : nullptr;
      const CKV4DialogCustomData* at =
          pane != nullptr ? pane->FindCommandParam(rpi::kMenuItemKey) : nullptr;
      if (owner == nullptr || at == nullptr) return 1;
      return owner->ValidateItemName(static_cast<int32_t>(at->value), text, messageId, questionId);
    };
    return GetUiHost()->HandleCommand(rpi::kCmdShowStringPrompt, &prompt, this);
  }
  const gCString wanted = ResourcePaneTrimmed(name);
  // Trimming cleans only the ends, so "a?b" still holds its question mark here and is dropped
  // without a message.
  if (wanted.IsEmpty() || wanted == current || wanted.FindOneOf(gCString(kIllegal)) >= 0)
    return kStatusOk;
  CKV3ResourceCategory* category = ShownCategory();
  const gCFRef old(*item);
  if (category != nullptr &&
      collection->RenameItemByKey(category->GetId(), current, wanted) == kStatusOk) {
    CKV3ResourceCategory& recent = collection->GetRecentFiles();
    if (const int32_t at = ResourcePaneRecentIndex(recent, old); at >= 0) {
      // The recent entry is replaced by a renamed copy at the same position, and the old one is
      // removed only after the copy has taken its new name.
      auto renamed = std::unique_ptr<gCFRef>(new gCFRef(old));
      if (renamed != nullptr && renamed->SetName(wanted) == kStatusOk) {
        (void)recent.RemoveItemAt(at);
        (void)recent.AddItem(std::move(renamed), at);
      }
    }
    (void)OnItemRenamed(GetShownView(), old, wanted);
    return SelectView(GetShownView(), 1);
  }
  return AskYesNo(rpi::kFolderDialog, index);
}

// Tests for a clash by giving the new name to a copy of the reference, not to the file, and asking
// whether that path exists. Empty or unchanged text passes, since RenameItem ignores it anyway.
uint32_t CKV3ResourcePane::ValidateItemName(int32_t index, const gCString& text,
                                            uint32_t* messageId, uint32_t* questionId) {
  gCFRef* item = ItemAt(index);
  if (item == nullptr) return 1;
  const gCString wanted = ResourcePaneTrimmed(text);
  if (wanted.IsEmpty() || wanted == ResourcePaneItemName(*item)) return 1;
  gCFRef target(*item);
  if (target.SetName(wanted) != kStatusOk || !target.Exists()) return 1;
  if (messageId != nullptr) *messageId = kRenameTakenText;
  if (questionId != nullptr) *questionId = kRenameTakenTitle;
  return 0;
}
