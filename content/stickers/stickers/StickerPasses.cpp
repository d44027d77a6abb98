// The per-pixel passes of one sticker draw: a slot rendered into the work rectangle, and the
// row bands that lay a set down, bloom the glints and put the shadow under the image.
#include <algorithm>
#include <cmath>

#include "content/stickers/detail/StickerDrawing.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BilinearSample.h"

namespace stickerdraw {

namespace {

// Rounds to the nearest 1/65536, so 1.5 becomes 98304. The 64-bit result leaves room for positions
// far outside the source, which a rotated work rectangle reaches at its corners.
int64_t Fixed(double v) { return static_cast<int64_t>(std::round(v * 65536.0)); }

// CImNav8::SampleBilinear at 16.16 positions of any size.
uint8_t Sample8(const CImNav8& nav, int64_t x, int64_t y) {
  // The shift rounds down for negatives as well: x = -0.5 gives ix = -1 and a fraction of 128, so
  // the blend below still runs left to right.
  const int64_t ix = x >> 16, iy = y >> 16;
  const int32_t w = nav.GetWidth(), h = nav.GetHeight();
  // A position less than one pixel outside still blends with the edge; anything further out is 0.
  if (ix < -1 || iy < -1 || ix >= w || iy >= h) return 0;
  const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u,
                 fy = static_cast<uint32_t>(y >> 8) & 255u;
  if (ix >= 0 && iy >= 0 && ix < w - 1 && iy < h - 1) {
    const uint8_t* top = nav.Row(static_cast<int32_t>(iy)) + ix;
    const uint8_t* bottom = nav.Row(static_cast<int32_t>(iy) + 1) + ix;
    return static_cast<uint8_t>(
        LerpChannel(LerpChannel(top[0], top[1], fx), LerpChannel(bottom[0], bottom[1], fx), fy));
  }
  // Neighbours outside count as 0, so the plane's edge fades out over one pixel instead of
  // repeating its last value.
  auto at = [&](int64_t px, int64_t py) -> uint32_t {
    if (px < 0 || py < 0 || px >= w || py >= h) return 0;
    return nav.Row(static_cast<int32_t>(py))[px];
  };
  return static_cast<uint8_t>(LerpChannel(LerpChannel(at(ix, iy), at(ix + 1, iy), fx),
                                          LerpChannel(at(ix, iy + 1), at(ix + 1, iy + 1), fx), fy));
}

}  // namespace

// Works backwards: each pixel of the work rectangle is turned back through the rotation, scale and
// mirroring to a source position and sampled there, so no target pixel is left unwritten. 32-bit
// slots go through bilinear::Sample, the others through the 8-bit path. A lock that fails returns
// kStatusNoMemory before a pixel is written.
gCStatus RenderSlot(const StickerDrawing& d, int32_t slot, CImageBase* into) {
  CImageBase* source = d.sticker->GetImage(slot);
  float w = static_cast<float>(source->GetWidth()), h = static_cast<float>(source->GetHeight());
  // The larger of the two scales decides. A 400-pixel source drawn 100 wide and 100 high from 200
  // gives max(0.25, 0.5) = 0.5, which already takes a pyramid level; four-pixel sampling would
  // skip source pixels when shrinking further.
  const float s = std::max(d.drawnWidth / w, d.drawnHeight / h);
  if (s <= 0.5f) {
    source = d.sticker->GetPyramid(slot)->GetLevelForScale(s);
    if (!source) return kStatusDamaged;
    // The steps below must count in the level's pixels, so its size replaces the full image's.
    w = static_cast<float>(source->GetWidth());
    h = static_cast<float>(source->GetHeight());
  }
  float fx = w / d.drawnWidth, fy = h / d.drawnHeight;
  // A negative step mirrors about the middle, because the source position is measured from w / 2
  // and h / 2.
  if (d.record->mirrorH) fx = -fx;
  if (d.record->mirrorV) fy = -fy;
  // The sticker's centre relative to the work rectangle; it may lie outside it.
  const double cx = double(d.record->position.x) - d.work.left;
  const double cy = double(d.record->position.y) - d.work.top;
  const double c = d.cosine, sn = d.sine;
  // The source position of work pixel (0, 0). Unrotated, with w = 200, drawnWidth = 100 and cx =
  // 50, fx is 2 and u0 is 100 - 2 * 50 = 0.
  const int64_t u0 = Fixed(w / 2.0 + fx * (-cx * c + cy * sn));
  const int64_t v0 = Fixed(h / 2.0 + fy * (-cx * sn - cy * c));
  // ux and vx are the source steps for one pixel to the right, uy and vy for one row down. In the
  // example above ux is 2.0, stored as 131072.
  const int64_t ux = Fixed(double(fx) * c), vx = Fixed(double(fy) * sn);
  const int64_t uy = Fixed(-double(fx) * sn), vy = Fixed(double(fy) * c);
  const int32_t width = into->GetWidth(), height = into->GetHeight();
  if (into->GetBitsPerPixel() == 32) {
    CImNav from(source);
    CImNav to(into);
    if (!from.IsLocked() || !to.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < height; ++y) {
      int64_t u = u0 + uy * y, v = v0 + vy * y;
      uint32_t* row = to.Row(y);
      int32_t x = 0;
#if defined(__SSE2__)
      // Two neighbours at once where both lie inside on four pixels of one alpha.
      for (; x + 1 < width; x += 2, u += 2 * ux, v += 2 * vx)
        if (!bilinear::SamplePair(from, u, v, from, u + ux, v + vx, row + x)) {
          // SamplePair declined the pair, so both pixels are sampled singly.
          row[x] = bilinear::Sample(from, u, v);
          row[x + 1] = bilinear::Sample(from, u + ux, v + vx);
        }
#endif
      // Takes the last pixel of an odd width, or the whole row when the pair loop is not built.
      for (; x < width; ++x, u += ux, v += vx) row[x] = bilinear::Sample(from, u, v);
    }
  } else {
    CImNav8 from(source);
    CImNav8 to(into);
    if (!from.IsLocked() || !to.IsLocked()) return kStatusNoMemory;
    // Positions with a right and a lower neighbour inside read their four pixels directly.
    const uint64_t insideU = static_cast<uint64_t>(from.GetWidth() - 1) << 16;
    // The bound is the last index, not the size, so row + 1 still exists. A one-pixel side gives 0
    // and sends every position to Sample8.
    const uint64_t insideV = static_cast<uint64_t>(from.GetHeight() - 1) << 16;
    const uint8_t* first = from.Row(0);
    const int64_t stride = from.GetStride();
    for (int32_t y = 0; y < height; ++y) {
      int64_t u = u0 + uy * y, v = v0 + vy * y;
      uint8_t* row = to.Row(y);
      for (int32_t x = 0; x < width; ++x, u += ux, v += vx) {
        // As unsigned values, negative positions become huge, so one comparison tests both ends.
        if (static_cast<uint64_t>(u) < insideU && static_cast<uint64_t>(v) < insideV) {
          const uint8_t* top = first + (v >> 16) * stride + (u >> 16);
          const uint32_t fu = static_cast<uint32_t>(u >> 8) & 255u;
          row[x] = static_cast<uint8_t>(LerpChannel(LerpChannel(top[0], top[1], fu),
                                                    LerpChannel(top[stride], top[stride + 1], fu),
                                                    static_cast<uint32_t>(v >> 8) & 255u));
        } else {
          row[x] = Sample8(from, u, v);
        }
      }
    }
  }
  return kStatusOk;
}

namespace {

// Pixels of a row lit at once: their slopes, normals and light sums are taken together, the
// lights four pixels at a time.
constexpr int32_t kLitRun = 64;

// Lights and lays down image rows first to last. Each run of pixels takes two passes: the first
// gathers colour, slopes and light words, the second shades and blends, with normals and light
// sums computed for the whole run in between.
void LitRows(const StickerDrawing& d, int32_t first, int32_t last) {
  const SetRenders& set = *d.set;
  const PlacedSticker& rec = *d.record;
  // Offsets from work rectangle coordinates, which the slots use, to image coordinates, which the
  // output uses.
  const int32_t ox = d.work.left - d.bounds.left, oy = d.work.top - d.bounds.top;
  const int32_t rw = d.work.right - d.work.left, rh = d.work.bottom - d.work.top;
  CImNav colour(set.slot[0]);
  CImNav8 relief(set.slot[1]), shine(set.slot[2]), metal(set.slot[3]);
  // A slot that does not lock counts as absent. Without colour the pixels start as clear black,
  // and shine alone can still leave light on the image.
  const bool hasColour = colour.IsLocked(), hasRelief = relief.IsLocked();
  const bool hasShine = shine.IsLocked(), hasMetal = metal.IsLocked();
  // The dome tilt's half sizes are the image's; a one-pixel side has no dome.
  const int64_t halfW = d.image->GetWidth() / 2, halfH = d.image->GetHeight() / 2;
  const bool dome = d.lightMap && hasRelief;
  int64_t gx[kLitRun], gy[kLitRun], diffuse[kLitRun], spec[kLitRun];
  FVector3 normals[kLitRun];
  uint32_t words[kLitRun], colours[kLitRun];
  // Clips the band to the work rectangle. With oy = 10, band rows 0 to 32 become work rows 0 to
  // 22.
  for (int32_t y = std::max(first - oy, 0); y < std::min(last - oy, rh); ++y) {
    uint32_t* out = d.image->Row(y + oy) + ox;
    const uint32_t* in = hasColour ? colour.Row(y) : nullptr;
    const uint8_t* p = hasRelief ? relief.Row(y) : nullptr;
    // At the top and bottom edges the row stands in for its missing neighbour, which keeps the
    // reads inside the plane.
    const uint8_t* up = hasRelief ? relief.Row(std::max(y - 1, 0)) : nullptr;
    const uint8_t* down = hasRelief ? relief.Row(std::min(y + 1, rh - 1)) : nullptr;
    const uint8_t* shineRow = hasShine ? shine.Row(y) : nullptr;
    const uint8_t* metalRow = hasMetal ? metal.Row(y) : nullptr;
    // The glint image is half size: image rows 2k and 2k + 1 write to the same glint row.
    uint32_t* glintRow = d.setGlints ? d.glint->Row((y + oy) / 2) : nullptr;
    const int64_t domeY = dome ? DomeTilt(y, halfH) : 0;
    for (int32_t x0 = 0; x0 < rw; x0 += kLitRun) {
      const int32_t n = std::min(kLitRun, rw - x0);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i;
        uint32_t c = in ? in[x] : 0u;
        const uint32_t a1 = d.alphaTimesOpacity[c >> 24];
        // Pixels that opacity leaves at nothing skip the costly trip through HSL.
        if (d.recolour && a1 > 0)
          c = Recolour(c, rec.hueShift, rec.lightnessShift, rec.saturationShift);
        colours[i] = c;
        gx[i] = gy[i] = 0;
        if (p) {
          // Slopes are differences across two pixels: up 100 and down 90 give 10 times d.relief.
          gy[i] = (int64_t{up[x]} - int64_t{down[x]}) * d.relief;
          gx[i] = (int64_t{p[std::max(x - 1, 0)]} - int64_t{p[std::min(x + 1, rw - 1)]}) * d.relief;
          if (dome) {
            // Uses the prepared table of column tilts if there is one, else works out the same
            // column's tilt here.
            gx[i] += d.domeX ? d.domeX[x] : DomeTilt(x, halfW);
            gy[i] += domeY;
          }
        }
        uint32_t g = 0;
        // The shine strength comes from the shine plane, else from the metal plane, else, with
        // colour and relief, from the pixel's alpha after opacity. In other cases it stays 0.
        if (shineRow)
          g = shineRow[x];
        else if (metalRow)
          g = metalRow[x];
        else if (hasColour && hasRelief)
          g = a1;
        // Shine sits above bit 16 and metal in the low byte; LightSums takes these words and the
        // second pass unpacks them again.
        words[i] = g << 16 | (metalRow ? metalRow[x] : 0u);
      }
      // Slopes of 0 give the flat normal, as a set without relief has.
      ComputeBumpNormals(gx, gy, n, normals);
      LightSums(*d.renderer, normals, words, n, diffuse, spec);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i;
        const uint32_t g = words[i] >> 16, m = words[i] & 255u;
        // Clear with no shine: nothing to lay down.
        if ((colours[i] >> 24) == 0 && g == 0) continue;
        // Only full shine on full metal can feed the glint image, so just those pixels take the
        // single-pixel shader. The others use the sums of the run. Metal is passed as m + 1,
        // making 255 a full 256.
        uint32_t shaded;
        if (glintRow && g >= 254 && m == 255)
          shaded = ShadeStickerPixel(*d.renderer, normals[i], colours[i], d.lightMap, g, m + 1,
                                     glintRow + (x + ox) / 2);
        else
          shaded = ShadeStickerColourWithSums(normals[i], colours[i], d.lightMap, m + 1, diffuse[i],
                                              spec[i]);
        // The colours kept their own alpha until here, so opacity scales the laid-down alpha once.
        const uint32_t alpha = d.alphaTimesOpacity[shaded >> 24];
        out[x] = Over(out[x], alpha << 24 | (shaded & 0xFFFFFFu));
      }
    }
  }
}

}  // namespace

