/*
 * Paints a tracing image into the current paint layer, cell by cell. WalkFor turns the fit mode
 * into a start point and a step in image coordinates, and the main loop follows that walk, takes a
 * sample for each cell it covers and lets LaySample mix it into the cell. With a canvas present,
 * the tiles go into an undo record that is flushed before the first cell changes. The depth is
 * applied afterwards, once the hold on the tiles is released.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/detail/PaintTarget.h"
#include "engine/layers/detail/TracingSample.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

constexpr int32_t kTracedPaintDepth = 60;
constexpr uint32_t kLastFitMode = 4;
constexpr int64_t kOne = 65536;

// Steps and origin of a fit mode, 16.16 in 64 bits: an image side times 65536, or a layer side
// times a step at scale 0.1, overflows 32 bits.
struct TracingWalk {
  // Image distance covered by one layer cell; x0 and y0 are the image position of cell 0, negative
  // when the layer starts outside the image.
  int64_t stepX = 0;
  int64_t stepY = 0;
  int64_t x0 = 0;
  int64_t y0 = 0;
};

int64_t FloorMod(int64_t v, int64_t m) {
  // The % operator keeps the sign of v: -1 % 4 is -1, which becomes 3 here.
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}

TracingWalk WalkFor(uint32_t mode, float scale, IPoint offset, int64_t W, int64_t H, int64_t w,
                    int64_t h) {
  TracingWalk walk;
  // W and H must be above 0, which TakePaintTarget has checked. An image 200 wide on a layer 100
  // wide steps by 131072, two pixels a cell.
  const int64_t sx = w * kOne / W;
  const int64_t sy = h * kOne / H;
  switch (mode) {
    case 0:
      walk.stepX = sx;
      walk.stepY = sy;
      break;
    case 1:
    case 2: {
      // The larger step shows the whole image with margins, the smaller one covers the layer. For
      // 200x100 on 100x100, mode 1 starts at row -50 and mode 2 at column 50.
      const int64_t s = mode == 1 ? std::max(sx, sy) : std::min(sx, sy);
      walk.stepX = walk.stepY = s;
      walk.x0 = (w * kOne - s * W) / 2;
      walk.y0 = (h * kOne - s * H) / 2;
      break;
    }
    default: {
      // NaN is caught first because clamp would let it through to the integer conversion. A scale
      // of 2 gives a step of 32768, half a pixel a cell.
      const float clamped = std::isnan(scale) ? 1.0f : std::clamp(scale, 0.1f, 10.0f);
      const auto s = static_cast<int64_t>(std::floor(65536.0 / clamped + 0.5));
      walk.stepX = walk.stepY = s;
      // The offset counts layer cells, so it is multiplied by the step; a positive one moves the
      // image right.
      walk.x0 = (w * kOne - W * s) / 2 - offset.x * s;
      walk.y0 = (h * kOne - H * s) / 2 - offset.y * s;
      if (mode == 4) {
        walk.x0 = FloorMod(walk.x0, w * kOne);
        walk.y0 = FloorMod(walk.y0, h * kOne);
      }
      break;
    }
  }
  return walk;
}

// Lays one sample into a cell: the colour over the cell's, and the paint under it thinned by
// the sample's coverage and made wet.
void LaySample(PaintCell& cell, uint32_t sample, const PaintBlendPass& pass) {
  const uint32_t a = sample >> 24;
  if (a != 0) {
    uint32_t over = 0;
    CompositeOver(&over, &cell.colour, &sample, &pass);
    cell.colour = over;
  }
  // Alpha 128 leaves half of the paint and alpha 255 leaves 1/256. Alpha 0 gives 256, which keeps
  // the values, yet the cell still turns wet.
  const uint32_t k = 256 - a;
  cell.amount = static_cast<uint16_t>((cell.amount * k) >> 8);
  const uint32_t surface = ((cell.surface & kPaintSurfaceMask) * k) >> 8;
  cell.surface = static_cast<uint8_t>((surface & kPaintSurfaceMask) | kPaintCellWet);
  cell.metallic = static_cast<uint8_t>((cell.metallic * k) >> 8);
}

}  // namespace

gCStatus CLayerManager::PaintTracingImage(CImage* image, uint32_t mode, float scale,
                                          const IPoint* offset) {
  CLayer* paint = nullptr;
  const gCStatus checked = TakePaintTarget(*this, image, &paint);
  if (!paint) return checked;
  // The fit mode comes unchecked from the tracing settings: refused before anything is saved.
  if (mode > kLastFitMode) return kStatusBadParameter;
  CImNav pixels(image);
  if (!pixels.IsLocked()) return kStatusNoMemory;
  const int64_t W = paint->GetWidth();
  const int64_t H = paint->GetHeight();
  const int32_t w = pixels.GetWidth();
  const int32_t h = pixels.GetHeight();
  const TracingWalk walk = WalkFor(mode, scale, offset ? *offset : IPoint{}, W, H, w, h);
  CPaintCellMap& map = paint->Cells();
  // Held for the whole map while the loop writes to tiles directly.
  CPaintCellNav hold(&map, nullptr);
  if (hold.GetStatus() != 0) return hold.GetStatus();
  if (canvas_) {
    // The tiles are saved before anything is painted.
    gCStatus status = canvas_->UndoBeginTileRecord(kUndoTiles);
    if (status == 0)
      status = canvas_->UndoSaveTilesInRect(paint, {0, 0, CanvasWidth(), CanvasHeight()});
    if (status == 0) status = canvas_->UndoFlushRecord();
    if (status != 0) return status;
  }
  const TracingSource source{&pixels, w, h, mode == 4};
  PaintBlendPass pass;
  pass.gamma = &GetGammaTables();
  pass.compositeOp = CompositeOver;
  const int64_t wideW = static_cast<int64_t>(w) * kOne;
  const int64_t wideH = static_cast<int64_t>(h) * kOne;
  for (int64_t j = 0; j < H; ++j) {
    int64_t y = walk.y0 + j * walk.stepY;
    if (source.wrap) y = FloorMod(y, wideH);
    const int64_t r = y >> 16;
    // Row -1 passes because the shift rounds down: a y of -0.25 becomes row -1 with fraction 192,
    // still partly on the image's first row.
    if (!source.wrap && (r < -1 || r > h - 1)) continue;
    const auto fy = static_cast<uint32_t>((y >> 8) & 255);
    int64_t x = walk.x0;
    int32_t tileIndex = -1;
    CPaintCellMap::CPaintCellTile* tile = nullptr;
    for (int64_t i = 0; i < W; ++i, x += walk.stepX) {
      // The start is already wrapped and the step is positive, so x can leave only at the far end.
      // One step may be wider than a small image, hence the remainder and not a single
      // subtraction.
      if (source.wrap && x >= wideW) x %= wideW;
      const int64_t c = x >> 16;
      if (!source.wrap && (c < -1 || c > w - 1)) continue;
      const auto fx = static_cast<uint32_t>((x >> 8) & 255);
      const uint32_t sample =
          source.Sample(static_cast<int32_t>(c), static_cast<int32_t>(r), fx, fy);
      const int32_t index = map.TileIndexOf(static_cast<int32_t>(i), static_cast<int32_t>(j));
      // The tile is looked up again only when the index changes, and it may be null until a sample
      // with some alpha asks for it.
      if (index != tileIndex) {
        tileIndex = index;
        tile = map.GetTile(index, 1);
      }
      // Transparent samples never make tiles.
      if (!tile && (sample >> 24) != 0) tile = map.GetTile(index, 0);
      if (!tile) continue;
      PaintCell& cell =
          tile->cells[((j & kPaintTileMask) << kPaintTileShift) + (i & kPaintTileMask)];
      LaySample(cell, sample, pass);
    }
  }
  paint->NoteChangedRect({0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)});
  // The hold ends before the depth step works on the same layer.
  hold.ReleaseTiles();
  const gCStatus status = paint->ApplyPaintDepth(kTracedPaintDepth);
  if (status != 0) return status;
  return FinishPaintTarget(*this, paint);
}
