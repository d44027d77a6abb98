#pragma once
// What the tool benchmarks share: the dab path both sides follow, a canvas and stroke target over
// a layer and a value-noise grain, the head placed on the path, and a brush laying middle quads
// along it over an empty layer or one of wet paint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "platform/WorkerPool.h"

namespace toolbench {

// The engine as a benchmarked tool asks it: no metal, no symmetry, the painting's own load.
class PlainEngineHost : public ToolEngineHost {
 public:
  float GetMetallicValue() override { return 0.0f; }
  int32_t SymmetryCopyCount() override { return 1; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return kSymmetryOff; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 1.0f; }
};

inline constexpr int32_t kSide = 1024;

inline int32_t Workers(int64_t arg) {
  return arg > 0 ? static_cast<int32_t>(arg)
                 : static_cast<int32_t>(plat::WorkerPool::ProcessorCount());
}

// The path both sides follow: left to right along rows r + 2 apart, dabs r / 2 apart.
class DabPath {
 public:
  explicit DabPath(float radius) : radius_(radius), spacing_(radius / 2.0f) { Restart(); }
  FPoint Next() {
    x_ += spacing_;
    if (x_ > kSide - radius_ - 2.0f) {
      x_ = radius_ + 2.0f;
      y_ += 2.0f * radius_ + 2.0f;
      if (y_ > kSide - radius_ - 2.0f) y_ = radius_ + 2.0f;
      fresh_ = true;
    }
    return {x_, y_};
  }
  bool TakeFresh() {
    const bool fresh = fresh_;
    fresh_ = false;
    return fresh;
  }
  float Spacing() const { return spacing_; }

 private:
  void Restart() {
    x_ = radius_ + 2.0f;
    y_ = radius_ + 2.0f;
  }
  float radius_, spacing_;
  float x_ = 0.0f, y_ = 0.0f;
  bool fresh_ = true;
};

class BenchCanvas final : public ToolCanvas {
 public:
  explicit BenchCanvas(int32_t side = kSide) : side_(side) {
    const uint64_t rows = static_cast<uint64_t>(side);
    (void)rows_.rowMinimum.SetSize(rows, 0);  // a failure leaves the dirty rows unused
    (void)rows_.rowMaximum.SetSize(rows, 0);
    if (rows_.rowMinimum.GetData() && rows_.rowMaximum.GetData()) {
      std::fill_n(rows_.rowMinimum.GetData(), side, 0x7FFFFFFF);
      std::fill_n(rows_.rowMaximum.GetData(), side, -1);
    }
  }
  int32_t GetWidth() const override { return side_; }
  int32_t GetHeight() const override { return side_; }
  float GetRotation() const override { return 0.0f; }
  CanvasDirtyRows* GetDirtyRows() override { return &rows_; }
  uint32_t GetPaperColour() const override { return 0xFFFFFFFFu; }
  gCStatus UndoSaveTilesInRect(CLayerBase*, const IRect&) override { return kStatusOk; }

 private:
  int32_t side_;
  CanvasDirtyRows rows_;
};

// A stroke target over a layer's cells and a 256 x 256 value-noise grain; Ready() is false when
// the grain has no pixels.
class BenchTarget {
 public:
  BenchTarget(CLayer* layer, int32_t paperStrength) : cells_(&layer->Cells(), nullptr) {
    (void)grain_.Resize(256, 256);  // checked through the navigator by Ready()
    nav_ = std::make_unique<CImNav8>(&grain_);
    const uint32_t seed[1] = {3};
    for (int32_t y = 0; y < nav_->GetHeight(); ++y)
      for (int32_t x = 0; x < nav_->GetWidth(); ++x)
        nav_->Row(y)[x] = static_cast<uint8_t>(ValueNoise2D(seed, x << 13, y << 13) >> 8);
    target.layer = layer;
    target.cells = &cells_;
    target.paper = nav_.get();
    target.paperStrength = paperStrength;
  }
  bool Ready() const { return nav_->IsLocked(); }
  StrokeTarget target;

