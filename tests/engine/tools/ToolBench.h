#pragma once
// A headless stand for painting tools: the painting's canvas (its undo journal one that notes
// what is saved) and a paint layer of a given size, fake engine and script hosts, a grain made
// from value noise, an optional mask with its before-paint map, the manual clock, the threading
// switch and worker count, a tool that records or paints its dabs, and a hash over the layer's
// cells and transit tiles that the 32- and 64-bit builds must agree on.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ToolTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace toolbench {

// An undo journal that notes the rectangles saved before painting and answers `status`.
class RecordingJournal final : public CNoUndoJournal {
 public:
  gCStatus SaveTilesInRect(CLayer* layer, const IRect& rect) override {
    lastLayer = layer;
    if (status == kStatusOk) saves.push_back(rect);
    return status;
  }
  gCStatus status = kStatusOk;
  std::vector<IRect> saves;
  CLayer* lastLayer = nullptr;
};

// What a recording tool saw of one dab.
struct DabRecord {
  int32_t x, y;
  float along, across, width;
  int32_t coverage, grain;
};

// A tool for the stand: sizes minSize..maxSize (size setting 0..1), picks up when asked. Its dab
// records what it is given, paints an opaque colour scaled by coverage, writes one fixed cell,
// or does nothing.
class CBenchTool final : public CToolBase {
 public:
  enum class DabMode { kNothing, kRecord, kPaint, kFixed };
  explicit CBenchTool(uint32_t id = 4999) { toolId_ = id; }

  float GetMinSize() override { return minSize; }
  float GetMaxSize() override { return maxSize; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override {}
  uint32_t UsesPickup() override { return pickup; }
  void ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) override;
  void Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
           int32_t coverage) override;
  float (&HeadProfile())[120][2] { return headProfile_; }
  void SetReadsDabWidth(bool on) { readsDabWidth_ = on; }

  // A head of `size` units between the two corners, at their middle, travelling down the page.
  void PlaceEdges(const FPoint& p1, const FPoint& p2, const FPoint& e1, const FPoint& e2);

  float minSize = 8.0f;
  float maxSize = 8.0f;
  uint32_t pickup = 0;
  DabMode mode = DabMode::kRecord;
  uint32_t colour = 0xFF3060C0u;
  PaintCell fixedCell{};  // what kFixed writes into every cell
  // Where cells lie: filled in by the stand so a dab can say which cell it was given.
  std::function<bool(const PaintCell*, int32_t*, int32_t*)> locate;
  std::mutex recordLock;
  std::vector<DabRecord> dabs;
  struct Exchange {
    bool sampled;
    PaintCell cell;
    int32_t index;
  };
  std::vector<Exchange> exchanges;
};

// The threading switch and worker count for one scope.
class ThreadingScope {
 public:
  ThreadingScope(bool on, int32_t workers);
  ~ThreadingScope();
  ThreadingScope(const ThreadingScope&) = delete;
  ThreadingScope& operator=(const ThreadingScope&) = delete;

 private:
  uint32_t threading_;
  int32_t workers_;
};

// The manual clock for one scope.
class ManualClockScope {
 public:
  explicit ManualClockScope(uint64_t startMicros = 0);
  ~ManualClockScope();
  ManualClockScope(const ManualClockScope&) = delete;
  ManualClockScope& operator=(const ManualClockScope&) = delete;
  void Advance(uint64_t micros);
};

class ToolBench {
 public:
  ToolBench(int32_t width, int32_t height);
  ~ToolBench();
  ToolBench(const ToolBench&) = delete;
  ToolBench& operator=(const ToolBench&) = delete;

  // A grain of side x side from value noise; strength as the stroke target holds it (x 512).
  void SetGrain(int32_t side, uint32_t seed, int32_t strength, int32_t inverseScale = 65536);
  // A mask of the canvas's size (every pixel free) and the before-paint map it needs.
  void EnableMask();
  void SetMask(int32_t x, int32_t y, uint16_t value);
  // Hands the tool this canvas and lets it find its cells.
  void Attach(CBenchTool& tool);
  // Lays the quad from p1-p2 to e1-e2 with the tool.
  gCStatus LayQuad(CBenchTool& tool, const FPoint& p1, const FPoint& p2, const FPoint& e1,
                   const FPoint& e2, IRect* dirty = nullptr);
  // Which cell of the layer a pointer is; false when it is none of them.
  bool Locate(const PaintCell* cell, int32_t* x, int32_t* y);
  // FNV-1a over every tile (index and cells) and every transit tile of the layer.
  uint64_t Hash();
  PaintCell CellAt(int32_t x, int32_t y);
  void PutCell(int32_t x, int32_t y, const PaintCell& cell);

  // The engine host, script sink and command targets the tools talk to.
  tooltest::ToolFakes& Fakes() { return fakes_; }
  CCanvas& Canvas() { return canvas_; }
  ToolCanvas& View() { return view_; }
  RecordingJournal& Journal() { return journal_; }
  void SetPaperColour(uint32_t colour);
  CLayer& Layer() { return layer_; }
  CPaintCellMap& Cells() { return layer_.Cells(); }
  CPaintCellMap& BeforePaint() { return before_; }
  StrokeTarget& Target() { return target_; }
  CImage8& Grain() { return grain_; }

 private:
  tooltest::ToolFakes fakes_;
  RecordingJournal journal_;
  CCanvas canvas_;
  CanvasToolView view_;
  CLayer layer_;
  CPaintCellMap before_;
  CImage8 grain_;
  CImage16 mask_;
  std::unique_ptr<CPaintCellNav> cells_;
  std::unique_ptr<CPaintCellNav> beforeCells_;
  std::unique_ptr<CImNav8> grainNav_;
  std::unique_ptr<CImNav16> maskNav_;
  StrokeTarget target_;
};

}  // namespace toolbench
