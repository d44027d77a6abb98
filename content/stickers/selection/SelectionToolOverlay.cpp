/*
 * Draws the kept outline points as a dashed line into a view's image, limited to the rectangle
 * being repainted. It reads the default host's points directly, moves them from root to view
 * coordinates, and steps along each segment plotting single pixels. Having no points is a success
 * with nothing drawn.
 */
#include "content/stickers/selection/SelectionToolOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr uint32_t kDashDark = 0xFF202020u;
constexpr uint32_t kDashLight = 0xFFF0F0F0u;

}  // namespace

gCStatus DrawSelectionToolOutline(CCanvas* canvas, const IRect& rect, CImage* viewImage) {
  const std::vector<FPoint>& points = KeptOutlinePoints();
  if (canvas == nullptr || viewImage == nullptr || points.empty()) return kStatusOk;
  CImNav image(viewImage);
  if (!image.IsLocked()) return kStatusNoMemory;
  IPoint origin{0, 0};
  if (CWidget* view = canvas->GetViewWidget()) view->LocalToRoot(origin);
  const IRect area{std::max(rect.left, 0), std::max(rect.top, 0),
                   std::min(rect.right, image.GetWidth()),
                   std::min(rect.bottom, image.GetHeight())};
  if (area.right <= area.left || area.bottom <= area.top) return kStatusOk;
  // The dash phase runs on along the whole outline, so a redrawn piece matches its neighbours.
  double along = 0.0;
  const auto plot = [&](int32_t x, int32_t y, double at) {
    if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) return;
    // Dashes are 4 pixels long: distances from 0 up to 4 are dark, from 4 up to 8 light, then the
    // pattern repeats.
    image.Row(y)[x] = (static_cast<int64_t>(at / 4.0) & 1) ? kDashLight : kDashDark;
  };
  const size_t n = points.size();
  // The second condition gives a lone point one pass, as a segment from the point to itself, which
  // shows as one dark pixel.
  for (size_t i = 0; i + 1 < n || (i == 0 && n == 1); ++i) {
    const FPoint a = points[i], b = points[n == 1 ? 0 : i + 1];
    const double ox = origin.x, oy = origin.y;
    const double ax = a.x - ox, ay = a.y - oy, bx = b.x - ox, by = b.y - oy;
    const double dx = bx - ax, dy = by - ay;
    const double length = std::hypot(dx, dy);
    // Stepping by the longer axis leaves no gaps, and the minimum of 1 avoids dividing by zero.
    // From (0, 0) to (30, 40) there are 40 steps over a length of 50; step 4 plots (3, 4) at
    // distance 5, a light pixel.
    const int32_t steps =
        std::max(1, static_cast<int32_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
    for (int32_t s = 0; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      plot(static_cast<int32_t>(std::floor(ax + dx * t)),
           static_cast<int32_t>(std::floor(ay + dy * t)), along + length * t);
    }
    along += length;
  }
  return kStatusOk;
}