 private:
  CImage8 grain_;
  std::unique_ptr<CImNav8> nav_;
  CPaintCellNav cells_;
};

// One quad from the last edge to an edge across the travel at the new point, at full pressure.
inline void PlaceQuad(CToolBase& tool, const FPoint& point, float radius, bool fresh) {
  StrokeState& now = tool.CurrentState();
  StrokeState& before = tool.PreviousState();
  now.corners[0] = point.x, now.corners[1] = point.y - radius;
  now.corners[2] = point.x, now.corners[3] = point.y + radius;
  if (fresh)
    for (int32_t i = 0; i < 4; ++i) before.corners[i] = now.corners[i];
  now.head.pen.x = point.x, now.head.pen.y = point.y, now.head.pen.pressure = 1.0f;
  now.direction[0] = before.direction[0] = 1.0f;
  now.direction[1] = before.direction[1] = 0.0f;
  now.normal[0] = 0.0f, now.normal[1] = 1.0f;
}

// The head steps on to the new point. Through the base alone: one body for every brush, which
// the compiler would otherwise fold across brushes of different sizes and then warn about.
inline void MoveHead(CToolBase& tool, const FPoint& point, float radius, bool fresh) {
  tool.PreviousState().head = tool.CurrentState().head;
  PlaceQuad(tool, point, radius, fresh);
}

// A brush laying middle quads along the dab path, a head of radius r at full pressure.
template <typename Brush>
class BenchBrush final : public Brush {
 public:
  explicit BenchBrush(float size) {
    (void)this->Initialise();  // the brushes' modifier lists cannot fail to install
    // Sizes past the slider's 10 come from a settings record, as a scaled size.
    this->SetScaledSize(std::min(size, 10.0f), std::max(size / 10.0f, 1.0f));
    this->SetUpHead();
    this->strokeLength_ = 1000.0f;  // past a tapered start
  }
  void Step(const FPoint& point, float radius, bool fresh) {
    MoveHead(*this, point, radius, fresh);
    this->segmentPhase_ = kPhaseMiddle;
    this->segmentCount_ = 1;
  }
};

// Wet paint in bands of two colours, a few hundred units thick, over the whole layer.
inline bool PaintWetBands(CPaintCellMap& map) {
  for (int32_t index = 0; index < map.GetTileCount(); ++index) {
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(index, 0);
    if (!tile) return false;
    for (int32_t k = 0; k < kPaintTileCells; ++k) {
      const uint32_t colour = ((index + k / 512) & 1) != 0 ? 0xFFC03020u : 0xFFE0D040u;
      tile->cells[k] = {colour, static_cast<uint16_t>(300 + (k & 255)), 0x81, 0};
    }
  }
  return true;
}

// Lays `Brush` along the dab path at radius range(0) with range(1) workers (0: every processor),
// over wet paint when `wet`, on an empty layer otherwise. `size` gives the size setting whose
// full-pressure head is 2 r across.
template <typename Brush>
void RunBrushDabs(benchmark::State& state, bool wet, float (*size)(float radius)) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  if (wet && !PaintWetBands(layer.Cells())) {
    state.SkipWithError("no tiles");
    return;
  }
  BenchTarget bench(&layer, 256);
  if (!bench.Ready()) {
    state.SkipWithError("no grain");
    return;
  }
  StrokeTarget& target = bench.target;
  BenchCanvas canvas;
  BenchBrush<Brush> tool(size(radius));
  tool.SetCanvas(&canvas);
  tool.ApplyModifiers();
  tool.ResetPaintLoad();
  WorkerJob::SetWorkerCount(Workers(state.range(1)));
  DabPath path(radius);
  IRect dirty;
  for (auto _ : state) {
    const FPoint p = path.Next();
    tool.Step(p, radius, path.TakeFresh());
    tool.ApplyDab(&target);
    benchmark::DoNotOptimize(tool.LayDabs(&target, &dirty));
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2.0 * radius * path.Spacing(),
                         benchmark::Counter::kIsRate);
}

}  // namespace toolbench
