/*
 * Turns the GTK signals of a backend window into messages on the backend's queue and keeps the key
 * states, pointer place, focus and capture in step with them. Connect hooks the handlers up: keys,
 * focus and drops on the toplevel, pointer, wheel and touch on its area, with the window record as
 * user data. Handlers update the shared state first and build the message afterwards, since flags
 * such as MouseKeyFlags are asked for at that moment. Text takes a second path: OnKey hands each
 * key event to the input method, whose commit signal brings the characters to OnCommit.
 */
#include <algorithm>
#include <cmath>

#include "platform/PenDevice.h"
#include "platform/gtk/GtkKeyMap.h"
#include "platform/gtk/GtkWindowRecord.h"

namespace plat {
namespace {

// Every signal connected in Connect carries the window record as its data, so the record must live
// as long as those connections can fire.
GtkBackend::Win* W(gpointer data) { return static_cast<GtkBackend::Win*>(data); }

// Rounds down rather than toward zero, so -0.5 gives -1 and a point just left of the window does
// not land in column 0. The result stays within signed 16 bits. The negated comparison also
// catches a NaN, which would fail both range checks written the plain way and make the cast
// undefined.
int Floor(double v) {
  if (!(v > -32768.0)) return -32768;
  if (v > 32767.0) return 32767;
  return static_cast<int>(std::floor(v));
}

// What the system's key translation adds as characters for keys that no input method commits.
char16_t ControlCharacter(uint32_t key, bool ctrl, bool alt) {
  // These four keys answer before the Alt test below, so Alt does not suppress their characters. A
  // 0 means no character, and OnKey then posts none.
  switch (key) {
    case vk::Back:
      return ctrl ? 0x7F : 8;
    case vk::Return:
      return ctrl ? 10 : 13;
    case vk::Tab:
      return ctrl ? 0 : 9;
    case vk::Escape:
      return ctrl ? 0 : 27;
    default:
      break;
  }
  // Ctrl with Alt together gives no control character: on many layouts that pair stands for AltGr,
  // which types ordinary text.
  if (!ctrl || alt) return 0;
  // Letter codes start at 0x41, so Ctrl+A gives 1 and Ctrl+Z gives 26. The three bracket and
  // backslash keys below carry the row on with 27 to 29.
  if (key >= vk::LetterA && key <= vk::LetterA + 25) return static_cast<char16_t>(key - 0x40);
  if (key == vk::Oem4) return 27;
  if (key == vk::Oem5) return 28;
  if (key == vk::Oem6) return 29;
  return 0;
}

// A wheel message's delta must fit its signed 16 bits.
constexpr int kMaxWheelSteps = 32767 / kWheelDelta;
// Sideways steps of one event; more is a runaway device.
constexpr int kMaxSidewaysSteps = 64;

// More fingers than any screen reports: further ones are ignored.
constexpr size_t kMaxTouches = 32;

// A screen coordinate in hundredths of a pixel.
float Hundredths(double v) { return static_cast<float>(std::clamp(v, -1e7, 1e7) * 100.0); }

// The cast is needed because GtkTargetEntry holds a non-const string pointer. Flags of 0 accept
// the data from other programs as well as from this one.
const GtkTargetEntry kUriList = {const_cast<gchar*>("text/uri-list"), 0, 0};

}  // namespace

// Brings the tracked modifiers in line with the state an event carries, which repairs presses and
// releases that went to another program's window. The caller passes as exceptKey the modifier the
// event itself changes, because the event's state shows how things stood before it. The buttons
// are taken over only on request, since a button event's state has the same lag for its own
// button.
void GtkEvents::SyncState(GtkBackend& b, guint state, uint32_t exceptKey, bool buttons) {
  struct Modifier {
    guint mask;
    uint32_t generic, left, right;
  };
  static constexpr Modifier kModifiers[] = {
      {GDK_SHIFT_MASK, vk::Shift, vk::LShift, vk::RShift},
      {GDK_CONTROL_MASK, vk::Control, vk::LControl, vk::RControl},
      {GDK_MOD1_MASK, vk::Menu, vk::LMenu, vk::RMenu},
  };
  for (const Modifier& m : kModifiers) {
    if (m.generic == exceptKey) continue;
    const bool down = (state & m.mask) != 0;
    // When the general state already agrees, left and right are left alone. A right Shift that is
    // held thus stays the right one.
    if (down == b.IsKeyDown(m.generic)) continue;
    b.SetKeyState(m.generic, down);
    // The mask does not tell the sides apart: a press that was missed is put down to the left key,
    // while a missed release clears both.
    if (down) {
      b.SetKeyState(m.left, true);
    } else {
      b.SetKeyState(m.left, false);
      b.SetKeyState(m.right, false);
    }
  }
  if (!buttons) return;
  // GDK counts the middle button as 2 and the right one as 3.
  b.SetKeyState(vk::LButton, (state & GDK_BUTTON1_MASK) != 0);
  b.SetKeyState(vk::MButton, (state & GDK_BUTTON2_MASK) != 0);
  b.SetKeyState(vk::RButton, (state & GDK_BUTTON3_MASK) != 0);
}

// Posts the key message, then offers the event to the input method, and posts a control character
// if the method does not want the press. An input method may take an event and hand the same one
// back later. Such an event must not give a second key message, but it still goes through the
// filter and may still yield its character.
gboolean GtkEvents::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  GtkBackend::Win* w = W(data);
  GtkBackend& b = *w->owner;
  const bool press = event->type == GDK_KEY_PRESS;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(w->window));
  const TranslatedKey k = TranslateKeyEvent(keymap, *event);
  auto& taken = w->takenKeys;
  // An event handed back keeps its time, key code and direction, so these three recognise it.
  const auto same =
      std::find_if(taken.begin(), taken.end(), [&](const GtkBackend::Win::TakenKey& t) {
        return t.time == event->time && t.code == event->hardware_keycode && t.press == press;
      });
  const bool handedBack = same != taken.end();
  if (handedBack) {
    // One record answers for one return; left in place, it would swallow a further match.
    taken.erase(same);
  } else {
    // The key's next change makes its earlier events history.
    std::erase_if(taken, [&](const GtkBackend::Win::TakenKey& t) {
      return t.code == event->hardware_keycode;
    });
  }
  if (!handedBack && k.key != 0) {
    // The key's own modifier is left out because its new state is set just below. AltGr counts as
    // Menu here although it does not raise the Alt mask.
    SyncState(b, event->state, k.stateless ? vk::Menu : k.generic, false);
    // Read before the states change: when Alt itself is released, the Menu state is already
    // cleared by the time the message is chosen, and the release must still go out as SysKeyUp.
    const bool altBefore = b.IsKeyDown(vk::Menu);
    const bool wasDown = b.IsKeyDown(k.key);
    b.SetKeyState(k.key, press);
    // AltGr leaves the general Alt state untouched. Otherwise the characters typed with it would
    // be posted as SysChar instead of Char.
    if (!k.stateless) b.SetKeyState(k.generic, press);
    // Remembers what the key gives in the layout in use, for CharacterForKey to answer from.
    if (press && k.key < 256) b.keyCharacters_[k.key] = k.unshifted;
    const bool alt = press ? b.IsKeyDown(vk::Menu) : altBefore;
    const bool system = alt && !b.IsKeyDown(vk::Control);
    uint32_t id = press ? msg::KeyDown : msg::KeyUp;
    if (system) id = press ? msg::SysKeyDown : msg::SysKeyUp;
    // Bit 0 is a repeat count of one, bit 30 says the key was down before, bit 31 that it is going
    // up. An auto-repeat press gives 0x40000001, a release 0xC0000001, each with the extended bit
    // added where it applies. The 64-bit operands keep bit 31 from turning the value negative.
    int64_t l = 1;
    if (k.extended) l |= kExtendedKeyBit;
    if (!press) l |= int64_t{3} << 30;
    if (press && wasDown) l |= int64_t{1} << 30;  // auto-repeat
    // The message names the general key, so a left Shift arrives as Shift; the side can be asked
    // from the key states.
    b.queue_.Post(Message{w->id, id, k.generic, l, nullptr});
  }
  // The filter may emit commit before it returns, and OnCommit reads this flag to mark characters
  // from keys such as the keypad's Enter. It is cleared right after, so a commit that comes later
  // on its own does not inherit it.
  w->extendedKeyFiltered = k.extended;
  const gboolean filtered = gtk_im_context_filter_keypress(w->im, event);
  w->extendedKeyFiltered = false;
  if (filtered && !handedBack) {
    // Events that never come back would pile up here, so the oldest of 16 makes room.
    if (taken.size() >= 16) taken.erase(taken.begin());
    taken.push_back({event->time, event->hardware_keycode, press});
  }
  // A filtered press brings its text through OnCommit; posting a character here too would double
  // it.
  if (press && !filtered) {
    const bool ctrl = b.IsKeyDown(vk::Control);
    const bool alt = b.IsKeyDown(vk::Menu);
    if (const char16_t c = ControlCharacter(k.key, ctrl, alt)) {
      const int64_t l = 1 | (k.extended ? kExtendedKeyBit : 0);
      b.queue_.Post(Message{w->id, alt && !ctrl ? msg::SysChar : msg::Char, c, l, nullptr});
    }
  }
  return TRUE;  // no GTK key bindings: the program has its own
}

