#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backbone/core/EngineHost.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CApp.h"

class CBackdrop;
class CPaletteWindow;
class CTxWidget;
class CWidget;
class gCFPath;
class gCFRef;
class gCStringTable;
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
  // The current language folder's name ("EN"); empty before one is chosen.
  gCString GetLanguageName() override;
  // The application's names (CDWXApp::MakeTempFileName); the engine's rule without one.
  gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix) override;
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
  // The toolbox block of paintings (app/ToolboxWiring.cpp): while the UI manager has a toolbox.
  bool HasToolbox() override;
  gCStatus WriteToolboxObjects(gCStream* stream) override;
  gCStatus ReadToolboxObjects(gCStream* stream) override;
  // The script recorder and player the engine keeps for its lifetime.
  std::unique_ptr<EngineScriptManager> MakeScriptManager() override;

 private:
  CKV3UIManager* ui_ = nullptr;
};

// The current language's folder (CDWXApp::GetLanguageFolder of the running application): 24
// before a language is chosen or without an application.
gCStatus GetLanguageFolder(gCFolderRef* out);

// One language: its code (the folder's name as listed) and where its folder is: the program's
// "Resources:Languages:<code>" and the user's $XDG_DATA_HOME/Kolvane/Languages/<code>, either or
// both. A file of the language is taken from the user's folder when it is there.
struct AppLanguageFolder {
  gCString code;
  gCFolderRef program;
  gCFolderRef user;
  bool inProgram = false;
  bool inUser = false;
};

// The program's application object: reads its string files and chooses the language, starts
// up behind a splash (UI manager, backdrop, engine, main window, first painting, the files named
// on the command line), runs the engine's tick, and quits through the save prompt.
class CDWXApp : public CApp {
 public:
  // The application's scratch names: the prefix, "_" and six letters of the counter, ".tmp".
  static constexpr uint32_t kTempNameTries = 100;
  // The choice SetLanguage takes for "choose from the system's language at each start".
  static constexpr uint32_t kAutomaticLanguage = 3000000267u;

  CDWXApp();
  ~CDWXApp() override;

  // Ends at once (0) while another instance runs, saying so on stderr with the files it was
  // given; refuses to start without the program's own resource file: the window would show
  // nothing.
  gCStatus Run(const gCString& commandLine, int32_t showCommand) override;
  // The start-up (StartUp) with the arguments the entry handed on; the joined line is unused.
  gCStatus ProcessCommandLine(gCString commandLine) override;
  // What a second start says on stderr: that the program runs, and the files it leaves.
  void ReportAlreadyRunning() const;
  // Files dropped on a window: offered through the drop manager; nothing while there is none.
  gCStatus OpenFiles(gCArray<gCString> paths) override;
  gCStatus ExitInstance() override;
  gCStatus OnIdle() override;
  // The window asks for the cursor while the shape is 6: the cursor manager sets it.
  void ApplyCustomCursor() override;
  void OnPenWheelValue(float value) override;
  // A new stylus near the tablet: the engine swaps in its tools while the stylus states are on.
  void OnStylusChanged(uint64_t identity) override;
  void FlushMouseMessages() override;
  // A menu choice of the main window goes to the menu manager; the pen-down message becomes the
  // engine's 0xFF000017 unless a modal widget is up.
  gCStatus OnMessage(const plat::Message& message) override;
  // The failure text of the code (string 1010000 + code) as the caption, `text` as the body, in
  // the installed message dialog; nothing when the code has no failure text.
  gCStatus ShowErrorMessage(gCStatus code, gCString text) override;
  // The session ends (the system's signal, or the crash filter with 0): the pen input closes,
  // a changed painting (any painting when bit 0 says the end is certain) is saved as the
  // restart painting, and the program quits. Only the first end counts.
  gCStatus OnEndSession(uint32_t flag) override;
  // The settings are written and the panes taken down while the main window's tree, which holds
  // the docked ones, still stands.
  void OnMainWindowClosing() override;
  // Writes the settings (a failure shown once), then asks the save prompt when the painting has
  // changes; without changes (or when the prompt cannot start) the framework quits.
  void Quit() override;
  // The save prompt's answer was to save or not to save: the settings are written and the
  // program quits without asking again.
  void QuitAnswered();
  // 0 keeps the window while the save prompt asks; 2 lets it close after the panes went.
  uint32_t OnCloseRequest() override;
  gCStatus SaveUIState() override;
  // The framework's set-up, then the engine told which pen inputs are on.
  gCStatus InitPlatform() override;
  void OnSlateModeChanged(uint32_t slate) override;
  void OnPopupMenuClosed() override;

