/*
 * Turns stylus packets and touch contacts into pen strokes and multi-finger gestures. Raw input
 * enters through StylusDown, Packets and StylusUp, which update the pen sample and queue events;
 * DeliverEvent takes at most one event a call and passes it to the application or the window. A
 * first contact stays undecided, as touchPending_, until it moves, rests, lifts or is joined by
 * another. The queue, the contact lists and the gesture totals are shared under lock_, which
 * callers of the methods ending in Locked must already hold. A map at the end ties each window to
 * its handler.
 */
#include "framework/shell/CSyncEventHandlerRTS.h"

#include <cmath>
#include <map>
#include <memory>

#include "framework/shell/CAppBase.h"
#include "framework/shell/CAppWin.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "platform/Backend.h"

namespace {

constexpr float kSyncEventHandlerRTSTwoPi = 6.2831853f;
constexpr float kMinTilt = 0.237f;
// A single touch becomes a stroke once it rests this long or moves this far (squared).
constexpr uint32_t kRestMs = 80;
// Squared limits save a square root: 100 here is a distance of 10, and 2500 below is 50.
constexpr float kMoveSquared = 100.0f;
// A second finger further than this (squared) from the first begins a gesture.
constexpr float kGestureSquared = 2500.0f;
// Events nobody takes (the contact handlers are not the pen path) are kept only this far back;
// at one a tick a live queue never comes near.
constexpr int32_t kMaxQueued = 1024;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float Ratio(float value, float maximum) { return maximum != 0.0f ? value / maximum : 0.0f; }
float SquaredDistance(FPoint a, FPoint b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
// Brings an angle into 0..2π.
float WrapAngle(float a) {
  // The remainder keeps the sign of its operand, so -1 stays -1 and needs the full turn added,
  // giving about 5.283.
  a = std::fmod(a, kSyncEventHandlerRTSTwoPi);
  return a < 0.0f ? a + kSyncEventHandlerRTSTwoPi : a;
}

std::map<const CWindowBase*, std::unique_ptr<StylusAttachment>>& Attachments() {
  // A local static is built on first use, so the map exists whichever caller comes first.
  static std::map<const CWindowBase*, std::unique_ptr<StylusAttachment>> attachments;
  return attachments;
}

}  // namespace

FPoint CSyncEventHandlerRTS::ToScreen(float x, float y) const {
  IPoint origin;
  if (window_ != nullptr) window_->ClientToScreen(origin);
  return FPoint{static_cast<float>(origin.x) + x, static_cast<float>(origin.y) + y};
}

void CSyncEventHandlerRTS::UpdateSample(const StylusTablet& tablet, const StylusPacket& v,
                                        bool inverted, bool writePressure) {
  sample_.x = static_cast<float>(v.x) * xScale_;
  sample_.y = static_cast<float>(v.y) * yScale_;
  if (writePressure) {
    // A tablet without a pressure axis counts as pressed fully. With a maximum of 1024, a reading
    // of 512 gives 0.51, and 1004 or more is clamped to 1.
    const int32_t raw = tablet.pressure ? v.pressure : tablet.pressureMax;
    // Full pressure comes at 98 % of the maximum.
    sample_.pressure =
        tablet.pressureMax == 0
            ? 0.94f
            : Clamp01(static_cast<float>(raw) * 1.02f / static_cast<float>(tablet.pressureMax));
  }
  if (tablet.altitude && tablet.altitudeMax != 0) {
    float a = static_cast<float>(v.altitude) / static_cast<float>(tablet.altitudeMax);
    if (a > 1.0f) a = 1.0f;
    // An altitude of 0 or less gives no usable direction, so the azimuth keeps its last value.
    if (a <= 0.0f) {
      sample_.tilt = 1.0f;
    } else {
      sample_.azimuth =
          tablet.azimuth
              ? Clamp01(Ratio(static_cast<float>(v.azimuth), static_cast<float>(tablet.azimuthMax)))
              : 0.0f;
      // With a maximum of 900, an altitude of 450 gives 0.5, while 90 would give 0.1 and is raised
      // to 0.237.
      sample_.tilt = std::max(a, kMinTilt);
    }
  } else if (tablet.tilt && tablet.xTiltMax > 0.0f && tablet.yTiltMax > 0.0f) {
    // The low 16 bits hold a signed value: 0xFFF6 means -10, not 65526.
    const float tx = static_cast<float>(static_cast<int16_t>(v.xTilt & 0xFFFF)) / tablet.xTiltMax;
    const float ty = static_cast<float>(static_cast<int16_t>(v.yTilt & 0xFFFF)) / tablet.yTiltMax;
    // The tilt falls as the pen leans: 0.3 and 0.4 of the two maxima have length 0.5 and give 0.5.
    // At length 1 or beyond, t is not positive, the azimuth stays and the tilt takes the minimum.
    const float t = 1.0f - std::sqrt(tx * tx + ty * ty);
    if (t > 0.0f)
      sample_.azimuth = std::fmod(std::atan2(ty, tx) / kSyncEventHandlerRTSTwoPi + 0.25f, 1.0f);
    sample_.tilt = std::max(t, kMinTilt);
  } else {
    sample_.tilt = 1.0f;
  }
  sample_.tangentPressure =
      tablet.tangent && tablet.tangentMax != 0
          ? static_cast<float>(v.tangent) / static_cast<float>(tablet.tangentMax)
          : 1.0f;
  sample_.twist = tablet.twist && tablet.twistMax != 0
                      ? static_cast<float>(v.twist) / static_cast<float>(tablet.twistMax)
                      : 1.0f;
  eraser_ = inverted ? 1 : 0;
}

void CSyncEventHandlerRTS::SetContactLocked(const VCManipPoint& point) {
  // The list is kept in ascending id order, because ComputeGestureStep pairs current_ and
  // previous_ by index. Between contacts 3 and 7, a new 5 goes in at index 1.
  int32_t i = 0;
  while (i < current_.Count() && current_[i].id < point.id) ++i;
  if (i < current_.Count() && current_[i].id == point.id) {
    current_[i] = point;
  } else {
    (void)current_.InsertAt(i, point);  // a contact that cannot be held is dropped
  }
}

void CSyncEventHandlerRTS::RemoveContactLocked(uint32_t id) {
  for (int32_t i = 0; i < current_.Count(); ++i) {
    if (current_[i].id == id) {
      current_.RemoveAt(i);
      return;
    }
  }
}

void CSyncEventHandlerRTS::ResetLocked() {
  (void)current_.RemoveAll();  // always kStatusOk
  start_ = FPoint{};
  pending_ = StylusEvent{};
}

void CSyncEventHandlerRTS::QueueLocked(uint32_t type) {
  // Pen events go out blank, while gesture events take a copy of the totals in pending_. The test
  // relies on gesture types being numbered above PenUp.
  StylusEvent event = type <= stylusevent::PenUp ? StylusEvent{} : pending_;
  event.type = type;
  if (queue_.Count() >= kMaxQueued) queue_.RemoveAt(0);
  (void)queue_.Add(event);  // an event that cannot be held is dropped, as the oldest is
}

void CSyncEventHandlerRTS::StylusDown(uint32_t stylusId, bool inverted, const StylusTablet& tablet,
                                      const StylusPacket& packet) {
  // Contacts are counted even when the event is then ignored, because StylusUp counts down without
  // looking at busy_.
  const int32_t count = ++contactCount_;
  if (count == 1) {
    sample_.pressure = 0.0f;
    drawingContact_ = stylusId;
  }
  if (busy_ != 0 || (packet.status & 8) != 0) return;
  if (drawingContact_ == stylusId) UpdateSample(tablet, packet, inverted, true);
  const FPoint screen = ToScreen(static_cast<float>(packet.x), static_cast<float>(packet.y));
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Making both lists equal afterwards lets the next gesture step measure only movement made
    // since this contact arrived.
    SetContactLocked(VCManipPoint{screen.x, screen.y, stylusId});
    (void)previous_.Copy(current_);  // without memory the next move starts afresh
  }
  if (count == 1) {
    gestureActive_ = 0;
    multiTouch_ = 0;
    start_ = screen;
    // The first contact queues nothing yet; it starts the rest timer and waits to turn out as a
    // stroke or a gesture.
    if (enabled_ != 0 && touchPending_ == 0) {
      touchPending_ = 1;
      timer_.Start();
    }
    return;
  }
  if (PenValues().touch != 0 && penDown_ == 0 && multiTouch_ == 0 && count == 2 &&
      SquaredDistance(screen, start_) > kGestureSquared) {
    // The gesture is centred between the fingers: 100,100 and 200,100 are far enough apart (10000
    // squared) and give 150,100.
    start_ = FPoint{(start_.x + screen.x) * 0.5f, (start_.y + screen.y) * 0.5f};
    multiTouch_ = 1;
    std::lock_guard<std::mutex> guard(lock_);
    gestureCentre_ = start_;
    QueueLocked(stylusevent::GestureBegin);
  }
  touchPending_ = 0;  // a second contact never starts a pen stroke
}

