// The tool presets panel's commands on one preset (delete, rename, duplicate, copy to another
// category, pin to the toolbox), its menus, its dialogs' answers and the messages it follows.
#include <memory>

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3ToolPresetsPane.h"
#include "ui/panels/ToolPresetNames.h"
#include "ui/panels/ToolPresetsIds.h"
#include "ui/panels/ToolPresetsToolbox.h"

namespace {

namespace tpa = tool_presets_ids;

IPoint PresetsPointer() {
  IPoint at{0, 0};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

// Without an application object Shift counts as up, so a delete then asks first.
bool PresetsShiftHeld() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsShiftDown() != 0;
}

uint64_t PresetsArgOf(const void* p) { return reinterpret_cast<uint64_t>(p); }

bool PresetPathExists(void*, const gCString& path) {
  const gCFRef file(path);
  return file.Exists();
}

// The file's extension with its dot: what follows the name in the file name.
gCString PresetExtension(const gCFRef& path) {
  // For "Ink.dat" the name has 3 characters and the file name 7, so Mid(3, 4) yields ".dat".
  gCString name, file;
  path.GetName(&name);
  path.GetFileName(&file);
  return file.Mid(name.GetLength(), file.GetLength() - name.GetLength());
}

gCString FolderText(const gCFolderRef& folder) {
  gCString text;
  folder.GetPath(&text);
  return text;
}

}  // namespace

// The gate in front of delete, rename, duplicate and add to category. It gives null when there is
// no preset, no path, or the collection itself contains the path, and those commands then end
// quietly with kStatusOk. `collection` is written just on success, so a caller that got a preset
// may use it without a null check.
CKV3ToolPreset* CKV3ToolPresetsPane::CheckedPreset(int32_t index,
                                                   CKV3ResourceCollection** collection) {
  CKV3ResourceCollection* own = Collection();
  CKV3ToolPreset* preset = PresetAt(index);
  const gCFRef* path = preset != nullptr ? preset->GetFilePath() : nullptr;
  if (own == nullptr || path == nullptr || own->ContainsPath(*path)) return nullptr;
  // The preset is still listed but its file has gone: the user is told, the category is shown
  // anew, and the preset pointer is not used after that.
  if (!path->Exists()) {
    Report(kStatusReadWrite, tpa::kFileMissing);
    (void)ShowCategory(0xFFFFFFFFu, 0xFFFFFFFFu, 1, nullptr);
    return nullptr;
  }
  if (collection != nullptr) *collection = own;
  return preset;
}

// Finds the toolbox object by the current tool, the category's name and the preset's full path. 0
// means not pinned, or no toolbox or category to ask. Because the path is part of the key, callers
// must ask before they delete or rename the file.
uint32_t CKV3ToolPresetsPane::PinningObject(const CKV3ToolPreset& preset) {
  PresetToolbox* toolbox = GetPresetToolbox();
  CKV3ResourceCollection* collection = Collection();
  CKV3ResourceCategory* category =
      collection != nullptr ? collection->GetCategoryById(category_) : nullptr;
  if (toolbox == nullptr || category == nullptr) return 0;
  return toolbox->FindPresetObject(CurrentCommand(), category->GetName(), preset.GetFullPath());
}

// Puts one of two questions: kFolderDialog offers to open the folder when a file operation could
// not be done, and any other id gets the delete question. The preset's index goes along under
// kKeyPurpose, where OnDialogClosed reads it back.
gCStatus CKV3ToolPresetsPane::AskYesNo(uint32_t dialogId, int32_t index) {
  CKV3YesNoDialogSetup question;
  question.questionId = dialogId;
  gCString text;
  GetAppString(&text, dialogId == tpa::kFolderDialog ? tpa::kFolderQuestion : tpa::kDeleteQuestion,
               0);
  text.ReplaceChar(u'@', u'\n');
  question.questionText = text;
  question.buttonTextIds[0] = dialogId == tpa::kFolderDialog ? tpa::kFolderButton : tpa::kYesButton;
  question.buttonTextIds[1] = tpa::kCancelButton;
  question.owner = this;
  if (AddCustomData(&question.customItems, tpa::kKeyPurpose, index) != kStatusOk)
    return kStatusNoMemory;
  return GetUiHost()->HandleCommand(tpa::kCmdShowYesNo, &question, this);
}

