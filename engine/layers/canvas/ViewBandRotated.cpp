/*
 * Paints one band of a view whose canvas is rotated, stepping a source position along with the
 * output pixels. WalkTurnedView turns rotation, zoom and flips into a start position and steps per
 * column and row; RenderBandRotated follows them and picks how to sample the display image by
 * zoom, dragging and live state. Samples are composed over desk colour, texture and shadow, and
 * the tracing image and grid go on top. The shadow tables and displayImage_ must be set before a
 * band starts, as the band just reads them.
 */
#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/TurnedViewWalk.h"
#include "engine/layers/detail/ViewBounds.h"
#include "engine/layers/detail/ViewPixels.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/SinCosTable.h"
#include "framework/image/CImNav.h"
#include "framework/widgets/CRegion.h"

// The turned view: every view pixel maps back to a display position on its own. Positions are
// 64-bit 16.16: at zoom 0.05 a pixel 4000 view pixels from the canvas lies 80000 canvas pixels
// away, which 32 bits would wrap back into the image and paint canvas on the far desk.

namespace {

// Slightly above one half, so a zoom of 0.5 that comes out a little high still averages boxes
// instead of interpolating.
constexpr float kViewBandRotatedBoxZoom = 0.5001f;
constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;

// Rounds to the nearest 1/65536. A later >> 16 floors, negatives included: -0.25 becomes -16384,
// which is texel -1 with fraction 0.75.
int64_t Fixed(double v) { return std::llround(v * 65536.0); }

// pixels stays null when the display image cannot be locked. stride counts pixels, not bytes, and
// At checks no bounds.
struct Display {
  const uint32_t* pixels = nullptr;
  int64_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t At(int32_t x, int32_t y) const { return pixels[y * stride + x]; }
};

int32_t Clamp(int64_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : static_cast<int32_t>(v)); }

// The 2 x 2 texels at (u >> 16, v >> 16); texels outside the image lend their inside
// neighbour's colour with no alpha, so the edge fades without colour from outside.
uint32_t SampleBilinear(const Display& d, int64_t u, int64_t v, bool plainFraction) {
  const int64_t ix = u >> 16, iy = v >> 16;
  if (ix < -1 || iy < -1 || ix > d.width - 1 || iy > d.height - 1) return 0;
  const auto fx = static_cast<uint32_t>(u & 0xFFFF), fy = static_cast<uint32_t>(v & 0xFFFF);
  const uint32_t wx = plainFraction ? fx >> 8 : SmoothWeight(fx);
  const uint32_t wy = plainFraction ? fy >> 8 : SmoothWeight(fy);
  const int32_t x0 = Clamp(ix, d.width - 1), x1 = Clamp(ix + 1, d.width - 1);
  const int32_t y0 = Clamp(iy, d.height - 1), y1 = Clamp(iy + 1, d.height - 1);
  const uint32_t keep0 = ix >= 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  const uint32_t keep1 = ix + 1 < d.width ? 0xFFFFFFFFu : 0x00FFFFFFu;
  const uint32_t keepTop = iy >= 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  const uint32_t keepBottom = iy + 1 < d.height ? 0xFFFFFFFFu : 0x00FFFFFFu;
  const uint32_t p00 = d.At(x0, y0) & keep0 & keepTop;
  const uint32_t p10 = d.At(x1, y0) & keep1 & keepTop;
  const uint32_t p01 = d.At(x0, y1) & keep0 & keepBottom;
  const uint32_t p11 = d.At(x1, y1) & keep1 & keepBottom;
  return LerpPixel(LerpPixel(p00, p10, wx), LerpPixel(p01, p11, wx), wy);
}

