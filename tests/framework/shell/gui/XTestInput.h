#pragma once
#include <vector>

// What a user does at the X server, through the X test extension. X's own headers stay in the
// .cpp: their macros clash with ordinary names.
class XTestInput {
 public:
  XTestInput() = default;
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  // False without a display or without the extension. While open, the server repeats no keys:
  // a loaded machine holding the test up between a key's press and its release repeated it.
  bool Open();
  // Whether the display's server repeats held keys now, asked on a connection of its own.
  static bool ServerRepeatsKeys();
  // For a case about a key held until it repeats; Open turned the repeat off.
  void RepeatKeys(bool on);
  // Keys by their X name ("F5", "Shift_L", "a", "KP_Add").
  void Key(const char* name, bool down);
  void Button(unsigned button, bool down);
  void MoveTo(int x, int y);
  // Returns once the server has handled everything sent: the events it made of them are queued
  // for the clients they go to.
  void Sync();
  // Bottom-to-top place of a top-level window among the root's children, as the server stacks
  // them; -1 when it is not one of them.
  int StackPlace(unsigned long window);
  // The keyboard goes to whatever window the pointer is over, as on a server without a window
  // manager before any window took the focus.
  void FocusFollowsPointer();
  // The screen's root window; 0 when not open.
  unsigned long ScreenRoot();
  // The screen's pixel at a root position as a person sees it, 0x00RRGGBB.
  unsigned long ScreenPixel(int x, int y);
  // The whole screen so, row by row; false when the server gives none.
  bool ScreenPixels(std::vector<unsigned long>& pixels, int& width, int& height);
  // A plain top-level window of this connection's own, as another program would make one:
  // unmanaged (placed where asked), filled with `background` (0x00RRGGBB), mapped and waited
  // for; its X11 id, 0 on failure.
  unsigned long MakePlainWindow(int x, int y, int width, int height, unsigned long background);
  void DestroyPlainWindow(unsigned long window);
  // The root's child that holds the window: the window itself on a bare server, the frame a
  // window manager put it in otherwise; 0 when it is gone.
  unsigned long TopLevelOf(unsigned long window);
  // The window's size and the root position of its top-left corner, as the server has them.
  bool Geometry(unsigned long window, int& x, int& y, int& width, int& height);
  // The smallest and largest sizes the window asks of a window manager; 0 where it names none.
  bool SizeHints(unsigned long window, int& minWidth, int& minHeight, int& maxWidth,
                 int& maxHeight);
  // The window of that title (WM_NAME) among the root's children and their children; 0 for none.
  unsigned long FindWindow(const char* title);
  // Whether the server maps the window now.
  bool IsMapped(unsigned long window);

 private:
  void* display_ = nullptr;
  bool repeatWasOn_ = false;  // given back at the end
};

// A window manager (openbox) on the display for the life of the object, as most desktops have
// one: it frames, places and stacks the windows by the hints they give. Ready() is false when
// openbox is not installed or did not take the screen within five seconds.
class ScopedWindowManager {
 public:
  ScopedWindowManager();
  ~ScopedWindowManager();
  ScopedWindowManager(const ScopedWindowManager&) = delete;
  ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;
  bool Ready() const { return ready_; }

 private:
  int pid_ = 0;
  bool ready_ = false;
};
