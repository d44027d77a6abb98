#pragma once
#include <cstdint>

#include "framework/image/ops/BlendModes.h"

namespace effect_math {

// The blend function of a stored mode; a mode with none (outside 0 to 27) draws as mode 0.
inline BlendFunction EffectBlendFunction(int32_t mode) {
  const BlendFunction f =
      mode >= 0 ? GetBlendFunction(BlendMode{static_cast<uint32_t>(mode)}) : nullptr;
  return f != nullptr ? f : GetBlendFunction(BlendMode::kNormal);
}

}  // namespace effect_math
