#pragma once
#include <cstdint>
#include <functional>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CKV3UIBaseObject;
class CTextList;
class CWidget;
class gCCmdTarget;
class gCFRef;

// The id of a pane, equal to the resource id of its widget tree; one pane per id at a time.
using PaneId = int32_t;

// A panel and the screen rectangle in which it gets out of the pointer's way.
struct CKV3PanelHideData {
  CKV3UIBaseObject* pane = nullptr;
  IRect area{};
};

// The program's one tool tip takes a new text while it is shown; the tool-tip pane implements
// this beside its pane base, and the UI manager finds it there.
class ToolTipText {
 public:
  virtual ~ToolTipText() = default;
  // Redrawn at once.
  virtual void SetToolTipText(const gCString& text) = 0;
};

// A floating sticker sheet pane tells which sheet it shows; the UI manager finds a sheet's pane
// by it.
class StickerSheetView {
 public:
  virtual ~StickerSheetView() = default;
  virtual bool ShowsSheet(const uint8_t sheetId[16]) const = 0;
};

// The pod manager gets its pods out of the pointer's way as the panels do: the UI manager finds
// this beside the pod manager's UI object and calls it with each pen sample and when the
// samples end.
class PodHiding {
 public:
  virtual ~PodHiding() = default;
  // The pod under the point, in the main window's client area, hides.
  virtual void HidePodAt(IPoint point) = 0;
  virtual void ShowHiddenPods() = 0;
};

// Which of the two colour-picker modes: the one the pickers share, or the pod picker's own.
enum class PickerModeSlot : uint32_t { kShared = 0, kPod = 1 };

// What the folders below the application ask of the interface: the registry of live UI objects,
// commands and their texts, panes by id, the tool tip, the interface values and the error box.
// The application installs its UI manager; this base is the default installed before it and
// answers as a program without an interface: objects stay unregistered, commands do not run,
// no pane exists, texts are empty and the values are the new user's.
class UiHost {
 public:
  virtual ~UiHost() = default;

  // ---- Live UI objects ----
  // kStatusOk once the object is registered; the default registers nothing and answers
  // kStatusInvalidObject, so objects made without an interface have no owner.
  virtual gCStatus AddObject(CKV3UIBaseObject* object);
  virtual gCStatus RemoveObject(CKV3UIBaseObject* object);

