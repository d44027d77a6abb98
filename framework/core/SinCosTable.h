#pragma once
#include <cstdint>

// Sine and cosine of 8001 angles 2*pi*i/7999, read with linear interpolation by the rotation
// functions, the brushes and the renderers. Built on first use (thread-safe), so no start-up
// order matters; InitSinCosTable only builds it early.
class SinCosTable {
 public:
  static constexpr int kEntries = 8001;

  struct Pair {
    float sine;
    float cosine;
  };

  static const SinCosTable& Get();

  // The one way to read the table: any angle, in radians, is brought into [0, 2*pi) first, and
  // a non-finite one reads as 0, so no reader can index outside the table.
  void Lookup(float angle, float& sine, float& cosine) const;

  const Pair& Entry(int i) const { return pairs_[i]; }

 private:
  SinCosTable();
  Pair pairs_[kEntries];
};

void InitSinCosTable();

// Brings an angle into [0, 2*pi) by the remainder of 6.2831855; non-finite angles give 0.
float NormaliseAngle(float angle);