// One commit can hold a whole phrase, and each UTF-16 unit becomes its own message. A character
// above U+FFFF comes as two in order: U+1F600 arrives as 0xD83D, then 0xDE00.
void GtkEvents::OnCommit(GtkIMContext*, gchar* text, gpointer data) {
  GtkBackend::Win* w = W(data);
  GtkBackend& b = *w->owner;
  glong count = 0;
  gunichar2* units = g_utf8_to_utf16(text, -1, nullptr, &count, nullptr);
  // The conversion gives null for text that is not valid UTF-8, and then nothing is posted.
  if (!units) return;
  const bool system = b.IsKeyDown(vk::Menu) && !b.IsKeyDown(vk::Control);
  const int64_t l = 1 | (w->extendedKeyFiltered ? kExtendedKeyBit : 0);
  for (glong i = 0; i < count; ++i)
    b.queue_.Post(Message{w->id, system ? msg::SysChar : msg::Char, units[i], l, nullptr});
  g_free(units);
}

gboolean GtkEvents::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  GtkBackend::Win* w = W(data);
  w->owner->focused_ = w->id;
  gtk_im_context_focus_in(w->im);
  // A flashing window stops once it is activated.
  gtk_window_set_urgency_hint(GTK_WINDOW(w->window), FALSE);
  w->owner->ScheduleActivationCheck();
  return FALSE;
}

