#pragma once
// What the tests of the tools that stamp coverage share: a stroke played and finished on a
// stand, its hashes before and after the finish across worker counts, a journal that notes
// whether coverage was in transit at each save, and pen paths of their own.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ToolBench.h"
#include "ToolStrokeScripts.h"
#include "engine/layers/journal/UndoJournal.h"

namespace stamptest {

// The hashes of the layer with the stroke in transit and once the finish laid it down.
struct StrokeHashes {
  gCStatus played = kStatusOk;
  gCStatus finished = kStatusOk;
  uint64_t transit = 0;
  uint64_t committed = 0;
};

// The pen events of a stroke up to its end steps, as pen up runs them before it finishes the
// stroke: pen down, a move per further sample (4 ms apart on the manual clock), then the end.
// The first failure.
inline gCStatus PlayToStrokeEnd(CToolBase& tool, CCanvas* canvas, StrokeTarget* target,
                                const std::vector<PenState>& path, int32_t strokeCount) {
  if (path.empty()) return kStatusBadParameter;
  toolbench::ManualClockScope clock(1000000);
  (void)tool.SetStrokeCount(strokeCount);  // the base's setter cannot fail
  tool.Random().Seed(strokeCount);
  PenState pen = path.front();
  gCStatus status = tool.PenDown(canvas, target, &pen);
  for (size_t k = 1; k < path.size() && status == kStatusOk; ++k) {
    clock.Advance(4000);
    pen = path[k];
    status = tool.PenMove(canvas, target, &pen, 0);
  }
  if (status != kStatusOk) return status;
  clock.Advance(4000);
  pen = path.back();
  return tool.EndStroke(canvas, target, &pen);
}

// The same on the stand's canvas and target.
inline gCStatus PlayToStrokeEnd(CToolBase& tool, toolbench::ToolBench& bench,
                                const std::vector<PenState>& path, int32_t strokeCount) {
  return PlayToStrokeEnd(tool, &bench.Canvas(), &bench.Target(), path, strokeCount);
}

// A stroke played to its end, its hash taken, then finished as pen up finishes it.
inline StrokeHashes PlayAndFinish(CToolBase& tool, toolbench::ToolBench& bench,
                                  const std::vector<PenState>& path, int32_t strokeCount = 11) {
  StrokeHashes out;
  out.played = PlayToStrokeEnd(tool, bench, path, strokeCount);
  out.transit = bench.Hash();
  out.finished = tool.FinishStroke(&bench.Canvas(), &bench.Target());
  out.committed = bench.Hash();
  return out;
}

// A fresh tool from `make`, `setup` applied, one stroke on a fresh script stand with threading
// off, 2 and 8 workers: each run's hashes must equal `expected` (transit, committed).
template <typename Make, typename Setup>
void ExpectStrokeHashes(const std::string& name, Make make, Setup setup,
                        const std::vector<PenState>& path, uint64_t expectedTransit,
                        uint64_t expectedCommitted) {
  struct Run {
    bool threading;
    int32_t workers;
  };
  for (const Run run : {Run{false, 1}, Run{true, 2}, Run{true, 8}}) {
    toolbench::ThreadingScope threads(run.threading, run.workers);
    toolbench::ToolBench bench(strokescripts::kScriptSide, strokescripts::kScriptSide);
    strokescripts::PrepareScriptBench(bench);
    std::unique_ptr<CToolBase> tool(make());
    ASSERT_TRUE(tool);
    setup(*tool);
    const StrokeHashes h = PlayAndFinish(*tool, bench, path);
    char text[80];
    std::snprintf(text, sizeof text, "0x%016" PRIX64 "ull, 0x%016" PRIX64 "ull", h.transit,
                  h.committed);
    SCOPED_TRACE(name + " (" + (run.threading ? std::to_string(run.workers) : "off") +
                 ") hashes: " + text);
    ASSERT_EQ(h.played, kStatusOk);
    ASSERT_EQ(h.finished, kStatusOk);
    EXPECT_FALSE(bench.Cells().HasTransitTiles()) << "the finish lays the coverage down";
    EXPECT_EQ(h.transit, expectedTransit);
    EXPECT_EQ(h.committed, expectedCommitted);
  }
}

// Notes each save of tiles for undo, and whether the layer held coverage in transit then.
class TransitJournal final : public CNoUndoJournal {
 public:
  explicit TransitJournal(CPaintCellMap* map) : map_(map) { SetUndoJournal(this); }
  ~TransitJournal() override { SetUndoJournal(nullptr); }
  TransitJournal(const TransitJournal&) = delete;
  TransitJournal& operator=(const TransitJournal&) = delete;
  gCStatus SaveTilesInRect(CLayer*, const IRect& rect) override {
    saves.push_back({rect, map_->HasTransitTiles()});
    return status;
  }
  struct Save {
    IRect rect;
    bool transitHeld;
  };
  std::vector<Save> saves;
  gCStatus status = kStatusOk;

 private:
  CPaintCellMap* map_;
};

// A pen sample of a stylus at (x, y).
inline PenState StylusSample(float x, float y, float pressure, float tilt = 1.0f,
                             float azimuth = 0.0f) {
  PenState p = kDefaultPenSample;
  p.x = x, p.y = y, p.pressure = pressure, p.tilt = tilt, p.azimuth = azimuth;
  p.state = 1;
  return p;
}

// A straight line of `count` + 1 samples from (x0, y0) by (dx, dy) each.
inline std::vector<PenState> StylusLine(float x0, float y0, float dx, float dy, int32_t count,
                                        float pressure, float tilt = 1.0f, float azimuth = 0.0f) {
  std::vector<PenState> path;
  for (int32_t k = 0; k <= count; ++k)
    path.push_back(StylusSample(x0 + dx * static_cast<float>(k), y0 + dy * static_cast<float>(k),
                                pressure, tilt, azimuth));
  return path;
}

// The coverage of one pixel of the layer's transit tiles; 0 without a tile.
inline uint32_t TransitAt(CPaintCellMap& map, int32_t x, int32_t y) {
  const CTransitTile* tile = map.GetTransitTile(map.TileIndexOf(x, y), 1);
  return tile ? tile->coverage[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)]
              : 0u;
}

// How many pixels of the layer hold coverage.
inline int32_t CoveredPixels(CPaintCellMap& map) {
  int32_t n = 0;
  const IRect b = map.GetBounds();
  for (int32_t y = b.top; y < b.bottom; ++y)
    for (int32_t x = b.left; x < b.right; ++x) n += TransitAt(map, x, y) != 0;
  return n;
}

// How many cells of the bench's layer hold paint.
inline int32_t PaintedCells(toolbench::ToolBench& bench) {
  int32_t n = 0;
  const IRect b = bench.Cells().GetBounds();
  for (int32_t y = b.top; y < b.bottom; ++y)
    for (int32_t x = b.left; x < b.right; ++x) n += !IsEmptyPaintCell(bench.CellAt(x, y));
  return n;
}

}  // namespace stamptest
