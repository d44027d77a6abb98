/*
 * Draws a rectangle of a plug-in's pixel map as one 32-bit picture and passes it to the host's
 * showPixels. PSDisplayPixels works out the row, column and plane strides, then takes each row in
 * chunks: the gather helpers bring colours, mask and overlay to one byte a pixel, and
 * ComposeDisplayRow blends them into the picture. Null plane pointers carry meaning all the way
 * through, standing for an unconverted mode, no mask or no overlay.
 */
#include <algorithm>
#include <climits>

#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/DisplayCompose.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

constexpr int32_t kModeGray = 1;
constexpr int32_t kModeRgb = 3;
constexpr int32_t kMaskInverted = 4;
// Pixels of a row gathered at once from a layout that is not one byte a pixel; on the stack,
// so that a picture needs no memory beyond its own.
constexpr int64_t kDisplayChunk = 256;

// One component plane (or mask or overlay) of a row with its column stride.
struct DisplaySource {
  const uint8_t* bytes = nullptr;
  int64_t step = 1;
};

// The source itself where it is one byte a pixel, else its bytes gathered into `scratch`.
const uint8_t* DisplayGather(const DisplaySource& source, int64_t from, int64_t count,
                             uint8_t* scratch) {
  if (source.bytes == nullptr) return nullptr;
  const uint8_t* at = source.bytes + from * source.step;
  // A step of 1 needs no copy, so the result may point into the plug-in's own memory with scratch
  // left unused.
  if (source.step == 1) return at;
  for (int64_t x = 0; x < count; ++x) scratch[x] = at[x * source.step];
  return scratch;
}

// Interleaved colours split into their planes in one pass over the pixels.
void DisplayGatherColours(const uint8_t* at, int64_t step, int64_t plane, int64_t count,
                          uint8_t (*scratch)[kDisplayChunk]) {
  // The caller passes `at` already moved to the chunk's first pixel, and count may not exceed
  // kDisplayChunk, the length of a scratch row.
  for (int64_t x = 0; x < count; ++x) {
    const uint8_t* p = at + x * step;
    scratch[0][x] = p[0];
    scratch[1][x] = p[plane];
    scratch[2][x] = p[2 * plane];
  }
}

}  // namespace

