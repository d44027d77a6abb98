/*
 * Clears the counters, distances and peak pressure of the stepping and centres the head on the
 * current pen position.
 */
#include "engine/tools/base/CToolBase.h"

void CToolBase::RestartStepsForReplay() {
  segmentCount_ = 0;
  penMoveCount_ = 0;
  stepPosition_ = stepDistance_ = strokeLength_ = 0.0f;
  peakPressure_ = -10000.0f;
  previousState_.grainRange[0] = previousState_.grainRange[1] = -1;
  headCentre_ = previousHeadCentre_ = {currentState_.head.pen.x, currentState_.head.pen.y};
}
