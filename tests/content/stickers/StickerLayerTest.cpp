/*
 * Exercises a sticker layer's painting, list handling and locks, and judges the results by reading
 * the cells straight from its tiles. Stickers are described with StateOf, enter through
 * InsertSticker and are painted into the cell map, which CellBits and CellColour then read back.
 * SetStickerState only erases the old cells and reports a region, so RenderRegion must follow
 * before the change is visible. LayerWorld supplies the manager and a sheet of five stickers.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "engine/cells/GammaTables.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

using namespace stickmgr;

namespace {

PlacedStickerState StateOf(CStickerSheet* sheet, int32_t index, FPoint at, float base = 30.0f) {
  PlacedStickerState s;
  s.sheet = sheet;
  s.stickerIndex = index;
  s.position = at;
  s.baseSize = base;
  s.shadowColour = 0;  // no shadow, so the bounds are the sticker's own
  return s;
}

// Takes a snapshot of the whole layer, row by row. A tile that does not exist counts as zeros, so
// it compares equal to one whose cells were all cleared.
std::vector<uint64_t> CellBits(CStickerLayer& layer) {
  std::vector<uint64_t> out;
  CPaintCellMap& map = layer.Cells();
  for (int32_t y = 0; y < layer.GetHeight(); ++y)
    for (int32_t x = 0; x < layer.GetWidth(); ++x) {
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 1);
      // Tiles are 128 cells square, and the low seven bits give the place inside one: cell (130,
      // 5) is entry 5 * 128 + 2 = 642 of its tile.
      out.push_back(tile ? PaintCellBits(tile->cells[(y & 127) * 128 + (x & 127)]) : 0);
    }
  return out;
}

uint32_t CellColour(CStickerLayer& layer, int32_t x, int32_t y) {
  CPaintCellMap& map = layer.Cells();
  CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 1);
  return tile ? tile->cells[(y & 127) * 128 + (x & 127)].colour : 0;
}

// The worker settings of a test, put back at its end.
struct Workers {
  // The old count is taken in the initializer, before the body changes it; the destructor puts it
  // back even when an ASSERT leaves the test early.
  explicit Workers(int32_t n) : count(WorkerJob::WorkerCount()) { WorkerJob::SetWorkerCount(n); }
  ~Workers() { WorkerJob::SetWorkerCount(count); }
  int32_t count;
};

// One manager that knows the sheet, as the engine's would.
struct LayerWorld {
  // The members are already built when this body runs, so the manager is there to take the sheet.
  // They go in reverse order, the manager before the world.
  LayerWorld() {
    sheet = ManagerWorld::MakeSheet(9, 5, 0x2060C0);
    EXPECT_EQ(manager.AddUsedSheet(sheet), 0u);
  }
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = nullptr;
};

}  // namespace

// Pins single results of the blend, done in linear light with 8-bit alpha widened by 257, so 128
// becomes 32896.
TEST(StickerLayerBlend, TableOfCases) {
  const GammaTables& g = GetGammaTables();
  auto lin = [&](uint32_t c, int s) { return uint32_t(g.ToLinear[c >> s & 0xFF]); };
  // Opaque pixel and empty cell: a plain store.
  EXPECT_EQ(BlendStickerPixel(0xFF123456u, 0x80FFFFFFu), 0xFF123456u);
  EXPECT_EQ(BlendStickerPixel(0x40123456u, 0x00FFFFFFu), 0x40123456u);
  // Equal colours: over a partial cell only the alpha grows; over an opaque one nothing moves.
  EXPECT_EQ(BlendStickerPixel(0x80204060u, 0x80204060u), 0xC0204060u);  // A = 49280 -> 192
  EXPECT_EQ(BlendStickerPixel(0x10204060u, 0xFF204060u), 0xFF204060u);
  // Half red over half blue: A = 49280, w = 16383, per channel (x w + y a) / A.
  {
    const uint32_t p = 0x80FF0000u, c = 0x800000FFu, a = 128 * 257, A = 49280, w = 16383;
    uint32_t want = 0xC0000000u;
    for (int s = 0; s < 24; s += 8)
      want |= uint32_t(g.FromLinear[(lin(c, s) * w + lin(p, s) * a) / A]) << s;
    EXPECT_EQ(BlendStickerPixel(p, c), want);
    // Checks the formula above with plain numbers: the cell has no red and full red is 4095 in
    // linear light, so the entry is 4095 * 32896 / 49280 = 2733.
    EXPECT_EQ(want >> 16 & 0xFF, g.FromLinear[4095 * 32896 / 49280]);
  }
  // Over an opaque cell the linear channels move toward the pixel's by a / 65536, rounded.
  {
    const uint32_t p = 0x80FFFFFFu, c = 0xFF000000u, a = 128 * 257;
    // The step is (4095 * 32896 + 32767) >> 16 = 2055. Going down from white uses the same step,
    // 4095 - 2055 = 2040, so the rounding applies to the distance and not to the result.
    const uint32_t v = (4095 * a + 32767) >> 16;
    const uint32_t ch = g.FromLinear[v];
    EXPECT_EQ(BlendStickerPixel(p, c), 0xFF000000u | ch << 16 | ch << 8 | ch);
    const uint32_t down = g.FromLinear[4095 - ((4095 * a + 32767) >> 16)];
    // Multiplying by 0x010101 copies the grey value into all three channels.
    EXPECT_EQ(BlendStickerPixel(0x80000000u, 0xFFFFFFFFu), 0xFF000000u | down * 0x010101u);
  }
}

TEST(StickerLayer, InsertPaintsOnlyWhereTheImageShows) {
  LayerWorld w;
  CStickerLayer layer;
  EXPECT_EQ(layer.GetType(), 5);
  EXPECT_EQ(layer.GetRecordTag(), 0xFF003C80u);
  ASSERT_EQ(layer.SetSize(300, 300), 0u);
  IRect changed;
  ASSERT_EQ(layer.InsertSticker(StateOf(w.sheet, 1, {40, 40}), 0, &changed, 1), 0u);
  ASSERT_EQ(layer.GetStickerCount(), 1);
  const PlacedSticker* record = layer.GetPlacedSticker(0);
  ASSERT_NE(record->image, nullptr);
  // Every visible image pixel is the cell's colour (empty cells take the pixel), nothing else.
  CImNav nav(record->image);
  // Starts inside out, so the first visible pixel sets all four sides. Right and bottom are
  // exclusive, hence the + 1 below.
  IRect seen{1 << 30, 1 << 30, -1, -1};
  for (int32_t y = 0; y < layer.GetHeight(); ++y)
    for (int32_t x = 0; x < layer.GetWidth(); ++x) {
      const bool inside = x >= record->bounds.left && x < record->bounds.right &&
                          y >= record->bounds.top && y < record->bounds.bottom;
      // Outside the image the expected pixel is 0, which makes the same check prove that nothing
      // was painted there.
      const uint32_t p = inside ? nav.Row(y - record->bounds.top)[x - record->bounds.left] : 0;
      ASSERT_EQ(CellColour(layer, x, y), (p >> 24) ? p : 0u) << x << "," << y;
      if (p >> 24)
        seen = {std::min(seen.left, x), std::min(seen.top, y), std::max(seen.right, x + 1),
                std::max(seen.bottom, y + 1)};
    }
  EXPECT_EQ(changed, seen);
  // Only the tile under the sticker exists.
  EXPECT_NE(layer.Cells().GetTile(0, 1), nullptr);
  for (int32_t i = 1; i < layer.Cells().GetTileCount(); ++i)
    EXPECT_EQ(layer.Cells().GetTile(i, 1), nullptr) << i;
  // Hit tests: on the disc, off it.
  EXPECT_EQ(layer.HitTestSticker({40.2f, 39.6f}), 0);
  EXPECT_EQ(layer.HitTestSticker({200, 200}), -1);
  // Indices and sheets that name nothing change nothing.
  EXPECT_EQ(layer.InsertSticker(StateOf(w.sheet, 1, {40, 40}), 5, &changed, 0), 0u);
  EXPECT_EQ(layer.InsertSticker(StateOf(w.sheet, 17, {40, 40}), 0, &changed, 0), 0u);
  EXPECT_EQ(layer.InsertSticker(StateOf(nullptr, 0, {40, 40}), 0, &changed, 0), 0u);
  EXPECT_EQ(layer.GetStickerCount(), 1);
}

// A repaint must depend on the sticker list alone, not on what the cells held before.
TEST(StickerLayer, OverlapsFollowTheListWhateverTheCellsHeld) {
  LayerWorld w;
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(96, 96), 0u);
  IRect changed;
  ASSERT_EQ(layer.InsertSticker(StateOf(w.sheet, 0, {40, 40}, 40.0f), 0, &changed, 0), 0u);
  ASSERT_EQ(layer.InsertSticker(StateOf(w.sheet, 4, {52, 48}, 40.0f), 1, &changed, 0), 0u);
  const std::vector<uint64_t> painted = CellBits(layer);
  // Scribble over everything, then repaint the whole layer.
  CPaintCellMap& map = layer.Cells();
  // Fills every member of the cells with junk, so a cell that RenderRegion neither clears nor
  // paints will differ from the snapshot.
  for (int32_t i = 0; i < map.GetTileCount(); ++i)
    if (auto* tile = map.GetTile(i, 0))
      for (PaintCell& cell : tile->cells) cell = PaintCell{0x7F00FF00u, 9, 3, 1};
  CRegion all;
  ASSERT_EQ(all.AddRect({0, 0, 96, 96}), 0u);
  ASSERT_EQ(layer.RenderRegion(all, nullptr), 0u);
  EXPECT_EQ(CellBits(layer), painted);
  // The later sticker lies over the earlier where both show.
  const PlacedSticker* top = layer.GetPlacedSticker(1);
  CImNav nav(top->image);
  const uint32_t p = nav.Row(52 - top->bounds.top)[48 - top->bounds.left];
  // Only an opaque pixel hides what lies below it; a partly clear one would have been blended and
  // could not be compared directly.
  ASSERT_EQ(p >> 24, 255u);
  EXPECT_EQ(CellColour(layer, 48, 52), p);
  // A region rectangle outside the layer paints nothing.
  CRegion outside;
  ASSERT_EQ(outside.AddRect({200, 200, 260, 260}), 0u);
  ASSERT_EQ(layer.RenderRegion(outside, nullptr), 0u);
  EXPECT_EQ(CellBits(layer), painted);
}

TEST(StickerLayer, LookupByIndexAndThePositionOfARecord) {
  LayerWorld w;
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(200, 120), 0u);
  IRect changed;
  const FPoint at[] = {{40.25f, 30.5f}, {150.0f, 90.75f}};
  ASSERT_EQ(layer.InsertSticker(StateOf(w.sheet, 0, at[0]), 0, &changed, 0), 0u);
  ASSERT_EQ(layer.InsertSticker(StateOf(w.sheet, 2, at[1]), 1, &changed, 0), 0u);
  struct Case {
    int32_t index;
    bool found;
  } cases[] = {{-1, false}, {0, true}, {1, true}, {2, false}, {1 << 30, false}};
  for (const Case& c : cases) {
    const PlacedSticker* record = layer.GetPlacedSticker(c.index);
    ASSERT_EQ(record != nullptr, c.found) << c.index;
    if (record) {
      // Only rows that were found get here, so c.index stays within at.
      EXPECT_EQ(GetPlacedStickerPosition(*record), at[c.index]) << c.index;
    }
  }
  // A moved sticker answers its new centre; the removed one's index names nothing.
  PlacedStickerState moved = *layer.GetPlacedSticker(1);
  moved.position = {60.5f, 20.0f};
  CRegion region;
  ASSERT_EQ(layer.SetStickerState(moved, 1, &region), 0u);
  EXPECT_EQ(GetPlacedStickerPosition(*layer.GetPlacedSticker(1)), (FPoint{60.5f, 20.0f}));
  ASSERT_EQ(layer.RemoveSticker(0, &changed, 0), 0u);
  // Removing sticker 0 moves the other one down to index 0.
  EXPECT_EQ(GetPlacedStickerPosition(*layer.GetPlacedSticker(0)), (FPoint{60.5f, 20.0f}));
  EXPECT_EQ(layer.GetPlacedSticker(1), nullptr);
}

// Painting is split into bands of rows shared among the workers, and the split must not show. Each
// case makes the same insert and the same two repaints, so only the worker count differs.
TEST(StickerLayer, BandsGiveTheSameCellsForAnyWorkerCount) {
  LayerWorld w;
  std::vector<uint64_t> first;
  const struct {
    int32_t workers;
    int32_t bands;
  } cases[] = {{1, 1}, {2, 4}, {4, 8}, {8, 0}};
  // A band count of 0 in the table means that it is not checked, as for 8 workers.
  for (const auto& c : cases) {
    Workers workers(c.workers);
    CStickerLayer layer;
    ASSERT_EQ(layer.SetSize(160, 160), 0u);
    IRect changed;
    ASSERT_EQ(layer.InsertSticker(StateOf(w.sheet, 4, {80, 80}, 130.0f), 0, &changed, 0), 0u);
    const IRect b = layer.GetPlacedSticker(0)->bounds;
    // The clip below ends 105 rows under the top, so this keeps all of its 100 rows inside the
    // sticker.
    ASSERT_GT(b.bottom - b.top, 110);
    // Repainted over a clip of 100 rows: with 4 workers 9 jobs of max(4, 100 / 8 + 1) = 13
    // rows, so 8 bands (seven of 13, one of 9); 2 workers: 5 jobs of 26 rows, 4 bands.
    ASSERT_EQ(layer.RenderSticker(0, {0, b.top + 5, 160, b.top + 105}, &changed), 0u);
    if (c.bands) {
      EXPECT_EQ(layer.LastBandCount(), c.bands) << c.workers;
    }
    ASSERT_EQ(layer.RenderSticker(0, {0, b.top, 160, b.top + 11}, &changed), 0u);
    EXPECT_EQ(layer.LastBandCount(), 1) << "11 rows are painted in one piece";
    // The case with one worker comes first and is the reference for the others.
    if (first.empty()) {
      first = CellBits(layer);
    } else {
      EXPECT_EQ(CellBits(layer), first) << c.workers;
    }
  }
}

TEST(StickerLayer, RemoveAndChangeClearTheirCells) {
  LayerWorld w;
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(96, 96), 0u);
  IRect changed;
  ASSERT_EQ(layer.InsertSticker(StateOf(w.sheet, 0, {30, 30}), 0, &changed, 0), 0u);
  // Copied, because the record's bounds change with the move.
  const IRect old = layer.GetPlacedSticker(0)->bounds;
  CRegion region;
  PlacedStickerState moved = StateOf(w.sheet, 0, {70, 70});
  ASSERT_EQ(layer.SetStickerState(moved, 0, &region), 0u);
  EXPECT_EQ(CellColour(layer, 30, 30), 0u);  // erased, not yet repainted
  ASSERT_EQ(layer.RenderRegion(region, nullptr), 0u);
  EXPECT_NE(CellColour(layer, 70, 70), 0u);
  // The sticker moved to the right, so the region reaches back to the old left edge only if it
  // includes the place that was left.
  EXPECT_EQ(region.Bounds().left, old.left);
  const IRect now = layer.GetPlacedSticker(0)->bounds;
  EXPECT_NE(now, old);
  IRect bounds;
  ASSERT_EQ(layer.RemoveSticker(0, &bounds, 0), 0u);
  EXPECT_EQ(layer.GetStickerCount(), 0);
  EXPECT_EQ(bounds, now);
  // Compares the full cell bits, so leftovers other than colour count too.
  for (uint64_t bits : CellBits(layer)) ASSERT_EQ(bits, 0u);
}

TEST(StickerLayer, LockedLayersRefuseWithTheNotice) {
  LayerWorld w;
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(64, 64), 0u);
  IRect changed;
  ASSERT_EQ(layer.InsertSticker(StateOf(w.sheet, 0, {30, 30}), 0, &changed, 0), 0u);
  const std::vector<uint64_t> before = CellBits(layer);
  // The first pass sets the paint lock alone, the second clears it and locks all, so each lock has
  // to refuse by itself.
  for (int lock = 0; lock < 2; ++lock) {
    if (lock == 0)
      layer.SetPaintLocked(1);
    else {
      layer.SetPaintLocked(0);
      layer.SetLockAll(1);
    }
    // Counted anew in each pass; the four refused calls must add exactly four notices.
    const int sent = w.world.uiTarget.Count(kMsgLayerLocked);
    CRegion region;
    // A refusal also returns 0, so the notices, the sticker count and the cells are what show it.
    EXPECT_EQ(layer.InsertSticker(StateOf(w.sheet, 0, {10, 10}), 0, &changed, 0), 0u);
    EXPECT_EQ(layer.RemoveSticker(0, &changed, 0), 0u);
    EXPECT_EQ(layer.SetStickerState(StateOf(w.sheet, 1, {10, 10}), 0, &region), 0u);
    EXPECT_EQ(layer.Clear(), 0u);
    EXPECT_EQ(w.world.uiTarget.Count(kMsgLayerLocked), sent + 4);
    EXPECT_EQ(layer.GetStickerCount(), 1);
    EXPECT_EQ(CellBits(layer), before);
  }
}
