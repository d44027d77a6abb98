/*
 * Spreads a colour fill outward from a seed cell and records how strongly each reached cell
 * matches. FloodFillCoverage checks the request and hands it to a walker, which pops seeds from a
 * stack, fills a horizontal span around each one and seeds the rows below and above.
 * FillColourMatch decides both membership and strength. The weights go into the target's transit
 * tiles, and a non-zero weight doubles as the "already filled" mark that ends the walk. Cell
 * colours are not changed here.
 */
#include "engine/tools/brushes/FillFlood.h"

#include <algorithm>
#include <cmath>

#include "engine/cells/PaintCellMap.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/gCArray.h"
#include "framework/image/CImNav.h"

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundAway(double v) { return static_cast<int64_t>(v > 0.0 ? v + 0.5 : v - 0.5); }

// Either byte at 0xFF is enough to shut the pixel off from the fill.
bool Protects(uint16_t pixel) { return (pixel & 0xFFu) == 0xFFu || (pixel >> 8) == 0xFFu; }

// Holds the request by reference, so the request must outlive the walker. The seed itself is not
// tested against the mask: the caller must turn a protected start away first, as
// CFillTool::FillColour does.
class FloodWalk {
 public:
  explicit FloodWalk(const FloodFillRequest& r) : r_(r) {
    const IRect bounds = r.target->GetBounds();
    width_ = bounds.right - bounds.left;
    height_ = bounds.bottom - bounds.top;
  }

  gCStatus Run(int32_t* top, int32_t* bottom) {
    const gCStatus status = Fill(top, bottom);
    // Leftover weights would also read as filled cells in a later walk and stop it.
    if (status != kStatusOk) r_.target->FreeTransitTiles();
    return status;
  }

 private:
  uint32_t Match(int32_t x, int32_t y) const {
    const PaintCell* cell = r_.sample->PeekCell(x, y);
    // A missing cell counts as fully transparent, so a fill can spread over areas that hold no
    // tiles.
    return FillColourMatch(cell ? cell->colour : 0u, r_.seedColour, r_.tolerance, r_.softEdges);
  }
  uint16_t Transit(int32_t x, int32_t y) const {
    const uint16_t* row = TransitRow(r_.target, x, y, false);
    return row ? *row : 0;
  }
  bool Masked(int32_t x, int32_t y) const {
    // Cells beyond the mask's extent count as unprotected.
    return r_.mask && x < r_.mask->GetWidth() && y < r_.mask->GetHeight() &&
           Protects(r_.mask->Row(y)[x]);
  }
  // False when a transit tile cannot be made.
  bool Store(int32_t x, int32_t y, uint32_t w) {
    // Returning early keeps a cell with no weight from creating a tile.
    if (w == 0) return true;
    uint16_t* row = TransitRow(r_.target, x, y, true);
    if (!row) return false;
    *row = static_cast<uint16_t>(w);
    return true;
  }
  // Walks from x by `step` filling cells; the first cell left unfilled, or the edge.
  gCStatus Walk(int32_t x, int32_t y, int32_t step, int32_t* end) {
    int32_t at = x + step;
    for (; at >= 0 && at < width_; at += step) {
      // Testing the stored weight first stops the walk at spans filled earlier.
      if (Transit(at, y) != 0 || Masked(at, y)) break;
      const uint32_t w = Match(at, y);
      if (w == 0) break;
      if (!Store(at, y, w)) return kStatusNoMemory;
    }
    *end = at < 0 ? 0 : (at >= width_ ? width_ - 1 : at);
    return kStatusOk;
  }
  void KeepPartlyMasked(int32_t left, int32_t right, int32_t y) {
    if (!r_.mask || !r_.before || !r_.lock || y >= r_.mask->GetHeight()) return;
    const uint16_t* row = r_.mask->Row(y);
    for (int32_t x = left; x <= right && x < r_.mask->GetWidth(); ++x) {
      const uint32_t p = StampMaskWeight(row[x]);
      if (p > 0 && p < 255) KeepPartlyMaskedTile(r_.target->TileIndexOf(x, y));
    }
  }
  void KeepPartlyMaskedTile(int32_t index) {
    if (r_.before->HasTile(index)) return;
    std::lock_guard<std::mutex> guard(*r_.lock);
    // Another thread may have stored the tile between the first test and taking the lock; a second
    // store would replace the earlier copy.
    if (r_.before->HasTile(index)) return;
    // A tile that cannot be made or kept leaves the pixel to the mask alone.
    const CPaintCellMap::CPaintCellTile* tile = r_.target->GetTile(index, 0);
    if (tile) (void)r_.before->StoreTile(index, tile);
  }
  // Pushes one seed per run, since Walk reaches the rest of the run from it. With matching
  // unfilled columns 3 to 5 and 8 to 9, the seeds are 3 and 8.
  gCStatus SeedRow(int32_t left, int32_t right, int32_t y) {
    bool inRun = false;
    for (int32_t x = left; x <= right; ++x) {
      if (Masked(x, y) || Match(x, y) == 0) {
        inRun = false;
        continue;
      }
      if (Transit(x, y) != 0) continue;  // filled already: neither ends nor starts a run
      if (inRun) continue;
      inRun = true;
      const gCStatus status = stack_.Add(IPoint{x, y});
      if (status != kStatusOk) return status;
    }
    return kStatusOk;
  }
  void WidenDirty(int32_t left, int32_t right, int32_t y) {
    CanvasDirtyRows* rows = r_.canvas->GetDirtyRows();
    const int32_t height = r_.canvas->GetHeight(), width = r_.canvas->GetWidth();
    int32_t* starts = DirtyRowStarts(rows, height);
    if (!starts || y >= height || width < 1) return;
    int32_t* ends = rows->rowMaximum.GetData();
    starts[y] = std::min(starts[y], left);
    // The span's end may be the unfilled cell that stopped the walk, so the dirty range can be one
    // column wider than the paint on each side.
    ends[y] = std::max(ends[y], std::min(right, width - 1));
    rows->firstColumn = std::min(rows->firstColumn, left);
    rows->lastColumn = std::max(rows->lastColumn, std::min(right, width - 1));
  }

