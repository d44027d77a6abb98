#pragma once
#include <cstdint>

#include "framework/image/ops/BlendModes.h"

namespace effect_math {

// A stored blend mode; one with no blend function (outside 0 to 27) draws as mode 0.
inline BlendMode EffectBlendMode(int32_t mode) {
  return mode >= 0 && static_cast<uint32_t>(mode) < kBlendModeCount
             ? BlendMode{static_cast<uint32_t>(mode)}
             : BlendMode::kNormal;
}

inline BlendFunction EffectBlendFunction(int32_t mode) {
  return GetBlendFunction(EffectBlendMode(mode));
}

}  // namespace effect_math
