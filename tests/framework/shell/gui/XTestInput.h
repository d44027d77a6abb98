#pragma once

// What a user does at the X server, through the X test extension. X's own headers stay in the
// .cpp: their macros clash with ordinary names.
class XTestInput {
 public:
  XTestInput() = default;
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  // False without a display or without the extension.
  bool Open();
  // Keys by their X name ("F5", "Shift_L", "a", "KP_Add").
  void Key(const char* name, bool down);
  void Button(unsigned button, bool down);
  void MoveTo(int x, int y);
  // Bottom-to-top place of a top-level window among the root's children, as the server stacks
  // them; -1 when it is not one of them.
  int StackPlace(unsigned long window);
  // The screen's pixel at a root position as a person sees it, 0x00RRGGBB.
  unsigned long ScreenPixel(int x, int y);

 private:
  void* display_ = nullptr;
};
