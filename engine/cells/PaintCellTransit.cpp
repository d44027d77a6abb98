/*
 * Merges a stroke's coverage, gathered in transit tiles, into the paint cells below it. Each
 * covered cell gets a weight k: its colour goes through the stroke's blend function, and its other
 * values step toward the paint by k. The paint is either one colour for the whole stroke or rows
 * read from a clone source. A finished merge frees the transit tiles so that no coverage is
 * applied twice, while a failed page-in leaves them in place. GetTransitBounds measures the
 * covered area and changes no coverage.
 */
#include <algorithm>

#include "engine/cells/CloneSource.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/detail/CoverageWeight.h"
#include "engine/cells/detail/PaintBlendKernels.h"
#include "framework/core/AllocHooks.h"

using paintblend::TowardRounded;
using transit::CoverageWeight;
using transit::RoundWeight;

namespace {

// What the stroke's blend function composites with: the gamma tables and straight-alpha over,
// so that a stroke on a transparent cell takes its colour.
PaintBlendPass StrokePass() {
  PaintBlendPass pass;
  pass.gamma = &GetGammaTables();
  pass.compositeOp = CompositeOver;
  return pass;
}

// A stroke without a blend function uses BlendNormal. With keepAlpha only the colour bytes are
// taken: a cell 0x80112233 blended to 0xFF445566 becomes 0x80445566.
uint32_t BlendInto(const CPaintCellMap::StrokeSettings& s, const PaintBlendPass& pass,
                   uint32_t cell, uint32_t source, uint32_t keepAlpha) {
  const PaintBlendFunction blend = s.strokeBlend ? s.strokeBlend : BlendNormal;
  uint32_t out = cell;
  blend(&out, &cell, &source, &pass);
  return keepAlpha ? (out & 0x00FFFFFFu) | (cell & 0xFF000000u) : out;
}

// The wet flag shares the byte with the surface value, so it is masked out of the arithmetic and
// put back from the cell unchanged.
uint8_t SurfaceToward(uint8_t surface, uint32_t target, uint32_t k) {
  return static_cast<uint8_t>(
      (TowardRounded(surface & kPaintSurfaceMask, target & kPaintSurfaceMask, k) &
       kPaintSurfaceMask) |
      (surface & kPaintCellWet));
}

}  // namespace

uint32_t CPaintCellMap::CoverageWeightOf(uint32_t coverage) const {
  return coverage == 0 ? 0 : CoverageWeight(coverage, stroke_);
}

gCStatus CPaintCellMap::MergeTransitTiles(uint32_t colour, uint32_t surface, uint32_t metallic,
                                          uint32_t keepAlpha) {
  // Written as a negated comparison so that a NaN opacity also counts as no stroke.
  if (!(stroke_.strokeOpacity > 0.0f)) {
    FreeTransitTiles();
    return kStatusOk;
  }
  if (pageFile_) {
    const gCStatus in = PageIn();
    if (in != kStatusOk) return in;
  }
  const PaintBlendPass pass = StrokePass();
  for (int32_t i = 0; i < tileCount_; ++i) {
    const CTransitTile* transit = transitTiles_[i].load(std::memory_order_acquire);
    if (!transit) continue;
    CPaintCellTile* tile = nullptr;
    for (int32_t c = 0; c < kPaintTileCells; ++c) {
      const uint32_t cover = transit->coverage[c];
      if (cover == 0) continue;
      const uint32_t k = CoverageWeight(cover, stroke_);
      // Besides saving work, this keeps k from being a zero divisor below.
      if (k == 0) continue;
      // Made at the first cell that takes paint; a tile that cannot be made is passed over.
      if (!tile && !(tile = GetTile(i, 0))) break;
      PaintCell& cell = tile->cells[c];
      // Read before the blend, because the amount below depends on the alpha the cell had until
      // now.
      const uint32_t alpha = cell.colour >> 24;
      // The amount drops only where k exceeds the old alpha. With alpha 128 and amount 200, a k of
      // 200 gives 128, while a k of 64 gives 400 and the amount stays 200.
      cell.amount = static_cast<uint16_t>(std::min<uint32_t>(cell.amount, alpha * cell.amount / k));
      // The paint's own alpha is scaled by k over 256: alpha 255 stays 255 at k 256 and becomes
      // 127 at k 128.
      const uint32_t source = (colour & 0x00FFFFFFu) | (((colour >> 24) * k) >> 8) << 24;
      cell.colour = BlendInto(stroke_, pass, cell.colour, source, keepAlpha);
      cell.metallic = static_cast<uint8_t>(TowardRounded(cell.metallic, metallic & 255u, k));
      cell.surface = SurfaceToward(cell.surface, surface, k);
      // Past half weight the cell loses its wet flag; up to 128 it keeps the one it had.
      if (k > 128) cell.surface &= kPaintSurfaceMask;
    }
  }
  FreeTransitTiles();
  return kStatusOk;
}