gboolean GtkEvents::OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
  GtkBackend::Win* w = W(data);
  // Another of our windows may already have taken the focus, and its entry must not be wiped by
  // this late loss.
  if (w->owner->focused_ == w->id) w->owner->focused_ = 0;
  gtk_im_context_focus_out(w->im);
  w->owner->ScheduleActivationCheck();
  return FALSE;
}

gboolean GtkEvents::OnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
  // The windows take no double clicks: the second press comes as a plain press as well.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  GtkBackend::Win* w = W(data);
  GtkBackend& b = *w->owner;
  const bool down = event->type == GDK_BUTTON_PRESS;
  uint32_t key = 0, id = 0, extra = 0;
  switch (event->button) {
    case 1:
      key = vk::LButton, id = down ? msg::LButtonDown : msg::LButtonUp;
      break;
    case 2:
      key = vk::MButton, id = down ? msg::MButtonDown : msg::MButtonUp;
      break;
    case 3:
      key = vk::RButton, id = down ? msg::RButtonDown : msg::RButtonUp;
      break;
    // The side buttons share one message; the upper word tells them apart, 1 for button 8 and 2
    // for button 9.
    case 8:
    case 9:
      key = event->button == 8 ? vk::XButton1 : vk::XButton2;
      id = down ? msg::XButtonDown : msg::XButtonUp;
      extra = (event->button - 7) << 16;
      break;
    default:
      return TRUE;
  }
  // The event's state predates this press or release, so the buttons are not taken from it; the
  // changed one is set explicitly on the next line.
  SyncState(b, event->state, 0, false);
  b.SetKeyState(key, down);
  b.NoteButtonEvent(key, down, Floor(event->x_root), Floor(event->y_root));
  b.pointerFromEvents_ = true;
  // A release leaves the record of the last press standing.
  if (down) {
    b.lastPressTime_ = event->time;
    b.lastPressButton_ = event->button;
  }
  // The flags are asked for after the state change, so they reflect this press or release. The
  // point is relative to the area, unlike the screen position noted above.
  b.queue_.Post(Message{w->id, id, b.MouseKeyFlags() | extra,
                        PackPoint(Floor(event->x), Floor(event->y)), nullptr});
  return TRUE;
}

