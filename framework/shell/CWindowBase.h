#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CBackdropSurface;
struct GestureRecord;

// Placement flags of SetPlacement, ComputePlacement and CreateWithPlacement.
inline constexpr uint32_t kPlaceFullScreen = 0x1;
inline constexpr uint32_t kPlaceCentreX = 0x2;
inline constexpr uint32_t kPlaceCentreY = 0x4;
inline constexpr uint32_t kPlacePositionFraction = 0x8;
inline constexpr uint32_t kPlaceSizeFraction = 0x10;
inline constexpr uint32_t kPlaceResizable = 0x20;

// A top-level window as the framework sees it: one owned root widget that receives input,
// ticks and drawing. Every live window object is in the window list, in creation order.
class CWindowBase : public gCBaseObject {
 public:
  CWindowBase();
  // Leaves the window list, then closes.
  virtual ~CWindowBase();
  CWindowBase(const CWindowBase&) = delete;
  CWindowBase& operator=(const CWindowBase&) = delete;

  // 1 on success, 0 on failure (the object stays the caller's).
  virtual uint32_t Create(int32_t width, int32_t height, const gCString& title, int32_t iconId) = 0;
  virtual gCStatus CentreOnScreen(int32_t width, int32_t height, uint32_t redraw) = 0;
  virtual gCStatus CentreOnScreenRelative(float fw, float fh, uint32_t redraw) = 0;
  // With keepSize and a current root, the old root is deleted and the new one (never null)
  // takes its size; otherwise the pointer is replaced and the old root stays its owner's.
  virtual void SetRootWidget(CBackdropSurface* widget, uint32_t keepSize);
  virtual gCStatus Show(uint32_t flag) = 0;
  // The icon of a resource id; -1 is the system's default icon.
  virtual gCStatus SetIcon(int32_t iconId) = 0;
  virtual uint32_t IsVisible() = 0;
  // Ends the window; nothing may use the object afterwards.
  virtual void Destroy() = 0;
  virtual gCStatus SetTitle(const gCString&) { return 0; }
  // Empty in the base.
  virtual void GetTitle(gCString& out) { out = gCString(); }
  gCStatus SetRelativePositionDefault(FPoint position) {
    return SetRelativePosition(position.x, position.y, 1);
  }
  // Positions count from the screen origin, as fractions of the monitor area's size:
  // kStatusBadParameter when a fraction is negative or both exceed 1.
  virtual gCStatus SetRelativePosition(float fx, float fy, uint32_t redraw) = 0;
  gCStatus SetPositionPoint(IPoint point) { return SetPosition(point.x, point.y, 1); }
  // Moves the frame's corner; kStatusBadParameter when the system refuses.
  virtual gCStatus SetPosition(int32_t x, int32_t y, uint32_t redraw) = 0;
  // Screen position of the client area's top-left corner.
  virtual void ClientToScreen(IPoint& point) const = 0;
  // The client rectangle in screen coordinates.
  virtual void GetClientRect(IRect& out) = 0;
  gCStatus CentreInMonitorDefault() { return CentreInMonitor(1); }
  virtual gCStatus CentreInMonitor(uint32_t redraw) = 0;
  virtual gCStatus SetBounds(int32_t x, int32_t y, int32_t width, int32_t height,
                             uint32_t redraw) = 0;
  gCStatus CentreOnScreenRelativeDefault(float fw, float fh, uint32_t redraw) {
    return CentreOnScreenRelative(fw, fh, redraw);
  }
  gCStatus CentreOnScreenDefault(int32_t width, int32_t height, uint32_t redraw) {
    return CentreOnScreen(width, height, redraw);
  }
  virtual gCStatus SetPlacement(uint32_t flags, FPoint& size, const FPoint* position,
                                uint32_t redraw) = 0;
  virtual void ComputePlacement(IRect& out, uint32_t flags, FPoint& size,
                                const FPoint* position) = 0;
  virtual void SetState(uint32_t fullMonitor);
  virtual void OnStateChanged(uint32_t) {}
  virtual void BringToTop() = 0;
  // Only a layered window has an opacity: it is stored and the root presents itself again
  // (its status is the result); any other window answers kStatusOk and keeps 1.0.
  virtual gCStatus SetOpacity(float opacity) = 0;
  virtual float GetOpacity() = 0;
  // Asks for the user's attention until the window is activated.
  virtual void Flash() = 0;
  // The root's heartbeat; kStatusOk without a root.
  virtual gCStatus OnIdle();
  virtual gCStatus UpdatePointerTarget();
  // Input for the root widget, in client points. Without a root nothing happens; a status the
  // root returns is reported, not passed on.
  virtual void OnKey(uint32_t key);
  virtual void OnKeyUp(uint32_t key);
  virtual void OnTimer(uint32_t timerId);
  // A press within 100 ms of the program's activation on a guarded widget is dropped.
  virtual void OnLButtonDown(IPoint point);
  virtual void OnLButtonUp(IPoint point);
  virtual void OnMButtonDown(IPoint point);
  virtual void OnMButtonUp(IPoint point);
  // handled becomes 1 when a widget took the wheel.
  virtual void OnMouseWheel(IPoint delta, IPoint position, uint32_t& handled);
  virtual void OnMouseMove(IPoint point);
  virtual void OnRButtonDown(IPoint point);
  virtual void OnRButtonUp(IPoint point);
  virtual void SetSize(int32_t width, int32_t height);
  virtual uint32_t Paint() = 0;
  virtual void OnGesture(IPoint anchor, const GestureRecord& record, uint32_t phase);
  virtual uint32_t IsUnderCursor() = 0;
  // Whether system keys (those pressed with Alt) reach the key translation.
  virtual void SetHandlesSystemKeys(uint32_t) {}
  virtual uint32_t GetHandlesSystemKeys() { return 0; }
  // Marks the window closed and deletes its root.
  virtual void Close();
  // Once per tick, before anything else of the windows.
  virtual void OnTick() {}
  // Whether a system window exists, and the close request a user would make.
  virtual uint32_t HasSystemWindow() const { return 0; }
  virtual void RequestClose() {}

  uint32_t IsOpen() const { return open_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  CBackdropSurface* GetRootWidget() const { return root_; }
  uint32_t GetFullMonitorFlag() const { return fullMonitor_; }
  void SetFullMonitorFlag(uint32_t flag) { fullMonitor_ = flag; }
  uint32_t GetFullScreenFlag() const { return fullScreen_; }
  uint32_t GetResizableFlag() const { return resizable_; }

 protected:
  uint32_t open_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  CBackdropSurface* root_ = nullptr;
  uint32_t fullMonitor_ = 0;
  uint32_t fullScreen_ = 1;
  uint32_t resizable_ = 0;

 private:
  void ForwardButton(gCStatus (CBackdropSurface::*handler)(IPoint), IPoint point, bool press);
};

// The window list. With add non-zero the window is appended; with 0 every entry equal to it is
// removed. kStatusOk, or kStatusNoMemory when the list cannot grow.
gCStatus RegisterWindow(CWindowBase* window, uint32_t add);
int32_t WindowCount();
// The entry at the index clamped into the list; null when the list is empty.
CWindowBase* WindowAt(int32_t index);

// The main window; null before it exists and whenever no application object exists.
CWindowBase* GetMainWindow();
void SetMainWindow(CWindowBase* window);

// Set while one of the program's windows is active.
uint32_t IsApplicationActive();
void SetApplicationActive(uint32_t active);
