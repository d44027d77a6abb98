#pragma once
// A tool for the pen-event tests: it paints an opaque colour scaled by coverage, can lay its
// stroke as coverage in transit instead, notes every quad, can move the manual clock on with
// each quad (so slices end where a test wants) and can fail from a given quad on. Fakes of the
// content and interface hooks note what the tools ask of them.
#include <cmath>
#include <cstdint>
#include <vector>

#include "ToolBench.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CStrokeRecord.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "framework/shell/CApp.h"
#include "platform/Clock.h"

namespace penprobe {

struct Quad {
  int32_t phase;
  float e[4];
  float p[4];
  FPoint head;
};

inline PenState At(float x, float y, float pressure = 0.5f, uint32_t state = 1) {
  PenState p = kDefaultPenSample;
  p.x = x;
  p.y = y;
  p.pressure = pressure;
  p.state = state;
  return p;
}

class CPenProbe : public CToolBase {
 public:
  explicit CPenProbe(uint32_t id = 4999) { toolId_ = id; }
  float GetMinSize() override { return 4.0f; }
  float GetMaxSize() override { return 4.0f; }
  float GetDabSpacing(float) override { return spacing; }
  void SetUpHead() override {}
  uint32_t PaintsWhenStill() override { return fine; }
  uint32_t SuppressStillSteps() override { return suppress; }
  float GetProperty(uint32_t id) override { return id == 3000000074u ? fullEnd : 0.0f; }
  void Dab(PaintCell* cell, int32_t, const float*, float, int32_t coverage) override {
    const uint32_t alpha = static_cast<uint32_t>(coverage) * 255u / 256u;
    cell->colour = 0x3060C0u | alpha << 24;
  }
  gCStatus LayDabs(StrokeTarget* target, IRect* dirty) override {
    const float* e = CurrentState().corners;
    const float* p = PreviousState().corners;
    quads.push_back({GetSegmentPhase(),
                     {e[0], e[1], e[2], e[3]},
                     {p[0], p[1], p[2], p[3]},
                     {CurrentState().head.pen.x, CurrentState().head.pen.y}});
    pressures.push_back(CurrentState().head.pen.pressure);
    if (clockPerQuad != 0) plat::AdvanceManualClock(clockPerQuad);
    if (failFrom >= 0 && static_cast<int32_t>(quads.size()) > failFrom) return kStatusNoMemory;
    if (transit && target && target->cells) {
      // Coverage in transit under the head instead of paint.
      CPaintCellMap* map = target->cells->GetMap();
      const int32_t x = static_cast<int32_t>(CurrentState().head.pen.x);
      const int32_t y = static_cast<int32_t>(CurrentState().head.pen.y);
      const IRect bounds = map->GetBounds();
      if (x >= bounds.left && y >= bounds.top && x < bounds.right && y < bounds.bottom) {
        if (CTransitTile* tile = map->GetTransitTile(map->TileIndexOf(x, y), 0))
          tile->coverage[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = 0xFFFF;
      }
      *dirty = IRect{x - 1, y - 1, x + 1, y + 1};
      return kStatusOk;
    }
    return CToolBase::LayDabs(target, dirty);
  }

  const StrokeSample& Pending(int32_t k) const { return pendingSamples_[k]; }
  void SetSegments(uint32_t count) { segmentCount_ = count; }
  void SetEngineChangePending() { engineChangePending_ = 1; }
  void FixHeadAngle(float turns) {
    fixedHeadAngle_ = 1;
    headAngle_ = turns;
  }

  float spacing = 1000.0f;  // no steps unless a test asks
  uint32_t fine = 0;
  uint32_t suppress = 0;
  float fullEnd = 0.0f;
  bool transit = false;
  uint64_t clockPerQuad = 0;  // microseconds the clock moves on with each quad
  int32_t failFrom = -1;      // LayDabs answers kStatusNoMemory from this many quads on
  std::vector<Quad> quads;
  std::vector<float> pressures;
};

// Snaps samples onto the line y = snapY and walks stencil edges through `walk` (the sample's own
// point last).
class CFakeContentHooks final : public ToolContentHooks {
 public:
  uint32_t StencilSnappingOn(CCanvas*) override { return snapping; }
  void SnapToRuler(CCanvas*, PenState* sample, uint32_t cloneIndex) override {
    sample->y = snapY;
    rulerCalls.push_back(cloneIndex);
  }
  gCStatus SnapToStencilEdge(CCanvas*, const PenState& sample, uint32_t,
                             gCArray<FPoint>* points) override {
    ++walks;
    if (walkStatus != kStatusOk) return walkStatus;
    for (const FPoint& p : walk)
      if (points->Add(p) != kStatusOk) return kStatusNoMemory;
    return points->Add(FPoint{sample.x, sample.y});
  }
  gCStatus EraseStickersAt(CLayerBase*, const FPoint&, float, float, IRect*) override {
    return kStatusOk;
  }
  uint32_t snapping = 0;
  float snapY = 0.0f;
  std::vector<FPoint> walk;
  gCStatus walkStatus = kStatusOk;
  int32_t walks = 0;
  std::vector<uint32_t> rulerCalls;
};

class CFakeUiHooks final : public ToolUiHooks {
 public:
  void UpdateCursor(CToolBase*, const PenState& sample, uint32_t painted) override {
    cursors.push_back({sample.x, sample.y, painted});
  }
  struct Cursor {
    float x, y;
    uint32_t painted;
  };
  std::vector<Cursor> cursors;
};

// Installs both fakes for one scope.
class HookScope {
 public:
  HookScope() {
    SetToolContentHooks(&content);
    SetToolUiHooks(&ui);
  }
  ~HookScope() {
    SetToolContentHooks(nullptr);
    SetToolUiHooks(nullptr);
  }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;
  CFakeContentHooks content;
  CFakeUiHooks ui;
};

// The bench's canvas and layer with the hooks faked, on the manual clock, and the pen events
// driven on them.
struct ProbeStand {
  toolbench::ManualClockScope clock{5'000'000};
  toolbench::ToolBench bench{128, 128};
  HookScope hooks;
  CCanvas* canvas() { return &bench.Canvas(); }
  StrokeTarget* target() { return &bench.Target(); }
  gCStatus Down(CToolBase& tool, PenState pen) { return tool.PenDown(canvas(), target(), &pen); }
  gCStatus Move(CToolBase& tool, PenState pen, uint32_t live = 0) {
    return tool.PenMove(canvas(), target(), &pen, live);
  }
  gCStatus Up(CToolBase& tool, PenState pen) { return tool.PenUp(canvas(), target(), &pen); }
  // A stroke along y = 40 from x = 10, a sample every 6 units, the pen still down.
  gCStatus Stroke(CToolBase& tool, int32_t samples) {
    gCStatus status = Down(tool, At(10.0f, 40.0f));
    for (int32_t k = 1; status == kStatusOk && k < samples; ++k)
      status = Move(tool, At(10.0f + 6.0f * static_cast<float>(k), 40.0f));
    return status;
  }
  static float LastX(int32_t samples) { return 10.0f + 6.0f * static_cast<float>(samples - 1); }
};

// A script sink that notes the strokes it is asked to write.
class CStrokeSink final : public ToolScriptSink {
 public:
  uint32_t IsRecording() override { return recording; }
  bool PlaybackScale(float* scale) override {
    if (playing) *scale = 1.0f;
    return playing;
  }
  gCStatus RecordToolSettingEffect(CToolBase*, uint32_t, uint32_t, float) override { return 0; }
  gCStatus RecordStroke(const CStrokeRecord& record) override {
    downs.push_back(record.down.pen);
    windows.push_back(record.stepWindow.Count());
    randoms.push_back(record.random[0]);
    return kStatusOk;
  }
  gCStatus RecordStrokeSample(CToolBase*, const PenState& sample, uint32_t) override {
    samples.push_back(sample);
    return kStatusOk;
  }
  gCStatus EndRecordedStroke(CToolBase*, const PenState& last) override {
    ends.push_back(last);
    return kStatusOk;
  }
  uint32_t recording = 1;
  bool playing = false;
  std::vector<PenState> downs;
  std::vector<int32_t> windows;
  std::vector<uint32_t> randoms;
  std::vector<PenState> samples;
  std::vector<PenState> ends;
};

// An application for the tests that need one: keys and buttons come from the headless backend.
class CProbeApp : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  gCStatus TickOnce() override {
    ++ticks;
    return kStatusOk;
  }
  int32_t ticks = 0;
};

}  // namespace penprobe
