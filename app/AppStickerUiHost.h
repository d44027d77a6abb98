#pragma once
#include <cstdint>
#include <memory>

#include "content/stickers/stickers/StickerUiHost.h"
#include "framework/core/gCCmdTarget.h"

class CKV3ResourceCollection;

// The sticker manager's interface in the running program: the sticker library as a resource
// collection over the program's sticker folder and file location 0xFF004105, its popup menu and
// the sticker menu through the menu manager, the dialogs through the UI manager's commands and
// the splash text through the application. The dialogs answer a relay of this host, which hands
// the sticker manager the answers in the form it reads (the prompt's key and text). Installed
// by InstallHooks; main thread only.
class AppStickerUiHost final : public StickerUiHost {
 public:
  AppStickerUiHost();
  ~AppStickerUiHost() override;
  AppStickerUiHost(const AppStickerUiHost&) = delete;
  AppStickerUiHost& operator=(const AppStickerUiHost&) = delete;

  gCStatus ScanLibrary(const gCString& programFolder, uint32_t settingsTag,
                       gCArray<StickerLibraryItem*>* items) override;
  CKV3ResourceCollection* GetLibraryCollection() override { return library_.get(); }
  void SaveLibraryState(uint64_t settings) override;
  bool GetLibraryItem(int32_t category, int32_t item, gCFRef* path) override;
  void NoteRecentItem(const gCFRef& path) override;
  void SetSplashStatus(uint32_t textId) override;
  // The UI manager's floating pane of the sheet.
  void OpenStickerSheet(const uint8_t* id) override;
  // The library menu's importer entry: the UI manager's open message for the sticker importer;
  // its status (5 when the importer cannot be made or built).
  gCStatus OpenStickerImporter();
  gCStatus ShowMenu(uint32_t menuId, const gCArray<StickerMenuEntry>& entries, int32_t layer,
                    int32_t sticker) override;
  bool GetMenuEntry(uint32_t menuId, uint32_t key, int32_t* value) override;
  gCStatus ShowLibraryMenu(gCCmdTarget* owner) override;
  int64_t ActivateLibraryMenuItem(uint32_t menuId, uint32_t entry) override;
  gCStatus RunCommand(StickerCommand command, void* data) override;

  // The dialogs' answers reach the sticker manager through this target (tests send to it).
  gCCmdTarget* DialogRelay();
  // The id of the menu shown last; 0 before any.
  uint32_t ShownMenu() const { return shownMenu_; }

 private:
  class Relay;
  std::unique_ptr<CKV3ResourceCollection> library_;
  std::unique_ptr<Relay> relay_;
  uint32_t shownMenu_ = 0;
};

// The program's one host.
AppStickerUiHost& TheAppStickerUiHost();
