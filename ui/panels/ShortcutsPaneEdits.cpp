// The panel's edits of its working copy: assigning keys, the conflict question, removing
// bindings and the menu's file operations.
#include <new>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/shell/AppResources.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/ShortcutPaneIds.h"
#include "ui/panels/ShortcutStore.h"
#include "ui/panels/ShortcutsPane.h"

namespace {

namespace sie = shortcut_ids;

gCString ShortcutPart(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

// Without a UI host nothing is shown and the failure passes silently, so callers must not count on
// the user having seen it.
void ReportEditFailure(gCStatus code, uint32_t text) {
  if (UiHost* host = GetUiHost()) host->ShowErrorMessage(code, ShortcutPart(text, 0));
}

// Both sides of a comparison go through this, so a stored 127 and an incoming 8 count as one key.
// Bindings keep the code they were given; it is mapped for the comparison alone.
int32_t SameKeyCode(int32_t key) { return key == 8 ? 127 : key; }

// Lets a binding's address travel as an integer item of a dialog. The answer handlers turn it back
// into a pointer and ask HoldsBinding before they use it.
int64_t PointerValue(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// The array holds plain pointers, so the bindings have to be deleted before the list is emptied.
void DeleteAll(gCArray<CShortcutKeyData*>* list) {
  for (int32_t i = 0; i < list->Count(); ++i) delete list->GetAtChecked(i);
  (void)list->RemoveAll();
}

}  // namespace

// Compares addresses without reading through the pointer, so it can be asked about a binding that
// was deleted while a dialog was open. Null gives false.
bool CKV3KeyboardShortcutsPane::HoldsBinding(const CShortcutKeyData* binding) const {
  for (int32_t i = 0; i < bindings_.Count(); ++i)
    if (bindings_.GetAtChecked(i) == binding) return binding != nullptr;
  return false;
}

CShortcutKeyData* CKV3KeyboardShortcutsPane::FindBindingForKey(const CShortcutKeyData& key) const {
  const int32_t code = SameKeyCode(key.key);
  for (int32_t i = 0; i < bindings_.Count(); ++i) {
    CShortcutKeyData* binding = bindings_.GetAtChecked(i);
    // The modifiers are compared as plain values, so both sides must store "pressed" as the same
    // number; ReadDialogKey reduces them to 0 or 1 for this.
    if (SameKeyCode(binding->key) == code && binding->shift == key.shift &&
        binding->ctrl == key.ctrl && binding->alt == key.alt)
      return binding;
  }
  return nullptr;
}

// The working copy owns the new binding, and the returned pointer is for filling it in. StoreKey
// does that straight away.
CShortcutKeyData* CKV3KeyboardShortcutsPane::NewBinding(uint32_t command) {
  auto* binding = new (std::nothrow) CShortcutKeyData;
  if (binding == nullptr) return nullptr;
  binding->command = command;
  // Until the array has taken the pointer nobody else owns the binding, so a failed add deletes it
  // here.
  if (bindings_.Add(binding) != kStatusOk) {
    delete binding;
    return nullptr;
  }
  return binding;
}

void CKV3KeyboardShortcutsPane::RemoveBinding(uint32_t command, const CShortcutKeyData* binding,
                                              uint32_t redraw) {
  // Going from the end keeps the indexes still to be visited valid: removing entry 3 of 5 moves
  // entry 4 down, but that one has already been looked at.
  for (int32_t i = bindings_.Count() - 1; i >= 0; --i) {
    CShortcutKeyData* held = bindings_.GetAtChecked(i);
    if (command != 0xFFFFFFFFu && held->command != command) continue;
    if (binding != nullptr && held != binding) continue;
    delete held;
    bindings_.RemoveAt(i);
    // A given binding sits in the list once, so the search can stop. With the command alone the
    // loop goes on, since a command can have several bindings.
    if (command != 0xFFFFFFFFu && binding != nullptr) break;
  }
  // With a command, one row is enough to rebuild and `redraw` plays no part. With -1 the removed
  // bindings may belong to different commands, so every row's keys are refreshed.
  if (command != 0xFFFFFFFFu)
    (void)UpdateRowKeys(command, 1, nullptr);
  else
    RefreshAllRowKeys(redraw);
}

void CKV3KeyboardShortcutsPane::ReplaceBindings(gCArray<CShortcutKeyData*>* bindings) {
  // The old bindings must go before the move, which overwrites the pointers to them. Afterwards
  // the pane owns what the caller's list held, and the caller must not delete it.
  ClearBindings();
  bindings_ = std::move(*bindings);
  RefreshAllRowKeys(1);
}

bool CKV3KeyboardShortcutsPane::StoreKey(const CShortcutKeyData& key, CShortcutKeyData* edited) {
  // An edited binding is overwritten in place and keeps its position among the command's keys; a
  // new one goes to the end of the list.
  CShortcutKeyData* target = edited != nullptr ? edited : NewBinding(key.command);
  if (target == nullptr) return false;
  target->shift = key.shift;
  target->ctrl = key.ctrl;
  target->alt = key.alt;
  target->command = key.command;
  target->reserved = 0;
  target->key = key.key;
  target->caseless = key.caseless;
  (void)UpdateRowKeys(key.command, 1, nullptr);
  return true;
}

// Runs in two rounds. The first call has no key and opens the dialog; its answer reaches
// OnPaneMessage, and OnAssignAnswer calls again with the key that was chosen. A conflict adds a
// third step, which ends in OnConflictAnswer.
void CKV3KeyboardShortcutsPane::AssignShortcut(uint32_t command, const CShortcutKeyData* key,
                                               CShortcutKeyData* edited) {
  if (key == nullptr) {
    CKV3YesNoDialogSetup setup;
    setup.questionId = sie::kAssignDialogText;
    setup.questionText = ShortcutPart(sie::kAssignText, 0)
                             .Concat(GetUiHost()->GetCommandText(command))
                             .Concat(ShortcutPart(sie::kAssignText, 1));
    setup.owner = this;
    (void)AddCustomData(&setup.customItems, kDialogKeyCommand, sie::kAssignDialogText);
    (void)AddCustomData(&setup.customItems, sie::kDataCommand, command);
    // The items describing the present key are added just for an edit. When they are left out,
    // OnAssignAnswer finds no edited binding and a new one is made.
    if (edited != nullptr) {
      (void)AddCustomData(&setup.customItems, sie::kDataKey, edited->key);
      (void)AddCustomData(&setup.customItems, sie::kDataCtrl, edited->ctrl);
      (void)AddCustomData(&setup.customItems, sie::kDataShift, edited->shift);
      (void)AddCustomData(&setup.customItems, sie::kDataAlt, edited->alt);
      (void)AddCustomData(&setup.customItems, sie::kDataEdited, PointerValue(edited));
    }
    (void)GetUiHost()->HandleCommand(sie::kCmdShowAssign, &setup, this);
    return;
  }
  CShortcutKeyData* other = FindBindingForKey(*key);
  // Confirming a binding's unchanged key finds that binding itself, which is no conflict, so it is
  // simply stored again.
  if (other != nullptr && other != edited) {
    AskAboutConflict(*key, other, edited);
    return;
  }
  if (!StoreKey(*key, edited)) ReportEditFailure(kStatusCreateFailed, sie::kKeyIncompleteText);
}

void CKV3KeyboardShortcutsPane::AskAboutConflict(const CShortcutKeyData& key,
                                                 CShortcutKeyData* other,
                                                 CShortcutKeyData* edited) {
  // The command already has this combination through another binding, so there is nothing to ask.
  // An edited binding keeps its old key: with keys A and B on one command, changing B to A leaves
  // both as they were.
  if (other->command == key.command) return;
  gCString combination;
  const gCString plus(u" + ");
  if (key.ctrl != 0) combination = combination.Concat(ShortcutPart(sie::kCtrlText, 0)).Concat(plus);
  if (key.shift != 0)
    combination = combination.Concat(ShortcutPart(sie::kShiftText, 0)).Concat(plus);
  if (key.alt != 0) combination = combination.Concat(ShortcutPart(sie::kAltText, 0)).Concat(plus);
  // The key code is shown as one upper-case character: code 97 with ctrl and alt gives the two
  // modifier texts, each followed by " + ", and then "A".
  const char16_t unit = static_cast<char16_t>(key.key);
  gCString character;
  (void)character.AssignN(&unit, 1);
  character.MakeUpper();
  combination = combination.Concat(character);
  const gCString otherText = GetUiHost()->GetCommandText(other->command);
  // The text comes in five parts, numbered 0 to 4, with the combination, the present owner's name
  // twice and the new command's name set between them.
  gCString message = ShortcutPart(sie::kConflictText, 0)
                         .Concat(combination)
                         .Concat(ShortcutPart(sie::kConflictText, 1))
                         .Concat(otherText)
                         .Concat(ShortcutPart(sie::kConflictText, 2))
                         .Concat(otherText)
                         .Concat(ShortcutPart(sie::kConflictText, 3))
                         .Concat(GetUiHost()->GetCommandText(key.command))
                         .Concat(ShortcutPart(sie::kConflictText, 4));
  message.ReplaceChar(u'@', u'\r');
  CKV3YesNoDialogSetup setup;
  setup.questionId = sie::kConflictDialog;
  setup.questionText = message;
  setup.buttonTextIds[0] = sie::kMoveAnswer;
  setup.buttonTextIds[1] = sie::kCancelAnswer;
  setup.owner = this;
  // The pane keeps no note of the open question; all that OnConflictAnswer needs travels in these
  // items. The edited pointer is added even when null, because a missing item is treated there as
  // an error.
  gCArray<CKV4DialogCustomData>& items = setup.customItems;
  (void)AddCustomData(&items, kDialogKeyCommand, sie::kConflictDialog);
  (void)AddCustomData(&items, sie::kDataCommand, key.command);
  (void)AddCustomData(&items, sie::kDataKey, key.key);
  (void)AddCustomData(&items, sie::kDataCtrl, key.ctrl);
  (void)AddCustomData(&items, sie::kDataShift, key.shift);
  (void)AddCustomData(&items, sie::kDataAlt, key.alt);
  (void)AddCustomData(&items, sie::kDataOther, PointerValue(other));
  (void)AddCustomData(&items, sie::kDataEdited, PointerValue(edited));
  (void)GetUiHost()->HandleCommand(sie::kCmdShowYesNo, &setup, this);
}

namespace {

// The key a dialog's custom data describes; false when an item of it is missing.
bool ReadDialogKey(const CKV3Pane& dialog, CShortcutKeyData* key) {
  const CKV4DialogCustomData* command = dialog.FindCommandParam(sie::kDataCommand);
  const CKV4DialogCustomData* code = dialog.FindCommandParam(sie::kDataKey);
  const CKV4DialogCustomData* ctrl = dialog.FindCommandParam(sie::kDataCtrl);
  const CKV4DialogCustomData* shift = dialog.FindCommandParam(sie::kDataShift);
  const CKV4DialogCustomData* alt = dialog.FindCommandParam(sie::kDataAlt);
  // Checked before the first write, so on false the caller's key is unchanged.
  if (command == nullptr || code == nullptr || ctrl == nullptr || shift == nullptr ||
      alt == nullptr)
    return false;
  key->command = static_cast<uint32_t>(command->value);
  key->key = static_cast<int32_t>(code->value);
  key->ctrl = ctrl->value != 0 ? 1 : 0;
  key->shift = shift->value != 0 ? 1 : 0;
  key->alt = alt->value != 0 ? 1 : 0;
  // The dialog items do not carry this flag, so it is worked out again from the key code.
  key->caseless = IsCaselessChar(key->key);
  return true;
}

}  // namespace

void CKV3KeyboardShortcutsPane::OnAssignAnswer(CKV3Pane* dialog) {
  if (dialog->FindCommandParam(sie::kDataKey) == nullptr) return;  // no key was pressed
  CShortcutKeyData key;
  if (!ReadDialogKey(*dialog, &key)) {
    ReportEditFailure(kStatusCreateFailed, sie::kKeyIncompleteText);
    return;
  }
  CShortcutKeyData* edited = nullptr;
  if (const CKV4DialogCustomData* item = dialog->FindCommandParam(sie::kDataEdited))
    edited = reinterpret_cast<CShortcutKeyData*>(static_cast<intptr_t>(item->value));
  // A binding the working copy no longer holds is not written through.
  if (edited != nullptr && !HoldsBinding(edited)) edited = nullptr;
  // Goes back through AssignShortcut rather than straight to StoreKey, so that the new key is
  // checked against the other bindings.
  AssignShortcut(key.command, &key, edited);
}

void CKV3KeyboardShortcutsPane::OnConflictAnswer(CKV3Pane* dialog) {
  CShortcutKeyData key;
  const CKV4DialogCustomData* other = dialog->FindCommandParam(sie::kDataOther);
  const CKV4DialogCustomData* edited = dialog->FindCommandParam(sie::kDataEdited);
  // Both pointer items must be present, but the edited one may hold 0, which means that a new
  // binding is wanted.
  if (!ReadDialogKey(*dialog, &key) || other == nullptr || edited == nullptr) {
    ReportEditFailure(kStatusCreateFailed, sie::kKeyIncompleteText);
    return;
  }
  auto* held = reinterpret_cast<CShortcutKeyData*>(static_cast<intptr_t>(other->value));
  auto* target = reinterpret_cast<CShortcutKeyData*>(static_cast<intptr_t>(edited->value));
  if (!HoldsBinding(target)) target = nullptr;
  // The check matters for null too: RemoveBinding with -1 and no binding would match everything
  // and empty the working copy. The old owner loses the key before StoreKey gives it to the new
  // one.
  if (HoldsBinding(held)) RemoveBinding(0xFFFFFFFFu, held, 0);
  if (!StoreKey(key, target)) ReportEditFailure(kStatusCreateFailed, sie::kKeyIncompleteText);
}

int64_t CKV3KeyboardShortcutsPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b,
                                                 int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      DestroyContents();
      return 0;
    case kMsgPaneAnswer: {
      auto* dialog = dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
      const CKV4DialogCustomData* asked =
          dialog != nullptr ? dialog->FindCommandParam(kDialogKeyCommand) : nullptr;
      // Only result 1 from a dialog carrying the command item is acted on; any other answer
      // changes nothing. The message counts as handled either way.
      if (asked == nullptr || static_cast<int64_t>(b) != 1) return 3;
      if (static_cast<uint32_t>(asked->value) == sie::kAssignDialogText) OnAssignAnswer(dialog);
      if (static_cast<uint32_t>(asked->value) == sie::kConflictDialog) OnConflictAnswer(dialog);
      return 3;
    }
    default:
      return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
  }
}

