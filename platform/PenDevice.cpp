/*
 * Holds the active pen device, creates one through the backend's services, and implements the
 * tablet whose packets are injected. Inject stores a packet under a fresh serial and posts a
 * message with that serial and the context; passing both to ReadPacket fetches the packet. One
 * context is open at a time, and the calls that take a context number compare it with the current
 * one before they act.
 */
#include "platform/PenDevice.h"

#include "platform/BackendServices.h"

namespace plat {

namespace {
PenDevice* gPenDevice = nullptr;
}

PenDevice* ActivePenDevice() { return gPenDevice; }
// Only the pointer is kept, without ownership, so another device or null must be set before the
// current one is destroyed.
void SetActivePenDevice(PenDevice* device) { gPenDevice = device; }

std::unique_ptr<PenDevice> CreatePenDevice(Backend& backend) {
  BackendServices* services = ServicesFor(backend.Kind());
  return services != nullptr ? services->CreatePenDevice(backend) : nullptr;
}

bool QueuedPenDevice::Axes(PenAxes& out) const {
  if (!present) return false;
  out = axes;
  return true;
}

bool QueuedPenDevice::CursorInfo(uint32_t cursor, PenCursorInfo& out) const {
  const auto it = cursors.find(cursor);
  if (!present || it == cursors.end()) return false;
  out = it->second;
  return true;
}

uint64_t QueuedPenDevice::OpenContext(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!present || failOpen) return 0;
  window_ = window;
  // Opening again replaces the previous context. Numbers count up from 1, so the replaced
  // context's number no longer matches and calls still using it are refused.
  context_ = nextContext_++;
  enabled_ = true;
  packets_.clear();
  return context_;
}

void QueuedPenDevice::CloseContext(uint64_t context) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (context == 0 || context != context_) return;
  context_ = 0;
  enabled_ = false;
  packets_.clear();
}

bool QueuedPenDevice::Enable(uint64_t context, bool enable) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (context == 0 || context != context_) return false;
  enabled_ = enable;
  return true;
}

bool QueuedPenDevice::Overlap(uint64_t context) {
  std::lock_guard<std::mutex> lock(mutex_);
  return context != 0 && context == context_;
}

bool QueuedPenDevice::SetQueueSize(uint64_t context, uint32_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (context == 0 || context != context_ || size == 0) return false;
  // Shrinking discards the oldest packets: with 8 waiting, a size of 3 keeps the newest 3.
  queueSize_ = size;
  while (packets_.size() > queueSize_) packets_.pop_front();
  return true;
}

bool QueuedPenDevice::ReadPacket(uint64_t context, uint32_t serial, PenPacket& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (context == 0 || context != context_) return false;
  // With serials 5, 6 and 7 waiting, asking for 6 drops 5 and leaves 7; asking for a serial that
  // is not queued empties the queue.
  while (!packets_.empty()) {
    const auto [s, packet] = packets_.front();
    packets_.pop_front();
    if (s == serial) {
      out = packet;
      return true;
    }
  }
  return false;
}

uint32_t QueuedPenDevice::DropPackets(uint64_t context, uint32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (context == 0 || context != context_) return 0;
  uint32_t dropped = 0;
  while (dropped < count && !packets_.empty()) {
    packets_.pop_front();
    ++dropped;
  }
  return dropped;
}

uint32_t QueuedPenDevice::Inject(const PenPacket& packet) {
  uint32_t serial = 0;
  uint64_t context = 0;
  WindowId window = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == 0 || !enabled_) return 0;
    serial = ++serial_;
    // When the counter wraps round, 0 is skipped, because 0 is the answer for a packet that was
    // not queued.
    if (serial == 0) serial = ++serial_;
    packets_.emplace_back(serial, packet);
    // A full queue loses its oldest packet, as a driver's ring does.
    while (packets_.size() > queueSize_) packets_.pop_front();
    context = context_;
    window = window_;
  }
  // Posted after the lock is released, since Post runs the waker on this thread and a waker that
  // calls into this device would deadlock.
  if (queue_ != nullptr) {
    queue_->Post(Message{window, msg::TabletPacket, serial, static_cast<int64_t>(context), {}});
  }
  return serial;
}

void QueuedPenDevice::InjectProximity(bool entering, uint32_t cursor) {
  uint64_t context = 0;
  WindowId window = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    context = context_;
    window = window_;
  }
  // Proximity needs an open context but not an enabled one, unlike packets.
  if (queue_ != nullptr && context != 0) {
    queue_->Post(
        Message{window, msg::TabletProximity, context, PackProximity(entering, cursor), {}});
  }
}

uint32_t QueuedPenDevice::Queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<uint32_t>(packets_.size());
}

}  // namespace plat
