#pragma once
#include "platform/MessageQueue.h"

namespace plat {

// The end of the user's session as the system tells a program that keeps no session-manager
// link: SIGTERM (logout, shutdown, a plain kill) and SIGHUP (the terminal or the display
// session went). While watched, each becomes an EndSession message for the thread (window 0,
// l = 1: the end is certain, w the signal) on the queue, in place of the default action, which
// ends the program at once and loses the open painting. The handler only writes one byte to a
// pipe; a thread of this watch reads it and posts, so the main loop takes the end like any
// other message.
//
// Main thread. Starting again moves the watch to the new queue. False, with nothing left
// installed, when the pipe, the handlers or the thread cannot be had.
bool StartSessionEndWatch(MessageQueue& queue);
// Puts back the handlers that stood before and ends the watch; the queue hears nothing more.
void StopSessionEndWatch();
bool SessionEndWatched();
// Whether an end has been signalled since the watch last started; its stop keeps it, as the
// program's last boxes come after the watch. From then on a dialog that runs a loop of its own
// (a message box, a file, colour or print dialog) is answered as closed and none is shown any
// more, so the main loop takes the end as it would at any other moment. Any thread.
bool SessionEndSignalled();

}  // namespace plat