// A confirmed delete passes through here twice: with `confirmed` 0 it puts the question and
// returns, then OnDialogClosed calls it with 1. Holding Shift skips the question. The preset is
// looked up and checked afresh each time, because just its index is carried between the two calls.
gCStatus CKV3ToolPresetsPane::DeletePreset(int32_t index, uint32_t confirmed) {
  CKV3ResourceCollection* collection = nullptr;
  CKV3ToolPreset* preset = CheckedPreset(index, &collection);
  if (preset == nullptr) return kStatusOk;
  if (confirmed == 0 && !PresetsShiftHeld()) return AskYesNo(tpa::kDeleteDialog, index);
  // Read before the delete, while the preset and its path can still be used for the lookup.
  const uint32_t pinned = PinningObject(*preset);
  // A failed delete leaves the toolbox object in place and offers the folder instead.
  if (collection->DeleteItemByKey(category_, preset->GetPresetName()) != kStatusOk)
    return AskYesNo(tpa::kFolderDialog, index);
  (void)ShowCategory(0xFFFFFFFFu, 0xFFFFFFFFu, 1, nullptr);
  if (pinned != 0)
    if (PresetToolbox* toolbox = GetPresetToolbox()) (void)toolbox->RemoveObject(pinned);
  return kStatusOk;
}

// Works in two stages: with `confirmed` 0 it ignores `name` and shows a prompt filled with the
// current name; the kMsgPromptAnswered case then calls it with the typed text and 1.
gCStatus CKV3ToolPresetsPane::RenamePreset(int32_t index, const gCString& name,
                                           uint32_t confirmed) {
  CKV3ResourceCollection* collection = nullptr;
  CKV3ToolPreset* preset = CheckedPreset(index, &collection);
  if (preset == nullptr) return kStatusOk;
  // Held as a string of its own, since it is the prompt's starting text, the name to compare with
  // and the key for RenameItemByKey.
  const gCString current = preset->GetPresetName();
  if (confirmed == 0) {
    CKV3StringPromptSetup prompt(tpa::kEntryRename, PresetsPointer(), current, -1, gCString(), -1);
    if (AddCustomData(&prompt.customItems, tpa::kKeyPurpose, tpa::kEntryRename) != 0 ||
        AddCustomData(&prompt.customItems, tpa::kKeyPurpose, tpa::kEntryRename) != 0 ||
        AddCustomData(&prompt.customItems, tpa::kKeyIndex, index) != 0)
      return kStatusNoMemory;
    // The prompt names its owner; a panel that went meanwhile leaves it none to ask.
    prompt.validator = [](gCCmdTarget* shown, const gCString& text, uint32_t* messageId,
                          uint32_t* questionId) -> uint32_t {
      auto* pane = dynamic_cast<CKV3Pane*>(shown);
      auto* owner =
          pane != nullptr ? dynamic_cast<CKV3ToolPresetsPane*>(pane->GetPaneOwner()) : nullptr;
      const CKV4DialogCustomData* at =
          pane != nullptr ? pane->FindCommandParam(tpa::kKeyIndex) : nullptr;
      // 1 lets the text through. With no owner or index nothing can be checked here, but
      // RenamePreset still tests the name when the answer arrives.
      if (owner == nullptr || at == nullptr) return 1;
      return owner->ValidatePresetName(static_cast<int32_t>(at->value), text, messageId,
                                       questionId);
    };
    return GetUiHost()->HandleCommand(tpa::kCmdShowStringPrompt, &prompt, this);
  }
  // Looked up under the old path, before the rename changes it.
  const uint32_t pinned = PinningObject(*preset);
  const gCString wanted = TrimPresetName(name);
  // An empty, unchanged or unusable name ends the command without a message.
  if (!IsUsablePresetName(wanted, current)) return kStatusOk;
  if (collection->RenameItemByKey(category_, current, wanted) != kStatusOk)
    return AskYesNo(tpa::kFolderDialog, index);
  CKV3ResourceCategory* category = collection->GetCategoryById(category_);
  // Copied before ShowCategory runs, so the toolbox update below does not depend on the category
  // object still being there.
  const gCString categoryName = category != nullptr ? category->GetName() : gCString();
  (void)ShowCategory(0xFFFFFFFFu, 0xFFFFFFFFu, 1, nullptr);
  // A pinned preset keeps its toolbox object and number and just takes the new names; the message
  // carries that number so that listeners know which object changed.
  if (pinned != 0) {
    if (PresetToolbox* toolbox = GetPresetToolbox())
      (void)toolbox->SetNames(pinned, categoryName, wanted);
    (void)ForwardToUI(tpa::kMsgToolboxNamesChanged, 0, pinned);
  }
  return kStatusOk;
}

