#pragma once
#include <cstdint>

#include "framework/core/gCResourceObject.h"
#include "framework/shell/CTimer.h"

// How CTimeStep shapes the value it returns; the stored value always moves linearly.
enum class EaseMode : uint32_t {
  kLinear = 0,
  kSmoothstep = 1,
  kOvershoot = 2,
  kBias = 3,
  kGain = 4,
};

// A value that moves from a start towards a target in whole steps, one step per period, timed
// from the moment it was started.
class CTimeStep : public gCResourceObject {
 public:
  // `period` in milliseconds per step; the sign of `step` is ignored, the target gives the
  // direction. A non-zero `running` stamps the timer now.
  CTimeStep(float start, float target, float period, float step, uint32_t running);
  ~CTimeStep() override = default;

  // Advances the value by the time passed and returns it, eased by the mode. Reaching or
  // passing the target stops there and clears running.
  float Update();

  // Moves on from where the value stands: the current value becomes the start, the timer
  // starts again and the step runs towards the new target.
  void AnimateTo(float target);
  // Jumps to the value at once: start, current value and target, with the timer started again
  // and nothing left to run.
  void SetNow(float value);

  float GetCurrent() const { return current_; }
  float GetTarget() const { return target_; }
  float GetStart() const { return start_; }
  uint32_t IsRunning() const { return running_; }
  uint32_t GetEaseMode() const { return easeMode_; }
  // Values outside 0 to 4 return the linear value.
  void SetEaseMode(uint32_t mode) { easeMode_ = mode; }
  float GetCurveParameter() const { return curve_; }
  void SetCurveParameter(float curve) { curve_ = curve; }
  const CTimer& GetTimer() const { return timer_; }

 private:
  // The eased value for the linear value `v`.
  float Ease(float v) const;

  float period_;
  float step_;
  float current_;
  float target_;
  uint32_t running_;
  float start_;
  CTimer timer_;
  uint32_t easeMode_ = static_cast<uint32_t>(EaseMode::kSmoothstep);
  float curve_ = 0.75f;
};
