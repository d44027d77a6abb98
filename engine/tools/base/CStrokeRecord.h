#pragma once
#include <cstdint>

#include "engine/tools/base/StrokeSample.h"
#include "framework/core/gCArray.h"

class CToolBase;

inline constexpr uint32_t kStrokeStartUnset = 0xFFFFFFFFu;

// What a stroke starts from besides the heads and samples: the tool's alternate and hover
// flags, its travelled distance and how many milliseconds before the press it last stepped (at
// most kMostTimeSinceStep). kStrokeStartUnset where a recording does not say.
struct StrokeStartState {
  uint32_t alternate = kStrokeStartUnset;
  uint32_t hoverPrimed = kStrokeStartUnset;
  uint32_t travel = kStrokeStartUnset;
  uint32_t sinceStep = kStrokeStartUnset;
};
// Longer than this since the last step is all the same to the stepping.
inline constexpr uint32_t kMostTimeSinceStep = 1000u;

// The start of a stroke as script recording writes it and playback restores it: enough of the
// tool's stroke state that a replayed stroke paints what the recorded one did. Kept in memory
// only; scripts store it in their own format.
struct CStrokeRecord {
  StrokeSample down;      // x and y -1e20 after a reset
  uint32_t inverted = 0;  // the pen's eraser end was down
  gCArray<StrokeSample> stepWindow;
  StrokeSample newest;
  StrokeSample previous;
  StrokeState previousState;
  StrokeState currentState;
  CToolBase* tool = nullptr;
  uint32_t random[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};  // the generator's second word first
  uint32_t flag = 1;
  StrokeStartState start;
};