void CSyncEventHandlerRTS::Packets(uint32_t stylusId, bool inverted, const StylusTablet& tablet,
                                   const StylusPacket* packets, uint32_t count) {
  if (busy_ != 0 || packets == nullptr || count == 0) return;
  const FPoint first = ToScreen(static_cast<float>(packets[0].x), static_cast<float>(packets[0].y));
  if (multiTouch_ != 0 && contactCount_ > 1 && PenValues().touch != 0) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      SetContactLocked(VCManipPoint{first.x, first.y, stylusId});
      ComputeGestureStep();
    }
    // QueueGesture locks lock_ itself, so the block above has to release it first; a std::mutex
    // must not be locked twice by one thread.
    QueueGesture(stylusevent::GestureChange);
  }
  // Position and pressure from the firmest packet, the rest from the latest.
  StylusPacket values = packets[count - 1];
  // Without pressure there is no firmest packet, so the first one's position is used and the other
  // values stay at their defaults.
  if (!tablet.pressure) {
    values = StylusPacket{};
    values.x = packets[0].x;
    values.y = packets[0].y;
  } else {
    uint32_t firmest = 0;
    for (uint32_t i = 1; i < count; ++i) {
      // The strict comparison keeps the earliest of equals: pressures 200, 500, 500 choose index
      // 1.
      if (packets[i].pressure > packets[firmest].pressure) firmest = i;
    }
    values.x = packets[firmest].x;
    values.y = packets[firmest].y;
    values.pressure = packets[firmest].pressure;
  }
  // With touch gestures off there is nothing to wait for, so the first packet starts the stroke;
  // otherwise the contact must have moved more than 10.
  if (enabled_ != 0 && touchPending_ != 0 && contactCount_ == 1 &&
      (SquaredDistance(first, start_) > kMoveSquared || PenValues().touch == 0)) {
    touchPending_ = 0;
    std::lock_guard<std::mutex> guard(lock_);
    QueueLocked(stylusevent::PenDown);
    drawingContact_ = stylusId;
  }
  // While several contacts are down, only the drawing one may move the pen sample.
  if (contactCount_ > 1 && drawingContact_ != stylusId) return;
  StylusTablet used = tablet;
  if (!tablet.pressure) used = StylusTablet{};  // no axis beyond the position is read
  // A hovering pen has no contact, so its position is updated but the pressure is left alone.
  UpdateSample(used, values, inverted, contactCount_ > 0);
}

