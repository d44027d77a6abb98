#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/shell/CWindowBase.h"
#include "platform/Message.h"

class CManipulationEventSink;
class CManipulationProcessor;
// A window object with a window of the platform behind it: creation and placement on a
// monitor, painting the root's image, and the window procedure that turns the window's
// messages into window operations.
class CWinWindow : public CWindowBase {
 public:
  CWinWindow() = default;
  // Lets go of the contact handler and the gesture objects first, then takes down a system
  // window still there without deleting anything further.
  ~CWinWindow() override;

  uint32_t Create(int32_t width, int32_t height, const gCString& title, int32_t iconId) override;
  // 1 on success, 0 on failure (the object stays the caller's).
  virtual uint32_t CreateWithPlacement(uint32_t flags, FPoint& size, const FPoint* position,
                                       const gCString& title, int32_t iconId);
  gCStatus CentreOnScreen(int32_t width, int32_t height, uint32_t redraw) override;
  gCStatus CentreOnScreenRelative(float fw, float fh, uint32_t redraw) override;
  gCStatus Show(uint32_t flag) override;
  // The icon comes from the installed icon loader; -1, or an id it does not know, gives the
  // system's default icon.
  gCStatus SetIcon(int32_t iconId) override;
  uint32_t IsVisible() override;
  gCStatus SetTitle(const gCString& text) override;
  // Empty when the title has no characters; at most 1023 characters are read, as the system
  // reads into a buffer of 1024.
  void GetTitle(gCString& out) override;
  gCStatus SetRelativePosition(float fx, float fy, uint32_t redraw) override;
  gCStatus SetPosition(int32_t x, int32_t y, uint32_t redraw) override;
  void ClientToScreen(IPoint& point) const override;
  void GetClientRect(IRect& out) override;
  void BringToTop() override;
  gCStatus SetOpacity(float opacity) override;
  float GetOpacity() override { return opacity_; }
  void Flash() override;
  void SetHandlesSystemKeys(uint32_t flag) override { handlesSystemKeys_ = flag; }
  uint32_t GetHandlesSystemKeys() override { return handlesSystemKeys_; }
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
  // Takes one queued contact event while the tablet manager draws from the contact handlers.
  void OnTick() override;

  // The window procedure: turns the window's messages into window operations. What it leaves
  // to the default procedure goes to DefaultWindowProc.
  virtual int64_t WindowProc(const plat::Message& message);
  // What the system does with a message nobody handled: a close request destroys the window,
  // Alt+F4 asks it to close, a set-cursor request shows the arrow.
  int64_t DefaultWindowProc(const plat::Message& message);
  // The system window is gone: let go of the gesture objects, forget it and delete the object.
  virtual void OnNcDestroy();
  // Gives the window a contact handler for touch contacts: 2 without a main window, else 0 (a
  // screen without touch leaves the window without one).
  uint32_t AttachStylus();
  // A key down (or system key down) becomes an OnKey call: special key codes for the keys
  // without a character, Escape for Alt+F4 while a pop-up is open, and the few Ctrl and Alt
  // combinations that widgets take as characters.
  void TranslateKeyDown(uint32_t virtualKey);
  // Hands the dropped files' paths to the application's OpenFiles.
  void OnDropFiles(const plat::Message& message);
  uint32_t Minimize(uint32_t minimize);
  // The outer rectangle, frame included, in screen coordinates.
  void GetWindowRect(IRect& out) const;

  plat::WindowId GetHandle() const { return handle_; }
  // 1: the window presents itself with an opacity (a palette window); SetOpacity applies.
  uint32_t IsLayered() const { return layered_; }
  void SetMinMaxNotify(uint32_t flag) { minMaxNotify_ = flag; }
  // The two-finger gesture objects of a window that set up touch; null otherwise.
  CManipulationProcessor* GetProcessor() const { return processor_; }
  CManipulationEventSink* GetSink() const { return sink_; }

  // Hands a message to the window object bound to its window; 0 when none is. A window taken
  // down by its own message (a question closed by the key that answers it) lives on, unlisted
  // and without its system window, until that message's handlers have returned.
  static int64_t DispatchWindowMessage(const plat::Message& message);
  static CWinWindow* FromHandle(plat::WindowId handle);
  // The window shown last (and given the keyboard with it), and a count of such shows.
  static plat::WindowId LastShownWindow();
  static uint32_t ShowCount();

 protected:
  // Makes the system window at (0, 0) with room for a client of the given size. 1 or 0.
  uint32_t CreateSystemWindow(const gCString& title, int32_t width, int32_t height,
                              uint32_t resizable);
  // Ends the system window without the messages of a normal destruction: a failed creation
  // leaves the object alive for its caller.
  void DiscardSystemWindow();
  // Every failed creation restores idle work as it was and leaves no system window behind.
  uint32_t FailCreation(uint32_t idleWasEnabled);

  // Steps of both creations once the system window exists: the icon, file drops.
  void AttachSystemWindow(int32_t iconId);
  // The message rows of the window procedure that carry input.
  int64_t OnKeyMessage(const plat::Message& message);
  int64_t OnPointerMessage(const plat::Message& message);
  int64_t OnActivation(const plat::Message& message);
  void RouteWheel(const plat::Message& message);
  // The tablet rows and the touch row.
  int64_t OnPenMessage(const plat::Message& message);
  int64_t OnTouchMessage(const plat::Message& message);
  // Whether a widget of the root takes typing now.
  bool HoldsTyping() const;
  // A window that took the keyboard for typing gives it back to the main window when no
  // widget of it takes typing any more.
  void HandBackKeyboard();
  // A touch gesture under way owns the left button: its presses and releases are dropped.
  bool TouchGestureOwnsPointer();
  void ReleaseGestureObjects();

  plat::WindowId handle_ = 0;
  uint32_t handlesSystemKeys_ = 0;
  uint32_t minMaxNotify_ = 0;
  uint32_t layered_ = 0;
  float opacity_ = 1.0f;
  CManipulationEventSink* sink_ = nullptr;
  CManipulationProcessor* processor_ = nullptr;
  uint32_t dispatchDepth_ = 0;
  // ShowCount at this window's left press, or kNoPressSeen: a window the click opened keeps
  // the keyboard it was given.
  static constexpr uint32_t kNoPressSeen = 0xFFFFFFFFu;
  uint32_t showCountAtPress_ = kNoPressSeen;
  uint32_t deleteAfterDispatch_ = 0;
  // The window has the keyboard because one of its widgets takes typing: it hands the keyboard
  // back to the main window once none does.
  uint32_t keyboardForTyping_ = 0;
};

// The class of the application's main window.
class CAppWindow : public CWinWindow {
 public:
  CAppWindow() = default;
  ~CAppWindow() override = default;
};

// The program's window icons: the pixels of an icon id, or false when it has none. The
// program installs the loader at start-up; without one every window has the system's icon.
using WindowIconLoader = bool (*)(int32_t iconId, gCArray<uint32_t>& pixels, int32_t& width,
                                  int32_t& height);
void SetWindowIconLoader(WindowIconLoader loader);
WindowIconLoader GetWindowIconLoader();

// The main window's system window; 0 without one.
plat::WindowId MainWindowHandle();
