// The folders of the kinds: program, user and start folders, the per-user data and settings
// folders, and the proposed save names. None of it uses the manager's state.
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/SpecialFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/shell/CAppBase.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/detail/FileLocationTable.h"

namespace {

// The folder name the preference store and the restart painting already use.
constexpr char16_t kApplicationFolder[] = u"Kolvane";
// Reported when a kind's folder cannot be opened in the file manager.
constexpr uint32_t kOpenFolderFailure = 3000000233u;

bool IsMissingText(const gCString& text) { return text.Left(2) == u"%%"; }

// Part `part` of a folder string; kStatusTextResource when the string table lacks it, so a
// kind never silently lands in its parent folder.
gCStatus FolderPart(uint32_t id, uint32_t part, gCString* out) {
  if (!HasLocationText(id)) return kStatusTextResource;
  *out = LocationText(id, part);
  return kStatusOk;
}

gCStatus AppendPart(gCFolderRef* folder, uint32_t id, uint32_t part) {
  gCString text;
  const gCStatus got = FolderPart(id, part, &text);
  return got != kStatusOk ? got : folder->AppendColonPath(text);
}

// A base folder from the environment + "Kolvane", made when missing unless `create` is 0.
gCStatus ApplicationFolder(gCStatus (*base)(gCBasePath*), gCFolderRef* folder, uint32_t create) {
  if (folder == nullptr) return kStatusBadParameter;
  gCFolderRef made;
  if (base(&made) != kStatusOk || !made.IsSet()) return kStatusCreateFailed;
  if (made.AppendColonPath(gCString(kApplicationFolder)) != kStatusOk) return kStatusCreateFailed;
  if (create != 0 && !made.Exists() && made.Create() != kStatusOk) return kStatusCreateFailed;
  *folder = made;
  return kStatusOk;
}

// A text with its "|" parts, as a name and its extension are joined.
gCString WholeText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetStringTable().GetWholeString(&text, id);
  return IsMissingText(text) ? gCString() : text;
}

gCStatus MakeWhenMissing(gCFolderRef* folder) {
  if (!folder->Exists() && folder->Create() != kStatusOk) return kStatusCreateFailed;
  return kStatusOk;
}

}  // namespace

gCString LocationText(uint32_t id, uint32_t part) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, part);
  return IsMissingText(text) ? gCString() : text;
}

bool HasLocationText(uint32_t id) {
  CAppBase* app = GetApp();
  if (app == nullptr) return false;
  gCString text;
  app->GetString(text, id, 0);
  return !IsMissingText(text);
}

gCStatus CKV3FileLocationManager::GetUserDataFolder(gCFolderRef* folder, uint32_t create) {
  return ApplicationFolder(GetAppDataFolder, folder, create);
}

gCStatus CKV3FileLocationManager::GetSettingsFolder(gCFolderRef* folder) {
  return ApplicationFolder(GetConfigFolder, folder, 1);
}

gCStatus CKV3FileLocationManager::GetDefaultFolder(FileLocationId id, gCFolderRef* folder,
                                                   uint32_t create) {
  if (folder == nullptr) return kStatusBadParameter;
  const FileLocationRow* row = FindLocationRow(id);
  if (row == nullptr || row->user == UserFolderRule::kNone) return kStatusBadParameter;
  gCFolderRef result;
  gCStatus status = kStatusOk;
  switch (row->user) {
    case UserFolderRule::kPaintings:
      status = GetDocumentsFolder(&result);
      if (status == kStatusOk) status = AppendPart(&result, kPaintingFolderString, 0);
      break;
    case UserFolderRule::kScripts:
      status = GetUserDataFolder(&result, create);
      if (status == kStatusOk) status = AppendPart(&result, kScriptFolderString, 0);
      break;
    case UserFolderRule::kPictures:
      status = GetPicturesFolder(&result);
      break;
    case UserFolderRule::kDocuments:
      status = GetDocumentsFolder(&result);
      break;
    case UserFolderRule::kContentRoot:
    case UserFolderRule::kContent:
      status = GetUserDataFolder(&result, create);
      if (status == kStatusOk) status = AppendPart(&result, kContentRootString, 0);
      if (status == kStatusOk && row->user == UserFolderRule::kContent)
        status = AppendPart(&result, row->folderString, 1);
      break;
    case UserFolderRule::kSettings:
      status = ApplicationFolder(GetConfigFolder, &result, create);
      if (status == kStatusOk) status = AppendPart(&result, row->folderString, 1);
      break;
    case UserFolderRule::kNone:
      return kStatusBadParameter;
  }
  if (status != kStatusOk) return status;
  if (create != 0 && MakeWhenMissing(&result) != kStatusOk) return kStatusCreateFailed;
  *folder = result;
  return kStatusOk;
}

