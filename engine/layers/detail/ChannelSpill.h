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
