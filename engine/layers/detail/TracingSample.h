#pragma once
#include <cstdint>

#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"

// A tracing image as the tracing walk samples it: bilinear inside, fading out over one image
// pixel beyond its edges (or repeating endlessly when it wraps).
struct TracingSource {
  const CImNav* pixels;
  int32_t width;
  int32_t height;
  bool wrap;

  uint32_t At(int32_t c, int32_t r) const { return pixels->Row(r)[c]; }

  // a towards b by f (0..255).
  static uint32_t Pair(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t t = (f * 0x810101u) >> 23;
    const uint32_t aa = a >> 24;
    const uint32_t ba = b >> 24;
    if (aa == 0) return ba == 0 ? a : (b & 0xFFFFFFu) | ((ba * t) >> 8) << 24;
    if (ba == 0) return (a & 0xFFFFFFu) | ((aa * (256 - t)) >> 8) << 24;
    if ((a & 0xFFFFFFu) == (b & 0xFFFFFFu)) {
      const uint32_t alpha = Step(aa, ba, t, 127);
      return (a & 0xFFFFFFu) | alpha << 24;
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
      out |= Step((a >> shift) & 255, (b >> shift) & 255, t, 0) << shift;
    return out;
  }

  // The colour with its alpha scaled by v (1..256), computed as 32 bits.
  static uint32_t Fade(uint32_t colour, uint32_t v) {
    const uint32_t alpha = ((v * (colour >> 8)) >> 24) & 255u;
    return (colour & 0xFFFFFFu) | alpha << 24;
  }

  uint32_t Sample(int32_t c, int32_t r, uint32_t fx, uint32_t fy) const {
    const int32_t lastC = width - 1;
    const int32_t lastR = height - 1;
    if (wrap) {
      const int32_t c1 = c + 1 == width ? 0 : c + 1;
      const int32_t r1 = r + 1 == height ? 0 : r + 1;
      return BilerpColour(At(c, r), At(c1, r), At(c, r1), At(c1, r1), fx, fy);
    }
    const bool insideC = c >= 0 && c <= width - 2;
    const bool insideR = r >= 0 && r <= height - 2;
    if (insideC && insideR)
      return BilerpColour(At(c, r), At(c + 1, r), At(c, r + 1), At(c + 1, r + 1), fx, fy);
    if (insideC && r == -1) return Fade(Pair(At(c, 0), At(c + 1, 0), fx), fy + 1);
    if (insideC && r == lastR) return Fade(Pair(At(c, lastR), At(c + 1, lastR), fx), 256 - fy);
    if (insideR && c == -1) return Fade(Pair(At(0, r), At(0, r + 1), fy), fx + 1);
    if (insideR && c == lastC) return Fade(Pair(At(lastC, r), At(lastC, r + 1), fy), 256 - fx);
    if (r == -1 && c == -1) return Fade(At(0, 0), (((fy + 1) * fx) >> 8) + 1);
    if (r == -1 && c == lastC) return Fade(At(lastC, 0), (((256 - fx) * fy) >> 8) + 1);
    if (r == lastR && c == -1) return Fade(At(0, lastR), (((256 - fy) * fx) >> 8) + 1);
    if (r == lastR && c == lastC)
      return Fade(At(lastC, lastR), (((256 - fx) * (255 - fy)) >> 8) + 1);
    return 0;
  }

 private:
  // a moved towards b by t/256, the change's magnitude rounded by `bias` (0 truncates).
  static uint32_t Step(uint32_t a, uint32_t b, uint32_t t, uint32_t bias) {
    return b >= a ? a + (((b - a) * t + bias) >> 8) : a - (((a - b) * t + bias) >> 8);
  }
};
