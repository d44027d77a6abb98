#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

// GTK types stay out of this header so the framework never sees them.
typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkCursor GdkCursor;

namespace plat {

// GTK 3 windows showing our pixels through cairo. GTK callbacks only post messages; the one
// exception is drawing, which paints the copy of the last presented pixels.
class GtkBackend final : public Backend {
 public:
  static std::unique_ptr<Backend> Create(std::string* error);
  ~GtkBackend() override;

  BackendKind Kind() const override { return BackendKind::Gtk; }
  WindowId CreateWindow(const WindowDesc& desc) override;
  void DestroyWindow(WindowId window) override;
  bool WindowExists(WindowId window) const override;
  bool ShowWindow(WindowId window, bool show) override;
  bool SetTitle(WindowId window, const std::string& title) override;
  bool GetClientSize(WindowId window, int& width, int& height) const override;
  bool Present(WindowId window, const PixelView& pixels, const Rect& dirty) override;
  bool IsVisible(WindowId window) const override;
  bool Minimize(WindowId window, bool minimize) override;
  std::vector<MonitorAreas> Monitors() const override;
  int MonitorOfWindow(WindowId window) const override;
  Insets FrameInsets(WindowId window, bool decorated) const override;
  bool SetClientRect(WindowId window, const Rect& client, bool decorated) override;
  // Only the place: a size asked for and not yet given stands.
  bool MoveClient(WindowId window, int x, int y, bool decorated) override;
  bool CanPlaceWindows() const override;
  bool GetClientOrigin(WindowId window, int& x, int& y) const override;
  WindowId WindowUnderPointer() const override;
  bool IsMinimized(WindowId window) const override;
  std::string GetTitle(WindowId window) const override;
  uint32_t SystemWindowId(WindowId window) const override;
  SystemPresent PresentToSystemWindow(uint32_t systemWindow, const PixelView& pixels, int x,
                                      int y) override;
  bool GetFrameRect(WindowId window, Rect& frame) const override;
  bool FocusWindow(WindowId window) override;
  WindowId FocusedWindow() const override { return focused_; }
  bool RaiseWindow(WindowId window) override;
  bool FlashWindow(WindowId window) override;
  bool SetIcon(WindowId window, const PixelView* icon) override;
  bool AcceptFileDrops(WindowId window, bool accept) override;
  bool SetScrollMessages(WindowId window, bool on) override;
  bool EnableWindow(WindowId window, bool enable) override;
  bool IsWindowEnabled(WindowId window) const override;
  // Also tells a window manager (the modal hint), which otherwise stacks it as any tool window.
  bool SetWindowModal(WindowId window, bool modal) override;
  bool IsWindowModal(WindowId window) const override;
  // X11 only: other display servers keep the screen to themselves.
  bool ScreenPixel(int x, int y, uint32_t& argb) const override;
  bool GlobalButtons(uint32_t& buttons) const override;
  bool SetInputShape(WindowId window, const std::vector<Rect>* shape) override;
  bool PresentLayered(WindowId window, const PixelView& pixels, float opacity) override;
  bool PresentLayeredPremultiplied(WindowId window, const PixelView& pixels,
                                   float opacity) override;
  bool GetPointerPosition(int& x, int& y) const override;
  // X11 only.
  bool WarpPointer(int x, int y) override;
  bool CapturePointer(WindowId window) override;
  void ReleasePointer() override;
  WindowId CapturedWindow() const override { return capture_; }
  char16_t CharacterForKey(uint32_t virtualKey) const override;
  bool TouchScreenPresent() const override;
  // A GtkMenu popped over the client area (GtkPopupMenu.cpp).
  bool ShowPopupMenu(WindowId window, const PopupMenu& menu, const PopupAnchor& anchor) override;
  // Test access: whether a popup menu is up.
  bool PopupMenuOpen() const { return popup_ != nullptr; }
  // Test access: the X11 id of the window of the menu that is up; 0 for none.
  uint32_t PopupMenuSystemId() const;
  // The menu closed and is being destroyed: it is no longer the one that is up.
  void PopupFinished(GtkWidget* menu);

  // Test access: asks the window to close exactly as its title-bar button would.
  void RequestClose(WindowId window);
  // Test access: reads back what the display server holds for the client area.
  bool CaptureClient(WindowId window, std::vector<uint32_t>& pixels, int& width, int& height);
  // Test access: runs the native loop until nothing is pending.
  void Flush();
  // Test access: GDK's word to the window that another program took the pointer from it.
  void BreakGrabFromElsewhere(WindowId window);

  // Test access: the cursor the window shows, as GDK's cursor type (-2 blank, -1 a named or
  // image cursor); -100 when it has none of its own.
  int CursorTypeOf(WindowId window) const;

  struct Win;

 protected:
  void PumpNative() override;
  void WaitNative() override;
  void ApplyCursor() override;

 private:
  bool PresentAlpha(WindowId window, const PixelView& pixels, float opacity, bool premultiplied);
  bool PresentShaped(WindowId window, const PixelView& pixels, float opacity, bool premultiplied);
  friend struct GtkEvents;
  GtkBackend() = default;
  Win* Find(WindowId window) const;
  // After `owner` came up: the windows it owns, then GtkStacking.cpp's other windows above it.
  void RaiseOwnedWindows(WindowId owner);
  // The program's modal windows over all its others, in the order they came up.
  void RaiseModalWindows();
  // GTK's dialogs over the program's windows, then the pop-up menu that is up.
  void RaiseForeignWindows();

  // The GTK window behind one of the active backend's windows, for dialogs to stay above.
  static void* NativeWindowOf(WindowId window);
  // The screen's monitors changed: every window hears of it.
  static void OnMonitorsChanged(void* screen, void* backend);
  // Activation is read once the focus events of a switch have all arrived.
  void ScheduleActivationCheck();
  void CheckActivation();
  // Closes the menu that is up, as without a choice.
  void ClosePopup();
  // Whether a GDK window is that of the window the program captured the pointer for.
  bool IsOwnCapture(void* gdkWindow) const;

  std::map<WindowId, std::unique_ptr<Win>> windows_;
  WindowId nextId_ = 1;
  // Counts the times the system's events were taken in: what the server answered about the
  // pointer and the windows' places holds until the next.
  static constexpr uint64_t kNoTurn = ~uint64_t{0};
  uint64_t nativeTurn_ = 0;
  mutable uint64_t pointerTurn_ = kNoTurn;
  mutable int pointerX_ = 0, pointerY_ = 0;
  // Counts the times a window came up: its order among the windows of the same owner.
  uint64_t stackCounter_ = 0;
  WindowId focused_ = 0;
  WindowId active_ = 0;
  WindowId capture_ = 0;
  // Set by the first pointer event: from then on the events say where the pointer is.
  bool pointerFromEvents_ = false;
  unsigned activationSource_ = 0;
  unsigned long monitorsHandler_ = 0;
  GdkCursor* cursor_ = nullptr;
  GtkWidget* popup_ = nullptr;
  // The last press on one of our windows, its server time and button: a menu opened from it
  // takes it as its trigger.
  uint32_t lastPressTime_ = 0;
  uint32_t lastPressButton_ = 0;
  WindowId popupWindow_ = 0;
  // Each key's character without Shift, learned from the key events of the user's layout.
  char16_t keyCharacters_[256] = {};
};

}  // namespace plat
