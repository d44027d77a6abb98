/*
 * Draws a rounded rectangle with border and title band into the widget's own image. The setters
 * store a value and go through Rebuild, which on request discards the image, prepares a new one
 * and refreshes the effects. RenderImage paints in layers, each over the last: fill, top band,
 * bottom and side borders, then corners. Fractional lengths become blend weights on the one row,
 * column or ring of pixels that an edge only partly covers.
 */
#include "framework/widgets/classes/CRoRectWidget.h"

#include <cmath>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/detail/PixelMix.h"

namespace {

// Turns a coverage from 0 to 1 into a weight from 0 to 255, rounded and clamped: 0.25 gives 64 and
// 0.5 gives 128.
uint32_t Weight(float fraction) {
  const float k = std::round(fraction * 255.0f);
  return k <= 0.0f ? 0u : (k >= 255.0f ? 255u : static_cast<uint32_t>(k));
}

// A row or column index in float, held to [lo, hi] before it becomes an integer, so widths
// far beyond the image never reach an out-of-range conversion.
int32_t Index(float value, int32_t lo, int32_t hi) {
  const float f = std::floor(value);
  // Written as a negated comparison so that a NaN also ends up at lo.
  if (!(f >= static_cast<float>(lo))) return lo;
  if (f >= static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(f);
}

}  // namespace

CRoRectWidget::CRoRectWidget() : CImWidget(kRoRectWidgetTypeTag) {}

CRoRectWidget::~CRoRectWidget() = default;

// These report success although they change nothing, so callers that treat the widget as a plain
// image widget see no error.
gCStatus CRoRectWidget::ShowFrame(int32_t, uint32_t, uint32_t) { return 0; }
gCStatus CRoRectWidget::SetImage(CImage*, uint32_t, uint32_t) { return 0; }
gCStatus CRoRectWidget::SetImageList(gCImageList*) { return 0; }
gCStatus CRoRectWidget::NextFrame(uint32_t, uint32_t) { return 0; }

gCStatus CRoRectWidget::RenderImage() {
  CImage* image = GetImage();
  if (image == nullptr) return 0;
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  const uint32_t fill = Colour();
  const uint32_t border = borderColour_;
  const float r = radius_, bw = borderWidth_, tb = topBand_;
  const bool rounded = r > 0.0f && (corners_ & 15u) != 0;
  {
    // The navigator's block closes before CompressImage is called at the end.
    CImNav nav(image);
    if (!nav.IsLocked()) return kStatusNoMemory;
    if (width < 1 || height < 1) return 0;
    const int32_t w1 = width - 1, h1 = height - 1;
    auto fillRows = [&](int32_t first, int32_t last, uint32_t colour) {
      for (int32_t y = first < 0 ? 0 : first; y <= last && y <= h1; ++y) {
        for (int32_t x = 0; x < width; ++x) nav.Row(y)[x] = colour;
      }
    };
    fillRows(0, h1, fill);
    // Top band. A widget lower than the border plus 2 gets a negative band: every row range
    // below is held to the image.
    const float t = std::fmin(std::fmax(bw, tb), static_cast<float>(h1) - bw - 1.0f);
    // For height 50, border 2.5 and band 10.25, t is 10.25: rows 0 to 9 are solid border colour
    // and row 10 is mixed with weight 64 for the last quarter.
    const int32_t ft = Index(t, -1, height);
    if (t > 0.0f) {
      fillRows(0, ft - 1, border);
      if (ft <= h1) fillRows(ft, ft, pixelmix::CrossFade(fill, border, Weight(t - std::floor(t))));
    }
    if (bw > 0.0f) {
      const float b = std::fmax(t, static_cast<float>(h1) - bw + 1.0f);
      // In the same example b is 49 - 2.5 + 1 = 47.5: rows 48 and 49 are solid and row 47 gets
      // weight 128, which adds up to 2.5 rows.
      const int32_t fb = Index(b, -1, height);
      const int32_t s = Index(std::fmin(std::floor(bw), static_cast<float>(width - 2)), -1, width);
      fillRows(fb + 1, h1, border);
      if (fb >= 0 && fb <= h1) {
        fillRows(fb, fb, pixelmix::CrossFade(fill, border, Weight(std::floor(b) + 1.0f - b)));
      }
      // The partly covered column is drawn only while the left and right borders do not meet.
      const bool edge = bw < static_cast<float>(w1) - bw;
      const uint32_t edgeWeight = Weight(bw - static_cast<float>(s));
      for (int32_t y = ft < 0 ? 0 : ft; y <= fb && y <= h1; ++y) {
        uint32_t* row = nav.Row(y);
        for (int32_t x = 0; x < s; ++x) {
          row[x] = border;
          row[w1 - x] = border;
        }
        if (edge && s >= 0) {
          // Mixed from the pixel already there, so the blended top and bottom rows keep their
          // share. Up to here both sides of a row are alike, so one result serves both.
          const uint32_t mixed = pixelmix::CrossFade(row[s], border, edgeWeight);
          row[s] = mixed;
          row[w1 - s] = mixed;
        }
      }
    }
    if (rounded) {
      const int32_t half = (width < height ? width : height) / 2;
      // Goes past the radius to include the soft outer ring, but no further than half the shorter
      // side, which keeps the mirrored rows and columns inside the image.
      const int32_t n = Index(std::fmin(std::floor(r) + 2.0f, static_cast<float>(half)), 0, half);
      const float r1 = r + 1.0f;
      const float ri = std::fmax(0.0f, r - bw), ri1 = std::fmax(0.0f, r - bw + 1.0f);
      const int32_t fullBand = Index(tb, -1, height);
      const uint32_t bandEdge = pixelmix::CrossFade(fill, border, Weight(tb - std::floor(tb)));
      // The corners repaint the interior, so they need the colour a row had there: band, blended
      // band edge or fill.
      auto rowColour = [&](int32_t row) {
        if (!(tb > bw)) return fill;
        return row < fullBand ? border : (row == fullBand ? bandEdge : fill);
      };
      struct Corner {
        uint32_t flag;
        bool top;
        bool left;
      };
      constexpr Corner kCorners[4] = {
          {kTopLeft, true, true},
          {kTopRight, true, false},
          {kBottomLeft, false, true},
          {kBottomRight, false, false},
      };
      for (int32_t i = 0; i <= n; ++i) {
        const uint32_t topColour = rowColour(i), bottomColour = rowColour(h1 - i);
        for (int32_t j = 0; j <= n; ++j) {
          // Distances are measured from the arc's centre, r in from both edges, and are held at 0
          // beyond it, so pixels past the curve count as lying on the straight edge.
          const float dx = std::fmax(0.0f, r - static_cast<float>(j));
          const float dy = std::fmax(0.0f, r - static_cast<float>(i));
          const float d2 = dx * dx + dy * dy;
          const float d = std::sqrt(d2);
          auto at = [&](const Corner& c) -> uint32_t& {
            return nav.Row(c.top ? i : h1 - i)[c.left ? j : w1 - j];
          };
          for (const Corner& c : kCorners) {
            if ((corners_ & c.flag) == 0) continue;
            // More than one pixel outside the arc is fully transparent. With radius 20 the corner
            // pixel has d2 = 800, above 21 squared = 441.
            if (d2 > r1 * r1) {
              at(c) = 0;
            } else if (bw > 0.0f && bw < r) {
              const uint32_t rc = c.top ? topColour : bottomColour;
              if (d2 < ri * ri) {
                at(c) = rc;
              } else if (d2 <= ri1 * ri1) {
                // Blends over the one pixel outside the inner radius: with ri 17.5 and d 17.75,
                // the inner colour gets 255 - 64 = 191.
                at(c) = pixelmix::CrossFade(border, rc, 255u - Weight(d - ri));
              } else {
                at(c) = border;
              }
            }
          }
          // Only the ring between r and r + 1 is faded, after its colour is final: at radius 20, d
          // = 20.25 leaves a coverage of 191.
          if (d2 > r1 * r1 || !(d2 > r * r)) continue;
          const uint32_t coverage = Weight(r1 - d);
          for (const Corner& c : kCorners) {
            if ((corners_ & c.flag) != 0) at(c) = pixelmix::Fade(at(c), coverage);
          }
        }
      }
    }
  }
  // Square shapes stay uncompressed.
  return rounded ? CompressImage() : kStatusOk;
}

// With rebuild 0 the stored value changes but the old shape stays, so several properties can be
// set and drawn once by the last call.
gCStatus CRoRectWidget::Rebuild(uint32_t rebuild, uint32_t redraw) {
  if (rebuild != 0) {
    DeleteImage();
    if (const gCStatus status = CImWidget::PrepareImage()) return status;
    if (const gCStatus status = Refresh(0)) return status;
  }
  if (IsVisible() != 0) InvalidateContent(0);
  if (redraw != 0) Update();
  return 0;
}

gCStatus CRoRectWidget::SetLength(float& field, float value, uint32_t rebuild, uint32_t redraw) {
  // The shape turns lengths into row and column indexes.
  if (!std::isfinite(value)) return kStatusBadParameter;
  // Stored before the rebuild, so the new length remains even if drawing fails.
  field = value;
  return Rebuild(rebuild, redraw);
}

gCStatus CRoRectWidget::SetRadius(float radius, uint32_t rebuild, uint32_t redraw) {
  return SetLength(radius_, radius, rebuild, redraw);
}

gCStatus CRoRectWidget::SetBorderWidth(float width, uint32_t rebuild, uint32_t redraw) {
  return SetLength(borderWidth_, width, rebuild, redraw);
}

gCStatus CRoRectWidget::SetTopBandHeight(float height, uint32_t rebuild, uint32_t redraw) {
  return SetLength(topBand_, height, rebuild, redraw);
}

uint32_t& CRoRectWidget::GetBorderColour(uint32_t& out) const {
  out = borderColour_;
  return out;
}

gCStatus CRoRectWidget::SetBorderColour(uint32_t colour, uint32_t rebuild, uint32_t redraw) {
  borderColour_ = colour;
  return Rebuild(rebuild, redraw);
}

gCStatus CRoRectWidget::SetCorners(uint32_t flags, uint32_t rebuild, uint32_t redraw) {
  corners_ = flags;
  return Rebuild(rebuild, redraw);
}

gCStatus CRoRectWidget::AddCorners(uint32_t flags, uint32_t rebuild, uint32_t redraw) {
  return SetCorners(corners_ | flags, rebuild, redraw);
}

gCStatus CRoRectWidget::RemoveCorners(uint32_t flags, uint32_t rebuild, uint32_t redraw) {
  // Clears only the given bits: removing 3 from 15 leaves 12, the two bottom corners.
  return SetCorners(corners_ & ~flags, rebuild, redraw);
}

gCStatus CRoRectWidget::SetFillColour(uint32_t colour, uint32_t rebuild, uint32_t redraw) {
  // The colour is set without a redraw, since the image still shows the old fill until Rebuild has
  // run.
  if (const gCStatus status = SetColour(colour, 0)) return status;
  return Rebuild(rebuild, redraw);
}
