// The swatch manager's set-up, messages, commands, swatch files and library.
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/LibraryTexts.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

// Callers end quietly on this status, while other failures of the dialog are reported to the user.
constexpr uint32_t kCancelled = 2;

// The open (1) or save (0) dialog of the swatch location; cancelled without a manager.
gCStatus AskForFile(uint32_t open, gCFPath* path) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return kCancelled;
  return locations->ShowFileDialog(kLocationSwatches, open, path, gCString(), 0);
}

// The global swatch file in the settings folder; false without the folder or the name.
bool GlobalSwatchFile(gCFRef* out) {
  gCFolderRef folder;
  const gCString name = LibraryTextOrEmpty(kGlobalSwatchFileText);
  if (name.IsEmpty() || CKV3FileLocationManager::GetSettingsFolder(&folder) != kStatusOk)
    return false;
  return folder.Append(name, out) == kStatusOk;
}

// Holds the main window's redraws while a file is read; resumed on every way out.
class HeldBackdrop {
 public:
  // The pointer is kept so that the same backdrop is resumed later. Without a main window both
  // calls are skipped.
  HeldBackdrop() : backdrop_(GetMainRootBackdrop()) {
    if (backdrop_) backdrop_->SuspendUpdate(1);
  }
  ~HeldBackdrop() {
    if (backdrop_) backdrop_->SuspendUpdate(0);
  }
  // A copy would resume the backdrop a second time, and too early.
  HeldBackdrop(const HeldBackdrop&) = delete;
  HeldBackdrop& operator=(const HeldBackdrop&) = delete;

 private:
  CBackdrop* backdrop_;
};

}  // namespace

// Prepares the swatch library, then loads the global swatches. If the library cannot be set up,
// collection_ goes back to null, which the other methods test before using it.
gCStatus CKV3SwatchManager::Init() {
  collection_ = std::make_unique<CKV3ResourceCollection>();
  // Only the main folder is required. The status of the user folder is dropped, and Init is given
  // the reference either way.
  gCFolderRef folder, userFolder;
  if (const gCStatus status = CKV3FileLocationManager::GetFolder(kLocationSwatches, &folder)) {
    collection_.reset();
    return status;
  }
  (void)CKV3FileLocationManager::GetDefaultFolder(kLocationSwatches, &userFolder, 1);
  collection_->SetFileFilterCallback([](gCStream* file, CKV3ResourceCategory*) -> uint32_t {
    return CKV3SwatchManager::IsSwatchStream(file);
  });
  if (const gCStatus status =
          collection_->Init(0, this, &folder, &userFolder, 0, kSwatchCollectionRecord)) {
    collection_.reset();
    return status;
  }
  gCMemFile record;
  CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency();
  // A settings record with content takes precedence, and the file is read only when there is none.
  // A record that fails to parse does not lead to the file.
  if (persistency && persistency->ReadBlob(kGlobalSwatchSettingsRecord, &record) == kStatusOk &&
      record.GetSize() > 0) {
    (void)ParseSwatches(0, &record, 1, nullptr);
  } else {
    gCFRef file;
    if (GlobalSwatchFile(&file) && FileExists(file)) (void)LoadSwatchFile(0, &file, 1);
  }
  return kStatusOk;
}

// Reports its own failures to the user and returns kStatusOk even then, so callers cannot tell
// from the status whether swatches were loaded. A null path opens the dialog.
gCStatus CKV3SwatchManager::LoadSwatchFile(uint32_t list, const gCFPath* path, uint32_t replace) {
  gCFRef chosen;
  if (path) {
    chosen = gCFRef(*path);
    if (!FileExists(chosen)) {
      ReportLibraryError(kStatusInvalidFile, kSwatchFileNotFound);
      return kStatusOk;
    }
  } else {
    const gCStatus status = AskForFile(1, &chosen);
    if (status == kCancelled) return kStatusOk;
    if (status != kStatusOk) {
      ReportLibraryError(kStatusInvalidFile, kSwatchFileNotFound);
      return kStatusOk;
    }
  }
  gCFile file;
  if (OpenExistingPath(&file, chosen, 1) != kStatusOk) {
    ReportLibraryError(kStatusInvalidFile, kSwatchFileUnreadable);
    return kStatusOk;
  }
  // Created after the dialog and the opening of the file, so redraws are held only from here to
  // the return.
  HeldBackdrop held;
  if (ParseSwatches(list, &file, replace, nullptr) != kStatusOk)
    ReportLibraryError(kStatusReadWrite, kSwatchFileUnreadable);
  return kStatusOk;
}