// Without opacity, or with a tool or source kind that cannot supply cells, the stroke is discarded
// and the call still succeeds.
gCStatus CPaintCellMap::MergeTransitTilesFromSource(CCloneSource* tool, uint32_t keepAlpha) {
  if (!(stroke_.strokeOpacity > 0.0f) || !tool || tool->GetToolId() != kCloneBrushToolId) {
    FreeTransitTiles();
    return kStatusOk;
  }
  if (pageFile_) {
    const gCStatus in = PageIn();
    if (in != kStatusOk) return in;
  }
  const int32_t kind = tool->GetSourceKind();
  if (kind < 0 || kind > 2) {
    FreeTransitTiles();
    return kStatusOk;
  }
  IRect work{0, 0, 0, 0};
  bool any = false;
  for (int32_t i = 0; i < tileCount_; ++i) {
    if (!transitTiles_[i].load(std::memory_order_acquire)) continue;
    const IRect r = TileRect(i);
    // The first tile replaces the rectangle outright, since a union with the initial zeros would
    // stretch it to the origin.
    if (!any) {
      work = r;
      any = true;
    } else {
      work = {std::min(work.left, r.left), std::min(work.top, r.top), std::max(work.right, r.right),
              std::max(work.bottom, r.bottom)};
    }
  }
  // Edge tiles may reach past the map, so the union is clipped before it sets the row length.
  work.right = std::min(work.right, bounds_.right);
  work.bottom = std::min(work.bottom, bounds_.bottom);
  if (!any || work.right <= work.left || work.bottom <= work.top) {
    FreeTransitTiles();
    return kStatusOk;
  }
  const int32_t width = work.right - work.left;
  auto* row = static_cast<PaintCell*>(gCAlloc(static_cast<uint64_t>(width) * sizeof(PaintCell)));
  if (!row) return kStatusNoMemory;

  const PaintBlendPass pass = StrokePass();
  const IPoint offset = tool->GetCloneOffset();
  const double opacity = stroke_.strokeOpacity;
  // Bottom to top when the source lies above, so that rows are read before they are written.
  const bool upward = offset.y > 0;
  // With offset.y 5, row 20 reads row 15; going down, row 15 would already hold new paint by then.
  for (int32_t n = 0; n < work.bottom - work.top; ++n) {
    const int32_t y = upward ? work.bottom - 1 - n : work.top + n;
    // The whole row is copied before any of its cells is written, so a sideways overlap of source
    // and target does no harm.
    const gCStatus read = tool->ReadSourceRow(work.left - offset.x, y - offset.y, width, row);
    if (read != kStatusOk) {
      gCFree(row);
      return read;
    }
    for (int32_t x = work.left; x < work.right; ++x) {
      const PaintCell& src = row[x - work.left];
      const int32_t index = TileIndexOf(x, y);
      const int32_t within = ((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask);
      const CTransitTile* transit = transitTiles_[index].load(std::memory_order_acquire);
      // The work rectangle spans all covered tiles and can include tiles without any coverage
      // between them.
      const uint32_t cover = transit ? transit->coverage[within] : 0u;
      const uint32_t a = src.colour >> 24;
      if (cover == 0 || a == 0) continue;
      CPaintCellTile* tile = GetTile(index, 0);
      if (!tile) continue;
      // The source's alpha is already part of k. Full coverage 65535, opacity 1 and alpha 255 come
      // to just under 255 before rounding.
      const uint32_t k = RoundWeight(cover * opacity * a / 65535.9);
      if (k == 0) continue;
      PaintCell& cell = tile->cells[within];
      cell.amount = static_cast<uint16_t>(TowardRounded(cell.amount, src.amount, k));
      // The cap matters because an alpha of 256 would be shifted out of the word and leave 0.
      const uint32_t source = (src.colour & 0x00FFFFFFu) | std::min(k, 255u) << 24;
      cell.colour = BlendInto(stroke_, pass, cell.colour, source, keepAlpha);
      cell.metallic = static_cast<uint8_t>(TowardRounded(cell.metallic, src.metallic, k));
      cell.surface = SurfaceToward(cell.surface, src.surface, k);
      // Past half weight the cell takes over the source's wet flag, set or clear, instead of
      // keeping its own.
      if (k > 128)
        cell.surface = static_cast<uint8_t>((cell.surface & kPaintSurfaceMask) |
                                            (src.surface & kPaintCellWet));
    }
  }
  gCFree(row);
  FreeTransitTiles();
  return kStatusOk;
}

// Returns a rectangle whose right and bottom are exclusive: one covered cell at (5, 7) gives {5,
// 7, 6, 8}. All -1 stands both for no coverage and for a failed page-in.
IRect CPaintCellMap::GetTransitBounds() {
  // Resident afterwards: the selection tool reads the transit tiles next.
  if (pageFile_ && PageIn() != kStatusOk) return {-1, -1, -1, -1};
  constexpr int32_t kFar = 67108863;
  // The inverted start makes the first covered row take the full scan below, and left > right at
  // the end means nothing was found.
  int32_t left = kFar, top = kFar, right = -kFar, bottom = -kFar;
  for (int32_t i = 0; i < tileCount_; ++i) {
    const CTransitTile* transit = transitTiles_[i].load(std::memory_order_acquire);
    if (!transit) continue;
    const IRect t = TileRect(i);
    const int32_t x1 = std::min(t.right, bounds_.right), y1 = std::min(t.bottom, bounds_.bottom);
    for (int32_t y = t.top; y < y1; ++y) {
      const uint16_t* line = transit->coverage + ((y - t.top) << kPaintTileShift);
      auto cover = [&](int32_t x) { return line[x - t.left]; };
      // A row outside the known top and bottom must be searched from both ends, as any covered
      // cell in it extends the bounds.
      if (y < top || y > bottom) {
        int32_t first = t.left;
        while (first < x1 && cover(first) == 0) ++first;
        if (first == x1) continue;
        // Needs no lower limit, because the cell at first is covered and stops the search.
        int32_t last = x1 - 1;
        while (cover(last) == 0) --last;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, first);
        right = std::max(right, last);
        continue;
      }
      // Rows inside the known range can only widen it sideways: with left 10 and right 40, only
      // columns below 10 and above 40 are looked at.
      for (int32_t x = t.left; x < std::min(left, x1); ++x)
        if (cover(x) != 0) {
          left = x;
          break;
        }
      for (int32_t x = x1 - 1; x > std::max(right, t.left - 1); --x)
        if (cover(x) != 0) {
          right = x;
          break;
        }
    }
  }
  if (left > right) return {-1, -1, -1, -1};
  return {left, top, right + 1, bottom + 1};
}
