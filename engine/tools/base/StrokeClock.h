#pragma once
#include <cstdint>

// The millisecond time a pen event happens at, as the tools' stepping reads it: the clock
// itself, or while script playback plays a recorded event, the time the recording gives for
// that event, so that a played stroke takes the steps its recorded one took on any machine
// and at any playback pace. Main thread only.
uint32_t StrokeClockNow();

// For its lifetime the pen events read `ms` as the time. Scopes nest.
class PlayedStrokeTime {
 public:
  explicit PlayedStrokeTime(uint32_t ms);
  ~PlayedStrokeTime();
  PlayedStrokeTime(const PlayedStrokeTime&) = delete;
  PlayedStrokeTime& operator=(const PlayedStrokeTime&) = delete;

 private:
  bool wasPlayed_;
  uint32_t wasTime_;
};