// Reached from GTK when a grab is lost and from BreakGrabFromElsewhere with an event made by hand.
// The capture is given up in both cases; the releases are made up only when no window of ours took
// the pointer over.
gboolean GtkEvents::OnGrabBroken(GtkWidget* widget, GdkEventGrabBroken* event, gpointer data) {
  GtkBackend::Win* w = W(data);
  GtkBackend& b = *w->owner;
  if (b.capture_ == w->id) b.capture_ = 0;
  // The pointer went on to another window of ours, which the program gave it to while the
  // button is held (a colour picker opened by a press held on its well): the press goes on
  // there, and its release comes to that window.
  if (event != nullptr && b.IsOwnCapture(event->grab_window)) return FALSE;
  // The release that ends a held press will not come: it is given here, at the pointer's last
  // place, so a wait for it ends and the widgets see the button go up.
  int x = 0, y = 0;
  // Without a realized area or a pointer device the place stays at 0, 0, and the releases are
  // posted all the same.
  GdkWindow* area = gtk_widget_get_window(widget);
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (area && pointer) gdk_window_get_device_position(area, pointer, &x, &y, nullptr);
  const struct {
    uint32_t key, up;
  } buttons[] = {
      {vk::LButton, msg::LButtonUp}, {vk::MButton, msg::MButtonUp}, {vk::RButton, msg::RButtonUp}};
  int screenX = 0, screenY = 0;
  if (!b.GetPointerPosition(screenX, screenY)) b.EventPointerPosition(screenX, screenY);
  for (const auto& button : buttons) {
    // Buttons that are not held get no release. Each state is cleared before its message is built,
    // so with left and right held the left release goes out while the right still counts as down.
    if (!b.IsKeyDown(button.key)) continue;
    b.SetKeyState(button.key, false);
    b.NoteButtonEvent(button.key, false, screenX, screenY);
    b.queue_.Post(Message{w->id, button.up, b.MouseKeyFlags(), PackPoint(x, y), nullptr});
  }
  return FALSE;
}

// Sends the window a grab-broken event as GTK would. The handler runs inside gtk_widget_event, so
// the capture is gone and the releases are queued when this returns. An unknown or unrealized
// window is passed over.
void GtkBackend::BreakGrabFromElsewhere(WindowId window) {
  Win* w = Find(window);
  GdkWindow* area = w != nullptr ? gtk_widget_get_window(w->area) : nullptr;
  if (area == nullptr) return;
  GdkEvent* event = gdk_event_new(GDK_GRAB_BROKEN);
  // gdk_event_free drops a reference on the event's window, so the event must be given one of its
  // own.
  event->grab_broken.window = GDK_WINDOW(g_object_ref(area));
  event->grab_broken.send_event = TRUE;
  event->grab_broken.keyboard = FALSE;
  event->grab_broken.implicit = FALSE;
  // No window is named as the new holder of the grab, so the held press is ended rather than
  // carried over.
  event->grab_broken.grab_window = nullptr;
  gtk_widget_event(w->area, event);
  gdk_event_free(event);
}

// A motion event changes no button itself, so its state is current and the buttons can be taken
// from it. That also ends a press whose release was missed.
gboolean GtkEvents::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  GtkBackend::Win* w = W(data);
  GtkBackend& b = *w->owner;
  SyncState(b, event->state, 0, true);
  b.NotePointerEvent(Floor(event->x_root), Floor(event->y_root));
  b.pointerFromEvents_ = true;
  // The peek leaves the message in the queue: while one cursor request for this window waits, a
  // burst of moves adds no more.
  Message queued;
  // The system asks for the cursor before each move, but not while the pointer is captured.
  if (b.capture_ == 0 && !b.queue_.Peek(queued, w->id, msg::SetCursor, msg::SetCursor, false)) {
    b.queue_.Post(
        Message{w->id, msg::SetCursor, w->id, 1 | int64_t{msg::MouseMove} << 16, nullptr});
  }
  b.queue_.Post(Message{w->id, msg::MouseMove, b.MouseKeyFlags(),
                        PackPoint(Floor(event->x), Floor(event->y)), nullptr});
  return TRUE;
}

