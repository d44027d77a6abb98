/*
 * Draws the canvas grid by one of two routes. An upright view is painted pixel by pixel into a
 * locked navigator, row by row; a rotated one goes to DrawGridLines, which maps the ends of each
 * line and draws it antialiased, and which also works without a canvas by scaling the grid to the
 * target image. Both take cell and origin from GridGeometryOf, widen the step until lines lie at
 * least 5 pixels apart, and derive each line's alpha from its weight and the opacity.
 */
#include <algorithm>
#include <cmath>

#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/detail/GridValues.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/LineDraw.h"

namespace {

constexpr double kMinimumCell = 0.001;
constexpr double kMinimumStep = 5.0;

// Every fifth and tenth line stands out.
int32_t LineWeight(double position, double cell) {
  // The cast drops the fraction, so a remainder below 1 counts as being on the line. With a cell
  // of 8, position 80 weighs 200, 40 weighs 120 and 8 weighs 60.
  if (static_cast<int32_t>(std::fmod(position, 10.0 * cell)) == 0) return 200;
  if (static_cast<int32_t>(std::fmod(position, 5.0 * cell)) == 0) return 120;
  return 60;
}

uint32_t LineAlpha(float opacity, int32_t weight) {
  return static_cast<uint32_t>(std::lround(opacity * static_cast<float>(weight)));
}

// Toward the line colour by alpha a; the pixel keeps its own alpha.
void GridBlendToward(uint32_t& pixel, uint32_t colour, uint32_t a) {
  if (a == 0) return;
  if (a >= 255) {
    pixel = colour | 0xFF000000u;
    return;
  }
  // Stretches alpha slightly for the blend: 100 stays 100, 128 becomes 129 and 254 becomes 255. As
  // a is below 255 here, the product fits in 32 bits.
  const uint32_t w = (a * 0x40807Fu) >> 22;
  uint32_t out = pixel & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t p = (pixel >> shift) & 0xFF, q = (colour >> shift) & 0xFF;
    out |= LerpChannel(p, q, w) << shift;
  }
  pixel = out;
}

// Takes a cell in view pixels. Cells under 5 pixels show only every fifth line, then every tenth,
// and so on: 2 gives 10, while 0.3 gives 1.5, 3, then 6. The step stays a multiple of the cell, so
// the lines left are true grid lines. The cell must be positive or the doubling would not end.
double ViewStep(double cell) {
  double s = cell;
  if (cell < kMinimumStep) {
    s = kMinimumStep * cell;
    while (s < kMinimumStep) s *= 2.0;
  }
  return s;
}

}  // namespace

gCStatus CanvasGridSettings::Draw(const IRect& rect, const CImNav& navigator) const {
  if (opacity == 0.0f || !canvas) return kStatusOk;
  if (!navigator.IsLocked()) return kStatusInvalidObject;
  const IPoint size{canvas->GetCanvasWidth(), canvas->GetCanvasHeight()};
  if (canvas->GetRotation() != 0.0f) {
    if (visible)
      DrawGridLines(*this, navigator.GetImage(),
                    FPoint{static_cast<float>(size.x), static_cast<float>(size.y)}, rect,
                    canvas->GetZoom(), FPoint{}, canvas);
    return kStatusOk;
  }
  const double z = canvas->GetZoom();
  const GridGeometry g = GridGeometryOf(*this, size);
  const double dx = QuantiseGrid(g.cell.x * z), dy = QuantiseGrid(g.cell.y * z);
  // Negated so that a zoom that is not a number is refused too.
  if (!(dx > kMinimumCell && dy > kMinimumCell)) return kStatusInvalidObject;
  const double sx = ViewStep(dx), sy = ViewStep(dy);

  // The grid's origin goes from canvas units to view pixels, then to root coordinates, then by the
  // canvas's place in its view; ox and oy below are the distance from there to the navigator's
  // first pixel.
  IPoint origin{static_cast<int32_t>(std::lround(g.origin.x * z)),
                static_cast<int32_t>(std::lround(g.origin.y * z))};
  origin = canvas->ViewToRoot(origin);
  const IRect view = canvas->GetViewRect();
  origin.x += view.left;
  origin.y += view.top;
  const double ox = navigator.GetRect().left - origin.x;
  const double oy = navigator.GetRect().top - origin.y;

  // First column whose distance from the origin is a multiple of sx: with sx = 10, ox = 13 gives
  // 7, since 13 + 7 = 20. An ox of 20 gives 10, which wraps to 0, and an ox of -3 gives 13, which
  // wraps to 3.
  double x0 = sx - std::fmod(ox, sx);
  if (x0 < 0.0) x0 += sx;
  if (x0 >= sx) x0 -= sx;
  const int32_t width = navigator.GetWidth();
  for (int32_t r = 0; r < navigator.GetHeight(); ++r) {
    uint32_t* row = navigator.Row(r);
    const double y = oy + r;
    // A fractional step still lands on single rows: with sy = 7.5 and y counted from 0, rows 0, 8,
    // 15 and 23 have remainders below 1.
    if (static_cast<int32_t>(std::fmod(y, sy)) == 0) {
      const uint32_t a = LineAlpha(opacity, LineWeight(y, dy));
      for (int32_t x = 0; x < width; ++x) GridBlendToward(row[x], colour, a);
    }
    // Columns on line rows too: crossings are drawn twice, which marks them.
    for (double x = x0; x < width; x += sx)
      GridBlendToward(row[static_cast<int32_t>(x)], colour,
                      LineAlpha(opacity, LineWeight(ox + x, dx)));
  }
  return kStatusOk;
}

