// A ruler draws itself as a tinted band with graduations, numbers, unit labels and end caps,
// all chosen anew at every drawing from the zoom, its scale and length and the document's
// resolution, so that major ticks stay at least 20 screen pixels apart on round values.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/RulerScale.h"
#include "content/stencils/StencilHost.h"
#include "content/stencils/detail/RulerGlyphCache.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/ImageDraw.h"
#include "framework/image/ops/LineDraw.h"

namespace {

constexpr uint32_t kTickColour = 0xFF202020u;
constexpr uint32_t kBorderGrey = 0x969696u;
constexpr uint32_t kEndCapImage = 124032u;
constexpr double kDefaultResolution = 75.0;

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
Vec Unit(Vec v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0 ? Vec{v.x / n, v.y / n} : Vec{1, 0};
}
FPoint F(Vec v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

// The widget colour moved by 64/256 towards the grey of its row.
uint32_t BandColour(uint32_t colour, int32_t y, int32_t rows) {
  const int32_t grey = 255 - static_cast<int32_t>(static_cast<int64_t>(y) * 255 / rows);
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const auto c = static_cast<int32_t>((colour >> shift) & 255u);
    const int32_t d = (grey - c) * 64;
    const int32_t v = c + (d >= 0 ? (d + 128) >> 8 : -((-d + 128) >> 8));
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const double ca = (a >> shift) & 255u;
    const double cb = (b >> shift) & 255u;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

bool Inside(Vec p, int32_t w, int32_t h) { return p.x >= 0 && p.y >= 0 && p.x <= w && p.y <= h; }

}  // namespace

void CFrisketWidget::DrawRuler(CImage& target) {
  if (!target.IsAllocated() || target.GetBytesPerPixel() != 4 || !manager_ || !manager_->HasView())
    return;
  if (RulerGlyphCount() <= 11 && BuildRulerGlyphs() != kStatusOk) return;
  CImNav nav(&target);
  if (!nav.IsLocked()) return;
  const int32_t tw = nav.GetWidth();
  const int32_t th = nav.GetHeight();
  const double z = manager_->GetZoom();
  const double s = scale_;
  const double length = std::max(10.0, static_cast<double>(rulerLength_) * s * z);
  const double width = std::max(2.0, 65.0 * s * z);
  const double major = std::min(7.0, width / 2);
  const double minor = std::min(4.0, width / 3);

  // The total turn, snapped to upright near whole turns.
  double a = std::fmod(static_cast<double>(rotation_) + manager_->GetViewRotation(), 1.0);
  if (a < 0) a += 1;
  if (a >= 0.99999 || a < 1e-5) a = 0;
  const IPoint canvas = manager_->GetCanvasSize();
  const FPoint view = manager_->CanvasToView({location_.x + static_cast<float>(canvas.x) / 2.0f,
                                              location_.y + static_cast<float>(canvas.y) / 2.0f});
  const IRect own = GetContentBounds();
  const Vec centre{view.x - static_cast<double>(own.left), view.y - static_cast<double>(own.top)};
  const double angle = a * 2 * std::numbers::pi;
  const Vec e{std::cos(angle), std::sin(angle)};
  const Vec n{-e.y, e.x};
  auto corner = [&](double u, double v) { return centre + e * u + n * v; };
  Vec tl = corner(-length / 2, -width / 2), tr = corner(length / 2, -width / 2);
  Vec bl = corner(-length / 2, width / 2), br = corner(length / 2, width / 2);
  // Past a half turn the band is read from its other side, so numbers never stand on their
  // heads.
  if (a >= 0.5) {
    std::swap(tl, br);
    std::swap(tr, bl);
  }
  const Vec along = Unit(tr - tl);
  const Vec across = Unit(bl - tl);

  uint32_t colour = 0;
  (void)GetColour(colour);
  // The band: coverage from the pixel centre's distance to each side, the row's tint, and a
  // soft grey rim within 1.5 pixels of the outline.
  for (int32_t y = 0; y < th; ++y) {
    uint32_t* row = nav.Row(y);
    const uint32_t fill = BandColour(colour, y, th);
    for (int32_t x = 0; x < tw; ++x) {
      const Vec d = Vec{x + 0.5, y + 0.5} - centre;
      const double u = std::fabs(d.x * e.x + d.y * e.y);
      const double v = std::fabs(d.x * n.x + d.y * n.y);
      const double inU = length / 2 - u;
      const double inV = width / 2 - v;
      const double cover = std::clamp(inU + 0.5, 0.0, 1.0) * std::clamp(inV + 0.5, 0.0, 1.0);
      const auto alpha = static_cast<uint32_t>(std::lround(cover * 255));
      if (alpha == 0) {
        row[x] = 0;
        continue;
      }
      const double rim = std::min(inU, inV);
      const uint32_t rgb = rim < 1.5 ? Mix(fill, kBorderGrey, 1 - std::max(0.0, rim) / 1.5) : fill;
      row[x] = (alpha << 24) | rgb;
    }
  }

  double resolution = manager_->GetDocumentResolution();
  if (!(resolution > 0) || !std::isfinite(resolution)) resolution = kDefaultResolution;
  const bool numbers = width > 24 && RulerGlyphCount() > 13;
  CImage8* digit = RulerGlyph(0);
  const double halfDigit = digit != nullptr ? digit->GetHeight() / 2.0 : 0.0;
  BlendContext blend;
  struct Edge {
    Vec start;
    Vec inward;
    uint32_t units;
  };
  Edge edges[2] = {{tl, across, firstUnits_}, {bl, across * -1.0, secondUnits_}};
  const int passes = width >= 50 ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const Edge& edge = edges[pass];
    const uint32_t units = edge.units <= 3 ? edge.units : 0;  // 4 has no scale: pixels
    const RulerScale scale =
        ComputeRulerScale(units, static_cast<float>(z), scale_, rulerLength_, resolution, numbers);
    const Vec first = edge.start + along * (20 * s * z);
    for (int32_t i = 0; i <= 2 * scale.ticks; ++i) {
      const Vec base = first + along * (i * scale.halfStep);
      const Vec tip = base + edge.inward * (i % 2 == 0 ? major : minor);
      if (!Inside(base, tw, th) || !Inside(tip, tw, th)) continue;
      DrawLineAA(static_cast<float>(base.x), static_cast<float>(base.y), static_cast<float>(tip.x),
                 static_cast<float>(tip.y), kTickColour, nav, blend);
    }
    if (numbers) {
      for (const RulerScale::Number& number : scale.numbers) {
        const Vec base = first + along * (number.index * scale.halfStep);
        const Vec at = base + edge.inward * (major + halfDigit);
        char16_t text[32] = {};
        for (size_t k = 0; k < number.text.size() && k + 1 < std::size(text); ++k)
          text[k] = static_cast<char16_t>(number.text[k]);
        (void)DrawRulerNumber(target, gCString(text), F(at), F(along),
                              kTickColour);  // a missing glyph
      }
    }
    CImage8* label = RulerGlyph(kRulerFirstLabelGlyph + static_cast<int32_t>(units));
    if (width > 36 && length > 90 && label != nullptr && label->IsAllocated()) {
      const Vec at = edge.start + along * (14 + label->GetWidth() / 2.0) +
                     edge.inward * (major + 2.8 * halfDigit);
      DrawRulerGlyph(target, kTickColour, *label, F(at), F(along));
    }
  }

  // End caps, turned along the band, their centres half their height in from each end.
  if (CImage* cap = CImage::Get(kEndCapImage, nullptr, nullptr)) {
    const double h = cap->GetHeight() / 2.0;
    const Vec mid = (tl + bl) * 0.5;
    const Vec far = (tr + br) * 0.5;
    const IRect all{0, 0, tw, th};
    // The image library turns the other way round: a positive angle is anticlockwise here.
    const auto turn = static_cast<float>(-(std::atan2(along.y, along.x) + std::numbers::pi / 2));
    (void)DrawImageRotated(&target, cap, turn, F(mid + along * h), all, true);
    (void)DrawImageRotated(&target, cap, turn - static_cast<float>(std::numbers::pi),
                           F(far - along * h), all, true);
  }
}