// Asked by the prompt's validator: 1 accepts the text, 0 refuses it and fills in the message and
// title numbers. The one ground for refusal is that the renamed file already exists. Empty or
// unchanged text passes, and RenamePreset then does nothing with it.
uint32_t CKV3ToolPresetsPane::ValidatePresetName(int32_t index, const gCString& text,
                                                 uint32_t* messageId, uint32_t* questionId) {
  CKV3ToolPreset* preset = PresetAt(index);
  const gCFRef* path = preset != nullptr ? preset->GetFilePath() : nullptr;
  if (path == nullptr) return 1;
  const gCString wanted = TrimPresetName(text);
  if (wanted.IsEmpty() || wanted == preset->GetPresetName()) return 1;
  // The name is replaced in a copy of the path, so the preset's own path stays as it is. With
  // "Pen" typed for "Ink", the question is whether a "Pen" file is already there.
  gCFRef target(*path);
  if (target.SetName(wanted) != kStatusOk || !target.Exists()) return 1;
  if (messageId != nullptr) *messageId = tpa::kNameTakenText;
  if (questionId != nullptr) *questionId = tpa::kNameTakenTitle;
  return 0;
}

// Copies the file into the category's user folder under the preset's name plus the copy suffix.
// With a suffix of " copy", "Ink" becomes "Ink copy", and "Ink copy 2" if that is taken.
gCStatus CKV3ToolPresetsPane::DuplicatePreset(int32_t index) {
  CKV3ResourceCollection* collection = nullptr;
  CKV3ToolPreset* preset = CheckedPreset(index, &collection);
  if (preset == nullptr) return kStatusOk;
  CKV3ResourceCategory* category = collection->GetCategoryById(category_);
  if (category == nullptr) {
    Report(kStatusReadWrite, tpa::kFileMissing);
    return kStatusOk;
  }
  gCFolderRef* folder = category->GetUserFolder(1);
  // With no user folder, or one that is not on disk, there is nowhere to put the copy, so it is
  // not tried.
  if (folder == nullptr || !folder->Exists()) return AskYesNo(tpa::kFolderDialog, index);
  gCString suffix;
  GetAppString(&suffix, tpa::kCopySuffix, 0);
  gCString target;
  if (FreePresetPath(FolderText(*folder), preset->GetPresetName().Concat(suffix),
                     PresetExtension(*preset->GetFilePath()), &PresetPathExists, nullptr,
                     &target) != kStatusOk) {
    Report(kStatusReadWrite, tpa::kNoFreeName);
    return kStatusOk;
  }
  if (CopyFileTo(*preset->GetFilePath(), gCFRef(target), true) != kStatusOk)
    return AskYesNo(tpa::kFolderDialog, index);
  (void)category->Scan(0);
  // The scan above has to come first, so that the category knows the new file before the pane
  // shows it.
  return ShowCategory(0xFFFFFFFFu, 0xFFFFFFFFu, 1, nullptr);
}

// Two stages again: a null `category` opens the chooser with the preset's index in setup.value,
// and the kMsgCategoryPicked case calls back with the chosen category and the wanted path.
// `target` is not read in the first stage.
gCStatus CKV3ToolPresetsPane::AddPresetToCategory(int32_t index, CKV3ResourceCategory* category,
                                                  const gCString& target) {
  CKV3ResourceCollection* collection = nullptr;
  CKV3ToolPreset* preset = CheckedPreset(index, &collection);
  if (preset == nullptr) return kStatusOk;
  if (category == nullptr) {
    CKV4AddToCategorySetup setup;
    setup.collection = collection;
    setup.value = static_cast<uint32_t>(index);
    GetAppString(&setup.title, tpa::kEntryAddToCategory, 0);
    setup.extension = PresetExtension(*preset->GetFilePath());
    if (CKV3ResourceCategory* shown = collection->GetCategoryById(category_))
      setup.category = shown->GetName();
    if (setup.texts.Add(preset->GetPresetName()) != kStatusOk ||
        setup.texts.Add(preset->GetFullPath()) != kStatusOk)
      return kStatusNoMemory;
    return GetUiHost()->HandleCommand(tpa::kCmdShowAddToCategory, &setup, this);
  }
  // A preset of the same name in the chosen category stays: the copy takes a free name.
  const gCFRef wanted(target);
  // The path is taken apart so that FreePresetPath can put a number between name and extension: if
  // "Ink.dat" is taken, "Ink 2.dat" is tried next.
  gCString folder, stem;
  wanted.GetFolder(&folder);
  wanted.GetName(&stem);
  gCString path;
  if (FreePresetPath(folder, stem, PresetExtension(wanted), &PresetPathExists, nullptr, &path) !=
      kStatusOk) {
    Report(kStatusReadWrite, tpa::kNoFreeName);
    return kStatusOk;
  }
  if (CopyFileTo(*preset->GetFilePath(), gCFRef(path), true) != kStatusOk)
    return AskYesNo(tpa::kFolderDialog, index);
  (void)category->Scan(0);
  return ShowCategory(0xFFFFFFFFu, 0xFFFFFFFFu, 1, nullptr);
}