void CKV3KeyboardShortcutsPane::LoadDefaults() {
  ShortcutStore& store = GetShortcutStore();
  gCFPath path;
  gCFile file;
  if (store.GetDefaultShortcutFile(&path) != kStatusOk ||
      file.OpenExisting(&path, FileAccessMode::kRead) != kStatusOk) {
    ReportEditFailure(kStatusReadWrite, sie::kFileMissingText);
    return;
  }
  // Cleared only after the file has been opened, so a missing defaults file leaves the present
  // bindings alone.
  ClearBindings();
  (void)store.ParseShortcutFile(&file, &bindings_);
  (void)file.Close();
  RefreshAllRowKeys(1);
}

// Writes the working copy as it stands, including edits that have not yet been confirmed with OK.
void CKV3KeyboardShortcutsPane::ExportFile() {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return;
  gCFPath path;
  const gCStatus asked = locations->ShowFileDialog(kLocationShortcuts, 0, &path, gCString(), 0);
  // This status ends the export without a message; other failures are reported.
  if (asked == kStatusHandled) return;
  if (asked != kStatusOk) {
    ReportEditFailure(asked, sie::kFileMissingText);
    return;
  }
  (void)GetShortcutStore().SaveShortcutFile(path, bindings_);
}

void CKV3KeyboardShortcutsPane::ImportFile() {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return;
  gCFPath path;
  const gCStatus asked = locations->ShowFileDialog(kLocationShortcuts, 1, &path, gCString(), 0);
  if (asked == kStatusHandled) return;
  gCFile file;
  if (asked != kStatusOk || file.OpenExisting(&path, FileAccessMode::kRead) != kStatusOk) {
    ReportEditFailure(kStatusReadWrite, sie::kFileMissingText);
    return;
  }
  // Parsed into a separate list, so a file that fails or holds no bindings leaves the working copy
  // untouched.
  gCArray<CShortcutKeyData*> read;
  const gCStatus parsed = GetShortcutStore().ParseShortcutFile(&file, &read);
  (void)file.Close();
  if (parsed != kStatusOk || read.Count() == 0) {
    // A failed parse may already have added bindings, and this list is their sole owner.
    DeleteAll(&read);
    ReportEditFailure(kStatusBadParameter, sie::kIncompleteText);
    return;
  }
  ReplaceBindings(&read);
}

// Returns 0 for a menu that is not this pane's, and 2 for its own, even when the item is unknown.
int64_t CKV3KeyboardShortcutsPane::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != sie::kMenu) return 0;
  switch (itemId) {
    case sie::kOpenAllText:
      SetGroupsOpen(0xFFFFFFFFu, 1);
      break;
    case sie::kCollapseAllText:
      SetGroupsOpen(0xFFFFFFFFu, 0);
      break;
    case sie::kRemoveAllText:
      for (int32_t i = bindings_.Count() - 1; i >= 0; --i) {
        delete bindings_.GetAtChecked(i);
        bindings_.RemoveAt(i);
      }
      // The rows are refreshed once, after the last binding has gone, rather than at each removal.
      RefreshAllRowKeys(1);
      break;
    case sie::kRevertText:
      (void)BuildShortcutList();
      break;
    case sie::kDefaultsText:
      LoadDefaults();
      break;
    case sie::kExportText:
      ExportFile();
      break;
    case sie::kImportText:
      ImportFile();
      break;
    default:
      break;
  }
  return 2;
}
