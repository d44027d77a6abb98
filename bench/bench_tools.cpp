// Dab jobs: one swept quad of a head of radius r per dab, laid across a 1024 x 1024 layer with a
// no-op and with an opaque dab, the grain probed or not, on one worker and on every processor;
// the oil brush's wet, mixing dabs, the paint tube's, the crayon's, the eraser's and the
// watercolour's dabs on the same path; beside libmypaint's dry and smudging dabs of the same
// radius, spacing and path on its fixed tiled surface, its OpenMP threads held to the same count.
// The figures bound what every tool built on the dab jobs can reach.
// Fills: the gradient fill of a 4096 x 4096 layer beside pixman's linear gradient laid over a
// buffer of the same size (its time ratio a counter of the fill), and the colour flood fill of
// the same layer.
// Spray tools: the airbrush's mist and droplets, the clone brush's step, the gloop pen's coverage
// steps and the glitter's flake steps on the dabs' path, beside the peer's dry dabs.
#include <benchmark/benchmark.h>
#if __has_include(<libmypaint/mypaint-fixed-tiled-surface.h>) && defined(KOLVANE_HAVE_MYPAINT)
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
#include <omp.h>
#define KOLVANE_MYPAINT_PEER 1
#endif
#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/AirBrush.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/Eraser.h"
#include "engine/tools/brushes/FillTool.h"
#include "engine/tools/brushes/GlitterGun.h"
#include "engine/tools/brushes/GloopPen.h"
#include "engine/tools/brushes/InkPen.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/brushes/PaintTube.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/brushes/Pencil.h"
#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/detail/GrainProbe.h"
#include "framework/core/CColourValue.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "platform/WorkerPool.h"

