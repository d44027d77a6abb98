#pragma once
// Input sent through the X test extension, brought into the program before a script counts its
// passes: once the server has answered the sender it has made the events, and a round trip on
// the program's own connection reads them in ahead of the reply. The program then takes them
// before the ticks that follow, however late the server or the program was scheduled.
#include "framework/shell/gui/XTestInput.h"
#include "platform/gtk/GtkBackend.h"

namespace appgui {

inline void BringInSentInput(XTestInput& input, plat::GtkBackend& gtk) {
  input.Sync();
  int x = 0, y = 0;
  (void)gtk.GetPointerPosition(x, y);  // a query of the server: the round trip
}

// A key or a button, sent and brought in, for drives of their own that count their passes.
inline void SendKey(XTestInput& input, const char* name, bool down) {
  input.Key(name, down);
  BringInSentInput(input, static_cast<plat::GtkBackend&>(*plat::ActiveBackend()));
}
inline void SendButton(XTestInput& input, unsigned button, bool down) {
  input.Button(button, down);
  BringInSentInput(input, static_cast<plat::GtkBackend&>(*plat::ActiveBackend()));
}

}  // namespace appgui
