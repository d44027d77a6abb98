#pragma once
#include <cstdint>

// Writes a saved value back through a pointer when it ends, while armed.
class ValueRestorer {
 public:
  ValueRestorer(uint32_t* target, uint32_t saved, bool armed = true)
      : target_(target), saved_(saved), armed_(armed) {}
  ~ValueRestorer() {
    if (armed_ && target_) *target_ = saved_;
  }
  ValueRestorer(const ValueRestorer&) = delete;
  ValueRestorer& operator=(const ValueRestorer&) = delete;

  void Disarm() { armed_ = false; }
  void Arm() { armed_ = true; }

 private:
  uint32_t* target_;
  uint32_t saved_;
  bool armed_;
};

// Counts the strokes during which a press-and-hold gesture must not turn a long press into a
// right click. The desktop here has no such gesture to switch off, so only the count is kept,
// for the canvas that asks whether a stroke is under way.
class PressAndHoldSuppressor {
 public:
  PressAndHoldSuppressor();
  ~PressAndHoldSuppressor();
  PressAndHoldSuppressor(const PressAndHoldSuppressor&) = delete;
  PressAndHoldSuppressor& operator=(const PressAndHoldSuppressor&) = delete;

  // Main thread only.
  static uint32_t GetCount();
};