  gCStatus Fill(int32_t* top, int32_t* bottom) {
    if (width_ < 1 || height_ < 1) return kStatusOk;
    gCStatus status = stack_.Add(r_.seed);
    while (status == kStatusOk && stack_.Count() > 0) {
      const IPoint p = stack_[stack_.Count() - 1];
      stack_.RemoveAt(stack_.Count() - 1);
      // A cell can be filled by another span while its seed waits on the stack. Storing it again
      // writes the same weight, and the walks stop at its filled neighbours.
      if (!Store(p.x, p.y, Match(p.x, p.y))) return kStatusNoMemory;
      int32_t left = 0, right = 0;
      status = Walk(p.x, p.y, -1, &left);
      if (status == kStatusOk) status = Walk(p.x, p.y, 1, &right);
      if (status != kStatusOk) return status;
      KeepPartlyMasked(left, right, p.y);
      if (p.y + 1 < height_) status = SeedRow(left, right, p.y + 1);
      if (status == kStatusOk && p.y > 0) status = SeedRow(left, right, p.y - 1);
      if (status != kStatusOk) return status;
      *top = std::min(*top, p.y);
      *bottom = std::max(*bottom, p.y);
      if (r_.canvas) {
        WidenDirty(left, right, p.y);
        // The right and bottom edges are exclusive, hence the + 1 on both.
        status = r_.canvas->UndoSaveTilesInRect(r_.layer, IRect{left, p.y, right + 1, p.y + 1});
      }
    }
    return status;
  }

  const FloodFillRequest& r_;
  int32_t width_ = 0, height_ = 0;
  gCArray<IPoint> stack_;
};

}  // namespace

uint32_t FillColourMatch(uint32_t candidate, uint32_t seed, float tolerance, bool softEdges) {
  // The comparisons are ordered so that NaN ends up as 0.
  const double t = tolerance >= 0.0f ? (tolerance <= 1.0f ? tolerance : 1.0f) : 0.0;
  const int64_t ac = candidate >> 24, as = seed >> 24;
  const int64_t T = RoundAway(t * 65535.0);
  if (as == 0) {
    if (ac == 0) return 65535;
    // 257 stretches an 8-bit alpha to 16 bits (255 * 257 = 65535). At tolerance 0.1, T is 6554, so
    // alpha 25 (6425) is inside and 26 (6682) is outside; with soft edges alpha 25 gets weight
    // 1290.
    if (T <= ac * 257) return 0;
    return softEdges ? static_cast<uint32_t>(65535 - ac * 16842495 / T) : 65535u;
  }
  if (ac == 0) return 0;
  int64_t d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int64_t delta = static_cast<int64_t>((candidate >> shift) & 255u) -
                          static_cast<int64_t>((seed >> shift) & 255u);
    d += delta * delta;
  }
  // Compares squared distances. At tolerance 0.1 the limit is 1966: a difference of 25 in all
  // three channels (1875) passes and 26 (2028) does not.
  if (d > RoundAway(t * t * 3.0 * 65535.0)) return 0;
  int64_t w = 65535;
  if (!softEdges) return 65535;
  if (T != 0) {
    // 21845 is 65535 / 3, which brings the distance to the scale of T. For the difference of 25
    // above, q is 6400 and the weight 65535 - 63995 = 1540.
    const int64_t q = RoundAway(std::sqrt(static_cast<double>(d * 21845)));
    w = 65535 - std::min<int64_t>(q * 65535 / T, 65535);
  }
  // A candidate less opaque than the seed is weakened in proportion; hard edges have returned
  // before this.
  if (ac < as) w = w * ac / as;
  return static_cast<uint32_t>(w);
}

gCStatus FloodFillCoverage(const FloodFillRequest& request, int32_t* top, int32_t* bottom) {
  if (!request.sample || !request.target) return kStatusBadParameter;
  FloodWalk walk(request);
  return walk.Run(top, bottom);
}
