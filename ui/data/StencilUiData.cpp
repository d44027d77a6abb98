/*
 * Passes the stencil code's interface requests on to the program-wide managers: menus, file
 * locations, the toolbox and the UI host. The host keeps no state of its own. MakeLibrary hands
 * its caller a raw collection pointer, which the caller passes back into each later library call
 * and finally to DeleteLibrary. Those calls accept a null library and answer with a status, false
 * or nothing. ShowAddToLibrary stores a dialog id in the setup block, and GetAddToLibraryDialogId
 * reads such an id back out of a block.
 */
#include "ui/data/StencilUiData.h"

#include <memory>

#include "content/stencils/CFrisketWidget.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CTextList.h"
#include "toolbox/CKV4Toolbox.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/UiDataManagers.h"

namespace {

// A ruler's menu takes its two units sub-menus by name: without them it cannot be built.
constexpr uint32_t kStencilUiRulerMenu = 0xC801;
constexpr uint32_t kStencilUiUnitMenus[2] = {0xC802, 0xC803};

}  // namespace

// Text lists are looked up before anything is shown, so a missing one gives kStatusCreateFailed
// and no menu appears. The point is not used.
gCStatus UiStencilHost::ShowMenu(uint32_t menuId, const gCArray<uint32_t>& checked,
                                 const gCArray<uint32_t>& disabled, CFrisketWidget* owner, IPoint) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr || owner == nullptr) return kStatusCreateFailed;
  CTextList* list = CTextList::Get(menuId, nullptr, nullptr, nullptr);
  if (list == nullptr) return kStatusCreateFailed;
  if (menuId == kStencilUiRulerMenu)
    for (uint32_t units : kStencilUiUnitMenus)
      if (CTextList::Get(units, nullptr, nullptr, nullptr) == nullptr) return kStatusCreateFailed;
  // The menu info stores the addresses of these two copies, so they must stay alive until ShowMenu
  // has returned.
  gCArray<uint32_t> ticked, greyed;
  if (ticked.Copy(checked) != kStatusOk || greyed.Copy(disabled) != kStatusOk)
    return kStatusNoMemory;
  CKV3MenuInfo info;
  info.list = list;
  info.menuId = menuId;
  info.checked = &ticked;
  info.disabled = &greyed;
  return menus->ShowMenu(&info, owner);  // at the pointer; reports its own failures
}

// Takes a list that is already built, so nothing is looked up by id here. No checked or disabled
// entries are set, and the anchor may be null as far as this method is concerned.
gCStatus UiStencilHost::ShowListMenu(CTextList* list, uint32_t menuId, gCCmdTarget* owner,
                                     CWidget* anchor) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr || list == nullptr || owner == nullptr) return kStatusCreateFailed;
  CKV3MenuInfo info;
  info.list = list;
  info.menuId = menuId;
  info.anchor = anchor;
  return menus->ShowMenu(&info, owner);
}

// On success the caller owns the collection in *out and gives it back through DeleteLibrary. *out
// is cleared first, so each later failure leaves it null.
gCStatus UiStencilHost::MakeLibrary(uint32_t location, uint32_t stateRecord, gCCmdTarget* owner,
                                    const StencilLibraryCallbacks& callbacks,
                                    CKV3ResourceCollection** out) {
  if (out == nullptr) return kStatusBadParameter;
  *out = nullptr;
  std::unique_ptr<CKV3ResourceCollection> library(new CKV3ResourceCollection());
  if (!library) return kStatusCreateFailed;
  // The location's own folder is required, and failing to get it ends the call. The user folder is
  // optional: its status is dropped and Init receives whatever the reference then holds.
  gCFolderRef folder, userFolder;
  if (const gCStatus status = CKV3FileLocationManager::GetFolder(location, &folder)) return status;
  (void)CKV3FileLocationManager::GetDefaultFolder(location, &userFolder, 1);
  // The filter goes by the file's contents, not by its extension.
  library->SetFileFilterCallback([](gCStream* file, CKV3ResourceCategory*) -> uint32_t {
    return IsKnownImageFormat(file) ? 1 : 0;
  });
  library->SetCategoryListCallback([](std::vector<std::unique_ptr<gCFolderRef>>&) {});
  // The callbacks are captured by value because the lambda outlives the reference passed to this
  // call. The owner inside them is a plain pointer and must live as long as the library does.
  library->SetItemChosenCallback([callbacks](CKV3ResourceCollection* chosenFrom, uint32_t category,
                                             int32_t index) {
    return callbacks.itemChosen ? callbacks.itemChosen(callbacks.owner, chosenFrom, category, index)
                                : kStatusHandled;
  });
  // Without a test callback each item gets 1. The callback sees only the item's name, not its
  // path.
  library->SetItemTestCallback([callbacks](const gCFRef& item) -> uint32_t {
    if (!callbacks.itemTest) return 1;
    gCString name;
    item.GetName(&name);
    return callbacks.itemTest(callbacks.owner, std::move(name));
  });
  // All callbacks are set before Init runs. If Init fails, the unique_ptr destroys the collection
  // on return.
  if (const gCStatus status = library->Init(0, owner, &folder, &userFolder, 0, stateRecord))
    return status;
  *out = library.release();
  return kStatusOk;
}

