#include "framework/core/SinCosTable.h"

#include <cmath>

namespace {
constexpr float kTwoPi = 6.2831855f;
}

SinCosTable::SinCosTable() {
  for (int i = 0; i < kEntries; ++i) {
    const float angle = (static_cast<float>(i) * kTwoPi) / 7999.0f;
    // Through double, then rounded: the same values in both builds.
    pairs_[i].sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    pairs_[i].cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
  }
}

const SinCosTable& SinCosTable::Get() {
  static const SinCosTable table;
  return table;
}

void InitSinCosTable() { SinCosTable::Get(); }

float NormaliseAngle(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  float a = std::fmod(angle, kTwoPi);
  for (int i = 0; i < 2 && a < 0.0f; ++i) a += kTwoPi;
  return a < 0.0f ? 0.0f : a;
}

void SinCosTable::Lookup(float angle, float& sine, float& cosine) const {
  float p = NormaliseAngle(angle) * 63992.0f / 50.265484f;
  // An angle that rounds up to a full turn lands on the last interval, never past it.
  if (!(p >= 0.0f)) p = 0.0f;
  if (p > 7999.0f) p = 7999.0f;
  const int i = static_cast<int>(p);
  const float f = p - static_cast<float>(i);
  const Pair& a = pairs_[i];
  const Pair& b = pairs_[i + 1];
  sine = a.sine + (b.sine - a.sine) * f;
  cosine = a.cosine + (b.cosine - a.cosine) * f;
}
