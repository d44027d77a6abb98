/*
 * Turns GDK's tablet events into packets and proximity messages for a queued pen device. The
 * constructor fills in the axis ranges and hooks five widget signals; each emission goes through
 * OnEmission to OnEvent, which drops repeats and other devices' events, numbers the tool through
 * CursorOf and injects the result into queued_. The PenDevice calls are passed on to that same
 * queued_, so what the hooks put in is what callers read out. The hooks hold a bare pointer to the
 * device and must not outlive it.
 */
#include "platform/gtk/GtkPen.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace plat {

namespace {

// Axis ranges the packets use: pressure and slider in 16 bits, angles in tenths of a degree.
constexpr int32_t kAxisMax = 65535;
// Units in a full turn, given as the resolution of all three angles. Altitude has the same
// resolution but spans only a quarter turn, hence its range of 0 to 900.
constexpr float kTenthsPerTurn = 3600.0f;

// The input source is asked first: an eraser source is an eraser whatever the tool reports. A
// missing tool or a type not listed counts as a pen.
uint32_t ToolType(GdkDeviceTool* tool, GdkInputSource source) {
  if (source == GDK_SOURCE_ERASER) return pentool::Eraser;
  switch (tool != nullptr ? gdk_device_tool_get_tool_type(tool) : GDK_DEVICE_TOOL_TYPE_PEN) {
    case GDK_DEVICE_TOOL_TYPE_ERASER:
      return pentool::Eraser;
    case GDK_DEVICE_TOOL_TYPE_BRUSH:
      return pentool::Brush;
    case GDK_DEVICE_TOOL_TYPE_PENCIL:
      return pentool::Pencil;
    case GDK_DEVICE_TOOL_TYPE_AIRBRUSH:
      return pentool::Airbrush;
    case GDK_DEVICE_TOOL_TYPE_MOUSE:
      return pentool::Mouse;
    case GDK_DEVICE_TOOL_TYPE_LENS:
      return pentool::Lens;
    default:
      return pentool::Pen;
  }
}

class GtkPenDevice final : public PenDevice {
 public:
  explicit GtkPenDevice(MessageQueue* queue) : queued_(queue) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GList* pens =
        seat != nullptr ? gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_TABLET_STYLUS) : nullptr;
    queued_.present = pens != nullptr;
    // Only the list is ours to free; the devices in it belong to GDK.
    g_list_free(pens);
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    // GDK may have no primary monitor to name; the first one stands in, as in PrimaryOrigin, so
    // that ranges and packets refer to the same screen.
    if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
    // Without a monitor the area stays one pixel, so the x and y ranges are never empty.
    GdkRectangle area{0, 0, 1, 1};
    if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
    PenAxes& axes = queued_.axes;
    axes.x = {0, std::max(area.width, 1), 0};
    axes.y = {0, std::max(area.height, 1), 0};
    axes.pressure = {0, kAxisMax, 0};
    axes.tangentPresent = true;
    axes.tangent = {0, kAxisMax, 0};
    axes.orientationPresent = true;
    axes.azimuth = {0, 3600, kTenthsPerTurn};
    axes.altitude = {0, 900, kTenthsPerTurn};
    axes.twist = {0, 3600, kTenthsPerTurn};
    for (const char* name : {"motion-notify-event", "button-press-event", "button-release-event",
                             "proximity-in-event", "proximity-out-event"}) {
      const guint id = g_signal_lookup(name, GTK_TYPE_WIDGET);
      // An emission hook sees the signal on every widget, so no window has to be connected by
      // itself. The id is kept because removal needs both signal and hook.
      hooks_[id] = g_signal_add_emission_hook(id, 0, &GtkPenDevice::OnEmission, this, nullptr);
    }
  }
  ~GtkPenDevice() override {
    // This runs before the members are destroyed, so no emission can reach a half-destroyed
    // device.
    for (const auto& [id, hook] : hooks_) g_signal_remove_emission_hook(id, hook);
  }

  bool Present() const override { return queued_.Present(); }
  bool Axes(PenAxes& out) const override { return queued_.Axes(out); }
  bool CursorInfo(uint32_t cursor, PenCursorInfo& out) const override {
    return queued_.CursorInfo(cursor, out);
  }
  uint64_t OpenContext(WindowId window) override { return queued_.OpenContext(window); }
  void CloseContext(uint64_t context) override { queued_.CloseContext(context); }
  bool Enable(uint64_t context, bool enable) override { return queued_.Enable(context, enable); }
  bool Overlap(uint64_t context) override { return queued_.Overlap(context); }
  bool SetQueueSize(uint64_t context, uint32_t size) override {
    return queued_.SetQueueSize(context, size);
  }
  bool ReadPacket(uint64_t context, uint32_t serial, PenPacket& out) override {
    return queued_.ReadPacket(context, serial, out);
  }
  uint32_t DropPackets(uint64_t context, uint32_t count) override {
    return queued_.DropPackets(context, count);
  }

 private:
  static gboolean OnEmission(GSignalInvocationHint*, guint count, const GValue* params,
                             gpointer self) {
    // The first parameter is the widget that emits the signal, the second the event.
    if (count >= 2 && G_VALUE_HOLDS_BOXED(&params[1])) {
      static_cast<GtkPenDevice*>(self)->OnEvent(
          static_cast<GdkEvent*>(g_value_get_boxed(&params[1])));
    }
    return TRUE;  // stay installed
  }

  // The cursor number of a tool, given when it is first seen.
  uint32_t CursorOf(GdkDeviceTool* tool, GdkInputSource source) {
    // Tools are told apart by serial and type together, so two ends of a pen that share a serial
    // still get a cursor each. Events without a tool share serial 0.
    const uint64_t serial = tool != nullptr ? gdk_device_tool_get_serial(tool) : 0;
    const uint32_t type = ToolType(tool, source);
    const auto key = std::make_pair(serial, type);
    auto it = cursorOf_.find(key);
    if (it != cursorOf_.end()) return it->second;
    // Entries are never removed, so the size gives a fresh number: the first tool is 1, the second
    // 2.
    const uint32_t cursor = static_cast<uint32_t>(cursorOf_.size()) + 1;
    cursorOf_[key] = cursor;
    PenCursorInfo info;
    info.type = type;
    // Folds the 64-bit serial into 32 bits so that both halves count: 0x0000000100000002 gives 3.
    info.physicalId = static_cast<uint32_t>(serial ^ (serial >> 32));
    info.hardwareId = tool != nullptr ? gdk_device_tool_get_hardware_id(tool) : 0;
    info.pressureButton = 0;  // the tip
    queued_.cursors[cursor] = info;
    return cursor;
  }

  // What tells one event from another. An event that propagates reaches the hook once per
  // widget, but a freed event's memory soon holds the next one: the address alone would drop
  // most samples of a pen moving steadily.
  struct Stamp {
    const GdkEvent* event = nullptr;
    GdkEventType type = GDK_NOTHING;
    guint32 time = 0;
    // Pressure stays at -1 for an event without that axis, which keeps it distinct from a reported
    // pressure of 0.
    double x = 0, y = 0, pressure = -1;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(GdkEvent* event) {
    Stamp s{event, gdk_event_get_event_type(event), gdk_event_get_time(event)};
    gdk_event_get_root_coords(event, &s.x, &s.y);
    gdk_event_get_axis(event, GDK_AXIS_PRESSURE, &s.pressure);
    return s;
  }

  // Packets count from the primary monitor's corner, the screen the tablet manager maps its
  // tablet coordinates onto.
  static void PrimaryOrigin(int& x, int& y) {
    // Asked again for each packet, so a primary monitor that has moved is followed. Without a
    // monitor the origin is 0, 0.
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
    x = area.x;
    y = area.y;
  }

  void OnEvent(GdkEvent* event) {
    if (event == nullptr) return;
    const Stamp stamp = StampOf(event);
    if (stamp == last_) return;
    // Stored before the device is examined, so repeats of events that are then ignored are dropped
    // early as well.
    last_ = stamp;
    GdkDevice* device = gdk_event_get_source_device(event);
    if (device == nullptr) return;
    const GdkInputSource source = gdk_device_get_source(device);
    if (source != GDK_SOURCE_PEN && source != GDK_SOURCE_ERASER && source != GDK_SOURCE_CURSOR) {
      return;
    }
    const uint32_t cursor = CursorOf(gdk_event_get_device_tool(event), source);
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_PROXIMITY_IN || type == GDK_PROXIMITY_OUT) {
      // Proximity needs only the cursor, so it leaves before the position is read and makes no
      // packet.
      queued_.InjectProximity(type == GDK_PROXIMITY_IN, cursor);
      return;
    }
    double x = 0, y = 0;
    if (!gdk_event_get_root_coords(event, &x, &y)) return;
    GdkModifierType state = static_cast<GdkModifierType>(0);
    gdk_event_get_state(event, &state);
    // GDK's state is the one just before the event, so the button that changes is corrected below:
    // pressing button 3 with none held starts at 0 and ends at 4, and its release starts at 4 and
    // ends at 0.
    uint32_t buttons = (state & GDK_BUTTON1_MASK ? 1u : 0u) | (state & GDK_BUTTON2_MASK ? 2u : 0u) |
                       (state & GDK_BUTTON3_MASK ? 4u : 0u);
    guint button = 0;
    if (gdk_event_get_button(event, &button) && button >= 1 && button <= 3) {
      const uint32_t bit = 1u << (button - 1);
      buttons = type == GDK_BUTTON_PRESS ? buttons | bit : buttons & ~bit;
    }
    int originX = 0, originY = 0;
    PrimaryOrigin(originX, originY);
    PenPacket p;
    p.cursor = cursor;
    p.buttons = buttons;
    // The clamp keeps the rounded value within 32 bits. With the primary monitor starting at 1920,
    // a root x of 2000.4 becomes 80; points to its left come out negative.
    p.x = static_cast<int32_t>(std::lround(std::clamp(x, -1e7, 1e7))) - originX;
    p.y = static_cast<int32_t>(std::lround(std::clamp(y, -1e7, 1e7))) - originY;
    // CursorOf has already filled this entry, so the lookup does not add an empty one.
    if (source == GDK_SOURCE_ERASER || queued_.cursors[cursor].type == pentool::Eraser) {
      p.status |= kPenStatusInvert;
    }
    double v = 0;
    // A clamp lets NaN through, hence the finite check here and on the axes below. A pressure of
    // 0.5 becomes 32768.
    if (gdk_event_get_axis(event, GDK_AXIS_PRESSURE, &v) && std::isfinite(v)) {
      p.normalPressure = static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * kAxisMax));
    } else if (buttons & 1u) {
      p.normalPressure = kAxisMax;  // a tool without pressure presses fully
    }
    double tx = 0, ty = 0;
    const bool tilt = gdk_event_get_axis(event, GDK_AXIS_XTILT, &tx) &&
                      gdk_event_get_axis(event, GDK_AXIS_YTILT, &ty) && std::isfinite(tx) &&
                      std::isfinite(ty);
    const double lean = tilt ? std::min(1.0, std::hypot(tx, ty)) : 0.0;
    // Upright is 900 and flat is 0: tilts of 0.3 and 0.4 lean by 0.5 and give 450. The lean is
    // capped at 1 because both tilts together can exceed it.
    p.altitude = static_cast<int32_t>(std::lround(900.0 * (1.0 - lean)));
    if (lean > 0.0) {
      // The quarter turn puts zero at the top of the screen, and y grows downwards, so angles run
      // clockwise: a tilt to the right (1, 0) gives 900, one downwards (0, 1) gives 1800. Taking
      // off the floor brings negatives into range: up and left is -0.125, then 0.875, thus 3150.
      double turns = std::atan2(ty, tx) / (2.0 * M_PI) + 0.25;
      turns -= std::floor(turns);
      // Rounding can reach 3600, a full turn, which the remainder takes back to 0.
      p.azimuth = static_cast<int32_t>(std::lround(turns * 3600.0)) % 3600;
    }
    if (gdk_event_get_axis(event, GDK_AXIS_ROTATION, &v) && std::isfinite(v)) {
      p.twist = static_cast<int32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 3600.0)) % 3600;
    }
    if (gdk_event_get_axis(event, GDK_AXIS_SLIDER, &v) && std::isfinite(v)) {
      p.tangentPressure = static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * kAxisMax));
    }
    queued_.Inject(p);
  }

  QueuedPenDevice queued_;
  std::map<guint, gulong> hooks_;
  // From tool serial and pentool type to the cursor number, which is also the key into
  // queued_.cursors.
  std::map<std::pair<uint64_t, uint32_t>, uint32_t> cursorOf_;
  Stamp last_;
};

}  // namespace

std::unique_ptr<PenDevice> CreateGtkPenDevice(MessageQueue* queue) {
  return std::make_unique<GtkPenDevice>(queue);
}

}  // namespace plat
