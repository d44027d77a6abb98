#pragma once
// A press held at the X server while the pointer goes along a path, driven from the
// application's ticks (the held-press loops run on them). Each move is made once the program
// has seen the one before (its motion event came in a tick before, whose loop step ran after
// it), and the release once it has seen the last: on a loaded machine a count of ticks stood
// for nothing the program had seen. A move never seen is followed by the next after a while,
// so a case fails on what it checks instead of hanging.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/PointRect.h"
#include "framework/shell/CApp.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Backend.h"
#include "platform/Clock.h"

class HeldDriveApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks_;
    plat::SleepMs(2);
    if (x_ != nullptr) Drive();
    return CApp::TickOnce();
  }
  // Presses at `from`; the moves go to `from` plus each offset in turn.
  void Press(XTestInput* x, IPoint from, std::vector<IPoint> offsets) {
    from_ = from;
    offsets_ = std::move(offsets);
    next_ = 0;
    ticks_ = 0;
    released_ = false;
    x_ = x;
    x->Button(1, true);
  }
  // The drive has let go of the button.
  bool Released() const { return released_; }

 private:
  static constexpr int kStillTicks = 4;
  static constexpr uint64_t kPatienceUs = 3'000'000;

  void Drive() {
    // The press's first passes run where it went down (a button ticks once before it tells
    // anyone of the press): the ticks count passes of the program's own loop once it has
    // taken the press, not events still on their way.
    if (ticks_ < kStillTicks) return;
    const uint64_t now = plat::MicroClock();
    if (next_ > 0 && !Seen(offsets_[next_ - 1]) && now - movedAt_ < kPatienceUs) return;
    if (next_ == offsets_.size()) {
      x_->Button(1, false);
      x_ = nullptr;
      released_ = true;
      return;
    }
    movedAt_ = now;
    x_->MoveTo(from_.x + offsets_[next_].x, from_.y + offsets_[next_].y);
    ++next_;
  }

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
  int ticks_ = 0;
  bool released_ = false;
};
