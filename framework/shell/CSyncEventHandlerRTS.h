#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/PenState.h"
#include "platform/PenDevice.h"

class CWindowBase;

// A queued stylus event. Pen events carry scale 1.0 and zeros; rotation is in radians.
struct StylusEvent {
  float scale = 1.0f;
  float rotation = 0.0f;
  float dx = 0.0f;
  float dy = 0.0f;
  uint32_t type = 0;
};
namespace stylusevent {
constexpr uint32_t PenDown = 0;
constexpr uint32_t PenUp = 1;
constexpr uint32_t GestureBegin = 2;
constexpr uint32_t GestureChange = 3;
constexpr uint32_t GestureEnd = 4;
}  // namespace stylusevent

// What the tablet under a contact reports, and the maxima of its axes. A touch screen reports
// no axis beyond the position.
struct StylusTablet {
  bool pressure = false, altitude = false, azimuth = false, tangent = false, twist = false;
  bool tilt = false;  // both x and y tilt
  int32_t pressureMax = 1024, altitudeMax = 90, azimuthMax = 360;
  int32_t tangentMax = 1024, twistMax = 360;
  float xTiltMax = 256.0f, yTiltMax = 256.0f;
};

// One packet of a contact: x and y in client pixels, the axes the tablet has, and the status
// (bit 3: a packet the contact logic ignores on its way down).
struct StylusPacket {
  int32_t x = 0, y = 0;
  int32_t pressure = 0, altitude = 0, azimuth = 0, tangent = 0, twist = 0;
  int32_t xTilt = 0, yTilt = 0;
  uint32_t status = 0;
};

// The contact handler of one window: keeps the drawing contact's sample, tracks every contact,
// tells a pen stroke from a two-finger gesture and queues small events that the main thread
// takes one per tick. Contact callbacks may come from another thread; the tables and the queue
// are guarded by the lock.
class CSyncEventHandlerRTS {
 public:
  struct VCManipPoint {
    float x = 0.0f, y = 0.0f;  // screen pixels
    uint32_t id = 0;
  };

  explicit CSyncEventHandlerRTS(CWindowBase* window) : window_(window) {}
  CSyncEventHandlerRTS(const CSyncEventHandlerRTS&) = delete;
  CSyncEventHandlerRTS& operator=(const CSyncEventHandlerRTS&) = delete;

  // Contact callbacks. `inverted` is the eraser end.
  void StylusDown(uint32_t stylusId, bool inverted, const StylusTablet& tablet,
                  const StylusPacket& packet);
  void Packets(uint32_t stylusId, bool inverted, const StylusTablet& tablet,
               const StylusPacket* packets, uint32_t count);
  void StylusUp(uint32_t stylusId);
  // A window's touch message: each contact becomes the callbacks above, as a tablet reporting
  // positions only.
  void OnTouch(const plat::TouchContacts& touches);

  // Main thread, once per tick.
  void DeliverEvent();
  // Main thread, after mouse buttons were handled: the mouse messages already drew the queued
  // strokes and gestures.
  void DiscardPendingStrokes();
  // Main thread, on a left button release.
  void EndGesture();
  void OnPenUp();
  // Answers the pen-down flag; a queued mouse release ends the pen first.
  uint32_t IsPenDown();

  void GetSample(PenState& out, uint32_t& eraser) const;
  void SetEnabled(uint32_t flag) { enabled_ = flag; }
  uint32_t IsEnabled() const { return enabled_; }
  void SetBusy(uint32_t flag) { busy_ = flag; }
  void SetScale(float x, float y) { xScale_ = x, yScale_ = y; }
  CWindowBase* GetWindow() const { return window_; }
  uint32_t IsTouchPending() const { return touchPending_; }
  uint32_t IsGestureActive() const { return gestureActive_; }
  int32_t ContactCount() const { return contactCount_; }
  // A contact is down or its stroke has not been ended yet.
  bool HasActiveContact() const { return contactCount_ > 0 || penDown_ != 0; }
  // Test access: the queued event types, oldest first.
  gCArray<uint32_t> QueuedTypes();

 private:
  // Screen point of a client position of the window.
  FPoint ToScreen(float x, float y) const;
  void UpdateSample(const StylusTablet& tablet, const StylusPacket& values, bool inverted,
                    bool writePressure);
  void QueueLocked(uint32_t type);
  void QueueGesture(uint32_t type);
  void ComputeGestureStep();
  void SetContactLocked(const VCManipPoint& point);
  void RemoveContactLocked(uint32_t id);
  void ResetLocked();
  void DeliverGesture(const StylusEvent& event);
  IPoint AnchorFor(FPoint centre) const;

  PenState sample_{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0.0f, 1.0f};
  std::atomic<uint32_t> eraser_{0};
  CWindowBase* window_;
  std::atomic<uint32_t> enabled_{0};
  std::atomic<uint32_t> busy_{0};
  float xScale_ = 1.0f, yScale_ = 1.0f;
  std::atomic<int32_t> contactCount_{0};
  std::atomic<uint32_t> penDown_{0};
  std::mutex lock_;
  gCArray<VCManipPoint> current_;  // sorted by id
  gCArray<VCManipPoint> previous_;
  FPoint start_;
  StylusEvent pending_;
  StylusEvent lastGesture_;
  FPoint gestureCentre_;
  std::atomic<uint32_t> touchPending_{0};
  std::atomic<uint32_t> multiTouch_{0};
  CTimer timer_;
  gCArray<StylusEvent> queue_;
  uint32_t gestureActive_ = 0;
  IPoint anchor_;
  uint64_t drawingContact_ = 0;
};

// A window's stylus attachment: the window owns it and the tablet manager uses the main
// window's. Null when the window has none.
struct StylusAttachment {
  CSyncEventHandlerRTS* handler = nullptr;
};
StylusAttachment* AttachStylusHandler(CWindowBase* window);
StylusAttachment* FindStylusAttachment(const CWindowBase* window);
void DetachStylusHandler(CWindowBase* window);
