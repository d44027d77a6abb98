// The stacking of the program's windows and of what GTK shows for it. A window manager keeps
// transient windows above their owner and menus above everything; without one (a bare X server,
// a kiosk) a window raised or mapped lands on top of all others, so whatever belongs above it
// is raised again after it: the windows it owns, in the order they came up, then the program's
// modal windows (a prompt under a later pane would take the input unseen), then GTK's dialogs,
// then the pop-up menu that is up.
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/gtk/GtkBackend.h"
#include "platform/gtk/GtkWindowRecord.h"

namespace plat {

namespace {

void Raise(GtkWidget* window) {
  if (GdkWindow* gw = gtk_widget_get_window(window)) gdk_window_raise(gw);
}

// How many windows a dialog stands above: one for a dialog of ours, two for a dialog over it
// (a question the file dialog asks), and so on.
int TransientDepth(GtkWindow* window) {
  int depth = 0;
  for (GtkWindow* over = gtk_window_get_transient_for(window); over != nullptr && depth < 16;
       over = gtk_window_get_transient_for(over))
    ++depth;
  return depth;
}

}  // namespace

bool GtkBackend::ShowWindow(WindowId window, bool show) {
  Win* w = Find(window);
  if (!w) return false;
  w->shown = show;
  if (show == (gtk_widget_get_visible(w->window) != FALSE)) {
    if (show) RaiseOwnedWindows(window);
    return true;
  }
  w->originTurn = kNoTurn;
  if (!show) {
    gtk_widget_hide(w->window);
    return true;
  }
  gtk_widget_show(w->window);
  // GTK maps a window it mapped before where it was then, whatever it was moved to since.
  if (GdkWindow* gw = gtk_widget_get_window(w->window)) {
    const Insets in = FrameInsets(w->id, gtk_window_get_decorated(GTK_WINDOW(w->window)) != FALSE);
    gdk_window_move(gw, w->x - in.left, w->y - in.top);
  }
  w->stackOrder = ++stackCounter_;
  RaiseOwnedWindows(window);
  return true;
}

bool GtkBackend::FocusWindow(WindowId window) {
  Win* w = Find(window);
  if (!w) return false;
  w->stackOrder = ++stackCounter_;
  w->shown = true;
  gtk_window_present(GTK_WINDOW(w->window));
  RaiseOwnedWindows(window);
  return true;
}

bool GtkBackend::RaiseWindow(WindowId window) {
  Win* w = Find(window);
  GdkWindow* gw = w ? gtk_widget_get_window(w->window) : nullptr;
  if (!gw) return false;
  gdk_window_raise(gw);
  w->stackOrder = ++stackCounter_;
  RaiseOwnedWindows(window);
  return true;
}

void GtkBackend::RaiseOwnedWindows(WindowId owner) {
  std::vector<Win*> owned;
  for (const auto& [id, w] : windows_)
    if (w->ownerWindow == owner && id != owner && gtk_widget_get_visible(w->window))
      owned.push_back(w.get());
  // Among themselves they keep the order they came up in.
  std::stable_sort(owned.begin(), owned.end(),
                   [](const Win* a, const Win* b) { return a->stackOrder < b->stackOrder; });
  for (Win* w : owned) Raise(w->window);
  RaiseModalWindows();
  RaiseForeignWindows();
}

void GtkBackend::RaiseModalWindows() {
  std::vector<Win*> modal;
  for (const auto& [id, w] : windows_)
    if (w->modal && gtk_widget_get_visible(w->window)) modal.push_back(w.get());
  std::stable_sort(modal.begin(), modal.end(),
                   [](const Win* a, const Win* b) { return a->stackOrder < b->stackOrder; });
  for (Win* w : modal) Raise(w->window);
}

bool GtkBackend::SetWindowModal(WindowId window, bool modal) {
  Win* w = Find(window);
  if (!w) return false;
  if (w->modal == modal) return true;
  w->modal = modal;
  // The hint alone: a GTK modal window would grab the input of all our other windows.
  if (GdkWindow* gw = gtk_widget_get_window(w->window)) gdk_window_set_modal_hint(gw, modal);
  if (modal && gtk_widget_get_visible(w->window)) {
    w->stackOrder = ++stackCounter_;
    Raise(w->window);
    RaiseOwnedWindows(window);
  }
  return true;
}

bool GtkBackend::IsWindowModal(WindowId window) const {
  const Win* w = Find(window);
  return w != nullptr && w->modal;
}

void GtkBackend::RaiseForeignWindows() {
  std::vector<GtkWindow*> dialogs, popups;
  GList* tops = gtk_window_list_toplevels();
  for (GList* at = tops; at != nullptr; at = at->next) {
    auto* window = GTK_WINDOW(at->data);
    if (!gtk_widget_get_mapped(GTK_WIDGET(window))) continue;
    const bool ours = std::any_of(windows_.begin(), windows_.end(), [window](const auto& entry) {
      return entry.second->window == GTK_WIDGET(window);
    });
    if (ours) continue;
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP)
      popups.push_back(window);
    else if (gtk_window_get_transient_for(window) != nullptr || gtk_window_get_modal(window))
      dialogs.push_back(window);
  }
  g_list_free(tops);
  std::stable_sort(dialogs.begin(), dialogs.end(), [](GtkWindow* a, GtkWindow* b) {
    return TransientDepth(a) < TransientDepth(b);
  });
  for (GtkWindow* dialog : dialogs) Raise(GTK_WIDGET(dialog));
  // The menu that is up first, its sub-menus (and any other pop-up) over it.
  GtkWidget* menuTop = popup_ != nullptr ? gtk_widget_get_toplevel(popup_) : nullptr;
  if (menuTop != nullptr && gtk_widget_get_mapped(menuTop)) Raise(menuTop);
  for (GtkWindow* popup : popups)
    if (GTK_WIDGET(popup) != menuTop) Raise(GTK_WIDGET(popup));
}

}  // namespace plat
