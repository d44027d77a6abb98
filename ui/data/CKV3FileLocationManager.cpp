/*
 * Runs the open and save dialogs and remembers, per location id, the folder and the save type that
 * were last used. ShowFileDialog is the main path: MakeStartPath picks the starting place,
 * BuildTypeList offers the file types, and an accepted dialog is stored through RememberFolder
 * and, when saving, RememberType. Init has to come first, because the type lists draw on the
 * records it fills. The location and export type lists own the objects they point to.
 */
#include "ui/data/CKV3FileLocationManager.h"

#include <new>

#include "framework/core/SpecialFolders.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFTypeList.h"
#include "framework/core/gCStream.h"
#include "framework/shell/gCFileDlg.h"
#include "ui/data/detail/FileLocationTable.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

// The image kinds' preselected save types by name.
constexpr char16_t kExportedImageType[] = u"JPG";
constexpr char16_t kOtherImageType[] = u"PNG";

}  // namespace

static_assert(kProgramFileTypeCount == 16, "one record per program file type");

CKV3FileLocationManager::CKV3FileLocationManager() = default;

// The lists hold plain pointers, so the entries are deleted one by one before the arrays release
// their storage.
CKV3FileLocationManager::~CKV3FileLocationManager() {
  for (CKV3FileLocation* location : locations_) delete location;
  for (CKV3FileExportType* type : exportTypes_) delete type;
  (void)locations_.Free();  // only frees
  (void)exportTypes_.Free();
}

gCStatus CKV3FileLocationManager::FillRecords() {
  for (int32_t i = 0; i < kProgramFileTypeCount; ++i) {
    // Record i is built from row i, so the record numbers in the location table can index types_
    // directly.
    const FileTypeRow& row = ProgramFileTypeRow(i);
    FileTypeRecord& record = types_[i];
    record.id = row.fileTypeId;
    // A missing text leaves the record's text empty; the record is built regardless.
    record.description = LocationText(row.descriptionString, 0);
    record.extensions = LocationText(row.extensionString, 0);
    record.mimeType = gCString();
    record.typeCode = FourCharCode(row.code);
  }
  return kStatusOk;
}

gCStatus CKV3FileLocationManager::Init() {
  (void)FillRecords();
  // Whatever goes wrong in reading the settings is reported as kStatusCreateFailed.
  return ReadSettings() == kStatusOk ? kStatusOk : kStatusCreateFailed;
}

const FileTypeRecord& CKV3FileLocationManager::GetTypeRecord(int32_t index) const {
  // An index out of range falls back to record 0: with 16 records, -1 and 16 both give record 0,
  // while 15 gives the last one.
  return types_[index < 0 || index >= kProgramFileTypeCount ? 0 : index];
}

// Null means that no folder is known for the id yet, which RememberFolder takes as the cue to
// create an entry.
CKV3FileLocation* CKV3FileLocationManager::FindLocation(FileLocationId id) const {
  for (CKV3FileLocation* location : locations_)
    if (location != nullptr && location->id == id) return location;
  return nullptr;
}

CKV3FileExportType* CKV3FileLocationManager::FindExportType(FileLocationId id) const {
  for (CKV3FileExportType* type : exportTypes_)
    if (type != nullptr && type->id == id) return type;
  return nullptr;
}

gCStatus CKV3FileLocation::SetFolder(const gCString& path) {
  // The folder object is created on first use and given a new path on later calls.
  if (!folder) {
    folder.reset(new gCFolderRef());
    if (!folder) return kStatusNoMemory;
  }
  return folder->SetPath(path);
}

