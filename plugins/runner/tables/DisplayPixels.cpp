#include <climits>
#include <cstring>

#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

constexpr uint32_t kCheckDark = 0xFFE0E0E0u;
constexpr uint32_t kCheckLight = 0xFFF0F0F0u;
constexpr int32_t kModeGray = 1;
constexpr int32_t kModeRgb = 3;
constexpr int32_t kMaskInverted = 4;

uint32_t DisplayBlendComponent(uint32_t f, uint32_t b, uint32_t t) {
  // On the magnitude, so that a step up and the same step down round alike.
  if (f >= b) return b + ((f - b) * t + 127) / 256;
  return b - ((b - f) * t + 127) / 256;
}

}  // namespace

uint32_t BlendOver(uint32_t over, uint32_t under, uint32_t strength) {
  if (strength == 0 || over == under) return under;
  if (strength >= 255) return over;
  // 255 maps to 256, so that a full strength lands on the colour exactly.
  const uint32_t t = static_cast<uint32_t>((uint64_t{strength} * 0x40807Fu) >> 22);
  uint32_t out = under & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= DisplayBlendComponent((over >> shift) & 255u, (under >> shift) & 255u, t) << shift;
  return out;
}

int16_t PSDisplayPixels(const void* source, const KvRect32* rect, int32_t row, int32_t column,
                        void*) {
  const auto* map = static_cast<const KvPixelMap*>(source);
  if (!map || !rect || !map->baseAddr) return kKvResultBadParameter;
  const int64_t width = int64_t{rect->right} - rect->left;
  const int64_t height = int64_t{rect->bottom} - rect->top;
  const int64_t mapWidth = int64_t{map->bounds.right} - map->bounds.left;
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
    return kKvErrDisplayMemory;
  const int64_t rowBytes = map->rowBytes;
  int64_t column0 = map->colBytes;
  if (column0 == 0) column0 = mapWidth > 0 ? rowBytes / mapWidth : 0;
  const int64_t plane = map->planeBytes != 0 ? map->planeBytes : 1;
  const int64_t top = int64_t{rect->top} - map->bounds.top;
  const int64_t left = int64_t{rect->left} - map->bounds.left;
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (count > (uint64_t{1} << 40)) return kKvErrDisplayMemory;
  auto* image = static_cast<uint32_t*>(Services().allocate(count * 4));
  if (!image) return kKvErrDisplayMemory;

  const auto* base = static_cast<const uint8_t*>(map->baseAddr);
  const KvPixelMask* mask = map->masks;
  const KvPixelOverlay* overlay = map->version >= 2 ? map->pixelOverlays : nullptr;
  for (int64_t y = 0; y < height; ++y) {
    const int64_t sy = top + y;
    for (int64_t x = 0; x < width; ++x) {
      const int64_t sx = left + x;
      const bool light = (((int64_t{column} + x) ^ (int64_t{row} + y)) & 4) != 0;
      const uint32_t check = light ? kCheckLight : kCheckDark;
      const uint8_t* p = base + sy * rowBytes + sx * column0;
      uint32_t colour = check;
      if (map->imageMode == kModeRgb) {
        colour = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[plane]} << 8 | p[2 * plane];
      } else if (map->imageMode == kModeGray) {
        colour = 0xFF000000u | uint32_t{p[0]} * 0x010101u;
      }
      uint32_t opacity = 255;
      if (mask && mask->maskData) {
        const uint32_t m =
            static_cast<const uint8_t*>(mask->maskData)[sy * mask->rowBytes + sx * mask->colBytes];
        opacity = mask->maskDescription == kMaskInverted ? (256 - m) * 255 / 256 : m;
      }
      if (overlay && overlay->data) {
        const uint32_t byte = static_cast<const uint8_t*>(
            overlay->data)[sy * overlay->rowBytes + sx * overlay->colBytes];
        const uint32_t amount = overlay->overlayAlgorithm == 1 ? byte : 255 - byte;
        const uint32_t strength = ((amount + 1) * overlay->opacity) / 256;
        const uint32_t tint = 0xFF000000u | uint32_t{overlay->red} << 16 |
                              uint32_t{overlay->green} << 8 | overlay->blue;
        colour = BlendOver(tint, colour, strength);
      }
      image[y * width + x] = BlendOver(colour, check, opacity) | 0xFF000000u;
    }
  }
  Services().showPixels(image, static_cast<int32_t>(width), static_cast<int32_t>(height), column,
                        row);
  Services().free(image);
  return 0;
}

}  // namespace runner
