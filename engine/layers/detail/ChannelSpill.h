#pragma once
#include <cstdint>

// Half of `from`'s excess over the cap goes to `first`, and what `first` cannot take above the
// cap joins the other half for `second`.
inline void SpillHalf(int64_t& from, int64_t& first, int64_t& second, int64_t cap) {
  int64_t half = (from - cap) / 2;
  first += half;
  if (first > cap) {
    half += first - cap;
    first = cap;
  }
  second += half;
  from = cap;
}

// Over-lit channels give their excess to the others instead of clipping, so that too much light
// turns a colour toward white rather than toward a brighter hue: red's excess goes half to
// green and half to blue, green's half to red and half to blue, blue's half to red and half to
// green, and a green pushed over by that hands its excess to red, which is capped.
inline void SpillChannels(int64_t& r, int64_t& g, int64_t& b, int64_t cap) {
  if (r > cap) {
    const int64_t half = (r - cap) / 2;
    g += half;
    b += half;
    r = cap;
  }
  if (g > cap) SpillHalf(g, r, b, cap);
  if (b > cap) {
    SpillHalf(b, r, g, cap);
    if (g > cap) {
      r += g - cap;
      g = cap;
      if (r > cap) r = cap;
    }
  }
}

// A colour lit with a pixel's terms: per channel C, diffuse x C + the metallic reflection +
// (C + 768) x spec in 8.16 fixed point, spilled at full and packed with the colour's alpha.
inline uint32_t LitChannels(uint32_t colour, int64_t diffuse, int64_t spec,
                            const int64_t metal[3]) {
  const int64_t cr = (colour >> 16) & 255u, cg = (colour >> 8) & 255u, cb = colour & 255u;
  int64_t r = diffuse * cr + metal[0] + (cr + 768) * spec;
  int64_t g = diffuse * cg + metal[1] + (cg + 768) * spec;
  int64_t b = diffuse * cb + metal[2] + (cb + 768) * spec;
  constexpr int64_t kFull = 0xFFFFFF;
  SpillChannels(r, g, b, kFull);
  return (colour & 0xFF000000u) | static_cast<uint32_t>(r >> 16) << 16 |
         static_cast<uint32_t>(g >> 16) << 8 | static_cast<uint32_t>(b >> 16);
}