int16_t PSDisplayPixels(const void* source, const KvRect32* rect, int32_t row, int32_t column,
                        void* context) {
  const auto* map = static_cast<const KvPixelMap*>(source);
  if (!map || !rect || !map->baseAddr) return kKvResultBadParameter;
  const int64_t width = int64_t{rect->right} - rect->left;
  const int64_t height = int64_t{rect->bottom} - rect->top;
  const int64_t mapWidth = int64_t{map->bounds.right} - map->bounds.left;
  // The difference of two 32-bit edges can pass INT32_MAX, while showPixels is given 32-bit sizes.
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
    return kKvErrDisplayMemory;
  const int64_t rowBytes = map->rowBytes;
  int64_t column0 = map->colBytes;
  // A zero column stride is derived from the row: 302 bytes over 100 pixels gives 3, the division
  // dropping 2 bytes of padding.
  if (column0 == 0) column0 = mapWidth > 0 ? rowBytes / mapWidth : 0;
  const int64_t plane = map->planeBytes != 0 ? map->planeBytes : 1;
  // Offsets are relative to the map: a rect top of 10 in bounds starting at 4 reads from row 6.
  const int64_t top = int64_t{rect->top} - map->bounds.top;
  const int64_t left = int64_t{rect->left} - map->bounds.left;
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // Both sides fit in 31 bits, so the product cannot wrap, and this cap keeps count * 4 within
  // 2^42 bytes.
  if (count > (uint64_t{1} << 40)) return kKvErrDisplayMemory;
  auto* image = static_cast<uint32_t*>(Services().allocate(count * 4));
  if (!image) return kKvErrDisplayMemory;

  const auto* base = static_cast<const uint8_t*>(map->baseAddr);
  const KvPixelMask* mask = map->masks;
  // An older map is treated as having no overlay, and its pixelOverlays field is not read.
  const KvPixelOverlay* overlay = map->version >= 2 ? map->pixelOverlays : nullptr;
  const uint8_t* maskBase = mask ? static_cast<const uint8_t*>(mask->maskData) : nullptr;
  const uint8_t* overlayBase = overlay ? static_cast<const uint8_t*>(overlay->data) : nullptr;
  const int64_t maskColumn = maskBase ? mask->colBytes : 0;
  const int64_t overlayColumn = overlayBase ? overlay->colBytes : 0;
  const bool rgb = map->imageMode == kModeRgb;
  const bool converted = rgb || map->imageMode == kModeGray;
  DisplayPlanes planes;
  planes.inverted = mask && mask->maskDescription == kMaskInverted;
  planes.amountIsByte = overlay && overlay->overlayAlgorithm == 1;
  planes.tint = overlay ? 0xFF000000u | uint32_t{overlay->red} << 16 |
                              uint32_t{overlay->green} << 8 | overlay->blue
                        : 0;
  planes.tintOpacity = overlay ? overlay->opacity : 0;
  uint8_t scratch[5][kDisplayChunk];
  for (int64_t y = 0; y < height; ++y) {
    const int64_t sy = top + y;
    const uint8_t* pixels = base + sy * rowBytes + left * column0;
    // Gray fills just the red source; the other two stay null and its plane is reused for them
    // below.
    const DisplaySource red{converted ? pixels : nullptr, column0};
    const DisplaySource green{rgb ? pixels + plane : nullptr, column0};
    const DisplaySource blue{rgb ? pixels + 2 * plane : nullptr, column0};
    const DisplaySource maskRow{
        maskBase ? maskBase + sy * mask->rowBytes + left * maskColumn : nullptr, maskColumn};
    const DisplaySource overlayRow{
        overlayBase ? overlayBase + sy * overlay->rowBytes + left * overlayColumn : nullptr,
        overlayColumn};
    planes.row = int64_t{row} + y;
    uint32_t* out = image + y * width;
    // A width of 600 goes as 256, 256 and 88.
    for (int64_t x = 0; x < width; x += kDisplayChunk) {
      const int64_t n = std::min(kDisplayChunk, width - x);
      if (rgb && column0 == 3 && plane == 1) {
        SplitDisplayColours(pixels + x * 3, n, scratch[0], scratch[1], scratch[2]);
        planes.red = scratch[0];
        planes.green = scratch[1];
        planes.blue = scratch[2];
      } else if (rgb && column0 != 1) {
        DisplayGatherColours(pixels + x * column0, column0, plane, n, scratch);
        planes.red = scratch[0];
        planes.green = scratch[1];
        planes.blue = scratch[2];
      } else {
        // What remains is RGB at one byte a column, read in place, gray of any stride, and
        // unconverted modes, whose null red leaves the checkerboard.
        planes.red = DisplayGather(red, x, n, scratch[0]);
        planes.green = rgb ? DisplayGather(green, x, n, scratch[1]) : planes.red;
        planes.blue = rgb ? DisplayGather(blue, x, n, scratch[2]) : planes.red;
      }
      planes.mask = DisplayGather(maskRow, x, n, scratch[3]);
      planes.overlay = DisplayGather(overlayRow, x, n, scratch[4]);
      // Adding the chunk's offset lets the checkerboard run on unbroken from one chunk to the
      // next.
      planes.column = int64_t{column} + x;
      ComposeDisplayRow(planes, n, out + x);
    }
  }
  // The device context is the plug-in's window as its X11 id; anything wider names none.
  const auto window = reinterpret_cast<uintptr_t>(context);
  const int16_t shown =
      Services().showPixels(image, static_cast<int32_t>(width), static_cast<int32_t>(height),
                            column, row, window <= UINT32_MAX ? static_cast<uint32_t>(window) : 0u);
  // No path leaves between the allocation and here; a new early return would have to free the
  // picture too.
  Services().free(image);
  return shown;
}

}  // namespace runner
