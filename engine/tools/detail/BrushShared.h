#pragma once
// Steps the crayon, felt pen and roller share: the fade of a dab's strength at the ends of a
// stroke and the grain window a dab clamps to.
#include <cstdint>

#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/FractalNoise.h"

namespace brush {

// The dry tools' strength s at (u along, v across) of a quad: a tap is a round bump, the start,
// end and corner quads fade in or out along the stroke; middle quads keep s.
inline float ShapeDryStrength(SegmentPhase phase, float u, float v, float s) {
  if (phase == kPhaseMiddle) return s;
  const float ev = paint::Bump(3.5f, v - 0.5f);
  float level = 0.0f, lo = 0.0f, hi = 0.3f;
  switch (phase) {
    case kPhaseTap:
      level = paint::Bump(3.5f, u - 0.5f) * ev;
      lo = 0.3f;
      hi = 0.63f;
      break;
    case kPhaseStart:
      level = paint::Bump(3.5f, paint::Clamp01(1.35f - 1.5f * u)) * ev;
      break;
    case kPhaseEnd:
      level = paint::Bump(3.5f, 1.5f * u - 0.35f > 0.0f ? 1.5f * u - 0.35f : 0.0f) * ev;
      break;
    case kPhaseCornerOpen:
      level = paint::Bump(3.5f, 1.0f - u) * ev;
      break;
    default:  // closing a corner
      level = paint::Bump(3.5f, u) * ev;
      break;
  }
  if (level <= lo) return 0.0f;
  return level < hi ? s * (level - lo) / (hi - lo) : s;
}

// The grain range under the head at weight su (0 to 256) from the previous head to the current
// one, and the grain value clamped into it.
struct GrainWindow {
  int32_t lo, hi, g;
};
inline GrainWindow GrainAt(CToolBase& tool, int32_t su, int32_t grain) {
  const int32_t* before = tool.PreviousState().grainRange;
  const int32_t* now = tool.CurrentState().grainRange;
  GrainWindow w;
  w.lo = paint::Lerp8(before[0], now[0], su);
  w.hi = paint::Lerp8(before[1], now[1], su);
  w.g = grain < w.lo ? w.lo : (grain > w.hi ? w.hi : grain);
  return w;
}

// A loaded brush's entry at pen down: emptied when the brush takes up nothing and is cleaned
// (or was dirtied), else refilled with the colour c, topped up to c's alpha unless cleaned.
inline void RefillLoadColour(PaintLoadEntry* e, uint32_t c, bool takesPaint, uint32_t autoClean,
                             uint32_t headDirty) {
  if (!takesPaint) {
    if (autoClean != 0 || headDirty != 0) e->colour = 0;
    return;
  }
  e->colour = headDirty != 0 ? c : MixColoursWeighted(e->colour, c, 50.0f / 255.0f);
  if (autoClean == 0 && paint::AlphaOf(e->colour) < paint::AlphaOf(c))
    e->colour = paint::AlphaOf(e->colour) == 0 ? c : paint::WithAlpha(e->colour, c >> 24);
}

// The across position of a tap's dab, jittered by the tool's noise so a tap does not print the
// head's outline exactly.
inline float TapAcross(const uint32_t* random, uint32_t travel, float u, float v, float across) {
  const int32_t jitter = ValueNoise2D(
      random, paint::NoiseCoord(static_cast<double>(travel) + paint::Round(u * 500000.0f)),
      paint::NoiseCoord(static_cast<double>(v) * 1000000.0));
  return paint::Clamp01(across + static_cast<float>(jitter - 32768) / 524287.0f);
}

}  // namespace brush