gboolean GtkEvents::OnCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  GtkBackend& b = *W(data)->owner;
  // The pointer's place comes from the events: a leave keeps it outside our windows, and the
  // loop wakes to see the hover end.
  b.NotePointerEvent(Floor(event->x_root), Floor(event->y_root));
  b.pointerFromEvents_ = true;
  b.queue_.Post(Message{0, msg::Null, 0, 0, nullptr});
  return FALSE;
}

// Positive steps turn the wheel up. The clamp comes before the multiplication, so the delta fits
// its 16 bits. The point is in screen coordinates, where the button and move messages use the
// area's.
void GtkEvents::PostWheel(GtkBackend::Win* w, int steps, const GdkEventScroll& event) {
  steps = std::clamp(steps, -kMaxWheelSteps, kMaxWheelSteps);
  GtkBackend& b = *w->owner;
  SyncState(b, event.state, 0, false);
  b.queue_.Post(Message{w->id, msg::MouseWheel, PackWheel(steps * kWheelDelta, b.MouseKeyFlags()),
                        PackPoint(Floor(event.x_root), Floor(event.y_root)), nullptr});
}

// Sends one message per step, 1 for right and 0 for left, and none unless the window asked through
// SetScrollMessages.
void GtkEvents::PostSideways(GtkBackend::Win* w, int steps) {
  if (!w->scrollMessages) return;
  steps = std::clamp(steps, -kMaxSidewaysSteps, kMaxSidewaysSteps);
  for (int i = 0; i < std::abs(steps); ++i)
    w->owner->queue_.Post(Message{w->id, msg::HScroll, steps > 0 ? 1u : 0u, 0, nullptr});
}

// Wheels with notches come as a direction and give one step each. Smooth devices come as
// fractions, which are gathered in the window record until they fill a step.
gboolean GtkEvents::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  GtkBackend::Win* w = W(data);
  switch (event->direction) {
    case GDK_SCROLL_UP:
      PostWheel(w, 1, *event);
      break;
    case GDK_SCROLL_DOWN:
      PostWheel(w, -1, *event);
      break;
    case GDK_SCROLL_LEFT:
      PostSideways(w, -1);
      break;
    case GDK_SCROLL_RIGHT:
      PostSideways(w, 1);
      break;
    case GDK_SCROLL_SMOOTH: {
      // The fingers have left the pad: the fraction still gathered is dropped, so the next gesture
      // starts from zero.
      if (gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event))) {
        w->wheelRest = w->sidewaysRest = 0;
        break;
      }
      double dx = 0, dy = 0;
      gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
      // A delta that is no number, or an endless one, would spoil what was gathered for good.
      if (!std::isfinite(dx)) dx = 0;
      if (!std::isfinite(dy)) dy = 0;
      // One unit is one step; a turn of direction drops what was gathered the other way.
      const double up = -dy * kWheelDelta, right = dx * kWheelDelta;
      // The product is negative just when the new movement and the gathered rest point opposite
      // ways.
      if (up * w->wheelRest < 0) w->wheelRest = 0;
      if (right * w->sidewaysRest < 0) w->sidewaysRest = 0;
      w->wheelRest = std::clamp(w->wheelRest + up, -1e6, 1e6);
      w->sidewaysRest = std::clamp(w->sidewaysRest + right, -1e6, 1e6);
      // The cast cuts toward zero, so the rest keeps its sign. Three events of dy -0.4 gather 0.4,
      // 0.8 and 1.2 steps: the third posts one step up and leaves 0.2. The limits above keep the
      // cast within an int.
      const int steps = static_cast<int>(w->wheelRest / kWheelDelta);
      if (steps != 0) {
        // All whole steps are taken off, even those PostWheel cuts away, so an excess is not
        // played out by later events.
        w->wheelRest -= steps * kWheelDelta;
        PostWheel(w, steps, *event);
      }
      const int sideways = static_cast<int>(w->sidewaysRest / kWheelDelta);
      if (sideways != 0) {
        w->sidewaysRest -= sideways * kWheelDelta;
        PostSideways(w, sideways);
      }
      break;
    }
    default:
      break;
  }
  return TRUE;
}

