/*
 * Refreshes the paint a tool's head carries, once a dab. The head's leading edge, from the first
 * corner to the second, is divided into one place per load entry, and the canvas cells under those
 * places are read and blended. Each entry then exchanges paint with its place, and the finished
 * load is smoothed. The load before the exchange is kept in previousState_, so the samplers can
 * blend from the old load to the new one along the dab.
 */
#include <cmath>

#include "engine/cells/OneAlphaInterpolation.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/detail/LoadSmoothing.h"
#include "engine/tools/detail/PickupPlaces.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__x86_64__)
namespace {
// Four divisions an instruction instead of two: the 240 of a pickup took about a tenth of it.
[[gnu::target("avx2")]] void PlacesAlongAvx2(double x0, double y0, double ex, double ey,
                                             PickupPlaces* p) {
  PlacesAlong<true>(x0, y0, ex, ey, p);
}
// A namespace-scope initialiser can run early in start-up, so the CPU model is initialised before
// it is queried.
const bool gHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
}  // namespace
#endif

// False means nothing was written to p, and the caller has to find the places itself.
bool PlacesAlongWide(double x0, double y0, double ex, double ey, PickupPlaces* p) {
#if defined(__x86_64__)
  if (gHasAvx2) {
    PlacesAlongAvx2(x0, y0, ex, ey, p);
    return true;
  }
#endif
  (void)x0, (void)y0, (void)ex, (void)ey, (void)p;
  return false;
}

// Gives every entry the same paint. Only the current load changes: previousState_ keeps the old
// one until the next pickup copies over it.
void CToolBase::ResetPaintLoad() {
  CColourValue colour;
  const uint32_t packed = PackColour(*GetPaintColour(&colour));
  for (PaintLoadEntry& entry : currentState_.load) entry = {packed, 5, 0, 0, 0};
}

// BeforeDab runs for every tool, even one without pickup. Smoothing comes last because it works on
// the exchanged entries, and it runs even when the pickup found nothing to sample.
void CToolBase::ApplyDab(StrokeTarget* target) {
  BeforeDab(target);
  if (UsesPickup() == 0) return;
  PickUpPaint(target);
  UpdatePaintLoad();
}

