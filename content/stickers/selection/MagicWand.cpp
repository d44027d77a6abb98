/*
 * Selects the connected area of similar colour around a clicked point and writes its 16-bit
 * coverage into a scratch mask. SelectByMagicWand picks the layer to read, or a merge of all
 * layers, stores the clicked colour in the tool, and runs FloodFillSelection. The fill reads cells
 * through CellReader and grades each colour against that seed with MagicWandCoverage. The scratch
 * serves as both result and visited map, so it has to start at zero where the fill should reach.
 */
#include "content/stickers/selection/MagicWand.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/shell/gCProgress.h"

namespace {

// A pending seed of the fill: a heap chain, so memory follows the runs rather than the pixels.
struct SeedNode {
  SeedNode* next;
  int32_t x;
  int32_t y;
};

// Halves go away from zero: 2.5 gives 3 and -0.5 gives -1. The negated comparison also catches
// NaN, which becomes INT32_MIN instead of an undefined cast.
int32_t RoundHalfAwayToInt(float v) {
  const double r = std::round(static_cast<double>(v));
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (!(r < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// The cells the fill reads, a tile's row at a time: the walk stays in one tile row for long
// runs, so the tile is looked up again only when it crosses into another.
class CellReader {
 public:
  // Coordinates given to ColourAt count from the top left of these bounds, not from the map's
  // origin. The map must be held resident while the reader lives, since row_ points into a tile.
  explicit CellReader(CPaintCellMap* map) : map_(map), bounds_(map->GetBounds()) {}
  uint32_t ColourAt(int32_t x, int32_t y) {
    const int32_t cx = bounds_.left + x, cy = bounds_.top + y;
    if (cy != rowY_ || (cx >> kPaintTileShift) != tileColumn_) {
      rowY_ = cy;
      tileColumn_ = cx >> kPaintTileShift;
      CPaintCellMap::CPaintCellTile* tile = map_->GetTile(map_->TileIndexOf(cx, cy), 1);
      row_ = tile != nullptr ? tile->cells + ((cy & kPaintTileMask) << kPaintTileShift) : nullptr;
    }
    // A tile that is not there reads as 0, fully transparent.
    return row_ != nullptr ? row_[cx & kPaintTileMask].colour : 0;
  }

 private:
  CPaintCellMap* map_;
  IRect bounds_;
  int32_t rowY_ = INT32_MIN;
  int32_t tileColumn_ = INT32_MIN;
  const PaintCell* row_ = nullptr;
};

}  // namespace

// Gives 0 for a colour outside the tolerance, 65535 for a full match, and with soft edges a value
// falling as the difference nears the tolerance. A transparent seed is compared by alpha alone,
// any other by its red, green and blue.
uint16_t MagicWandCoverage(uint32_t seed, uint32_t cell, float tolerance, uint32_t softEdges) {
  const uint32_t sa = seed >> 24, pa = cell >> 24;
  const double tol =
      std::isfinite(tolerance) ? std::clamp(static_cast<double>(tolerance), 0.0, 1.0) : 0.0;
  const int64_t t = std::llround(tol * 65535.0);
  if (sa == 0) {
    if (pa == 0) return 65535;
    // Multiplying by 257 widens the alpha to 16 bits. Past this test t is above 0, so the division
    // below is defined. With tolerance 1 and alpha 128 the soft result is 65535 - 32896 = 32639.
    if (t <= static_cast<int64_t>(pa) * 257) return 0;
    if (softEdges == 0) return 65535;
    return static_cast<uint16_t>(65535 - static_cast<int64_t>(pa) * 16842495 / t);
  }
  if (pa == 0) return 0;
  const int32_t dr =
      static_cast<int32_t>((seed >> 16) & 255) - static_cast<int32_t>((cell >> 16) & 255);
  const int32_t dg =
      static_cast<int32_t>((seed >> 8) & 255) - static_cast<int32_t>((cell >> 8) & 255);
  const int32_t db = static_cast<int32_t>(seed & 255) - static_cast<int32_t>(cell & 255);
  const int64_t d2 = dr * dr + dg * dg + db * db;
  // Squared distances are compared, so hard edges need no square root.
  if (d2 > std::llround(tol * tol * 3.0 * 65535.0)) return 0;
  if (softEdges == 0) return 65535;
  int64_t c = 0;
  if (t == 0) {
    c = d2 == 0 ? 65535 : 0;
  } else {
    // 21845 is 65535 / 3, which puts the mean squared channel difference on the scale of t. A
    // difference of 10 in one channel gives d2 = 100 and d = 1478, so tolerance 1 leaves 65535 -
    // 1478 = 64057.
    const int64_t d = std::llround(std::sqrt(static_cast<double>(d2) * 21845.0));
    c = 65535 - std::min<int64_t>(d * 65535 / t, 65535);
  }
  // A cell fainter than the seed is selected in proportion: alpha 51 against 255 keeps a fifth,
  // 13107 of 65535.
  if (pa < sa) c = c * pa / sa;
  return static_cast<uint16_t>(c);
}

// Fills whole horizontal spans, joined through the rows above and below but not diagonally. Each
// popped seed grows left and right until a written pixel or zero coverage, then leaves new seeds
// in both adjacent rows.
void FloodFillSelection(CSelectionTool* tool, IPoint seed, CImNav16* scratch,
                        CPaintCellMap* cells) {
  const IRect b = cells->GetBounds();
  // The fill stays inside both the scratch and the cells: a layer larger than the canvas must
  // not lead it past the scratch, nor a smaller one past its cells.
  const int32_t width = std::min(scratch->GetWidth(), b.right - b.left);
  const int32_t height = std::min(scratch->GetHeight(), b.bottom - b.top);
  if (width <= 0 || height <= 0 || seed.x < 0 || seed.y < 0 || seed.x >= width || seed.y >= height)
    return;
  const uint32_t seedColour = tool->GetSeedColour();
  const float tolerance = tool->GetTolerance();
  const uint32_t soft = tool->GetSoftEdges();
  CellReader reader(cells);
  // Paint comes in runs of one colour: its coverage is worked out once a run.
  uint32_t lastColour = seedColour;
  uint16_t lastCoverage = MagicWandCoverage(seedColour, seedColour, tolerance, soft);
  const auto coverage = [&](int32_t x, int32_t y) {
    const uint32_t colour = reader.ColourAt(x, y);
    if (colour != lastColour) {
      lastColour = colour;
      lastCoverage = MagicWandCoverage(seedColour, colour, tolerance, soft);
    }
    return lastCoverage;
  };
  SeedNode* stack = new (std::nothrow) SeedNode{nullptr, seed.x, seed.y};
  while (stack != nullptr) {
    SeedNode* top = stack;
    stack = top->next;
    const int32_t x = top->x, y = top->y;
    delete top;
    uint16_t* row = scratch->Row(y);
    // One run can be seeded from both the row above and the row below; the later seed ends here.
    if (row[x] != 0) continue;
    const uint16_t here = coverage(x, y);
    if (here == 0) continue;
    row[x] = here;
    int32_t xl = x, xr = x;
    for (int32_t i = x - 1; i >= 0; --i) {
      if (row[i] != 0) break;
      const uint16_t c = coverage(i, y);
      if (c == 0) break;
      row[i] = c;
      xl = i;
    }
    for (int32_t i = x + 1; i < width; ++i) {
      if (row[i] != 0) break;
      const uint16_t c = coverage(i, y);
      if (c == 0) break;
      row[i] = c;
      xr = i;
    }
    for (int32_t ny : {y + 1, y - 1}) {
      if (ny < 0 || ny >= height) continue;
      const uint16_t* scan = scratch->Row(ny);
      bool inRun = false;
      // One seed per unwritten run is enough, as its span grows to both ends when popped. Finished
      // spans have grown the same way, so an unwritten pixel beside a written one has no coverage.
      for (int32_t i = xl; i <= xr; ++i) {
        if (scan[i] != 0) continue;  // written already: the run goes on
        if (coverage(i, ny) == 0) {
          inRun = false;
          continue;
        }
        if (!inRun) {
          // A node that cannot be had drops its seed.
          if (SeedNode* node = new (std::nothrow) SeedNode{stack, i, ny}) stack = node;
        }
        inRun = true;
      }
    }
  }
}

gCStatus SelectByMagicWand(CSelectionTool* tool, CCanvas* canvas, FPoint point, CImNav16* scratch) {
  CLayerBase* current = canvas->GetCurrentLayer();
  if (current == nullptr) return kStatusOk;
  CLayerManager& layers = canvas->GetLayerManager();
  std::unique_ptr<CLayer> merged;
  CLayerBase* source = current;
  // Merging is skipped for a single layer, whose own cells serve.
  if (tool->GetSampleCurrentLayerOnly() == 0 && layers.GetLayerCount() > 1) {
    merged.reset(new CLayer());  // null when the allocation hooks refuse
    if (!merged) return kStatusOk;
    merged->SetType(kLayerPaint);
    gCStatus status = merged->SetSize(static_cast<int32_t>(current->GetWidth()),
                                      static_cast<int32_t>(current->GetHeight()));
    if (status == kStatusOk) {
      gCProgress progress(100, gCString(), 0);
      status = merged->Composite(layers.GetLayerArray(), 0, layers.GetLayerCount() - 1, &progress);
    }
    if (status != kStatusOk) return status;
    source = merged.get();
  }
  const int32_t type = source->GetType();
  if (type != kLayerPaint && type != kLayerText && type != kLayerSticker) return kStatusOk;
  auto* paint = dynamic_cast<CLayer*>(source);
  if (paint == nullptr) return kStatusOk;

  ContentScriptRecorder* recorder = GetContentScriptRecorder();
  // Recorded before the bounds test, so a click off the canvas is recorded too.
  if (recorder->State() == 1) recorder->RecordSelectionMagicWand(point, tool->GetCombineMode());

  const IPoint at{RoundHalfAwayToInt(point.x), RoundHalfAwayToInt(point.y)};
  // A click off the canvas selects everything, the whole scratch at full coverage.
  if (at.x < 0 || at.y < 0 || at.x >= canvas->GetWidth() || at.y >= canvas->GetHeight()) {
    for (int32_t y = 0; y < scratch->GetHeight(); ++y)
      std::fill_n(scratch->Row(y), scratch->GetWidth(), uint16_t{65535});
    return kStatusOk;
  }
  CPaintCellMap& cells = paint->Cells();
  if (cells.HoldResident() != kStatusOk)
    return kStatusOk;  // a map that cannot come in shows nothing
  const IRect b = cells.GetBounds();
  // A point beyond the layer's cells keeps seed 0, and the fill then returns with the scratch
  // untouched.
  uint32_t seed = 0;
  if (at.x < b.right - b.left && at.y < b.bottom - b.top) {
    if (const PaintCell* cell = cells.PeekCell(b.left + at.x, b.top + at.y)) seed = cell->colour;
  }
  // The fill takes its seed colour from the tool, so this must come first.
  tool->SetSeedColour(seed);
  FloodFillSelection(tool, at, scratch, &cells);
  // Pairs with HoldResident, once the reader inside the fill is gone.
  cells.ReleaseResident();
  return kStatusOk;
}
