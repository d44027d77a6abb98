/*
 * Moves colour channels between a cell map and a pixel buffer. The request is checked first,
 * because the pixel walk tests nothing again. Its rectangle is then clipped to the map, and the
 * matching part of the buffer is recorded in the buffer's area before any pixel moves. Equal sizes
 * go pixel for pixel in either direction; other sizes can only be read, through
 * ScaleCellsToChannels.
 */
#include "engine/cells/ChannelTransfer.h"

#include <algorithm>
#include <cmath>

#include "engine/cells/ChannelPixels.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/ScaledCellCopies.h"

using namespace channelpixels;

bool IsValidChannelRequest(const ChannelRequest& r) {
  const CPSFilterImageBuffer* b = r.buffer;
  if (!b || !b->data || b->width < 0 || b->height < 0) return false;
  if (r.firstPlane < 0 || r.lastPlane > 3 || r.firstPlane > r.lastPlane) return false;
  if (b->mode > kChannelModeColour16) return false;
  const uint32_t wantBytes =
      (b->mode == kChannelModeGrey16 || b->mode == kChannelModeColour16) ? 2 : 1;
  if (b->sampleBytes != wantBytes) return false;
  if (IsGreyMode(b->mode)) {
    if (b->samples != 1 && b->samples != 2) return false;
  } else if (b->samples < static_cast<uint32_t>(r.lastPlane - r.firstPlane + 1) || b->samples > 4) {
    return false;
  }
  // In 64 bits, since four samples of 2 bytes at a width of 600,000,000 need 4,800,000,000 bytes,
  // which would wrap in 32.
  return static_cast<uint64_t>(b->samples) * b->sampleBytes * static_cast<uint32_t>(b->width) <=
         b->rowBytes;
}

namespace {

// Rectangles that do not meet come out with crossed edges, which IsEmptyRect counts as empty.
IRect Intersect(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool IsEmptyRect(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// One buffer pixel into one cell; null cell: the tile is missing.
void WritePixel(const ChannelRequest& r, const uint8_t* pixel, CPaintCellNav* nav, int32_t x,
                int32_t y) {
  const CPSFilterImageBuffer& b = *r.buffer;
  const uint32_t bytes = b.sampleBytes;
  int32_t ignored;
  if (IsGreyMode(b.mode) && b.samples == 2) {
    const uint32_t grey = GetSample(pixel, bytes), alpha = GetSample(pixel + bytes, bytes);
    // Alpha 0 asks for no new tile, yet a cell that exists is still replaced whole, its other
    // fields going to 0.
    PaintCell* cell = nav->Span(x, y, &ignored, alpha != 0);
    if (cell) *cell = PaintCell{alpha << 24 | grey * 0x010101u, 0, 0, 0};
    return;
  }
  PaintCell* cell = nav->Span(x, y, &ignored, true);
  if (!cell) return;
  if (IsGreyMode(b.mode)) {
    const uint32_t v = GetSample(pixel, bytes);
    // Grey makes the cell opaque, alpha keeps its colour: 0x80 gives 0xFF808080 as grey, and
    // 0x80102030 as alpha over 0xFF102030.
    cell->colour =
        r.firstPlane == 0 ? 0xFF000000u | v * 0x010101u : (cell->colour & 0x00FFFFFFu) | v << 24;
    return;
  }
  for (int32_t p = r.firstPlane; p <= r.lastPlane; ++p) {
    const int shift = PlaneShift(p);
    const uint32_t v = GetSample(pixel + static_cast<uint32_t>(p - r.firstPlane) * bytes, bytes);
    // Planes outside the request keep their bits: green 0x40 into 0xFF102030 gives 0xFF104030.
    cell->colour = (cell->colour & ~(255u << shift)) | v << shift;
  }
}

// Halves go up, below zero too: 2.5 gives 3 and -2.5 gives -2.
int32_t Nearest(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

}  // namespace

gCStatus CPaintCellMap::TransferChannels(ChannelRequest* request, uint32_t write) {
  if (!request || !IsValidChannelRequest(*request)) return kStatusBadParameter;
  ChannelRequest& r = *request;
  CPSFilterImageBuffer& b = *r.buffer;
  const IRect bufferRect{0, 0, b.width, b.height};
  // In 64 bits: a plug-in's rectangle may span more than an int holds.
  const int64_t rw = int64_t{r.rect.right} - r.rect.left, rh = int64_t{r.rect.bottom} - r.rect.top;
  // An empty request would be divided by below.
  if (rw <= 0 || rh <= 0) {
    b.area = {0, 0, 0, 0};
    return kStatusOk;
  }
  const IRect clipped = Intersect(r.rect, bounds_);
  if (b.width == rw && b.height == rh) {
    // The buffer's width equals the rectangle's, so these differences fit an int.
    const IRect area{static_cast<int32_t>(int64_t{clipped.left} - r.rect.left),
                     static_cast<int32_t>(int64_t{clipped.top} - r.rect.top),
                     static_cast<int32_t>(int64_t{clipped.right} - r.rect.left),
                     static_cast<int32_t>(int64_t{clipped.bottom} - r.rect.top)};
    // A rectangle from -10 to 90 on a map spanning 0 to 200 fills buffer columns 10 to 90.
    b.area = Intersect(area, bufferRect);
    if (IsEmptyRect(clipped) || IsEmptyRect(b.area)) return kStatusOk;
    // The navigator counts from the clipped corner, which lies at the area's corner in the buffer,
    // so one x and y serve both.
    CPaintCellNav nav(this, &clipped);
    const int32_t w = std::min(nav.GetWidth(), b.area.right - b.area.left);
    const int32_t h = std::min(nav.GetHeight(), b.area.bottom - b.area.top);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0, n = 0; x < w; x += n) {
        if (write) {
          n = 1;
          WritePixel(r, PixelAddress(b, b.area.left + x, b.area.top + y), &nav, x, y);
          continue;
        }
        // A missing run is read as colour 0 rather than skipped, so old buffer contents do not
        // show through.
        const PaintCell* run = nav.Span(x, y, &n, false);
        n = std::min(n, w - x);
        for (int32_t i = 0; i < n; ++i)
          StoreColour(r, PixelAddress(b, b.area.left + x + i, b.area.top + y),
                      run ? run[i].colour : 0u);
      }
    return kStatusOk;
  }
  // Scaled: the buffer area is cut in proportion to what the map clips from the rectangle.
  const double fx = static_cast<double>(b.width) / static_cast<double>(rw);
  const double fy = static_cast<double>(b.height) / static_cast<double>(rh);
  auto edge = [](int32_t at, int32_t from, double f) {
    return Nearest((static_cast<double>(at) - static_cast<double>(from)) * f);
  };
  // With 100 cells from -20 onto 50 pixels, fx is 0.5 and a clip at 0 starts the area at column
  // 10.
  const IRect area{edge(clipped.left, r.rect.left, fx), edge(clipped.top, r.rect.top, fy),
                   edge(clipped.right, r.rect.left, fx), edge(clipped.bottom, r.rect.top, fy)};
  b.area = Intersect(area, bufferRect);
  // Rounding can empty the area although cells remain: one cell at a factor of 0.25 has both edges
  // at 0.
  if (IsEmptyRect(clipped) || IsEmptyRect(b.area)) return kStatusOk;
  // Comes after the empty test, so a scaled write that misses the map still answers kStatusOk.
  if (write) return kStatusBadParameter;
  CPaintCellNav nav(this, &clipped);
  return ScaleCellsToChannels(&nav, r);
}
