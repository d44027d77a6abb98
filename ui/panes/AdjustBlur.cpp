/*
 * Blurs the colours in a rectangle of a painting: it reads the rendered pixels and writes the
 * result into the cells of a destination map. The work image holds two 16-bit channels in a 32-bit
 * word, so the job takes two rounds, alpha with red and then green with blue. Where the paint is
 * translucent, the blurred alpha waits between the rounds in the amount field of the destination
 * cells, so their order is fixed. The caller must supply a work image large enough for the
 * rectangle and its preview margin; BlurScratchSide gives such a side.
 */
#include "ui/panes/AdjustBlur.h"

#include <algorithm>
#include <cmath>

#include "engine/cells/PaintCellMap.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"

namespace {

IRect Clip(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool Empty(const IRect& r) { return r.left >= r.right || r.top >= r.bottom; }
IRect Moved(const IRect& r, int32_t dx, int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Cells of one map along a row, the last tile kept: a tile looked up once per 128 cells.
class CellCursor {
 public:
  explicit CellCursor(CPaintCellMap* map) : map_(map) {}
  // The cell at (x, y), its tile made when `create` is set; null for a missing tile not made.
  PaintCell* At(int32_t x, int32_t y, bool create, bool* failed) {
    const int32_t index = map_->TileIndexOf(x, y);
    // A tile found missing is remembered as null as well, and asked for again just when it is to
    // be made.
    if (index != index_ || (tile_ == nullptr && create)) {
      tile_ = map_->GetTile(index, create ? 0 : 1);
      index_ = index;
      if (tile_ == nullptr && create) *failed = true;
    }
    return tile_ ? &tile_->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)]
                 : nullptr;
  }

 private:
  CPaintCellMap* map_;
  int32_t index_ = -1;
  CPaintCellMap::CPaintCellTile* tile_ = nullptr;
};

// Products such as R x A x 0x10202 reach 2^32 - 1: unsigned throughout.
uint32_t Premultiplied(uint32_t channel, uint32_t alpha) {
  // Gives channel times alpha on a 16-bit scale: 200 at alpha 128 becomes 25800, and 255 at 255
  // becomes 65534.
  return (channel * alpha * 0x10202u) >> 16;
}

uint32_t Unpremultiplied(uint32_t half, uint32_t a16) {
  // Turns a premultiplied value back: 25800 over an alpha of 32896 (128 x 0x101) gives 200. The
  // divisor must not be 0, which the callers test; the cap covers a channel that comes out above
  // its alpha.
  return std::min<uint32_t>(255u, static_cast<uint32_t>((uint64_t{half} * 256u) / a16));
}

uint32_t Blur(CImNav* nav, float radius, uint32_t passes, bool lowOnly) {
  for (uint32_t i = 0; i < passes; ++i) {
    if ((lowOnly ? BlurPixels32(nav, radius, 0) : BlurPixels32Pair(nav, radius)) == 0) return 0;
  }
  return 1;
}

}  // namespace

int32_t BlurMargin(float radius) {
  // Rounds half away from zero: a radius of 10 gives 27.
  const float m = radius * 2.7f;
  return static_cast<int32_t>(m >= 0.0f ? m + 0.5f : m - 0.5f);
}

uint32_t BlurPassCount(const BlurRequest& request) {
  return request.preview == 0 && request.radius >= 4.0f ? 2 : 1;
}

// Variances add when Gaussian blurs are chained, so two passes at radius / sqrt(2) match one: 10
// becomes about 7.07, and 50 + 50 is 100.
float BlurKernelRadius(const BlurRequest& request) {
  return BlurPassCount(request) == 2 ? std::sqrt(request.radius * request.radius * 0.5f)
                                     : request.radius;
}

int32_t BlurScratchSide(const IRect& rect, float radius) {
  // A 300 x 120 rectangle at radius 10 needs 300 + 2 x 27 = 354.
  return std::max({200, rect.right - rect.left, rect.bottom - rect.top}) + 2 * BlurMargin(radius);
}

