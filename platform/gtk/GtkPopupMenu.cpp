// Popup menus as GtkMenu. GTK menus do not block: the call returns once the menu is up and the
// choice comes back as a message, as the program expects of a native popup menu.
#include <gtk/gtk.h>

#include "platform/PopupMenu.h"
#include "platform/gtk/GtkBackend.h"
#include "platform/gtk/GtkWindowRecord.h"
// X11's macros clash with our names: its header comes last.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace plat {
namespace {

// What a menu that is up needs to answer: shared by its items, freed with the top menu.
struct PopupState {
  GtkBackend* backend = nullptr;
  WindowId window = 0;
  uint64_t topToken = 0;
  bool chosen = false;
  bool finished = false;
  // The button that was still down when the menu opened (a long press, a slow click): 0 once
  // it has come up.
  unsigned heldButton = 0;
};

struct ItemData {
  PopupState* state;
  uint64_t token;
  uint64_t position;
};

constexpr GdkGravity kGrid[9] = {
    GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH,  GDK_GRAVITY_NORTH_EAST,
    GDK_GRAVITY_WEST,       GDK_GRAVITY_CENTER, GDK_GRAVITY_EAST,
    GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_SOUTH,  GDK_GRAVITY_SOUTH_EAST,
};
// The corner of the menu that lies at the point.
constexpr GdkGravity kAlignments[4] = {GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_EAST,
                                       GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_SOUTH_EAST};

void OnItemActivate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  PopupState* state = item->state;
  if (state->chosen || state->backend == nullptr) return;
  state->chosen = true;
  state->backend->Queue().Post(Message{state->window, msg::MenuCommand, item->position,
                                       static_cast<int64_t>(item->token), nullptr});
}

GtkWidget* NewItem(const PopupMenuItem& item) {
  GtkWidget* widget = nullptr;
  if (item.checked) {
    widget = gtk_check_menu_item_new();
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(widget), item.radio);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
  } else {
    widget = gtk_menu_item_new();
  }
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
  GtkWidget* label = gtk_label_new(item.label.c_str());
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_widget_set_hexpand(label, TRUE);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  if (!item.shortcut.empty()) {
    GtkWidget* keys = gtk_label_new(item.shortcut.c_str());
    gtk_widget_set_halign(keys, GTK_ALIGN_END);
    gtk_style_context_add_class(gtk_widget_get_style_context(keys), "dim-label");
    gtk_box_pack_end(GTK_BOX(box), keys, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(widget), box);
  gtk_widget_set_sensitive(widget, item.enabled);
  return widget;
}

GtkWidget* BuildMenu(const PopupMenu& menu, PopupState* state) {
  GtkWidget* widget = gtk_menu_new();
  uint64_t position = 0;
  for (const PopupMenuItem& item : menu.items) {
    GtkWidget* row = nullptr;
    if (item.kind == PopupMenuItem::Kind::Separator) {
      row = gtk_separator_menu_item_new();
    } else {
      row = NewItem(item);
      if (item.kind == PopupMenuItem::Kind::SubMenu && item.subMenu) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(row), BuildMenu(*item.subMenu, state));
      } else if (item.kind == PopupMenuItem::Kind::Plain) {
        auto* data = new ItemData{state, menu.token, position};
        g_signal_connect_data(
            row, "activate", G_CALLBACK(OnItemActivate), data,
            [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); }, GConnectFlags(0));
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(widget), row);
    ++position;
  }
  gtk_widget_show_all(widget);
  return widget;
}

// After the close: GTK deactivates the menu before it activates the chosen item, so whether
// there was a choice is known only once the handlers of that event have run.
gboolean FinishPopup(gpointer data) {
  auto* menu = static_cast<GtkWidget*>(data);
  auto* state = static_cast<PopupState*>(g_object_get_data(G_OBJECT(menu), "kv-popup"));
  if (state != nullptr && !state->finished) {
    state->finished = true;
    if (state->backend != nullptr) {
      if (!state->chosen)
        state->backend->Queue().Post(
            Message{state->window, msg::UninitMenuPopup, state->topToken, 0, nullptr});
      state->backend->PopupFinished(menu);
    }
    gtk_widget_destroy(menu);
  }
  g_object_unref(menu);
  return G_SOURCE_REMOVE;
}

// Whether a release lands on an entry that can be chosen.
bool OnChoosableItem(GdkEventButton* event) {
  GtkWidget* widget = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
  while (widget != nullptr && !GTK_IS_MENU_ITEM(widget)) widget = gtk_widget_get_parent(widget);
  return widget != nullptr && !GTK_IS_SEPARATOR_MENU_ITEM(widget) &&
         gtk_widget_is_sensitive(widget);
}