void CSyncEventHandlerRTS::StylusUp(uint32_t stylusId) {
  if (contactCount_ == 1) {
    if (enabled_ != 0 && touchPending_ != 0) {
      touchPending_ = 0;
      std::lock_guard<std::mutex> guard(lock_);
      QueueLocked(stylusevent::PenDown);  // a touch that neither moved nor lasted makes a dab
    }
    contactCount_ = 0;
    std::lock_guard<std::mutex> guard(lock_);
    if (PenValues().touch != 0) {
      gestureCentre_ = start_;
      // The end is queued before ResetLocked so that it still carries the gesture's totals. It is
      // queued after a plain stroke as well, and DeliverGesture ignores it when no gesture is
      // active.
      QueueLocked(stylusevent::GestureEnd);
    }
    ResetLocked();
    multiTouch_ = 0;
    QueueLocked(stylusevent::PenUp);
    drawingContact_ = 0;
    return;
  }
  // The test keeps a lift without a matching contact from taking the count below zero.
  if (contactCount_ > 0) --contactCount_;
  std::lock_guard<std::mutex> guard(lock_);
  RemoveContactLocked(stylusId);
}

void CSyncEventHandlerRTS::OnTouch(const plat::TouchContacts& touches) {
  IPoint origin;
  if (window_ != nullptr) window_->ClientToScreen(origin);
  const StylusTablet touch;
  for (const plat::TouchContacts::Contact& c : touches.contacts) {
    // A NaN or an infinity has no whole number to round to.
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
    StylusPacket packet;
    // Contacts come in hundredths on the screen, but packets are relative to the window: 12345
    // becomes 123, and with the window at 100 gives 23. StylusDown and Packets add the origin back
    // through ToScreen.
    packet.x = RoundHalfAway(c.x / 100.0f) - origin.x;
    packet.y = RoundHalfAway(c.y / 100.0f) - origin.y;
    if (c.kind & plat::TouchContacts::Down) {
      StylusDown(c.id, false, touch, packet);
    } else if (c.kind & plat::TouchContacts::Up) {
      StylusUp(c.id);
    } else {
      Packets(c.id, false, touch, &packet, 1);
    }
  }
}

