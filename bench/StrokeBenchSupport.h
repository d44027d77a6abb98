#pragma once
// Strokes as a person paints them, for the stroke and render benchmarks: a fixed path at a
// fixed pen speed with a pressure curve, played through a tool's own pen events (its own
// stepping and spacing) on the manual clock, so that every run lays the same dabs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/ToolBenchSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/StrokeSample.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/CColourValue.h"
#include "platform/Clock.h"

namespace strokebench {

// The engine as the tools ask it, with a current colour set by the benchmark.
class ColourHost final : public toolbench::PlainEngineHost {
 public:
  void GetCurrentColour(CColourValue* out) override { *out = colour; }
  void SetColour(uint32_t rgb) {
    colour.red = static_cast<float>((rgb >> 16) & 255u) / 255.0f;
    colour.green = static_cast<float>((rgb >> 8) & 255u) / 255.0f;
    colour.blue = static_cast<float>(rgb & 255u) / 255.0f;
  }
  CColourValue colour;
};

// The colour host and a journal that keeps nothing, installed for a scope.
class StrokeScope {
 public:
  StrokeScope() {
    SetToolEngineHost(&host);
    SetUndoJournal(&journal_);
  }
  ~StrokeScope() {
    SetUndoJournal(nullptr);
    SetToolEngineHost(nullptr);
  }
  StrokeScope(const StrokeScope&) = delete;
  StrokeScope& operator=(const StrokeScope&) = delete;
  ColourHost host;

