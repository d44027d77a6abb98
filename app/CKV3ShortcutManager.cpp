/*
 * Holds the program's key bindings as a table of heap-allocated records and turns a key press into
 * a command by scanning that table from the front, so the earlier of two equal bindings wins.
 * LoadShortcuts installs the key hook, then fills the table from the user's file or, failing that,
 * a default file. The hook calls back with a probe record, which is compared with each binding
 * until one matches. The table owns its records: pointers handed out by the lookups die when the
 * bindings are cleared or replaced. Folders come from replaceable functions, so a substitute must
 * be set before loading to have an effect there.
 */
#include "app/CKV3ShortcutManager.h"

#include <new>

#include "app/CDWXApp.h"
#include "app/CKV3ShortcutHandler.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"

namespace {

// Application string ids. The three names are read through TextOr and have built-in fallbacks; the
// four message texts go to Report, which has none.
constexpr uint32_t kUserFileName = 204;
constexpr uint32_t kDefaultFileName = 205;
constexpr uint32_t kResourcesFolderName = 230;
constexpr uint32_t kNoShortcutFileText = 3000000212u;
constexpr uint32_t kOpenFailedText = 3000000213u;
constexpr uint32_t kParseFailedText = 3000000214u;
constexpr uint32_t kNoHookText = 3000000258u;

// A string starting with "%%" counts as missing from the string table, and the built-in text takes
// its place.
gCString TextOr(uint32_t id, const char16_t* builtIn) {
  gCString text;
  GetAppString(&text, id, 0);
  return text.Left(2) == u"%%" ? gCString(builtIn) : text;
}

// Only the probe's Backspace is folded: a probe of 8 is compared as 127, so a stored binding must
// hold 127 to be reached by either key. Modifiers must be equal as numbers, not merely both
// non-zero; the caseless field plays no part.
bool Matches(const CShortcutKeyData& binding, const CShortcutKeyData& probe) {
  const int32_t key = probe.key == kKeyCodeBackspace ? kKeyCodeDelete : probe.key;
  return binding.key == key && binding.shift == probe.shift && binding.ctrl == probe.ctrl &&
         binding.alt == probe.alt;
}

bool IsUserCommand(uint32_t command) {
  return command >= kFirstShortcutCommand && command <= kLastShortcutCommand;
}

// A plain path cannot tell whether its file is there; a file reference can.
bool FileExists(const gCFPath& path) { return gCFRef(path).Exists(); }

// The file in the folder, when the folder can be had and the file is there.
bool FileIn(const std::function<gCStatus(gCFolderRef*)>& folder, const gCString& name,
            gCFPath* out) {
  gCFolderRef where;
  if (!folder || folder(&where) != kStatusOk) return false;
  gCFPath file;
  // Works on a local path, so the caller's `out` changes only once the file is known to exist.
  if (where.Append(name, &file) != kStatusOk || !FileExists(file)) return false;
  *out = file;
  return true;
}

}  // namespace

CKV3ShortcutManager::CKV3ShortcutManager() {
  folders_.user = [](gCFolderRef* out) { return CKV3FileLocationManager::GetSettingsFolder(out); };
  folders_.language = GetLanguageFolder;
  // The resources folder name gains a colon to become a relative folder: "Resources" is passed as
  // "Resources:".
  folders_.program = [](const gCString& name, gCFolderRef* out) {
    return out->SetRelative(name.Concat(gCString(u":")), 0);
  };
}

CKV3ShortcutManager::~CKV3ShortcutManager() {
  // The array holds plain pointers, so its own destruction would not delete the records.
  ClearBindings();
  // The hook's own destructor takes it back from the application.
  handler_.reset();
}

void CKV3ShortcutManager::SetFolders(ShortcutFolders folders) {
  if (folders.user) folders_.user = std::move(folders.user);
  if (folders.language) folders_.language = std::move(folders.language);
  if (folders.program) folders_.program = std::move(folders.program);
}

uint32_t CKV3ShortcutManager::FindCommandForKey(const CShortcutKeyData& probe) const {
  for (int32_t i = 0; i < bindings_.Count(); ++i) {
    const CShortcutKeyData* binding = bindings_[i];
    if (binding != nullptr && Matches(*binding, probe)) return binding->command;
  }
  return kNoShortcutCommand;
}

uint32_t CKV3ShortcutManager::RunShortcut(const CShortcutKeyData& probe) {
  const CShortcutKeyData* found = nullptr;
  for (int32_t i = 0; i < bindings_.Count() && found == nullptr; ++i)
    if (bindings_[i] != nullptr && Matches(*bindings_[i], probe)) found = bindings_[i];
  if (found == nullptr) return 0;
  // Copied out before anything runs: a command that replaces the bindings deletes the record
  // `found` points to.
  const uint32_t command = found->command;
  // A matched key is consumed even when its command may not run, so it does not fall through to
  // the window.
  if (!IsCommandListable(command)) return 2;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  // Undo, paste and the like do nothing from the keyboard while their menu shows them greyed.
  if (menus != nullptr && menus->IsCommandGreyed(command)) return 2;
  // Comes before the command runs, because layer commands prefer an open layer menu's entry to the
  // engine's current layer.
  if (menus != nullptr) menus->ClearMenuEntries();
  if (UiHost* host = GetUiHost()) (void)host->HandleCommand(command, nullptr, this);
  return 2;
}