// GTK closes the menu on a release that comes half a second after the trigger and off an entry.
// The release of the press that opened it is no click outside: one who holds a long press until
// the menu shows, or clicks slowly, lets go later than that. It only chooses, on an entry.
gboolean OnRelease(GtkWidget* menu, GdkEventButton* event, gpointer) {
  auto* state = static_cast<PopupState*>(g_object_get_data(G_OBJECT(menu), "kv-popup"));
  if (state == nullptr || state->heldButton == 0 || event->button != state->heldButton)
    return FALSE;
  state->heldButton = 0;
  return OnChoosableItem(event) ? FALSE : TRUE;
}

void OnDeactivate(GtkMenuShell* shell, gpointer) { g_idle_add(FinishPopup, g_object_ref(shell)); }

}  // namespace

uint32_t GtkBackend::PopupMenuSystemId() const {
#ifdef GDK_WINDOWING_X11
  GtkWidget* top = popup_ != nullptr ? gtk_widget_get_toplevel(popup_) : nullptr;
  GdkWindow* gw = top != nullptr ? gtk_widget_get_window(top) : nullptr;
  if (gw != nullptr && GDK_IS_X11_WINDOW(gw))
    return static_cast<uint32_t>(gdk_x11_window_get_xid(gw));
#endif
  return 0;
}

void GtkBackend::PopupFinished(GtkWidget* menu) {
  if (popup_ == menu) {
    popup_ = nullptr;
    popupWindow_ = 0;
  }
}

void GtkBackend::ClosePopup() {
  if (popup_ == nullptr) return;
  GtkWidget* menu = popup_;
  popup_ = nullptr;
  popupWindow_ = 0;
  auto* state = static_cast<PopupState*>(g_object_get_data(G_OBJECT(menu), "kv-popup"));
  if (state != nullptr && !state->finished) {
    state->finished = true;
    if (!state->chosen)
      queue_.Post(Message{state->window, msg::UninitMenuPopup, state->topToken, 0, nullptr});
    state->backend = nullptr;
  }
  gtk_widget_destroy(menu);
}

bool GtkBackend::ShowPopupMenu(WindowId window, const PopupMenu& menu, const PopupAnchor& anchor) {
  Win* w = Find(window);
  if (w == nullptr || menu.items.empty()) return false;
  GdkWindow* gdkWindow = gtk_widget_get_window(w->area);
  if (gdkWindow == nullptr) return false;
  ClosePopup();

  auto* state = new PopupState{this, window, menu.token, false, false};
  GtkWidget* widget = BuildMenu(menu, state);
  g_object_set_data_full(G_OBJECT(widget), "kv-popup", state,
                         [](gpointer d) { delete static_cast<PopupState*>(d); });
  gtk_menu_attach_to_widget(GTK_MENU(widget), w->window, nullptr);
  g_signal_connect(widget, "deactivate", G_CALLBACK(OnDeactivate), nullptr);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(OnRelease), nullptr);
  popup_ = widget;
  popupWindow_ = window;

  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int pointerX = 0, pointerY = 0;
  GdkModifierType buttons = GdkModifierType(0);
  gdk_window_get_device_position(gdkWindow, pointer, &pointerX, &pointerY, &buttons);
  if (lastPressButton_ >= 1 && lastPressButton_ <= 5 &&
      (buttons & (GDK_BUTTON1_MASK << (lastPressButton_ - 1))) != 0)
    state->heldButton = lastPressButton_;
  GdkRectangle rect{anchor.rect.x, anchor.rect.y, anchor.rect.width, anchor.rect.height};
  GdkGravity rectAnchor = kGrid[anchor.point < 9 ? anchor.point : 8];
  if (anchor.atPointer) {
    rect = GdkRectangle{pointerX, pointerY, 1, 1};
    rectAnchor = GDK_GRAVITY_NORTH_WEST;
  } else {
    g_object_set(widget, "rect-anchor-dx", anchor.dx, "rect-anchor-dy", anchor.dy, nullptr);
  }
  if (rect.width <= 0) rect.width = 1;
  if (rect.height <= 0) rect.height = 1;
  // Our messages come after GTK's event has gone: a press of our own lets the menu grab the
  // pointer and keyboard. It carries the time and button of the press that opened the menu, so
  // the release that ends that click leaves the menu open, as a menu opened on a press stays.
  GdkEvent* trigger = gtk_get_current_event();
  if (trigger == nullptr) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(gdkWindow));
    trigger->button.time = lastPressTime_ != 0 ? lastPressTime_ : GDK_CURRENT_TIME;
    trigger->button.button = lastPressButton_ != 0 ? lastPressButton_ : 3;
    gdk_event_set_device(trigger, pointer);
  }
  gtk_menu_popup_at_rect(GTK_MENU(widget), gdkWindow, &rect, rectAnchor,
                         kAlignments[anchor.alignment < 4 ? anchor.alignment : 3], trigger);
  gdk_event_free(trigger);
  return true;
}

}  // namespace plat
