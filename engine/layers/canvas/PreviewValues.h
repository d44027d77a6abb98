#pragma once
#include <cstdint>

// When a preview stroke's first scheduled move started, in three time bases.
struct PreviewTime {
  uint32_t seconds = 0;
  uint32_t milliseconds = 0;
  uint64_t microseconds = 0;
};

// 1 while a preview canvas paints its sample stroke: a tool then stops stepping once more than
// a second has passed since PreviewStartTime. Main thread only. The curve bias and the bias gain
// the previews set are the pen values of the shell (SetCurveBias, SetCurveShape).
extern uint32_t PreviewPainting;
extern PreviewTime PreviewStartTime;

// Stamps PreviewStartTime from the clocks.
void TakePreviewStartTime();
// Milliseconds since PreviewStartTime, through the clock's wrap.
uint32_t PreviewElapsedMilliseconds();