namespace {

constexpr int32_t kSide = 1024;

int32_t Workers(int64_t arg) {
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
void PlaceQuad(CToolBase& tool, const FPoint& point, float radius, bool fresh) {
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

class BenchDabTool final : public CToolBase {
 public:
  BenchDabTool(float radius, bool opaque) : diameter_(2.0f * radius), opaque_(opaque) {}
  float GetMinSize() override { return diameter_; }
  float GetMaxSize() override { return diameter_; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override {}
  void Dab(PaintCell* cell, int32_t grain, const float*, float, int32_t coverage) override {
    if (!opaque_) return;
    cell->colour = 0xFF3060C0u;
    cell->amount = static_cast<uint16_t>(coverage + (grain & 255));
  }
  void Step(const FPoint& point, float radius, bool fresh) {
    PlaceQuad(*this, point, radius, fresh);
  }

 private:
  float diameter_;
  bool opaque_;
};

// args: radius, opaque dab (0/1), grain (0/1), workers (0: every processor).
void BM_DabJobs(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, state.range(2) != 0 ? 256 : 0);
  if (!bench.Ready()) {
    state.SkipWithError("no grain");
    return;
  }
  StrokeTarget& target = bench.target;
  BenchCanvas canvas;
  BenchDabTool tool(radius, state.range(1) != 0);
  tool.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(state.range(3)));
  DabPath path(radius);
  IRect dirty;
  for (auto _ : state) {
    const FPoint p = path.Next();
    tool.Step(p, radius, path.TakeFresh());
    benchmark::DoNotOptimize(tool.LayDabs(&target, &dirty));
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2.0 * radius * path.Spacing(),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DabJobs)->ArgsProduct({{8, 32, 128}, {0, 1}, {0, 1}, {1, 0}})->UseRealTime();

// The head steps on to the new point. Through the base alone: one body for every brush, which
// the compiler would otherwise fold across brushes of different sizes and then warn about.
void MoveHead(CToolBase& tool, const FPoint& point, float radius, bool fresh) {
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
bool PaintWetBands(CPaintCellMap& map) {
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

// args: radius, workers. A stroke of the oil brush (loading 0.5) over a layer of wet paint, so
// every quad picks paint up across the head and mixes it into the cells: per dab the pickup of
// the 120 places, the load's smoothing and the covered cells' dabs.
void BM_OilDabs(benchmark::State& state) {
  // Full pressure: 1.6 + 118.4 x 0.8 x size = 2 r.
  RunBrushDabs<COilPaintNew>(state, true, [](float r) { return (2.0f * r - 1.6f) / 94.72f; });
}
BENCHMARK(BM_OilDabs)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();
BENCHMARK(BM_OilDabs)->ArgsProduct({{16, 24, 48}, {1, 0}})->UseRealTime();
// A fixed count of dabs along the same path, so that counted instructions compare.
BENCHMARK(BM_OilDabs)->Args({8, 0})->Iterations(6000)->UseRealTime();
BENCHMARK(BM_OilDabs)->Args({32, 0})->Iterations(1500)->UseRealTime();
BENCHMARK(BM_OilDabs)->Args({128, 0})->Iterations(100)->UseRealTime();

// args: radius. The oil brush's pickup alone along the dab path over wet paint, no dab laid:
// per dab the 120 places sampled, their exchange with the load and the load's smoothing.
void BM_OilPickup(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk || !PaintWetBands(layer.Cells())) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  if (!bench.Ready()) {
    state.SkipWithError("no grain");
    return;
  }
  BenchCanvas canvas;
  BenchBrush<COilPaintNew> tool((2.0f * radius - 1.6f) / 94.72f);
  tool.SetCanvas(&canvas);
  tool.ApplyModifiers();
  tool.ResetPaintLoad();
  DabPath path(radius);
  for (auto _ : state) {
    tool.Step(path.Next(), radius, path.TakeFresh());
    tool.ApplyDab(&bench.target);
    benchmark::DoNotOptimize(tool.CurrentState().load[0].colour);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OilPickup)->Arg(32)->UseRealTime();

// args: radius, workers. The paint tube's ribbon on an empty layer, beside the peer's dry dabs.
void BM_TubeDabs(benchmark::State& state) {
  // Full pressure: 4 + 71 x size = 2 r.
  RunBrushDabs<CTubeNew>(state, false, [](float r) { return (2.0f * r - 4.0f) / 71.0f; });
}
BENCHMARK(BM_TubeDabs)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// args: radius, workers. The crayon over wet paint (it picks a little up and scrapes it down),
// beside the peer's dry dabs.
void BM_CrayonDabs(benchmark::State& state) {
  // Full pressure: 2.5 + 72.5 x size = 2 r.
  RunBrushDabs<CCrayonNew>(state, true, [](float r) { return (2.0f * r - 2.5f) / 72.5f; });
}
BENCHMARK(BM_CrayonDabs)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// args: radius, workers. The eraser taking wet paint down, beside the peer's dry dabs.
void BM_EraserDabs(benchmark::State& state) {
  // Full pressure: 1 + 99 x (size + 0.01) = 2 r.
  RunBrushDabs<CEraserNew>(state, true, [](float r) { return (2.0f * r - 1.0f) / 99.0f - 0.01f; });
}
BENCHMARK(BM_EraserDabs)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// The watercolour stepped one dab at a time at the path's points, its size fixed at 2 r.
class BenchWater final : public CWaterColour {
 public:
  explicit BenchWater(float radius) {
    (void)Initialise();                                            // two short lists: cannot fail
    (void)SetModifierAmount(kModifiersPressure, kPropSize, 0.0f);  // the entry exists
    SetSize((2.0f * radius - 3.0f) / 117.0f);
  }
  gCStatus Step(StrokeTarget* target, const FPoint& point) {
    currentState_.head.pen.x = point.x;
    currentState_.head.pen.y = point.y;
    previousState_.head = currentState_.head;
    segmentCount_ = 1;
    IRect dirty;
    return StepSegment(target, &dirty);
  }
};

// args: radius, wet, workers. Watercolour dabs of size 2 r over dry paper, or over wet paint
// where every dab floods its mask out to the circle and picks paint up; beside the peer's
// smudging dabs.
void BM_WaterColourDabs(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk ||
      (state.range(1) != 0 && !PaintWetBands(layer.Cells()))) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  if (!bench.Ready()) {
    state.SkipWithError("no grain");
    return;
  }
  BenchCanvas canvas;
  BenchWater tool(radius);
  tool.SetCanvas(&canvas);
  tool.ApplyModifiers();
  tool.ResetPaintLoad();
  WorkerJob::SetWorkerCount(Workers(state.range(2)));
  DabPath path(radius);
  for (auto _ : state) benchmark::DoNotOptimize(tool.Step(&bench.target, path.Next()));
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterColourDabs)->ArgsProduct({{8, 32, 128}, {0, 1}, {1, 0}})->UseRealTime();

// ---- Palette knife and smudge kernels ----

// args: radius, workers. The knife's blade (mode 0) over wet paint: per dab the pickup of the
// 120 places into the load and the covered cells' scrape and lay, beside the peer's smudging
// dabs.
void BM_KnifeBladeDabs(benchmark::State& state) {
  // Full pressure: 4 + 116 x size = 2 r.
  RunBrushDabs<CPaletteKnifeNew>(state, true, [](float r) { return (2.0f * r - 4.0f) / 116.0f; });
}
BENCHMARK(BM_KnifeBladeDabs)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();
// A fixed count of dabs along the same path, so that counted instructions compare.
BENCHMARK(BM_KnifeBladeDabs)->Args({8, 0})->Iterations(6000)->UseRealTime();
BENCHMARK(BM_KnifeBladeDabs)->Args({32, 1})->Iterations(1500)->UseRealTime();
BENCHMARK(BM_KnifeBladeDabs)->Args({128, 1})->Iterations(100)->UseRealTime();

// The blade's walk of its 120 places alone, along an edge of range(0) cells across the
// travel, stepped four cells a call over wet paint: the cells read and interpolated per dab.
class BenchBladeWalk final : public CPaletteKnifeNew {
 public:
  bool Walk(StrokeTarget* target, const FPoint& point, float length, PaintCell* cells, bool* on) {
    StrokeState& now = CurrentState();
    for (int32_t i = 0; i < 4; ++i) PreviousState().corners[i] = now.corners[i];
    now.corners[0] = point.x, now.corners[1] = point.y;
    now.corners[2] = point.x + 0.3f, now.corners[3] = point.y + length;
    return SampleBladePlaces(target, cells, on);
  }
};

void BM_KnifeBladeWalk(benchmark::State& state) {
  const float length = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk || !PaintWetBands(layer.Cells())) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  BenchBladeWalk knife;
  PaintCell cells[kPaintLoadEntries];
  bool on[kPaintLoadEntries];
  FPoint p{2.5f, 2.5f};
  for (auto _ : state) {
    p.x += 4.0f;
    if (p.x > kSide - 4.0f) {
      p.x = 2.5f;
      p.y = p.y + 2.0f * length > kSide - 4.0f ? 2.5f : p.y + length + 2.0f;
    }
    benchmark::DoNotOptimize(knife.Walk(&bench.target, p, length, cells, on));
    benchmark::DoNotOptimize(cells);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnifeBladeWalk)->Arg(16)->Arg(64)->Arg(256);

// The knife in a smudge mode, its head stepped along rows of the layer by `step` units.
class BenchKnife final : public CPaletteKnifeNew {
 public:
  BenchKnife(uint32_t mode, float radius) {
    (void)Initialise();  // the knife's lists cannot fail to install
    (void)SetProperty(kPropKnifeMode, static_cast<float>(mode));
    SetSize((2.0f * radius - 3.0f) / 147.0f);  // the smudge size 3 + 147 x size is 2 r
  }
  gCStatus Move(StrokeTarget* target, const FPoint& point, bool fresh) {
    PlaceQuad(*this, point, 1.0f, fresh);
    IRect dirty;
    if (fresh) {
      segmentCount_ = 0;
      ApplyModifiers();
      (void)StepSegmentStart(target, &dirty);  // only records the place
      segmentCount_ = 1;
      return kStatusOk;
    }
    ApplyModifiers();
    return StepSegment(target, &dirty);
  }
};

// args: mode, radius, workers. One smudge segment per iteration over wet paint: a smear of one
// unit (one sub-step), or a blur or scatter at the next dab of the mode's spacing.
void BM_KnifeSmudgeDabs(benchmark::State& state) {
  const uint32_t mode = static_cast<uint32_t>(state.range(0));
  const float radius = static_cast<float>(state.range(1));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk || !PaintWetBands(layer.Cells())) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  BenchCanvas canvas;
  BenchKnife knife(mode, radius);
  knife.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(state.range(2)));
  const float step = mode == kSmudgeSmear ? 1.0f : knife.GetDabSpacing(2.0f * radius);
  FPoint p{radius + 2.0f, radius + 2.0f};
  bool fresh = true;
  for (auto _ : state) {
    p.x += step;
    if (p.x > kSide - radius - 2.0f) {
      p.x = radius + 2.0f;
      p.y = p.y + 2.0f * radius + 2.0f > kSide - radius - 2.0f ? radius + 2.0f
                                                               : p.y + 2.0f * radius + 2.0f;
      fresh = true;
    }
    benchmark::DoNotOptimize(knife.Move(&bench.target, p, fresh));
    fresh = false;
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnifeSmudgeDabs)
    ->ArgsProduct({{kSmudgeSmear, kSmudgeBlur, kSmudgeScatter}, {8, 32, 128}, {1, 0}})
    ->UseRealTime();
// A fixed count of smear sub-steps along the same path, so that counted instructions compare.
BENCHMARK(BM_KnifeSmudgeDabs)
    ->ArgsProduct({{kSmudgeSmear}, {8, 32, 128}, {1}})
    ->Iterations(3000)
    ->UseRealTime();

// args: workers (0: every processor). The oil brush at r = 64 across a 4096 x 4096 painting: a
// 5000-unit diagonal stroke, a pen sample every 10 units (5 ms at the pen's pace), each through
// PenMove, whose refresh has the tile renderer render the dirty rows. A 30 ms slice of pen time
// holds 6 samples: the worst and the median slice are reported (aim: within a 60 Hz frame).
void BM_OilLongStroke(benchmark::State& state) {
  constexpr int32_t kCanvasSide = 4096;
  CNoUndoJournal journal;
  SetUndoJournal(&journal);
  CCanvas canvas;
  CProjectInfo painting;
  painting.width = painting.height = kCanvasSide;
  if (canvas.Init() != kStatusOk || canvas.SetUp(&painting) != kStatusOk) {
    SetUndoJournal(nullptr);
    state.SkipWithError("no canvas");
    return;
  }
  CKV3Renderer renderer;
  (void)renderer.InstallDefaultLights();  // unlit without memory, which still renders
  SetCanvasRenderer(&renderer);
  auto* layer = dynamic_cast<CLayer*>(canvas.GetLayerManager().GetLayer(0));
  if (!layer) {
    SetCanvasRenderer(nullptr);
    SetUndoJournal(nullptr);
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(layer, 256);
  if (!bench.Ready()) {
    SetCanvasRenderer(nullptr);
    SetUndoJournal(nullptr);
    state.SkipWithError("no grain");
    return;
  }
  StrokeTarget& target = bench.target;
  COilPaintNew tool;
  (void)tool.Initialise();  // three modifier lists: cannot fail
  tool.SetScaledSize((128.0f - 1.6f) / 94.72f, 1.0f);
  WorkerJob::SetWorkerCount(Workers(state.range(0)));

  constexpr int32_t kSamples = 501;  // 5000 units, 10 apart
  constexpr int32_t kPerSlice = 6;
  std::vector<double> slices;
  for (auto _ : state) {
    std::vector<double> moves;
    moves.reserve(kSamples);
    PenState pen = kDefaultPenSample;
    pen.x = pen.y = 300.0f;
    pen.pressure = 0.7f;
    pen.state = 1;
    benchmark::DoNotOptimize(tool.PenDown(&canvas, &target, &pen));
    for (int32_t k = 1; k < kSamples; ++k) {
      pen.x = pen.y = 300.0f + 7.0710678f * static_cast<float>(k);
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(tool.PenMove(&canvas, &target, &pen, 1));
      moves.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    benchmark::DoNotOptimize(tool.PenUp(&canvas, &target, &pen));
    for (size_t k = 0; k + kPerSlice <= moves.size(); k += kPerSlice) {
      double sum = 0.0;
      for (size_t j = 0; j < kPerSlice; ++j) sum += moves[k + j];
      slices.push_back(sum);
    }
  }
  WorkerJob::SetWorkerCount(1);
  SetCanvasRenderer(nullptr);
  SetUndoJournal(nullptr);
  std::sort(slices.begin(), slices.end());
  if (!slices.empty()) {
    state.counters["worst_slice_ms"] = slices.back();
    state.counters["median_slice_ms"] = slices[slices.size() / 2];
  }
}
BENCHMARK(BM_OilLongStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// A tool that only steps: its spacing is a quarter of its 8-unit head, its segment steps lay
// nothing, so the figures are the walk's own.
class BenchStepTool final : public CToolBase {
 public:
  explicit BenchStepTool(bool fine) : fine_(fine) {}
  float GetMinSize() override { return 8.0f; }
  float GetMaxSize() override { return 8.0f; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override {}
  uint32_t PaintsWhenStill() override { return fine_ ? 1u : 0u; }
  // Still steps hang on the clock; the walk alone is measured.
  uint32_t SuppressStillSteps() override { return 1; }

 private:
  bool fine_;
};

// args: fine stepping (0/1), zoom. A 10 000-sample wave, each sample stepped as a pen move
// steps it; the head moves to every step as the pen events move it.
void BM_StepStroke(benchmark::State& state) {
  const bool fine = state.range(0) != 0;
  const float zoom = static_cast<float>(state.range(1));
  std::vector<StrokeSample> path(10000);
  for (size_t k = 0; k < path.size(); ++k) {
    const float x = 3.0f * static_cast<float>(k);
    path[k].pen.x = std::fmod(x, 1000.0f);
    path[k].pen.y = 500.0f + 40.0f * std::sin(x / 60.0f) + 90.0f * std::floor(x / 1000.0f);
    path[k].pen.pressure = 0.5f;
  }
  BenchStepTool tool(fine);
  int64_t steps = 0;
  for (auto _ : state) {
    tool.StartStepping(path[0]);
    tool.CurrentState().head = path[0];
    for (size_t k = 1; k < path.size(); ++k) {
      benchmark::DoNotOptimize(tool.QueueStepSample(path[k]));
      while (tool.StepStroke(zoom) != 0) {
        tool.CurrentState().head = tool.GetStepWindow(0);
        ++steps;
      }
      tool.SetPenMoveCount(static_cast<uint32_t>(k));
    }
  }
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StepStroke)->Args({0, 1})->Args({1, 1})->Args({1, 4})->Unit(benchmark::kMillisecond);

// The same walk driven through the pen events as the canvas drives a tool (made samples, live
// 0): acceptance, slices, the segment steps' geometry and the end of the stroke, with quads
// that lay nothing, so the figures are what the pen events add to the walk.
class BenchPenTool final : public CToolBase {
 public:
  float GetMinSize() override { return 8.0f; }
  float GetMaxSize() override { return 8.0f; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override {}
  gCStatus LayDabs(StrokeTarget*, IRect* dirty) override {
    *dirty = IRect{0, 0, -1, -1};
    ++quads;
    return kStatusOk;
  }
  int64_t quads = 0;
};

void BM_PenEventStroke(benchmark::State& state) {
  std::vector<PenState> path(10000);
  for (size_t k = 0; k < path.size(); ++k) {
    const float x = 3.0f * static_cast<float>(k);
    path[k] = kDefaultPenSample;
    path[k].x = std::fmod(x, 1000.0f);
    path[k].y = 500.0f + 40.0f * std::sin(x / 60.0f) + 90.0f * std::floor(x / 1000.0f);
    path[k].pressure = 0.5f;
    path[k].state = 1;
  }
  CCanvas canvas;
  CProjectInfo painting;
  painting.width = painting.height = kSide;
  if (canvas.Init() != kStatusOk || canvas.SetUp(&painting) != kStatusOk) {
    state.SkipWithError("no canvas");
    return;
  }
  StrokeTarget target;
  BenchPenTool tool;
  for (auto _ : state) {
    PenState pen = path[0];
    benchmark::DoNotOptimize(tool.PenDown(&canvas, &target, &pen));
    for (size_t k = 1; k < path.size(); ++k) {
      pen = path[k];
      benchmark::DoNotOptimize(tool.PenMove(&canvas, &target, &pen, 0));
    }
    pen = path.back();
    benchmark::DoNotOptimize(tool.PenUp(&canvas, &target, &pen));
  }
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(tool.quads), benchmark::Counter::kIsRate);
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(path.size()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PenEventStroke)->Unit(benchmark::kMillisecond);

// args: radius, workers. One dab is one quad of graphite between two path points r / 2 apart,
// as the peer's dry dabs; the radius is the pencil's, half of 3 x (2 + 6 size + 0.3) at full
// pressure, r = 128 taking a record's size past the slider's.
void BM_PencilDabs(benchmark::State& state) {
  RunBrushDabs<CPencilNew>(state, false, [](float r) { return (2.0f * r / 3.0f - 2.3f) / 6.0f; });
}
BENCHMARK(BM_PencilDabs)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// args: radius, walk (1 skipping, 2 every cell). The grain probe alone of a head
// of radius r along the dab path, in the bands the dab jobs cut, on the calling thread.
void BM_GrainProbeWalks(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  GrainSampler sampler;
  if (!bench.Ready() || !sampler.Init(bench.target, kSide, kSide, 1)) {
    state.SkipWithError("no grain");
    return;
  }
  const auto walk = static_cast<GrainWalk>(state.range(1));
  DabPath path(radius);
  int64_t sum = 0;
  for (auto _ : state) {
    const FPoint p = path.Next();
    const IRect head{RoundToInt32(p.x - radius - 1.0f), RoundToInt32(p.y - radius - 1.0f),
                     RoundToInt32(p.x + radius + 1.0f), RoundToInt32(p.y + radius + 1.0f)};
    const int32_t rows = head.bottom - head.top;
    const int32_t per = std::max(rows / 7 + 1, 4);
    const GrainExtremes e =
        ProbeGrainBandRows(sampler, head, {p.x, p.y, 2.0f * radius}, per, 8, walk);
    sum += e.highest - e.lowest;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GrainProbeWalks)->ArgsProduct({{8, 32, 128}, {1, 2}})->UseRealTime();

// args: radius, workers (0: every processor), rectangular nib (0/1). Ink nibs of half width r
// (width ratio 0.5, head angle 0.3) stamped into the stroke coverage r / 2 apart.
void BM_InkNibStamps(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  CInkPen pen;
  if (!bench.Ready() || pen.Initialise() != kStatusOk) {
    state.SkipWithError("no stand");
    return;
  }
  (void)pen.SetProperty(3000000072u, 0.5f);  // width ratio; setting a field cannot fail
  (void)pen.SetProperty(3000000073u, 0.3f);  // head angle
  (void)pen.SetProperty(3000000074u, static_cast<float>(state.range(2)));
  pen.SetSize((2.0f * radius - 0.5f) / 149.5f);
  BenchCanvas canvas;
  pen.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(state.range(1)));
  DabPath path(radius);
  IRect dirty;
  for (auto _ : state) {
    pen.PreviousState().head = pen.CurrentState().head;
    PlaceQuad(pen, path.Next(), radius, path.TakeFresh());
    pen.ApplyModifiers();
    benchmark::DoNotOptimize(pen.StampNib(&bench.target, &dirty, 0, 0));
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InkNibStamps)->ArgsProduct({{8, 32, 128}, {1, 0}, {0, 1}})->UseRealTime();

// ---- Airbrush and clone brush ----

// The spray's head moves on to the point, upright at full pressure, as a step leaves it.
void PlaceSprayHead(CToolBase& tool, const FPoint& point) {
  PenState pen = kDefaultPenSample;
  pen.x = point.x, pen.y = point.y, pen.pressure = 1.0f, pen.tilt = 1.0f, pen.state = 1;
  tool.PreviousState().head = tool.CurrentState().head;
  tool.CurrentState().head.pen = pen;
  tool.CurrentState().direction[0] = 1.0f, tool.CurrentState().direction[1] = 0.0f;
  tool.ApplyModifiers();
}

// Answers the current-canvas question, so the clone brush has a canvas to copy from.
class BenchEngineTarget final : public gCCmdTarget {
 public:
  explicit BenchEngineTarget(CCanvas* canvas) : canvas_(canvas) {}
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == kMsgGetCanvas && b != 0)
      *reinterpret_cast<CCanvas**>(static_cast<uintptr_t>(b)) = canvas_;
    return 0;
  }

 private:
  CCanvas* canvas_;
};

// One spray step per dab at the dab path's points, the brush sized to a spray of radius r (size
// 2 r = 1 + 149 x the size setting), hardness 0.5, on workers (0: every processor).
template <typename Brush>
void RunSprayDabs(benchmark::State& state, float spatter, int64_t workersArg,
                  void (*prepare)(Brush&)) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 0);
  Brush brush;
  if (!bench.Ready() || brush.Initialise() != kStatusOk) {
    state.SkipWithError("no stand");
    return;
  }
  (void)brush.SetProperty(kPropSprayHardness, 0.5f);  // setting a field cannot fail
  (void)brush.SetProperty(kPropSpraySpatter, spatter);
  brush.SetSize((2.0f * radius - 1.0f) / 149.0f);
  if (prepare) prepare(brush);
  BenchCanvas canvas;
  brush.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(workersArg));
  DabPath path(radius);
  PlaceSprayHead(brush, path.Next());
  IRect dirty;
  for (auto _ : state) {
    PlaceSprayHead(brush, path.Next());
    benchmark::DoNotOptimize(brush.StepSegment(&bench.target, &dirty));
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 3.14159265 * radius * radius,
                         benchmark::Counter::kIsRate);
}

// args: radius, workers. The airbrush's mist (spatter 0), one spray step a dab, beside the
// peer's dry dabs of hardness 0.5.
void BM_AirBrushDabs(benchmark::State& state) {
  RunSprayDabs<CAirBrushNew>(state, 0.0f, state.range(1), nullptr);
}
BENCHMARK(BM_AirBrushDabs)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// args: radius. Droplets only (spatter 1): at most 900 seeded stamps a step, on the main thread.
void BM_AirBrushDroplets(benchmark::State& state) {
  RunSprayDabs<CAirBrushNew>(state, 1.0f, 1, nullptr);
}
BENCHMARK(BM_AirBrushDroplets)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();

// args: radius, workers. The clone brush's step with a source set: the marker's look-up (no
// main window here) and the mist with the clone's widened rows.
void BM_CloneBrushStep(benchmark::State& state) {
  CCanvas source;
  BenchEngineTarget engine(&source);
  gCCmdTarget* previous = GetEngineCommandTarget();
  SetEngineCommandTarget(&engine);
  RunSprayDabs<CCloneBrush>(state, 0.0f, state.range(1), [](CCloneBrush& brush) {
    (void)brush.SetSourceFromScript(nullptr, 10.0f, 10.0f, 40, 40);  // always 0
  });
  SetEngineCommandTarget(previous);
}
BENCHMARK(BM_CloneBrushStep)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// One step of a gloop pen or glitter gun per path point r / 2 apart, upright at full pressure,
// as the peer's dry dabs. `size` maps the radius to the tool's size setting.
template <typename Tool>
void RunSprayTool(benchmark::State& state, float (*size)(float radius), int32_t workers,
                  int32_t paperStrength) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, paperStrength);
  Tool tool;
  if (!bench.Ready() || tool.Initialise() != kStatusOk) {
    state.SkipWithError("no stand");
    return;
  }
  tool.SetSize(size(radius));
  BenchCanvas canvas;
  tool.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(workers);
  DabPath path(radius);
  IRect dirty;
  for (auto _ : state) {
    PlaceSprayHead(tool, path.Next());
    benchmark::DoNotOptimize(tool.StepSegment(&bench.target, &dirty));
  }
  WorkerJob::SetWorkerCount(1);
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// args: radius, workers (0: every processor), grain (0/1: probed and biting). Gloop coverage
// blobs of radius r.
void BM_GloopDeposit(benchmark::State& state) {
  RunSprayTool<CGloopPen>(
      state, [](float r) { return (2.0f * r - 1.0f) / 149.0f; }, Workers(state.range(1)),
      state.range(2) != 0 ? 256 : 0);
}
BENCHMARK(BM_GloopDeposit)->ArgsProduct({{8, 32, 128}, {1, 0}, {1, 0}})->UseRealTime();

// args: radius. Glitter at its default density over a footprint of radius r; the step runs on
// the calling thread alone.
void BM_GlitterSteps(benchmark::State& state) {
  RunSprayTool<CGlitterGun>(
      state, [](float r) { return (2.0f * r - 5.0f) / 135.0f; }, 1, 256);
}
BENCHMARK(BM_GlitterSteps)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();

// ---- Fills ----

constexpr int32_t kFillSide = 4096;

// The engine's gradient as the fill reads it: a two-stop ramp from opaque blue to opaque orange.
class FillBenchHost final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue* colour) override { *colour = CColourValue{}; }
  float GetMetallicValue() override { return 0.0f; }
  int32_t SymmetryCopyCount() override { return 1; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return kSymmetryOff; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 1.0f; }
  bool GetFillGradientColour(float position, uint32_t reversed, float* rgba) override {
    const float p = std::clamp(reversed != 0 ? 1.0f - position : position, 0.0f, 1.0f);
    rgba[0] = 0.1f + 0.85f * p;
    rgba[1] = 0.2f + 0.4f * p;
    rgba[2] = 0.9f - 0.8f * p;
    rgba[3] = 1.0f;
    return true;
  }
};

class BenchFill final : public CFillTool {
 public:
  void Drag(FPoint from, FPoint to) {
    start_.x = from.x, start_.y = from.y;
    end_.x = to.x, end_.y = to.y;
    CurrentState().head.pen.x = from.x;
    CurrentState().head.pen.y = from.y;
  }
};

// The layer, canvas and tool of one fill benchmark; Ready() is false when the layer could not
// be made.
struct FillBench {
  explicit FillBench(uint32_t mode) : canvas(kFillSide) {
    SetToolEngineHost(&host);
    ready = layer.SetSize(kFillSide, kFillSide) == kStatusOk && fill.Initialise() == kStatusOk &&
            fill.SetProperty(CFillTool::kPropMode, static_cast<float>(mode)) == kStatusOk &&
            fill.SetProperty(CFillTool::kPropLayerOnly, 1.0f) == kStatusOk;
    cells = std::make_unique<CPaintCellNav>(&layer.Cells(), nullptr);
    target.layer = &layer;
    target.cells = cells.get();
    fill.SetCanvas(&canvas);
  }
  ~FillBench() { SetToolEngineHost(nullptr); }
  FillBench(const FillBench&) = delete;
  FillBench& operator=(const FillBench&) = delete;