// Does not go through CheckedPreset, so presets whose path the collection contains can be pinned
// too. A missing file is reported here, but the category is not shown anew.
gCStatus CKV3ToolPresetsPane::AddPresetToToolbox(int32_t index) {
  CKV3ToolPreset* preset = PresetAt(index);
  const gCFRef* path = preset != nullptr ? preset->GetFilePath() : nullptr;
  if (path == nullptr) return kStatusOk;
  if (!path->Exists()) {
    Report(kStatusReadWrite, tpa::kFileMissing);
    return kStatusOk;
  }
  CKV3ResourceCollection* collection = Collection();
  CKV3ResourceCategory* category =
      collection != nullptr ? collection->GetCategoryById(category_) : nullptr;
  PresetToolbox* toolbox = GetPresetToolbox();
  if (category == nullptr || toolbox == nullptr) return kStatusOk;
  CKV4CreatePresetData data(preset->GetPresetName(), category->GetName());
  data.icon = preset->GetIcon();
  data.sizeFlag = preset->sizeFlag;
  data.colourFlag = preset->colourFlag;
  const gCStatus status = toolbox->AddPreset(data, CurrentCommand());
  // Just a failed creation is put to the user; any other status simply goes back to the caller.
  if (status == kStatusCreateFailed) Report(kStatusCreateFailed, tpa::kToolboxFailed);
  return status;
}

// Takes 64 bits because the index comes from a dialog's value, with -1 standing for none; the
// range is tested before the number is narrowed.
gCStatus CKV3ToolPresetsPane::OpenPresetFolder(int64_t index) {
  CKV3ToolPreset* preset =
      index >= 0 && index < PresetCount() ? PresetAt(static_cast<int32_t>(index)) : nullptr;
  if (preset == nullptr || preset->GetFilePath() == nullptr) {
    Report(kStatusBadParameter, tpa::kFolderFailed);
    return kStatusBadParameter;
  }
  gCFolderRef folder;
  // The shell is asked only if the folder was found, and the one report below covers a failure of
  // either step.
  gCStatus status = gCFPath::GetFolderRef(*preset->GetFilePath(), &folder);
  if (status == kStatusOk) status = ShellOpenString(FolderText(folder));
  if (status != kStatusOk) Report(status, tpa::kFolderFailed);
  return status;
}

gCStatus CKV3ToolPresetsPane::ShowOptionsMenu() {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  CTextList* list = CTextList::Get(tpa::kOptionsMenu, nullptr, nullptr, nullptr);
  if (menus == nullptr || list == nullptr) return kStatusBadParameter;
  // The pooled list keeps what an earlier showing added: the import entries are added once,
  // and the brush import only while the sticker spray is the tool.
  auto find = [list](uint32_t value) {
    for (int32_t i = 0; i < list->Count(); ++i)
      if (list->GetValue(i) == value) return i;
    // Position 0 is a real entry, so callers must test for a negative result, not for zero.
    return -1;
  };
  // Taken out on every showing and added again below when wanted, so the entry neither lingers
  // after a change of tool nor appears twice.
  if (const int32_t brush = find(tpa::kEntryImportBrush); brush >= 0)
    (void)list->RemoveEntry(brush);
  // The divider is added just before the import entry, so finding the import entry means that both
  // are there.
  if (find(tpa::kEntryImport) < 0) {
    if (list->AddEntry(GetUiHost()->GetCommandText(tpa::kEntryDivider), tpa::kEntryDivider) !=
        kStatusOk)
      return kStatusNoMemory;
    gCString text;
    GetAppString(&text, tpa::kEntryImport, 0);
    if (list->AddEntry(text, tpa::kEntryImport) != kStatusOk) return kStatusNoMemory;
  }
  if (CurrentCommand() == tpa::kCmdStickerSpray) {
    // A command of the interface: its text is the command's.
    if (list->AddEntry(GetUiHost()->GetCommandText(tpa::kEntryImportBrush),
                       tpa::kEntryImportBrush) != kStatusOk)
      return kStatusNoMemory;
  }
  CKV3MenuInfo info;
  info.menuId = tpa::kOptionsMenu;
  info.list = list;
  if (CWidget* root = GetContentWidget()) info.anchor = root->FindChildById(tpa::kOptionsButton);
  info.placement = 6;
  return menus->ShowMenu(&info, this);
}

