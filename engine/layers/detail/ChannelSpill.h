#pragma once
#include <cstdint>

// Over-lit channels give their excess to the others instead of clipping, so that too much light
// turns a colour toward white rather than toward a brighter hue: red's excess goes half to
// green and half to blue; green's half to red (what red cannot take above the cap joins the
// half for blue) and half to blue; blue's likewise to red and green, and a green pushed over
// by that hands its excess to red, which is capped.
inline void SpillChannels(int64_t& r, int64_t& g, int64_t& b, int64_t cap) {
  if (r > cap) {
    const int64_t half = (r - cap) / 2;
    g += half;
    b += half;
    r = cap;
  }
  if (g > cap) {
    int64_t half = (g - cap) / 2;
    r += half;
    if (r > cap) {
      half += r - cap;
      r = cap;
    }
    b += half;
    g = cap;
  }
  if (b > cap) {
    int64_t half = (b - cap) / 2;
    r += half;
    if (r > cap) {
      half += r - cap;
      r = cap;
    }
    g += half;
    b = cap;
    if (g > cap) {
      r += g - cap;
      g = cap;
      if (r > cap) r = cap;
    }
  }
}
