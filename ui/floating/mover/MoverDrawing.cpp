/*
 * Draws a turned image and a soft-edged disc by writing pixels directly into a locked 32-bit
 * target. Both routines first clip a bounding box to the target, then work out a weight for each
 * pixel in it and blend the row in place. The image routine walks target pixels and maps each one
 * back into the source, so a turn leaves no holes. The source position is kept in 16.16 fixed
 * point and stepped along the row, and the sampler turns it into a coverage that sets the blend.
 */
#include "ui/floating/mover/MoverDrawing.h"

#include <algorithm>
#include <cmath>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// One channel moved towards `to` by `weight` / 255, rounded.
uint32_t MoverBlendChannel(uint32_t from, uint32_t to, uint32_t weight) {
  // Signed arithmetic, since the target value may be lower. The bias of 127 takes the sign of the
  // difference, so the truncating division rounds to nearest both ways: 200 towards 100 at weight
  // 128 gives -12927 / 255 = -50, so 150. Weight 255 lands exactly on `to`.
  const int32_t d = static_cast<int32_t>(to) - static_cast<int32_t>(from);
  const int32_t step = (d * static_cast<int32_t>(weight) + (d >= 0 ? 127 : -127)) / 255;
  return static_cast<uint32_t>(static_cast<int32_t>(from) + step);
}

// The pixel moved towards the colour's red, green and blue by `weight`; alpha kept.
uint32_t MoverBlendPixel(uint32_t pixel, uint32_t colour, uint32_t weight) {
  uint32_t out = pixel & 0xFF000000u;
  for (int shift = 16; shift >= 0; shift -= 8)
    out |= MoverBlendChannel(pixel >> shift & 0xFFu, colour >> shift & 0xFFu, weight) << shift;
  return out;
}

// A source sample at a point in 16.16 fixed point: bilinear over the four neighbours, pixels
// outside the source counting as 0. `channel` picks a byte of a 32-bit source (24: alpha).
uint32_t MoverSample(CImNav* nav32, CImNav8* nav8, int32_t w, int32_t h, int64_t fx, int64_t fy,
                     int channel, uint32_t* colour) {
  // The shift rounds down, also below zero, and the mask gives the matching positive fraction:
  // -0.5 becomes cell -1 with fraction 0x8000.
  const int64_t x0 = fx >> 16, y0 = fy >> 16;
  const auto ax = static_cast<uint32_t>(fx & 0xFFFF), ay = static_cast<uint32_t>(fy & 0xFFFF);
  uint32_t values[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const int64_t x = x0 + (k & 1), y = y0 + (k >> 1);
    // A skipped neighbour keeps its 0, which fades the image's border instead of cutting it off
    // hard.
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    if (nav8 != nullptr) {
      values[k] = nav8->Row(static_cast<int32_t>(y))[x];
    } else {
      const uint32_t p = nav32->Row(static_cast<int32_t>(y))[x];
      values[k] = p >> channel & 0xFFu;
      // The colour is not interpolated: the last neighbour with a non-zero channel supplies it, so
      // fully transparent pixels never tint the edge.
      if (colour != nullptr && values[k] != 0) *colour = p;
    }
  }
  // The two weights on each axis add up to 65536, so the full sum is scaled by 2^32; adding 2^31
  // before the shift rounds it. Values 255 and 0 with ax at one half and ay 0 give 127.5, rounded
  // to 128.
  const uint64_t top = values[0] * (65536u - ax) + static_cast<uint64_t>(values[1]) * ax;
  const uint64_t bottom = values[2] * (65536u - ax) + static_cast<uint64_t>(values[3]) * ax;
  const uint64_t v = (top * (65536u - ay) + bottom * ay + (1ull << 31)) >> 32;
  return static_cast<uint32_t>(std::min<uint64_t>(v, 255u));
}

}  // namespace