gCStatus CKV3FileLocationManager::GetFolder(FileLocationId id, gCFolderRef* folder) {
  if (folder == nullptr) return kStatusBadParameter;
  const FileLocationRow* row = FindLocationRow(id);
  if (row == nullptr || row->program == ProgramFolderRule::kNone) return kStatusBadParameter;
  if (row->program == ProgramFolderRule::kUserFolder) return GetDefaultFolder(id, folder, 1);
  gCString text;
  const gCStatus got = FolderPart(row->folderString, 0, &text);
  if (got != kStatusOk) return got;
  gCFolderRef result;
  const gCStatus set = result.SetRelative(text, 0);
  if (set != kStatusOk) return set;
  // The program's folder is read-only and shared by every user: a kind that ships nothing there
  // simply has no folder on disk, and what a person adds goes to the user folder.
  *folder = result;
  return kStatusOk;
}

gCStatus CKV3FileLocationManager::GetStartFolder(FileLocationId id, gCFolderRef* folder) {
  if (folder == nullptr) return kStatusBadParameter;
  const FileLocationRow* row = FindLocationRow(id);
  if (row == nullptr) return GetDocumentsFolder(folder);
  switch (row->start) {
    case StartFolderRule::kUserFolder:
      return GetDefaultFolder(id, folder, 1);
    case StartFolderRule::kStencilFolder:
      return GetDefaultFolder(kLocationStencils, folder, 1);
    case StartFolderRule::kUserFolderAnyway:
      (void)GetDefaultFolder(id, folder, 1);  // the dialog starts wherever it can
      return kStatusOk;
    case StartFolderRule::kPictures:
      return GetPicturesFolder(folder);
    case StartFolderRule::kPicturesAnyway:
      (void)GetPicturesFolder(folder);  // the dialog starts wherever it can
      return kStatusOk;
    case StartFolderRule::kDocuments:
      break;
  }
  return GetDocumentsFolder(folder);
}

gCString CKV3FileLocationManager::GetDefaultFileName(FileLocationId id) {
  const FileLocationRow* row = FindLocationRow(id);
  if (row == nullptr || row->nameString == 0 || !HasLocationText(row->nameString))
    return gCString();
  const gCString name = WholeText(row->nameString);
  if (row->extensionString == 0) return name;
  if (!HasLocationText(row->extensionString)) return gCString();
  return name.Concat(WholeText(row->extensionString));
}

gCStatus CKV3FileLocationManager::OpenDefaultFolder(FileLocationId id) {
  gCFolderRef folder;
  gCStatus status = GetDefaultFolder(id, &folder, 1);
  if (status == kStatusOk && !folder.Exists()) status = kStatusCreateFailed;
  if (status == kStatusOk) {
    gCString text;
    folder.GetPath(&text);
    status = ShellOpenPath(gCFPath(text));
  }
  if (status != kStatusOk) ReportError(kStatusCreateFailed, LocationText(kOpenFolderFailure, 0));
  return kStatusOk;
}