// A bad list number is both reported and returned. Cancelling, or failing to get a path from the
// dialog, returns kStatusOk.
gCStatus CKV3SwatchManager::SaveSwatchFile(uint32_t list, const gCFPath* path) {
  SwatchList* source = GetList(list);
  if (source == nullptr) {
    ReportLibraryError(kStatusBadParameter, kSwatchBadList);
    return kStatusBadParameter;
  }
  // An empty list writes nothing and leaves an existing file alone, which is why
  // SaveGlobalSwatches handles that case itself.
  if (source->empty()) return kStatusOk;
  gCFRef target;
  if (path) {
    target = gCFRef(*path);
  } else {
    const gCStatus status = AskForFile(0, &target);
    if (status == kCancelled) return kStatusOk;
    if (status != kStatusOk) {
      ReportLibraryError(kStatusInvalidFile, kSwatchFileNotFound);
      return kStatusOk;
    }
  }
  gCString text;
  target.GetPath(&text);
  // Set once the writer has run. This separates a target that could not be opened for writing,
  // which is reported here, from an error during or after writing, which is returned.
  bool written = false;
  gCStatus writeStatus = kStatusOk;
  // Whole or not at all: a shorter list never keeps the old file's tail.
  const gCStatus status = SaveFileAtomically(text, [&](gCStream& out) {
    written = true;
    writeStatus = WriteSwatches(list, &out, source);
    return writeStatus;
  });
  if (!written && status != kStatusOk) {
    ReportLibraryError(kStatusInvalidFile, path ? kSwatchFileNotFound : kSwatchFileUnreadable);
    return kStatusOk;
  }
  // The writer's own error comes first, as it is closer to the cause than the status of the save
  // around it.
  return written && writeStatus != kStatusOk ? writeStatus : status;
}

gCStatus CKV3SwatchManager::SaveGlobalSwatches() {
  gCFRef file;
  if (!GlobalSwatchFile(&file)) return kStatusOk;
  // With no global swatches left the file is deleted; otherwise Init could load the old ones again
  // at the next start.
  if (globalSwatches_.empty()) {
    if (FileExists(file)) return DeleteFileAt(file);
    return kStatusOk;
  }
  return SaveSwatchFile(0, &file);
}

// The list number travels in the setup's value field. HandleMessage takes it from there on
// kMsgAddedToCategory and does the actual saving.
gCStatus CKV3SwatchManager::AddToCategory(uint32_t list) {
  CKV4AddToCategorySetup setup;
  setup.collection = collection_.get();
  setup.title = LibraryTextOrEmpty(kSwatchCategoryTitle);
  setup.extension = LibraryTextOrEmpty(kSwatchExtensionText);
  setup.value = list;
  (void)GetUiHost()->HandleCommand(kShowAddItemToCategory, &setup, this);
  return kStatusOk;
}

// Copies a chosen swatch file into the category's user folder. Only an unknown category is
// returned as an error; later failures are reported to the user and give kStatusOk.
gCStatus CKV3SwatchManager::ImportSwatches(uint32_t categoryId) {
  CKV3ResourceCategory* category = collection_ ? collection_->GetCategoryById(categoryId) : nullptr;
  if (category == nullptr) return kStatusCreateFailed;
  gCFRef chosen;
  const gCStatus asked = AskForFile(1, &chosen);
  if (asked == kCancelled) return kStatusOk;
  if (asked != kStatusOk) {
    ReportLibraryError(kStatusReadWrite, kLibraryImportFailed);
    return kStatusOk;
  }
  {
    // The inner block closes the file before it is copied.
    gCFile file;
    if (OpenExistingPath(&file, chosen, 1) != kStatusOk) {
      ReportLibraryError(kStatusReadWrite, kLibraryImportFailed);
      return kStatusOk;
    }
    // Checks the header line only, so a file with damaged contents can still be imported and will
    // fail when it is loaded.
    if (!IsSwatchStream(&file)) {
      ReportLibraryError(kStatusReadWrite, kSwatchFileUnreadable);
      return kStatusOk;
    }
  }
  gCFolderRef* folder = category->GetUserFolder(1);
  if (folder == nullptr || !folder->Exists()) {
    ReportLibraryError(kStatusReadWrite, kLibraryImportFailed);
    return kStatusOk;
  }
  const gCStatus copied = CopyToFolder(chosen, *folder, true);
  // A source that has vanished gets the general import message; other copy failures get
  // kLibraryImportTaken. Only a successful copy rescans the category and tells the interface.
  if (copied == kStatusFileNotFound) {
    ReportLibraryError(kStatusReadWrite, kLibraryImportFailed);
  } else if (copied != kStatusOk) {
    ReportLibraryError(kStatusReadWrite, kLibraryImportTaken);
  } else {
    (void)category->Scan(0);
    (void)ForwardToUI(kMsgCategoryItemAdded, reinterpret_cast<uint64_t>(this), categoryId);
  }
  return kStatusOk;
}

// Called twice for one action. First with a null path, when it remembers the command and shows the
// pane; then from HandleMessage with the chosen path, when it loads the file and forgets the
// command.
gCStatus CKV3SwatchManager::OnCollectionFileChosen(uint32_t command, const gCFPath* path) {
  if (path == nullptr) {
    pendingCommand_ = command;
    (void)GetUiHost()->HandleCommand(kCmdShowSampleCollectionPane, nullptr, this);
    return kStatusOk;
  }
  // The low bit picks the list, and steps 0 and 1 replace it while later ones append. Step 2, for
  // example, appends to list 0. A command below the base wraps to a huge step, but the range test
  // keeps it from being used.
  const uint32_t step = command - kCmdImportSwatchFromCollection;
  if (command >= kCmdImportSwatchFromCollection && command <= kCmdAddLocalSwatchFromCollection)
    (void)LoadSwatchFile(step & 1u, path, step < 2 ? 1 : 0);
  pendingCommand_ = 0xFFFFFFFFu;
  return kStatusOk;
}

// The return value is 0 in each case; answers go back through the structures that the parameters
// point to.
int64_t CKV3SwatchManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgWriteSettings: {
      (void)SaveGlobalSwatches();
      // Global swatches go to their own file, and only the library's state is written to the
      // stream in b.
      if (collection_) (void)collection_->Save(reinterpret_cast<gCStream*>(b));
      return 0;
    }
    case kMsgAddedToCategory: {
      const auto* setup = reinterpret_cast<const CKV4AddToCategorySetup*>(a);
      const auto* path = reinterpret_cast<const gCFPath*>(b);
      // The value must be 0 or 1 to be a list number. The stencil library sends the same kind of
      // setup block with a dialog id in that field.
      if (setup == nullptr || path == nullptr || setup->value > 1 || !collection_) return 0;
      gCFolderRef folder;
      if (gCFPath::GetFolderRef(*path, &folder) != kStatusOk) return 0;
      // Only into a folder of the library: the dialog's path is not trusted to stay there.
      if (!collection_->IsCategoryFolder(folder)) return 0;
      gCString name;
      folder.GetName(&name);
      // The category is found by its folder's name, so the two names must agree.
      CKV3ResourceCategory* category =
          collection_->GetCategoryById(collection_->FindCategory(name));
      if (category == nullptr) return 0;
      (void)SaveSwatchFile(setup->value, path);
      (void)category->Scan(0);
      return 0;
    }
    case kMsgCollectionItemChosen: {
      CKV3UIBaseObject* pane = GetUiHost()->GetPanel(kSampleCollectionPane, nullptr, 0, nullptr);
      const auto* path = reinterpret_cast<const gCFPath*>(b);
      // Answers only to the sample collection pane, so a choice made in another collection does
      // not run the pending command.
      if (pane != nullptr && ParamIsObject(a, pane) && path != nullptr)
        (void)OnCollectionFileChosen(pendingCommand_, path);
      return 0;
    }
    case kMsgSwatchLookup: {
      // An unknown id sets the swatch to null. The result still belongs to its list, so the
      // receiver must not delete it.
      if (auto* lookup = reinterpret_cast<SwatchLookup*>(b))
        lookup->swatch = GetSwatchInfo(lookup->id);
      return 0;
    }
    default:
      return 0;
  }
}

// True means the command was one of these, whether or not it succeeded; false means it was not
// recognised. The parameters are read only for kCmdAddLocalSwatch.
bool CKV3SwatchManager::RunCommand(uint32_t command, void* parameters) {
  if (command == kCmdAddLocalSwatch) {
    // The list comes from the request itself, and the new id is written back into it.
    auto* request = static_cast<SwatchAddRequest*>(parameters);
    if (request)
      (void)AddSwatchInfo(request->list, request->colour, request->name, request->notify,
                          &request->id);
    return true;
  }
  if (command < kCmdAddGlobalSwatch || command > kCmdSortLocalBySaturation) return false;
  // The first ten commands are five actions in pairs, even for the global list and odd for the
  // local one. Offset 5 gives list 1 and action 2, which saves the local list.
  const uint32_t offset = command - kCmdAddGlobalSwatch;
  if (offset <= 9) {
    const uint32_t list = offset & 1u;
    switch (offset / 2) {
      case 0: {
        // White is used when there is no engine target or it leaves the colour alone. The mask
        // below drops the top byte.
        uint32_t colour = 0xFFFFFFu;
        if (gCCmdTarget* engine = GetEngineCommandTarget())
          (void)engine->HandleMessage(kMsgCurrentColour, 0, reinterpret_cast<uint64_t>(&colour), 0);
        (void)AddSwatchInfo(list, colour & 0xFFFFFFu, gCString(u"%%"), 1, nullptr);
        break;
      }
      case 1:
        (void)LoadSwatchFile(list, nullptr, 1);
        break;
      case 2:
        // The list is 0 or 1 here, so GetList cannot return null.
        if (!GetList(list)->empty()) (void)SaveSwatchFile(list, nullptr);
        break;
      case 3:
        (void)LoadSwatchFile(list, nullptr, 0);
        break;
      // Offsets 8 and 9 empty the whole list, so the id passed is ignored.
      default:
        (void)RemoveSwatchInfo(0xFFFFFFFFu, list, 1);
        break;
    }
    return true;
  }
  if (command >= kCmdImportSwatchFromCollection && command <= kCmdAddLocalSwatchFromCollection) {
    (void)OnCollectionFileChosen(command, nullptr);
    return true;
  }
  // The difference is the list number: 0 for the first command, 1 for the second.
  if (command == 0xB2DFA0E1u || command == 0xB2DFA0E2u) {
    (void)AddToCategory(command - 0xB2DFA0E1u);
    return true;
  }
  // Seven commands in a row map to criteria 1 to 7 on the global list: 0xB2DFA0E6 gives 3, which
  // sorts by green.
  if (command >= 0xB2DFA0E4u && command <= 0xB2DFA0EAu) {
    (void)SortSwatches(command - 0xB2DFA0E4u + 1, 0);
    return true;
  }
  // The upper end is already limited by the range test near the top, and the numbering again
  // starts at criterion 1, now for the local list.
  if (command >= 0xB2DFA0ECu) {
    (void)SortSwatches(command - 0xB2DFA0ECu + 1, 1);
    return true;
  }
  // Reached by numbers inside the overall range that fall between the groups above.
  return false;
}
