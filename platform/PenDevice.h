#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Message.h"
#include "platform/MessageQueue.h"

namespace plat {

namespace msg {
// Tablet messages: a packet's w is its serial and l its context; proximity's w is the context
// and l PackProximity's; information and cursor changes carry the context.
constexpr uint32_t TabletPacket = 0x7FF0;
constexpr uint32_t TabletProximity = 0x7FF5;
constexpr uint32_t TabletInfoChange = 0x7FF6;
constexpr uint32_t TabletCursorChange = 0x7FF7;
// Touch contacts of a window; payload: TouchContacts.
constexpr uint32_t Touch = 0x240;
}  // namespace msg

// A proximity message's l: the low word is non-zero when the tool enters, the high 32 bits are
// the cursor of the tool that entered or left.
inline int64_t PackProximity(bool entering, uint32_t cursor) {
  return static_cast<int64_t>((static_cast<uint64_t>(cursor) << 32) | (entering ? 1u : 0u));
}
inline bool ProximityEntering(int64_t l) { return (static_cast<uint64_t>(l) & 0xFFFF) != 0; }
inline uint32_t ProximityCursor(int64_t l) {
  return static_cast<uint32_t>(static_cast<uint64_t>(l) >> 32);
}

// One touch message: every contact on the window, positions in hundredths of a screen pixel.
// A contact's kind is one of down, move and up, with the primary flag on the contact that also
// drives the pointer (the first finger down).
struct TouchContacts : Payload {
  enum Kind : uint32_t { Down = 1, Move = 2, Up = 4, Primary = 0x10 };
  struct Contact {
    uint32_t id = 0;
    float x = 0.0f, y = 0.0f;
    uint32_t kind = Move;
  };
  std::vector<Contact> contacts;
};

// Tool type numbers a cursor reports. The low bits tell the kind; masked with 0xF06 an airbrush
// gives 0x902, which the wheel rule looks for.
namespace pentool {
constexpr uint32_t Pen = 0x802;
constexpr uint32_t Pencil = 0x812;
constexpr uint32_t Brush = 0x822;
constexpr uint32_t Eraser = 0x80A;
constexpr uint32_t Airbrush = 0x902;
constexpr uint32_t Lens = 0x004;
constexpr uint32_t Mouse = 0x006;
}  // namespace pentool

// One pen packet, all values absolute. Status bit 4 is the eraser end.
struct PenPacket {
  uint32_t status = 0;
  uint32_t cursor = 0;
  uint32_t buttons = 0;
  int32_t x = 0, y = 0;
  uint32_t normalPressure = 0;
  uint32_t tangentPressure = 0;
  int32_t azimuth = 0, altitude = 0, twist = 0;
};
constexpr uint32_t kPenStatusInvert = 0x10;

struct PenAxis {
  int32_t minimum = 0;
  int32_t maximum = 0;
  // Units per turn for the orientation axes; 0 when the axis is missing.
  float resolution = 0.0f;
};

// What the device reports of itself; a missing axis has `present` false.
struct PenAxes {
  PenAxis x, y, pressure;
  bool tangentPresent = false;
  PenAxis tangent;
  bool orientationPresent = false;
  PenAxis azimuth, altitude, twist;
};

// A physical tool, known once it has come into proximity.
struct PenCursorInfo {
  uint32_t type = 0;        // a pentool number; 0 unknown
  uint32_t physicalId = 0;  // serial of the tool
  uint64_t hardwareId = 0;
  uint8_t pressureButton = 0;  // 0xFF when none
  uint8_t buttonMap[32] = {};
  uint32_t buttonMapSize = 0;
  uint32_t pressMarkRelease = 0, pressMark = 0;
};

// The tablet as the tablet manager sees it: a context per window, packets read by serial.
// Contexts are non-zero numbers; every call with an unknown context fails quietly.
class PenDevice {
 public:
  virtual ~PenDevice() = default;
  virtual bool Present() const = 0;
  virtual bool Axes(PenAxes& out) const = 0;
  virtual bool CursorInfo(uint32_t cursor, PenCursorInfo& out) const = 0;
  // 0 when the context cannot be opened.
  virtual uint64_t OpenContext(WindowId window) = 0;
  virtual void CloseContext(uint64_t context) = 0;
  virtual bool Enable(uint64_t context, bool enable) = 0;
  virtual bool Overlap(uint64_t context) = 0;
  virtual bool SetQueueSize(uint64_t context, uint32_t size) = 0;
  // The packet of a serial still queued; the packets before it are dropped.
  virtual bool ReadPacket(uint64_t context, uint32_t serial, PenPacket& out) = 0;
  // Drops up to `count` queued packets; answers how many went.
  virtual uint32_t DropPackets(uint64_t context, uint32_t count) = 0;
};

// The pen device the program runs with; null without a tablet.
PenDevice* ActivePenDevice();
void SetActivePenDevice(PenDevice* device);

class Backend;
// The pen device of a backend: GDK's tablet tools for GTK, none for the headless backend.
std::unique_ptr<PenDevice> CreatePenDevice(Backend& backend);

// A tablet whose packets are handed in by whoever reads the hardware (the GTK events, or a test):
// they wait in a queue of the context's size and a packet message is posted for each.
class QueuedPenDevice final : public PenDevice {
 public:
  explicit QueuedPenDevice(MessageQueue* queue) : queue_(queue) {}

  bool Present() const override { return present; }
  bool Axes(PenAxes& out) const override;
  bool CursorInfo(uint32_t cursor, PenCursorInfo& out) const override;
  uint64_t OpenContext(WindowId window) override;
  void CloseContext(uint64_t context) override;
  bool Enable(uint64_t context, bool enable) override;
  bool Overlap(uint64_t context) override;
  bool SetQueueSize(uint64_t context, uint32_t size) override;
  bool ReadPacket(uint64_t context, uint32_t serial, PenPacket& out) override;
  uint32_t DropPackets(uint64_t context, uint32_t count) override;

  // Queues a packet and posts its message; answers the serial (0 without an open context).
  uint32_t Inject(const PenPacket& packet);
  // Posts a proximity message for the tool of a cursor.
  void InjectProximity(bool entering, uint32_t cursor);

  bool present = true;
  PenAxes axes;
  std::map<uint32_t, PenCursorInfo> cursors;
  bool failOpen = false;
  uint64_t Context() const { return context_; }
  bool Enabled() const { return enabled_; }
  uint32_t QueueSize() const { return queueSize_; }
  uint32_t Queued() const;

 private:
  mutable std::mutex mutex_;
  MessageQueue* queue_;
  WindowId window_ = 0;
  uint64_t context_ = 0;
  uint64_t nextContext_ = 1;
  bool enabled_ = false;
  uint32_t queueSize_ = 8;
  uint32_t serial_ = 0;
  std::deque<std::pair<uint32_t, PenPacket>> packets_;
};

}  // namespace plat