void UiStencilHost::DeleteLibrary(CKV3ResourceCollection* library) { delete library; }

gCStatus UiStencilHost::SaveLibrary(CKV3ResourceCollection* library, gCStream* settings) {
  return library ? library->Save(settings) : kStatusBadParameter;
}

gCStatus UiStencilHost::BuildLibraryMenu(CKV3ResourceCollection* library, CTextList* menu) {
  return library ? library->BuildMenu(menu) : kStatusCreateFailed;
}

// A missing library counts as handled here, not as an error, unlike in BuildLibraryMenu.
gCStatus UiStencilHost::ActivateLibraryItem(CKV3ResourceCollection* library, uint32_t categoryId,
                                            int32_t index) {
  return library ? library->ActivateItem(categoryId, index) : kStatusHandled;
}

void UiStencilHost::ReleasePooledResources(CKV3ResourceCollection* library) {
  if (library) (void)library->ReleasePooledResources();
}

// Either output may be null. Both are written only once the item is found, so a failed call leaves
// them as they were.
gCStatus UiStencilHost::GetLibraryItem(CKV3ResourceCollection* library, uint32_t categoryId,
                                       int32_t index, gCString* categoryName, gCFRef* path) {
  CKV3ResourceCategory* category = library ? library->GetCategoryById(categoryId) : nullptr;
  const gCFRef* item = category ? category->GetItem(index) : nullptr;
  if (item == nullptr) return kStatusBadParameter;
  if (categoryName) *categoryName = category->GetName();
  if (path) *path = *item;
  return kStatusOk;
}

void UiStencilHost::NoteRecentItem(CKV3ResourceCollection* library, const gCFRef& path) {
  if (library) (void)library->AddRecentFile(path);
}

bool UiStencilHost::HasCategory(CKV3ResourceCollection* library, uint32_t categoryId) {
  return library && library->GetCategoryById(categoryId) != nullptr;
}

// Copies the folder out, so the caller does not depend on the category's own object. False covers
// a missing library, category, folder or output.
bool UiStencilHost::GetCategoryUserFolder(CKV3ResourceCollection* library, uint32_t categoryId,
                                          gCFolderRef* out) {
  CKV3ResourceCategory* category = library ? library->GetCategoryById(categoryId) : nullptr;
  gCFolderRef* folder = category ? category->GetUserFolder(1) : nullptr;
  if (folder == nullptr || out == nullptr) return false;
  *out = *folder;
  return true;
}

void UiStencilHost::RescanCategory(CKV3ResourceCollection* library, uint32_t categoryId) {
  if (CKV3ResourceCategory* category = library ? library->GetCategoryById(categoryId) : nullptr)
    (void)category->Scan(0);
}

uint32_t UiStencilHost::FindCategory(CKV3ResourceCollection* library, const gCString& name) {
  return library ? library->FindCategory(name) : kNotInCollection;
}

// The 1 asks for the open dialog; a save dialog would take 0.
gCStatus UiStencilHost::AskForFile(uint32_t location, gCFRef* out) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return kStatusBadParameter;
  return locations->ShowFileDialog(location, 1, out, gCString(), 0);
}

// The dialog id travels in the setup's value field. kStatusOk means only that the command was
// sent, since its result is dropped.
gCStatus UiStencilHost::ShowAddToLibrary(CKV3ResourceCollection* library, const gCString& title,
                                         const gCString& extension, uint32_t dialogId,
                                         gCCmdTarget* sender) {
  if (library == nullptr) return kStatusBadParameter;
  CKV4AddToCategorySetup setup;
  setup.collection = library;
  setup.value = dialogId;
  setup.title = title;
  setup.extension = extension;
  (void)GetUiHost()->HandleCommand(kShowAddItemToCategory, &setup, sender);
  return kStatusOk;
}

// The block arrives as an integer, as message parameters do. Zero gives 0xFFFFFFFF, which callers
// must not use as a real dialog id.
uint32_t UiStencilHost::GetAddToLibraryDialogId(uint64_t setup) {
  const auto* block = reinterpret_cast<const CKV4AddToCategorySetup*>(setup);
  return block ? block->value : 0xFFFFFFFFu;
}

// The host is built on the first call and the same object is returned from then on.
UiStencilHost& TheUiStencilHost() {
  static UiStencilHost host;
  return host;
}

void UiStencilHost::AddStencilToToolbox(uint32_t stencilId) {
  if (CKV4Toolbox* toolbox = CKV4Toolbox::Get()) (void)toolbox->AddStencil(stencilId);  // shows
}

void UiStencilHost::UpdateCursor() { GetUiHost()->UpdateCursor(); }
