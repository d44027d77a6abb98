// Strokes as a person paints them: every painting tool paints the same 2000-unit wave (a pen
// sample every 5 units, 4 ms apart, its pressure rising from 0.5 to full and falling again)
// through its own pen events, stepping and spacing, on a 2048 x 2048 layer of wet paint that
// another tool laid (oil strokes in five colours; watercolour for the oil brush itself), at
// head radii 8, 32 and 128; beside libmypaint's brush painting the same samples with its own
// spacing (its default two dabs a radius) on the same paint, plain and smudging. Each stroke
// starts on the paint as it was: what it changed is put back between strokes, untimed.
// "per_1000px" is the time a stroke takes for each 1000 units of its length.
#include <benchmark/benchmark.h>
#if __has_include(<libmypaint/mypaint-brush.h>) && defined(KOLVANE_HAVE_MYPAINT)
#include <libmypaint/mypaint-brush.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-tiled-surface.h>
#include <omp.h>
#define KOLVANE_MYPAINT_PEER 1
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/StrokeBenchSupport.h"
#include "bench/ToolBenchSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/brushes/AirBrush.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/Eraser.h"
#include "engine/tools/brushes/FeltPen.h"
#include "engine/tools/brushes/GlitterGun.h"
#include "engine/tools/brushes/GloopPen.h"
#include "engine/tools/brushes/InkPen.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/brushes/PaintRoller.h"
#include "engine/tools/brushes/PaintTube.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/brushes/Pencil.h"
#include "engine/tools/brushes/WaterColour.h"
#include "framework/core/WorkerJob.h"