  // ---- Commands ----
  // Runs a command of the command table; a failure is shown, never returned: always 0.
  virtual uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender);
  // The notice before a command runs (also for native pop-up menu entries).
  virtual void BeforeCommand(uint32_t id) { (void)id; }
  // The interface string table's text of a command or other string id; empty when missing.
  virtual gCString GetCommandText(uint32_t id);
  // Part `part` of an interface string; empty when missing.
  virtual gCString GetUiString(uint32_t id, uint32_t part);

  // ---- Panes ----
  // The live pane of an id; with `create` the pane is made when missing. Null when none.
  virtual CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                                     CWidget* parent);
  // Opens a pane (made when missing) with an open parameter; with `toggle` an open one closes.
  virtual gCStatus ShowPanel(PaneId id, uint64_t openParameter, gCCmdTarget* owner,
                             uint32_t toggle);
  // Whether the pane of the id is open on screen, as ShowPanel's toggle reads it (a pane that
  // exists but was closed, or fades out, is not); false without one.
  virtual bool IsPanelShown(PaneId id) {
    (void)id;
    return false;
  }
  virtual void ClosePopupPanel() {}
  // A pane leaves the pane list and is deleted on the next heartbeat.
  virtual gCStatus RetirePane(CKV3UIBaseObject* pane);
  // A pane that was never listed is queued for deletion all the same.
  virtual gCStatus RetireUnlistedPane(CKV3UIBaseObject* pane);
  // As RetirePane, and the pane's hide records go too.
  virtual gCStatus ReleasePane(CKV3UIBaseObject* pane);
  // Takes the record over: kept when it covers some of the work area, else deleted.
  virtual gCStatus AddHideRecord(CKV3PanelHideData* record);
  // Takes the record over: clipped to the main root widget, kept when not empty.
  virtual gCStatus AddHideData(CKV3PanelHideData* record);
  // Every pane of the pane list in creation order.
  virtual void ForEachPane(const std::function<void(CKV3UIBaseObject*)>& visit) { (void)visit; }

  // ---- Pods and workbench, as the panel states hide and show the panels ----
  // The pod manager's panel shown (1) or hidden (0); nothing without pods.
  virtual void ShowPodPanel(uint32_t show) { (void)show; }
  // Lays out the pods (6: the corner panels and pods, 7: after a scale or rotation).
  virtual void LayoutPods(uint32_t mode) { (void)mode; }
  // The workbench shown with its flag (made on first use) or hidden; nothing without one.
  virtual void ShowWorkbench(uint32_t show, uint32_t flag) {
    (void)show;
    (void)flag;
  }

  // ---- Dropped files nobody took: each opened by its kind ----
  // The paths are the caller's. The default opens nothing.
  virtual gCStatus OpenDroppedFiles(const gCArray<gCFRef*>& paths) {
    (void)paths;
    return kStatusOk;
  }

  // ---- The notice that a command cannot run while a script is recorded ----
  // `title`: the refused command's text. The default shows nothing.
  virtual gCStatus ShowNotWhileRecording(const gCString& title) {
    (void)title;
    return kStatusOk;
  }

  // ---- Tool tip ----
  virtual gCStatus ShowToolTip(const gCString& text);
  virtual gCStatus HideToolTip() { return kStatusOk; }

  // ---- Interface values (the default answers the new user's and keeps no change) ----
  // 0xAARRGGBB; always opaque.
  virtual uint32_t GetInterfaceTint() const;
  virtual void SetInterfaceTint(uint32_t argb) { (void)argb; }
  virtual uint32_t GetPickerMode(PickerModeSlot slot) const;
  virtual void SetPickerMode(PickerModeSlot slot, uint32_t mode);
  // Milliseconds.
  virtual uint32_t GetToolTipDelay() const;
  // 0 turns pane transitions and fades off.
  virtual uint32_t GetTransitions() const;
  virtual IPoint GetWindowSize() const;
  virtual void SetWindowSize(IPoint size) { (void)size; }
  virtual uint32_t GetCurrentTool() const;
  virtual void SetCurrentTool(uint32_t toolId) { (void)toolId; }
  // The resolution unit new paintings take.
  virtual uint32_t GetNewPaintingUnit() const { return 0; }
  virtual uint32_t GetLicenceAccepted() const { return 0; }
  virtual void SetLicenceAccepted(uint32_t accepted) { (void)accepted; }
  // The unit of length an XY measure's user picked last.
  virtual uint32_t GetLastXYUnit() const { return 0; }
  virtual void SetLastXYUnit(uint32_t unit) { (void)unit; }
  // The switches the preferences panel writes: the interface sounds (on for a new user), pane
  // transitions and the tool-tip delay in milliseconds. The default keeps no change.
  virtual uint32_t GetInterfaceSoundsOn() const { return 1; }
  virtual void SetInterfaceSoundsOn(uint32_t on) { (void)on; }
  virtual void SetTransitions(uint32_t on) { (void)on; }
  virtual void SetToolTipDelay(uint32_t ms) { (void)ms; }
  // The export image quality, 0 to 1.
  virtual float GetExportQuality() const { return 0.85f; }
  virtual void SetExportQuality(float quality) { (void)quality; }
  // The cursor manager's settings as the preferences read them; the default answers a new
  // user's: the outline style (1), no magnified precise cursor, an opaque precise cursor.
  virtual uint32_t GetCursorStyle() const { return 1; }
  virtual uint32_t GetMagnifyPreciseCursor() const { return 0; }
  virtual uint32_t GetPreciseCursorOpacity() const { return 255; }

  // ---- What the menus ask of the application and of subsystems above the data managers ----
  // The default answers as a program without them: every command offered, no shortcut, empty
  // dynamic lists, and the rows of the pods, cursor manager, references, toolbox, swatches,
  // scripts and presets unchecked and enabled.
  virtual bool IsCommandAvailable(uint32_t id) {
    (void)id;
    return true;
  }
  // The key name of the command's shortcut; empty without one.
  virtual gCString GetShortcutText(uint32_t id);
  // Puts the language (100010), recent-file (100011) or filter (100012) entries into the list;
  // the number of entries put there.
  virtual int32_t FillDynamicMenu(uint32_t menuId, CTextList* list) {
    (void)menuId;
    (void)list;
    return 0;
  }
  virtual void SetLanguage(uint32_t value) { (void)value; }
  // Chooses and draws the cursor again.
  virtual void UpdateCursor() {}
  // A menu row whose state another subsystem's object holds.
  virtual bool IsMenuEntryChecked(uint32_t menuId, uint32_t value) {
    (void)menuId;
    (void)value;
    return false;
  }
  virtual bool IsMenuEntryDisabled(uint32_t menuId, uint32_t value) {
    (void)menuId;
    (void)value;
    return false;
  }
  // The main window's root widget draws again.
  virtual void RefreshMainRoot() {}

  // ---- The application's error box and modal state ----
  // The failure text of the code, then `text`; the default reports through the error reporter.
  virtual void ShowErrorMessage(gCStatus code, const gCString& text);
  // Above 0 while a modal dialog is open.
  virtual int32_t GetModalCount() const { return 0; }
};

// The defaults of the interface values, for the default host and the UI manager alike.
inline constexpr uint32_t kDefaultInterfaceTint = 0xFFD3FF4Cu;
inline constexpr uint32_t kDefaultToolTipDelay = 500u;
inline constexpr uint32_t kDefaultTransitions = 1u;
inline constexpr IPoint kDefaultWindowSize{1280, 1024};
inline constexpr uint32_t kDefaultCurrentTool = 4900u;

UiHost* DefaultUiHost();
// Main thread only. Null puts the default back.
void SetUiHost(UiHost* host);
// Never null.
UiHost* GetUiHost();

// ---- Pane makers: filled by the pane libraries at start-up, read by the pane factory ----
// A new pane of the id with its pane id set, or null when memory runs out.
using PaneMaker = CKV3UIBaseObject* (*)(PaneId id);
// One maker per id: a later one replaces it, null removes it. kStatusNoMemory when the registry
// cannot grow.
gCStatus RegisterPaneMaker(PaneId id, PaneMaker maker);
// Null when no library registered one.
PaneMaker FindPaneMaker(PaneId id);
