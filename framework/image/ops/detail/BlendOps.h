#pragma once
#include <cstdint>

// Channel formulas shared by the per-pixel blend functions and their span forms. s is the
// source channel, d the destination channel, both 0..255; each returns the target t that the
// source alpha then mixes towards. Written without branches so that span loops vectorise.
namespace blend_ops {

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// d moved towards t by a/256, exact at a = 255; the shift of a negative product floors.
inline int32_t Mix(int32_t t, int32_t d, int32_t a) {
  const int32_t mixed = d + (((t - d) * a) >> 8);
  return a == 255 ? t : mixed;
}

struct Multiply {
  static int32_t T(int32_t s, int32_t d) { return (s * d) >> 8; }
};
struct Screen {
  static int32_t T(int32_t s, int32_t d) { return 255 - (((255 - s) * (255 - d)) >> 8); }
};
struct Lighten {
  static int32_t T(int32_t s, int32_t d) { return s > d ? s : d; }
};
struct Darken {
  static int32_t T(int32_t s, int32_t d) { return s < d ? s : d; }
};
// Factors s + 1 and 256 - s: a source of 127 or 128 leaves the destination as it is.
struct HardLight {
  static int32_t T(int32_t s, int32_t d) {
    const int32_t low = ((s + 1) * d) >> 7;
    const int32_t high = 255 - (((256 - s) * (255 - d)) >> 7);
    return s < 128 ? low : high;
  }
};
struct OverlayPlain {
  static int32_t T(int32_t s, int32_t d) {
    const int32_t low = (d * s) >> 7;
    const int32_t high = 255 - (((255 - d) * (255 - s)) >> 7);
    return d < 128 ? low : high;
  }
};
struct HardLightPlain {
  static int32_t T(int32_t s, int32_t d) {
    const int32_t low = (d * s) >> 7;
    const int32_t high = 255 - (((255 - d) * (255 - s)) >> 7);
    return s < 128 ? low : high;
  }
};
struct Overlay {
  static int32_t T(int32_t s, int32_t d) {
    const int32_t low = ((s + 1) * d) >> 7;
    const int32_t high = 255 - (((256 - s) * (255 - d)) >> 7);
    return d < 128 ? low : high;
  }
};
struct Difference {
  static int32_t T(int32_t s, int32_t d) { return Abs(s - d); }
};
struct InverseDifference {
  static int32_t T(int32_t s, int32_t d) { return 255 - Abs(s - d); }
};
struct NegativeDifference {
  static int32_t T(int32_t s, int32_t d) { return Abs((255 - s) - d); }
};
struct InverseNegativeDifference {
  static int32_t T(int32_t s, int32_t d) { return 255 - Abs((255 - s) - d); }
};

}  // namespace blend_ops