void DrawRotatedImage(const CImNav& target, CImageBase* source, FPoint centre, FPoint direction) {
  if (source == nullptr || !target.IsLocked()) return;
  const int32_t sw = source->GetWidth(), sh = source->GetHeight();
  if (sw <= 0 || sh <= 0) return;
  const bool eight = source->GetBytesPerPixel() == 1;
  // Only the navigator that fits the pixel size receives the source; the other is built on null,
  // and the lock test below asks only the one in use.
  CImNav8 nav8(eight ? source : nullptr);
  CImNav nav32(eight ? nullptr : source);
  if (eight ? !nav8.IsLocked() : !nav32.IsLocked()) return;
  const float dx = direction.x, dy = direction.y;
  const float hw = static_cast<float>(sw) * 0.5f, hh = static_cast<float>(sh) * 0.5f;
  // The turned rectangle's bounding box, widened by 2 pixels and clipped to the target.
  const float ex = std::fabs(dx) * hw + std::fabs(dy) * hh;
  // A 40 by 20 source turned to direction (0, 1) has half extents of 10 across and 20 down.
  const float ey = std::fabs(dy) * hw + std::fabs(dx) * hh;
  const int32_t left = std::max(0, static_cast<int32_t>(std::floor(centre.x - ex)) - 2);
  const int32_t top = std::max(0, static_cast<int32_t>(std::floor(centre.y - ey)) - 2);
  // The right and bottom bounds are exclusive. A box wholly off the target leaves them at or below
  // left or top, so the loops do not run.
  const int32_t right =
      std::min(target.GetWidth(), static_cast<int32_t>(std::ceil(centre.x + ex)) + 3);
  const int32_t bottom =
      std::min(target.GetHeight(), static_cast<int32_t>(std::ceil(centre.y + ey)) + 3);
  // The source's x axis runs along the direction, its y axis a quarter turn clockwise of it.
  const auto fixed = [](float v) { return static_cast<int64_t>(std::llround(v * 65536.0)); };
  // One target pixel to the right moves the source point by (dx, -dy), so the inner loop needs
  // only two additions.
  const int64_t stepXx = fixed(dx), stepXy = fixed(-dy);
  for (int32_t y = top; y < bottom; ++y) {
    const float ly = static_cast<float>(y) - centre.y;
    const float lx0 = static_cast<float>(left) - centre.x;
    // The inverse turn: the offset from the centre is projected onto the source's two axes. Half
    // the size minus 0.5 turns this into a pixel index, as the middle of a 4 pixel wide source
    // lies at index 1.5. Starting afresh on each row keeps the step's rounding error from building
    // up down the image.
    int64_t sx = fixed(lx0 * dx + ly * dy + hw - 0.5f);
    int64_t sy = fixed(-lx0 * dy + ly * dx + hh - 0.5f);
    uint32_t* row = target.Row(y);
    for (int32_t x = left; x < right; ++x, sx += stepXx, sy += stepXy) {
      uint32_t colour = 0;
      const uint32_t c = MoverSample(&nav32, eight ? &nav8 : nullptr, sw, sh, sx, sy, 24,
                                     eight ? nullptr : &colour);
      if (c == 0) continue;
      if (eight) {
        row[x] = c >= 255 ? 0xFF000000u : MoverBlendPixel(row[x], 0, c);
      } else {
        row[x] = c >= 255 ? (row[x] & 0xFF000000u) | (colour & 0xFFFFFFu)
                          : MoverBlendPixel(row[x], colour, c);
      }
    }
  }
}

void DrawDisc(const CImNav& target, FPoint centre, float radius, uint32_t colour) {
  // Written as a negated comparison so that a NaN radius is turned away too.
  if (!target.IsLocked() || !(radius > 0.0f)) return;
  const int32_t left = std::max(0, static_cast<int32_t>(std::floor(centre.x - radius - 1.0f)));
  const int32_t top = std::max(0, static_cast<int32_t>(std::floor(centre.y - radius - 1.0f)));
  const int32_t right =
      std::min(target.GetWidth(), static_cast<int32_t>(std::ceil(centre.x + radius + 1.0f)) + 1);
  const int32_t bottom =
      std::min(target.GetHeight(), static_cast<int32_t>(std::ceil(centre.y + radius + 1.0f)) + 1);
  const uint32_t alpha = colour >> 24;
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* row = target.Row(y);
    for (int32_t x = left; x < right; ++x) {
      const float d =
          std::hypot(static_cast<float>(x) - centre.x, static_cast<float>(y) - centre.y);
      if (d < radius) {
        row[x] = colour;
      } else if (d < radius + 1.0f) {
        // The rim's fade in 256ths: an opaque colour 0.25 pixels beyond the radius gives e = 64
        // and a weight of 255 * 192 / 256 = 191.
        const auto e = static_cast<uint32_t>(std::lround((d - radius) * 256.0f));
        const uint32_t a = alpha * (256u - std::min(e, 256u)) / 256u;
        if (a == 0) continue;
        row[x] = a >= 255 ? colour : MoverBlendPixel(row[x], colour, a);
      }
    }
  }
}
