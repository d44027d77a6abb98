#include "framework/shell/gCFileDlg.h"

#include <string>
#include <vector>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFTypeList.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWinWindow.h"
#include "platform/Dialogs.h"

namespace {

DialogWindowEnabler gEnabler = nullptr;

// The dialogs' file-name buffer, terminator included.
constexpr int64_t kMaxFileName = 1024;
// The system's dialog errors that the statuses are made from.
constexpr uint32_t kErrInitialization = 2, kErrNoTemplate = 3, kErrNoInstance = 4,
                   kErrLoadString = 5, kErrFindResource = 6, kErrLoadResource = 7,
                   kErrLockResource = 8, kErrMemAlloc = 9, kErrMemLock = 10, kErrNoHook = 11,
                   kErrDialogFailure = 0xFFFF, kErrBufferTooSmall = 0x3003;

gCStatus OpenDialogStatus(uint32_t error) {
  switch (error) {
    case 0:
      return kStatusHandled;  // cancelled
    case kErrInitialization:
    case kErrMemAlloc:
    case kErrMemLock:
    case kErrDialogFailure:
      return kStatusCreateFailed;
    default:
      return kStatusFileNotFound;
  }
}

gCStatus SaveDialogStatus(uint32_t error) {
  switch (error) {
    case 0:
      return kStatusHandled;
    case kErrInitialization:
      return kStatusCreateFailed;
    case kErrNoTemplate:
    case kErrNoInstance:
    case kErrNoHook:
      return kStatusBadParameter;
    case kErrLoadString:
    case kErrFindResource:
    case kErrLoadResource:
    case kErrLockResource:
      return kStatusResourceNotFound;
    case kErrMemAlloc:
    case kErrMemLock:
      return kStatusNoMemory;
    default:
      return kStatusFailure;
  }
}

std::string FileDlgUtf8(const gCString& text) {
  const gCByteString bytes = text.ToUtf8();
  return std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));  // held in memory
}

// The application's modal state and its other windows disabled, for one dialog's life.
class ModalScope {
 public:
  ModalScope() {
    SuspendAppState(app_);
    ShowCursorForModal(cursor_);
    EnableOthers(false);
  }
  ~ModalScope() {
    EnableOthers(true);
    RestoreCursorAfterModal(cursor_);
    ResumeAppState(app_);
  }

 private:
  static void EnableOthers(bool enable) {
    if (gEnabler == nullptr) return;
    CWindowBase* main = GetMainWindow();
    for (int32_t i = 0; i < WindowCount(); ++i) {
      CWindowBase* window = WindowAt(i);
      if (window != nullptr && window != main) gEnabler(window, enable);
    }
  }

  AppStateRecord app_;
  CursorScopeRecord cursor_;
};

// The initial file or folder of a dialog: a text whose name part is not empty opens on that
// file; any other text is the folder to start in. Texts too long for the dialog are left out.
void SetInitialPath(const gCString& text, plat::FileDialogRequest& request) {
  if (text.IsEmpty() || text.GetLength() >= kMaxFileName) return;
  gCFRef ref(text);
  gCString name;
  ref.GetName(&name);
  if (!name.IsEmpty()) {
    request.initialName = FileDlgUtf8(text);
  } else {
    request.initialFolder = FileDlgUtf8(text);
  }
}

// The list's filter entries, each pattern separately.
void SetFilters(gCFTypeList* list, plat::FileDialogRequest& request) {
  if (list == nullptr) return;
  gCArray<FileFilterEntry> entries;
  (void)BuildFileFilter(*list, &entries);  // no filters leaves a plain dialog
  for (const FileFilterEntry& entry : entries) {
    plat::FileDialogFilter filter;
    filter.name = FileDlgUtf8(entry.name);
    const std::string patterns = FileDlgUtf8(entry.patterns);
    size_t start = 0;
    while (start <= patterns.size()) {
      size_t end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      if (end > start) filter.patterns.push_back(patterns.substr(start, end - start));
      start = end + 1;
    }
    request.filters.push_back(std::move(filter));
  }
  request.filterIndex = static_cast<uint32_t>(list->IndexOfType(list->GetSelection()) + 1);
}

// An open or save dialog's request: its owner, initial file or folder and type entries.
plat::FileDialogRequest MakeRequest(plat::FileDialogKind kind, const gCString& initial,
                                    gCFTypeList* list) {
  plat::FileDialogRequest request;
  request.kind = kind;
  request.owner = MainWindowHandle();
  SetInitialPath(initial, request);
  SetFilters(list, request);
  return request;
}

// Runs the dialog; a chosen path that the dialogs' buffer could not hold fails as the system's
// dialog would.
plat::FileDialogAnswer Run(const plat::FileDialogRequest& request, gCString& chosen) {
  plat::FileDialogAnswer answer = plat::ActiveDialogs().Run(request);
  if (!answer.chosen) return answer;
  if (chosen.AssignUtf8(answer.path.c_str(), static_cast<int64_t>(answer.path.size())) != 0) {
    answer.chosen = false;
    answer.error = kErrMemAlloc;
  } else if (chosen.GetLength() >= kMaxFileName) {
    answer.chosen = false;
    answer.error = kErrBufferTooSmall;
  }
  return answer;
}

}  // namespace

