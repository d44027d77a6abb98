// The spray's evaluators: one row of weights over the sources gives a value, an index or a
// signed shift. Each evaluation draws one random number for the random column whatever its
// weight, so the generator advances the same way whatever the table holds. Worked in double:
// a draw of 2^28 - 1 would round to 1.0 as a float.
#include <cmath>

#include "content/stickers/stickers/StickerGun.h"

namespace {

// Keeps the sign: -1.25 gives -0.25.
double SprayFraction(double x) { return x - std::trunc(x); }

double SprayRoundAway(double x) { return std::round(x); }

double ClampIndex(double x, double n) { return x < 0.0 ? 0.0 : (x > n ? n : x); }

}  // namespace

// Folds the low 16 bits over the upper half, keeps 28 bits and scales them to at least 0 and below
// 1.
double CStickerGun::Draw(ToolRandom& random) {
  const uint32_t x = random.Next();
  return static_cast<double>(((x << 16) ^ x) & 0x0FFFFFFFu) * (1.0 / 268435456.0);
}

// The sum is clamped or wrapped after every column, so column order matters. Terms 0.8, 0.5 and
// -0.3 give 0.7 when clamped, as 1.3 is cut to 1 on the way; with wrap they come to about 0.
float CStickerGun::EvaluateVariant(const float* w, const float* s, uint32_t k, ToolRandom& random,
                                   bool wrap, bool raise) {
  const double kd = static_cast<double>(k);
  double acc = 0.0;
  for (int32_t c = 0; c < kSprayColumns; ++c) {
    double t = 0.0;
    if (c == kSourceConstant) {
      t = w[0];
    } else if (c == kSourceRandom) {
      // Moves the sum towards the draw by the weight: from 0.8, a draw of 0.2 at weight 0.5 adds
      // -0.3 and gives 0.5, unless raise lifts the negative term.
      t = (Draw(random) - acc) * w[1];
    } else if (c == kSourceCycle) {
      const double a = std::fabs(static_cast<double>(w[2]));
      // The weight sets the speed of the cycle. Both formulas give k / 255 at 0.25, so they meet
      // there; above it a growing share of k / 8 is added.
      if (a <= 0.25) {
        t = SprayFraction(kd / 255.0 * 4.0 * w[2]);
      } else {
        t = SprayFraction((4.0 * a - 1.0) * kd / 8.0 + kd / 255.0);
        if (w[2] < 0.0f) t = -t;
      }
    } else {
      t = static_cast<double>(w[c]) * s[c];
    }
    // With raise, a negative term counts down from 1: -0.25 acts as 0.75.
    if (t < 0.0 && raise) t += 1.0;
    acc += t;
    if (wrap) {
      acc = std::fmod(acc, 1.0);
      if (acc < 0.0) acc += 1.0;
    } else {
      acc = acc < 0.0 ? 0.0 : (acc > 1.0 ? 1.0 : acc);
    }
  }
  return static_cast<float>(acc);
}

// Returns an index from 0 to n, both included, so callers pass the count less one. Rounding after
// each column matters: with n at 4, terms 2.4 and 1.2 give 2, then 3, not 4.
int32_t CStickerGun::EvaluateVariantIndex(int32_t n, const float* w, const float* s, uint32_t k,
                                          ToolRandom& random, uint32_t cycleMode) {
  const double nd = static_cast<double>(n), kd = static_cast<double>(k);
  double acc = 0.0;
  for (int32_t c = 0; c < kSprayColumns; ++c) {
    if (c == kSourceCycle) {
      const double a = std::fabs(static_cast<double>(w[2]));
      double d = 0.0;
      // In mode 1 with n at 3, weight 0.5 steps 0, 1, 2, 3, 0 and weight 1 steps 0, 3, 2, 1. A
      // negative weight runs backwards.
      if (cycleMode == 0)
        d = nd * a * kd;
      else
        d = a <= 0.5 ? 2.0 * a * kd : (2.0 * a - 1.0) * kd * (nd - 1.0) + kd;
      acc = w[2] < 0.0f ? acc - d : acc + d;
      acc = std::fmod(acc, nd + 1.0);
      if (acc < 0.0) acc += nd + 1.0;
      continue;
    }
    if (c == kSourceConstant)
      acc += nd * w[0];
    else if (c == kSourceRandom)
      acc += Draw(random) * w[1] * nd;
    else
      acc += static_cast<double>(w[c]) * s[c] * nd;
    acc = ClampIndex(SprayRoundAway(acc), nd);
  }
  return static_cast<int32_t>(SprayRoundAway(acc));
}

// Gives a shift from -1 to 1, clamped after each column; most sources count from their middle, so
// 0.5 adds nothing.
float CStickerGun::EvaluateVariantBipolar(const float* w, const float* s, uint32_t k,
                                          ToolRandom& random) {
  const double kd = static_cast<double>(k);
  double acc = 0.0;
  for (int32_t c = 0; c < kSprayColumns; ++c) {
    const double wc = w[c];
    double term = 0.0;
    if (c == kSourceConstant) {
      term = wc;
    } else if (c == kSourceRandom) {
      term = (2.0 * Draw(random) - 1.0) * wc;
    } else if (c == kSourceCycle) {
      const double a = std::fabs(wc);
      // The added 0.5 makes the first sticker's term 0, and a zero weight's term always 0. At 0.25
      // the term climbs to about 0.996 at k 127, then jumps to -0.996 at 128.
      const double t = a <= 0.25 ? kd / 255.0 * 4.0 * a + 0.5
                                 : (4.0 * a - 1.0) * kd / 8.0 + kd / 255.0 * 4.0 * a + 0.5;
      term = (SprayFraction(t) - 0.5) * 2.0;
      if (wc < 0.0) term = -term;
    } else if (c == kSourceHue) {
      // A triangle over the hue circle: 0 at red, 1 a quarter on, -1 three quarters on.
      const double h = s[c];
      if (h < 0.25)
        term = h * 4.0 * wc;
      else if (h < 0.75)
        term = (1.0 - (h - 0.25) * 4.0) * wc;
      else
        term = ((h - 0.75) * 4.0 - 1.0) * wc;
    } else if (c == kSourceSaturation) {
      // Measured from full saturation, which adds nothing; at weight 0.25 a grey colour gives
      // -0.5.
      const double sat = s[c];
      if (std::fabs(wc) < 0.5) {
        term = (sat - 1.0) * 2.0 * wc;
      } else {
        term = (std::fabs(wc) - 0.5) * 2.0 * (sat - 1.0);
        if (wc < 0.0) term = -term;
      }
    } else {
      term = (static_cast<double>(s[c]) - 0.5) * 2.0 * wc;
    }
    acc += term;
    acc = acc < -1.0 ? -1.0 : (acc > 1.0 ? 1.0 : acc);
  }
  return static_cast<float>(acc);
}
