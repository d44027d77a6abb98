#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/WidgetChunks.h"

class CGradient;
class CImage;
struct BackdropBackgroundTables;
class CImage8;
struct BlendContext;

// The chunks a backdrop reads besides those of every widget.
extern const WidgetChunkTable kBackdropChunkTable;

// The root widget of every top-level window. It owns the window image into which the whole tree
// is drawn and the invalid region still to be drawn; an update draws what is invalid and
// presents it. Input from the window enters the tree here, going to the top of the modal
// widget stack when one is open, to the widget holding a drag, or down the tree. It keeps the
// focused widget, tracks the widget under the pointer, can draw its own cursor, and paints the
// window's background.
class CBackdrop : public CWidget, public CBackdropSurface {
 public:
  CBackdrop();
  ~CBackdrop() override;
  CBackdrop(const CBackdrop&) = delete;
  CBackdrop& operator=(const CBackdrop&) = delete;

  // A backdrop loaded from the named record; null (nothing left behind) when it cannot be.
  static CBackdrop* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);

  // ---- Loading ----
  // What a backdrop's block carries to the steps after its chunks.
  class CBWidgetDataHolder : public CWidgetDataHolder {
   public:
    gCArray<gCString> cursorNames;
    gCArray<IPoint> cursorHotSpots;
    gCString defaultCursor;
    gCString imageName;
    uint32_t fullScreen = 0;
    gCString gradientName;
  };
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  // ---- Size, visibility, coordinates: window coordinates are the screen's ----
  gCStatus SetSize(int32_t width, int32_t height, uint32_t redraw) override;
  int32_t GetWidth() const override { return CWidget::GetWidth(); }
  int32_t GetHeight() const override { return CWidget::GetHeight(); }
  void SetVisible(uint32_t visible, uint32_t redraw) override;
  void WindowToLocalRect(IRect& r) const override;
  void WindowToLocal(IPoint& p) const override;
  void LocalToWindowRect(IRect& r) const override;
  void LocalToWindow(IPoint& p) const override;
  bool HitTest(IPoint local) override;
  gCStatus DrawShapeMask(CImage8* mask) override;
  // The window-image pixel at the point; 0 outside it or without an image.
  uint32_t GetPixel(IPoint point) const;
  CImage* GetWindowImageObject() const { return image_; }

  // ---- Invalidation and update ----
  void InvalidateRect(const IRect& local, uint32_t update) override;
  void Update() override;
  gCStatus QueueScreenCopy(const IRect& rect, IPoint offset) override;
  // Draws every invalid rectangle into the window image, leaving the region and presenting
  // nothing.
  gCStatus RenderInvalidArea();
  void ClearInvalidRegion() { invalid_.Clear(); }
  const CRegion& InvalidRegion() const { return invalid_; }
  // The tree over the rectangle, with partial drawing.
  gCStatus DrawRect(const IRect& rect, BlendContext& blend);
  // The window's background; the opacity plays no part.
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  // A hook for subclasses that connect a main window's contents.
  virtual gCStatus SetUpContents() { return 0; }
  void SetReady() { ready_ = 1; }
  uint32_t IsReady() const { return ready_; }
  // Both counts nest: a raise (non-zero) must be matched by a lowering (zero).
  void SuspendUpdate(uint32_t flag);
  uint32_t IsUpdateSuspended() const { return updateSuspend_ > 0 ? 1 : 0; }
  void SuspendInvalidation(uint32_t flag);
  uint32_t IsInvalidationSuspended() const { return invalidationSuspend_ > 0 ? 1 : 0; }
  uint32_t GetFrameCount() const { return frameCount_; }
  virtual void OnFirstMinMaxInfo() {}
  virtual void OnWindowClose() {}

  // ---- Modal widget stack (shared by every backdrop) ----
  gCStatus PushModalWidget(CWidget* widget);
  gCStatus PushModalWidgetKeepHeartbeat(CWidget* widget);
  void PopModalWidget();

  // ---- Pointer capture stack (one for every backdrop) ----
  // While a widget is on top, presses go to it first; a press it does not claim reaches its
  // message callback as 0xF0000005 (left), 0xF0000006 (middle) or 0xF0000007 (right), with the
  // backdrop as parameter and the point, in the frame of the widget's parent, packed as the
  // value (y in the high half). An edit capture marks a text field in edit mode. A destroyed
  // widget leaves a null entry, so every pusher still pops its own; a null top is no capture.
  static gCStatus PushCapture(CWidget* widget);
  static gCStatus PushEditCapture(CWidget* widget);
  static void PopCapture();
  static CWidget* GetCaptureWidget();
  static uint32_t IsEditCapture();
  static int32_t GetCaptureDepth();
  // Takes every entry from `depth` up off the stack: a loop leaving with what it pushed.
  static void PopCaptureTo(int32_t depth);
  // The widget under the pointer: the tracked one while tracking is on, else the one the
  // pointer is over now (found as the tracking finds it). The widget that took the current
  // left press through its any-mouse callback. Null when none.
  CWidget* GetHoverWidget();
  CWidget* GetPressedWidget() const { return gPressedWidget; }

  // ---- Input ----
  gCStatus HandleKeyDown(CWidget*& handledBy, uint32_t key) override;
  gCStatus HandleKeyUp(CWidget*& handledBy, uint32_t key) override;
  gCStatus HandleTimer(CWidget*& handledBy, uint32_t timerId) override;
  gCStatus HandleHeartbeat() override;
  gCStatus HandleMouseMove(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleLeftButtonDown(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleLeftButtonUp(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleMiddleButtonDown(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleMiddleButtonUp(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleRightButtonDown(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleRightButtonUp(CWidget*& handledBy, IPoint point) override;
  gCStatus HandleMouseWheel(CWidget*& handledBy, IPoint wheel, IPoint point) override;
  gCStatus HandleHover(CWidget*& handledBy, IPoint point, const GestureRecord* extra,
                       uint32_t leaving) override;
  uint32_t BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) override;
  gCStatus Heartbeat() { return HandleHeartbeat(); }
  virtual uint32_t DisablesPenGestures() { return 0; }
  // Whether a widget claimed the key the window last gave.
  uint32_t TookLastKey() const { return keyTaken_; }

  // ---- Focus ----
  void SetFocusChild(CWidget* child, CWidget* requester, uint32_t notify) override;
  CWidget* GetFocusedWidget() const { return focused_; }
  void ForgetWidget(CWidget* gone) override;

  // ---- Pointer tracking ----
  void SetTrackPointer(uint32_t flag);
  uint32_t GetTrackPointer() const { return trackPointer_; }
  CWidget* GetWidgetUnderPointer() const { return underPointer_; }
  CWidget* GetWidgetUnderPointerIfActive() const;
  CWidget* GetWidgetUnderPointerElsewhere() const { return underPointerElsewhere_; }
  CWidget* GetWidgetUnderPointerElsewhereIfActive() const;
  void TrackPointer();
  // Widgets over which the window drops a left press just after the program was activated.
  gCArray<CWidget*>& GuardedWidgets() { return guarded_; }

  // ---- Drawn cursor ----
  gCStatus AddCursor(CWidget* widget, IPoint hotSpot);
  gCStatus SelectCursorByName(const gCString& name);
  gCStatus SelectCursorById(uint32_t id);
  gCStatus SelectCursor(int32_t index);
  void SetCursorWidget(CWidget* widget, IPoint hotSpot);
  void MoveCursorWidget();
  void HideCursorWidget();
  void ShowCursorWidget();
  uint32_t IsCursorWidgetVisible();
  CWidget* GetCursorWidget() const { return cursor_; }
  IPoint GetCursorHotSpot() const { return cursorHotSpot_; }
  int32_t GetCursorCount() const { return cursors_.Count(); }
  CWidget* GetCursorAt(int32_t index) const;

  // ---- Title bar and background ----
  // Places the window again with or without its caption; the window's status, kStatusOk when the
  // flag did not change.
  gCStatus SetTitleBar(uint32_t flag, uint32_t redraw);
  uint32_t GetTitleBar() const { return GetFrameFlag(); }
  uint32_t GetBackgroundColour() const { return colour_; }
  int32_t GetGradientOpacity() const { return gradientOpacity_; }
  float GetGradientAngle() const { return gradientAngle_; }
  uint32_t GetGradientRadial() const { return radial_; }
  FPoint GetGradientCentre() const { return {centreX_, centreY_}; }
  CGradient* GetGradient() const { return gradient_; }
  CImage* GetBackgroundImage() const { return backgroundImage_; }
  // Takes the image or gradient over (deleting the old one unless pooled); for code that
  // builds a backdrop without a resource.
  void SetBackgroundImage(CImage* image);
  void SetGradient(CGradient* gradient);
  void SetBackgroundColour(uint32_t colour) { colour_ = colour; }
  void SetGradientOpacity(int32_t opacity) { gradientOpacity_ = opacity; }
  void SetGradientAngle(float angle) { gradientAngle_ = angle; }
  void SetGradientRadial(uint32_t radial, float centreX, float centreY);

  // ---- The window's side ----
  FPoint GetLayoutSize() const override;
  const gCString& GetName() const override { return Name(); }
  bool GetWindowImage(plat::PixelView& image) const override;
  void UpdatePointerWidget() override { TrackPointer(); }
  void ClearPointerWidgets() override;
  void OnWindowClosing() override { OnWindowClose(); }
  gCStatus IsSurfaceReady() override { return SetUpContents(); }
  // A root in its window draws: ready, as the application marks its main window's.
  void SetInWindow() override;
  void MoveDrawnCursor() override { MoveCursorWidget(); }
  gCStatus HandleKeyDown(uint32_t key) override;
  gCStatus HandleKeyUp(uint32_t key) override;
  gCStatus HandleTimer(uint32_t timerId) override;
  gCStatus HandleMouseMove(IPoint point) override;
  gCStatus HandleLeftButtonDown(IPoint point) override;
  gCStatus HandleLeftButtonUp(IPoint point) override;
  gCStatus HandleMiddleButtonDown(IPoint point) override;
  gCStatus HandleMiddleButtonUp(IPoint point) override;
  gCStatus HandleRightButtonDown(IPoint point) override;
  gCStatus HandleRightButtonUp(IPoint point) override;
  gCStatus HandleMouseWheel(gCCmdTarget*& handledBy, IPoint delta, IPoint position) override;
  gCStatus HandleHover(gCCmdTarget*& handledBy, IPoint anchor, const GestureRecord& record,
                       uint32_t phase) override;
  uint32_t IsPointerWidgetGuarded() const override;
  // The focused widget takes typing.
  uint32_t HoldsTyping() override;
  void OnMinMaxInfo() override { OnFirstMinMaxInfo(); }
  gCStatus UpdateSurface() override;
  uint32_t IsImagePremultiplied() const override { return GetLayeredFlag(); }
  void HideHeldWidget() override { HideCursorWidget(); }
  void ShowHeldWidget() override { ShowCursorWidget(); }
  uint32_t IsHeldWidgetVisible() override { return IsCursorWidgetVisible(); }

 private:
  struct CursorEntry {
    CWidget* widget = nullptr;
    IPoint hotSpot;
  };
  struct ScreenCopy {
    IRect rect;
    IPoint offset;
  };
  enum class Button : uint32_t { kLeft, kMiddle, kRight };
  using PointerHandler = gCStatus (CBackdrop::*)(CWidget*&, IPoint);

  // A window's pointer slot: the tree's handler with a handled-by pointer of its own.
  gCStatus FromWindow(PointerHandler handler, IPoint point);

  // The point of backdrop coordinates in the frame of the modal widget's parent.
  IPoint ToModalFrame(CWidget* modal, IPoint point) const;
  gCStatus RoutePress(Button button, CWidget*& handledBy, IPoint point);
  gCStatus RouteCapturedPress(CWidget* captured, Button button, CWidget*& handledBy, IPoint point);
  // The press of a button delivered to the widget's subtree, with the pressed-outside message
  // of that button in `outside`.
  static gCStatus PressOn(CWidget* target, Button button, CWidget*& handledBy, IPoint at,
                          uint32_t& outside);
  gCStatus RouteRelease(Button button, CWidget*& handledBy, IPoint point);
  // The window-image pixels the screen copies move, in queued order.
  void ApplyScreenCopies();
  void Present();
  void PremultiplyRect(const IRect& rect);
  gCStatus LoadResources(CBWidgetDataHolder& holder, gCStream* stream);
  void DeleteCursorWidget();

  CImage* image_ = nullptr;
  CRegion invalid_;
  CWidget* focused_ = nullptr;
  uint32_t ready_ = 0;
  int32_t updateSuspend_ = 0;
  int32_t invalidationSuspend_ = 0;
  CWidget* cursor_ = nullptr;
  IPoint cursorHotSpot_;
  gCArray<CursorEntry> cursors_;
  CImage* backgroundImage_ = nullptr;
  int32_t gradientOpacity_ = 200;
  CGradient* gradient_ = nullptr;
  uint32_t colour_ = 0xFF303050u;
  float gradientAngle_ = 0.0f;
  uint32_t radial_ = 0;
  float centreX_ = 0.5f;
  float centreY_ = 0.5f;
  uint32_t trackPointer_ = 0;
  CWidget* underPointer_ = nullptr;
  CWidget* underPointerElsewhere_ = nullptr;
  gCArray<CWidget*> guarded_;
  uint32_t frameCount_ = 0;
  gCArray<ScreenCopy> copies_;
  uint32_t keyTaken_ = 0;
  BackdropBackgroundTables* tables_ = nullptr;
};

void DeleteBackdropBackgroundTables(BackdropBackgroundTables* tables);

// One raise of a backdrop's update hold (SuspendUpdate), lowered when the scope ends or at
// Release, whichever comes first: commands with several ways out keep half-changed states off
// the screen without a lowering on each. What is invalidated meanwhile stays in the region for
// the first update after the last hold goes. A widget outside any backdrop, or null, holds
// nothing; a backdrop destroyed while held is not touched again.
class BackdropUpdateHold {
 public:
  explicit BackdropUpdateHold(CWidget* widgetOrBackdrop);
  ~BackdropUpdateHold() { Release(); }
  BackdropUpdateHold(const BackdropUpdateHold&) = delete;
  BackdropUpdateHold& operator=(const BackdropUpdateHold&) = delete;
  void Release();
  // The held backdrop; null when nothing is held (any more).
  CBackdrop* Held() const { return watch_.Alive() ? backdrop_ : nullptr; }

 private:
  CBackdrop* backdrop_;
  CWidgetWatch watch_;
};

// A widget being destroyed leaves the capture stack (its entries become null).
void ForgetCapturedWidget(const CWidget* gone);

// The toolkit's side of the window layer: windows get backdrops, and the window layer asks
// which backdrop holds a widget and whether a key was taken. Called once at start-up.
void InstallWidgetBackdrops();