gCStatus ApplyBlurToCells(CPaintCellMap* destination, CPaintCellMap* source, CImage* render,
                          CImage* work, const IRect& rect, const BlurRequest& request) {
  // The maps must differ, because source colours are read while the destination is being written.
  if (destination == nullptr || source == nullptr || render == nullptr || work == nullptr ||
      destination == source || render->GetPixels() == nullptr) {
    return kStatusBadParameter;
  }
  const IRect bounds = source->GetBounds();
  // The render must match the bounds exactly, since one pair of coordinates addresses both pixels
  // and cells.
  if (!(destination->GetBounds() == bounds) || render->GetWidth() != bounds.right ||
      render->GetHeight() != bounds.bottom) {
    return kStatusBadParameter;
  }
  const int32_t m = request.preview != 0 ? BlurMargin(request.radius) : 0;
  const IRect grown{rect.left - m, rect.top - m, rect.right + m, rect.bottom + m};
  const IRect read = Clip(grown, bounds);
  const IRect target = Clip(rect, bounds);
  if (Empty(target)) return kStatusOk;
  if (work->GetWidth() < grown.right - grown.left || work->GetHeight() < grown.bottom - grown.top) {
    return kStatusBadParameter;
  }
  // Placed relative to the unclipped rectangle: with left 10, a margin of 27 and bounds from 0,
  // the read starts at 0 and lands at column 17 of the work image.
  const IRect workArea = Moved(read, -grown.left, -grown.top);
  CImNav renderNav(render, &read);
  CImNav workNav(work, &workArea);
  if (!renderNav.IsLocked() || !workNav.IsLocked()) return kStatusNoMemory;
  const int32_t w = read.right - read.left, h = read.bottom - read.top;
  // Where the target lies inside the work area.
  const int32_t ix = target.left - read.left, iy = target.top - read.top;

  bool translucent = false, anyPaint = false;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* in = renderNav.Row(y);
    uint32_t* out = workNav.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = in[x] >> 24;
      translucent |= a < 255;
      anyPaint |= a > 0;
      // Alpha goes to the high half, 255 widened to 65535, and red scaled by alpha to the low
      // half, so transparent pixels add no colour to their neighbours.
      out[x] = ((a * 0x101u) << 16) | Premultiplied((in[x] >> 16) & 0xFF, a);
    }
  }
  bool failed = false;
  CellCursor cursor(destination);
  // With no paint in the read area, existing cells are cleared and missing tiles stay missing.
  if (!anyPaint) {
    for (int32_t y = target.top; y < target.bottom; ++y) {
      for (int32_t x = target.left; x < target.right; ++x) {
        if (PaintCell* cell = cursor.At(x, y, false, &failed)) *cell = PaintCell{};
      }
    }
    return kStatusOk;
  }
  const bool keepAlpha = translucent && request.preserveTransparency != 0;
  const uint32_t passes = BlurPassCount(request);
  const float kernel = BlurKernelRadius(request);
  // An opaque area needs no blurred alpha, so the low half with the red is enough. A failure up to
  // here leaves the destination unchanged.
  if (Blur(&workNav, kernel, passes, !translucent) == 0) return kStatusNoMemory;

  // Red, and the blurred coverage parked in the second word until green and blue are done.
  for (int32_t y = target.top; y < target.bottom && !failed; ++y) {
    const uint32_t* p = workNav.Row(iy + y - target.top) + ix;
    for (int32_t x = target.left; x < target.right; ++x) {
      const uint32_t word = p[x - target.left];
      if (!translucent) {
        PaintCell* cell = cursor.At(x, y, true, &failed);
        if (cell == nullptr) break;
        cell->colour = 0xFF000000u | ((word & 0xFF00u) << 8) | (cell->colour & 0xFFFFu);
        continue;
      }
      const uint32_t a16 = word >> 16;
      // A missing tile is made just where blurred alpha arrives, so empty regions take no memory.
      PaintCell* cell = cursor.At(x, y, a16 != 0, &failed);
      if (cell == nullptr) {
        if (failed) break;
        continue;
      }
      cell->amount = static_cast<uint16_t>(a16);
      cell->surface = 0;
      cell->metallic = 0;
      const uint32_t red = a16 != 0 ? Unpremultiplied(word & 0xFFFFu, a16) : 0;
      cell->colour = (cell->colour & 0xFF00FFFFu) | (red << 16);
    }
  }
  if (failed) return kStatusNoMemory;

  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* in = renderNav.Row(y);
    uint32_t* out = workNav.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t g = (in[x] >> 8) & 0xFF, b = in[x] & 0xFF;
      if (!translucent) {
        out[x] = ((g * 0x101u) << 16) | (b * 0x101u);
      } else {
        const uint32_t a = in[x] >> 24;
        out[x] = (((g * a * 0x10202u) >> 16) << 16) | Premultiplied(b, a);
      }
    }
  }
  if (Blur(&workNav, kernel, passes, false) == 0) return kStatusNoMemory;

  for (int32_t y = target.top; y < target.bottom && !failed; ++y) {
    const uint32_t* p = workNav.Row(iy + y - target.top) + ix;
    for (int32_t x = target.left; x < target.right; ++x) {
      const uint32_t word = p[x - target.left];
      const uint32_t hi = word >> 16, lo = word & 0xFFFFu;
      if (keepAlpha) {
        // Keeps the shape of the paint: the alpha comes from the source cell, and the blur
        // supplies the colour.
        const PaintCell* from = source->PeekCell(x, y);
        const uint32_t sourceColour = from != nullptr ? from->colour : 0;
        PaintCell* cell = cursor.At(x, y, (sourceColour >> 24) != 0, &failed);
        if (cell == nullptr) {
          if (failed) break;
          continue;
        }
        const uint32_t a16 = cell->amount;
        // No blurred coverage means nothing to divide by, so the source colour stands.
        if (a16 == 0) {
          cell->colour = sourceColour;
        } else {
          const uint32_t green =
              std::min<uint32_t>(255u, static_cast<uint32_t>(((uint64_t{hi} << 16) / a16) >> 8));
          cell->colour = (sourceColour & 0xFF000000u) | (cell->colour & 0x00FF0000u) |
                         (green << 8) | Unpremultiplied(lo, a16);
        }
      } else if (!translucent) {
        PaintCell* cell = cursor.At(x, y, true, &failed);
        if (cell == nullptr) break;
        cell->colour = (cell->colour & 0xFFFF0000u) | (hi & 0xFF00u) | (lo >> 8);
      } else {
        PaintCell* cell = cursor.At(x, y, word != 0, &failed);
        if (cell == nullptr) {
          if (failed) break;
          continue;
        }
        const uint32_t a16 = cell->amount;
        if (a16 == 0) {
          cell->colour = 0;
        } else {
          const uint32_t green =
              std::min<uint32_t>(255u, static_cast<uint32_t>(((uint64_t{hi} << 16) / a16) >> 8));
          // The 16-bit alpha returns to 8 bits by its high byte: 32896 gives 128.
          cell->colour = ((a16 >> 8) << 24) | (cell->colour & 0x00FF0000u) | (green << 8) |
                         Unpremultiplied(lo, a16);
        }
      }
      // The parked alpha has been used by now, so the amount goes back to 0 along with the other
      // two fields.
      PaintCell* cell = cursor.At(x, y, false, &failed);
      if (cell != nullptr) {
        cell->amount = 0;
        cell->surface = 0;
        cell->metallic = 0;
      }
    }
  }
  return failed ? kStatusNoMemory : kStatusOk;
}