// The alpha-weighted mean of [u >> 16, (u + S) >> 16) by [v >> 16, (v + S) >> 16).
uint32_t SampleRotatedBox(const Display& d, int64_t u, int64_t v, int64_t s) {
  // At zoom 0.4 the side is 2.5 texels, so boxes starting at 0 and 2.5 take texels 0-1 and 2-4:
  // they share no texel and leave none out.
  const int64_t bx0 = u >> 16, bx1 = (u + s) >> 16, by0 = v >> 16, by1 = (v + s) >> 16;
  const int64_t x0 = bx0 < 0 ? 0 : bx0, x1 = bx1 > d.width ? d.width : bx1;
  const int64_t y0 = by0 < 0 ? 0 : by0, y1 = by1 > d.height ? d.height : by1;
  if (x0 >= x1 || y0 >= y1) return kTransparentWhite;
  uint64_t alpha = 0, red = 0, green = 0, blue = 0;
  for (int64_t y = y0; y < y1; ++y) {
    const uint32_t* row = d.pixels + y * d.stride;
    for (int64_t x = x0; x < x1; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      alpha += a;
      red += a * ((p >> 16) & 255u);
      green += a * ((p >> 8) & 255u);
      blue += a * (p & 255u);
    }
  }
  if (alpha == 0) return kTransparentWhite;
  // The area is that of the unclipped box, so texels beyond the image count as transparent: two
  // opaque texels of a 2 x 2 box give alpha 510 / 4 = 127. It cannot be zero, because boxes are
  // used from a side of nearly 2 texels upwards.
  const auto area = static_cast<uint64_t>((bx1 - bx0) * (by1 - by0));
  return static_cast<uint32_t>((alpha / area) << 24) | static_cast<uint32_t>((red / alpha) << 16) |
         static_cast<uint32_t>((green / alpha) << 8) | static_cast<uint32_t>(blue / alpha);
}

// One fall-off table read between two entries by the position's 8-bit fraction.
uint64_t Falloff(const uint32_t* table, int64_t p) {
  // Reads entry i + 1, so the caller must keep i below the last index. The difference is signed
  // for falling slopes: from 1000 to 600 at weight 128 it adds -400 * 128 >> 8 = -200, giving 800.
  const int64_t i = p >> 16;
  const auto f = static_cast<int64_t>(AlphaWeight(static_cast<uint32_t>((p >> 8) & 255)));
  const auto a = static_cast<int64_t>(table[i]), b = static_cast<int64_t>(table[i + 1]);
  return static_cast<uint64_t>(a + (((b - a) * f) >> 8));
}

}  // namespace

// The source position of view pixel (x, y) is u0 + x * ucol + y * urow, and likewise for v. The
// angle is negated because the walk goes from the view back to the image.
TurnedViewWalk WalkTurnedView(const CCanvas& canvas) {
  TurnedViewWalk w;
  float sine = 0.0f, cosine = 1.0f;
  SinCosTable::Get().Lookup(canvas.GetRotation() * -kTurn, sine, cosine);
  w.cosine = cosine;
  w.sine = sine;
  w.zoom = canvas.GetZoom();
  const double c = w.cosine, s = w.sine, z = w.zoom;
  const IRect view = canvas.GetViewRect();
  w.centreX = (view.left + view.right) / 2.0;
  w.centreY = (view.top + view.bottom) / 2.0;
  const double cx = w.centreX, cy = w.centreY;
  const int32_t canvasW = canvas.GetCanvasWidth(), canvasH = canvas.GetCanvasHeight();
  // The half texel counts positions from texel centres: a canvas 100 wide has its middle at 49.5,
  // halfway between texels 49 and 50.
  w.u0 = Fixed(canvasW / 2.0 - 0.5 + (-cx * c + cy * s) / z);
  w.v0 = Fixed(canvasH / 2.0 - 0.5 + (-cx * s - cy * c) / z);
  w.ucol = Fixed(c / z);
  w.vcol = Fixed(s / z);
  w.urow = Fixed(-s / z);
  w.vrow = Fixed(c / z);
  // Mirrored about the image's middle texel, as the unturned view mirrors pixel i to W - 1 - i.
  if (canvas.GetFlipHorizontal()) {
    // For a width of 100, u becomes 99 - u. Both steps of the axis must change sign with the
    // start, or the walk would leave the mirrored position after the first pixel.
    w.u0 = (static_cast<int64_t>(canvasW) - 1) * 65536 - w.u0;
    w.ucol = -w.ucol;
    w.urow = -w.urow;
  }
  if (canvas.GetFlipVertical()) {
    w.v0 = (static_cast<int64_t>(canvasH) - 1) * 65536 - w.v0;
    w.vcol = -w.vcol;
    w.vrow = -w.vrow;
  }
  return w;
}