// Each event posts the full set of live fingers: the one that changed as Down, Move or Up, the
// others as Move. With two fingers down, lifting the second posts two contacts, and the next
// message holds one. The finger GTK marks for pointer emulation is posted as a left-button mouse
// as well, since returning TRUE ends GTK's own handling.
gboolean GtkEvents::OnTouch(GtkWidget*, GdkEventTouch* event, gpointer data) {
  GtkBackend::Win* w = W(data);
  if (!w->acceptsTouch) return FALSE;  // the fingers stay the pointer GTK makes of them
  GtkBackend& b = *w->owner;
  const bool begin = event->type == GDK_TOUCH_BEGIN;
  const bool end = event->type == GDK_TOUCH_END || event->type == GDK_TOUCH_CANCEL;
  auto& live = w->touches;
  auto it = std::find_if(live.begin(), live.end(), [&](const GtkBackend::Win::Touch& t) {
    return t.sequence == event->sequence;
  });
  if (it == live.end()) {
    // A sequence that began before the window took touches, or one finger too many.
    if (!begin || live.size() >= kMaxTouches) return TRUE;
    // Identifiers skip 0 when the counter wraps round.
    if (++w->lastTouchId == 0) ++w->lastTouchId;
    live.push_back({event->sequence, w->lastTouchId, 0, 0, event->emulating_pointer != 0});
    // push_back may move the elements, which makes the earlier iterator invalid.
    it = live.end() - 1;
  }
  it->x = Hundredths(event->x_root);
  it->y = Hundredths(event->y_root);
  auto touches = std::make_shared<TouchContacts>();
  for (const GtkBackend::Win::Touch& t : live) {
    uint32_t kind = TouchContacts::Move;
    // Comparing addresses singles out the finger this event belongs to.
    if (&t == &*it) kind = begin ? TouchContacts::Down : end ? TouchContacts::Up : kind;
    if (t.primary) kind |= TouchContacts::Primary;
    touches->contacts.push_back({t.id, t.x, t.y, kind});
  }
  const size_t count = touches->contacts.size();
  b.queue_.Post(Message{w->id, msg::Touch, count, 0, std::move(touches)});
  if (it->primary) {
    SyncState(b, event->state, 0, false);
    uint32_t id = msg::MouseMove;
    if (begin || end) {
      id = begin ? msg::LButtonDown : msg::LButtonUp;
      // Set before the flags are asked for, as for a real button.
      b.SetKeyState(vk::LButton, begin);
    }
    b.queue_.Post(Message{w->id, id, b.MouseKeyFlags(), PackPoint(Floor(event->x), Floor(event->y)),
                          nullptr});
  }
  // Removed last: the finger had to appear in its own Up message, and its primary mark and place
  // were read above.
  if (end) live.erase(it);
  return TRUE;
}

