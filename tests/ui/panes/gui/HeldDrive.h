#pragma once
// A press held at the X server while the pointer goes along a path, driven from the
// application's ticks (the held-press loops run on them). The moves wait until the program has
// taken the press and its first passes have run where it went down; each later move waits
// until the program has seen the one before (its motion event had come by the start of a tick
// before, whose loop step ran after it), and the release until it has seen the last. On a loaded
// machine a count of ticks stood for nothing the program had seen. A move never seen is followed by
// the next after a while, so a case fails on what it checks instead of hanging.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/PointRect.h"
#include "framework/shell/CApp.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Backend.h"
#include "platform/Clock.h"

class HeldDrive {
 public:
  // Presses at `from`; the moves go to `from` plus each offset in turn.
  void Press(XTestInput* x, IPoint from, std::vector<IPoint> offsets) {
    from_ = from;
    offsets_ = std::move(offsets);
    next_ = 0;
    heldTicks_ = 0;
    seenTicks_ = 0;
    released_ = false;
    x_ = x;
    x->Button(1, true);
  }
  // From the application's tick, before the tick's own work.
  void OnTick(CAppBase& app) {
    if (x_ == nullptr || app.IsPrimaryDown() == 0) return;
    // The press's first passes run where it went down (a button ticks once before it tells
    // anyone of the press).
    if (++heldTicks_ < kStillTicks) return;
    const uint64_t now = plat::MicroClock();
    // Seen at the start of a tick before this one: that tick's step ran after the event came.
    // Seen only now, it may have come in the loop's own check after the last step.
    seenTicks_ = next_ > 0 && Seen(offsets_[next_ - 1]) ? seenTicks_ + 1 : 0;
    if (next_ > 0 && seenTicks_ < 2 && now - movedAt_ < kPatienceUs) return;
    if (next_ == offsets_.size()) {
      x_->Button(1, false);
      x_ = nullptr;
      released_ = true;
      return;
    }
    movedAt_ = now;
    seenTicks_ = 0;
    x_->MoveTo(from_.x + offsets_[next_].x, from_.y + offsets_[next_].y);
    ++next_;
  }
  // The drive has let go of the button.
  bool Released() const { return released_; }
  // Offsets along a straight line to `to` in `steps` even steps.
  static std::vector<IPoint> Line(IPoint to, int steps) {
    std::vector<IPoint> offsets;
    for (int step = 1; step <= steps; ++step) {
      const float f = static_cast<float>(step) / static_cast<float>(steps);
      offsets.push_back({static_cast<int32_t>(std::lround(f * static_cast<float>(to.x))),
                         static_cast<int32_t>(std::lround(f * static_cast<float>(to.y)))});
    }
    return offsets;
  }

 private:
  static constexpr int kStillTicks = 4;
  static constexpr uint64_t kPatienceUs = 3'000'000;

  bool Seen(IPoint offset) const {
    int x = 0, y = 0;
    const plat::Backend* backend = plat::ActiveBackend();
    return backend != nullptr && backend->EventPointerPosition(x, y) && x == from_.x + offset.x &&
           y == from_.y + offset.y;
  }

  XTestInput* x_ = nullptr;
  IPoint from_;
  std::vector<IPoint> offsets_;
  size_t next_ = 0;
  uint64_t movedAt_ = 0;
  int heldTicks_ = 0;
  int seenTicks_ = 0;
  bool released_ = false;
};

// An application whose every tick runs the drive.
class HeldDriveApp : public CApp {
 public:
  gCStatus TickOnce() override {
    plat::SleepMs(2);
    drive.OnTick(*this);
    return CApp::TickOnce();
  }
  void Press(XTestInput* x, IPoint from, std::vector<IPoint> offsets) {
    drive.Press(x, from, std::move(offsets));
  }
  bool Released() const { return drive.Released(); }
  HeldDrive drive;
};
