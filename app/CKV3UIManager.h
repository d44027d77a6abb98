#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/ScriptCommandLines.h"
#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"

class CBackdrop;
class CImage8;
class CDWXBackbone;
class CKV3Pane;
class CKV3BubbleAnnotationData;
class CKV3SpotlightAnnotationEditor;
class CKV3SpotlightData;
struct CKV3NoteEditorParams;
class CWidgetWatch;
class CDWXSound;
class EngineScriptManager;
class MenuEntries;
class ResourceIndex;
class CImage;
class FileCommandHost;
class SettingsRecordOwners;
struct StencilRequest;
class gCProgress;
class SettingsRecords;
class gCFolderRef;
class gCStringTable;
class CStickerImportDlg;
class CKV4Workbench;

// The UI data managers and the other UI objects the UI manager owns, in its field order.
enum class UiManagerSlot : uint32_t {
  kReference,
  kPreset,
  kPersistency,
  kMenu,
  kCursor,
  kStencil,
  kCustomPicker,
  kCanvasPreset,
  kFileLocation,
  kSwatch,
  kPanelState,
  kShortcut,
  kDrop,
  kPod,
  kPattern,
  kToolbox,
  kCount,
};
inline constexpr size_t kUiManagerSlots = static_cast<size_t>(UiManagerSlot::kCount);

// The UI manager's values that the settings file keeps, each with its record and a new user's
// value.
struct UiManagerSettings {
  uint32_t toolTipDelay = kDefaultToolTipDelay;   // 0xFF003F90, milliseconds
  uint32_t newPaintingUnit = 0;                   // 0xFF003403, the start-up painting's unit
  uint32_t stylusInput = 0;                       // 0xFF004080, the real-time stylus input
  uint32_t wintabInput = 0;                       // 0xFF004083
  uint32_t keptValue = 0;                         // 0xFF003EA6, stored and restored unchanged
  uint32_t licenceAccepted = 0;                   // 0xFF003EA8
  uint32_t exchangedValue = 0;                    // 0xFF003F8A, asked and set by 0xFF001123
  uint32_t accentColour = kDefaultInterfaceTint;  // 0xFF003F81, always opaque
  uint32_t pickerMode = 2;                        // 0xFF003F85, 0 to 6
  uint32_t stylePage = 1;                         // 0xFF003F8B, asked and set by 0xFF001124
  uint32_t interfaceSounds = 1;                   // 0xFF003013
  uint32_t transitions = kDefaultTransitions;     // 0xFF003094, pane transitions animated
  uint32_t precisePickerMode = 2;                 // 0xFF003F92, 0 to 6
  uint32_t swatchDisplayMode = 0;                 // 0xFF003F93
};

// The main window as the settings file keeps it: its first state flag, whether it is
// maximised, its client area's screen origin and size.
struct MainWindowPlacement {
  uint32_t state = 0;
  uint32_t maximised = 0;
  IPoint origin{0, 0};
  IPoint size{0, 0};
};
// What the settings file asks of the main window, answered by the application once the window
// exists: its placement (false without a window) and its restored state flag.
struct MainWindowSettings {
  std::function<bool(MainWindowPlacement*)> placement;
  std::function<void(uint32_t state)> restoreState;
};

class CKV3UIManager;
// Adds a category of the typed name to the library an "Add ... Category" command names; each
// library fills its row when it is built. A command without a row still takes the text.
using CategoryAdder = std::function<gCStatus(const gCString& name)>;
// kStatusOutOfRange for a command that is not one of the nine add-category commands.
gCStatus SetCategoryAdder(uint32_t command, CategoryAdder adder);

// Makes one manager and sets it up: null when it cannot be made or its set-up fails (the maker
// deletes what it made). Each manager's code fills its row of the creation table at start-up;
// a row left empty is a step that is skipped.
using UiManagerMaker = std::function<CKV3UIBaseObject*(CKV3UIManager& manager)>;
void SetUiManagerMaker(UiManagerSlot slot, UiManagerMaker maker);