// Sets with relief, shine or metal planes go through the lighting; a plain colour set is
// recoloured, scaled by opacity and laid over the image directly.
void CompositeRows(const StickerDrawing& d, int32_t first, int32_t last) {
  if (d.set->HasPlanes()) {
    LitRows(d, first, last);
    return;
  }
  const PlacedSticker& rec = *d.record;
  const int32_t ox = d.work.left - d.bounds.left, oy = d.work.top - d.bounds.top;
  const int32_t rw = d.work.right - d.work.left, rh = d.work.bottom - d.work.top;
  CImNav colour(d.set->slot[0]);
  if (!colour.IsLocked()) return;
  for (int32_t y = std::max(first - oy, 0); y < std::min(last - oy, rh); ++y) {
    uint32_t* out = d.image->Row(y + oy) + ox;
    const uint32_t* in = colour.Row(y);
    for (int32_t x = 0; x < rw; ++x) {
      uint32_t c = in[x];
      const uint32_t a1 = d.alphaTimesOpacity[c >> 24];
      // Tested before recolouring, since such a pixel would change nothing.
      if (a1 == 0) continue;
      if (d.recolour) c = Recolour(c, rec.hueShift, rec.lightnessShift, rec.saturationShift);
      out[x] = Over(out[x], a1 << 24 | (c & 0xFFFFFFu));
    }
  }
}