// The destination is set with GTK_DEST_DEFAULT_ALL, so GTK asks for the data and finishes the
// drag; this only collects the paths. A drop without a single local file posts nothing.
void GtkEvents::OnDragData(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                           guint, gpointer window) {
  GtkBackend::Win* w = W(window);
  if (!w->acceptsDrops) return;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  auto files = std::make_shared<DroppedFiles>();
  // Only local files have a path; other addresses are left alone.
  for (gchar** uri = uris; *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      if (*path) files->paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  if (!files->paths.empty())
    w->owner->queue_.Post(Message{w->id, msg::DropFiles, 0, 0, std::move(files)});
}

// The order matters: the event mask is set before the area is realized, and the compression switch
// and the input method need the native windows that realizing creates. Realizing the area realizes
// the toplevel above it too. The key and focus handlers use w->im, which is set near the end, so
// no events may be dispatched before this returns.
void GtkEvents::Connect(GtkBackend::Win* w) {
  // Proximity for the tablet's tools, touch for the screen's fingers while the switch is on.
  gtk_widget_add_events(w->area,
                        GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                            GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK |
                            GDK_LEAVE_NOTIFY_MASK | GDK_PROXIMITY_IN_MASK | GDK_PROXIMITY_OUT_MASK |
                            (w->acceptsTouch ? GDK_TOUCH_MASK : 0));
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(OnKey), w);
  g_signal_connect(w->window, "key-release-event", G_CALLBACK(OnKey), w);
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(OnFocusIn), w);
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(OnFocusOut), w);
  g_signal_connect(w->window, "drag-data-received", G_CALLBACK(OnDragData), w);
  g_signal_connect(w->area, "button-press-event", G_CALLBACK(OnButton), w);
  g_signal_connect(w->area, "button-release-event", G_CALLBACK(OnButton), w);
  g_signal_connect(w->area, "motion-notify-event", G_CALLBACK(OnMotion), w);
  g_signal_connect(w->area, "enter-notify-event", G_CALLBACK(OnCrossing), w);
  g_signal_connect(w->area, "leave-notify-event", G_CALLBACK(OnCrossing), w);
  g_signal_connect(w->area, "grab-broken-event", G_CALLBACK(OnGrabBroken), w);
  g_signal_connect(w->area, "scroll-event", G_CALLBACK(OnScroll), w);
  g_signal_connect(w->area, "touch-event", G_CALLBACK(OnTouch), w);
  // Pointer events reach the area's own window, whose motion would otherwise be compressed:
  // every pen sample counts.
  gtk_widget_realize(w->area);
  if (GdkWindow* area = gtk_widget_get_window(w->area))
    gdk_window_set_event_compression(area, FALSE);
  w->im = gtk_im_multicontext_new();
  // The program draws no text being composed: the input method shows it in its own window.
  gtk_im_context_set_use_preedit(w->im, FALSE);
  gtk_im_context_set_client_window(w->im, gtk_widget_get_window(w->window));
  g_signal_connect(w->im, "commit", G_CALLBACK(OnCommit), w);
}

// Calling it again does nothing, as w->im is null by then. The handlers go before the reference is
// dropped, because another holder could keep the context alive and let it commit to a window
// record that is gone. The widgets' signals are not touched.
void GtkEvents::Disconnect(GtkBackend::Win* w) {
  if (!w->im) return;
  g_signal_handlers_disconnect_by_data(w->im, w);
  gtk_im_context_set_client_window(w->im, nullptr);
  g_object_unref(w->im);
  w->im = nullptr;
}

// GTK is told only when the setting changes. False means the window is unknown, not that drops are
// off.
bool GtkBackend::AcceptFileDrops(WindowId window, bool accept) {
  Win* w = Find(window);
  if (!w) return false;
  if (accept && !w->acceptsDrops) {
    gtk_drag_dest_set(w->window, GTK_DEST_DEFAULT_ALL, &kUriList, 1, GDK_ACTION_COPY);
  } else if (!accept && w->acceptsDrops) {
    gtk_drag_dest_unset(w->window);
  }
  w->acceptsDrops = accept;
  return true;
}

bool GtkBackend::SetScrollMessages(WindowId window, bool on) {
  Win* w = Find(window);
  if (!w) return false;
  w->scrollMessages = on;
  return true;
}

// False as well when there is no display or no seat to ask.
bool GtkBackend::TouchScreenPresent() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  return seat != nullptr && (gdk_seat_get_capabilities(seat) & GDK_SEAT_CAPABILITY_TOUCH) != 0;
}

// Answers with what the key gave at its last press, upper-cased: after a press of the ö key it
// returns Ö. A 0 means the key has not been pressed yet or gave no character, and the base class
// answers instead.
char16_t GtkBackend::CharacterForKey(uint32_t virtualKey) const {
  if (virtualKey < 256 && keyCharacters_[virtualKey] != 0) return keyCharacters_[virtualKey];
  return Backend::CharacterForKey(virtualKey);
}

}  // namespace plat
