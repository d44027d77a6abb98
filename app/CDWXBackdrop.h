#pragma once
#include <cstdint>

#include "app/FootprintWalk.h"
#include "content/stickers/selection/SelectionState.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CBackdrop.h"

class CDWXBackbone;
class CImage;
class CImage8;
class CImageBase;
class CKV3UIManager;
class CRoRectWidget;
class CTimeStep;

// Ids of the main window's tree and of what it shows.
inline constexpr uint32_t kBackdropCanvasView = 5;
inline constexpr uint32_t kBackdropOverlayWidget = 100912;
inline constexpr uint32_t kBackdropGuideWidget = 100913;
inline constexpr uint32_t kNoticePopupId = 151300;
inline constexpr uint32_t kNoticeImageId = 151302;
inline constexpr uint32_t kNoticeTextId = 151303;
inline constexpr uint32_t kFootprintImageId = 54301;
// The settings record of the backdrop's colour.
inline constexpr uint32_t kBackdropColourRecord = 0xFF0030A1;

// The main window's root: the canvas view and the two on-canvas overlay widgets, with what the
// main window does beyond any backdrop: its title, the canvas kept in place through a resize,
// the view keys, short fading notices, the window-size toggle and the footprint walk. The
// engine's overlay and symmetry managers draw into its widgets once it is wired to them.
class CDWXBackdrop final : public CBackdrop {
 public:
  CDWXBackdrop();
  ~CDWXBackdrop() override;

  // The "Kolvane" tree of the program's resources opened as the main window's root; null
  // (nothing left behind) when the tree is missing or cannot be read.
  static CDWXBackdrop* CreateMain();

  // ---- The window's side ----
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnKeyDown(CWidget*& handledBy, uint32_t key) override;
  gCStatus OnHeartbeat() override;
  gCStatus SetSize(int32_t width, int32_t height, uint32_t redraw) override;
  gCStatus HandleHeartbeat() override;
  gCStatus HandleLeftButtonDown(CWidget*& handledBy, IPoint point) override;
  using CBackdrop::HandleLeftButtonDown;
  // Asked once the main window exists: 22 when the canvas view or an overlay widget is missing.
  gCStatus OnWindowCreated();
  gCStatus SetUpContents() override { return OnWindowCreated(); }
  bool DisablesPressAndHold();
  uint32_t DisablesPenGestures() override { return DisablesPressAndHold() ? 1 : 0; }

  // Hands the overlay and guide widgets and the handle images to the engine's managers and
  // takes the UI manager's colour; nothing without an engine. Window creation calls it; an
  // application that starts its engine after the window calls it again once the engine runs.
  void ConnectEngine();
  // Takes the widgets back from the engine's managers (the backdrop is going).
  void DisconnectEngine();

  // ---- Operations of the main window ----
  gCStatus UpdateTitle();
  gCStatus ToggleWindowSize();
  gCStatus EnsureWorkImage(int32_t width, int32_t height, uint32_t keepLarger);
  gCStatus ShowNotice(uint32_t message);
  int64_t ForwardButtonDown(uint32_t eventId, IPoint screenPoint);
  void StepFeet();
  // The notice pop-up's heartbeat: the fade of its time step.
  static gCStatus FadeNotice(void* context, CWidget* widget);

  // Each gets 0xFF00105B after a resize; not owned. kStatusNoMemory when the list cannot grow.
  gCStatus AddResizeListener(gCCmdTarget* listener);
  void RemoveResizeListener(gCCmdTarget* listener);

  CWidget* GetCanvasView() const { return canvasView_; }
  CImage8* GetWorkImage() const { return workImage_; }
  CImage* GetOutlineMask() const { return outlineMask_; }
  // Where the selection outline renderer last drew into the mask.
  IRect GetOutlineRect() const;
  void SetOutlineRect(const IRect& rect);
  // The selection's outline over the mask's words, with its rectangle: the one the selection
  // code draws for the canvas view of this window (SelectionOutlineFor), made with the window's
  // images.
  SelectionOutlineState& SelectionOutline() { return outline_; }
  // The selection code's answer for a view (InstallHooks): the outline of the main window's
  // backdrop the view lies in; the selection code's own outline for a view elsewhere.
  static SelectionOutlineState* OutlineForView(CWidget* view);
  CRoRectWidget* GetNotice() const;
  uint32_t GetFootState() const { return footState_; }
  FootprintWalk& Walk() { return walk_; }
  uint32_t GetColourImageId() const { return walk_.ColourImage(); }
  // The rectangle the last footprint touched, presented straight to the window.
  IRect GetLastFootprintRect() const { return lastFootRect_; }
  // The view keys' pan offset, kept while scroll messages wait in the queue.
  static IPoint PendingPan();

  // Tests make the scratch images' allocation fail: the maker stands in for each image's
  // Create and answers its status. Null is the ordinary allocation.
  using ScratchImageMaker = gCStatus (*)(CImageBase* image, int32_t width, int32_t height);
  static void SetScratchImageMaker(ScratchImageMaker maker);

 private:
  gCStatus KeyRotate(float step);
  gCStatus KeyZoom(float step);
  gCStatus KeyPan(IPoint step);
  gCStatus KeyEscape();
  bool TintFootprint(CImage* footprint, FPoint p, uint32_t* tint);
  // The walk ends: by a key, the toggle, a missing image, or a press on the canvas (which has
  // switched the shared toggled mode off and repainted already).
  void EndFeet();
  // The view's centre in its parent's frame.
  IPoint ViewCentre() const;
  CKV3UIManager* UiManager() const;
  // The resize notice the stencil and pod managers take.
  void TellManagersResized(CKV3UIManager* ui, uint64_t oldSize);
  CDWXBackbone* Engine() const;

  CWidget* canvasView_ = nullptr;
  CImage8* workImage_ = nullptr;
  CImage* outlineMask_ = nullptr;
  SelectionOutlineState outline_;
  uint32_t footState_ = 0;
  CTimer armTimer_;
  CTimer stepTimer_;
  FootprintWalk walk_;
  IRect lastFootRect_{0, 0, 0, 0};
  gCArray<gCCmdTarget*> resizeListeners_;
  CKV3UIManager* ui_ = nullptr;
  uint32_t wired_ = 0;
};