// How a user command's case ends.
enum class UserCommandEnd : uint32_t {
  kReturnsZero,    // 0, nothing recorded
  kReturnsResult,  // the case's result, unchanged
  kRecorded,       // written to the script being recorded, then 0
};
// One case of the user-command handler, filled by the commands' code at start-up.
struct UserCommandCase {
  std::function<uint32_t(CKV3UIManager& manager, uint32_t id, gCCmdTarget* sender)> action;
  UserCommandEnd end = UserCommandEnd::kReturnsZero;
};
// For ids 0xB2DFA042 to 0xB2DFA16D; kStatusOutOfRange for any other id.
gCStatus SetUserCommandCase(uint32_t id, UserCommandCase userCase);

// The one object that owns the interface side of the program: the UI data managers, the
// interface sounds, the interface string table and resource file, and the list of live UI
// objects every notification walks. It is the UI command target and the installed UI host.
class CKV3UIManager : public gCCmdTarget, public UiHost {
 public:
  CKV3UIManager();
  // Deletes what it owns in a fixed order; each UI object leaves the live list as it goes.
  ~CKV3UIManager() override;
  CKV3UIManager(const CKV3UIManager&) = delete;
  CKV3UIManager& operator=(const CKV3UIManager&) = delete;

  // ---- Start-up and closing ----
  // The persistency manager and the toolbox (when their code has filled their rows), the
  // engine's stylus states and their switch from the settings, the interface sounds, the
  // interface files, then CreateManagers. 24 for a failed creation, else the failing step's
  // code.
  gCStatus Init();
  // The managers still missing, in the creation order; 24 when one fails, those made before it
  // staying.
  gCStatus CreateManagers();
  // The interface string table (application string 207, in the language folder) and resource
  // file (string 208, in "Resources:"); reported failures give 6, 16 or 24.
  gCStatus LoadResourceFiles();
  // Once the main window exists: the restored tool goes to the engine (its refusal is the
  // answer), the progress and busy panes are made where their code is built in (one that
  // fails is reported and skipped), then the panels that were open. 24 when they cannot be.
  gCStatus CreateStartupPanes();
  // The panels the settings mark as open, in their order, each through ShowPanel with the pod
  // manager as owner; never the introduction pane, and the main panels only when they were not
  // placed on the main surface. Always 0.
  gCStatus RestoreOpenPanels();
  // Closing-time clean-up, once: the modal states ended (at most 100 pops), then 0xFF0010EB to
  // the UI target. Always 0.
  gCStatus ShutDownPanes();
  // The panes whose widgets lie in the backdrop, told they close and their widgets let go, while
  // it still stands: called as it goes, since it deletes what it holds.
  void ReleasePanesIn(const CWidget* backdrop);

  // Every message reaches the backdrop first; not owned, and null once the main window has
  // taken it away.
  void SetBackdrop(CBackdrop* backdrop);
  CBackdrop* GetBackdrop() const;
  // Where the current interface language keeps its files; set by the application.
  void SetLanguageFolderSource(std::function<gCStatus(gCFolderRef*)> source);
  // The menu manager's open entries; cleared when that object leaves.
  void SetMenuEntries(MenuEntries* entries, CKV3UIBaseObject* owner);
  // The persistency manager's records, set by its maker; cleared when that object leaves.
  void SetSettingsRecords(SettingsRecords* records, CKV3UIBaseObject* owner);
  SettingsRecords* GetSettingsRecords() const { return settingsRecords_; }
  // The engine whose stylus states the settings restore; not owned.
  void SetEngine(CDWXBackbone* engine) { engine_ = engine; }

  CKV3UIBaseObject* GetManager(UiManagerSlot slot) const;
  CDWXSound* GetInterfaceSounds() const { return sounds_.get(); }
  uint32_t InterfaceSoundsOn() const { return settings_.interfaceSounds; }
  void SetInterfaceSounds(uint32_t on) { settings_.interfaceSounds = on; }
  UiManagerSettings& Settings() { return settings_; }
  const UiManagerSettings& Settings() const { return settings_; }
  // Set when the full settings file has been written once; a cancelled close clears it.
  uint32_t settingsSaved = 0;
  // Non-zero while a key-hold command runs.
  uint32_t keyHoldGuard = 0;
  gCStringTable* GetUiStringTable() const { return strings_.get(); }
  ResourceIndex* GetUiResourceIndex() const { return resourceIndex_.get(); }
  bool HasUiResourceFile() const { return resourceFile_.IsOpen(); }
  const gCArray<CKV3UIBaseObject*>& LiveObjects() const { return objects_; }
  uint32_t PanesShutDown() const { return panesShutDown_; }

