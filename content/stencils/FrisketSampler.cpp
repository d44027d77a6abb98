/*
 * Turns destination pixels into stencil coverage. The constructor picks a level of the mask from
 * the scale and reduces scale, mirroring, rotation and position to an origin and per-column and
 * per-row steps in 16.16 level coordinates. Sample then needs only integer arithmetic for the
 * position: it adds up the steps and reads the level bilinearly, or averages several such reads
 * along one axis.
 */
#include "content/stencils/detail/FrisketSampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/stencils/CFrisketWidget.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"

namespace {

int32_t Fixed(double v) { return RoundToInt32(v * 65536.0); }

// The axis that is shrunk less decides, so that it keeps its detail: 0.125 by 0.5 gives a spread
// of min(8, 2) = 2 and level 1, while 0.25 both ways gives level 2.
int32_t ChooseLevel(float perPixelX, float perPixelY, int32_t levels) {
  const float smaller = std::min(perPixelX, perPixelY);
  if (smaller > 0.5f) return 0;
  const double spread = std::min(1.0 / perPixelX, 1.0 / perPixelY);
  return std::clamp(TruncToInt32(std::log2(spread)), 0, levels - 1);
}

// The level to sample, or null when the stencil cannot be drawn.
CImage8* LevelFor(const CFrisketWidget& stencil, float perPixelX, float perPixelY, double turns) {
  const int32_t levels = stencil.GetLevelCount();
  // The scales are tested by negated comparisons so that NaN is refused too.
  if (levels < 2 || !(perPixelX > 0) || !(perPixelY > 0) || !std::isfinite(turns)) return nullptr;
  return stencil.GetLevel(ChooseLevel(perPixelX, perPixelY, levels));
}

}  // namespace

FrisketSampler::FrisketSampler(const CFrisketWidget& stencil, float perPixelX, float perPixelY,
                               double turns, FPoint centre, bool average)
    : nav_(LevelFor(stencil, perPixelX, perPixelY, turns)) {
  if (!nav_.IsLocked()) return;
  level_ = ChooseLevel(perPixelX, perPixelY, stencil.GetLevelCount());
  CImage8* base = stencil.GetLevel(0);
  CImage8* level = stencil.GetLevel(level_);
  inverted_ = stencil.GetInverted() != 0;
  if (nav_.GetWidth() >= 2 && nav_.GetHeight() >= 2) {
    innerW_ = static_cast<uint32_t>(nav_.GetWidth() - 1);
    innerH_ = static_cast<uint32_t>(nav_.GetHeight() - 1);
    stride_ = nav_.Row(1) - nav_.Row(0);
  }

  // Level pixels per destination pixel: at scale 0.25 with a level a quarter of the base's width,
  // 4 * 0.25 = 1.
  double u = 1.0 / perPixelX * level->GetWidth() / base->GetWidth();
  double v = 1.0 / perPixelY * level->GetHeight() / base->GetHeight();
  if (stencil.GetMirrorH()) u = -u;
  if (stencil.GetMirrorV()) v = -v;
  // Negative, because destination offsets are turned back into the stencil's own frame.
  const double a = -turns * 2.0 * std::numbers::pi;
  const double c = std::cos(a);
  const double s = std::sin(a);
  colX_ = Fixed(c * u);
  colY_ = Fixed(s * v);
  rowX_ = Fixed(-s * u);
  rowY_ = Fixed(c * v);
  // Destination pixel (0, 0) relative to the centre, then onto the level's centre.
  const double dx = 0.5 - centre.x;
  const double dy = 0.5 - centre.y;
  originX_ = Fixed(level->GetWidth() / 2.0 - 0.5 + (c * dx - s * dy) * u);
  originY_ = Fixed(level->GetHeight() / 2.0 - 0.5 + (s * dx + c * dy) * v);

  // The level suits the less shrunk axis, so the other may skip pixels. At 0.125 by 0.5 on a
  // half-size level the steps are 4 and 1, and 4 samples along x are averaged.
  if (average && level_ > 0) {
    const int32_t spanX = TruncToInt32(std::fabs(u));
    const int32_t spanY = TruncToInt32(std::fabs(v));
    if (spanY >= 2) {
      count_ = spanY;
      avgY_ = 65536;
    } else if (spanX >= 2) {
      count_ = spanX;
      avgX_ = 65536;
    }
  }
}

uint8_t FrisketSampler::Sample(int32_t x, int32_t y) const {
  // Wrapping is harmless: positions far outside the level sample as 0.
  const auto px = static_cast<int32_t>(static_cast<uint32_t>(originX_) +
                                       static_cast<uint32_t>(colX_) * static_cast<uint32_t>(x) +
                                       static_cast<uint32_t>(rowX_) * static_cast<uint32_t>(y));
  const auto py = static_cast<int32_t>(static_cast<uint32_t>(originY_) +
                                       static_cast<uint32_t>(colY_) * static_cast<uint32_t>(x) +
                                       static_cast<uint32_t>(rowY_) * static_cast<uint32_t>(y));
  if (count_ == 1) return Bilinear(px, py);
  // count_ samples one level pixel apart, centred on the pixel.
  const int32_t half = (count_ - 1) * 32768;
  // For a count of 4, half is 1.5 pixels, giving samples at -1.5, -0.5, 0.5 and 1.5.
  int32_t sx = px - (avgX_ ? half : 0);
  int32_t sy = py - (avgY_ ? half : 0);
  uint32_t sum = 0;
  for (int32_t k = 0; k < count_; ++k, sx += avgX_, sy += avgY_) sum += Bilinear(sx, sy);
  return static_cast<uint8_t>(sum / static_cast<uint32_t>(count_));
}
