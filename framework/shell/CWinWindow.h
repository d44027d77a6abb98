#pragma once
#include <cstdint>

#include "framework/shell/CWindowBase.h"
#include "platform/Message.h"

// A window object with a window of the platform behind it: creation and placement on a
// monitor, painting the root's image, and the window procedure that turns the window's
// messages into window operations.
class CWinWindow : public CWindowBase {
 public:
  CWinWindow() = default;
  // Takes down a system window still there without deleting anything further.
  ~CWinWindow() override;

  uint32_t Create(int32_t width, int32_t height, const gCString& title, int32_t iconId) override;
  // 1 on success, 0 on failure (the object stays the caller's).
  virtual uint32_t CreateWithPlacement(uint32_t flags, FPoint& size, const FPoint* position,
                                       const gCString& title, int32_t iconId);
  gCStatus CentreOnScreen(int32_t width, int32_t height, uint32_t redraw) override;
  gCStatus CentreOnScreenRelative(float fw, float fh, uint32_t redraw) override;
  gCStatus Show(uint32_t flag) override;
  uint32_t IsVisible() override;
  void Destroy() override;
  gCStatus CentreInMonitor(uint32_t redraw) override;
  gCStatus SetBounds(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t redraw) override;
  gCStatus SetPlacement(uint32_t flags, FPoint& size, const FPoint* position,
                        uint32_t redraw) override;
  void ComputePlacement(IRect& out, uint32_t flags, FPoint& size, const FPoint* position) override;
  uint32_t Paint() override;
  uint32_t IsUnderCursor() override;
  uint32_t HasSystemWindow() const override { return handle_ != 0 ? 1 : 0; }
  void RequestClose() override;

  // The window procedure; "default" handling is done here too.
  virtual int64_t WindowProc(const plat::Message& message);
  // The system window is gone: forget it and delete the object.
  virtual void OnNcDestroy();
  // Screen position of the client area's top-left corner.
  void ClientToScreen(IPoint& point) const;
  uint32_t Minimize(uint32_t minimize);

  plat::WindowId GetHandle() const { return handle_; }
  float GetOpacity() const { return opacity_; }

  // Hands a message to the window object bound to its window; 0 when none is.
  static int64_t DispatchWindowMessage(const plat::Message& message);
  static CWinWindow* FromHandle(plat::WindowId handle);

 protected:
  // Makes the system window at (0, 0) with room for a client of the given size. 1 or 0.
  uint32_t CreateSystemWindow(const gCString& title, int32_t width, int32_t height,
                              uint32_t resizable);
  // Ends the system window without the messages of a normal destruction: a failed creation
  // leaves the object alive for its caller.
  void DiscardSystemWindow();
  // Every failed creation restores idle work as it was and leaves no system window behind.
  uint32_t FailCreation(uint32_t idleWasEnabled);

  plat::WindowId handle_ = 0;
  uint32_t handlesSystemKeys_ = 0;
  uint32_t minMaxNotify_ = 0;
  float opacity_ = 1.0f;
};

// The class of the application's main window.
class CAppWindow : public CWinWindow {
 public:
  CAppWindow() = default;
  ~CAppWindow() override = default;
};

// Monitor areas as the windows use them. "No window" means the main window's monitor, or the
// primary one without a main window.
IRect GetMonitorWorkArea(const CWinWindow* window);
IRect GetWindowMonitorRect(const CWinWindow* window);
// The work area (whole 0) or whole rectangle of the monitor under a point; all zero when no
// monitor lies there.
IRect GetMonitorRectAtPoint(IPoint point, uint32_t whole);
