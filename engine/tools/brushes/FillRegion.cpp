/*
 * Paints a gradient or a texture straight into the layer's cells, over the selection's bounds or
 * the whole canvas. FillRegion settles the two ends of the drag, saves undo, locks the texture and
 * cuts the rows into bands; FillBand then paints each band on the worker pool or on the calling
 * thread. TextureToSample chooses which image to read and how far to step through it per cell. The
 * bands share textureNav_, textureStep_ and bands_, which must be set before the first job is
 * queued and stay unchanged until the wait ends. toolLock_ guards the dirty rectangle and is
 * passed along when a tile's earlier paint is kept.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/brushes/FillTool.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/CGaussianPyramid.h"

namespace {

// Fewer rows than this are filled on the calling thread.
constexpr int32_t kPooledFillRows = 32;

// A value already scaled to 0..255, rounded with halves away from zero and held to a byte (NaN
// to 0). Inline: the bands take four a cell.
inline uint32_t ScaledByte(float scaled) {
  // Written as a negated test because NaN fails every comparison and so lands here.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled + 0.5f);
}

// A position in image pixels as the wrapped sampler takes it (16.16), rounded as the position
// itself would be but brought into the image first: far from the drag the plain product
// would not fit 32 bits. Whole turns of the image change nothing the sampler reads.
int32_t WrappedFixed(double pixels, int32_t size) {
  // Size is the divisor below, so it must not be 0. For -0.25 in an image 4 pixels wide, fixed is
  // -16384, the period is 262144 and the result 245760, which is 3.75 pixels.
  const double v = pixels * 65536.0;
  const int64_t fixed = static_cast<int64_t>(v > 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
  const int64_t period = static_cast<int64_t>(size) * 65536;
  int64_t wrapped = fixed % period;
  if (wrapped < 0) wrapped += period;
  // Matters only for sizes above 32768, where a remainder can exceed 32 bits.
  return static_cast<int32_t>(std::min<int64_t>(wrapped, INT32_MAX));
}

}  // namespace

gCStatus CFillTool::FillRegion(StrokeTarget* target, IRect* dirty) {
  // Colour mode is left to FillColour; a missing target, map or canvas means there is nothing to
  // paint.
  if (mode_ == kModeColour || !target || !target->cells || !target->cells->GetMap() || !canvas_)
    return kStatusOk;
  CImageBase* texture = mode_ == kModeTexture ? GetToolEngineHost()->GetFillTexture() : nullptr;
  if (mode_ == kModeTexture && !texture) return kStatusOk;
  const int32_t width = canvas_->GetWidth(), height = canvas_->GetHeight();
  IRect region = GetToolContentHooks()->SelectionMaskBounds(canvasForFill_);
  // Empty bounds are taken as "no selection" and widen to the whole canvas.
  if (region.right <= region.left || region.bottom <= region.top)
    region = IRect{0, 0, width, height};
  // Reported before the region is clipped to the map further down.
  if (dirty) *dirty = region;
  FPoint s{static_cast<float>(RoundHalfAway(start_.x)),
           static_cast<float>(RoundHalfAway(start_.y))};
  FPoint e{static_cast<float>(RoundHalfAway(end_.x)), static_cast<float>(RoundHalfAway(end_.y))};
  const float dx = e.x - s.x, dy = e.y - s.y;
  // The ends are whole pixels by now and the test is on the squared length: from (10,10) to
  // (11,11) gives 2 and counts as a click, to (12,10) gives 4 and is a drag.
  if (dx * dx + dy * dy < 4.0f) {
    // A click: the texture's height down from the click at its scale; a gradient from top to
    // bottom of the region, or with a radius of half its width and height.
    const int32_t w = region.right - region.left, h = region.bottom - region.top;
    if (texture) {
      // Without a fixed scale a factor of 1 makes the drag as long as the texture's own span, so
      // TextureToSample arrives at natural size.
      const float scale = fixedScale_ != 0 ? TextureScaleFactor() : 1.0f;
      e = FPoint{s.x, s.y + static_cast<float>(texture->GetHeight() - 1) * scale};
    } else if (gradientShape_ == 0 || gradientShape_ == 3) {
      const float cx = static_cast<float>(region.left + w / 2);
      s = FPoint{cx, static_cast<float>(region.top)};
      e = FPoint{cx, static_cast<float>(region.bottom)};
    } else {
      // The click stays the centre. A region of 100 by 60 gives a length of 80.
      e = FPoint{s.x, s.y + static_cast<float>((w + h) / 2)};
    }
  }
  const IRect mapBounds = target->cells->GetMap()->GetBounds();
  region.left = std::max({region.left, 0, mapBounds.left});
  region.top = std::max({region.top, 0, mapBounds.top});
  region.right = std::min({region.right, width, mapBounds.right});
  region.bottom = std::min({region.bottom, height, mapBounds.bottom});
  if (region.right > region.left && region.bottom > region.top) {
    // Must come before the bands run, as they overwrite the cells in place. A failure here leaves
    // the layer unpainted.
    gCStatus status = canvas_->UndoSaveTilesInRect(target->layer, region);
    if (status != kStatusOk) return status;
    const int32_t rows = region.bottom - region.top;
    const int32_t workers = WorkerJob::WorkerCount();
    // Bands left from an earlier fill would otherwise be queued again.
    bands_.RemoveAt(0, bands_.Count());
    // Locked once here: the bands only read it.
    CImNav sampled(texture ? TextureToSample(s, e, &textureStep_) : nullptr);
    // Points at a local, so it is cleared on each way out of this block.
    textureNav_ = &sampled;
    if (WorkerJob::Threading() == 0 || workers < 2 || rows < kPooledFillRows) {
      FillBand(FillBandJob{target, s, e, region});
    } else {
      const int32_t count = std::min(2 * workers + 1, 8);
      // With 4 workers and 1000 rows, count is 8 and per is 1000 / 7 + 1 = 143, which makes six
      // bands of 143 rows and one of 142. The pool is used with at least 2 workers, so count is at
      // least 5 and the divisor is never 0. The floor of 16 keeps bands from getting too thin to
      // be worth a job.
      const int32_t per = std::max(rows / (count - 1) + 1, 16);
      for (int32_t top = region.top; top < region.bottom; top += per) {
        status = bands_.Add(
            FillBandJob{target, s, e,
                        IRect{region.left, top, region.right, std::min(top + per, region.bottom)}});
        if (status != kStatusOk) {
          textureNav_ = nullptr;
          return status;
        }
      }
      WorkerJob jobs;
      jobs.Init();
      // Queued only after the whole list is built, because the jobs look their band up by index in
      // bands_ and the array must not change under them.
      for (int32_t k = 0; k < bands_.Count(); ++k) {
        // A band the pool refuses runs here.
        if (jobs.Queue(&RunFillBand, this, static_cast<uint64_t>(k)) != 0)
          (void)RunFillBand(this, static_cast<uint64_t>(k));
      }
      // The locked texture is a local of this block, so the jobs have to finish before it goes.
      jobs.Wait();
      jobs.Destroy();
    }
    textureNav_ = nullptr;
  }
  // Moves the stroke's running length and last position on, as FillColour does after a flood.
  strokeLength_ += centreStep_;
  previousHeadCentre_ = headCentre_;
  return kStatusHandled;
}

// Adapts the pool's plain callback to FillBand. The index must be below bands_.Count(); it is not
// checked here.
uint32_t CFillTool::RunFillBand(void* tool, uint64_t index) {
  auto* self = static_cast<CFillTool*>(tool);
  self->FillBand(self->bands_[static_cast<int32_t>(index)]);
  return 0;
}

// Returns the image to read and, through step, how many of its pixels one canvas cell covers. On
// null, step is left alone and FillBand paints no texture.
CImageBase* CFillTool::TextureToSample(FPoint s, FPoint e, double* step) {
  ToolEngineHost* host = GetToolEngineHost();
  CImageBase* texture = host->GetFillTexture();
  if (!texture || texture->GetHeight() < 1) return nullptr;
  // A texture one pixel high has no span to stretch over the drag.
  const double span = std::max(texture->GetHeight() - 1, 1);
  const double dx = static_cast<double>(e.x) - s.x, dy = static_cast<double>(e.y) - s.y;
  // k is canvas cells per texture pixel. A texture 101 high dragged over 200 cells has span 100, k
  // = 2 and a step of 0.5.
  const double k = fixedScale_ != 0 ? static_cast<double>(TextureScaleFactor())
                                    : std::sqrt(dx * dx + dy * dy) / span;
  // Also refuses NaN, and guards the divisions by k below.
  if (!(k > 0.0)) return nullptr;
  if (k >= 0.5) {
    *step = 1.0 / k;
    return texture;
  }
  // Below half size a smaller level keeps the samples from skipping pixels.
  const CGaussianPyramid* pyramid = host->GetFillTexturePyramid();
  // The step is rescaled by the level's own height. For a texture 101 high at k = 0.25, a level 26
  // pixels high gives (25 / 100) / 0.25 = 1, one level pixel per cell.
  CImageBase* level = pyramid ? pyramid->GetLevelForScale(static_cast<float>(k)) : nullptr;
  if (!level) return nullptr;
  *step = (static_cast<double>(level->GetHeight() - 1) / span) / k;
  return level;
}

// Runs on several threads at once, each call with its own rows and its own blend pass. Tool fields
// are only read here, apart from the dirty rectangle updated under the lock.
void CFillTool::FillBand(const FillBandJob& job) {
  const FPoint s = job.start;
  const double dx = static_cast<double>(job.end.x) - s.x, dy = static_cast<double>(job.end.y) - s.y;
  // Coinciding ends give no direction and would divide by zero below.
  if (dx == 0.0 && dy == 0.0) return;
  const bool texture = mode_ == kModeTexture;
  const CImNav* image = textureNav_;
  if (texture && (!image || !image->IsLocked())) return;
  const double l2 = dx * dx + dy * dy, length = std::sqrt(l2);
  const double ux = dx / length, uy = dy / length;
  // Turns the sweep of shape 2 so that position 0 lies along the drag. For a drag to the right
  // this is 1.5: a cell to the right of the start has angle 0.5, the sum is 2.0 and the position
  // 0; a cell straight below comes to 0.25 and one to the left to 0.5.
  const double a0 = std::atan2(dx, dy) / (2.0 * std::numbers::pi) + 1.25;
  const int32_t metal = RoundHalfAway(GetColourValue() * 254.0f);
  // A colour value of 0 gives surface 150; a value of 1 gives metal 254 and surface 254.
  const int32_t surface = ((metal * 105) >> 8) + 150;
  PaintBlendPass pass;
  PaintBlendFunction blend = GetPaintBlendFunction(strokeBlendMode_, 2, &pass);
  pass.gamma = &GetGammaTables();
  // A mode without a blend function of its own uses the pass's composite operation.
  if (!blend) blend = pass.compositeOp;
  StrokeTarget& target = *job.target;
  CPaintCellMap* map = target.cells->GetMap();
  const CImNav16* mask = StampMask(target);
  const bool keepAlpha = target.layer && target.layer->GetLocked() != 0;
  ToolEngineHost* host = GetToolEngineHost();
  const int32_t imageWidth = texture ? image->GetWidth() : 0;
  const int32_t imageHeight = texture ? image->GetHeight() : 0;
  for (int32_t y = job.rows.top; y < job.rows.bottom; ++y) {
    int32_t first = -1, last = -1;
    int32_t runTileIndex = -1;
    CPaintCellMap::CPaintCellTile* runTile = nullptr;
    for (int32_t x = job.rows.left; x < job.rows.right; ++x) {
      // Points from the cell back to the start, which is why the projections below carry a minus
      // sign.
      const double qx = static_cast<double>(s.x) - x, qy = static_cast<double>(s.y) - y;
      uint32_t source = 0;
      if (texture) {
        // Across and along the drag, in image pixels.
        double tx = textureStep_ * (qy * ux - qx * uy);
        // For a drag straight down, ux is 0 and uy is 1, so tx grows with x and ty with y and the
        // texture stands upright.
        double ty = textureStep_ * -(qx * ux + qy * uy);
        if (flipX_ != 0) tx = (imageWidth - 1) - tx;
        if (flipY_ != 0) ty = (imageHeight - 1) - ty;
        image->SampleBilinearWrapped(&source, WrappedFixed(tx, imageWidth),
                                     WrappedFixed(ty, imageHeight));
        if (strokeOpacity_ < 1.0f)
          source = (source & 0x00FFFFFFu) |
                   ScaledByte(static_cast<float>(source >> 24) * strokeOpacity_) << 24;
      } else {
        // The cell projected on the drag: 0 at S, 1 at E.
        const double g = (qy * -dy - qx * dx) / l2;
        double position = g;
        // For a drag of 10 cells to the right and a cell 3 right and 4 down, g is 0.3. Shape 1
        // then gives the distance 0.5, shape 2 the angle 0.148, shape 3 the mirrored 0.3, shape 4
        // the sum 0.3 + 0.4 = 0.7, and the default keeps 0.3.
        switch (gradientShape_) {
          case 1:
            position = std::sqrt(qx * qx + qy * qy) / length;
            break;
          case 2:
            position = std::fmod(std::atan2(qy, qx) / (2.0 * std::numbers::pi) + a0, 1.0);
            // fmod keeps the sign of its input, so a negative remainder is moved up into 0..1.
            if (position < 0.0) position += 1.0;
            break;
          case 3:
            position = std::fabs(g);
            break;
          case 4:
            position = std::fabs(g) + std::fabs(qy * dx - qx * dy) / l2;
            break;
          default:
            break;
        }
        float rgba[4] = {};
        if (!host->GetFillGradientColour(static_cast<float>(position), gradientReversed_, rgba))
          return;
        source = ScaledByte(rgba[3] * 255.0f * strokeOpacity_) << 24 |
                 ScaledByte(rgba[0] * 255.0f) << 16 | ScaledByte(rgba[1] * 255.0f) << 8 |
                 ScaledByte(rgba[2] * 255.0f);
      }
      const uint32_t alpha = source >> 24;
      // Nothing to lay down, and the division by alpha further on needs a non-zero value.
      if (alpha == 0) continue;
      const int32_t tileIndex = map->TileIndexOf(x, y);
      // One look-up a tile's run of the row: the bands share tiles only through GetTile's lock.
      if (tileIndex != runTileIndex) {
        runTileIndex = tileIndex;
        runTile = map->GetTile(tileIndex, keepAlpha ? 1u : 0u);
      }
      CPaintCellMap::CPaintCellTile* tile = runTile;
      if (!tile) continue;
      PaintCell& cell =
          tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)];
      // With the layer locked, empty cells stay empty.
      if (keepAlpha && (cell.colour >> 24) == 0) continue;
      if (mask && target.scratchCells && x < mask->GetWidth() && y < mask->GetHeight()) {
        const uint32_t p = StampMaskWeight(mask->Row(y)[x]);
        if (p == 0) continue;
        // Has to come before this cell is written, so that the kept tile still holds its earlier
        // paint.
        if (p < 255) KeepBeforePaintTile(target, tileIndex, toolLock_);
      }
      // Thins the old paint amount by the new coverage, then limits it by the ratio of old to new
      // alpha. Amount 1000 under alpha 128 thins to 500; a cell alpha of 64 brings it to 250. It
      // reads the cell's old alpha, so it must precede the colour write.
      const uint32_t thinned = ((256u - alpha) * cell.amount) >> 8;
      cell.amount = static_cast<uint16_t>(std::min(thinned, (cell.colour >> 24) * thinned / alpha));
      const uint32_t before = cell.colour;
      uint32_t out = before;
      blend(&out, &before, &source, &pass);
      cell.colour = keepAlpha ? (out & 0x00FFFFFFu) | (before & 0xFF000000u) : out;
      const int32_t k = static_cast<int32_t>(alpha);
      cell.metallic = static_cast<uint8_t>(paint::Lerp8(cell.metallic, metal, k));
      // Coverage above 128 dries the cell; at or below that the wet bit survives.
      const uint32_t wet = alpha > 128 ? 0u : (cell.surface & kPaintCellWet);
      // The low bits are blended apart from the wet bit, which would otherwise distort the value.
      const int32_t moved = paint::Lerp8(cell.surface & kPaintSurfaceMask, surface, k);
      cell.surface = static_cast<uint8_t>((static_cast<uint32_t>(moved) & kPaintSurfaceMask) | wet);
      if (first < 0) first = x;
      last = x;
    }
    // One locked update per row instead of one per cell. The right and bottom edges passed here
    // are the last painted cell itself.
    if (first >= 0) {
      std::lock_guard<std::mutex> guard(toolLock_);
      AddDirtyRect(IRect{first, y, last, y});
    }
  }
}
