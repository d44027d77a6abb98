#pragma once
// The per-pixel bodies of the blend modes, inline so that the pixel functions and the span
// loops share one definition.
#include <algorithm>
#include <cstdint>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendFunction.h"

namespace paintblend {

inline uint32_t Alpha(uint32_t c) { return c >> 24; }
inline uint32_t Rgb(uint32_t c) { return c & 0x00FFFFFFu; }
inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 255u; }

// x moved toward y by w/256, the rounding on x's side.
inline uint32_t Toward(uint32_t x, uint32_t y, uint32_t w) {
  return x <= y ? x + (((y - x) * w) >> 8) : x - (((x - y) * w) >> 8);
}
inline uint32_t TowardRounded(uint32_t x, uint32_t y, uint32_t w) {
  return x <= y ? x + (((y - x) * w + 127) >> 8) : x - (((x - y) * w + 127) >> 8);
}
inline uint32_t ClampByte(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

// An opaque destination under src, in linear light: what BlendNormal and the opaque case of
// CompositeOver share. `a` is the 16-bit source alpha, 0 < a < 65535.
inline uint32_t NormalChannels(uint32_t d, uint32_t s, uint32_t a, const GammaTables& g) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t lD = g.ToLinear[Ch(d, shift)], lS = g.ToLinear[Ch(s, shift)];
    // The step rounds the same either way round; written without a branch, since which way
    // it goes is a coin toss for real pictures.
    const int32_t diff = lS - lD;
    const auto step =
        static_cast<int32_t>((static_cast<uint32_t>(diff < 0 ? -diff : diff) * a + 32767) >> 16);
    out |= static_cast<uint32_t>(g.FromLinear[lD + (diff < 0 ? -step : step)]) << shift;
  }
  return out;
}

inline uint32_t Normal(uint32_t d, uint32_t s, const GammaTables& g) {
  const uint32_t as = Alpha(s);
  if (as == 0) return d;
  if (as == 255) return s;
  return NormalChannels(d, s, as * 257u, g);
}

inline uint32_t Over(uint32_t d, uint32_t s, const GammaTables& g) {
  const uint32_t aS = Alpha(s) * 257u;
  if (aS == 0) return d;
  if (aS == 0xFFFFu) return s;
  const uint32_t aD = Alpha(d) * 257u;
  if (aD == 0) return s;
  if (aD == 0xFFFFu) return NormalChannels(d, s, aS, g);
  const uint32_t wD = ((0x10000u - aS) * aD) >> 16;
  const uint32_t out = 0xFFFFu - (((0xFFFFu - aD) * (0xFFFFu - aS)) >> 16);
  uint32_t result = (out >> 8) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t l = (g.ToLinear[Ch(d, shift)] * wD + g.ToLinear[Ch(s, shift)] * aS) / out;
    result |= static_cast<uint32_t>(g.FromLinear[std::min(l, 4095u)]) << shift;
  }
  return result;
}

// Steps 1 and 3 of every mode but Dissolve around a blended colour: the blend gives way to the
// plain source where the destination is partly transparent. Returns false when step 1 already
// decided (`*early` holds the answer).
inline bool FrameEarly(uint32_t d, uint32_t s, uint32_t* early) {
  if (Alpha(s) == 0) {
    *early = d;
    return true;
  }
  if (Alpha(d) == 0) {
    *early = s;
    return true;
  }
  return false;
}

inline uint32_t GiveWayToSource(uint32_t d, uint32_t b, uint32_t s) {
  const uint32_t ad = Alpha(d);
  if (ad >= 255 || Rgb(b) == Rgb(s)) return b;
  const uint32_t w = ((256u - ad) * 0x810101u) >> 23;
  return (b & 0xFF000000u) | Toward(Ch(b, 16), Ch(s, 16), w) << 16 |
         Toward(Ch(b, 8), Ch(s, 8), w) << 8 | Toward(Ch(b, 0), Ch(s, 0), w);
}