  FillBenchHost host;
  BenchCanvas canvas;
  CLayer layer;
  std::unique_ptr<CPaintCellNav> cells;
  StrokeTarget target;
  BenchFill fill;
  bool ready = false;
};

#ifdef KOLVANE_HAVE_PIXMAN
// pixman's linear gradient over the whole buffer, the same stops and drag as the fill's.
class PixmanRamp {
 public:
  PixmanRamp() : pixels_(static_cast<size_t>(kFillSide) * kFillSide, 0xFF20FF40u) {
    const pixman_gradient_stop_t stops[2] = {
        {pixman_double_to_fixed(0.0), {0x1999, 0x3333, 0xE666, 0xFFFF}},
        {pixman_double_to_fixed(1.0), {0xF332, 0x9999, 0x1999, 0xFFFF}}};
    const pixman_point_fixed_t from = {pixman_int_to_fixed(100), pixman_int_to_fixed(200)};
    const pixman_point_fixed_t to = {pixman_int_to_fixed(3900), pixman_int_to_fixed(3700)};
    ramp_ = pixman_image_create_linear_gradient(&from, &to, stops, 2);
    dst_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFillSide, kFillSide, pixels_.data(),
                                    kFillSide * 4);
  }
  ~PixmanRamp() {
    if (ramp_) pixman_image_unref(ramp_);
    if (dst_) pixman_image_unref(dst_);
  }
  PixmanRamp(const PixmanRamp&) = delete;
  PixmanRamp& operator=(const PixmanRamp&) = delete;
  bool Ready() const { return ramp_ && dst_; }
  void Pass() {
    pixman_image_composite32(PIXMAN_OP_OVER, ramp_, nullptr, dst_, 0, 0, 0, 0, 0, 0, kFillSide,
                             kFillSide);
    benchmark::DoNotOptimize(pixels_.data());
  }

