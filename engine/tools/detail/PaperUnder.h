#pragma once
#include <cstdint>

#include "framework/image/CImNav.h"

namespace paint {

// The paper colour with alpha t under a colour n of alpha a1, by the over operator: what a
// layer that keeps its alpha shows where paint thinned a cell.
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

}  // namespace paint
