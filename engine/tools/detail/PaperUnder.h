#pragma once
// What shows through paint that thinned on a layer whose transparency is locked: the mixed
// colour laid over the canvas's paper so the cell's alpha can stay as it was.
#include <cstdint>

#include "framework/image/CImNav.h"

namespace paint {

// n's colour (alpha a1) over the paper carrying alpha t, as red, green and blue.
inline uint32_t PaperUnder(uint32_t n, uint32_t a1, uint32_t t, uint32_t paper) {
  const uint32_t p = paper & 0xFFFFFFu, rgb = n & 0xFFFFFFu;
  if (a1 == 0 || p == rgb) return p;
  if (t == 0) return rgb;
  uint32_t out = 0;
  if (t == 255) {
    const uint32_t w = (a1 * 0x40807Fu) >> 22;
    for (uint32_t s = 0; s <= 16; s += 8)
      out |= LerpChannel((p >> s) & 255u, (rgb >> s) & 255u, w) << s;
    return out;
  }
  const uint64_t a = a1 * 257u, tt = t * 257u;
  const uint64_t combined = 65535u - (((65535u - a) * (65535u - tt)) >> 16);
  const uint64_t paperShare = (tt * (65535u - a)) >> 16;
  for (uint32_t s = 0; s <= 16; s += 8) {
    const uint64_t c = (((p >> s) & 255u) * paperShare + ((rgb >> s) & 255u) * a) / combined;
    out |= static_cast<uint32_t>(c > 255 ? 255 : c) << s;
  }
  return out;
}

// The mixed colour `mixed` on a cell that had alpha a0, with that alpha kept.
inline uint32_t KeepCellAlpha(uint32_t mixed, uint32_t a0, uint32_t paper) {
  const uint32_t a1 = mixed >> 24;
  if (a1 >= a0) return (mixed & 0xFFFFFFu) | a0 << 24;
  const uint32_t t = (a0 - a1) * 255u / (255u - a1);
  return PaperUnder(mixed, a1, t, paper) | a0 << 24;
}

}  // namespace paint
