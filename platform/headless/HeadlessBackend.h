#pragma once
#include <map>
#include <set>
#include <vector>

#include "platform/Backend.h"
#include "platform/PenDevice.h"
#include "platform/PopupMenu.h"

namespace plat {

// Windows without a screen: each keeps the pixels last presented to it, readable by tests,
// and tests inject what a user would do.
class HeadlessBackend final : public Backend {
 public:
  BackendKind Kind() const override { return BackendKind::Headless; }
  WindowId CreateWindow(const WindowDesc& desc) override;
  void DestroyWindow(WindowId window) override;
  bool WindowExists(WindowId window) const override;
  bool ShowWindow(WindowId window, bool show) override;
  bool SetTitle(WindowId window, const std::string& title) override;
  bool GetClientSize(WindowId window, int& width, int& height) const override;
  bool Present(WindowId window, const PixelView& pixels, const Rect& dirty) override;
  // Layered presents keep the pixels as given and record how they came.
  bool PresentLayered(WindowId window, const PixelView& pixels, float opacity) override;
  bool PresentLayeredPremultiplied(WindowId window, const PixelView& pixels,
                                   float opacity) override;
  bool IsVisible(WindowId window) const override;
  bool Minimize(WindowId window, bool minimize) override;
  std::vector<MonitorAreas> Monitors() const override { return monitors_; }
  // The monitor sharing the largest area with the client rectangle, else the primary one.
  int MonitorOfWindow(WindowId window) const override;
  Insets FrameInsets(WindowId window, bool decorated) const override;
  bool SetClientRect(WindowId window, const Rect& client, bool decorated) override;
  bool CanPlaceWindows() const override { return placeWindows_; }
  bool GetClientOrigin(WindowId window, int& x, int& y) const override;
  WindowId WindowUnderPointer() const override { return pointerWindow_; }
  bool IsMinimized(WindowId window) const override;
  std::string GetTitle(WindowId window) const override { return Title(window); }
  bool GetFrameRect(WindowId window, Rect& frame) const override;
  bool FocusWindow(WindowId window) override;
  WindowId FocusedWindow() const override { return focus_; }
  bool RaiseWindow(WindowId window) override;
  bool FlashWindow(WindowId window) override;
  bool SetIcon(WindowId window, const PixelView* icon) override;
  bool AcceptFileDrops(WindowId window, bool accept) override;
  bool SetScrollMessages(WindowId window, bool on) override;
  // The pixels last presented to the topmost visible window there; black elsewhere.
  bool ScreenPixel(int x, int y, uint32_t& argb) const override;
  bool SlateMode() const override { return slate_; }
  bool SetInputShape(WindowId window, const std::vector<Rect>* shape) override;
  bool GetPointerPosition(int& x, int& y) const override;
  bool WarpPointer(int x, int y) override;
  bool CapturePointer(WindowId window) override;
  void ReleasePointer() override { capture_ = 0; }
  WindowId CapturedWindow() const override { return capture_; }
  bool ButtonsSwapped() const override { return swapped_; }
  bool TouchScreenPresent() const override { return touchScreen_; }

  // Test access.
  bool ReadPixels(WindowId window, std::vector<uint32_t>& pixels, int& width, int& height) const;
  // How the last layered present came: -1 none, 0 plain pixels, 1 premultiplied (kept scaled
  // by the opacity, as a compositor receives them); its opacity.
  int LayeredPresentKind(WindowId window, float& opacity) const;
  bool IsDecorated(WindowId window) const;
  int FlashCount(WindowId window) const;
  // The icon's width, 0 for the system's default.
  int IconWidth(WindowId window) const;
  bool AcceptsFileDrops(WindowId window) const;
  // The cursor image's pixels and hotspot; empty while a shape is the cursor.
  std::vector<uint32_t> CursorImage(int& width, int& height, int& hotX, int& hotY) const;
  void SetButtonsSwapped(bool swapped) { swapped_ = swapped; }
  void SetSlateMode(bool slate) { slate_ = slate; }
  void SetTouchScreenPresent(bool present) { touchScreen_ = present; }
  // A session that places windows itself (as native Wayland does): moves are ignored.
  void SetCanPlaceWindows(bool place) { placeWindows_ = place; }
  // Other programs' windows, named by their system ids: presents to an id made known here are
  // recorded (kShown), to any other id refused (kNoWindow), and an empty picture is kEmpty.
  SystemPresent PresentToSystemWindow(uint32_t systemWindow, const PixelView& pixels, int x,
                                      int y) override;
  // A window id that stands for one of the program's own; any other is refused.
  void AddSystemWindow(uint32_t systemWindow) { systemWindows_.insert(systemWindow); }
  struct SystemWindowPresent {
    uint32_t systemWindow = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;  // top-down, `width` a row
  };
  const std::vector<SystemWindowPresent>& SystemWindowPresents() const { return systemPresents_; }