  // ---- The settings file ----
  // Writes the settings file at `path` through a temporary file, so a failure or a kill half
  // way leaves the previous file as it was. `full`: every owner's records, once per run (the
  // settings-saved flag is set only once the new file is in place); else the partial set. 6
  // without a path; 0 without writing while the persistency manager's saving is off or the full
  // save is done; else the first failure (nothing replaced).
  gCStatus SavePreferences(const gCString& path, uint32_t full);
  // Applies the records the UI manager itself keeps, in file order: an empty name reads the
  // user's settings file, another the file of that name in the settings folder. 2 without the
  // file, 16 at a record whose size runs past the file (those before it stay applied), or the
  // grid reader's failure; a damaged value is skipped and keeps the setting as it was.
  gCStatus LoadPreferences(const gCString& name);
  // Who writes and reads the records laid out on the engine's side; null: the engine's own.
  void SetSettingsOwners(std::unique_ptr<SettingsRecordOwners> owners);
  void SetMainWindowSettings(MainWindowSettings window) { window_ = std::move(window); }
  // The application's value the settings file keeps in hundredths (record 0xFF003F95): the
  // export image quality the layers ask for. 0 until a settings file gives one.
  float GetExportQuality() const override { return exportQuality_; }
  void SetExportQuality(float quality) override { exportQuality_ = quality; }

  // ---- Painting files and images ----
  // File Save (0) and File Save As (1): 0, or 6 without a painting; failures are shown here.
  uint32_t SavePainting(uint32_t saveAs);
  // Refused while recording; with unsaved changes and no `force` the save prompt asks first
  // and `path` waits as the pending path. Failures are shown here: 0 unless the engine cannot
  // say whether the painting changed.
  uint32_t OpenPainting(const gCFPath* path, uint32_t force);
  // As OpenPainting for an image file: a PSD file opens as a painting, any other image makes a
  // new painting of its size.
  uint32_t ImportFile(uint32_t force, const gCFPath* path);
  // A new painting of the image's size (sides raised to 50) holding the image; 10, before the
  // engine is asked, for a side above 32000; else the first failing step's code.
  uint32_t NewPaintingFromImage(CImage* image, const gCString& name, gCProgress* progress);
  // The painting as an image file the user names: the engine's result.
  uint32_t ExportPainting();
  // One layer as an image file, or (`channels`) as the colour and its three channel images;
  // each file written whole or not at all. 0 when done or cancelled, 6 without a painting,
  // else the failure.
  uint32_t ExportLayer(uint32_t layerIndex, uint32_t channels);
  // The image commands: without a stream the user picks a file, which is sent on as the
  // matching stream command; with one the image is read and used.
  uint32_t ImportImageToLayer(gCStream* stream);
  uint32_t LoadTracingImage(gCStream* stream);
  uint32_t LoadCustomPicker(gCStream* stream);
  // 6 for a null request, and for a stream while there is no stencil manager.
  uint32_t LoadStencil(StencilRequest* request);
  // 6 without a stencil manager.
  uint32_t CreateRulerAtPoint(StencilRequest* request);
  // Always 0.
  uint32_t ImportPSBrush();
  // A gradient file for `target`: our own files are read and handed over, others go to the
  // Photoshop gradient import pane. 0, or the dialog's failure.
  uint32_t LoadGradientFile(gCCmdTarget* target, uint32_t value);
  // The file an open or import waits with while the save prompt is up.
  const gCFPath& GetPendingPath() const { return pendingPath_; }
  // What the file commands ask of the recorder, the prompts and the canvas presets; null: the
  // program's own answers.
  void SetFileCommandHost(std::unique_ptr<FileCommandHost> host);

