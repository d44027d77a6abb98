/*
 * Holds the preview flag and a start stamp whose three time bases come from one timer start.
 */
#include "engine/layers/canvas/PreviewValues.h"

#include "framework/shell/CTimer.h"

uint32_t PreviewPainting = 0;
PreviewTime PreviewStartTime;

void TakePreviewStartTime() {
  CTimer timer;
  timer.Start();
  PreviewStartTime.seconds = timer.GetStartSeconds();
  PreviewStartTime.milliseconds = timer.GetStartMilliseconds();
  PreviewStartTime.microseconds = timer.GetStartMicroseconds();
}

// Unsigned: start 0xFFFFFFFB and now 5 give 10.
uint32_t PreviewElapsedMilliseconds() { return GetMilliseconds() - PreviewStartTime.milliseconds; }