  // What a user does, delivered as the system would. Keys go to the focused window (key state
  // changes even without one): key messages while Alt is down (and Ctrl is not) are system key
  // messages. A generic modifier code also presses its left-hand key, a sided one its generic
  // code. Characters are separate, as an input method gives them.
  void InjectKey(uint32_t virtualKey, bool down);
  void InjectChar(char16_t unit, bool extendedKey = false);
  // Moves the pointer to a screen point; the window there (or the capturing one) gets the
  // set-cursor message, unless one is still queued for it, and the move in client points.
  void InjectPointerMove(int x, int y);
  // Presses or releases a physical button (key state 1, 2 or 4) at the pointer.
  void InjectButton(uint32_t physicalButton, bool down);
  // One wheel message of that delta (120 a notch, positive away from the user).
  void InjectWheel(int delta);
  // Another client broke the pointer grab: as the GTK backend reports it, every held button
  // is released where the pointer is.
  void InjectGrabBroken();
  // Fingers on a window, positions in hundredths of a screen pixel: one touch message with every
  // contact; the primary contact also moves the pointer there and presses, drags and releases
  // the left button on that window, as the system's emulated mouse does.
  void InjectTouch(WindowId window, std::vector<TouchContacts::Contact> contacts);
  // Scroll gestures: one scroll message per step, for windows that take them.
  void InjectScroll(bool horizontal, int steps);
  // False when the window does not accept drops.
  bool InjectDropFiles(WindowId window, std::vector<std::string> paths);
  // Activation moves to the window, or to another program with 0.
  void InjectActivate(WindowId window);
  // Replaces the screen: one (whole, work area) pair per monitor, the primary first; none
  // leaves a screen without monitors. The default is one 1920 x 1080 monitor with a 40-pixel
  // panel at the bottom.
  void SetMonitors(std::vector<MonitorAreas> monitors) { monitors_ = std::move(monitors); }
  // The frame given to decorated windows; none by default.
  void SetFrameInsets(const Insets& insets) { frame_ = insets; }
  void SetWindowUnderPointer(WindowId window) { pointerWindow_ = window; }
  std::string Title(WindowId window) const;
  // The user asks to close the window: a close message arrives.
  void InjectCloseRequest(WindowId window);
  // The user resizes the client area: the size changes and a size message arrives.
  void InjectResize(WindowId window, int width, int height);

  bool EnableWindow(WindowId window, bool enable) override;
  bool IsWindowEnabled(WindowId window) const override;
  bool SetWindowModal(WindowId window, bool modal) override;
  bool IsWindowModal(WindowId window) const override;
  // The windows from the bottom to the top.
  const std::vector<WindowId>& StackOrder() const { return zOrder_; }

  // Popup menus are recorded; a test then chooses an item or closes the menu as a user would.
  bool ShowPopupMenu(WindowId window, const PopupMenu& menu, const PopupAnchor& anchor) override;
  struct ShownMenu {
    WindowId window = 0;
    PopupMenu menu;
    PopupAnchor anchor;
  };
  // Every menu shown, in order.
  const std::vector<ShownMenu>& ShownMenus() const { return shownMenus_; }
  bool PopupMenuOpen() const { return menuOpen_; }
  // Chooses the item at the path of positions (sub-menus first) of the menu that is up: the
  // choice is posted and the menu closes. False, with nothing posted, when no menu is up or the
  // path ends on a separator, a sub-menu or an insensitive item, or passes through one.
  bool ChoosePopupItem(const std::vector<int>& path);
  // Closes the menu that is up without a choice; false when none is.
  bool DismissPopupMenu();
  // Every EnableWindow call, in order.
  struct EnableCall {
    WindowId window;
    bool enable;
    bool operator==(const EnableCall&) const = default;
  };
  const std::vector<EnableCall>& EnableCalls() const { return enableCalls_; }
  void ClearEnableCalls() { enableCalls_.clear(); }
  // Whether the window was made to take touch contacts; false for no window.
  bool AcceptsTouch(WindowId window) const {
    const Win* w = Find(window);
    return w != nullptr && w->desc.acceptsTouch;
  }

 protected:
  void PumpNative() override {}
  void WaitNative() override { queue_.WaitForPost(-1); }
  void ApplyCursor() override {}

 private:
  struct Win {
    WindowDesc desc;
    int x = 0, y = 0;  // client origin
    int width = 0, height = 0;
    bool visible = false;
    bool minimized = false;
    bool acceptsDrops = false;
    bool scrollMessages = false;
    int flashes = 0;
    int iconWidth = 0;
    std::vector<uint32_t> pixels;
    bool shaped = false;
    std::vector<Rect> inputShape;  // client rectangles
    int layeredKind = -1;
    float layeredOpacity = 1.0f;
    bool modal = false;
  };
  Win* Find(WindowId window);
  const Win* Find(WindowId window) const;
  // The topmost visible window whose client area holds the point; 0 when none.
  WindowId WindowAt(int x, int y) const;
  // Whether a client point lies in the window's input shape.
  static bool InShape(const Win& w, int x, int y);
  // Where pointer input goes now: the capturing window, else the one under the pointer.
  WindowId PointerTarget() const { return capture_ != 0 ? capture_ : pointerWindow_; }
  void PostMouse(uint32_t id);
  // The modal windows above all others, each group in the order it stood.
  void KeepModalWindowsOnTop();
  // Resizes the client pixels, keeping what fits, and tells the program.
  void Resize(WindowId window, Win& w, int width, int height);

  std::map<WindowId, Win> windows_;
  std::vector<ShownMenu> shownMenus_;
  bool menuOpen_ = false;
  std::set<WindowId> disabled_;
  std::vector<EnableCall> enableCalls_;
  WindowId nextId_ = 1;
  std::vector<MonitorAreas> monitors_{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  Insets frame_;
  WindowId pointerWindow_ = 0;
  // Bottom to top.
  std::vector<WindowId> zOrder_;
  WindowId focus_ = 0;
  WindowId capture_ = 0;
  int pointerX_ = 0, pointerY_ = 0;
  bool swapped_ = false;
  bool slate_ = false;
  bool touchScreen_ = false;
  bool placeWindows_ = true;
  std::set<uint32_t> systemWindows_;
  std::vector<SystemWindowPresent> systemPresents_;
};

}  // namespace plat