void CSyncEventHandlerRTS::ComputeGestureStep() {
  const int32_t n = current_.Count();
  // Contacts can be paired only when both lists have the same number of them, and one contact
  // alone has neither turn nor scale.
  if (n < 2 || n != previous_.Count()) return;
  FPoint c, p;
  for (int32_t i = 0; i < n; ++i) {
    c.x += current_[i].x, c.y += current_[i].y;
    p.x += previous_[i].x, p.y += previous_[i].y;
  }
  c.x /= static_cast<float>(n), c.y /= static_cast<float>(n);
  p.x /= static_cast<float>(n), p.y /= static_cast<float>(n);
  // Steps add up in pending_ until it is reset, so a queued event carries totals rather than the
  // latest step.
  pending_.dx += c.x - p.x;
  pending_.dy += c.y - p.y;
  int32_t counted = 0;
  float sumC = 0.0f, sumQ = 0.0f, turn = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float cx = current_[i].x - c.x, cy = current_[i].y - c.y;
    const float qx = previous_[i].x - p.x, qy = previous_[i].y - p.y;
    const float lc = std::sqrt(cx * cx + cy * cy), lq = std::sqrt(qx * qx + qy * qy);
    // A contact lying on the centre has no direction. Leaving it out also keeps sumQ above zero
    // whenever counted is.
    if (lc > 0.0f && lq > 0.0f) {
      ++counted;
      sumC += lc;
      sumQ += lq;
      turn += WrapAngle(std::atan2(cy, cx) - std::atan2(qy, qx));
    }
  }
  if (counted > 0) {
    // The bounds below are 0.8π and 1.2π, so mean turns between 144 and 216 degrees are dropped.
    float angle = WrapAngle(turn / static_cast<float>(counted));
    // Near a half turn the contacts' pairing is ambiguous: no rotation.
    if (angle > 2.5132742f && angle < 3.7699115f) angle = 0.0f;
    // Two fingers going from 100 to 120 apart move from 50 to 60 off the centre each, so the step
    // is 120 / 100 = 1.2.
    float step = sumC / sumQ;
    // A jump beyond these limits in a single step is taken as no scaling at all.
    if (step > 2.0f || step < 0.3f) step = 1.0f;
    pending_.rotation = WrapAngle(pending_.rotation + angle);
    pending_.scale *= step;
  }
  (void)previous_.Copy(current_);  // without memory the next move starts afresh
}

void CSyncEventHandlerRTS::QueueGesture(uint32_t type) {
  std::lock_guard<std::mutex> guard(lock_);
  // No movement is lost by skipping this change, since pending_ keeps the totals. After moves of 5
  // and 3 the queued event says 5, and the next one queued says at least the full 8.
  if (type == stylusevent::GestureChange && queue_.Count() > 0 &&
      queue_[queue_.Count() - 1].type == stylusevent::GestureChange) {
    return;  // changes coalesce
  }
  gestureCentre_ = start_;
  QueueLocked(type);
}

