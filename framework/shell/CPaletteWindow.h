#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CManipulationProcessor.h"
#include "framework/shell/CWinWindow.h"
#include "platform/Backend.h"
#include "platform/PenDevice.h"

class CPaletteWindow;

// Window messages a palette window answers itself.
namespace palettemsg {
constexpr uint32_t WindowPosChanging = 0x46;  // payload: WindowPosFlags
constexpr uint32_t NcHitTest = 0x84;          // l: screen point (PackPoint); -1 is transparent
constexpr int64_t HitTransparent = -1;
constexpr uint32_t NoZOrder = 0x4;
// Messages to the user-interface target while a palette is dragged.
constexpr uint32_t DragMoved = 0xF0000280;
constexpr uint32_t DragBegins = 0xF0000281;
constexpr uint32_t DragEnds = 0xF0000282;
}  // namespace palettemsg

// The flags of a window about to move; a handler may add to them.
struct WindowPosFlags : plat::Payload {
  uint32_t flags = 0;
};

// Turns the manipulation processor's two-finger manipulations into gestures for a palette
// window's root.
class CManipulationEventSink : public ManipulationEvents {
 public:
  explicit CManipulationEventSink(CPaletteWindow* window) : window_(window) {}

  // False without a processor or when already connected.
  bool Connect(CManipulationProcessor* processor);
  // True when it was connected.
  bool Disconnect();

  void ManipulationStarted(float x, float y) override;
  void ManipulationDelta(float x, float y, const ManipulationValues& delta,
                         const ManipulationValues& cumulative) override;
  void ManipulationCompleted(float x, float y, const ManipulationValues& cumulative) override;

  void AddRef() { ++references_; }
  // The last release deletes the sink.
  void Release();

  uint32_t IsGestureUnderWay() const { return gestureUnderWay_; }
  // A left button release ends the gesture's hold on the pointer.
  void ClearGestureUnderWay() { gestureUnderWay_ = 0; }
  void SetTouchCount(int32_t count) { touchCount_ = count; }

 private:
  ~CManipulationEventSink() override = default;
  void SetAnchor(float x, float y);
  void Deliver(const ManipulationValues& cumulative, uint32_t phase);

  CPaletteWindow* window_;
  uint32_t gestureUnderWay_ = 0;
  uint32_t anchorSet_ = 0;
  int32_t touchCount_ = 0;
  IPoint anchor_;
  std::atomic<int32_t> references_{1};
  CManipulationProcessor* connection_ = nullptr;
  uint32_t cookie_ = 0;
};

// Panes, pop-ups and the splash screen float in palette windows: undecorated tool windows
// owned by the main window and kept above it, presenting their root with per-pixel alpha. The
// pointer falls through transparent pixels, keys nobody takes go on to the main window, and
// two-finger touches become gestures.
class CPaletteWindow : public CAppWindow {
 public:
  CPaletteWindow() = default;
  ~CPaletteWindow() override = default;

  gCStatus Show(uint32_t flag) override;
  void OnKey(uint32_t key) override;
  void OnKeyUp(uint32_t key) override;
  int64_t WindowProc(const plat::Message& message) override;
  // Also lets the pointer through the whole window while another window's pop-up is open.
  void OnTick() override;
  // 1 on success; 0 on failure, the object having deleted itself. The rectangle is the client
  // area in screen pixels; it comes back as the window's outer rectangle.
  virtual uint32_t CreatePaletteWindow(IRect& rect, uint32_t raiseOnActivation);

  // Drags the palette that holds the widget until the buttons are released.
  static gCStatus TrackDrag(gCCmdTarget* widget, gCCmdTarget*& out);
  // The same drag from separate pointer events: phase 0 begins, 1 moves, 2 ends; the point is
  // in the widget's backdrop coordinates.
  static gCStatus DragStep(gCCmdTarget* widget, gCCmdTarget*& out, IPoint point, uint32_t phase);
  void SetUpTouch();

  // Presents the root's image with its alpha and shapes the input to its visible pixels.
  void PresentLayered();
  // Whether the root's image is visible (alpha above 0) at a client point.
  bool IsOpaqueAt(IPoint client) const;
  uint32_t GetRaiseOnActivation() const { return raiseOnActivation_; }
  // A window that only shows something beside the pointer (a tool tip) lets every press through
  // to what lies under it, its visible pixels too.
  void SetClickThrough(uint32_t on);
  uint32_t IsClickThrough() const { return clickThrough_; }

 private:
  // The root's widgets first; what none takes goes on to the main window.
  void ForwardKey(uint32_t key, bool down);
  // Whether the top pop-up lives in this window's root.
  bool TopPopupIsOurs() const;
  // While the program is active and a pop-up of another window is open, the pointer passes
  // through this window to the one below.
  bool OtherWindowsPopupOpen();
  // The visible pixels take the pointer, or nothing does while another window's pop-up is open.
  void ApplyInputShape();
  void ReturnIntoWorkArea();

  uint32_t raiseOnActivation_ = 0;
  std::vector<plat::Rect> shape_;  // the visible pixels, as runs grown downwards
  uint32_t passThrough_ = 0;
  uint32_t clickThrough_ = 0;
};

// The widget toolkit tells which backdrop holds a widget; until it installs its answer a
// backdrop is its own and nothing else has one.
using WidgetBackdropFn = CBackdropSurface* (*)(gCCmdTarget* widget);
void SetWidgetBackdropFn(WidgetBackdropFn fn);
// Whether a widget of the root took the key it was just given; a surface without widgets takes
// nothing.
using KeyTakenFn = bool (*)(CBackdropSurface* root);
void SetKeyTakenFn(KeyTakenFn fn);
// The installed answers; null while the defaults answer.
WidgetBackdropFn GetWidgetBackdropFn();
KeyTakenFn GetKeyTakenFn();
