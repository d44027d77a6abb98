#pragma once
// What the mixing files share: the palette's hue blocks in lanes, the real-blending switch and
// the generation that follows it, the hue-aware mix, and the small colour steps of both mixes.
#include <atomic>
#include <cstdint>

#include "engine/cells/PaintMixing.h"
#include "engine/cells/detail/PaintBlendKernels.h"

namespace paintmix {

using paintblend::Ch;
using paintblend::Rgb;

// The hue blocks again with a spare fourth lane, so the far mix loads each as one vector.
struct HueBlockLanes {
  alignas(16) float lanes[6][4][4];
};

// The palette and its lanes (PaintMixSettings.cpp), read by the mixes.
extern constinit PaintMixPalette gPalette;
extern constinit HueBlockLanes gHueBlockLanes;
// The real-blending switch (PaintMixing.cpp).
extern std::atomic<uint32_t> gRealBlending;
// Moves the mix generation on (PaintMixing.cpp).
void NextMixGeneration();

// The hue-aware mix of real blending (PaintHueMix.cpp).
uint32_t HueAwareMix(uint32_t a, uint32_t b);

inline uint32_t AlphaUnion(uint32_t a16, uint32_t b16) {
  return 0xFFFFu - (((0xFFFFu - a16) * (0xFFFFu - b16)) >> 16);
}

inline uint32_t WithAlpha(uint32_t c, uint32_t alpha) { return Rgb(c) | alpha << 24; }

// x's colour channels moved toward y's by w/256, the rounding on x's side, x's alpha kept; no
// branch, as the mixes' channels are random and a choice per channel would be a guess.
inline uint32_t RgbToward(uint32_t x, uint32_t y, uint32_t w) {
  uint32_t out = x & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const auto from = static_cast<int32_t>(Ch(x, shift)), to = static_cast<int32_t>(Ch(y, shift));
    // All ones when moving down: the step's size, then its sign, by the two's complement.
    const int32_t down = (to - from) >> 31;
    const auto size = static_cast<uint32_t>(((to - from) ^ down) - down);
    const auto step = static_cast<int32_t>((size * w) >> 8);
    out |= static_cast<uint32_t>(from + ((step ^ down) - down)) << shift;
  }
  return out;
}

}  // namespace paintmix
