/*
 * Converts between positions and colours on a hue ring and a lightness and saturation diamond, and
 * draws the pixel shapes for them. Shaping comes before painting: the painters keep the alpha they
 * find, skip pixels where it is 0 and replace only the colour bits. Picking and painting share the
 * same column arithmetic, so a point inside the diamond picks the colour painted there. Strides
 * count pixels, except in the ring's alpha writer, which counts bytes.
 */
#include "ui/controls/DiamondGeometry.h"

#include <algorithm>
#include <cmath>

#include "framework/core/ColourSpace.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kFlat = 0.00001f;
constexpr uint32_t kDisabledGrey = 0xE6E6E6u;

// Rounded half away from zero and held to 0..255.
uint32_t RoundToByte(float value) {
  const float r = value >= 0.0f ? value + 0.5f : value - 0.5f;
  // Written as a negated test so that NaN also gives 0 and never reaches the integer cast.
  if (!(r > 0.0f)) return 0;
  if (r >= 255.0f) return 255;
  return static_cast<uint32_t>(r);
}

// Unlike RoundToByte this holds no range, so callers clamp the result themselves.
int32_t DiamondRoundHalfAway(float value) {
  return static_cast<int32_t>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

// The vertical coordinate of a column's diamond edge, as a fraction: -1 top, 1 bottom.
float DiamondV(float px, float py, float reach, float& u) {
  u = std::clamp(px / reach, -1.0f, 1.0f);
  const float hh = (1.0f - std::fabs(u)) * reach;
  // At the left and right corners the column has no height to divide by, so the sign of py picks
  // the end; a py of 0 counts as the bottom.
  if (hh < kFlat) return py < 0.0f ? -1.0f : 1.0f;
  return py / hh;
}

}  // namespace

uint32_t UnitToByte(float value) { return RoundToByte(value * 255.0f); }

uint32_t HlsBits(float hue, float lightness, float saturation) {
  // Without saturation the hue has no effect, so the grey is built directly. Either way the top
  // byte stays 0 for the caller's alpha.
  if (saturation == 0.0f) {
    const uint32_t g = UnitToByte(lightness);
    return g << 16 | g << 8 | g;
  }
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  HslToRgb(hue, lightness, saturation, r, g, b);
  return UnitToByte(r) << 16 | UnitToByte(g) << 8 | UnitToByte(b);
}

float DiamondReach(int32_t width, int32_t height) {
  const float side = static_cast<float>(std::min(width, height));
  // A side of 260 gives 170 * 0.5 - 2 = 83. Sides of 6 or less give a negative reach, which
  // DiamondUsable rejects.
  return side * (17.0f / 26.0f) * 0.5f - 2.0f;
}

bool DiamondUsable(float reach) { return std::isfinite(reach) && reach > 0.0f; }

DiamondPick PickInDiamond(float px, float py, float reach) {
  DiamondPick out;
  if (!DiamondUsable(reach)) return out;
  float u = 0.0f;
  const float v = DiamondV(px, py, reach, u);
  out.lightness = u * 0.5f + 0.5f;
  // v runs downwards, so the top edge gives saturation 1 and the bottom edge 0.
  out.saturation = 1.0f - (std::clamp(v, -1.0f, 1.0f) * 0.5f + 0.5f);
  if (std::fabs(v) >= 1.0f) {
    // Outside the diamond: slide along the nearest edge, from the top or bottom corner a to
    // the left or right corner b.
    const float ay = py <= 0.0f ? -reach : reach;
    const float bx = px <= 0.0f ? -reach : reach;
    const float ex = bx;
    const float ey = -ay;
    const float length2 = ex * ex + ey * ey;
    float t = length2 > 0.0f ? (px * ex + (py - ay) * ey) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    // With reach 100, the point (100, -100) projects to t = 0.5, the middle of the upper right
    // edge, so lightness becomes 0.75 where the column alone gave 1. Saturation stays at the 1
    // that the clamped v gave.
    out.lightness = (px <= 0.0f ? -t : t) * 0.5f + 0.5f;
  }
  return out;
}

float RingHueAt(float x, float y, int32_t width, int32_t height) {
  const float dx = x - static_cast<float>(width - 1) * 0.5f;
  const float dy = y - static_cast<float>(height - 1) * 0.5f;
  // With dx as the first argument, straight down is 0.5, left 0.25 and right 0.75; the hue wraps
  // between 1 and 0 at the top.
  return std::atan2(dx, dy) / kTwoPi + 0.5f;
}

void PaintDiamondColours(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, float hue,
                         float reach, bool greyed) {
  if (pixels == nullptr || !DiamondUsable(reach)) return;
  const float cx = static_cast<float>(width - 1) * 0.5f;
  const float cy = static_cast<float>(height - 1) * 0.5f;
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    const float dy = static_cast<float>(y) - cy;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t alpha = row[x] & 0xFF000000u;
      if (alpha == 0) continue;
      if (greyed) {
        row[x] = alpha | kDisabledGrey;
        continue;
      }
      float u = 0.0f;
      // Clamping gives the soft edge pixels just outside the diamond the colour of its edge.
      const float v = std::clamp(DiamondV(static_cast<float>(x) - cx, dy, reach, u), -1.0f, 1.0f);
      const float lightness = u * 0.5f + 0.5f;
      const float saturation = 1.0f - (v * 0.5f + 0.5f);
      row[x] = alpha | HlsBits(hue, lightness, saturation);
    }
  }
}