// Adds the half-size glint image to the finished pixels, enlarging it on the way. Even positions
// take one glint pixel, odd ones average two, and positions odd both ways average four: x = 3, y =
// 2 averages pixels 1 and 2 of glint row 1.
void BloomRows(const StickerDrawing& d, int32_t first, int32_t last) {
  const int32_t width = d.image->GetWidth();
  for (int32_t y = first; y < last; ++y) {
    uint32_t* out = d.image->Row(y);
    const uint32_t* g0 = d.glint->Row(y / 2);
    // Fetched for even rows too, so the glint image needs a row beyond y / 2: image row 99 reads
    // glint rows 49 and 50.
    const uint32_t* g1 = d.glint->Row(y / 2 + 1);
    for (int32_t x = 0; x < width; ++x) {
      // White cannot get brighter, so the averaging is skipped.
      if ((out[x] & 0xFFFFFFu) == 0xFFFFFFu) continue;
      const int32_t gx = x / 2;
      uint32_t sum[3] = {0, 0, 0};
      uint32_t n = 0;
      auto add = [&](uint32_t v) {
        sum[0] += v >> 16 & 255u;
        sum[1] += v >> 8 & 255u;
        sum[2] += v & 255u;
        ++n;
      };
      add(g0[gx]);
      if (x & 1) add(g0[gx + 1]);
      if (y & 1) {
        add(g1[gx]);
        if (x & 1) add(g1[gx + 1]);
      }
      const uint32_t glint = (sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n);
      out[x] = Bloom(out[x], glint);
    }
  }
}