 private:
  std::vector<uint32_t> pixels_;
  pixman_image_t* ramp_ = nullptr;
  pixman_image_t* dst_ = nullptr;
};

// Seconds of one pixman pass, the best of three.
double PixmanRampSeconds() {
  PixmanRamp ramp;
  if (!ramp.Ready()) return 0.0;
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ramp.Pass();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_PixmanLinearGradient(benchmark::State& state) {
  PixmanRamp ramp;
  if (!ramp.Ready()) {
    state.SkipWithError("no pixman images");
    return;
  }
  for (auto _ : state) ramp.Pass();
  state.SetItemsProcessed(state.iterations() * int64_t{kFillSide} * kFillSide);
}
BENCHMARK(BM_PixmanLinearGradient)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// args: gradient shape (0 linear, 1 radial, 2 angle), workers (0: every processor).
void BM_GradientFill(benchmark::State& state) {
  FillBench bench(CFillTool::kModeGradient);
  if (!bench.ready || bench.fill.SetProperty(CFillTool::kPropGradientShape,
                                             static_cast<float>(state.range(0))) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  WorkerJob::SetWorkerCount(Workers(state.range(1)));
  bench.fill.Drag({100.0f, 200.0f}, {3900.0f, 3700.0f});
  IRect dirty;
  // Once untimed, so the passes repaint existing tiles as on a painted layer.
  benchmark::DoNotOptimize(bench.fill.StepSegment(&bench.target, &dirty));
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bench.fill.StepSegment(&bench.target, &dirty));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations() * int64_t{kFillSide} * kFillSide);
#ifdef KOLVANE_HAVE_PIXMAN
  // One fill's time over one pixman pass of the same region: below 1 the fill is faster.
  const double pixman = PixmanRampSeconds();
  if (pixman > 0.0 && state.iterations() > 0)
    state.counters["x_pixman"] = seconds / static_cast<double>(state.iterations()) / pixman;
#else
  (void)seconds;
#endif
}
BENCHMARK(BM_GradientFill)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The colour fill of an empty layer from its centre: every cell matches, and its coverage goes
// into the transit tiles, which are freed untimed before the next pass.
// args: soft edges (0/1).
void BM_ColourFloodFill(benchmark::State& state) {
  FillBench bench(CFillTool::kModeColour);
  if (!bench.ready || bench.fill.SetProperty(CFillTool::kPropSoftEdges,
                                             static_cast<float>(state.range(0))) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  bench.fill.Drag({2048.0f, 2048.0f}, {2048.0f, 2048.0f});
  IRect dirty;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.fill.StepSegment(&bench.target, &dirty));
    state.PauseTiming();
    bench.layer.Cells().FreeTransitTiles();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFillSide} * kFillSide);
}
BENCHMARK(BM_ColourFloodFill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KOLVANE_MYPAINT_PEER
// args: radius, smudging (0/1: a colour read before every dab), workers (0: every processor).
void BM_PeerDabs(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  omp_set_num_threads(Workers(state.range(2)));
  MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kSide, kSide);
  if (!fixed) {
    state.SkipWithError("no surface");
    return;
  }
  MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
  DabPath path(radius);
  float r = 0.19f, g = 0.38f, b = 0.75f, a = 1.0f;
  for (auto _ : state) {
    const FPoint p = path.Next();
    mypaint_surface_begin_atomic(surface);
    if (state.range(1) != 0) mypaint_surface_get_color(surface, p.x, p.y, radius, &r, &g, &b, &a);
    benchmark::DoNotOptimize(mypaint_surface_draw_dab(surface, p.x, p.y, radius, r, g, b, 1.0f,
                                                      0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f));
    mypaint_surface_end_atomic(surface, nullptr);
  }
  mypaint_surface_unref(surface);
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 3.14159265 * radius * radius,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerDabs)->ArgsProduct({{8, 32, 128}, {0, 1}, {1, 0}})->UseRealTime();
#endif

}  // namespace