void DrawGridLines(const CanvasGridSettings& grid, CImageBase* target, FPoint size,
                   const IRect& rect, float zoom, FPoint offset, const GridCanvasView* canvas) {
  if (grid.opacity == 0.0f || !target) return;
  double scaleX = zoom, scaleY = zoom;
  if (!canvas) {
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    // Without a canvas the whole size is fitted to the target before zoom: a target 200 wide for a
    // size of 400 gives 0.5 at zoom 1.
    scaleX = target->GetWidth() / static_cast<double>(size.x) * zoom;
    scaleY = target->GetHeight() / static_cast<double>(size.y) * zoom;
  }
  // Each step doubles until it spans 5 target pixels: a scale of 0 would never get there.
  if (!(scaleX > 0.0 && scaleY > 0.0 && std::isfinite(scaleX) && std::isfinite(scaleY))) return;
  const IPoint whole{static_cast<int32_t>(size.x), static_cast<int32_t>(size.y)};
  const GridGeometry g = GridGeometryOf(grid, whole);
  const double dx = QuantiseGrid(g.cell.x), dy = QuantiseGrid(g.cell.y);
  if (!(dx > kMinimumCell && dy > kMinimumCell)) return;
  // Works like ViewStep, but the result is in canvas units: a cell of 4 at scale 0.5 covers 2
  // pixels, so the step becomes 20, or 10 pixels.
  auto step = [](double d, double scale) {
    double s = d;
    if (scale * d < kMinimumStep) s = kMinimumStep * d;
    while (scale * s < kMinimumStep) s *= 2.0;
    return s;
  };
  const double sx = step(dx, scaleX), sy = step(dy, scaleY);

  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return;
  auto toCanvas = [&](double x, double y) {
    if (canvas) return canvas->ViewToCanvas(FPoint{static_cast<float>(x), static_cast<float>(y)});
    return FPoint{static_cast<float>(x / scaleX + offset.x),
                  static_cast<float>(y / scaleY + offset.y)};
  };
  // Relative to rect's corner, because the navigator was opened on rect.
  auto toTarget = [&](double x, double y) {
    FPoint p = canvas ? canvas->CanvasToView(FPoint{static_cast<float>(x), static_cast<float>(y)})
                      : FPoint{static_cast<float>((x - offset.x) * scaleX),
                               static_cast<float>((y - offset.y) * scaleY)};
    return FPoint{p.x - static_cast<float>(rect.left), p.y - static_cast<float>(rect.top)};
  };
  // In a rotated view the extremes can come from different corners, so all four are mapped.
  const FPoint corners[4] = {toCanvas(rect.left, rect.top), toCanvas(rect.right, rect.top),
                             toCanvas(rect.left, rect.bottom), toCanvas(rect.right, rect.bottom)};
  double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
  for (const FPoint& c : corners) {
    left = std::min<double>(left, c.x);
    right = std::max<double>(right, c.x);
    top = std::min<double>(top, c.y);
    bottom = std::max<double>(bottom, c.y);
  }
  left = std::max(left - 2.0, 0.0);
  top = std::max(top - 2.0, 0.0);
  right = std::min(right + 2.0, static_cast<double>(size.x));
  bottom = std::min(bottom + 2.0, static_cast<double>(size.y));
  if (!(left < right && top < bottom)) return;

  BlendContext context;
  // First line at or past canvas coordinate 0, in phase with the origin: with a step of 10, origin
  // 25 gives 5 and origin -3 gives 7.
  auto firstLine = [](double origin, double s) {
    double x0 = std::fmod(origin, s);
    return x0 < 0.0 ? x0 + s : x0;
  };
  for (double x = firstLine(g.origin.x, sx); x <= right; x += sx) {
    const uint32_t a = LineAlpha(grid.opacity, LineWeight(x - g.origin.x, dx));
    // Both ends are mapped separately, which tilts the line with the view. The line's alpha
    // replaces the top byte of the grid colour.
    const FPoint p0 = toTarget(x, 0.0), p1 = toTarget(x, size.y);
    DrawLineAA(p0.x, p0.y, p1.x, p1.y, (grid.colour & 0xFFFFFFu) | (a << 24), nav, context);
  }
  for (double y = firstLine(g.origin.y, sy); y <= bottom; y += sy) {
    const uint32_t a = LineAlpha(grid.opacity, LineWeight(y - g.origin.y, dy));
    const FPoint p0 = toTarget(0.0, y), p1 = toTarget(size.x, y);
    DrawLineAA(p0.x, p0.y, p1.x, p1.y, (grid.colour & 0xFFFFFFu) | (a << 24), nav, context);
  }
}
