#pragma once
#include <cstdint>

// Which quad of a stroke a dab belongs to; the segment steps set it before every dab.
enum SegmentPhase : int32_t {
  kPhaseMiddle = -1,
  kPhaseStart = 0,
  kPhaseEnd = 1,
  kPhaseCornerClose = 2,  // closes the segment before a corner
  kPhaseCornerOpen = 3,   // opens the segment after it
  kPhaseTap = 4,          // the pen went down and up without a segment
};
