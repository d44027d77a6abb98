/*
 * Paints a stencil's content image, either a bitmap mask shaded as a relief or a ruler, and a
 * fitted preview of both. For a bitmap, the view transform first gives a clipped box, the sampler
 * fills it with coverage, and each pixel's red byte then holds a relief value that a last pass
 * turns into colour. While the stencil is being interacted with, the relief comes from a half-size
 * plane instead of from full-size neighbours. The preview reuses the same drawing by replacing the
 * widget's scale and location for the length of one call, so the order of saving and restoring
 * them matters.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/StencilHost.h"
#include "content/stencils/detail/FrisketSampler.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"
#include "framework/image/ops/Blur.h"
#include "framework/image/ops/Resample.h"

namespace {

// v / 256 rounded half away from zero.
int32_t RoundDiv256(int32_t v) { return v >= 0 ? (v + 128) >> 8 : -((-v + 128) >> 8); }

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 255u; }

// The relief's red byte into the colour of its row: below 128 darkens, above moves towards the
// highlight.
uint32_t Shade(uint32_t rowColour, uint32_t highlight, uint32_t alpha, uint32_t relief) {
  uint32_t out = alpha << 24;
  for (int shift : {16, 8, 0}) {
    const auto c = static_cast<int32_t>(Channel(rowColour, shift));
    int32_t v = c;
    if (relief < 128) {
      // The fixed-point factor yields the distance from 128 itself for 1 to 127, and 129 for the
      // full 128. A channel of 200 at relief 0 loses RoundDiv256(200 * 129) = 101 and becomes 99,
      // so the deepest shadow keeps about half the colour.
      const auto k = static_cast<int32_t>(((128u - relief) * 0x40807Fu) >> 22);
      v = c - RoundDiv256(c * k);
    } else if (relief > 128) {
      const auto k = static_cast<int32_t>(((relief - 128u) * 0x40807Fu) >> 22);
      v = c + RoundDiv256((static_cast<int32_t>(Channel(highlight, shift)) - c) * k);
    }
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

// The widget colour moved by 48/256 towards the grey of its row.
uint32_t RowColour(uint32_t colour, int32_t y, int32_t rows) {
  // Grey runs from 255 in row 0 down to nearly 0 in the last row. A channel of 100 in row 0 gains
  // RoundDiv256(155 * 48) = 29 and becomes 129. The callers' row loop guarantees rows is above
  // zero.
  const int32_t grey = 255 - static_cast<int32_t>(static_cast<int64_t>(y) * 255 / rows);
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const auto c = static_cast<int32_t>(Channel(colour, shift));
    out |= static_cast<uint32_t>(std::clamp(c + RoundDiv256((grey - c) * 48), 0, 255)) << shift;
  }
  return out;
}

int32_t Clamp(int32_t v, int32_t hi) { return std::clamp(v, 0, hi); }

}  // namespace

// Returns the box to draw in the target's own pixels, with the centre and the view pixels per mask
// pixel on each axis. The box is clipped to the target, so a stencil out of sight gives an empty
// or inverted rectangle that the caller must test for.
IRect CFrisketWidget::DrawingRect(const CImage& target, FPoint& centre, float& perX,
                                  float& perY) const {
  const float zoom = manager_->GetZoom();
  // The root splits the aspect between the axes and keeps the area: an aspect of 4 doubles the
  // width and halves the height.
  const float root = std::sqrt(aspect_);
  perX = scale_ * root * zoom;
  perY = scale_ / root * zoom;
  const IPoint canvas = manager_->GetCanvasSize();
  // location_ is measured from the middle of the canvas, hence the added half size; subtracting
  // the content bounds' corner below turns view coordinates into image ones.
  const FPoint view = manager_->CanvasToView({location_.x + static_cast<float>(canvas.x) / 2.0f,
                                              location_.y + static_cast<float>(canvas.y) / 2.0f});
  const IRect own = GetContentBounds();
  centre = {view.x - static_cast<float>(own.left), view.y - static_cast<float>(own.top)};
  const double hw = static_cast<double>(imageBounds_.right - imageBounds_.left) * perX / 2.0;
  const double hh = static_cast<double>(imageBounds_.bottom - imageBounds_.top) * perY / 2.0;
  const double a =
      (static_cast<double>(rotation_) + manager_->GetViewRotation()) * 2.0 * std::numbers::pi;
  const double c = std::cos(a);
  const double s = std::sin(a);
  // Two corners are enough, since the other two mirror them through the centre. The margins here
  // and in the rounding leave room for soft edge samples.
  const double ex = std::max(std::fabs(hw * c + hh * s), std::fabs(hw * c - hh * s)) + 2.0;
  const double ey = std::max(std::fabs(hw * s + hh * c), std::fabs(hw * s - hh * c)) + 2.0;
  IRect r{RoundToInt32(centre.x - ex) - 2, RoundToInt32(centre.y - ey) - 2,
          RoundToInt32(centre.x + ex) + 2, RoundToInt32(centre.y + ey) + 2};
  r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, target.GetWidth()),
       std::min(r.bottom, target.GetHeight())};
  return r;
}

void CFrisketWidget::DrawBitmap(CImage& target) {
  if (levelCount_ < 2 || !manager_ || !manager_->HasView()) return;
  CImNav nav(&target);
  if (!nav.IsLocked()) return;
  FPoint centre;
  float perX = 0, perY = 0;
  const IRect r = DrawingRect(target, centre, perX, perY);
  const int32_t w = nav.GetWidth();
  const int32_t h = nav.GetHeight();
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = nav.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      // Pixels outside the box are zeroed because the image may hold an earlier drawing, and the
      // relief reads them as neighbours with no coverage.
      if (y < r.top || y >= r.bottom || x < r.left || x >= r.right) row[x] = 0;
    }
  }
  if (r.right <= r.left || r.bottom <= r.top) return;
  const double turns = static_cast<double>(rotation_) + manager_->GetViewRotation();
  const bool quick = interactive_ != 0;
  const FrisketSampler sampler(*this, perX, perY, turns, centre, !quick);
  if (!sampler.Ready()) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = nav.Row(y);
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t s = sampler.Sample(x, y);
      // Coverage goes into alpha and, at full quality, also into green and blue, leaving red free
      // for the relief. The quick path needs alpha alone.
      row[x] = quick ? s << 24 : (s << 24) | (s << 8) | s;
    }
  }
  if (quick) {
    QuickRelief(nav, r);
  } else {
    // The relief from the diagonal neighbours' green, before any red is written over it.
    for (int32_t y = r.top; y < r.bottom; ++y) {
      uint32_t* row = nav.Row(y);
      const uint32_t* below = nav.Row(Clamp(y + 1, h - 1));
      const uint32_t* above = nav.Row(Clamp(y - 1, h - 1));
      for (int32_t x = r.left; x < r.right; ++x) {
        if ((row[x] >> 24) == 0) continue;
        const int32_t g1 = static_cast<int32_t>(Channel(below[Clamp(x + 1, w - 1)], 8));
        const int32_t g0 = static_cast<int32_t>(Channel(above[Clamp(x - 1, w - 1)], 8));
        // Equal neighbours give 128, which leaves the row colour unchanged. Green values of 200
        // below right and 100 above left give 100 - 50 + 128 = 178, a lighter pixel.
        const int32_t red = std::clamp((g1 >> 1) - (g0 >> 1) + 128, 0, 255);
        row[x] = (row[x] & 0xFF00FFFFu) | (static_cast<uint32_t>(red) << 16);
      }
    }
  }
  uint32_t colour = 0;
  GetColour(colour);
  const uint32_t mean = (Channel(colour, 16) + Channel(colour, 8) + Channel(colour, 0)) / 3;
  // A nearly white stencil could not get visibly lighter, so its raised edges move towards mid
  // grey instead.
  const uint32_t highlight = mean > 220 ? 0xFF808080u : 0xFFFFFFFFu;
  // The shade of every relief value, made again only when the row's colour changes (rows
  // share a grey in runs).
  uint32_t shades[256];
  uint32_t shadesFor = 0;
  bool haveShades = false;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint32_t rowColour = RowColour(colour, y, h);
    if (!haveShades || rowColour != shadesFor) {
      // Built with alpha 0 so that each pixel can add its own coverage; the colour is not
      // multiplied by it.
      for (uint32_t e = 0; e < 256; ++e) shades[e] = Shade(rowColour, highlight, 0, e);
      shadesFor = rowColour;
      haveShades = true;
    }
    uint32_t* row = nav.Row(y);
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t alpha = row[x] >> 24;
      if (alpha) row[x] = (alpha << 24) | shades[Channel(row[x], 16)];
    }
  }
}

// Fills the red byte from alpha alone, on the same diagonal and scale as the full-quality relief,
// but from a blurred half-size plane. It relies on DrawBitmap having written coverage for the
// whole of a non-empty box.
void CFrisketWidget::QuickRelief(CImNav& nav, const IRect& r) {
  // Each half-size pixel: the four samples of a 2 x 2 block, summed and times 64.
  const int32_t hw = (r.right - r.left + 1) / 2;
  const int32_t hh = (r.bottom - r.top + 1) / 2;
  CImage half;
  if (half.Create(hw, hh) != kStatusOk) return;
  CImNav hn(&half);
  if (!hn.IsLocked()) return;
  // An odd last row or column counts its own samples twice.
  for (int32_t y = 0; y < hh; ++y) {
    uint32_t* out = hn.Row(y);
    const uint32_t* a = nav.Row(r.top + 2 * y) + r.left;
    const uint32_t* b = nav.Row(std::min(r.top + 2 * y + 1, r.bottom - 1)) + r.left;
    const int32_t last = r.right - r.left - 1;
    for (int32_t x = 0; x < hw; ++x) {
      const int32_t x0 = 2 * x;
      const int32_t x1 = std::min(x0 + 1, last);
      // Four samples of 255 give 1020 * 64 = 65280, which still fits the 16 bits masked out when
      // the plane is spread.
      out[x] = ((a[x0] >> 24) + (a[x1] >> 24) + (b[x0] >> 24) + (b[x1] >> 24)) * 64;
    }
  }
  (void)BlurPixels32(&hn, 0.5f, 0);
  // The half-size plane spread back bilinearly over the box and one pixel around it, each
  // value already divided by 512; columns' positions are worked out once.
  const int32_t gw = r.right - r.left + 2;
  const int32_t gh = r.bottom - r.top + 2;
  std::unique_ptr<int32_t[]> spread(new (std::nothrow) int32_t[static_cast<size_t>(gw) * gh]);
  std::unique_ptr<int32_t[]> columns(new (std::nothrow) int32_t[static_cast<size_t>(gw) * 3]);
  if (!spread || !columns) return;
  for (int32_t i = 0; i < gw; ++i) {
    // Positions are in 1/256 of a half-size pixel, with pixel centres aligned: box pixel p = i - 1
    // lies at 128p - 64. So p = 1 gives 64, a quarter of the way from column 0 to column 1, and p
    // = 0 is clamped to column 0.
    const int32_t fx = std::clamp((i - 1) * 128 - 64, 0, (hw - 1) * 256);
    columns[3 * i] = fx >> 8;
    columns[3 * i + 1] = std::min((fx >> 8) + 1, hw - 1);
    columns[3 * i + 2] = fx & 255;
  }
  for (int32_t j = 0; j < gh; ++j) {
    const int32_t fy = std::clamp((j - 1) * 128 - 64, 0, (hh - 1) * 256);
    const int32_t ay = fy & 255;
    const uint32_t* row0 = hn.Row(fy >> 8);
    const uint32_t* row1 = hn.Row(std::min((fy >> 8) + 1, hh - 1));
    int32_t* out = spread.get() + static_cast<size_t>(j) * gw;
    for (int32_t i = 0; i < gw; ++i) {
      const int32_t x0 = columns[3 * i], x1 = columns[3 * i + 1], ax = columns[3 * i + 2];
      // 64 bits are needed because 65280 times both weights of 256 passes the range of int32_t.
      const int64_t top = static_cast<int64_t>(row0[x0] & 0xFFFFu) * (256 - ax) +
                          static_cast<int64_t>(row0[x1] & 0xFFFFu) * ax;
      const int64_t bottom = static_cast<int64_t>(row1[x0] & 0xFFFFu) * (256 - ax) +
                             static_cast<int64_t>(row1[x1] & 0xFFFFu) * ax;
      // The shift removes both weights. Full coverage ends as 65280 / 512 = 127, so a difference
      // of two values stays within 127 either way.
      out[i] = static_cast<int32_t>(((top * (256 - ay) + bottom * ay) >> 16) / 512);
    }
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = nav.Row(y);
    const int32_t* above = spread.get() + static_cast<size_t>(y - r.top) * gw;
    // The spread plane starts one pixel above and left of the box, so its row y - r.top belongs to
    // pixel row y - 1, and two rows further is y + 1. The same shift makes index i the left
    // neighbour and i + 2 the right one.
    const int32_t* below = above + 2 * gw;
    for (int32_t x = r.left; x < r.right; ++x) {
      if ((row[x] >> 24) == 0) continue;
      const int32_t i = x - r.left;
      const int32_t red = std::clamp(128 + below[i + 2] - above[i], 0, 255);
      row[x] = (row[x] & 0xFF00FFFFu) | (static_cast<uint32_t>(red) << 16);
    }
  }
}

void CFrisketWidget::DrawContentImage(CImage& image) {
  if (kind_ == FrisketKind::kBitmap) {
    DrawBitmap(image);
    return;
  }
  if (kind_ == FrisketKind::kRuler) {
    DrawRuler(image);
    return;
  }
  // Kinds without a drawing of their own show nothing but their effects.
  image.Clear();
}

void CFrisketWidget::DrawPreview(CImage& target) {
  if (!target.IsAllocated() || !manager_ || !manager_->HasView()) return;
  const bool ruler = kind_ == FrisketKind::kRuler;
  if (!ruler && (kind_ != FrisketKind::kBitmap || levelCount_ < 2)) return;
  // A ruler's thin lines are drawn at twice the size and boxed down, so they stay crisp.
  std::unique_ptr<CImage> doubled;
  if (ruler) {
    doubled.reset(new CImage(target.GetWidth() * 2, target.GetHeight() * 2));
    if (!doubled || !doubled->IsAllocated()) return;
  }
  CImage& drawn = ruler ? *doubled : target;
  // The frame with the effects' margins, as the placement takes it, in view pixels.
  const IRect own = GetContentBounds();
  const IRect fx = GetOuterBounds();
  const float mx =
      std::max(0.0f, 0.7f * static_cast<float>((fx.right - fx.left) - (own.right - own.left)));
  const float my =
      std::max(0.0f, 0.7f * static_cast<float>((fx.bottom - fx.top) - (own.bottom - own.top)));
  std::array<FPoint, 4> outer{};
  PlacementCorners(2.0f, {mx, my, mx, my}, outer);
  float l = outer[0].x, t = outer[0].y, r = outer[0].x, b = outer[0].y;
  for (const FPoint& p : outer) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  }
  const int32_t boxW = RoundToInt32(r) - RoundToInt32(l) + 4;
  const int32_t boxH = RoundToInt32(b) - RoundToInt32(t) + 4;
  // The larger ratio decides, so both sides fit: a 400 x 200 box in a 100 x 100 image gives 4, and
  // the scale becomes a quarter of itself, less 5 percent for a border.
  const float fit = std::max(static_cast<float>(boxW) / static_cast<float>(drawn.GetWidth()),
                             static_cast<float>(boxH) / static_cast<float>(drawn.GetHeight()));
  // Written as a negation so that NaN is refused too.
  if (!(fit > 0) || !std::isfinite(fit)) return;
  // Both fields are restored at the end, so no return may be added in between.
  const float scale = scale_;
  const FPoint location = location_;
  scale_ = scale_ / fit * 0.95f;
  const IPoint canvas = manager_->GetCanvasSize();
  // The reverse of the mapping in DrawingRect: the view point chosen here comes out there as the
  // middle of the drawn image.
  const FPoint at = manager_->ViewToCanvas(
      {static_cast<float>(own.left) + static_cast<float>(drawn.GetWidth()) / 2.0f,
       static_cast<float>(own.top) + static_cast<float>(drawn.GetHeight()) / 2.0f});
  location_ = {at.x - static_cast<float>(canvas.x) / 2.0f,
               at.y - static_cast<float>(canvas.y) / 2.0f};
  if (ruler) {
    DrawRuler(drawn);
    (void)CopyImage(&target, &drawn, true);  // a failed copy leaves the preview as it was
  } else {
    DrawBitmap(target);
  }
  scale_ = scale;
  location_ = location;
}
