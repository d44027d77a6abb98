#pragma once
// The watercolour opened up for its tests: a dab placed and laid by hand, and the switches that
// put each fast path back to the plain form it is checked against.
#include <cstdint>

#include "ToolBench.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/WaterColour.h"

namespace watertest {

// One generator for every watercolour test, so a seed names the same cells in each.
inline uint32_t NextRandom(uint64_t* state) {
  *state = *state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(*state >> 32);
}

class WaterColourProbe final : public CWaterColour {
 public:
  WaterColourProbe() { (void)Initialise(); }  // two short lists: cannot fail
  void FixSize(float setting) {
    (void)SetModifierAmount(kModifiersPressure, kPropSize, 0.0f);  // the entry exists
    SetSize(setting);
  }
  void Place(float x, float y, uint32_t steps, float pressure = 1.0f) {
    currentState_.head.pen.x = x;
    currentState_.head.pen.y = y;
    currentState_.head.pen.pressure = pressure;
    previousState_.head = currentState_.head;
    segmentCount_ = steps;
    ApplyModifiers();
  }
  gCStatus LayOne(toolbench::ToolBench& bench) {
    SetCanvas(&bench.View());
    IRect rect;
    return StepSegment(&bench.Target(), &rect);
  }
  void Refill(toolbench::ToolBench& bench) {
    SetCanvas(&bench.View());
    ResetPaintLoad();
  }
  void PoolEveryDab() { pooledDabCells_ = 0; }
  void NarrowLanesOnly() { wideLanes_ = false; }
  void DepositOneByOne() { quadDeposit_ = false; }
  void PickBeforeDeposit() { pickWithDeposit_ = false; }
  void GrainFromImage() { grainMemoDeposit_ = false; }
  void BlurEveryMask() { keepMask_ = false; }
  int32_t* GrainRange() { return currentState_.grainRange; }
  int32_t* PreviousGrainRange() { return previousState_.grainRange; }
};

}  // namespace watertest
