#pragma once
#include <cstdint>

#include "framework/shell/PenState.h"

// The sample a tool assumes where it has none: full pressure, upright, the wheel at full. A
// value-initialised PenState has no pressure and must never stand in for it.
inline constexpr PenState kDefaultPenSample{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0u, 0.0f, 1.0f};

// A pen sample as a stroke keeps it, with the mark of a sharp turn.
struct StrokeSample {
  PenState pen = kDefaultPenSample;
  uint32_t corner = 0;  // non-zero: the stroke turns back by more than a right angle here
};

// The paint carried at one of the 120 places across a brush head.
struct PaintLoadEntry {
  uint32_t colour = 0;  // alpha 0: no paint here
  uint16_t amount = 0;
  uint16_t reserve = 0;
  uint32_t value = 0;  // source of a cell's surface value (bits 1 to 7)
  uint32_t metallic = 0;
};

inline constexpr int32_t kPaintLoadEntries = 120;

// Where the head stands and what it carries, kept for the current and the previous step.
struct StrokeState {
  StrokeSample head;
  float corners[4] = {-10000.0f, -10000.0f, -10000.0f, -10000.0f};
  float direction[2] = {0.0f, 0.0f};
  float normal[2] = {0.0f, 0.0f};
  PaintLoadEntry load[kPaintLoadEntries] = {};
  int32_t grainRange[2] = {-1, -1};  // lowest and highest grain under the head; -1 unmeasured
};

// The per-tool random generator: two multiply-with-carry words. Reseeded from the stroke count
// after every stroke, so a replayed stroke draws the same numbers.
struct ToolRandom {
  uint32_t a = 0;
  uint32_t b = 0;

  uint32_t Next() {
    a = 36969u * (a & 0xFFFFu) + (a >> 16) + 214013u;
    b = 18000u * (b & 0xFFFFu) + (b >> 16) + 0x9E3779B9u;
    return a ^ b;
  }
  void Seed(int32_t strokeCount) {
    a = static_cast<uint32_t>(strokeCount);
    b = 0;
  }
};