void SetDialogWindowEnabler(DialogWindowEnabler enabler) { gEnabler = enabler; }
DialogWindowEnabler GetDialogWindowEnabler() { return gEnabler; }

gCStatus gCFileDlg::DoOpenDialog(gCString& path, gCFTypeList* list) {
  ModalScope modal;
  plat::FileDialogRequest request = MakeRequest(plat::FileDialogKind::Open, path, list);
  request.fileMustExist = true;
  gCString chosen;
  const plat::FileDialogAnswer answer = Run(request, chosen);
  if (!answer.chosen) return OpenDialogStatus(answer.error);
  path = std::move(chosen);
  if (list != nullptr)
    (void)list->SetSelection(list->GetTypeAt(static_cast<int32_t>(answer.filterIndex) -
                                             1));  // an unknown filter keeps the selection
  return kStatusOk;
}

gCStatus gCFileDlg::DoSaveDialog(gCFPath& path, gCFTypeList* list) {
  ModalScope modal;
  gCString text;
  path.GetFullPath(&text);
  plat::FileDialogRequest request = MakeRequest(plat::FileDialogKind::Save, text, list);
  request.overwritePrompt = true;
  if (list != nullptr) {
    const int32_t selected = list->IndexOfType(list->GetSelection());
    request.defaultExtension = FileDlgUtf8(list->GetExtensionAt(selected, true));
    request.fallbackExtension = FileDlgUtf8(list->GetExtensionAt(0, true));
  }
  gCString chosen;
  const plat::FileDialogAnswer answer = Run(request, chosen);
  if (!answer.chosen) return SaveDialogStatus(answer.error);

  const int32_t n = static_cast<int32_t>(answer.filterIndex);
  if (list != nullptr && !plat::PathHasExtension(answer.path)) {
    gCString ext;
    if (n >= 1 && n <= list->AllFilesPosition()) ext = list->GetExtensionAt(n - 1, true);
    if (ext.IsEmpty()) ext = list->GetExtensionAt(0, true);
    ext.MakeLower();
    if (!ext.IsEmpty()) chosen = chosen.Concat(gCString(u".")).Concat(ext);
  }
  // Saving into the system's own folders would replace the system's files: treat it as a
  // cancel, so the caller does not save over the file the path still names. The user is told:
  // a save that silently did nothing leaves the painting unsaved without a word.
  if (plat::IsInSystemFolder(FileDlgUtf8(chosen))) {
    ReportError(kStatusReadWrite, chosen);
    return kStatusHandled;
  }
  if (list != nullptr) {
    path.SetTypeCode(list->GetTypeCodeAt(n - 1));
    (void)list->SetSelection(list->GetTypeAt(n - 1));  // an unknown filter keeps the selection
  }
  return path.SetPathByValue(chosen);
}

gCStatus AskOpenFileName(gCFPath& path, gCFTypeList* list) {
  gCString text;
  path.GetFullPath(&text);
  const gCStatus status = gCFileDlg::DoOpenDialog(text, list);
  if (status != 0) return status;
  if (text.IsEmpty()) return kStatusBadParameter;
  if (const gCStatus set = path.SetPathByValue(text)) return set;
  return path.IsSet() ? kStatusOk : kStatusBadParameter;
}

gCStatus AskSaveFileName(gCFPath& path, gCFTypeList* list) {
  gCFileDlg dialog;
  const gCStatus status = dialog.DoSaveDialog(path, list);
  if (status != 0) return status;
  return path.IsSet() ? kStatusOk : kStatusBadParameter;
}

gCStatus OpenOrAsk(gCFile& file, gCFPath& path, gCFTypeList* list, FileAccessMode mode) {
  if (!path.IsSet()) {
    const gCStatus status = AskOpenFileName(path, list);
    if (status != 0) return status;
    if (!path.IsSet()) return kStatusBadParameter;
  }
  return file.Open(&path, mode);
}

gCStatus OpenOrAskSave(gCFile& file, gCFPath& path, gCFTypeList* list, FileAccessMode mode) {
  if (!path.IsSet()) {
    gCFileDlg dialog;
    const gCStatus status = dialog.DoSaveDialog(path, list);
    if (status != 0) return status;
    if (!path.IsSet()) return kStatusBadParameter;
  }
  return file.Open(&path, mode);
}

gCStatus BrowseForFolder(gCFolderRef& folder) {
  plat::FileDialogRequest request;
  request.kind = plat::FileDialogKind::Folder;
  request.owner = MainWindowHandle();
  request.title = "Select a directory...";
  if (folder.IsSet()) {
    gCString text;
    folder.GetPath(&text);
    request.initialFolder = FileDlgUtf8(text);
  }
  const plat::FileDialogAnswer answer = plat::ActiveDialogs().Run(request);
  // No folder came back, whether cancelled or not shown at all.
  if (!answer.chosen) return kStatusHandled;
  gCString chosen;
  if (answer.path.empty() ||
      chosen.AssignUtf8(answer.path.c_str(), static_cast<int64_t>(answer.path.size())) != 0) {
    return kStatusCreateFailed;
  }
  return gCFPath::SetPathString(&folder, chosen);
}
