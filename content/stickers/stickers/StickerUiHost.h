#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CKV3ResourceCollection;
class gCCmdTarget;

// One sheet file of the sticker library: its category folder's name and its path.
struct StickerLibraryItem {
  gCString category;
  gCFRef path;
};

// One entry of a popup menu: a string id (3000000025 a separator) and whether it can be chosen.
struct StickerMenuEntry {
  uint32_t id = 0;
  uint32_t enabled = 1;
};

// The interface commands the sticker menu runs, with what each takes.
enum class StickerCommand : uint32_t {
  kPreciseColourPicker = 0,  // data: CColourValue*
  kShadowEdit = 1,           // data: CKV3ShadowEditSetup*, its record alive through the call
  kStringPrompt = 2,         // data: StickerOpacityPrompt*
  kDeleteLayer = 3,          // data: int32_t* layer index
  kLibraryCommand = 4,       // data: uint32_t* command id of the library menu
};

// What the sticker manager needs of the interface above it: the resource collection that
// keeps the library's folders, the splash screen and the error box. The manager sits below
// ui/ and app/, so the application installs the real host (InstallHooks); tests install a
// recording one. Before either, the default has no library (a scan finds nothing), shows no
// splash text and reports errors through the plain error box. Main thread only.
class StickerUiHost {
 public:
  virtual ~StickerUiHost() = default;

  // Binds the library the first time (the program-side folder, the user-side folder of the
  // library's file location, the settings tag), rescans it later, and lists every sheet file,
  // category by category, in the collection's order. A library that cannot be bound lists
  // nothing.
  virtual gCStatus ScanLibrary(const gCString& programFolder, uint32_t settingsTag,
                               gCArray<StickerLibraryItem*>* items);
  // The resource collection ScanLibrary bound, whose menu the sticker sheet list shows; null
  // before it is bound or when it cannot be. The collection lives in ui/data, above this
  // folder, so only its name is known here.
  virtual CKV3ResourceCollection* GetLibraryCollection() { return nullptr; }
  // The library's state into the settings file (the collection's own save).
  virtual void SaveLibraryState(uint64_t settings) { (void)settings; }
  // A chosen library item (the collection's category and item): its path, or false.
  virtual bool GetLibraryItem(int32_t category, int32_t item, gCFRef* path) {
    (void)category, (void)item, (void)path;
    return false;
  }
  // The file joins the library's recently used items.
  virtual void NoteRecentItem(const gCFRef& path) { (void)path; }
  // A floating sticker sheet for the sheet with this id.
  virtual void OpenStickerSheet(const uint8_t* id) { (void)id; }
  virtual void SetSplashStatus(uint32_t textId) { (void)textId; }
  // A popup menu through the menu manager, carrying the layer and sticker under its keys
  // 0xB2DFA1E8 and 0xB2DFA1E9; a choice comes back as 0xFF001126.
  virtual gCStatus ShowMenu(uint32_t menuId, const gCArray<StickerMenuEntry>& entries,
                            int32_t layer, int32_t sticker) {
    (void)menuId, (void)entries, (void)layer, (void)sticker;
    return kStatusOk;
  }
  // A value the shown menu carries under a key; false when it has none.
  virtual bool GetMenuEntry(uint32_t menuId, uint32_t key, int32_t* value) {
    (void)menuId, (void)key, (void)value;
    return false;
  }
  // The library menu (text list 100026 with the collection's categories) with the manager as
  // its owner; a choice comes back as 0xFF001126. 24 when the menu cannot be made or filled.
  virtual gCStatus ShowLibraryMenu(gCCmdTarget* owner) {
    (void)owner;
    return kStatusCreateFailed;
  }
  // A choice of one of the library menu's category sub-menus (menu id 100 + category id, entry
  // 100 + item index): the collection activates the item. 0 for a menu that is not one.
  virtual int64_t ActivateLibraryMenuItem(uint32_t menuId, uint32_t entry) {
    (void)menuId, (void)entry;
    return 0;
  }
  virtual gCStatus RunCommand(StickerCommand command, void* data) {
    (void)command, (void)data;
    return kStatusOk;
  }
  // The error box with the status and the text of a string id.
  virtual void ReportError(gCStatus status, uint32_t textId);
};

// Null puts the default back. Never null from the getter.
void SetStickerUiHost(StickerUiHost* host);
StickerUiHost* GetStickerUiHost();
