/*
 * Answers the pen-event time from the millisecond timer, or from a played time that each scope
 * sets and puts back on leaving.
 */
#include "engine/tools/base/StrokeClock.h"

#include "framework/shell/CTimer.h"

namespace {
bool gPlayed = false;
uint32_t gPlayedTime = 0;
}  // namespace

uint32_t StrokeClockNow() { return gPlayed ? gPlayedTime : GetMilliseconds(); }

PlayedStrokeTime::PlayedStrokeTime(uint32_t ms) : wasPlayed_(gPlayed), wasTime_(gPlayedTime) {
  gPlayed = true;
  gPlayedTime = ms;
}

PlayedStrokeTime::~PlayedStrokeTime() {
  gPlayed = wasPlayed_;
  gPlayedTime = wasTime_;
}
