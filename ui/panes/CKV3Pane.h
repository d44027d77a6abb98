#pragma once
#include <cstdint>

#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCMessageBox.h"
#include "framework/widgets/WidgetTypes.h"
#include "ui/data/PanelPane.h"

class CImWidget;
class CKV2Button;
class CKV3PanelState;
class CPaletteWindow;
class CTimeStep;
class CTransitionWidget;
class CWidget;
class CXFormWidget;
class gCCmdTarget;

// Ids every pane frame uses.
inline constexpr uint32_t kPaneFrameId = 200000u;
inline constexpr uint32_t kPaneTitleBarId = 200002u;
inline constexpr uint32_t kPaneTitleTextId = 200010u;
inline constexpr uint32_t kPaneCloseButtonId = 200011u;
inline constexpr uint32_t kPaneFrameImage = 130011u;
inline constexpr uint32_t kPanePopupFrameImage = 130012u;
inline constexpr uint32_t kPaneTitleMenu = 200015u;
inline constexpr uint32_t kPaneTitleMenuDocked = 200016u;
// Shown by the caller when a pane cannot be made.
inline constexpr gCStatus kStatusPaneNotCreated = 3000000215u;

// Messages a pane sends and hears.
inline constexpr uint32_t kMsgPaneOpenClose = 0xFF001142u;    // to the engine: 0 opens, 1 closes
inline constexpr uint32_t kMsgPaneDestroyed = 0xFF0010ECu;    // to the owner
inline constexpr uint32_t kMsgPaneAnswer = 0xFF00112Eu;       // to the owner, from dialogs
inline constexpr uint32_t kMsgPanePopupOpened = 0xFF001138u;  // to the engine
inline constexpr uint32_t kMsgPanePoint = 0xFF00105Bu;
inline constexpr uint32_t kMsgPaneSaveHideData = 0xFF000010u;
inline constexpr uint32_t kMsgPaneCapture = 0xFF001050u;
inline constexpr uint32_t kMsgPaneColour = 0xFF001122u;
inline constexpr uint32_t kMsgPaneMenuCommand = 0xFF001126u;
inline constexpr uint32_t kMsgPaneDocked = 0xFF001131u;
inline constexpr uint32_t kMsgPaneUndocked = 0xFF001132u;
inline constexpr uint32_t kMsgPaneShutDown = 0xFF0010EBu;
inline constexpr uint32_t kMsgControlClick = 0xFF00103Cu;
inline constexpr uint32_t kMsgWindowDragEnded = 0xF0000282u;

// The base of every pane, dialog, prompt, side panel and pop-up: a widget tree of the pane's
// resource id inside a frame with an optional title bar and close button, all wrapped in a
// transform widget that scales and turns it, shown in the main window's backdrop or in a
// palette window of its own. It opens and closes with a transition or a fade, can be modal or a
// pop-up, routes its widget events to the subclass and tells its owner when it closes or goes.
// Main thread only.
class CKV3Pane : public PanelPane {
 public:
  CKV3Pane();
  ~CKV3Pane() override;

  // ---- PanelPane ----
  PaneId GetPaneId() const override { return static_cast<PaneId>(paneId); }
  CWindowBase* GetPaneWindow() override;
  void FadeTo(float opacity, uint32_t immediately) override;
  gCStatus RefreshContents() override { return 0; }
  gCStatus Open() override { return Open(1, 1, 0, nullptr); }

