/*
 * Runs painting tools against a canvas and layer built in memory and reports the outcome as dab
 * records, single cells or one hash. A test builds a ToolBench, attaches a CBenchTool and calls
 * LayQuad, which sets the tool's two stroke states and then runs the inherited LayDabs on the
 * bench's stroke target. That target borrows raw pointers to navigators the bench owns, so
 * whatever rebuilds a navigator must store the new pointer there too. Threading, the manual clock
 * and the undo journal are set outside the bench object, so scopes and destructors put them back.
 */
#include "ToolBench.h"

#include <cmath>

#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/WorkerJob.h"
#include "platform/Clock.h"

namespace toolbench {

// Logs the call even without a cell, with a default cell in its place. The log takes no lock,
// unlike dabs, so calls must not overlap.
void CBenchTool::ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) {
  exchanges.push_back({cell != nullptr, cell ? *cell : PaintCell{}, index});
  // A cell with a zero top byte, such as 0x00FF0000, leaves the entry's colour as it was.
  if (cell && (cell->colour >> 24) != 0) entry->colour = cell->colour;
}

void CBenchTool::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
                     int32_t coverage) {
  if (mode == DabMode::kRecord) {
    // Stays at -1, -1 when no locate is set or the cell isn't in the layer.
    int32_t x = -1, y = -1;
    if (locate) (void)locate(cell, &x, &y);
    // Taken after the lookup, so concurrent dabs search in parallel; their records then land in
    // whatever order the lock is won.
    std::lock_guard<std::mutex> lock(recordLock);
    dabs.push_back({x, y, alongAcross[0], alongAcross[1], width, coverage, grain});
  } else if (mode == DabMode::kPaint) {
    // Coverage, grain and place all show in the cell, so any change of them changes bytes.
    const uint32_t alpha = static_cast<uint32_t>(coverage) * 255u / 256u;
    // Coverage 256 gives alpha 255, 128 gives 127 and 0 gives 0; it replaces the top byte of
    // colour.
    cell->colour = (colour & 0xFFFFFFu) | alpha << 24;
    cell->amount = static_cast<uint16_t>(static_cast<uint32_t>(grain) & 0xFFFFu);
    // The shift leaves the lowest bit clear: 0.5 along gives 63, stored as 126.
    cell->surface = static_cast<uint8_t>(static_cast<uint32_t>(alongAcross[0] * 127.0f) << 1);
    // Through a 32-bit integer, which keeps the low byte of values past 255 (the pinned hashes
    // hold them); a float past 255 straight to a byte is undefined.
    cell->metallic =
        static_cast<uint8_t>(static_cast<int32_t>(alongAcross[1] * 255.0f + width) & 0xFF);
  } else if (mode == DabMode::kFixed) {
    *cell = fixedCell;
  }
}

// For p1 (0,0), p2 (8,0), e1 (0,4), e2 (8,4) the pen lands at (4,4), direction is (0,1) and normal
// is (1,0). The previous state gets only corners and direction; its pen and normal stay as they
// were.
void CBenchTool::PlaceEdges(const FPoint& p1, const FPoint& p2, const FPoint& e1,
                            const FPoint& e2) {
  StrokeState& now = CurrentState();
  StrokeState& before = PreviousState();
  before.corners[0] = p1.x, before.corners[1] = p1.y, before.corners[2] = p2.x,
  before.corners[3] = p2.y;
  now.corners[0] = e1.x, now.corners[1] = e1.y, now.corners[2] = e2.x, now.corners[3] = e2.y;
  now.head.pen.x = (e1.x + e2.x) / 2.0f;
  now.head.pen.y = (e1.y + e2.y) / 2.0f;
  now.head.pen.pressure = 1.0f;
  const float dx = now.head.pen.x - (p1.x + p2.x) / 2.0f,
              dy = now.head.pen.y - (p1.y + p2.y) / 2.0f;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Edges with the same midpoint have no travel, so the direction falls back to (0,1) instead of
  // dividing by zero.
  now.direction[0] = d > 0 ? dx / d : 0.0f;
  now.direction[1] = d > 0 ? dy / d : 1.0f;
  before.direction[0] = now.direction[0], before.direction[1] = now.direction[1];
  // Taken along the leading edge itself, not from the direction, so on a slanted edge the two need
  // not be perpendicular.
  const float nx = e2.x - e1.x, ny = e2.y - e1.y, n = std::sqrt(nx * nx + ny * ny);
  now.normal[0] = n > 0 ? nx / n : 1.0f;
  now.normal[1] = n > 0 ? ny / n : 0.0f;
}

// The initialisers read the old settings before the body overwrites them, so nested scopes unwind
// correctly.
ThreadingScope::ThreadingScope(bool on, int32_t workers)
    : threading_(WorkerJob::Threading()), workers_(WorkerJob::WorkerCount()) {
  WorkerJob::SetThreading(on ? 1u : 0u);
  WorkerJob::SetWorkerCount(workers);
}

ThreadingScope::~ThreadingScope() {
  WorkerJob::SetThreading(threading_);
  WorkerJob::SetWorkerCount(workers_);
}

ManualClockScope::ManualClockScope(uint64_t startMicros) {
  plat::SetManualClock(true, startMicros);
}
// Switches the manual clock off rather than back to an earlier state, so an inner scope also ends
// an outer one's.
ManualClockScope::~ManualClockScope() { plat::SetManualClock(false); }
void ManualClockScope::Advance(uint64_t micros) { plat::AdvanceManualClock(micros); }