// Takes the path of a file and stores the folder that holds it, replacing the one kept for this
// id.
gCStatus CKV3FileLocationManager::RememberFolder(FileLocationId id, const gCFPath* path) {
  if (path == nullptr) return kStatusBadParameter;
  gCFolderRef chosen;
  const gCStatus got = gCFPath::GetFolderRef(*path, &chosen);
  if (got != kStatusOk) return got;
  gCString text;
  chosen.GetPath(&text);
  if (CKV3FileLocation* location = FindLocation(id))
    return location->SetFolder(text) == kStatusOk ? kStatusOk : kStatusCreateFailed;
  // The entry is completed before it joins the list, so a failure can delete it without leaving a
  // dangling pointer behind.
  CKV3FileLocation* location = new CKV3FileLocation();
  if (location == nullptr) return kStatusCreateFailed;
  location->id = id;
  if (location->SetFolder(text) != kStatusOk) {
    delete location;
    return kStatusCreateFailed;
  }
  const gCStatus added = locations_.Add(location);
  // The list becomes the owner only when Add succeeds; until then the entry has to be deleted
  // here.
  if (added != kStatusOk) delete location;
  return added;
}

gCStatus CKV3FileLocationManager::RememberType(FileLocationId id, uint32_t fileType) {
  CKV3FileExportType* type = FindExportType(id);
  if (type == nullptr) {
    type = new CKV3FileExportType();
    if (type == nullptr) return kStatusCreateFailed;
    if (exportTypes_.Add(type) != kStatusOk) {
      delete type;
      return kStatusCreateFailed;
    }
  }
  // Set for new and known entries alike. A new one is already in the list here, and nothing
  // between Add and this line can fail.
  type->id = id;
  type->fileType = fileType;
  return kStatusOk;
}

namespace {

// The path a dialog starts on: the name inside the folder, or the folder itself when there is
// no name that could be one file of it.
gCStatus StartOn(const gCFolderRef& folder, const gCString& name, gCFPath* path) {
  if (!name.IsEmpty() && folder.Append(name, path) == kStatusOk) return kStatusOk;
  gCString text;
  folder.GetPath(&text);
  return path->SetPathByValue(text);
}

}  // namespace

gCStatus CKV3FileLocationManager::MakeStartPath(FileLocationId id, const gCString& name,
                                                gCFPath* path, uint32_t keepRemembered) {
  if (path == nullptr) return kStatusBadParameter;
  // A nonzero keepRemembered passes over the remembered folder, and ShowFileDialog then stores
  // nothing either, so such a dialog neither uses nor changes the memory.
  if (keepRemembered == 0) {
    const CKV3FileLocation* location = FindLocation(id);
    // A remembered folder that is gone is passed over; it stays until replaced.
    if (location != nullptr && location->folder && location->folder->IsSet() &&
        location->folder->Exists())
      return StartOn(*location->folder, name, path);
  }
  gCFolderRef start;
  const gCStatus got = GetStartFolder(id, &start);
  if (got != kStatusOk) return got;
  // ShowFileDialog takes this status as the sign to try again with its own fallbacks.
  if (!start.Exists()) return kStatusCreateFailed;
  return StartOn(start, name, path);
}

// The index is not checked here, unlike in GetTypeRecord, so callers must keep it between 0 and
// 15.
gCStatus CKV3FileLocationManager::AddRecord(gCFTypeList* list, int32_t index) const {
  return list->AddRecord(types_[index]);
}