// The result still belongs to the table; the caller must not delete it or keep it across a change
// of bindings.
CShortcutKeyData* CKV3ShortcutManager::FindBindingForCommand(uint32_t command) const {
  if (!IsUserCommand(command)) return nullptr;
  for (int32_t i = 0; i < bindings_.Count(); ++i)
    if (bindings_[i] != nullptr && bindings_[i]->command == command) return bindings_[i];
  return nullptr;
}

gCStatus CKV3ShortcutManager::GetBindingsForCommand(uint32_t command,
                                                    gCArray<CShortcutKeyData*>* out) const {
  if (!IsUserCommand(command) || out == nullptr) return kStatusBadParameter;
  for (int32_t i = 0; i < bindings_.Count(); ++i)
    if (bindings_[i] != nullptr && bindings_[i]->command == command) (void)out->Add(bindings_[i]);
  return kStatusOk;
}

gCStatus CKV3ShortcutManager::SetBindings(const gCArray<CShortcutKeyData*>* bindings) {
  if (bindings == nullptr) return kStatusBadParameter;
  // The panel may hand the table's own array back; copy before clearing.
  gCArray<CShortcutKeyData*> copies;
  for (int32_t i = 0; i < bindings->Count(); ++i) {
    const CShortcutKeyData* source = (*bindings)[i];
    if (source == nullptr) continue;
    auto* copy = new (std::nothrow) CShortcutKeyData(*source);
    if (copy == nullptr) continue;
    // A copy the array did not take has no other owner, so it is deleted here.
    if (copies.Add(copy) != kStatusOk) delete copy;
  }
  ClearBindings();
  // The old records must already be deleted, since the assignment replaces the only pointers to
  // them.
  bindings_ = std::move(copies);
  return kStatusOk;
}

void CKV3ShortcutManager::ClearBindings() {
  for (int32_t i = 0; i < bindings_.Count(); ++i) delete bindings_[i];
  (void)bindings_.RemoveAll();  // frees the storage too
}

void CKV3ShortcutManager::Report(gCStatus code, uint32_t text) const {
  gCString message;
  GetAppString(&message, text, 0);
  // Without a UI host the message is dropped.
  if (UiHost* host = GetUiHost()) host->ShowErrorMessage(code, message);
}

gCStatus CKV3ShortcutManager::UserFilePath(gCFPath* out) const {
  gCFolderRef folder;
  // An unset folder source is treated as a missing file.
  const gCStatus found = folders_.user ? folders_.user(&folder) : kStatusFileNotFound;
  if (found != kStatusOk) return found;
  return folder.Append(TextOr(kUserFileName, u"currentshortcuts.sck"), out);
}

gCStatus CKV3ShortcutManager::GetDefaultShortcutPath(gCFPath* out) const {
  if (out == nullptr) return kStatusBadParameter;
  const gCString name = TextOr(kDefaultFileName, u"defaultshortcuts.sck");
  const gCString folder = TextOr(kResourcesFolderName, u"Resources");
  if (FileIn(folders_.language, name, out)) return kStatusOk;
  // Binds the folder name so that the two-argument source fits the one-argument form FileIn
  // expects.
  const auto program = [this, &folder](gCFolderRef* where) {
    return folders_.program ? folders_.program(folder, where) : kStatusFileNotFound;
  };
  if (FileIn(program, name, out)) return kStatusOk;
  return kStatusReadWrite;
}

gCStatus CKV3ShortcutManager::LoadShortcuts() {
  handler_.reset(new CKV3ShortcutHandler(this));
  if (!handler_) {
    Report(kStatusCreateFailed, kNoHookText);
    return kStatusOk;
  }
  // The application gets a plain pointer while handler_ stays the owner. Installing the hook
  // before any file is read keeps the assign dialog and the arrow-key nudge working when loading
  // fails.
  if (CAppBase* app = GetApp()) app->SetShortcutManager(handler_.get());
  gCFPath user;
  if (UserFilePath(&user) != kStatusOk) {
    Report(kStatusReadWrite, kNoShortcutFileText);
    return kStatusOk;
  }
  gCFPath source = user;
  const bool fromDefault = !FileExists(user);
  // An existing user file skips the default lookup, and `source` stays the user's path.
  if (fromDefault && (GetDefaultShortcutPath(&source) != kStatusOk || !FileExists(source))) {
    Report(kStatusReadWrite, kNoShortcutFileText);
    return kStatusOk;
  }
  gCFile file;
  const gCStatus opened = file.Open(&source, FileAccessMode::kRead);
  if (opened != kStatusOk) {
    Report(opened, kOpenFailedText);
    return kStatusOk;
  }
  // The null target means the own table, which is cleared before reading.
  const gCStatus parsed = ParseShortcutFile(&file, nullptr);
  (void)file.Close();
  // Returning here also keeps a partly read default file from being saved as the user's.
  if (parsed != kStatusOk) {
    Report(parsed, kParseFailedText);
    return kStatusOk;
  }
  // From then on the user's file exists and is what the next start reads.
  if (fromDefault) (void)SaveShortcutFile(&user, nullptr);
  return kStatusOk;
}

gCStatus CKV3ShortcutManager::SaveUserShortcuts() {
  gCFPath user;
  const gCStatus found = UserFilePath(&user);
  // A folder failure is returned without a message, unlike a failed save, which SaveShortcutFile
  // shows itself.
  if (found != kStatusOk) return found;
  return SaveShortcutFile(&user, nullptr);
}