ToolBench::ToolBench(int32_t width, int32_t height) : view_(&canvas_) {
  // Installed before the canvas is set up. The journal is a member, so the destructor has to
  // detach it while it still exists.
  SetUndoJournal(&journal_);
  (void)canvas_.Init();  // checked by the tests through the canvas's size
  CProjectInfo painting;
  painting.width = static_cast<uint32_t>(width);
  painting.height = static_cast<uint32_t>(height);
  (void)canvas_.SetUp(&painting);
  (void)layer_.SetSize(width, height);  // checked by the tests through Cells().IsSized()
  (void)before_.Resize(width, height);
  cells_ = std::make_unique<CPaintCellNav>(&layer_.Cells(), nullptr);
  target_.layer = &layer_;
  target_.cells = cells_.get();
  // Gives the target a grain from the start, so tests that never call SetGrain still have one.
  SetGrain(64, 7, 0);
}

ToolBench::~ToolBench() { SetUndoJournal(nullptr); }

void ToolBench::SetPaperColour(uint32_t colour) {
  PaperSettings paper;
  (void)canvas_.LayerManagerCall(&paper, 0);  // reading always answers kStatusOk
  // The settings were read first so that only the colour changes and the rest is written back as
  // it was.
  paper.colour = colour;
  (void)canvas_.LayerManagerCall(&paper, 1);  // the tests read the colour back
}

void ToolBench::SetGrain(int32_t side, uint32_t seed, int32_t strength, int32_t inverseScale) {
  // The old navigator refers to grain_, so it goes before the image is resized; target_.paper is
  // renewed below.
  grainNav_.reset();
  (void)grain_.Resize(side, side);  // a failure leaves no grain, which the tests would see
  {
    CImNav8 nav(&grain_);
    const uint32_t state[1] = {seed};
    // Eight pixels span 65536 noise units (8 << 13), so neighbouring pixels vary smoothly; the
    // final shift drops the low 8 bits of the noise.
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x)
        nav.Row(y)[x] = static_cast<uint8_t>(ValueNoise2D(state, x << 13, y << 13) >> 8);
  }
  grainNav_ = std::make_unique<CImNav8>(&grain_);
  target_.paper = grainNav_.get();
  target_.paperStrength = strength;
  target_.inversePaperScale = inverseScale;
}

void ToolBench::EnableMask() {
  maskNav_.reset();
  (void)mask_.Resize(canvas_.GetWidth(), canvas_.GetHeight());  // cleared: every pixel free
  maskNav_ = std::make_unique<CImNav16>(&mask_);
  beforeCells_ = std::make_unique<CPaintCellNav>(&before_, nullptr);
  target_.selection = maskNav_.get();
  target_.scratchCells = beforeCells_.get();
}

// Needs EnableMask first, as maskNav_ is null until then. Coordinates are not checked and must lie
// inside the canvas.
void ToolBench::SetMask(int32_t x, int32_t y, uint16_t value) { maskNav_->Row(y)[x] = value; }

void ToolBench::Attach(CBenchTool& tool) {
  tool.SetCanvas(&view_);
  // Captures the bench by pointer, so the bench must outlive any dab the tool makes.
  tool.locate = [this](const PaintCell* cell, int32_t* x, int32_t* y) {
    return Locate(cell, x, y);
  };
}

gCStatus ToolBench::LayQuad(CBenchTool& tool, const FPoint& p1, const FPoint& p2, const FPoint& e1,
                            const FPoint& e2, IRect* dirty) {
  // Both states are set afresh on each call, so a quad does not continue from the one before.
  tool.PlaceEdges(p1, p2, e1, e2);
  IRect rect;
  return tool.LayDabs(&target_, dirty ? dirty : &rect);
}

// Searches tile by tile for the one whose cell array holds the pointer, then turns the offset into
// a column and row. If the shift were 6, offset 131 would be column 3, row 2 of its tile.
bool ToolBench::Locate(const PaintCell* cell, int32_t* x, int32_t* y) {
  CPaintCellMap& map = layer_.Cells();
  for (int32_t index = 0; index < map.GetTileCount(); ++index) {
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(index, 1);
    if (!tile || cell < tile->cells || cell >= tile->cells + kPaintTileCells) continue;
    const IRect r = map.TileRect(index);
    const int32_t offset = static_cast<int32_t>(cell - tile->cells);
    *x = r.left + (offset & kPaintTileMask);
    *y = r.top + (offset >> kPaintTileShift);
    return true;
  }
  return false;
}

// The index is mixed in so that equal cells in different tiles hash differently. Absent tiles add
// nothing, so a blank tile that exists changes the hash. Cells go in as raw bytes, which ties the
// result to the layout of PaintCell.
uint64_t ToolBench::Hash() {
  uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  };
  CPaintCellMap& map = layer_.Cells();
  for (int32_t index = 0; index < map.GetTileCount(); ++index) {
    if (const CPaintCellMap::CPaintCellTile* tile = map.GetTile(index, 1)) {
      mix(&index, sizeof index);
      mix(tile->cells, sizeof tile->cells);
    }
    // Checked outside the cell tile's branch, so a transit tile counts even where there is no cell
    // tile.
    if (map.HasTransitTiles()) {
      if (const CTransitTile* transit = map.GetTransitTile(index, 1)) {
        mix(&index, sizeof index);
        mix(transit->coverage, sizeof transit->coverage);
      }
    }
  }
  return h;
}

// An absent cell reads as a default PaintCell, so the two can't be told apart here.
PaintCell ToolBench::CellAt(int32_t x, int32_t y) {
  const PaintCell* cell = layer_.Cells().PeekCell(x, y);
  return cell ? *cell : PaintCell{};
}

void ToolBench::PutCell(int32_t x, int32_t y, const PaintCell& cell) {
  CPaintCellMap& map = layer_.Cells();
  // Asks with 0 where the reading methods pass 1; if no tile comes back, the write is silently
  // dropped.
  CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 0);
  if (tile) tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = cell;
}

}  // namespace toolbench