// Puts the shadow beneath what the image already holds. Without a mask that locks, the image stays
// as it is.
void ShadowRows(const StickerDrawing& d, int32_t first, int32_t last) {
  CImNav16 mask(d.mask);
  if (!mask.IsLocked()) return;
  const uint32_t colour = d.record->shadowColour;
  const auto opacity16 = static_cast<uint32_t>(std::lround(d.opacity * 65536.0f));
  // Offsets from image to mask coordinates: bounds.left = 100 and shadow.left = 96 make image
  // column 0 read mask column 4.
  const int32_t mx = d.bounds.left - d.shadow.left, my = d.bounds.top - d.shadow.top;
  const int32_t width = d.image->GetWidth();
  for (int32_t y = first; y < last; ++y) {
    uint32_t* out = d.image->Row(y);
    const int32_t row = y + my;
    // Rows and columns outside the mask read as 0, which gives a shadow of alpha 0.
    const uint16_t* m = row >= 0 && row < mask.GetHeight() ? mask.Row(row) : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t column = x + mx;
      const uint32_t v = m && column >= 0 && column < mask.GetWidth() ? m[column] : 0u;
      // The image is the upper operand here, the reverse of the compositing passes.
      out[x] = Over(ShadowPixel(colour, v, opacity16), out[x]);
    }
  }
}

}  // namespace stickerdraw
