#include "framework/widgets/classes/CTimeTrack.h"

#include <algorithm>
#include <cmath>

#include "framework/shell/TickDemand.h"
#include "platform/Backend.h"
#include "platform/Clock.h"

CTimeTrack::CTimeTrack(float start, float end, float durationMs, float steps, uint32_t repeatMode,
                       uint32_t startNow)
    : running(startNow),
      start_(start),
      end_(end),
      duration_(durationMs),
      steps_(steps),
      repeat_(repeatMode) {
  // A track that does not start now still counts from its construction.
  timer_.Start();
}

float CTimeTrack::GetCurrentValue() {
  const float d = end_ - start_;
  if (d == 0.0f) return end_;
  if (!(duration_ > 0.0f) || !std::isfinite(duration_)) {
    if (repeat_ == 0) running = 0;
    return end_;
  }
  const auto t = static_cast<float>(timer_.ElapsedMilliseconds());
  bool reversed = false;
  float p = 0.0f;
  switch (repeat_) {
    case 0:
      p = t / duration_;
      if (p >= 0.9999f) {
        running = 0;
        return end_;
      }
      break;
    case 1: {
      const float passes = t / duration_;
      p = passes - std::trunc(passes);
      break;
    }
    case 2: {
      float q = (t * 0.5f) / duration_;
      q -= std::trunc(q);
      if (q <= 0.5f) {
        p = 2.0f * q;
      } else {
        p = 1.0f - (q - 0.5f) * 2.0f;
        reversed = true;
      }
      break;
    }
    default:
      break;
  }
  // An endless step count would turn the fraction into 0 / inf.
  if (steps_ > 0.0f && std::isfinite(steps_)) p = std::trunc(steps_ * p) / steps_;
  if (reversed) p = 1.0f - p;
  p = (3.0f - 2.0f * p) * p * p;
  if (reversed) p = 1.0f - p;
  const float value = start_ + d * p;
  if (repeat_ == 0 && ((d > 0.0f && value >= end_) || (d < 0.0f && value <= end_))) {
    running = 0;
    return end_;
  }
  // Still running: its owner polls it again on a coming tick. In steps the value holds until
  // the next step, so only that tick is asked for.
  if (running != 0 && steps_ > 0.0f && std::isfinite(steps_)) {
    const double step = static_cast<double>(duration_) / static_cast<double>(steps_);
    const double next = (std::floor(static_cast<double>(t) / step) + 1.0) * step;
    const auto wait = static_cast<uint64_t>(std::ceil((next - static_cast<double>(t)) * 1000.0));
    nextStepMicros_ = plat::MicroClock() + std::max<uint64_t>(wait, 1000);
    RequestTickAt(nextStepMicros_);
  } else if (running != 0) {
    NoteTickDue();
  }
  return value;
}

bool CTimeTrack::StepDue() const {
  const plat::Backend* backend = plat::ActiveBackend();
  return running != 0 && backend != nullptr && backend->SleepsWhenIdle() &&
         plat::MicroClock() >= nextStepMicros_;
}