void PaintRingColours(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                      bool greyed) {
  if (pixels == nullptr) return;
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t alpha = row[x] & 0xFF000000u;
      if (alpha == 0) continue;
      if (greyed) {
        row[x] = alpha | kDisabledGrey;
        continue;
      }
      const float hue = RingHueAt(static_cast<float>(x), static_cast<float>(y), width, height);
      row[x] = alpha | HlsBits(hue, 0.5f, 1.0f);
    }
  }
}

void ShapeDiamond(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, float half) {
  if (pixels == nullptr) return;
  const float cx = static_cast<float>(width - 1) * 0.5f;
  const float cy = static_cast<float>(height - 1) * 0.5f;
  const float k = std::sqrt(0.5f);  // cos 45 = sin 45
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    const float py = static_cast<float>(y) - cy;
    for (int32_t x = 0; x < width; ++x) {
      const float px = static_cast<float>(x) - cx;
      // Turning the point by 45 degrees makes the diamond an upright square, so the larger
      // coordinate tells how far out it lies. Here half is half a side, not the distance to a
      // corner.
      const float m = std::max(std::fabs(px * k - py * k), std::fabs(py * k + px * k));
      if (!(half > 0.0f) || m > half + 1.0f) {
        row[x] = 0;
      } else if (m >= half) {
        // The edge fades over one pixel: with half 10, m = 10.25 cuts 64 and leaves alpha 191.
        const uint32_t cut = std::min(255u, RoundToByte((m - half) * 255.0f));
        row[x] = (255u - cut) << 24 | 0x808080u;
      } else {
        row[x] = 0xFF808080u;
      }
    }
  }
}

void WriteRingAlpha(uint8_t* alpha, int32_t step, int32_t width, int32_t height, int32_t rowBytes,
                    float outer, float inner) {
  if (alpha == nullptr) return;
  const float d = static_cast<float>(std::max(width, height) - 1);
  const float cx = static_cast<float>(width - 1) * 0.5f;
  const float cy = static_cast<float>(height - 1) * 0.5f;
  // The radii come from fractions of the longer side: 101 pixels with outer 1 give 100 * 0.5 - 1 =
  // 49. The missing pixel leaves room for the outward fade.
  const float ro = d * outer * 0.5f - 1.0f;
  const float ri = d * inner * 0.5f - 1.0f;
  const float low = (ri - 1.0f) * (ri - 1.0f);
  const float high = (ro + 1.0f) * (ro + 1.0f);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = alpha + static_cast<int64_t>(y) * rowBytes;
    const float dy = static_cast<float>(y) - cy;
    for (int32_t x = 0; x < width; ++x) {
      const float dx = static_cast<float>(x) - cx;
      const float r2 = dx * dx + dy * dy;
      uint32_t a = 0;
      // Comparing squares first spares the square root for pixels beyond both fades.
      if (r2 >= low && r2 <= high) {
        const float r = std::sqrt(r2);
        if (r >= ro) {
          a = 255u - RoundToByte((r - ro) * 255.0f);
        } else if (r <= ri) {
          a = 255u - RoundToByte((ri - r) * 255.0f);
        } else {
          a = 255u;
        }
      }
      // A step of 1 suits an 8-bit mask, and 4 the alpha bytes of 32-bit pixels.
      row[static_cast<int64_t>(x) * step] = static_cast<uint8_t>(a);
    }
  }
}

void ShapeHueTriangle(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                      float radius) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const float c = static_cast<float>(width - 1) * 0.5f;
  const float lastRow = static_cast<float>(std::max(height - 1, 1));
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    // The half width shrinks from c on the top row to 0 on the last, so the triangle points down.
    // Holding lastRow to at least 1 avoids dividing by zero for a single row.
    const float hw = (1.0f - static_cast<float>(y) / lastRow) * c;
    for (int32_t x = 0; x < width; ++x) {
      const float d = std::fabs(c - static_cast<float>(x));
      uint32_t a = 255;
      if (d >= hw + 1.0f) {
        row[x] = 0x00989898u;
        continue;
      }
      if (d > hw) {
        const int32_t edge = DiamondRoundHalfAway(256.0f - (d - hw) * 256.0f);
        a = static_cast<uint32_t>(std::clamp(edge, 0, 256)) * 255u / 256u;
      }
      const float dx = static_cast<float>(x) - c;
      // The circle's centre lies radius + 1 below the top row, so its arc rounds off the
      // triangle's upper side and, for a positive radius, row 0 comes out fully transparent.
      const float dy = static_cast<float>(y) - (radius + 1.0f);
      const float distance = std::sqrt(dx * dx + dy * dy);
      if (distance > radius) {
        const int32_t b = distance >= radius + 1.0f
                              ? 0
                              : DiamondRoundHalfAway(256.0f - (distance - radius) * 256.0f);
        // The two fades multiply: half covered by both, a pixel gets 127 * 128 / 256 = 63.
        a = a * static_cast<uint32_t>(std::clamp(b, 0, 256)) / 256u;
      }
      row[x] = a << 24 | 0x989898u;
    }
  }
}