// The index rides in the menu's custom data, because the later choice names just the menu and the
// entry. If the preset, collection, menu manager or list is missing, no menu appears and the
// result is still kStatusOk.
gCStatus CKV3ToolPresetsPane::ShowItemMenu(int32_t index) {
  CKV3ToolPreset* preset = PresetAt(index);
  CKV3ResourceCollection* collection = Collection();
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  CTextList* list = CTextList::Get(tpa::kItemMenu, nullptr, nullptr, nullptr);
  if (preset == nullptr || collection == nullptr || menus == nullptr || list == nullptr)
    return kStatusOk;
  // The list is shared with the picker library, which has no use for these two.
  for (const uint32_t extra : {tpa::kEntryDuplicate, tpa::kEntryAddToCategory}) {
    // Looked for on each showing, since the list may still hold what an earlier one added.
    bool present = false;
    for (int32_t i = 0; i < list->Count(); ++i) present = present || list->GetValue(i) == extra;
    if (present) continue;
    gCString text;
    GetAppString(&text, extra, 0);
    if (list->AddEntry(text, extra) != kStatusOk) return kStatusNoMemory;
  }
  gCArray<uint32_t> disabled;
  const gCFRef* path = preset->GetFilePath();
  // The same ContainsPath test by which CheckedPreset turns these three commands down. The toolbox
  // entry stays enabled, as AddPresetToToolbox does not apply that test.
  if (path != nullptr && collection->ContainsPath(*path)) {
    if (disabled.Add(tpa::kEntryDelete) != kStatusOk ||
        disabled.Add(tpa::kEntryRename) != kStatusOk ||
        disabled.Add(tpa::kEntryAddToCategory) != kStatusOk)
      return kStatusNoMemory;
  }
  CKV3MenuInfo info;
  info.menuId = tpa::kItemMenu;
  info.list = list;
  // Points at a local array, so it is valid only until this method returns.
  info.disabled = &disabled;
  // An index beyond the built items sets no anchor here, rather than reading past the array.
  if (index < items_.Count()) info.anchor = items_[index]->GetWidget();
  info.placement = 6;
  if (info.customData.Add(CKV3MenuCustomData(tpa::kKeyIndex, static_cast<uint32_t>(index))) !=
      kStatusOk)
    return kStatusNoMemory;
  return menus->ShowMenu(&info, this);
}

// Gives 2 for the controls it knows, even when the action itself fails, and 0 for the rest.
int64_t CKV3ToolPresetsPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case tpa::kOptionsButton:
      (void)ShowOptionsMenu();
      return 2;
    case tpa::kNewButton:
      (void)GetUiHost()->HandleCommand(tpa::kCmdCreateNewPreset, nullptr, this);
      return 2;
    case tpa::kItem: {
      CWidget* widget = control->GetWidget();
      // The item's widget carries its preset's index in user data 0; OnControlRightClick reads the
      // same slot.
      if (widget != nullptr) (void)ApplyPresetAt(static_cast<int32_t>(widget->GetUserData(0)));
      return 2;
    }
    default:
      return 0;
  }
}

int64_t CKV3ToolPresetsPane::OnControlRightClick(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != tpa::kItem) return 0;
  CWidget* widget = control->GetWidget();
  if (widget != nullptr) (void)ShowItemMenu(static_cast<int32_t>(widget->GetUserData(0)));
  return 2;
}

