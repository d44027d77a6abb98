#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "ui/panes/PaneRoom.h"

class CKV3Pane;
class CKV3Pod;
class CWidget;
class CWidgetWatch;
class gCStream;

// A pod seen under the pen when a stroke began, with the bounds of its widget then (in the pod
// container's coordinates).
class CKV3PodHideData : public gCBaseObject {
 public:
  CKV3PodHideData(CKV3Pod* hidden, const IRect& at) : pod(hidden), bounds(at) {}
  virtual ~CKV3PodHideData() = default;
  CKV3Pod* pod = nullptr;  // not owned
  IRect bounds{};
};

// The UI manager that builds the pods inside the main window's pod container (109000), lays
// them out along the window edges, hides each while its panel is open, places the three corner
// pop-ups (menu bar, tool picker, colour picker), answers every press, click and right click
// of a pod, keeps the pods the user hid (settings record 0xFF003F94) and moves pods out of the
// pen's way during a stroke. The UI manager makes it (its 7th manager) and passes it every
// notification. Main thread only.
class CKV3PodManager : public CKV3UIBaseObject, public PodHiding {
 public:
  CKV3PodManager();
  // Deletes the pods of the three groups and the stroke records.
  ~CKV3PodManager() override;
  CKV3PodManager(const CKV3PodManager&) = delete;
  CKV3PodManager& operator=(const CKV3PodManager&) = delete;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // ---- Building and layout ----
  // 0; 6 without the container 109000 under the root; 24 when a pod widget or pod cannot be
  // made (the pods made before stay).
  gCStatus Build(CWidget* root);
  // Flags: 1 top, 2 left, 4 right. Always 0.
  gCStatus LayoutPods(uint32_t groups);
  // Flags: 2 tool picker, 4 colour picker; each only when open and docked.
  void PlaceCornerPanels(uint32_t which);
  // The width and height the pod takes in the layout: a missing or hidden corner pod gives its
  // docked pop-up's extent.
  IPoint GetPodExtent(uint32_t controlId);

  // The hidden pods of record 0xFF003F94's payload join the list; a read that fails before the
  // stream's end shows the error box with text 3000000226 once, keeping the pods read before.
  void ReadHiddenPodsPayload(gCStream* payload);

  // ---- Panels ----
  // 0, or 24 when the pane can be neither found nor made; nothing while the container is hidden.
  gCStatus TogglePanel(uint32_t paneId);
  uint32_t IsPanelOpen(uint32_t paneId);
  void ToggleMainPanels();

  // ---- The user's pods ----
  void TogglePodHidden(uint32_t controlId);
  void SetPodHidden(uint32_t controlId, uint32_t hide);
  uint32_t IsPodHidden(uint32_t controlId) const;
  const gCArray<uint32_t>& HiddenPods() const { return hidden_; }

  // ---- Strokes ----
  void HidePodAt(IPoint point) override;
  void ShowAllPods();
  void ShowHiddenPods() override { ShowAllPods(); }

  // ---- The panel states' calls, through the UI host ----
  // The pod container shown (1) or hidden (0) with the other panels; nothing without pods.
  void ShowPodPanel(uint32_t show);
  // The groups of the mode's bits 1, 2 and 4 laid out, then its docked corner pop-ups (2, 4)
  // placed: 6 after the panels come back, 7 after a scale or turn.
  void LayoutForPanels(uint32_t mode);

  // The pods and docked pop-ups shown, in the main window's client coordinates, for the panes
  // to keep clear of (PaneRoom.h); the menu bar and the menu pod are the essential ones.
  void GetClearAreas(std::vector<PaneClearArea>& areas);

  // ---- Lookups ----
  CKV3Pod* FindPod(uint32_t controlId) const;
  uint32_t GroupOfPod(const CKV3Pod* pod) const;
  CWidget* GetContainer() const { return container_; }
  // The pod of a panel of the table; 0xFFFFFFFF for any other pane.
  static uint32_t PodIdForPanel(uint32_t paneId);
  // The corner pop-up of a pane id, with its pod and group; false for other panes.
  static bool IsCornerPopup(uint32_t paneId);
  static uint32_t GroupOfPopup(uint32_t paneId);

  // ---- Presses (the answers of the control messages) ----
  int64_t OnPodPressed(CKV3Pod* pod, IPoint point);
  int64_t OnPodClicked(CKV3Pod* pod);
  int64_t OnPodContextAction(CKV3Pod* pod);
  int64_t OnPodDragEvent(CKV3Pod* pod, int32_t x, int32_t y, uint32_t phase);

  // The press rules' numbers.
  static constexpr uint32_t kHoldMs = 250;
  static constexpr int32_t kDragThreshold = 5;
  static constexpr float kSizePerPixel = 0.01f;

 protected:
  // How a pod widget is made: from the program's resources; tests build them in code.
  virtual CWidget* LoadPodWidget(uint32_t id);

 private:
  friend struct PodLayoutSteps;
  friend struct PodPanelSteps;
  friend struct PodPressSteps;
  gCArray<CKV3Pod*>* GroupArray(uint32_t group);
  // The pane of an id; with `create`, made with the manager as owner under the container.
  CKV3Pane* GetPane(uint32_t paneId, uint32_t create);
  void LayoutSide(gCArray<CKV3Pod*>& group, bool right);
  void LayoutTop();
  void PlaceMenuBar(CKV3Pane* pane, bool atPod);
  void PlaceCorner(CKV3Pane* pane);
  void OnPaneAttached(CKV3Pane* pane);
  void OnPanelOpenClose(CKV3Pane* pane, uint32_t closing);
  void SyncWithPanelStates();
  void ReadHiddenPodsRecord();
  void WriteHiddenPodsRecord(gCStream* settings);
  void RecordVisiblePods();
  void RunGlassCheck(bool updateContainer);
  int64_t OpenPopupFromPod(uint32_t paneId);
  int64_t RunCommand(uint32_t command);
  gCStatus ShowPodMenu(CKV3Pod* pod, uint32_t menuId);
  void SetPodShown(CKV3Pod* pod, bool shown, uint32_t redraw);
  // When the main window took the container and the pods' widgets with it, the pods forget
  // them; false then, and nothing is left to lay out or show.
  bool HasLiveContainer();

  CWidget* container_ = nullptr;
  std::unique_ptr<CWidgetWatch> containerWatch_;
  gCArray<CKV3Pod*> left_;
  gCArray<CKV3Pod*> right_;
  gCArray<CKV3Pod*> top_;
  gCArray<uint32_t> hidden_;
  gCArray<CKV3PodHideData*> strokeRecords_;
  gCArray<CKV3Pod*> strokeHidden_;

  // The press-and-drag state of the event-driven presses: one press at a time.
  struct DragState {
    CKV3Pod* pod = nullptr;
    uint32_t started = 0;
    int32_t startX = 0;
    int32_t lastX = 0;
    float size = 0.0f;
    bool dragging = false;
  };
  DragState drag_;
};