IPoint CSyncEventHandlerRTS::AnchorFor(FPoint centre) const {
  IPoint origin;
  if (window_ != nullptr) window_->ClientToScreen(origin);
  // The centre is kept in screen coordinates; this undoes ToScreen, so 150,80 with the window at
  // 100,50 gives 50,30.
  return IPoint{RoundHalfAway(centre.x) - origin.x, RoundHalfAway(centre.y) - origin.y};
}

void CSyncEventHandlerRTS::DeliverGesture(const StylusEvent& event) {
  if (PenValues().touch == 0 || window_ == nullptr) return;
  GestureRecord record;
  record.scale = event.scale;
  // Radians become turns in the opposite direction, brought into 0 to 1: a rotation of π/2 gives
  // -0.25 and then 0.75.
  float turns = std::fmod(event.rotation / -kSyncEventHandlerRTSTwoPi, 1.0f);
  if (turns < 0.0f) turns += 1.0f;
  record.rotation = turns;
  record.dx = event.dx;
  record.dy = event.dy;
  if (event.type == stylusevent::GestureBegin) {
    gestureActive_ = 1;
    anchor_ = AnchorFor(gestureCentre_);
    lastGesture_ = event;
    window_->OnGesture(anchor_, record, 0);
  } else if (event.type == stylusevent::GestureChange) {
    // A change whose begin was discarded or pushed out of the queue opens the gesture itself, with
    // a new anchor and phase 0 instead of 1.
    const uint32_t wasActive = gestureActive_;
    if (wasActive == 0) anchor_ = AnchorFor(gestureCentre_);
    lastGesture_ = event;
    window_->OnGesture(anchor_, record, wasActive != 0 ? 1 : 0);
    gestureActive_ = 1;
    // The lock is taken only after OnGesture returns, so the window may call methods that need it.
    // Changes queued meanwhile can go, because the next event includes their totals.
    std::lock_guard<std::mutex> guard(lock_);
    while (queue_.Count() > 0 && queue_[0].type == stylusevent::GestureChange) queue_.RemoveAt(0);
  } else if (event.type == stylusevent::GestureEnd && gestureActive_ != 0) {
    lastGesture_ = event;
    window_->OnGesture(anchor_, record, 2);
    gestureActive_ = 0;
  }
}

void CSyncEventHandlerRTS::DeliverEvent() {
  StylusEvent event;
  bool have = false;
  {
    // The event is copied out and the lock released before delivery, because OnPenUp and
    // DeliverGesture take lock_ again.
    std::lock_guard<std::mutex> guard(lock_);
    if (queue_.Count() > 0) {
      event = queue_[0];
      queue_.RemoveAt(0);
      have = true;
    }
  }
  if (have) {
    if (event.type == stylusevent::PenDown) {
      if (enabled_ != 0) {
        penDown_ = 1;
        if (auto* app = dynamic_cast<CAppWin*>(GetApp())) {
          (void)app->OnMessage(plat::Message{
              0, plat::msg::PenDown, 1, 0, {}});  // the pen-down message has no answer
        }
      }
    } else if (event.type == stylusevent::PenUp) {
      touchPending_ = 0;
      OnPenUp();
    } else {
      DeliverGesture(event);
    }
  }
  // A single touch that rests becomes a pen stroke.
  if (touchPending_ != 0 && enabled_ != 0 && timer_.ElapsedMilliseconds() > kRestMs) {
    touchPending_ = 0;
    // The flag is set before the queued PenDown is delivered, so a second finger arriving in
    // between cannot begin a gesture.
    penDown_ = 1;
    std::lock_guard<std::mutex> guard(lock_);
    pending_ = StylusEvent{};
    QueueLocked(stylusevent::PenDown);
  }
}

void CSyncEventHandlerRTS::OnPenUp() {
  if (contactCount_ > 0) {
    std::lock_guard<std::mutex> guard(lock_);
    // A touch still undecided has had neither event queued, so it gets both here and leaves a dab.
    if (touchPending_ != 0) {
      touchPending_ = 0;
      QueueLocked(stylusevent::PenDown);
      QueueLocked(stylusevent::PenUp);
    }
    if (PenValues().touch != 0) QueueLocked(stylusevent::GestureEnd);
    ResetLocked();
  }
  multiTouch_ = 0;
  penDown_ = 0;
}