int64_t CKV3ToolPresetsPane::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId == tpa::kOptionsMenu) {
    // Other entries of this menu, the brush import among them, are left alone with 0.
    if (itemId != tpa::kEntryImport) return 0;
    if (CKV3PresetManager* presets = GetUiDataManagers().GetPresets())
      (void)presets->ImportPresetFile(category_);
    return 2;
  }
  if (menuId != tpa::kItemMenu) return 0;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  // Reads back the index that ShowItemMenu stored under kKeyIndex. Without it there is no preset
  // to act on, yet the choice still counts as taken.
  const CKV3MenuCustomData* data = menus != nullptr ? menus->GetMenuEntry(tpa::kKeyIndex) : nullptr;
  if (data == nullptr) return 2;
  const auto index = static_cast<int32_t>(data->value);
  // Delete, rename and add to category start at their asking stage here, which is why they get 0,
  // an empty name or a null category; their answers come back through OnPaneMessage.
  switch (itemId) {
    case tpa::kEntryDelete:
      (void)DeletePreset(index, 0);
      break;
    case tpa::kEntryRename:
      (void)RenamePreset(index, gCString(), 0);
      break;
    case tpa::kEntryToolbox:
      (void)AddPresetToToolbox(index);
      break;
    case tpa::kEntryAddToCategory:
      (void)AddPresetToCategory(index, nullptr, gCString());
      break;
    case tpa::kEntryDuplicate:
      (void)DuplicatePreset(index);
      break;
    default:
      break;
  }
  return 2;
}

// Acts on answer 1 alone. For both questions kKeyPurpose holds the preset's index, as AskYesNo
// stored it. The folder question goes ahead without one, because OpenPresetFolder reports -1 as a
// failure, while a delete needs the index to be present.
int64_t CKV3ToolPresetsPane::OnDialogClosed(CKV3Pane* dialog, int64_t answer) {
  if (dialog == nullptr || answer != 1) return 0;
  const CKV4DialogCustomData* item = dialog->FindCommandParam(tpa::kKeyPurpose);
  if (dialog->paneId == tpa::kFolderDialog) {
    (void)OpenPresetFolder(item != nullptr ? item->value : -1);
    return 3;
  }
  if (dialog->paneId == tpa::kDeleteDialog && item != nullptr) {
    (void)DeletePreset(static_cast<int32_t>(item->value), 1);
    return 3;
  }
  return 0;
}