// Tells three kinds of location apart: no types, one or two program records, and images. For
// images an open dialog lists more than a save dialog.
gCStatus CKV3FileLocationManager::BuildTypeList(FileLocationId id, gCFTypeList* list,
                                                uint32_t open) const {
  if (list == nullptr) return kStatusBadParameter;
  list->SetAllFiles(false);
  const FileLocationRow* row = FindLocationRow(id);
  if (row == nullptr || row->types == DialogTypes::kNone) {
    // Only "All Files" for an open dialog; a save dialog lists nothing.
    list->SetAllFiles(open != 0);
    return kStatusOk;
  }
  if (row->types == DialogTypes::kRecords) {
    gCStatus status = AddRecord(list, row->firstRecord);
    int32_t selected = row->firstRecord;
    // A negative secondRecord means there is none. With records 3 and 4 both are listed and 4 is
    // preselected; with 3 and -1 only 3 is listed and selected.
    if (status == kStatusOk && row->secondRecord >= 0) {
      status = AddRecord(list, row->secondRecord);
      selected = row->secondRecord;
    }
    if (status != kStatusOk) return status;
    if (open != 0 && !row->neverAllFiles) list->SetAllFiles(true);
    (void)list->SetSelection(static_cast<FileTypeId>(types_[selected].id));
    return kStatusOk;
  }
  // The group offered in both directions comes first; opening then adds the read-only images and
  // an entry that covers all of them.
  gCStatus status = list->AddTypeGroup(kReadWriteTypeBase);
  if (status != kStatusOk) return status;
  if (open != 0) {
    status = list->AddTypeGroup(kFileTypeReadOnlyImageGroup);
    if (status == kStatusOk) status = list->AddPlainId(kFileTypeAllImagesProject);
    if (status != kStatusOk) return status;
    list->SetAllFiles(true);
    (void)list->SetSelection(kFileTypeAllImagesProject);
    return kStatusOk;
  }
  SelectSaveType(id, list);
  return kStatusOk;
}

void CKV3FileLocationManager::SelectSaveType(FileLocationId id, gCFTypeList* list) const {
  if (list == nullptr) return;
  const CKV3FileExportType* type = FindExportType(id);
  // Both 0 and 0xFFFFFFFF stand for no remembered type. A remembered type must also be in this
  // list, or the default by name is used.
  if (type != nullptr && type->fileType != 0xFFFFFFFFu && type->fileType != 0 &&
      list->IndexOfType(static_cast<FileTypeId>(type->fileType)) >= 0) {
    (void)list->SetSelection(static_cast<FileTypeId>(type->fileType));
    return;
  }
  const char16_t* name = id == kLocationExportedImages ? kExportedImageType : kOtherImageType;
  (void)list->SelectTypeByName(gCString(name));
}

gCStatus CKV3FileLocationManager::ShowFileDialog(FileLocationId id, uint32_t open, gCFPath* path,
                                                 gCString defaultName, uint32_t keepRemembered) {
  gCFTypeList list;
  if (path == nullptr) return kStatusBadParameter;
  // Saving needs a name to suggest. An open dialog without one simply starts on the folder.
  if (open == 0 && defaultName.IsEmpty()) defaultName = GetDefaultFileName(id);

  gCStatus status = MakeStartPath(id, defaultName, path, keepRemembered);
  // Second attempt. If the start folder is known but gone, MakeStartPath ends here, GetStartFolder
  // succeeds again and the result is kStatusReadWrite. If it is unknown, opening starts on the
  // desktop and saving fails.
  if (status == kStatusCreateFailed) {
    gCFolderRef start;
    if (GetStartFolder(id, &start) != kStatusOk) {
      if (open == 0) return kStatusCreateFailed;
      if (GetDesktopFolder(&start) != kStatusOk) return kStatusCreateFailed;
    }
    if (!start.Exists()) return kStatusReadWrite;
    status = StartOn(start, defaultName, path);
  }
  if (status != kStatusOk) return status;

  status = BuildTypeList(id, &list, open);
  if (status != kStatusOk) return status;
  // The dialogs hold the application's modal state while they are up.
  status = open != 0 ? AskOpenFileName(*path, &list) : AskSaveFileName(*path, &list);
  // A cancelled or failed dialog returns its status and leaves the remembered folder and type as
  // they were.
  if (status != kStatusOk || keepRemembered != 0) return status;
  // Read after the dialog, when the list holds the type the user settled on. Opening a file does
  // not change the type kept for saving.
  if (open == 0) (void)RememberType(id, static_cast<uint32_t>(list.GetSelection()));
  (void)RememberFolder(id, path);  // a folder that cannot be kept only goes unremembered
  return kStatusOk;
}

int64_t CKV3FileLocationManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)a;
  (void)flag;
  if (id == kMsgWriteSettings)
    (void)WriteSettings(reinterpret_cast<gCStream*>(static_cast<uintptr_t>(b)));  // passes on
  return 0;
}
