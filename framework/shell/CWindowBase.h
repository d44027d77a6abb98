#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CBackdropSurface;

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
  virtual uint32_t IsVisible() = 0;
  // Ends the window; nothing may use the object afterwards.
  virtual void Destroy() = 0;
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
  // The root's heartbeat; 0 without a root.
  virtual gCStatus OnIdle();
  virtual gCStatus UpdatePointerTarget();
  virtual void SetSize(int32_t width, int32_t height);
  virtual uint32_t Paint() = 0;
  virtual uint32_t IsUnderCursor() = 0;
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
};

// The window list. With add non-zero the window is appended; with 0 every entry equal to it is
// removed. 0, or 5 when the list cannot grow.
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