// What `a` and `b` hold depends on `id`: a pointer in one case, a plain number in another. The
// casts do not verify this, so a sender and its case here must agree on the types.
int64_t CKV3ToolPresetsPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      // The tree goes now: the items' controls must not outlive their widgets.
      for (CKV2Control* item : items_) delete item;
      (void)items_.RemoveAll();
      // The pointers and the selection are reset with the tree, so that a late message meets null
      // or an empty list; the kValueChanged case, for one, tests popup_ for this.
      presets_.clear();
      selected_ = -1;
      delete scrollBar_;
      scrollBar_ = nullptr;
      popup_ = nullptr;  // the base deletes its control list
      viewport_ = nullptr;
      content_ = nullptr;
      notice_ = nullptr;
      return 0;
    case tpa::kMsgToolSelected:
    case tpa::kMsgPaintingOpened:
      if (IsShown()) (void)Refresh(1, 0xFFFFFFFFu);
      return 0;
    case control_msg::kValueChanged: {
      // `a` is merely compared with popup_, so values of other controls drop out before `b` is
      // read as a pointer to float.
      if (popup_ == nullptr || reinterpret_cast<CKV2Control*>(a) != popup_) return 0;
      CTextList* entries = popup_->GetList();
      const auto* value = reinterpret_cast<const float*>(b);
      if (entries == nullptr || value == nullptr) return 2;
      // The popup gives its choice as a position in a float: 2.0 becomes 2, the third entry, whose
      // value is the category's id. The range is tested before that entry is read.
      const auto entry = static_cast<int32_t>(*value);
      if (entry < 0 || entry >= entries->Count()) return 2;
      // The query lives on this stack frame, so receivers must read it during the call and not
      // keep its address.
      PresetCategoryQuery query;
      query.tool = CurrentCommand();
      query.categoryId = entries->GetValue(entry);
      (void)ForwardToUI(tpa::kMsgCategoryChosen, PresetsArgOf(this), PresetsArgOf(&query));
      return 2;
    }
    case tpa::kMsgCategoryChosen: {
      const auto* query = reinterpret_cast<const PresetCategoryQuery*>(b);
      // A message with `flag` 0, or without a query, changes nothing in this pane.
      if (flag != 0 && query != nullptr)
        (void)ShowCategory(query->tool, query->categoryId, 1, nullptr);
      return 0;
    }
    case tpa::kMsgPresetApplied:
      // A tool sends the same notice as itself when the user changes a setting, and a script
      // with no sender: only a preset's own names a preset, and the others leave none chosen.
      if (IsShown())
        (void)SelectPreset(dynamic_cast<const CKV3ToolPreset*>(reinterpret_cast<gCCmdTarget*>(a)),
                           1);
      return 0;
    case tpa::kMsgCategoryCurrent: {
      // `b` is the tool's command number; a category made current for another tool does not
      // concern this pane.
      if (!IsShown() || static_cast<uint32_t>(b) != CurrentCommand()) return 0;
      const auto* category = reinterpret_cast<const CKV3ResourceCategory*>(a);
      // ShowCategory is needed just when the category differs from the shown one; the refresh
      // below runs either way.
      if (category != nullptr && category->GetId() != category_)
        (void)ShowCategory(0xFFFFFFFFu, category->GetId(), 0, nullptr);
      (void)Refresh(1, 0xFFFFFFFFu);
      return 0;
    }
    case tpa::kMsgCategoryChanged: {
      // The collection is asked for only when the pane is shown and the preset manager exists.
      CKV3ResourceCollection* collection =
          IsShown() && GetUiDataManagers().GetPresets() != nullptr ? Collection() : nullptr;
      // Here `b` is a category id, and one that this collection does not hold is ignored.
      if (collection != nullptr && collection->GetCategoryById(static_cast<uint32_t>(b)) != nullptr)
        (void)Refresh(1, static_cast<uint32_t>(b));
      return 0;
    }
    case tpa::kMsgToolPresetsChanged:
      // Here `b` is a tool's command number again, not a category id.
      if (IsShown() && GetUiDataManagers().GetPresets() != nullptr &&
          static_cast<uint32_t>(b) == CurrentCommand())
        (void)Refresh(1, 0xFFFFFFFFu);
      return 0;
    case tpa::kMsgPromptAnswered: {
      auto* prompt = dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
      if (prompt == nullptr || b == 0) return 0;
      const CKV4DialogCustomData* purpose = prompt->FindCommandParam(tpa::kKeyPurpose);
      const CKV4DialogCustomData* item = prompt->FindCommandParam(tpa::kKeyIndex);
      // Answers of other prompts can arrive here too, so the purpose must say rename before the
      // text is taken as a preset's name.
      if (purpose == nullptr || item == nullptr ||
          static_cast<uint32_t>(purpose->value) != tpa::kEntryRename)
        return 0;
      (void)RenamePreset(static_cast<int32_t>(item->value), *reinterpret_cast<const gCString*>(b),
                         1);
      return 3;
    }
    case tpa::kMsgCategoryPicked: {
      const auto* setup = reinterpret_cast<const CKV4AddToCategorySetup*>(a);
      const auto* path = reinterpret_cast<const gCFPath*>(b);
      CKV3ResourceCollection* collection = Collection();
      // setup->value is an index into the collection the chooser was opened with. If the pane now
      // works on a different one, that index would name the wrong preset, so the answer is
      // dropped.
      if (setup == nullptr || path == nullptr || collection == nullptr ||
          setup->collection != collection)
        return 0;
      gCFolderRef folder;
      gCString name;
      // The category is recovered from the folder that holds the path: for "Inks/Pen.dat" the name
      // is "Inks".
      if (gCFPath::GetFolderRef(*path, &folder) == kStatusOk) folder.GetName(&name);
      CKV3ResourceCategory* category = collection->GetCategoryByName(name);
      // Must stop here, because AddPresetToCategory takes a null category as a request to open the
      // chooser again.
      if (category == nullptr) return 3;
      gCString target;
      path->GetFullPath(&target);
      (void)AddPresetToCategory(static_cast<int32_t>(setup->value), category, target);
      return 3;
    }
    case tpa::kMsgDialogClosed:
      // A sender that is not a pane becomes null in the cast, and OnDialogClosed turns that away
      // with 0.
      return OnDialogClosed(dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a)),
                            static_cast<int64_t>(b));
    default:
      return 0;
  }
}
