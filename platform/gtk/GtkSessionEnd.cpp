#include "platform/gtk/GtkSessionEnd.h"

#include "platform/SessionEnd.h"

namespace plat {

namespace {

// Often enough that a logout is not held up; a dialog's loop wakes for it and sleeps again.
constexpr guint kSessionEndPollMs = 100;

gboolean EndShownDialogs(gpointer) {
  if (!SessionEndSignalled()) return G_SOURCE_CONTINUE;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(window))
      gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
  }
  g_list_free(toplevels);
  return G_SOURCE_CONTINUE;  // a dialog its caller opens next is ended too
}

}  // namespace

GtkSessionEndGuard::GtkSessionEndGuard()
    : source_(g_timeout_add(kSessionEndPollMs, &EndShownDialogs, nullptr)) {}

GtkSessionEndGuard::~GtkSessionEndGuard() {
  if (source_ != 0) g_source_remove(source_);
}

gint RunDialogUntilSessionEnd(GtkDialog* dialog) {
  GtkSessionEndGuard guard;
  return gtk_dialog_run(dialog);
}

}  // namespace plat