void CCanvasDirtyRectUpdater::RenderBandRotated(const IRect& rect, CImage* viewImage) {
  CImNav nav(viewImage, &rect);
  if (!nav.IsLocked()) return;
  const IRect held = RectOffsetBack(nav.GetRect(), viewImage->GetOrigin());
  if (RectIsEmpty(held)) return;

  const Desk desk = DeskOf();
  // A texture that cannot be locked is left out.
  CImNav texNav(desk.texture);
  const bool textured = desk.texture && texNav.IsLocked();
  const uint32_t* texels = textured ? texNav.Row(0) : nullptr;
  const int64_t texStride = textured ? texNav.GetStride() / 4 : 0;
  const int32_t tw = texNav.GetWidth(), th = texNav.GetHeight();

  CImNav displayNav(displayImage_);
  Display d;
  if (displayNav.IsLocked()) {
    d.pixels = displayNav.Row(0);
    d.stride = displayNav.GetStride() / 4;
    d.width = displayNav.GetWidth();
    d.height = displayNav.GetHeight();
  }
  const bool live = IsLive();
  const int32_t canvasW = canvas_->GetCanvasWidth(), canvasH = canvas_->GetCanvasHeight();

  const TurnedViewWalk walk = WalkTurnedView(*canvas_);
  const double c = walk.cosine, s = walk.sine, z = walk.zoom;
  const IRect view = canvas_->GetViewRect();
  const double cx = walk.centreX, cy = walk.centreY;
  const int64_t u0 = walk.u0, v0 = walk.v0;
  const int64_t ucol = walk.ucol, vcol = walk.vcol, urow = walk.urow, vrow = walk.vrow;
  const int64_t boxSide = Fixed(1.0 / z);
  const bool box = canvas_->GetZoom() <= kViewBandRotatedBoxZoom;
  const bool plainFraction = canvas_->GetViewDragging() != 0;

  const bool shadow = ShadowTablesReady();
  // Must equal the margin in UpdateShadowRect: the tables are as long as shadowRect_, so entry m
  // lies at the canvas edge. A shadow width of 10 gives 24.
  const auto m = static_cast<int32_t>(shadowWidth_ * 2.4f);
  // The offset is taken off before turning, so the shadow keeps its direction on screen when the
  // canvas turns.
  const double sx0 = -shadowOffset_.x - cx, sy0 = -shadowOffset_.y - cy;
  const int64_t xs0 = Fixed((view.right - view.left) / 2.0 + m + (sx0 * c - sy0 * s));
  const int64_t ys0 = Fixed((view.bottom - view.top) / 2.0 + m + (sx0 * s + sy0 * c));
  const int64_t xscol = Fixed(c), yscol = Fixed(s), xsrow = Fixed(-s), ysrow = Fixed(c);
  const auto hlen = static_cast<int64_t>(horizontal_.GetSize());
  const auto vlen = static_cast<int64_t>(vertical_.GetSize());

  // A sample that is not opaque is laid over the desk, its texture and the shadow.
  auto compose = [&](int32_t x, int32_t y, int64_t xs, int64_t ys, uint32_t sample) {
    if (sample >> 24 == 255) return sample;
    uint32_t background = desk.colour;
    // The texture is picked by view position, so it stays upright and still while the canvas turns
    // or moves.
    if (textured)
      background = ModulateDesk(desk.colour, texels[Wrap(y, th) * texStride + Wrap(x, tw)]);
    if (shadow && xs >= 0 && (xs >> 16) < hlen - 1 && ys >= 0 && (ys >> 16) < vlen - 1) {
      // The tables are filled with scales 65536 and alpha * 257, so full strength gives back the
      // shadow's alpha: 65536 * 65535 >> 24 = 255.
      const uint64_t a =
          (Falloff(horizontal_.GetData(), xs) * Falloff(vertical_.GetData(), ys)) >> 24;
      background = BlendToward(background, shadowColour_, static_cast<uint32_t>(a));
    }
    const uint32_t alpha = sample >> 24;
    if (alpha != 0) background = BlendToward(background, sample, alpha);
    return background;
  };
  // Holds exactly when the scalar loop would call SampleBilinear. The weight below must match that
  // function's, or a seam would show where a row changes loops.
  const bool bilinear = d.pixels && !live && !box;
  auto weight = [plainFraction](int64_t p) {
    const auto f = static_cast<uint32_t>(p & 0xFFFF);
    return plainFraction ? f >> 8 : SmoothWeight(f);
  };

  for (int32_t y = held.top; y < held.bottom; ++y) {
    // Starting each row from its absolute position with integer steps gives a pixel the same u and
    // v in whatever band it falls, so neighbouring bands line up.
    const int64_t l = held.left;
    int64_t u = u0 + y * urow + l * ucol, v = v0 + y * vrow + l * vcol;
    int64_t xs = xs0 + y * xsrow + l * xscol, ys = ys0 + y * ysrow + l * yscol;
    uint32_t* out = nav.Row(y - held.top);
    int32_t x = held.left;
    // Four pixels at a time where all their texels lie inside the image.
    while (bilinear && x + 4 <= held.right) {
      int64_t us[4], vs[4];
      bool inside = true;
      for (int k = 0; k < 4; ++k) {
        us[k] = u + k * ucol;
        vs[k] = v + k * vcol;
        const int64_t ix = us[k] >> 16, iy = vs[k] >> 16;
        // The right and lower neighbours must exist too, as this path reads them without clamping.
        inside = inside && ix >= 0 && ix + 1 < d.width && iy >= 0 && iy + 1 < d.height;
      }
      if (!inside) break;
      uint32_t p00[4], p10[4], p01[4], p11[4], wx[4], wy[4];
      for (int k = 0; k < 4; ++k) {
        const uint32_t* row = d.pixels + (vs[k] >> 16) * d.stride + (us[k] >> 16);
        p00[k] = row[0];
        p10[k] = row[1];
        p01[k] = row[d.stride];
        p11[k] = row[d.stride + 1];
        wx[k] = weight(us[k]);
        wy[k] = weight(vs[k]);
      }
      const __m128i wxLo = PairWeights(wx[0], wx[1]), wxHi = PairWeights(wx[2], wx[3]);
      const __m128i top = LerpPixels4(FourPixels(p00[0], p00[1], p00[2], p00[3]),
                                      FourPixels(p10[0], p10[1], p10[2], p10[3]), wxLo, wxHi);
      const __m128i bottom = LerpPixels4(FourPixels(p01[0], p01[1], p01[2], p01[3]),
                                         FourPixels(p11[0], p11[1], p11[2], p11[3]), wxLo, wxHi);
      alignas(16) uint32_t samples[4];
      _mm_store_si128(
          reinterpret_cast<__m128i*>(samples),
          LerpPixels4(top, bottom, PairWeights(wy[0], wy[1]), PairWeights(wy[2], wy[3])));
      for (int k = 0; k < 4; ++k) {
        out[x - held.left] = compose(x, y, xs, ys, samples[k]);
        ++x;
        u += ucol;
        v += vcol;
        xs += xscol;
        ys += yscol;
      }
    }
    for (; x < held.right; ++x, u += ucol, v += vcol, xs += xscol, ys += yscol) {
      uint32_t sample = kTransparentWhite;
      if (!d.pixels) {
        sample = kTransparentWhite;
      } else if (live) {
        // A live display image is already laid out like the view, so it is read at (x, y); u and v
        // just tell whether the pixel lies on the canvas.
        const int64_t iu = u >> 16, iv = v >> 16;
        if (iu >= 0 && iu < canvasW && iv >= 0 && iv < canvasH && x >= 0 && y >= 0 && x < d.width &&
            y < d.height)
          sample = d.At(x, y);
      } else if (box) {
        sample = SampleRotatedBox(d, u, v, boxSide);
      } else {
        sample = SampleBilinear(d, u, v, plainFraction);
      }
      out[x - held.left] = compose(x, y, xs, ys, sample);
    }
  }
  // Drawn while the band is still locked and after its pixels, so that the grid lies over the
  // tracing image and both over the canvas.
  CanvasTracingHost* tracing = GetCanvasTracingHost();
  if (tracing->HasTracingImage()) tracing->DrawOverlayTransformed(held, nav);
  const CanvasGridSettings& grid = canvas_->GetGridSettings();
  if (grid.visible) (void)grid.Draw(held, nav);  // a cell too small to draw shows no lines
}