 private:
  CNoUndoJournal journal_;
};

// The pen's pace: a sample every 5 units, 4 ms apart (1250 units a second).
inline constexpr float kSampleStep = 5.0f;
inline constexpr uint64_t kSampleMicros = 4000;
// Every benchmarked stroke is this long.
inline constexpr float kStrokeLength = 2000.0f;

// A wave of `length` units from `start` to the right (amplitude a, period p), sampled every
// kSampleStep units of its length, its pressure rising from `low` to full at the middle and
// falling again.
inline std::vector<PenState> WavePath(FPoint start, float length, float a, float p, float low) {
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<PenState> path;
  double x = 0.0, y = 0.0, along = 0.0, next = 0.0;
  const auto push = [&](double at) {
    PenState s = kDefaultPenSample;
    s.x = start.x + static_cast<float>(x);
    s.y = start.y + static_cast<float>(y);
    s.pressure = low + (1.0f - low) * static_cast<float>(std::sin(3.141592653589793 * at / length));
    s.state = 1;
    path.push_back(s);
  };
  push(0.0);
  next = kSampleStep;
  // Walked in small steps of x; each sample lies where the length reaches its next multiple.
  while (along < length) {
    const double nx = x + 0.01, ny = a * std::sin(kTwoPi * nx / p);
    along += std::hypot(nx - x, ny - y);
    x = nx;
    y = ny;
    if (along >= next) {
      push(std::min(along, static_cast<double>(length)));
      next += kSampleStep;
    }
  }
  return path;
}

// A tool as the benchmarks make it: past the start of a stroke when its size is measured.
template <typename Tool>
class BenchTool final : public Tool {
 public:
  void SetStrokeLength(float length) { this->strokeLength_ = length; }
};

// The size setting whose full-pressure head is `diameter` across in the middle of a stroke (as
// the tool's settings record would hold it past the slider's 10), found by halving.
template <typename Tool>
void SetHeadDiameter(BenchTool<Tool>& tool, float diameter) {
  StrokeSample full{};
  full.pen = kDefaultPenSample;
  full.pen.pressure = 1.0f;
  tool.CurrentState().head = full;
  tool.SetStrokeLength(1000.0f);
  float low = 0.01f, high = 200.0f;
  for (int32_t k = 0; k < 40; ++k) {
    const float mid = 0.5f * (low + high);
    tool.SetScaledSize(std::min(mid, 10.0f), std::max(mid / 10.0f, 1.0f));
    tool.ApplyModifiers();
    (tool.GetSizeForSample(full) < diameter ? low : high) = mid;
  }
  tool.SetScaledSize(std::min(high, 10.0f), std::max(high / 10.0f, 1.0f));
  tool.SetStrokeLength(0.0f);
}

// One stroke along `path` through the tool's pen down, a pen move for every later sample (not
// live, the manual clock advanced by the pen's pace) and its pen up. `strokeCount` seeds it.
inline gCStatus PlayStroke(CToolBase& tool, CCanvas* canvas, StrokeTarget* target,
                           const std::vector<PenState>& path, int32_t strokeCount) {
  if (path.empty()) return kStatusBadParameter;
  plat::SetManualClock(true, 1000000);
  (void)tool.SetStrokeCount(strokeCount);  // the base's setter cannot fail
  tool.Random().Seed(static_cast<uint32_t>(strokeCount));
  PenState pen = path.front();
  gCStatus status = tool.PenDown(canvas, target, &pen);
  for (size_t k = 1; k < path.size() && status == kStatusOk; ++k) {
    plat::AdvanceManualClock(kSampleMicros);
    pen = path[k];
    status = tool.PenMove(canvas, target, &pen, 0);
  }
  if (status == kStatusOk) {
    plat::AdvanceManualClock(kSampleMicros);
    pen = path.back();
    status = tool.PenUp(canvas, target, &pen);
  }
  plat::SetManualClock(false);
  return status;
}

// A painting's worth of strokes over a whole layer: rows of waves `gap` apart, each in a colour
// of `colours` in turn, at head diameter `diameter`.
template <typename Tool>
gCStatus CoverLayer(BenchTool<Tool>& tool, CCanvas* canvas, CLayer* layer, ColourHost& host,
                    const std::vector<uint32_t>& colours, float diameter, float gap, int32_t seed) {
  toolbench::BenchTarget bench(layer, 256);
  if (!bench.Ready()) return kStatusNoMemory;
  SetHeadDiameter(tool, diameter);
  const float w = static_cast<float>(layer->GetWidth()), h = static_cast<float>(layer->GetHeight());
  int32_t k = 0;
  for (float y = gap * 0.5f; y < h; y += gap, ++k) {
    host.SetColour(colours[static_cast<size_t>(k) % colours.size()]);
    const float period = 300.0f + 37.0f * static_cast<float>((k + seed) % 7);
    const std::vector<PenState> path =
        WavePath({-diameter, y}, w + 2.0f * diameter, 0.3f * gap, period, 0.6f);
    const gCStatus status = PlayStroke(tool, canvas, &bench.target, path, seed + k);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

// Every tile's cells of a map, kept to put back the paint a benchmark's stroke changed.
class TileCopy {
 public:
  bool Take(CPaintCellMap& map) {
    tiles_.assign(static_cast<size_t>(map.GetTileCount()), {});
    for (int32_t i = 0; i < map.GetTileCount(); ++i) {
      const CPaintCellMap::CPaintCellTile* tile = map.GetTile(i, 1);
      if (tile) tiles_[static_cast<size_t>(i)].assign(tile->cells, tile->cells + kPaintTileCells);
    }
    return true;
  }
  // The tiles of rows top..bottom put back as they were taken; tiles made since are emptied.
  void Restore(CPaintCellMap& map, int32_t top, int32_t bottom) const {
    const int32_t across = std::max(map.GetTilesAcross(), 1);
    top = std::max(top, 0) >> kPaintTileShift;
    bottom = std::max(bottom, 0) >> kPaintTileShift;
    for (int32_t i = 0; i < map.GetTileCount(); ++i) {
      const int32_t row = i / across;
      if (row < top || row > bottom) continue;
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(i, 1);
      if (!tile) continue;
      const std::vector<PaintCell>& kept = tiles_[static_cast<size_t>(i)];
      if (kept.empty())
        std::fill(tile->cells, tile->cells + kPaintTileCells, PaintCell{});
      else
        std::copy(kept.begin(), kept.end(), tile->cells);
    }
  }

 private:
  std::vector<std::vector<PaintCell>> tiles_;
};

}  // namespace strokebench
