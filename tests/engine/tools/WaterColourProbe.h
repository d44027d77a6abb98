#pragma once
// The watercolour opened up for its tests: a dab placed and laid by hand, and the switches that
// put each fast path back to the plain form it is checked against.
#include <cstdint>

#include "ToolBench.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/WaterColour.h"
#include "framework/image/CImNav.h"

namespace watertest {

// One generator for every watercolour test, so a seed names the same cells in each.
inline uint32_t NextRandom(uint64_t* state) {
  *state = *state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(*state >> 32);
}

// A random cell for the kernels' lanes: by `k`, clear, single-unit and opaque alphas, dry cells and
// full metallic come round in turn.
inline PaintCell RandomLaneCell(uint64_t* seed, int32_t k) {
  const uint32_t r = NextRandom(seed), s = NextRandom(seed);
  const uint32_t alpha = k % 7 == 0 ? 0u : k % 7 == 1 ? 1u : k % 7 == 2 ? 255u : r >> 24;
  return PaintCell{(r & 0xFFFFFFu) | alpha << 24, static_cast<uint16_t>(s),
                   static_cast<uint8_t>(k % 5 == 0 ? 0u : (s >> 16) & 0xFFu),
                   static_cast<uint8_t>(k % 9 == 0 ? 255u : s >> 24)};
}

// The tool driven one dab at a time: the head sample, the segment count and the canvas set by
// hand, as the stroke stepping would leave them.
class WaterColourProbe final : public CWaterColour {
 public:
  WaterColourProbe() { (void)Initialise(); }  // two short lists: cannot fail
  // Size = 3 + 117 x size setting, whatever the pressure.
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
  gCStatus LayOne(toolbench::ToolBench& bench, IRect* rect = nullptr) {
    SetCanvas(&bench.View());
    IRect own;
    return StepSegment(&bench.Target(), rect ? rect : &own);
  }
  void Refill(toolbench::ToolBench& bench) {
    SetCanvas(&bench.View());
    ResetPaintLoad();
  }
  // Every dab in bands when threading is on, however small.
  void PoolEveryDab() { pooledDabCells_ = 0; }
  void NarrowLanesOnly() { wideLanes_ = false; }
  void DepositOneByOne() { quadDeposit_ = false; }
  void PickBeforeDeposit() { pickWithDeposit_ = false; }
  void GrainFromImage() { grainMemoDeposit_ = false; }
  void BlurEveryMask() { keepMask_ = false; }
  uint16_t MaskAt(int32_t hx, int32_t hy) {
    CImNav16 nav(&WetMask());
    return nav.Row(hy)[hx];
  }
  int32_t* GrainRange() { return currentState_.grainRange; }
  int32_t* PreviousGrainRange() { return previousState_.grainRange; }
  // `dabs` dabs stepped (dx, dy) from (x, y), the first from a fresh load; the first status
  // other than handled, else handled.
  gCStatus LayStroke(toolbench::ToolBench& bench, int32_t dabs, float x, float y, float dx,
                     float dy) {
    for (int32_t k = 0; k < dabs; ++k) {
      const auto f = static_cast<float>(k);
      Place(x + dx * f, y + dy * f, static_cast<uint32_t>(k));
      if (k == 0) Refill(bench);
      const gCStatus status = LayOne(bench);
      if (status != kStatusHandled) return status;
    }
    return kStatusHandled;
  }
};

// Random paint over columns [left, right) and rows [0, height): wet in patches, clear in blocks
// (one in `clearEvery`), and where `units` asks a single unit of alpha on a diagonal lattice.
inline void PaintPatchyLayer(toolbench::ToolBench& bench, int32_t left, int32_t right,
                             int32_t height, uint64_t seed, uint32_t clearEvery, bool units) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = left; x < right; ++x) {
      const uint32_t r = NextRandom(&seed);
      const bool clear = static_cast<uint32_t>(x / 9 + y / 7) % clearEvery == 0;
      const uint32_t alpha = clear ? 0u : units && (x + y) % 23 == 0 ? 1u : r >> 24;
      bench.PutCell(x, y,
                    PaintCell{alpha << 24 | (r & 0xFFFFFFu), static_cast<uint16_t>(r),
                              static_cast<uint8_t>((x / 13 + y / 11) % 4 != 0 ? 1u : 0u),
                              static_cast<uint8_t>(r >> 8)});
    }
}

}  // namespace watertest
