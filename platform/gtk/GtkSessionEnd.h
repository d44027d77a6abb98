#pragma once
#include <gtk/gtk.h>

namespace plat {

// A toolkit dialog runs a loop of its own, in which the program's queue is not read: the end of
// the session (SIGTERM, SIGHUP) would wait behind the box for a person who has gone. While a
// guard stands, every shown dialog is answered as closed once the end has been signalled; the
// dialogs' callers then come back to the main loop, which takes the end.
class GtkSessionEndGuard {
 public:
  GtkSessionEndGuard();
  ~GtkSessionEndGuard();
  GtkSessionEndGuard(const GtkSessionEndGuard&) = delete;
  GtkSessionEndGuard& operator=(const GtkSessionEndGuard&) = delete;

 private:
  guint source_ = 0;
};

// gtk_dialog_run under a guard. Callers show no dialog at all once the end was signalled
// (`SessionEndSignalled`); one that raced the signal is answered within a moment.
gint RunDialogUntilSessionEnd(GtkDialog* dialog);

}  // namespace plat