  // ---- Notifications ----
  // The tool-changed notice, the backdrop, the interface sounds, then the walk over the live
  // objects from the newest until one answers 2.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // ---- UiHost ----
  // 6 for null; one entry per object.
  gCStatus AddObject(CKV3UIBaseObject* object) override;
  // 6 for null; 0 also for an unknown object. During a walk the entry is only cleared. Every
  // holder of UI-object pointers that asked to is told the object is gone.
  gCStatus RemoveObject(CKV3UIBaseObject* object) override;
  // `holder` (itself a UI object) keeps raw pointers to other UI objects: `gone` is told of each
  // one that leaves, until the holder leaves itself. kStatusNoMemory when the list cannot grow.
  gCStatus AddObjectGoneListener(CKV3UIBaseObject* holder,
                                 std::function<void(CKV3UIBaseObject*)> gone);
  // The pre-command notice, the handler of the id's range, and the failure box. Always 0.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override;
  void BeforeCommand(uint32_t id) override;
  gCString GetCommandText(uint32_t id) override;
  gCString GetUiString(uint32_t id, uint32_t part) override;
  uint32_t GetInterfaceTint() const override { return settings_.accentColour; }
  void SetInterfaceTint(uint32_t argb) override { settings_.accentColour = argb | 0xFF000000u; }
  uint32_t GetPickerMode(PickerModeSlot slot) const override;
  void SetPickerMode(PickerModeSlot slot, uint32_t mode) override;
  uint32_t GetToolTipDelay() const override { return settings_.toolTipDelay; }
  uint32_t GetTransitions() const override { return settings_.transitions; }
  uint32_t GetInterfaceSoundsOn() const override { return settings_.interfaceSounds; }
  void SetInterfaceSoundsOn(uint32_t on) override { settings_.interfaceSounds = on != 0 ? 1 : 0; }
  void SetTransitions(uint32_t on) override { settings_.transitions = on != 0 ? 1 : 0; }
  void SetToolTipDelay(uint32_t ms) override { settings_.toolTipDelay = ms; }
  IPoint GetWindowSize() const override { return windowSize_; }
  void SetWindowSize(IPoint size) override { windowSize_ = size; }
  uint32_t GetCurrentTool() const override { return currentTool_; }
  void SetCurrentTool(uint32_t toolId) override { currentTool_ = toolId; }
  uint32_t GetNewPaintingUnit() const override { return settings_.newPaintingUnit; }
  uint32_t GetLicenceAccepted() const override { return settings_.licenceAccepted; }
  void SetLicenceAccepted(uint32_t accepted) override { settings_.licenceAccepted = accepted; }
  uint32_t GetLastXYUnit() const override { return lastXYUnit_; }
  void SetLastXYUnit(uint32_t unit) override { lastXYUnit_ = unit; }
  // The application's error box over the main window, and its modal state.
  void ShowErrorMessage(gCStatus code, const gCString& text) override;
  int32_t GetModalCount() const override;
  // The cursor manager's (app/AppCursorHooks.h): the cursor chosen again for the main window's
  // pointer widget, and the rows of "Cursor Commands".
  void UpdateCursor() override;
  uint32_t GetCursorStyle() const override;
  uint32_t GetMagnifyPreciseCursor() const override;
  uint32_t GetPreciseCursorOpacity() const override;
  bool IsMenuEntryChecked(uint32_t menuId, uint32_t value) override;
  // The pickers' and pods' rows (0xB2DFA0BF to 0xB2DFA0C1, menu 100042), from the pod manager:
  // false when the row is none of them.
  bool IsPodMenuEntryChecked(uint32_t menuId, uint32_t value, bool* checked);

  // ---- Shortcuts and the command filter ----
  // The key name of the command's first binding; empty without a shortcut manager or binding.
  gCString GetShortcutText(uint32_t id) override;
  // False for the commands no menu built from command ids shows (IsCommandListable).
  bool IsCommandAvailable(uint32_t id) override;
  // The recent files (100011) and filters (100012) from the application; 0 for other menus.
  int32_t FillDynamicMenu(uint32_t menuId, CTextList* list) override;
  // The language menu's choice, for the next start; a failure's text is shown.
  void SetLanguage(uint32_t value) override;