void CSyncEventHandlerRTS::EndGesture() {
  if (gestureActive_ == 0) return;
  // The window gets its last gesture values once more, now with the closing phase.
  StylusEvent event = lastGesture_;
  event.type = stylusevent::GestureEnd;
  DeliverGesture(event);
  // DeliverGesture returns early when touch is off or there is no window, so the flag has to be
  // cleared here too.
  gestureActive_ = 0;
}

void CSyncEventHandlerRTS::DiscardPendingStrokes() {
  std::lock_guard<std::mutex> guard(lock_);
  // Removes, from the first opening event on, events of the kinds in [lo, hi] until as many
  // closing events as there were opening ones are gone.
  auto discard = [this](uint32_t open, uint32_t close, uint32_t lo, uint32_t hi) {
    // In a queue of PenUp, PenDown, GestureBegin, PenUp, the pen pass starts at index 1 and
    // removes the PenDown and the last PenUp. The leading PenUp stays, as it closes a stroke
    // already delivered, and so does the GestureBegin.
    int32_t opens = 0, first = -1;
    for (int32_t i = 0; i < queue_.Count(); ++i) {
      if (queue_[i].type != open) continue;
      if (first < 0) first = i;
      ++opens;
    }
    if (opens == 0) return;
    int32_t closes = 0;
    // The index stays put after a removal, since the next event moves into its place. If a stroke
    // has no closing event yet, the loop runs to the end of the queue.
    for (int32_t i = first; i < queue_.Count() && closes < opens;) {
      const uint32_t type = queue_[i].type;
      if (type < lo || type > hi) {
        ++i;
        continue;
      }
      if (type == close) ++closes;
      queue_.RemoveAt(i);
    }
  };
  discard(stylusevent::PenDown, stylusevent::PenUp, stylusevent::PenDown, stylusevent::PenUp);
  discard(stylusevent::GestureBegin, stylusevent::GestureEnd, stylusevent::GestureBegin,
          stylusevent::GestureEnd);
}

uint32_t CSyncEventHandlerRTS::IsPenDown() {
  if (busy_ != 0) return 0;
  plat::Backend* backend = plat::ActiveBackend();
  plat::Message m;
  // A mouse message of this range already waiting counts as the lift, so a caller that polls
  // without delivering events still sees the stroke end.
  if (backend != nullptr &&
      backend->PeekMessage(m, 0, plat::msg::LButtonUp, plat::msg::MouseLast, false)) {
    OnPenUp();
  }
  return penDown_;
}

void CSyncEventHandlerRTS::GetSample(PenState& out, uint32_t& eraser) const {
  out = sample_;
  eraser = eraser_;
}

gCArray<uint32_t> CSyncEventHandlerRTS::QueuedTypes() {
  std::lock_guard<std::mutex> guard(lock_);
  gCArray<uint32_t> types;
  for (const StylusEvent& e : queue_)
    (void)types.Add(e.type);  // a type that cannot be held is left out
  return types;
}

StylusAttachment* AttachStylusHandler(CWindowBase* window) {
  if (window == nullptr) return nullptr;
  // Indexing creates an empty slot for a new window, while a window attached before gets its
  // existing attachment back.
  auto& slot = Attachments()[window];
  if (!slot) {
    slot = std::make_unique<StylusAttachment>();
    slot->handler = new (std::nothrow) CSyncEventHandlerRTS(window);
    if (slot->handler == nullptr) {
      // The slot must not stay behind, or FindStylusAttachment would return an attachment without
      // a handler.
      Attachments().erase(window);
      return nullptr;
    }
  }
  return slot.get();
}

StylusAttachment* FindStylusAttachment(const CWindowBase* window) {
  const auto it = Attachments().find(window);
  return it != Attachments().end() ? it->second.get() : nullptr;
}

void DetachStylusHandler(CWindowBase* window) {
  const auto it = Attachments().find(window);
  if (it == Attachments().end()) return;
  // The handler is reached through the attachment, so it has to be deleted before the entry is
  // erased.
  delete it->second->handler;
  Attachments().erase(it);
}
