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

// One component moved from b toward f by t/256, on the magnitude of the difference so that a
// step up and the same step down round alike; without branches, so rows vectorise.
inline uint32_t DisplayBlendComponent(uint32_t f, uint32_t b, uint32_t t) {
  const int32_t d = static_cast<int32_t>(f) - static_cast<int32_t>(b);
  const int32_t sign = d >> 31;
  const int32_t magnitude = (d ^ sign) - sign;
  const int32_t step = (magnitude * static_cast<int32_t>(t) + 127) >> 8;
  return static_cast<uint32_t>(static_cast<int32_t>(b) + ((step ^ sign) - sign));
}

inline uint32_t StrengthToT(uint32_t strength) {
  // 255 maps to 256, so that a full strength lands on the colour exactly; 255 * 0x40807F fits
  // in 32 bits.
  return (strength * 0x40807Fu) >> 22;
}

inline uint32_t DisplayBlend(uint32_t over, uint32_t under, uint32_t strength) {
  const uint32_t t = StrengthToT(strength > 255 ? 255 : strength);
  return (under & 0xFF000000u) |
         DisplayBlendComponent((over >> 16) & 255u, (under >> 16) & 255u, t) << 16 |
         DisplayBlendComponent((over >> 8) & 255u, (under >> 8) & 255u, t) << 8 |
         DisplayBlendComponent(over & 255u, under & 255u, t);
}

// What one row of the picture is made from; copied into locals so that writing the picture
// cannot make the compiler read the map again.
struct DisplayRow {
  const uint8_t* pixels = nullptr;
  const uint8_t* mask = nullptr;
  const uint8_t* overlay = nullptr;
  int64_t column0 = 0, plane = 1, maskColumn = 0, overlayColumn = 0;
  bool inverted = false, amountIsByte = false;
  uint32_t tint = 0, tintOpacity = 0;
  int32_t mode = 0, column = 0;
  int64_t width = 0, checkRow = 0;
};

// The usual layouts (interleaved RGB or gray, one-byte masks and overlays, with or without
// each) as template constants, so the compiler keeps a row in vector registers; the general
// form reads everything from the row. kMode 0: any mode, looked at per row.
template <int32_t kMode, bool kMask, bool kOverlay>
void ComposeRowOf(const DisplayRow& row, uint32_t* out) {
  const DisplayRow r = row;
  const bool fixed = kMode != 0;
  const int64_t column0 = fixed ? (kMode == kModeRgb ? 3 : 1) : r.column0;
  const int64_t plane = fixed ? 1 : r.plane;
  const int64_t maskColumn = fixed ? 1 : r.maskColumn;
  const int64_t overlayColumn = fixed ? 1 : r.overlayColumn;
  const int32_t mode = fixed ? kMode : r.mode;
  const bool hasMask = fixed ? kMask : r.mask != nullptr;
  const bool hasOverlay = fixed ? kOverlay : r.overlay != nullptr;
  for (int64_t x = 0; x < r.width; ++x) {
    const bool light = (((int64_t{r.column} + x) ^ r.checkRow) & 4) != 0;
    const uint32_t check = light ? kCheckLight : kCheckDark;
    const uint8_t* p = r.pixels + x * column0;
    uint32_t colour = check;
    if (mode == kModeRgb) {
      colour = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[plane]} << 8 | p[2 * plane];
    } else if (mode == kModeGray) {
      colour = 0xFF000000u | uint32_t{p[0]} * 0x010101u;
    }
    uint32_t opacity = 255;
    if (hasMask) {
      const uint32_t v = r.mask[x * maskColumn];
      opacity = r.inverted ? (256 - v) * 255 / 256 : v;
    }
    if (hasOverlay) {
      const uint32_t byte = r.overlay[x * overlayColumn];
      const uint32_t amount = r.amountIsByte ? byte : 255 - byte;
      colour = DisplayBlend(r.tint, colour, ((amount + 1) * r.tintOpacity) / 256);
    }
    out[x] = DisplayBlend(colour, check, opacity) | 0xFF000000u;
  }
}

template <int32_t kMode>
void ComposeRowIn(const DisplayRow& r, uint32_t* out) {
  if (r.mask && r.overlay) return ComposeRowOf<kMode, true, true>(r, out);
  if (r.mask) return ComposeRowOf<kMode, true, false>(r, out);
  if (r.overlay) return ComposeRowOf<kMode, false, true>(r, out);
  ComposeRowOf<kMode, false, false>(r, out);
}

void ComposeRow(const DisplayRow& r, uint32_t* out) {
  const bool ones = (!r.mask || r.maskColumn == 1) && (!r.overlay || r.overlayColumn == 1);
  if (r.mode == kModeRgb && r.column0 == 3 && r.plane == 1 && ones)
    return ComposeRowIn<kModeRgb>(r, out);
  if (r.mode == kModeGray && r.column0 == 1 && ones) return ComposeRowIn<kModeGray>(r, out);
  ComposeRowOf<0, false, false>(r, out);
}

}  // namespace

uint32_t BlendOver(uint32_t over, uint32_t under, uint32_t strength) {
  // A strength of 0 and equal colours give the colour under exactly; the rule's t does too.
  return DisplayBlend(over, under, strength);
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
  DisplayRow r;
  r.column0 = column0;
  r.plane = plane;
  r.maskColumn = mask ? mask->colBytes : 0;
  r.overlayColumn = overlay ? overlay->colBytes : 0;
  r.inverted = mask && mask->maskDescription == kMaskInverted;
  r.amountIsByte = overlay && overlay->overlayAlgorithm == 1;
  r.tint = overlay ? 0xFF000000u | uint32_t{overlay->red} << 16 | uint32_t{overlay->green} << 8 |
                         overlay->blue
                   : 0;
  r.tintOpacity = overlay ? overlay->opacity : 0;
  r.mode = map->imageMode;
  r.column = column;
  r.width = width;
  for (int64_t y = 0; y < height; ++y) {
    const int64_t sy = top + y;
    r.pixels = base + sy * rowBytes + left * column0;
    r.mask = mask && mask->maskData ? static_cast<const uint8_t*>(mask->maskData) +
                                          sy * mask->rowBytes + left * r.maskColumn
                                    : nullptr;
    r.overlay = overlay && overlay->data ? static_cast<const uint8_t*>(overlay->data) +
                                               sy * overlay->rowBytes + left * r.overlayColumn
                                         : nullptr;
    r.checkRow = int64_t{row} + y;
    ComposeRow(r, image + y * width);
  }
  Services().showPixels(image, static_cast<int32_t>(width), static_cast<int32_t>(height), column,
                        row);
  Services().free(image);
  return 0;
}

}  // namespace runner
