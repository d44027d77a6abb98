/*
 * Works out where a moving value stands from the time since its start and shapes what the caller
 * sees. Update counts the whole periods gone by, stores the linear result as the current value and
 * returns that result passed through Ease, so easing never feeds back into the motion. AnimateTo
 * and SetNow set start, target and timer together, because Update measures from all three.
 */
#include "framework/shell/CTimeStep.h"

#include <cmath>

#include "framework/core/Interpolation.h"
#include "framework/shell/TickDemand.h"

CTimeStep::CTimeStep(float start, float target, float period, float step, uint32_t running)
    : period_(period),
      step_(step),
      current_(start),
      target_(target),
      running_(running),
      start_(start) {
  if (running) timer_.Start();
}

float CTimeStep::Update() {
  if (current_ == target_) {
    running_ = 0;
    return current_;
  }
  float elapsed = static_cast<float>(timer_.ElapsedMilliseconds());
  // Overshoot runs on four fifths of the time, so each of its steps takes 1.25 periods.
  if (easeMode_ == static_cast<uint32_t>(EaseMode::kOvershoot)) elapsed *= 0.8f;
  const float stride = std::fabs(step_);
  const float signedStep = target_ > current_ ? stride : -stride;
  // A period of no time (or a nonsense one) has taken every step already.
  const bool instant = !(period_ > 0.0f);
  // Only whole steps count: from 0 towards 10 by 3 every 100 ms, 250 ms makes 2 steps and gives 6.
  const float v = instant ? target_ : start_ + std::trunc(elapsed / period_) * signedStep;
  current_ = v;
  if (instant || (signedStep > 0.0f && v >= target_) || (signedStep < 0.0f && v <= target_)) {
    current_ = target_;
    running_ = 0;
    return target_;
  }
  // Still on its way: whoever updates it on the tick does so again on the next one.
  NoteTickDue();
  return Ease(v);
}

void CTimeStep::AnimateTo(float target) {
  start_ = current_;
  target_ = target;
  timer_.Start();
  running_ = 1;
}

void CTimeStep::SetNow(float value) {
  start_ = value;
  current_ = value;
  target_ = value;
  timer_.Start();
  running_ = 0;
}

float CTimeStep::Ease(float v) const {
  const float range = target_ - start_;
  if (range == 0.0f) return v;
  const float t = (v - start_) / range;
  const float b = curve_;
  float f;
  switch (static_cast<EaseMode>(easeMode_)) {
    case EaseMode::kSmoothstep:
      f = (3.0f - 2.0f * t) * t * t;
      break;
    case EaseMode::kOvershoot:
      f = EaseWithOvershoot(t, b);
      break;
    case EaseMode::kBias: {
      // A curve parameter of 0 (or one that zeroes the denominator) has no curve to apply.
      if (b == 0.0f) return v;
      const float d = (1.0f / b - 2.0f) * (1.0f - t) + 1.0f;
      if (d == 0.0f) return v;
      f = t / d;
      break;
    }
    case EaseMode::kGain: {
      if (b == 0.0f) return v;
      const float g = 1.0f / b - 2.0f;
      // The two halves mirror each other: with b at 0.75, t = 0.25 gives 0.375 and t = 0.75 gives
      // 0.625.
      if (t < 0.5f) {
        const float d = (1.0f - 2.0f * t) * g + 1.0f;
        if (d == 0.0f) return v;
        f = t / d;
      } else {
        const float h = (1.0f - 2.0f * t) * g;
        if (h == 1.0f) return v;
        f = (h - t) / (h - 1.0f);
      }
      break;
    }
    default:
      return v;
  }
  if (!std::isfinite(f)) return v;
  return start_ + range * f;
}