  // ---- Pane factory and pane display ----
  // The listed pane made for the id (a control pane counts by the id it was made for, also
  // before it builds its contents); with `create` it is made when missing. `parent`: the widget
  // the new pane goes into, none for a window of its own.
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                             CWidget* parent) override;
  CKV3UIBaseObject* GetPanelWithParameter(PaneId id, gCCmdTarget* owner, uint32_t create,
                                          uint64_t creationParameter);
  // The factory: the listed pane of the id as it is, else a new one from its library's maker
  // with the table's options, listed once its Create succeeds. Null for an id the table or the
  // makers do not know, and when the pane cannot be made (nothing stays listed).
  virtual CKV3UIBaseObject* CreatePanel(PaneId id, gCCmdTarget* owner, uint64_t creationParameter,
                                        CWidget* parent);
  // Opens the pane (made when missing); with `toggle` a shown one closes with result 1. A pane
  // that cannot be had shows 3000000215, one that does not open or close 3000000216. Always 0.
  gCStatus ShowPanel(PaneId id, uint64_t openParameter, gCCmdTarget* owner,
                     uint32_t toggle) override;
  bool IsPanelShown(PaneId id) override;
  virtual gCStatus ShowPanelWithParameter(PaneId id, uint64_t openParameter, gCCmdTarget* owner,
                                          uint32_t toggle, uint64_t creationParameter);
  // The open pop-up pane closes with result 0.
  void ClosePopupPanel() override;
  // Out of the pane list onto the retired list (once), its hide records dropped.
  gCStatus RetirePane(CKV3UIBaseObject* pane) override;
  gCStatus RetireUnlistedPane(CKV3UIBaseObject* pane) override;
  gCStatus ReleasePane(CKV3UIBaseObject* pane) override;
  // Deletes the retired panes: on every heartbeat of the application backdrop.
  gCStatus DeleteRetiredPanes();
  void ForEachPane(const std::function<void(CKV3UIBaseObject*)>& visit) override;
  // Lists a pane made outside the factory (a floating sticker sheet, a note box) under its id;
  // the manager owns it from then on. kStatusNoMemory when the list cannot grow.
  gCStatus AddListedPane(CKV3UIBaseObject* pane, PaneId id);
  int32_t ListedPaneCount() const { return panes_.Count(); }
  int32_t RetiredPaneCount() const { return retired_.Count(); }
  // The new-painting dialog, after the save prompt unless `skipCheck`; refused while recording.
  gCStatus ShowNewFilePane(uint32_t skipCheck);

  // ---- Shared resource objects: what the layers may point at without owning ----
  // kStatusNoMemory when the list cannot grow; an object already listed keeps its entry.
  gCStatus AddSharedResource(const void* object);
  // A paper image that layers find by its id; shared as any other object.
  gCStatus AddSharedPaperImage(uint64_t id, CImage8* image);
  void RemoveSharedResource(const void* object);
  bool IsSharedResource(const void* object) const;
  // Null when no paper image is listed under the id.
  CImage8* FindPaperImage(uint64_t id) const;

  // ---- Hide records ----
  // Clamped to the backdrop's area and kept when something is left of it; deleted otherwise.
  gCStatus AddHideRecord(CKV3PanelHideData* record) override;
  gCStatus AddHideData(CKV3PanelHideData* record) override { return AddHideRecord(record); }
  int32_t HideRecordCount() const { return hideRecords_.Count(); }
  int32_t HiddenPaneCount() const { return hiddenPanes_.Count(); }
  // The first floating sticker sheet pane (119200) of the list showing the sheet, or null.
  CKV3UIBaseObject* FindStickerSheetPane(const uint8_t sheetId[16]);
  // The sheet's floating pane, made when it has none (6 without the sheet, 24 when the pane
  // cannot be made or opened, both shown with text 3000000215); an open one is shown again.
  gCStatus OpenStickerSheet(const uint8_t* sheetId);
  // A shown sheet's pane closed and opened again over the sheet saved anew (0xFF0010FF).
  gCStatus ReopenStickerSheet(const uint8_t* sheetId);
  // A painting left by a crash or the session's end (the engine's "KVRestart.ptg") offered at
  // the start: a restart takes it back at once, any other start asks question 3000000480
  // first. The engine then keeps it as its old copy either way, so it is offered once.
  void OfferRestartPainting(bool restart);
  // The sticker importer's open message (0xFF0010ED): the importer made on first use and kept,
  // then given the message; 5 when it cannot be made.
  int64_t OpenStickerImporter(uint64_t a, uint64_t b, int32_t flag);
  CStickerImportDlg* GetStickerImporter() const { return stickerImporter_.get(); }

  // ---- Prompts and helper operations ----
  // The one-button notice that a command cannot run while a script is recorded.
  gCStatus ShowNotWhileRecording(const gCString& title) override;
  // The pod manager's container and layout, as the panel states ask (app/PodMakers.cpp).
  void ShowPodPanel(uint32_t show) override;
  void LayoutPods(uint32_t mode) override;
  gCStatus OpenDroppedFiles(const gCArray<gCFRef*>& paths) override;
  // Starts a script: after the save prompt when the painting has changes (unless `force`),
  // after the question about a newer script (unless `opened`).
  gCStatus PlayScript(const gCFRef* path, uint32_t force, uint32_t opened);
  // Opens the package installer for a package file; without a path the user is asked for one.
  // Every failure is reported; always 0.
  gCStatus InstallPackage(const gCFPath* path);
  const gCFRef& PendingScript() const { return pendingScript_; }
  gCStatus OpenHelpFile();
  gCStatus OpenSupportPage();
  gCStatus OpenForumPage();
  gCStatus OpenMemberAreaPage();
  // The colour-picker mode of a picker command; -1 for any other command.
  static int32_t PickerModeFromCommand(uint32_t id);
  // The stylus control pane's buttons: the states from and into a file the user picks.
  gCStatus LoadStylusSettings();
  gCStatus SaveStylusSettings();
  gCStatus ShowToolTip(const gCString& text) override;
  gCStatus HideToolTip() override;
  CKV3UIBaseObject* GetToolTip() const { return toolTip_; }
  // Deletes the tool tip pane; the next tip makes a new one.
  void DeleteToolTip();
  // The greyed menu rows the interface keeps: the references, the swatch lists, the scripts, the
  // current tool's presets and the toolbox (app/UiManagerMenuStates.cpp).
  bool IsMenuEntryDisabled(uint32_t menuId, uint32_t value) override;

  // ---- The command table ----
  static uint32_t FindCommandByName(const gCString& name);
  static gCString GetCommandName(uint32_t id);
  static uint32_t GetCommandValue(uint32_t id);
  static uint32_t ToolIdToCommand(uint32_t toolId);
  static uint32_t CommandToToolId(uint32_t id);

  // ---- The three handlers; playback calls the user and stream handlers directly ----
  // The case of ids 0xB2DFA042 to 0xB2DFA16D; 0 for any other id and ids without a case.
  virtual uint32_t HandleUserCommand(uint32_t id, gCCmdTarget* sender);
  // The "CID_" commands of 0xB2DFA171 to 0xB2DFA1D7: performed, then recorded; 0 unless a
  // command answers its callee's result.
  virtual uint32_t HandleScriptCommand(uint32_t id, void* parameters, gCCmdTarget* sender);
  // The "...FromStream" commands: each hands its parameter to its callee and answers its
  // result; any other id 0.
  virtual uint32_t HandleStreamCommand(uint32_t id, void* parameters);

  // ---- Steps the user commands share ----
  // The layer a layer command acts on: the layer menu's entry while one is open, else the
  // engine's current layer (-1 when it does not answer).
  int32_t TargetLayer();
  // The new value of a state the engine is asked for by `query`: 1 when it answers 0 or
  // nothing, else 0.
  uint32_t ToggledState(uint32_t query);
  // Runs a change of the canvas view inside the notices that bracket it; the change's status.
  gCStatus InViewBracket(const std::function<gCStatus()>& change);
  // Names the command that opens a dialog in the dialog's custom items.
  static gCStatus AddPromptOrigin(gCArray<CKV4DialogCustomData>* items, uint32_t command);
  // The script line of a layer opacity typed into a prompt.
  virtual void RecordLayerOpacity(int32_t layer, float opacity);

  // ---- Command lines of the script being recorded; nothing outside recording (state 1) ----
  // A plain command; the canvas zoom commands are never recorded.
  virtual void RecordUserCommand(uint32_t id);
  void RecordCommandUInt32(uint32_t id, uint32_t value);
  void RecordCommandInt32(uint32_t id, int32_t value);
  void RecordCommandReal(uint32_t id, float value);
  void RecordCommandPixel(uint32_t id, const uint32_t* colour);
  void RecordCommandFlag(uint32_t id, int32_t value);
  void RecordCommandLayerTwoOp(uint32_t id, uint32_t first, uint32_t second);
  void RecordCommandLayerProp(uint32_t id, uint32_t layerIndex, float value);
  // Any kind: the line with its kind literal and value text.
  void RecordCommandLine(uint32_t id, const gCString& kind, const gCString& value);

  // ---- Playback of recorded "CID_" commands ----
  // Runs the command with a value read from a line, in the form it was read: only when that is
  // the form the command takes, so a line can never make the handler read through an integer.
  // 0 and nothing done for a form the command does not take (or no command); 6 for a real that
  // is no finite number. The main view is redrawn after a success.
  uint32_t ExecuteScriptCommand(uint32_t id, const ScriptParameter& parameter);
  // The form a "CID_" command takes; kNone for an id without one.
  static ScriptParamForm ScriptCommandForm(uint32_t id);

  // ---- Script note boxes and the highlight editor (app/UiManagerScriptNotes.cpp) ----
  // A note box for the record: 6 for null; a pane that cannot be made is reported (text
  // 3000000215) and answers 0, one that cannot be listed 24. A waiting note holds playback in
  // state 6 with the state it had saved.
  gCStatus ShowBubbleAnnotation(const CKV3BubbleAnnotationData* data);
  // CID_ShowScriptNoteEditor and CID_ShowScriptHighlightEditor; failures are reported (24).
  gCStatus ShowScriptNoteEditor(const CKV3NoteEditorParams* params);
  gCStatus ShowScriptHighlightEditor(const CKV3SpotlightData* record);
  // The closed highlight editor goes at the next heartbeat (it may still be on the stack of
  // the click that closed it); the manager holds no editor from now on.
  void DeleteHighlightEditor();
  CKV3SpotlightAnnotationEditor* GetHighlightEditor() const { return highlightEditor_; }
  // Both the open and the closed editor go: at shut-down and with the manager.
  void ReleaseHighlightEditors();

 protected:
  // The script manager's state: 1 and 2 while a script is recorded.
  virtual uint32_t ScriptState();
  // Where command lines go: the engine's script manager; null without an engine.
  virtual EngineScriptManager* ScriptRecorder();

 private:
  void DeliverToolChanged(uint64_t toolId);
  void CompactObjects();
  void ForgetObject(CKV3UIBaseObject* object);
  void ReadEngineSettings();
  gCStatus WriteSettingsRecords(gCStream& out, uint32_t full);
  gCStatus ApplySettingsRecord(uint32_t tag, gCStream& payload, int64_t size);
  SettingsRecordOwners& Owners();
  FileCommandHost& FileHost();
  // What open and import do before a file is chosen: refused while recording; with unsaved
  // changes and no `force`, the save prompt in `promptMode` with `path` waiting. True when the
  // command ends there with `*result`.
  bool StopsBeforeChoosing(uint32_t command, uint64_t promptMode, const gCFPath* path,
                           uint32_t force, uint32_t* result);
  // The open or import file: the given path, else the pending one, else the open dialog of the
  // location. 0 with `*out` set; 2 when cancelled or refused (already shown); else a dialog
  // failure for the caller to show.
  gCStatus FindFileToOpen(const gCFPath* path, uint32_t location, gCFPath* out);
  // The dialog phase of the image commands: the chosen file checked and sent as `command`.
  uint32_t SendChosenImage(uint32_t location, uint32_t command, bool layerImport,
                           const std::function<void(const gCFPath&)>& beforeSend,
                           StencilRequest* request);

  CBackdrop* backdrop_ = nullptr;
  std::unique_ptr<CWidgetWatch> backdropWatch_;
  std::unique_ptr<gCStringTable> strings_;
  gCFile resourceFile_;
  std::unique_ptr<ResourceIndex> resourceIndex_;
  gCArray<CKV3UIBaseObject*> objects_;
  // Walks under way, nested ones included: while any runs a leaving object's entry is only
  // cleared, and the outermost walk compacts the list when it ends.
  uint32_t walkDepth_ = 0;
  uint32_t panesShutDown_ = 0;
  std::array<CKV3UIBaseObject*, kUiManagerSlots> managers_{};
  MenuEntries* menuEntries_ = nullptr;
  CKV3UIBaseObject* menuEntriesOwner_ = nullptr;
  SettingsRecords* settingsRecords_ = nullptr;
  CKV3UIBaseObject* settingsRecordsOwner_ = nullptr;
  CDWXBackbone* engine_ = nullptr;
  struct GoneListener {
    CKV3UIBaseObject* holder;
    std::function<void(CKV3UIBaseObject*)> gone;
  };
  std::vector<GoneListener> goneListeners_;
  std::unique_ptr<CDWXSound> sounds_;
  std::function<gCStatus(gCFolderRef*)> languageFolder_;

  // The answers of HandleMessage's own table; true when the message ends there with `*result`.
  bool AnswerMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag, int64_t* result);
  int64_t RunPendingAction(uint64_t action);
  bool AnswerTypedValue(gCCmdTarget* sender, const gCString* text);
  void AnswerPointValue(gCCmdTarget* sender, const IPoint* point);
  bool AnswerQuestion(gCCmdTarget* pane, uint64_t result);
  // The engine takes the restart painting back (restore 1) or keeps it aside; a failed open is
  // shown.
  void TakeRestartPainting(uint32_t restore);
  bool AddCategoryNamed(uint32_t command, const gCString& name);
  void ReadResizeMeasure(CKV3Pane* pane, float* resolution, int32_t* unit);
  void StopScriptPlayback();
  void HidePanesUnder(uint64_t point);
  void ShowHiddenPanes();
  void DropHideRecords(const CKV3UIBaseObject* pane);
  void ForgetPane(const CKV3UIBaseObject* pane);
  void DeleteListedPanes();
  bool PaintingChanged(gCStatus* status);

  // A pane the factory made and the id it was asked for.
  struct ListedPane {
    CKV3UIBaseObject* pane;
    PaneId id;
  };
  gCArray<ListedPane> panes_;
  struct SharedResource {
    const void* object;
    uint64_t paperId;
    CImage8* paperImage;
  };
  gCArray<SharedResource> shared_;
  gCArray<CKV3UIBaseObject*> retired_;
  gCArray<CKV3PanelHideData*> hideRecords_;
  gCArray<CKV3UIBaseObject*> hiddenPanes_;
  CKV3UIBaseObject* toolTip_ = nullptr;
  gCFRef pendingScript_;

  UiManagerSettings settings_;
  uint32_t currentTool_ = kDefaultCurrentTool;
  IPoint windowSize_ = kDefaultWindowSize;
  uint32_t lastXYUnit_ = 0;
  std::unique_ptr<SettingsRecordOwners> owners_;
  std::unique_ptr<SettingsRecordOwners> engineOwners_;
  MainWindowSettings window_;
  float exportQuality_ = 0.0f;
  gCFPath pendingPath_;
  // Set while the save prompt's pending open or import runs: the prompt was answered, so the
  // changes it asked about must not bring it up again.
  bool promptAnswered_ = false;
  std::unique_ptr<FileCommandHost> fileHost_;
  std::unique_ptr<FileCommandHost> appFileHost_;
  struct StickerImporterDeleter {
    void operator()(CStickerImportDlg* importer) const;
  };
  std::unique_ptr<CStickerImportDlg, StickerImporterDeleter> stickerImporter_;
  CKV3SpotlightAnnotationEditor* highlightEditor_ = nullptr;
  CKV3SpotlightAnnotationEditor* spentHighlightEditor_ = nullptr;

  // ---- The workbench (app/AppWorkbench.cpp) ----
 public:
  // Made and built in the main backdrop on first use; null when it cannot be built.
  CKV4Workbench* GetWorkbench();
  bool HasWorkbench() const { return workbench_ != nullptr; }
  // Shows the bar on the side (made on first use) or hides it; 24 when it cannot be built.
  gCStatus ShowWorkbenchOnSide(uint32_t show, uint32_t side);
  void ShowWorkbench(uint32_t show, uint32_t flag) override;

 private:
  struct WorkbenchDeleter {
    void operator()(CKV4Workbench* workbench) const;
  };
  std::unique_ptr<CKV4Workbench, WorkbenchDeleter> workbench_;

  // ---- The main window's redraw ----
 public:
  // Draws what waits to be drawn in the main window's root now, as after a layer mode chosen
  // from a menu; nothing without a main window or root.
  void RefreshMainRoot() override;
};