namespace {

using namespace strokebench;

constexpr int32_t kLayerSide = 2048;

// The benchmarked stroke: across the layer's middle, clear of its edges at every radius.
const std::vector<PenState>& BenchStroke() {
  static const std::vector<PenState> path =
      WavePath({150.0f, 1024.0f}, kStrokeLength, 160.0f, 700.0f, 0.5f);
  return path;
}

// The rows the benchmarked stroke can change at radius r.
void StrokeRows(float radius, int32_t* top, int32_t* bottom) {
  float low = 1e9f, high = -1e9f;
  for (const PenState& s : BenchStroke()) {
    low = std::min(low, s.y);
    high = std::max(high, s.y);
  }
  *top = static_cast<int32_t>(low - radius) - 64;
  *bottom = static_cast<int32_t>(high + radius) + 64;
}

// A 2048 x 2048 painting whose layer another tool has covered with wet paint.
struct WetPainting {
  StrokeScope scope;
  CCanvas canvas;
  CLayer* layer = nullptr;
  TileCopy kept;
  bool ready = false;
};

// kind 0: oil strokes in five colours; 1: watercolour strokes in the same colours.
WetPainting* Painting(int32_t kind) {
  static std::unique_ptr<WetPainting> made[2];
  std::unique_ptr<WetPainting>& p = made[kind];
  if (p) return p->ready ? p.get() : nullptr;
  p = std::make_unique<WetPainting>();
  CProjectInfo info;
  info.width = info.height = kLayerSide;
  if (p->canvas.Init() != kStatusOk || p->canvas.SetUp(&info) != kStatusOk) return nullptr;
  p->layer = dynamic_cast<CLayer*>(p->canvas.GetLayerManager().GetLayer(0));
  if (!p->layer) return nullptr;
  const std::vector<uint32_t> colours = {0xC03020u, 0xE0C040u, 0x3060B0u, 0x40A060u, 0x703090u};
  WorkerJob::SetWorkerCount(toolbench::Workers(0));
  gCStatus status = kStatusNoMemory;
  if (kind == 0) {
    BenchTool<COilPaintNew> oil;
    if (oil.Initialise() == kStatusOk)
      status = CoverLayer(oil, &p->canvas, p->layer, p->scope.host, colours, 96.0f, 64.0f, 5);
  } else {
    BenchTool<CWaterColour> water;
    if (water.Initialise() == kStatusOk)
      status = CoverLayer(water, &p->canvas, p->layer, p->scope.host, colours, 96.0f, 64.0f, 6);
  }
  WorkerJob::SetWorkerCount(1);
  if (status != kStatusOk) return nullptr;
  p->kept.Take(p->layer->Cells());
  p->ready = true;
  return p.get();
}

struct ToolCase {
  const char* name;
  // The tool, its head `diameter` across at full pressure; null when it cannot be made.
  std::function<std::unique_ptr<CToolBase>(float diameter)> make;
  // The oil brush is benchmarked over watercolour, every other tool over oil paint.
  int32_t painting = 0;
};

template <typename Tool>
std::unique_ptr<CToolBase> Make(float diameter) {
  auto tool = std::make_unique<BenchTool<Tool>>();
  if (tool->Initialise() != kStatusOk) return nullptr;
  SetHeadDiameter(*tool, diameter);
  return tool;
}

std::unique_ptr<CToolBase> MakeKnife(uint32_t mode, float diameter) {
  auto knife = std::make_unique<BenchTool<CPaletteKnifeNew>>();
  if (knife->Initialise() != kStatusOk) return nullptr;
  (void)knife->SetProperty(kPropKnifeMode, static_cast<float>(mode));  // a field: cannot fail
  SetHeadDiameter(*knife, diameter);
  return knife;
}

// args: radius, workers (0: every processor).
void RunStroke(benchmark::State& state, const ToolCase& c) {
  const float radius = static_cast<float>(state.range(0));
  WetPainting* p = Painting(c.painting);
  std::unique_ptr<CToolBase> tool = c.make(2.0f * radius);
  if (!p || !tool) {
    state.SkipWithError("no painting or tool");
    return;
  }
  toolbench::BenchTarget bench(p->layer, 256);
  if (!bench.Ready()) {
    state.SkipWithError("no grain");
    return;
  }
  p->scope.host.SetColour(0x2050A0u);
  int32_t top = 0, bottom = 0;
  StrokeRows(radius, &top, &bottom);
  WorkerJob::SetWorkerCount(toolbench::Workers(state.range(1)));
  int32_t strokes = 0;
  for (auto _ : state) {
    const gCStatus status = PlayStroke(*tool, &p->canvas, &bench.target, BenchStroke(), 3);
    state.PauseTiming();
    p->kept.Restore(p->layer->Cells(), top, bottom);
    ++strokes;
    state.ResumeTiming();
    if (status != kStatusOk) {
      state.SkipWithError("stroke failed");
      break;
    }
  }
  WorkerJob::SetWorkerCount(1);
  state.counters["per_1000px"] =
      benchmark::Counter(static_cast<double>(strokes) * kStrokeLength / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const ToolCase kTools[] = {
    {"Oil", Make<COilPaintNew>, 1},
    {"Crayon", Make<CCrayonNew>},
    {"FeltPen", Make<CPenNew>},
    {"Roller", Make<CPaintRoller>},
    {"Eraser", Make<CEraserNew>},
    {"Tube", Make<CTubeNew>},
    {"Pencil", Make<CPencilNew>},
    {"InkPen", Make<CInkPen>},
    {"AirBrush", Make<CAirBrushNew>},
    {"WaterColour", Make<CWaterColour>},
    {"GloopPen", Make<CGloopPen>},
    {"Glitter", Make<CGlitterGun>},
    {"KnifeBlade", [](float d) { return MakeKnife(kSmudgeBlade, d); }},
    {"KnifeBladeEdge", [](float d) { return MakeKnife(kSmudgeBladeEdge, d); }},
    {"KnifeSmear", [](float d) { return MakeKnife(kSmudgeSmear, d); }},
    {"KnifeBlur", [](float d) { return MakeKnife(kSmudgeBlur, d); }},
    {"KnifeScatter", [](float d) { return MakeKnife(kSmudgeScatter, d); }},
};

const bool kRegistered = [] {
  for (const ToolCase& c : kTools)
    benchmark::RegisterBenchmark((std::string("BM_Stroke") + c.name).c_str(),
                                 [&c](benchmark::State& state) { RunStroke(state, c); })
        ->ArgsProduct({{8, 32, 128}, {1, 0}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

#ifdef KOLVANE_MYPAINT_PEER
// The layer's paint as the peer's 15-bit premultiplied tiles, or back: the rows top..bottom of
// the peer's surface set from `cells` (2048 x 2048, row by row).
void FillPeer(MyPaintSurface* surface, const std::vector<uint16_t>& pixels, int32_t top,
              int32_t bottom) {
  auto* tiled = reinterpret_cast<MyPaintTiledSurface*>(surface);
  const int32_t side = tiled->tile_size;
  for (int32_t ty = std::max(top, 0) / side; ty <= std::min(bottom, kLayerSide - 1) / side; ++ty)
    for (int32_t tx = 0; tx < kLayerSide / side; ++tx) {
      MyPaintTileRequest request;
      mypaint_tile_request_init(&request, 0, tx, ty, FALSE);
      tiled->tile_request_start(tiled, &request);
      if (request.buffer)
        for (int32_t y = 0; y < side; ++y)
          std::memcpy(request.buffer + static_cast<size_t>(y) * side * 4,
                      pixels.data() + (static_cast<size_t>(ty * side + y) * kLayerSide +
                                       static_cast<size_t>(tx * side)) *
                                          4,
                      static_cast<size_t>(side) * 4 * sizeof(uint16_t));
      tiled->tile_request_end(tiled, &request);
    }
}

// The painting's cells as 15-bit premultiplied RGBA.
std::vector<uint16_t> PeerPixels(WetPainting& p) {
  std::vector<uint16_t> pixels(static_cast<size_t>(kLayerSide) * kLayerSide * 4);
  for (int32_t y = 0; y < kLayerSide; ++y)
    for (int32_t x = 0; x < kLayerSide; ++x) {
      const PaintCell* c = p.layer->Cells().PeekCell(x, y);
      const uint32_t colour = c ? c->colour : 0u;
      const uint32_t a = colour >> 24;
      uint16_t* out = pixels.data() + (static_cast<size_t>(y) * kLayerSide + x) * 4;
      for (int32_t k = 0; k < 3; ++k)
        out[k] = static_cast<uint16_t>(((colour >> (16 - 8 * k)) & 255u) * a * 32768u / 65025u);
      out[3] = static_cast<uint16_t>(a * 32768u / 255u);
    }
  return pixels;
}

// args: radius, smudging (0/1), workers (0: every processor). The peer's own brush engine from
// its defaults: radius r, opacity following the pressure, two dabs a radius; smudging takes
// 0.9 of each dab's colour from the paint under it.
void BM_PeerStroke(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  WetPainting* p = Painting(0);
  if (!p) {
    state.SkipWithError("no painting");
    return;
  }
  static const std::vector<uint16_t> pixels = PeerPixels(*p);
  omp_set_num_threads(toolbench::Workers(state.range(2)));
  MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kLayerSide, kLayerSide);
  MyPaintBrush* brush = mypaint_brush_new();
  if (!fixed || !brush) {
    state.SkipWithError("no surface");
    return;
  }
  MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
  FillPeer(surface, pixels, 0, kLayerSide - 1);
  mypaint_brush_from_defaults(brush);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(radius));
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H, 0.6f);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, 0.7f);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.63f);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SMUDGE,
                               state.range(1) != 0 ? 0.9f : 0.0f);
  int32_t top = 0, bottom = 0;
  StrokeRows(radius, &top, &bottom);
  int32_t strokes = 0;
  for (auto _ : state) {
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    for (const PenState& s : BenchStroke()) {
      mypaint_surface_begin_atomic(surface);
      mypaint_brush_stroke_to(brush, surface, s.x, s.y, s.pressure, 0.0f, 0.0f,
                              static_cast<double>(kSampleMicros) * 1e-6);
      mypaint_surface_end_atomic(surface, nullptr);
    }
    state.PauseTiming();
    FillPeer(surface, pixels, top, bottom);
    ++strokes;
    state.ResumeTiming();
  }
  mypaint_brush_unref(brush);
  mypaint_surface_unref(surface);
  state.counters["per_1000px"] =
      benchmark::Counter(static_cast<double>(strokes) * kStrokeLength / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeerStroke)
    ->ArgsProduct({{8, 32, 128}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace
