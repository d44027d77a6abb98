// The stencil library: image files in category folders of the library's file location. The
// collection itself is the interface's (ui/data, through StencilUiHost); this file gives it the
// manager's meaning: what an item becomes, which items it lists, its menu and the import.
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilRequest.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"

namespace {

constexpr uint32_t kLibraryEdgeCategoryText = 232;
constexpr uint32_t kLibraryHiddenItemText = 3000000346u;
constexpr uint32_t kLibraryImportFailed = 3000000234u;
constexpr uint32_t kLibraryImportTaken = 3000000235u;
constexpr uint32_t kLibraryImportNotImage = 3000000238u;
constexpr uint32_t kLibraryLoadFromStream = 0xB2DFA1DDu;  // "CID_LoadStencilFromStream"
// A category's sub-menu and its items count from 100.
constexpr uint32_t kLibraryMenuBase = 100;

// Gives an empty text while there is no application object.
gCString LibraryString(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

// Takes both texts by value because lowering changes them in place, and the callers' strings must
// keep their case.
bool SameTextAnyCase(gCString a, gCString b) {
  a.MakeLower();
  b.MakeLower();
  return a == b;
}

// Each failure is reported under the same status; the text alone tells them apart.
void ReportLibraryFailure(uint32_t textId) { ReportError(kStatusReadWrite, LibraryString(textId)); }

// Plain function for the host's callback table. The owner is the manager that SetUpLibrary stored
// there, so the cast must stay in step with that assignment.
gCStatus LibraryItemChosen(void* owner, CKV3ResourceCollection* library, uint32_t categoryId,
                           int32_t index) {
  return static_cast<CKV3FrisketManager*>(owner)->OnLibraryItemChosen(library, categoryId, index);
}

uint32_t LibraryItemTest(void* owner, gCString name) {
  return static_cast<CKV3FrisketManager*>(owner)->TestLibraryItem(std::move(name));
}

}  // namespace

// Has the host make the collection, with this manager as owner and callback target. The members
// are set after success, so a null library_ means there is no library, which the menu and import
// methods test for.
gCStatus CKV3FrisketManager::SetUpLibrary() {
  StencilLibraryCallbacks callbacks;
  callbacks.owner = this;
  callbacks.itemChosen = &LibraryItemChosen;
  callbacks.itemTest = &LibraryItemTest;
  CKV3ResourceCollection* made = nullptr;
  StencilUiHost* host = GetStencilUiHost();
  const gCStatus status =
      host->MakeLibrary(kStencilLibraryLocation, kStencilLibraryRecord, this, callbacks, &made);
  if (status != kStatusOk) return status;  // the host deleted what it made
  library_ = made;
  libraryHost_ = host;
  return kStatusOk;
}

// Returns 0 for the one item whose name matches the hidden-item text in any case, and 1 for the
// others.
uint32_t CKV3FrisketManager::TestLibraryItem(gCString name) {
  return SameTextAnyCase(std::move(name), LibraryString(kLibraryHiddenItemText)) ? 0u : 1u;
}

// Opens the chosen image and passes it on as a load command, not building the stencil here.
gCStatus CKV3FrisketManager::OnLibraryItemChosen(CKV3ResourceCollection* library,
                                                 uint32_t categoryId, int32_t itemIndex) {
  StencilUiHost* host = GetStencilUiHost();
  gCString category;
  gCFRef path;
  if (library == nullptr ||
      host->GetLibraryItem(library, categoryId, itemIndex, &category, &path) != kStatusOk)
    return kStatusBadParameter;
  // The category is recognised by its displayed name, so its folder name and this string have to
  // agree apart from case. A match gives kind 1, any other category kind 0.
  const uint32_t mode = SameTextAnyCase(category, LibraryString(kLibraryEdgeCategoryText)) ? 1 : 0;
  gCFile file;
  if (const gCStatus opened = OpenExistingPath(&file, path, 1)) return opened;
  StencilRequest request;
  // The request borrows a file that lives on this stack frame, so the command has to finish
  // reading before HandleCommand returns.
  request.stream = &file;
  request.kind = mode;
  path.GetName(&request.name);
  if (UiHost* ui = GetUiHost()) (void)ui->HandleCommand(kLibraryLoadFromStream, &request, this);
  host->NoteRecentItem(library, path);
  return kStatusOk;
}

// Builds the menu afresh on each call, so that it reflects the library's present content. Without
// a library the plain resource menu is shown.
gCStatus CKV3FrisketManager::ShowLibraryMenu(CWidget* anchor) {
  libraryMenu_.reset();
  std::unique_ptr<CTextList> menu(
      CTextList::CreateFromResource(kStencilLibraryMenu, nullptr, nullptr, nullptr));
  if (!menu) return kStatusCreateFailed;
  StencilUiHost* host = GetStencilUiHost();
  if (library_ && host->BuildLibraryMenu(library_, menu.get()) != kStatusOk)
    return kStatusCreateFailed;
  // The member keeps the menu alive after this method returns, since the host is given a bare
  // pointer; the next call frees it.
  libraryMenu_ = std::move(menu);
  return host->ShowListMenu(libraryMenu_.get(), kStencilLibraryMenu, this, anchor);
}

int64_t CKV3FrisketManager::OnLibraryMenuChoice(uint32_t menuId, uint32_t itemId) {
  if (!library_) return kStatusHandled;
  StencilUiHost* host = GetStencilUiHost();
  if (menuId == kStencilLibraryMenu) {
    // In the main menu the item id is itself a command id.
    if (UiHost* ui = GetUiHost()) (void)ui->HandleCommand(itemId, nullptr, nullptr);
  } else if (menuId >= kLibraryMenuBase && itemId >= kLibraryMenuBase) {
    (void)host->ActivateLibraryItem(library_, menuId - kLibraryMenuBase,
                                    static_cast<int32_t>(itemId - kLibraryMenuBase));
  }
  host->ReleasePooledResources(library_);
  return kStatusHandled;
}

// Copies a file picked by the user into a category's user folder. Once the file has been asked
// for, failures are reported here and kStatusOk is returned, so a caller need not report them
// again.
gCStatus CKV3FrisketManager::ImportStencilFile(uint32_t categoryId) {
  StencilUiHost* host = GetStencilUiHost();
  if (!library_ || !host->HasCategory(library_, categoryId)) return kStatusCreateFailed;
  gCFRef chosen;
  const gCStatus asked = host->AskForFile(kStencilLibraryLocation, &chosen);
  // kStatusHandled means there is nothing to import and nothing to report, so it ends without a
  // message.
  if (asked == kStatusHandled) return kStatusOk;
  if (asked != kStatusOk) {
    ReportLibraryFailure(kLibraryImportFailed);
    return kStatusOk;
  }
  {
    // The inner block ends the file object's life before the copy below opens the same path.
    gCFile file;
    if (OpenExistingPath(&file, chosen, 1) != kStatusOk) {
      ReportLibraryFailure(kLibraryImportFailed);
      return kStatusOk;
    }
    if (!IsKnownImageFormat(&file)) {
      ReportLibraryFailure(kLibraryImportNotImage);
      return kStatusOk;
    }
  }
  gCFolderRef folder;
  if (!host->GetCategoryUserFolder(library_, categoryId, &folder) || !FolderExists(folder)) {
    ReportLibraryFailure(kLibraryImportFailed);
    return kStatusOk;
  }
  const gCStatus copied = CopyToFolder(chosen, folder, true);
  if (copied == kStatusHandled) return kStatusOk;
  // A read-write failure and an existing target share the message about a name already taken.
  if (copied == kStatusReadWrite || copied == kStatusTargetExists) {
    ReportLibraryFailure(kLibraryImportTaken);
  } else if (copied != kStatusOk) {
    ReportLibraryFailure(kLibraryImportFailed);
  } else {
    // The category is rescanned before the interface is told, so that whoever handles the message
    // finds the new file listed.
    host->RescanCategory(library_, categoryId);
    (void)ForwardToUI(kMsgFrisketLibraryFileAdded, reinterpret_cast<uint64_t>(this), categoryId);
  }
  return kStatusOk;
}