// On false neither array has been written. On true every onCanvas[k] is set, but sampled[k] only
// where onCanvas[k] is true.
bool CToolBase::SamplePickupPlaces(StrokeTarget* target, PaintCell* sampled, bool* onCanvas) {
  const FPoint e1{currentState_.corners[0], currentState_.corners[1]};
  const double ex = static_cast<double>(currentState_.corners[2]) - e1.x;
  const double ey = static_cast<double>(currentState_.corners[3]) - e1.y;
  // An edge of about one pixel or less picks up nothing: from (0, 0) to (1, 0) the length less one
  // is 0, below 0.001.
  if (std::sqrt(ex * ex + ey * ey) - 1.0 < 0.001) return false;
  if (!target || !target->cells || !target->cells->GetMap()) return false;
  const CPaintCellMap& map = *target->cells->GetMap();
  const IRect bounds = map.GetBounds();
  const int32_t width = canvas_ ? canvas_->GetWidth() : bounds.right;
  const int32_t height = canvas_ ? canvas_->GetHeight() : bounds.bottom;
  const CImNav16* mask =
      target->selection && target->selection->IsLocked() ? target->selection : nullptr;
  // The target's walker holds the map resident; a cell of a missing tile reads as empty.
  auto read = [&](int32_t x, int32_t y) {
    if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom)
      return PaintCell{};
    const PaintCell* cell = map.PeekCell(x, y);
    return cell ? *cell : PaintCell{};
  };
  // The places first: their divisions then overlap, and the cells under them, which the
  // stroke has mostly not touched yet, are asked of memory together before the first is read.
  PickupPlaces places;
  // A NaN fails both comparisons, so it takes the same path as a coordinate out of range.
  auto near = [](double v) { return v > -1048576.0 && v < 1048576.0; };
  if (!(near(e1.x) && near(e1.y) && near(e1.x + ex) && near(e1.y + ey)))
    PlacesAlong<false>(e1.x, e1.y, ex, ey, &places);
  else if (!PlacesAlongWide(e1.x, e1.y, ex, ey, &places))
    PlacesAlong<true>(e1.x, e1.y, ex, ey, &places);
  const double* xs = places.xs;
  const double* ys = places.ys;
  const int32_t* cx = places.cx;
  const int32_t* cy = places.cy;
  const int32_t* sx = places.sx;
  const int32_t* sy = places.sy;
  // Neighbouring places often share a cell, so a repeat of the last one is skipped. This loop only
  // warms the cache: a place it passes over is still read below.
  for (int32_t k = 0, lastX = INT32_MIN, lastY = INT32_MIN; k < kPaintLoadEntries; ++k) {
    const int32_t x = cx[k], y = cy[k];
    if (x == lastX && y == lastY) continue;
    lastX = x, lastY = y;
    if (x < bounds.left || y < bounds.top || x >= bounds.right || y + 1 >= bounds.bottom) continue;
    const PaintCell* cell = map.PeekCell(x, y);
    if (cell) __builtin_prefetch(cell);
    // The row below in the same tile, unless the block crosses the tile's last row.
    if ((y & kPaintTileMask) != kPaintTileMask) {
      if (cell) __builtin_prefetch(cell + kPaintTileSide);
    } else if (const PaintCell* below = map.PeekCell(x, y + 1)) {
      __builtin_prefetch(below);
    }
  }
  // The 2 x 2 block last read, prepared once for the places that share it.
  cellinterp::OneAlphaBlock block;
  int32_t blockX = INT32_MIN, blockY = INT32_MIN;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    onCanvas[k] = false;
    const double px = xs[k];
    const double py = ys[k];
    const int32_t x = cx[k], y = cy[k];
    // The blend needs the cell to the right and the one below, so the last column and row are left
    // out: with a width of 100, x goes up to 98.
    if (px < 0.0 || py < 0.0 || x >= width - 1 || y >= height - 1) continue;
    if (mask) {
      const uint16_t m =
          mask->SampleBilinearBytes(RoundToInt32(px * 65536.0), RoundToInt32(py * 65536.0));
      // A full 255 in either byte of the selection sample makes the place count as off the canvas.
      if ((m >> 8) == 255 || (m & 255) == 255) continue;
    }
    if (x != blockX || y != blockY) {
      blockX = x, blockY = y;
      // Within one tile the block's four cells can be reached from a single pointer, the row below
      // being kPaintTileSide cells on. In a tile's last column or row that arithmetic would leave
      // the tile, so each cell is looked up by itself.
      const bool oneTile = (x & kPaintTileMask) != kPaintTileMask &&
                           (y & kPaintTileMask) != kPaintTileMask && x >= bounds.left &&
                           y >= bounds.top && x + 1 < bounds.right && y + 1 < bounds.bottom;
      if (oneTile) {
        const PaintCell* cell = map.PeekCell(x, y);
        if (cell)
          block.Set(cell[0], cell[1], cell[kPaintTileSide], cell[kPaintTileSide + 1]);
        else
          block.Set(PaintCell{}, PaintCell{}, PaintCell{}, PaintCell{});
      } else {
        block.Set(read(x, y), read(x + 1, y), read(x, y + 1), read(x + 1, y + 1));
      }
    }
    block.At(&sampled[k], static_cast<uint32_t>(sx[k]), static_cast<uint32_t>(sy[k]));
    onCanvas[k] = true;
  }
  return true;
}

// The copy comes before the sampling, so when that returns false both loads are equal and the dab
// blends between identical paint.
void CToolBase::PickUpPaint(StrokeTarget* target) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) previousState_.load[k] = currentState_.load[k];
  PaintCell sampled[kPaintLoadEntries];
  bool onCanvas[kPaintLoadEntries];
  if (!SamplePickupPlaces(target, sampled, onCanvas)) return;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    // A reversed head runs its entries the other way: place 0 feeds the last entry, matching the 1
    // - v used when the load is sampled.
    const int32_t index = alternate_ != 0 ? kPaintLoadEntries - 1 - k : k;
    // Places off the canvas still take part, as a null cell, so every entry goes through the
    // exchange.
    ExchangePaint(onCanvas[k] ? &sampled[k] : nullptr, &currentState_.load[index], index);
  }
}

void CToolBase::UpdatePaintLoad() { loadsmooth::SmoothLoad(currentState_.load); }
