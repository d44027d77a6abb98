#pragma once
#include <gtk/gtk.h>

#include <vector>

#include "platform/gtk/GtkBackend.h"

namespace plat {

struct GtkBackend::Win {
  GtkBackend* owner = nullptr;
  WindowId id = 0;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GtkIMContext* im = nullptr;
  cairo_surface_t* surface = nullptr;  // the last presented pixels
  int width = 0, height = 0;           // client size as last allocated
  int x = 0, y = 0;                    // client origin as last placed
  // A move was asked for that the server has not answered with a configure event yet.
  bool movePending = false;
  // The origin the server reported, and the backend's turn it was asked in.
  uint64_t originTurn = ~uint64_t{0};
  int originX = 0, originY = 0;
  // The window a tool window belongs to (0 for none): it is kept above that window.
  WindowId ownerWindow = 0;
  // When it last came up (shown, raised or focused), counted by the backend.
  uint64_t stackOrder = 0;
  // Kept above every other window of ours (a prompt).
  bool modal = false;
  // Shown, as the program sees it.
  bool shown = false;
  // The user may not resize it: its size hints follow every size the program gives it.
  bool fixedSize = false;
  bool acceptsDrops = false;
  bool scrollMessages = false;
  // Without it the window asks for no touch events: GTK hands the fingers on as a pointer.
  bool acceptsTouch = true;
  // Presented with per-pixel alpha (a compositor runs).
  bool layered = false;
  // Asked for per-pixel alpha where no compositor runs: presented through the window's shape.
  bool shaped = false;
  // Smooth scrolling gathered until it makes whole steps, in 120ths of a step.
  double wheelRest = 0, sidewaysRest = 0;
  // Key events the input method took: one it lets go comes back as the same event, which must
  // not count twice.
  struct TakenKey {
    guint32 time;
    guint16 code;
    bool press;
  };
  std::vector<TakenKey> takenKeys;
  // Set while a key of the extended block is being filtered: its characters carry the flag.
  bool extendedKeyFiltered = false;
  // Fingers down on the window, in the order they came, with their last screen positions in
  // hundredths of a pixel; each touch message carries them all.
  struct Touch {
    GdkEventSequence* sequence;
    uint32_t id;
    float x, y;
    bool primary;
  };
  std::vector<Touch> touches;
  uint32_t lastTouchId = 0;
};

// The input callbacks of a window: keys through the input method, pointer, wheel, focus and
// file drops, each turned into messages.
struct GtkEvents {
  // After the window is realised.
  static void Connect(GtkBackend::Win* w);
  static void Disconnect(GtkBackend::Win* w);

 private:
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data);
  static void OnCommit(GtkIMContext*, gchar* text, gpointer data);
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data);
  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data);
  static gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer data);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data);
  static gboolean OnCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data);
  // Another client (or window) took the pointer: the buttons held count as released.
  static gboolean OnGrabBroken(GtkWidget*, GdkEventGrabBroken* event, gpointer data);
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data);
  // Touch sequences become touch messages; the finger that emulates the pointer also gives the
  // left button's messages, since a window taking touches gets no emulated pointer events.
  static gboolean OnTouch(GtkWidget*, GdkEventTouch* event, gpointer data);
  static void OnDragData(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                         guint, gpointer window);
  // Shift, Ctrl, Alt (and the buttons, when the state is current rather than the one before
  // the event) as an event reports them: what changed while another program had the keyboard
  // is put right here. `exceptKey` is the modifier the event itself presses or releases.
  static void SyncState(GtkBackend& b, guint state, uint32_t exceptKey, bool buttons);
  static void PostWheel(GtkBackend::Win* w, int steps, const GdkEventScroll& event);
  static void PostSideways(GtkBackend::Win* w, int steps);
};

}  // namespace plat
