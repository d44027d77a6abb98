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

 private:
  void* display_ = nullptr;
};