// Per-channel blends of the destination channel d and the source channel s.
struct Darken {
  static uint32_t Blend(uint32_t d, uint32_t s) { return std::min(d, s); }
};
struct Lighten {
  static uint32_t Blend(uint32_t d, uint32_t s) { return std::max(d, s); }
};
struct Multiply {
  static uint32_t Blend(uint32_t d, uint32_t s) { return (d * s * 0x10202u) >> 24; }
};
struct Screen {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    return 255u - (((255u - d) * (255u - s) * 0x10202u) >> 24);
  }
};
struct Overlay {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    return d < 128 ? ((s + 1) * d) >> 7 : 255u - (((256u - s) * (255u - d)) >> 7);
  }
};
struct HardLight {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    return s < 128 ? ((s + 1) * d) >> 7 : 255u - (((256u - s) * (255u - d)) >> 7);
  }
};
struct SoftLight {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    const auto x = static_cast<int32_t>(d - (((d + 1) * d) >> 8));
    // An arithmetic shift floors toward minus infinity, so the channel rises for s above 128.
    return ClampByte(static_cast<int32_t>(d) - ((x * (128 - static_cast<int32_t>(s))) >> 7));
  }
};
struct Difference {
  static uint32_t Blend(uint32_t d, uint32_t s) { return d > s ? d - s : s - d; }
};
struct Exclusion {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    return ClampByte(static_cast<int32_t>(d + s - ((d * s) >> 7)));
  }
};
struct ColourDodge {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    return s == 255 ? 255u : std::min(255u, (d * 256u) / (255u - s));
  }
};
struct ColourBurn {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    return s == 0 ? 0u : ClampByte(255 - static_cast<int32_t>(((255u - d) * 256u) / s));
  }
};
struct LinearBurn {
  static uint32_t Blend(uint32_t d, uint32_t s) { return d + s > 255 ? d + s - 255 : 0; }
};
struct LinearDodge {
  static uint32_t Blend(uint32_t d, uint32_t s) { return std::min(255u, d + s); }
};
struct VividLight {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    if (s == 0) return 0;
    if (s < 128) return ClampByte(255 - static_cast<int32_t>(((255u - d) * 128u) / s));
    if (s < 255) return ClampByte(static_cast<int32_t>((d * 128u) / (255u - s)));
    return 255;
  }
};
struct LinearLight {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    return ClampByte(static_cast<int32_t>(d + 2 * s) - 255);
  }
};
struct PinLight {
  static uint32_t Blend(uint32_t d, uint32_t s) {
    return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255);
  }
};
struct HardMix {
  static uint32_t Blend(uint32_t d, uint32_t s) { return s < 255 - d ? 0u : 255u; }
};

template <typename Mode>
inline uint32_t BlendChannels(uint32_t d, uint32_t s) {
  return (s & 0xFF000000u) | Mode::Blend(Ch(d, 16), Ch(s, 16)) << 16 |
         Mode::Blend(Ch(d, 8), Ch(s, 8)) << 8 | Mode::Blend(Ch(d, 0), Ch(s, 0));
}

// A separable mode over the composite operation `Op` (called as Op(d, B)).
template <typename Mode, typename Op>
inline uint32_t Separable(uint32_t d, uint32_t s, Op&& op) {
  uint32_t early;
  if (FrameEarly(d, s, &early)) return early;
  return op(d, GiveWayToSource(d, BlendChannels<Mode>(d, s), s));
}

// The dissolve pattern: true when the source wins at this seed.
inline bool DissolveWins(uint32_t seed, uint32_t alpha) {
  const uint32_t h = (seed * 214013u - 0x61C88647u) * (seed + 0x9E3779B9u) * 0xD5B132B9u;
  return ((h ^ (h >> 16)) & 255u) + alpha > 255u;
}

// Test hook: while alive, the span loops take vector forms of at most `bits` bits (0 for none),
// so that each form the processor has can be held against the pixel functions.
class ScopedSpanVectorLimit {
 public:
  explicit ScopedSpanVectorLimit(uint32_t bits);
  ~ScopedSpanVectorLimit();
  ScopedSpanVectorLimit(const ScopedSpanVectorLimit&) = delete;
  ScopedSpanVectorLimit& operator=(const ScopedSpanVectorLimit&) = delete;
};

}  // namespace paintblend
