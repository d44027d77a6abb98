#include "app/RestoredWindowSize.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kMinWidth = 640;
constexpr int32_t kMinHeight = 480;
constexpr int32_t kSmallScreenWidth = 1024;

IPoint NinetyPercent(IPoint size) {
  const auto part = [](int32_t side, int32_t least) {
    return std::max(least, static_cast<int32_t>(std::lround(static_cast<double>(side) * 0.9)));
  };
  return IPoint{part(size.x, kMinWidth), part(size.y, kMinHeight)};
}

}  // namespace

IPoint RestoredWindowSize(IPoint backdrop, IPoint workArea, IPoint* remembered) {
  if (backdrop.x <= kSmallScreenWidth) return NinetyPercent(backdrop);
  // A remembered size below the least window is none (a window of no size cannot be used).
  const bool usable = remembered->x >= kMinWidth && remembered->y >= kMinHeight;
  if (usable && remembered->x < workArea.x && remembered->y < workArea.y) return *remembered;
  *remembered = NinetyPercent(backdrop);
  return *remembered;
}