  // ---- gCCmdTarget ----
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  CWidget* GetRootWidget() override { return widgetTree_; }
  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t b) override;

  // ---- Building ----
  virtual gCStatus Create(gCCmdTarget* owner, CWidget* parent, uint64_t creationParameter);
  // `size` null: a 10 x 10 window that the transform widget then sizes.
  gCStatus CreateWindow(const IPoint* size);
  virtual gCStatus SetTitle(const gCString& text, uint32_t update);
  virtual gCStatus OnCreating(uint64_t creationParameter);
  virtual gCStatus BuildContents(uint64_t creationParameter);
  virtual gCStatus Resize(int32_t width, int32_t height, uint32_t update);
  virtual gCStatus OnResized(int32_t width, int32_t height);
  virtual gCStatus DrawFrameImage();
  virtual gCStatus OnFrameImageDrawn() { return 0; }
  // 2 when `layout` and `areaMode` were filled; 0 centres the pane.
  virtual gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode);
  // 0: not handled.
  virtual int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  // 2 consumes the press.
  virtual gCStatus OnFrameMouseDown(CWidget* widget, IPoint point);
  virtual gCStatus SetSize(int32_t width, int32_t height);
  gCStatus SetWidth(int32_t width);
  gCStatus SetHeight(int32_t height);

  // ---- Life-cycle hooks: 0 go on, 2 refuse quietly, other values refuse with that status ----
  virtual gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter);
  virtual gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result);
  // 0 go on, 3 stop and report success, other values stop and are returned.
  virtual gCStatus OnButton(uint64_t result);
  virtual gCStatus OnClose() { return 0; }
  virtual gCStatus OnOpened() { return 0; }

  // ---- Opening and closing ----
  virtual gCStatus Open(uint32_t animate, uint32_t update, uint64_t openParameter,
                        gCCmdTarget* owner);
  virtual gCStatus Close(uint32_t animate, uint32_t update, uint64_t result);
  virtual gCStatus Show(uint32_t animate, uint32_t update, uint64_t openParameter,
                        gCCmdTarget* owner) {
    return Open(animate, update, openParameter, owner);
  }
  virtual gCStatus Hide(uint32_t animate, uint32_t update, uint64_t result) {
    return Close(animate, update, result);
  }
  // `state`: 0 the fade finishes an opening, 1 a closing, -1 nothing.
  void FadeTo(float target, int32_t state, uint32_t immediate);
  virtual gCStatus OnFadeFinished();
  // A close whose fade or transition still runs: the pane is no longer open but still shows.
  bool IsClosing() const;
  // Ends such a close at once, as its end would (a pane destroyed when closed goes).
  gCStatus FinishClosing();

  // ---- Placement and docking ----
  virtual gCStatus SaveHideData(CWidget* root);
  virtual gCStatus AttachToOwner(gCCmdTarget* host, CWidget* parent, uint32_t redraw);
  virtual gCStatus OnAttached(gCCmdTarget* host, CWidget* parent);
  virtual gCStatus DetachToWindow();
  virtual gCStatus OnDetached() { return 0; }
  virtual gCStatus SavePlacement();
  virtual gCStatus OnSavePlacement(CKV3PanelState* state);
  virtual gCStatus RelayoutPods() { return 0; }
  // The pane's window wholly on its monitor's work area.
  gCStatus KeepOnScreen(uint32_t update);
  // The pane's window on the screen, where and at the size the pane last asked for it: the
  // display answers a move or a resize only a little later. Empty without a window.
  IRect WindowRect() const;
  // The placement Create, DetachToWindow and the end of a pop-up apply; the next opening then
  // keeps the pane clear of the pods (KeepClear).
  void ApplyDefaultPlacement(uint32_t update);
  // The pane's window wholly on its monitor's work area, inside the main window where it fits,
  // clear of the pods where there is room (PaneRoom.h) and not on another pane's spot.
  gCStatus KeepClear(uint32_t update);
  // A subclass that put the pane where a record of it says: the opening only keeps it on
  // screen, moving the window as the subclass itself does.
  void KeepOwnPlace() {
    placementPending_ = false;
    ownPlace_ = true;
  }

  // ---- Pop-ups ----
  virtual gCStatus OnEnterPopup() { return 0; }
  virtual gCStatus OnLeavePopup() { return 0; }
  gCStatus OpenAsPopup(IPoint point, uint32_t side);
  void EndPopup();

  // ---- Other hooks ----
  virtual gCStatus OnPointMessage(const IPoint& point, uint32_t zero);
  virtual int64_t OnMenuCommand(uint32_t menuId, uint32_t itemId);
  virtual gCStatus SetColour(uint32_t colour, uint32_t redraw);
  int64_t OnTitleMenuCommand(uint32_t menuId, uint32_t itemId);

  // ---- Helpers ----
  // The widgets and windows go, the pane object stays: the interface's shut-down runs it for
  // every pane before the main window's widgets are destroyed.
  void DestroyContents() { ReleaseContents(); }
  // Tells the owner the pane goes and hands it to the UI host for deletion.
  gCStatus DestroySelf();
  // The shaded gradient behind groups of controls; null when it cannot be made.
  static CWidget* AddShadedBackdrop(const WidgetLayout* layout, CWidget* parent, uint32_t flip,
                                    CWidget* widget);
  // The key-down callback that closes a pane on Enter and Escape.
  static gCStatus OnEnterEscapeKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  // The frame's left-button callback: move, Alt rotates, Ctrl scales, Shift resets.
  static gCStatus HandleDragAndScale(void* pane, CWidget* widget, CWidget*& handledBy,
                                     IPoint point);
  // The same gestures delivered as separate events: phase 0 down, 1 move, 2 up.
  static gCStatus HandleDragEvent(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point,
                                  uint32_t phase);
  static gCStatus OnTitleLeftDown(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnTitleRightDown(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  const CKV4DialogCustomData* FindCommandParam(uint32_t key) const;
  // A subclass's suspended application state (both cursors hidden), ended by Close and by
  // destruction; a second begin keeps the first.
  void BeginSuspendedState();
  void EndSuspendedState();
  bool HoldsSuspendedState() const { return holdsSuspended_; }
  // The record of the pane's panel state id, made when missing; null without one.
  CKV3PanelState* GetPanelState() const;

  // ---- State read by tests and subclasses ----
  CXFormWidget* GetTransformWidget() const { return transform_; }
  CImWidget* GetFrameWidget() const { return frame_; }
  // The title bar (200002): in the frame, or in front of the tree's ground when the tree
  // paints an opaque one; null without a title bar.
  CWidget* GetTitleBar() const { return titleBar_; }
  CPaletteWindow* GetPaletteWindow() const { return window_; }
  CKV2Button* GetCloseButtonControl() const { return closeButtonControl_; }
  CTransitionWidget* GetTransition() const { return transition_; }
  CTimeStep* GetFadeStep() const { return fadeStep_; }
  gCCmdTarget* GetPaneOwner() const { return owner_; }
  void SetPaneOwner(gCCmdTarget* owner) { owner_ = owner; }
  gCCmdTarget* GetDockHost() const { return dockHost_; }
  void ForgetDockHost() { dockHost_ = nullptr; }
  int32_t GetFadeState() const { return fadeState_; }
  // Whether the pane holds one of the modal-pane count and a modal cursor scope.
  bool HoldsModalCount() const { return holdsCount_; }
  bool HoldsCursorScope() const { return holdsCursorScope_; }
  gCArray<CKV4DialogCustomData>& CustomData() { return customData_; }

  // ---- Fields the subclass and the pane factory set ----
  uint32_t paneId = 0xFFFFFFFFu;
  uint32_t contentPlaceholderId = 0xFFFFFFFFu;
  float defaultScale = 1.0f;
  float defaultRotation = 0.0f;
  uint32_t shadow = 1;
  uint32_t scalable = 1;
  uint32_t rotatable = 1;
  uint32_t draggable = 1;
  uint32_t modal = 0;
  uint32_t modalLive = 0;
  uint32_t destroyWhenClosed = 0;
  uint32_t open = 0;
  uint32_t titleBar = 1;
  uint32_t titleTextId = 0xFFFFFFFFu;
  uint32_t titleBarMenu = 1;
  uint32_t closeButton = 1;
  float openDuration = 0.25f;
  float closeDuration = 0.2f;
  uint32_t transitionStyle = 2;
  uint32_t panelStateId = 0;
  uint32_t fixed = 0;
  uint32_t popup = 0;
  // Lives in the application backdrop on every backend: it refuses to float.
  uint32_t embedded = 0;

 protected:
  // How the pane loads its trees; tests build them in code.
  virtual CWidget* LoadWidget(uint32_t id);
  virtual CImWidget* LoadFrameWidget();
  // Releases the contents as destruction does; each pointer is cleared as it goes.
  void ReleaseContents();

 private:
  friend struct PaneSteps;
  gCStatus CreateStructure();
  // A tree that paints an opaque ground hides the frame's title bar behind it: where the tree
  // leaves the bar its strip, the bar goes in front of that ground.
  void RaiseTitleBarOverGround();
  gCStatus FinishOpenShown(uint32_t update);
  // KeepClear once after a placement, else KeepOnScreen.
  void KeepInPlace(uint32_t update);
  // Moves the window to `to` at the size of `r`, its rectangle as WindowRect gave it.
  void MoveWindowKeepingSize(const IRect& r, IPoint to, uint32_t update);
  void PushModalEntry(CWidget* widget);
  void PopModalEntriesTo(CWidget* widget);
  void TakeModalCount();
  void GiveBackModal();
  gCStatus StartTransition(bool opening);
  void EndTransition();
  void DeleteSpentTransition();
  // Ends the modal entries, the count, the scopes and the open flag, and tells the engine.
  void TearDownOpenState();
  void ShowRefusal(gCStatus status);
  gCStatus HideAndFinishClose(uint32_t update);
  static gCStatus OnFadeTick(void* pane, CWidget* widget);
  static gCStatus OnTransitionTick(void* pane, CWidget* widget);
  static gCStatus OnTransitionKeyDown(void* pane, CWidget* widget, CWidget*& handledBy,
                                      uint32_t key);
  static gCStatus OnPopupKeyDown(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static uint32_t OnPopupMessage(void* pane, CWidget* widget, uint32_t message, uint64_t param,
                                 uint64_t value);

  gCCmdTarget* owner_ = nullptr;
  CKV2Button* closeButtonControl_ = nullptr;
  CXFormWidget* transform_ = nullptr;
  CImWidget* frame_ = nullptr;
  CWidget* titleBar_ = nullptr;
  CWidget* widgetTree_ = nullptr;
  CPaletteWindow* window_ = nullptr;
  CTransitionWidget* transition_ = nullptr;
  // A transition that ended during its own heartbeat: detached, deleted at the next chance.
  CTransitionWidget* spentTransition_ = nullptr;
  bool transitionOpening_ = false;
  IPoint dragLast_{};
  CTimeStep* fadeStep_ = nullptr;
  gCCmdTarget* dockHost_ = nullptr;
  int32_t fadeState_ = -1;
  bool holdsCount_ = false;
  bool holdsCursorScope_ = false;
  WidgetMessageCallback savedMessage_ = nullptr;
  void* savedMessageContext_ = nullptr;
  bool popupKeyInstalled_ = false;
  bool popupCaptured_ = false;
  bool frameCoversPane_ = false;
  // Placed since it last opened: the opening keeps it clear of the pods.
  bool placementPending_ = false;
  // Put where it stands by the subclass (KeepOwnPlace) since it was last placed.
  bool ownPlace_ = false;
  // The last move the pane asked of its window, from and to: until the display reports the
  // window elsewhere than where it stood, it stands where it was sent.
  bool moveAsked_ = false;
  IPoint movedFrom_{};
  IPoint movedTo_{};
  bool holdsSuspended_ = false;
  AppStateRecord suspended_{};
  gCArray<CKV4DialogCustomData> customData_;
};

// Whether the key just pressed is Enter or Escape repeating while held: the first press may have
// opened the dialog now on top, which the repeats must not answer.
bool IsHeldAnswerKey(uint32_t key);
