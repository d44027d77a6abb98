#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/EngineHost.h"
#include "framework/shell/CApp.h"

class CBackdrop;
class CTextList;
class CDWXBackbone;
class CKV3UIManager;
class gCFolderRef;

// What the engine asks of the application: messages shown over the main window through the
// string table's failure texts; commands, the tools' commands and the interface-sounds switch
// through the UI manager while there is one. The rest answers as the engine's default host
// until the interface's managers exist.
class AppEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString& text) override;
  // a: the command's parameter, b: its sender. The UI manager shows a failure: always 0.
  gCStatus HandleCommand(uint32_t command, uint64_t a, uint64_t b) override;
  // 0 for a tool without a command.
  uint32_t ToolIdToCommand(uint32_t toolId) override;
  uint32_t InterfaceSoundsOn() override;
  // The export image quality the settings file keeps (0 while there is no UI manager).
  float GetApplicationSetting() override;
  // $XDG_DATA_HOME/Kolvane/ (else ~/.local/share/Kolvane/), made when missing.
  gCStatus GetUserDataFolder(gCFolderRef* out) override;
  // The file locations' program and user folders of a kind (location 0: the paintings).
  gCStatus GetLocationFolder(uint32_t location, gCFolderRef* out) override;
  gCStatus GetDefaultFolder(uint32_t location, gCFolderRef* out, uint32_t create) override;
  // The file location manager's dialog, with its remembered folders and types; cancelled (2)
  // while there is no such manager.
  gCStatus ShowFileDialog(uint32_t location, uint32_t mode, gCFRef* out,
                          const gCString& title) override;
  // The menu manager's popup menu (app/AppMenuHosts.cpp); nothing is shown without one.
  gCStatus ShowListMenu(const EngineMenuRequest& request) override;
  // The preset manager's collection of the tool (app/AppPresetHosts.cpp); no presets (22) while
  // the tool has none.
  gCStatus GetToolPreset(uint32_t toolId, gCString* category, gCString* item) override;
  void SetToolPreset(uint32_t toolId, const gCString& category, const gCString& item) override;
  void ClearToolPreset(uint32_t toolId, uint32_t keepCategory) override;
  // The UI manager's open pop-up pane closes; nothing without one.
  void ClosePopupPanel() override;
  // The paper image the UI manager lists as a shared resource under the id; null without one.
  CImage8* FindPaperImage(uint64_t id) override;
  // Null: the engine's defaults again.
  void SetUiManager(CKV3UIManager* manager) { ui_ = manager; }
  // The filter plug-in registry.
  std::unique_ptr<EngineFilterPlugins> MakeFilterPluginManager() override;
  // The update client: the news pane's check reaches the update server.
  std::unique_ptr<EngineUpdateClient> MakeUpdateClient() override;
  // A new gradient collection of the interface.
  std::unique_ptr<GradientLibrary> MakeGradientLibrary() override;
  std::unique_ptr<EngineStickers> MakeStickerManager() override;
  // A painting's local swatches, through the swatch manager; nothing while there is none.
  void ClearSwatches() override;
  gCStatus ReadSwatches(gCStream* stream) override;
  // The script recorder and player the engine keeps for its lifetime.
  std::unique_ptr<EngineScriptManager> MakeScriptManager() override;

 private:
  CKV3UIManager* ui_ = nullptr;
};

// The folder of the interface language's files: "Resources:Languages:English:" until languages
// can be chosen.
gCStatus GetLanguageFolder(gCFolderRef* out);

// The program's application object: opens the main window on the backdrop the resource file
// describes, starts the engine over it with a new painting, ticks it from the idle work and
// deletes it at exit.
class CDWXApp : public CApp {
 public:
  CDWXApp();
  ~CDWXApp() override;

  // Refuses to start without the program's own resource file: the window would show nothing.
  gCStatus Run(const gCString& commandLine, int32_t showCommand) override;
  gCStatus ProcessCommandLine(gCString commandLine) override;
  // Files dropped on a window: offered through the drop manager; nothing while there is none.
  gCStatus OpenFiles(gCArray<gCString> paths) override;
  gCStatus ExitInstance() override;
  gCStatus OnIdle() override;
  void OnPenWheelChanged(float value) override;
  // A new stylus near the tablet: the engine swaps in its tools while the stylus states are on.
  void OnStylusChanged(uint64_t identity) override;
  void FlushMouseMessages() override;
  // A menu choice of the main window goes to the menu manager.
  gCStatus OnMessage(const plat::Message& message) override;
  // The failure text of the code (string 1010000 + code), then `text`, over the main window.
  gCStatus ShowErrorMessage(gCStatus code, gCString text) override;
  // The session ends (the system's signal, or the crash filter with 0): the pen input closes,
  // a changed painting (any painting when bit 0 says the end is certain) is saved as the
  // restart painting, and the program quits. Only the first end counts.
  gCStatus OnEndSession(uint32_t flag) override;
  // The settings are written and the panes taken down while the main window's tree, which holds
  // the docked ones, still stands.
  void OnMainWindowClosing() override;

  // Makes the UI manager (the UI host and UI command target), makes the engine and makes it the
  // engine command target, initialises it, then the UI manager. The engine's status: the
  // program runs on whatever the interface's start-up answers (its failures have been shown,
  // and GetUiInitStatus keeps its code).
  gCStatus StartUp();
  // Gives the engine the main window's canvas view and a new painting of the default size.
  gCStatus OpenNewPainting();
  // The painting saved (when changed, or `always`) into "KVRestart.ptg" of the per-user data
  // folder through the engine's save message; opened again by a start whose single argument is
  // "-rm".
  gCStatus SaveRestartPainting(bool always);
  gCStatus OpenRestartPainting();
  // The full settings file, once per run, before the panes go: a failure is shown (the file
  // stays as it was) and returned.
  gCStatus SaveSettings();
  // Shuts the panes down, deletes the UI manager (which takes the UI host and UI command target
  // back), then the engine after it stops being the engine command target.
  void ShutDownEngine();
  CDWXBackbone* GetEngine() const { return engine_.get(); }
  AppEngineHost& GetAppEngineHost() { return host_; }
  // The path the resource file is looked for at, and whether it is there: on failure the path
  // has been printed on stderr and shown in the error box, and the status says why.
  gCStatus CheckResourceFile();
  // Null before start-up or when there was no memory for it.
  CKV3UIManager* GetUiManager() const { return ui_.get(); }
  gCStatus GetUiInitStatus() const { return uiInitStatus_; }
  // The menus that follow the program's state (app/AppMenuLists.h); the filter list is empty
  // before the engine exists.
  int32_t FillRecentFileList(CTextList* list);
  int32_t FillFilterMenuList(CTextList* list);

 private:
  std::unique_ptr<CKV3UIManager> ui_;
  std::unique_ptr<CDWXBackbone> engine_;
  AppEngineHost host_;
  CBackdrop* backdrop_ = nullptr;
  gCStatus uiInitStatus_ = kStatusOk;
  bool sessionEnded_ = false;
  bool mainWindowClosed_ = false;
};
