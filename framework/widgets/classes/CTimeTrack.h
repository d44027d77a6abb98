#pragma once
#include <cstdint>

#include "framework/core/gCResourceObject.h"
#include "framework/shell/CTimer.h"

// A value that runs from a start to an end over a duration in milliseconds of the platform
// clock, eased with smoothstep, optionally in steps, once (0), repeating (1) or back and forth
// (2). It is polled; a track is restarted by constructing it again.
class CTimeTrack : public gCResourceObject {
 public:
  CTimeTrack(float start, float end, float durationMs, float steps, uint32_t repeatMode,
             uint32_t startNow);
  ~CTimeTrack() override = default;

  // May clear the running flag. A duration that is not a positive number stands at the end
  // value (owners turn the value into integers), and a once track then stops.
  float GetCurrentValue();

  // Owners read the flag and take the end value once a track has stopped.
  uint32_t running = 0;
  // A track in steps asks for a tick only where its next step begins. An owner that reads it on
  // some ticks only (every so many heartbeats) reads it on that tick too when the program sleeps
  // between the ticks asked for; false while ticks keep their steady pace.
  bool StepDue() const;

  float GetStart() const { return start_; }
  float GetEnd() const { return end_; }
  float GetDuration() const { return duration_; }
  float GetSteps() const { return steps_; }
  uint32_t GetRepeatMode() const { return repeat_; }
  uint32_t GetEaseMode() const { return easeMode_; }
  float GetEaseParameter() const { return easeParameter_; }

 private:
  float start_;
  float end_;
  float duration_;
  float steps_;
  uint32_t repeat_;
  CTimer timer_;
  uint32_t easeMode_ = 1;
  // The microsecond clock where the next step begins; UINT64_MAX when none was asked for.
  uint64_t nextStepMicros_ = UINT64_MAX;
  float easeParameter_ = 0.75f;
};