  // ---- Start-up ----
  // The string files and the language: the fixed strings, the language folder, the resource and
  // string files, the base font, the version strings, the secondary files, the provider's texts.
  gCStatus InitInstance() override;
  // The whole start-up over an argument vector: exactly one argument "-rm" names no file; every
  // other argument is a path, handed unchanged and in order to the drop manager.
  gCStatus StartUp(gCArray<gCString> arguments);
  // The start-up's engine steps alone, for callers without a main window: the UI manager (the
  // UI host and UI command target), the engine and its target, its initialisation, then the UI
  // manager's. The engine's status: the program runs on whatever the interface's start-up
  // answers (its failures have been shown, and GetUiInitStatus keeps its code).
  gCStatus StartUp();
  // Places and opens the main window around the backdrop, with the first painting.
  gCStatus CreateMainWindow(CBackdrop* backdrop);
  // The framework's own, at a given place and size (tests open a window of a known size).
  using CApp::CreateMainWindow;
  // The export quality and the worker switch from the settings; always 0.
  gCStatus ApplyStartupSettings();
  // Gives the engine the main window's canvas view and a new painting of the default size.
  gCStatus OpenNewPainting();
  // The painting saved (when changed, or `always`) into "KVRestart.ptg" of the per-user data
  // folder through the engine's save message; found again by the start after a restart.
  gCStatus SaveRestartPainting(bool always);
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
  uint32_t GetClipboardFormat() const { return clipboardFormat_; }
  float GetExportQuality() const { return exportQuality_; }
  // The menus that follow the program's state (app/AppMenuLists.h); the filter list is empty
  // before the engine exists.
  int32_t FillRecentFileList(CTextList* list);
  int32_t FillFilterMenuList(CTextList* list);

  // ---- Languages (app/CDWXAppLanguages.cpp) ----
  gCStatus FindLanguages();
  // 0 with the folder of the current language, 24 when it has none, 6 without a folder or code.
  gCStatus GetLanguageFolder(gCFolderRef* out) const;
  // The language's file of that name: the user's copy first. False when neither folder has it.
  bool FindLanguageFile(const gCString& name, gCFRef* out) const;
  gCStatus SaveLanguageChoice();
  // 0, or the string id of the failure's text (3000000209 no such language, 3000000210 the
  // choice could not be written).
  uint32_t SetLanguage(uint32_t choice);
  gCStatus FillLanguageList(CTextList* list);
  void LoadProviderStrings();
  void OverrideString(uint32_t id, const gCString& placeholder, const gCString& value,
                      gCStringTable* table = nullptr);
  // The base font file (string 202) of the language folder, else of Resources: its font
  // "VI3_BaseFont" joins the font pool. 0 when neither folder has the file; else the open's or
  // the load's status.
  gCStatus LoadBaseFont();
  const gCString& GetLanguage() const { return language_; }
  const std::vector<AppLanguageFolder>& GetLanguageFolders() const { return languages_; }
  gCStringTable* GetSecondaryStrings() const { return secondaryStrings_.get(); }

  // ---- Splash (app/CDWXAppSplash.cpp) ----
  gCStatus ShowSplash();
  gCStatus SetSplashStatus(uint32_t id);
  void CloseSplash();
  CPaletteWindow* GetSplashWindow() const { return splash_; }
  CTxWidget* GetSplashStatus() const { return splashStatus_; }

  // ---- Services (app/CDWXAppServices.cpp) ----
  // 0 with a path in the temporary folder that no file has yet, or 16 after 100 taken names.
  // Only a name: the caller creates it exclusively and asks again when the creation finds one.
  gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix);
  void SetTempNameCounter(uint32_t counter) {
    tempCounter_ = counter;
    tempCounterSeeded_ = true;
  }
  gCStatus BackUpSettings();
  gCStatus RestoreBackedUpSettings();
  // "Kolvane099" and the settings file's extension, in the settings folder; empty without one.
  static gCString SettingsBackupPath();

 protected:
  // The main window's surface: made (null without memory), then its widget tree loaded from
  // the resource file (today the stand-in tree, whose absence leaves the plain backdrop: 0);
  // a load's failure is the start-up's.
  virtual CBackdrop* MakeMainBackdrop();
  virtual gCStatus LoadMainBackdrop(CBackdrop* backdrop);
  // The engine: made, or null without memory.
  virtual CDWXBackbone* MakeBackbone();

 private:
  // The engine's answer to "unsaved changes?"; false when it cannot tell.
  bool PaintingHasChanges(bool* answered);
  // The application's UI manager, else the one installed as the UI host; null without one.
  CKV3UIManager* InterfaceManager() const;
  // Runs the save prompt's command: true when the prompt is up (its failure has been shown).
  bool AskSavePrompt();
  // The settings file found and written; the first failing code (0 without a settings file).
  gCStatus WriteSettingsFile();

  std::unique_ptr<CKV3UIManager> ui_;
  std::unique_ptr<CDWXBackbone> engine_;
  uint32_t clipboardFormat_ = 0;
  gCString language_;
  std::vector<AppLanguageFolder> languages_;
  CPaletteWindow* splash_ = nullptr;
  CTxWidget* splashStatus_ = nullptr;
  std::unique_ptr<gCStringTable> secondaryStrings_;
  float exportQuality_ = 0.85f;
  AppEngineHost host_;
  CBackdrop* backdrop_ = nullptr;
  gCStatus uiInitStatus_ = kStatusOk;
  uint32_t tempCounter_ = 0;
  bool tempCounterSeeded_ = false;
  bool sessionEnded_ = false;
  bool mainWindowClosed_ = false;
  bool settingsWritten_ = false;
};

// "_" and six letters of the scratch-name alphabet, five bits of the counter each, lowest first.
gCString TempNameLetters(uint32_t counter);

// The sort order of paths: null before the rest, empty texts before the rest, then the texts
// unit by unit with the ASCII letters folded to lower case. Below 0, 0 or above 0.
int32_t ComparePathsNoCase(const gCFPath* a, const gCFPath* b);
