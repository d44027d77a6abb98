#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// One sheet file of the sticker library: its category folder's name and its path.
struct StickerLibraryItem {
  gCString category;
  gCFRef path;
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
  // The error box with the status and the text of a string id.
  virtual void ReportError(gCStatus status, uint32_t textId);
};

// Null puts the default back. Never null from the getter.
void SetStickerUiHost(StickerUiHost* host);
StickerUiHost* GetStickerUiHost();
