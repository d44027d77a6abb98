#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CFrisketWidget;
class CKV3ResourceCollection;
class CTextList;
class CWidget;
class gCCmdTarget;
class gCFolderRef;
class gCStream;

// What the stencil library tells its manager. Plain functions with the manager as context, so
// this folder needs nothing of the collection's own header.
struct StencilLibraryCallbacks {
  void* owner = nullptr;
  gCStatus (*itemChosen)(void* owner, CKV3ResourceCollection* library, uint32_t categoryId,
                         int32_t index) = nullptr;
  // 0 keeps the item out of the library's lists.
  uint32_t (*itemTest)(void* owner, gCString name) = nullptr;
};

// What the stencils ask of the interface above them: the stencil library (a resource
// collection of ui/data) and its folders and dialogs, the popup menus, the add-to-library
// dialog, the cursor and the toolbox. The interface lives above this folder, so it installs a
// host at start-up; tests install a recording one. The default is a program without an
// interface: no library, no menu (kStatusCreateFailed), no dialog, no cursor, no toolbox.
// The library is named only as a pointer; every operation on it goes through the host.
class StencilUiHost {
 public:
  virtual ~StencilUiHost() = default;

  // The text list `menuId` (with its sub-menus) at the pointer; a choice comes back to the
  // owner as 0xFF001126 (its HandleMenuCommand). kStatusCreateFailed when a list is missing.
  virtual gCStatus ShowMenu(uint32_t menuId, const gCArray<uint32_t>& checked,
                            const gCArray<uint32_t>& disabled, CFrisketWidget* owner, IPoint at) {
    (void)menuId, (void)checked, (void)disabled, (void)owner, (void)at;
    return kStatusCreateFailed;
  }
  // A list the caller keeps (the library menu) as a popup with that menu id, at the anchor or
  // at the pointer without one; the choice goes to the owner as 0xFF001126.
  virtual gCStatus ShowListMenu(CTextList* list, uint32_t menuId, gCCmdTarget* owner,
                                CWidget* anchor) {
    (void)list, (void)menuId, (void)owner, (void)anchor;
    return kStatusCreateFailed;
  }

  // ---- The library ----
  // Makes the library over the folders of the file location, with the callbacks and the
  // settings record of its state. kStatusOk with null when there is no interface to make one
  // in; kStatusCreateFailed when it cannot be made; the location's or the collection's status.
  virtual gCStatus MakeLibrary(uint32_t location, uint32_t stateRecord, gCCmdTarget* owner,
                               const StencilLibraryCallbacks& callbacks,
                               CKV3ResourceCollection** out) {
    (void)location, (void)stateRecord, (void)owner, (void)callbacks;
    if (out) *out = nullptr;
    return kStatusOk;
  }
  virtual void DeleteLibrary(CKV3ResourceCollection* library) { (void)library; }
  // The library's state record into the open settings file.
  virtual gCStatus SaveLibrary(CKV3ResourceCollection* library, gCStream* settings) {
    (void)library, (void)settings;
    return kStatusOk;
  }
  // Appends a sub-menu per category (menu id 100 + category id, items 100 + index).
  virtual gCStatus BuildLibraryMenu(CKV3ResourceCollection* library, CTextList* menu) {
    (void)library, (void)menu;
    return kStatusCreateFailed;
  }
  // The item-chosen callback's status; kStatusHandled without one.
  virtual gCStatus ActivateLibraryItem(CKV3ResourceCollection* library, uint32_t categoryId,
                                       int32_t index) {
    (void)library, (void)categoryId, (void)index;
    return kStatusHandled;
  }
  virtual void ReleasePooledResources(CKV3ResourceCollection* library) { (void)library; }
  // The category's name and the item's file; kStatusBadParameter when either is missing.
  virtual gCStatus GetLibraryItem(CKV3ResourceCollection* library, uint32_t categoryId,
                                  int32_t index, gCString* categoryName, gCFRef* path) {
    (void)library, (void)categoryId, (void)index, (void)categoryName, (void)path;
    return kStatusBadParameter;
  }
  // The file goes first in the library's recently used list.
  virtual void NoteRecentItem(CKV3ResourceCollection* library, const gCFRef& path) {
    (void)library, (void)path;
  }
  virtual bool HasCategory(CKV3ResourceCollection* library, uint32_t categoryId) {
    (void)library, (void)categoryId;
    return false;
  }
  // The category's user folder, made when missing; false when there is none.
  virtual bool GetCategoryUserFolder(CKV3ResourceCollection* library, uint32_t categoryId,
                                     gCFolderRef* out) {
    (void)library, (void)categoryId, (void)out;
    return false;
  }
  virtual void RescanCategory(CKV3ResourceCollection* library, uint32_t categoryId) {
    (void)library, (void)categoryId;
  }
  // The id of the category of that name; 0xFFFFFFFF when none.
  virtual uint32_t FindCategory(CKV3ResourceCollection* library, const gCString& name) {
    (void)library, (void)name;
    return 0xFFFFFFFFu;
  }
  // The file location's open dialog: kStatusOk with the file, kStatusHandled when cancelled.
  virtual gCStatus AskForFile(uint32_t location, gCFRef* out) {
    (void)location, (void)out;
    return kStatusHandled;
  }

  // ---- The add-to-library dialog ----
  // Asks for a category and a name of a new library file; the answer comes to the sender as
  // 0xFF001066 (a: the dialog's set-up, b: the gCFPath).
  virtual gCStatus ShowAddToLibrary(CKV3ResourceCollection* library, const gCString& title,
                                    const gCString& extension, uint32_t dialogId,
                                    gCCmdTarget* sender) {
    (void)library, (void)title, (void)extension, (void)dialogId, (void)sender;
    return kStatusOk;
  }
  // The dialog id an answer's set-up carries; 0xFFFFFFFF when it is none of ours.
  virtual uint32_t GetAddToLibraryDialogId(uint64_t setup) {
    (void)setup;
    return 0xFFFFFFFFu;
  }

  // ---- The cursor manager and the toolbox ----
  virtual void UpdateCursor() {}
  virtual void AddStencilToToolbox(uint32_t stencilId) { (void)stencilId; }
};

// Main thread only. Null puts the default back.
void SetStencilUiHost(StencilUiHost* host);
// Never null.
StencilUiHost* GetStencilUiHost();
