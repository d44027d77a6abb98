#pragma once
#include "content/stencils/StencilUiHost.h"

// The stencils' interface in the running program: the stencil library as a resource
// collection over its file location's folders, its open dialog, the stencil and library menus
// through the menu manager and the add-to-library dialog through the UI manager's command.
// The cursor goes to the interface's cursor update, the toolbox entry to the toolbox.
// Installed by InstallHooks; main thread only.
class UiStencilHost final : public StencilUiHost {
 public:
  gCStatus ShowMenu(uint32_t menuId, const gCArray<uint32_t>& checked,
                    const gCArray<uint32_t>& disabled, CFrisketWidget* owner, IPoint at) override;
  gCStatus ShowListMenu(CTextList* list, uint32_t menuId, gCCmdTarget* owner,
                        CWidget* anchor) override;

  gCStatus MakeLibrary(uint32_t location, uint32_t stateRecord, gCCmdTarget* owner,
                       const StencilLibraryCallbacks& callbacks,
                       CKV3ResourceCollection** out) override;
  void DeleteLibrary(CKV3ResourceCollection* library) override;
  gCStatus SaveLibrary(CKV3ResourceCollection* library, gCStream* settings) override;
  gCStatus BuildLibraryMenu(CKV3ResourceCollection* library, CTextList* menu) override;
  gCStatus ActivateLibraryItem(CKV3ResourceCollection* library, uint32_t categoryId,
                               int32_t index) override;
  void ReleasePooledResources(CKV3ResourceCollection* library) override;
  gCStatus GetLibraryItem(CKV3ResourceCollection* library, uint32_t categoryId, int32_t index,
                          gCString* categoryName, gCFRef* path) override;
  void NoteRecentItem(CKV3ResourceCollection* library, const gCFRef& path) override;
  bool HasCategory(CKV3ResourceCollection* library, uint32_t categoryId) override;
  bool GetCategoryUserFolder(CKV3ResourceCollection* library, uint32_t categoryId,
                             gCFolderRef* out) override;
  void RescanCategory(CKV3ResourceCollection* library, uint32_t categoryId) override;
  uint32_t FindCategory(CKV3ResourceCollection* library, const gCString& name) override;
  gCStatus AskForFile(uint32_t location, gCFRef* out) override;

  gCStatus ShowAddToLibrary(CKV3ResourceCollection* library, const gCString& title,
                            const gCString& extension, uint32_t dialogId,
                            gCCmdTarget* sender) override;
  uint32_t GetAddToLibraryDialogId(uint64_t setup) override;
  // The stencil menu's "Add to Toolbox": the toolbox's stencil entry, when there is a toolbox.
  void AddStencilToToolbox(uint32_t stencilId) override;
  // The cursor for the widget under the pointer, chosen again by the cursor manager.
  void UpdateCursor() override;
};

// The program's one host.
UiStencilHost& TheUiStencilHost();
