#include <cmath>

#include "engine/cells/CloneSource.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/StrokeClock.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "engine/tools/detail/PenEventMath.h"

namespace {
constexpr double kStrokeEndTwoPi = 6.283185307179586;
// The oil brush's switch that keeps the full head to the end of a stroke.
constexpr uint32_t kPropOilFullEnd = 3000000074u;

// Whether the pen went anywhere since the press. A loaded machine hands the pointer's motion
// over in few, far-apart moves, and a drag can be released before they were enough to step:
// its whole way is still pending and must be laid, where a tap in place stays a tap.
bool StrokeEndMovedAway(const gCArray<StrokeSample>& pending, const PenState& last,
                        float minimumMove) {
  if (pending.Count() == 0) return false;
  const PenState& press = pending[0].pen;
  auto away = [&](const PenState& p) {
    const float dx = p.x - press.x, dy = p.y - press.y;
    return dx * dx + dy * dy > minimumMove * minimumMove;
  };
  if (away(last)) return true;
  for (int32_t k = 1; k < pending.Count(); ++k)
    if (away(pending[k].pen)) return true;
  return false;
}
}  // namespace

using namespace penevents;

bool CToolBase::FadesAtEnd() {
  return toolId_ == kToolOilPaint && GetProperty(kPropOilFullEnd) == 0.0f;
}

void CToolBase::TurnForEnd(const StrokeSample& next) {
  float* dir = currentState_.direction;
  float* dirPrev = previousState_.direction;
  float* n = currentState_.normal;
  float* np = previousState_.normal;
  dirPrev[0] = dir[0];
  dirPrev[1] = dir[1];
  if (fixedHeadAngle_ == 0) {
    np[0] = -dirPrev[1];
    np[1] = dirPrev[0];
    n[0] = -dir[1];
    n[1] = dir[0];
  } else {
    np[0] = n[0];
    np[1] = n[1];
    const double a = (static_cast<double>(GetMirroredValue()) + 1.75 -
                      static_cast<double>(currentState_.head.pen.azimuth)) *
                     kStrokeEndTwoPi;
    n[0] = static_cast<float>(std::sin(a));
    n[1] = static_cast<float>(std::cos(a));
  }
  previousState_.head = currentState_.head;
  currentState_.head = next;
}

gCStatus CToolBase::StepRemaining(StrokeTarget* target, bool replay, float* fade) {
  const float zoom = eventView_.Canvas()->GetZoom();
  const bool fades = !replay && FadesAtEnd();
  const uint32_t refreshEvery = replay ? 250u : 300u;
  CTimer refresh;
  refresh.Start();
  DirtyGather gathered;
  bool abort = false;
  while (!abort && StepStroke(zoom) != 0) {
    previousState_.head = currentState_.head;
    currentState_.head = stepWindow_[0];
    if (!replay && pendingSamples_.Count() < 5) {
      if (fades) {
        currentState_.head.pen.pressure *= *fade;
        if (currentState_.head.pen.pressure < 0.1f) abort = true;
      }
      *fade *= *fade + 0.04995f;
    }
    if (currentState_.direction[0] != 0.0f || currentState_.direction[1] != 0.0f) {
      ApplyModifiers();
      IRect rect = kNoRect;
      const gCStatus status =
          segmentCount_ == 0 ? StepSegmentStart(target, &rect) : StepSegment(target, &rect);
      if (status != kStatusOk && status != kStatusHandled) return status;
      ++segmentCount_;
      gathered.Add(rect);
    }
    if (gathered.any && refresh.ElapsedMilliseconds() > refreshEvery) {
      const gCStatus refreshed = Refresh(&gathered.rect);
      if (refreshed != kStatusOk) return refreshed;
      gathered = DirtyGather{};
      refresh.Start();
    }
    if (!replay && AbortRequested()) abort = true;
  }
  return gathered.any ? Refresh(&gathered.rect) : kStatusOk;
}

gCStatus CToolBase::StepLast(StrokeTarget* target, bool tail, float* fade) {
  DirtyGather gathered;
  const bool fades = FadesAtEnd();
  if (tail) {
    TurnForEnd(stepWindow_[1]);
    if (fades) currentState_.head.pen.pressure *= *fade;
    *fade *= *fade + 0.0499f;
    ApplyModifiers();
    IRect rect = kNoRect;
    const gCStatus status = StepSegment(target, &rect);
    if (status != kStatusOk && status != kStatusHandled) return status;
    ++segmentCount_;
    gathered.Add(rect);
  }
  float scale = 1.0f;
  if (toolId_ == kToolSampler && GetToolScriptSink()->PlaybackScale(&scale)) {
    const StrokeSample& head = currentState_.head;
    eventView_.Canvas()->PickColour(FPoint{head.pen.x, head.pen.y});
  }
  TurnForEnd(stepWindow_[2]);
  if (SuppressStillSteps() != 0 && segmentCount_ == 0) {
    // A tap of a tool that does not step while still lays its firmest press.
    previousState_.head.pen.pressure = peakPressure_;
    currentState_.head.pen.pressure = peakPressure_;
  } else if (fades) {
    currentState_.head.pen.pressure *= *fade;
  }
  ApplyModifiers();
  IRect rect = kNoRect;
  const gCStatus status = StepSegmentEnd(target, &rect);
  if (status != kStatusOk && status != kStatusHandled) return status;
  ++segmentCount_;
  gathered.Add(rect);
  return gathered.any ? Refresh(&gathered.rect) : kStatusOk;
}

gCStatus CToolBase::EndStroke(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (!canvas) return kStatusBadParameter;
  BindCanvas(canvas);
  strokeClock_ = StrokeClockNow();
  // A last sample that is not a number ends the stroke where the newest one stands.
  PenState last = pen && IsFinitePen(*pen) ? *pen : newestSample_.pen;
  if (last.pressure > peakPressure_) peakPressure_ = last.pressure;
  float fade = 1.0f;
  if (GetToolContentHooks()->StencilSnappingOn(canvas) != 0 && pendingSamples_.Count() > 0) {
    const gCStatus walked = PenMove(canvas, target, &last, 0);
    if (walked != kStatusOk) return walked;
  }
  ToolScriptSink* sink = GetToolScriptSink();
  if (canvas->GetCanvasKind() == kCanvasDocument && cloneIndex_ == 0 && sink->IsRecording())
    (void)sink->EndRecordedStroke(this, last);  // the recorder's failure is the script's

  const float zoom = canvas->GetZoom();
  const bool unstepped = segmentCount_ == 0 && StrokeEndMovedAway(pendingSamples_, last,
                                                                  zoom > 0.0f ? 1.0f / zoom : 1.0f);
  if (segmentCount_ > 0 || unstepped) {
    fade = 0.95f;
    StrokeSample end;
    end.pen = last;
    // Without memory the stepping ends on what is pending. The stepping walks four samples
    // at a time: a press released far off without a move gets the end once more.
    if (pendingSamples_.Add(end) == kStatusOk) (void)pendingSamples_.Add(end);
    if (unstepped && pendingSamples_.Count() < 4) (void)pendingSamples_.Add(end);
    const gCStatus stepped = StepRemaining(target, false, &fade);
    if (stepped != kStatusOk) return stepped;
  }
  const bool tail = penMoveCount_ > 3 && segmentCount_ > 1 && stencilWalk_ == 0;
  const gCStatus laid = StepLast(target, tail, &fade);
  if (laid != kStatusOk) return laid;
  // The airbrush and clone brush paint from their hover queue once the pen is up.
  if (toolId_ != kToolAirBrush && toolId_ != kToolCloneBrush)
    (void)pendingSamples_.RemoveAll();  // always kStatusOk
  return kStatusOk;
}

gCStatus CToolBase::CommitCoverage(StrokeTarget* target) {
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  if (!map || !map->HasTransitTiles()) return kStatusOk;
  const uint32_t keepAlpha = target->layer && target->layer->GetLocked() != 0 ? 1u : 0u;
  if (toolId_ == kToolCloneBrush) {
    if (auto* source = dynamic_cast<CCloneSource*>(this))
      return map->MergeTransitTilesFromSource(source, keepAlpha);
  }
  CColourValue colour;
  GetPaintColour(&colour);
  const float metal = GetColourValue();
  int32_t m = std::isfinite(metal) ? RoundHalfAway(metal * 254.0f) : 0;
  m = m < 0 ? 0 : (m > 254 ? 254 : m);
  const auto metallic = static_cast<uint32_t>(m);
  return map->MergeTransitTiles(PackColour(colour), ((metallic * 105u) >> 8) + 150u, metallic,
                                keepAlpha);
}

gCStatus CToolBase::FinishStroke(CCanvas* canvas, StrokeTarget* target) {
  if (canvas) BindCanvas(canvas);
  CountFinishedStroke();
  strokeLength_ = 0.0f;
  // The tool itself commits the layer its clones painted too.
  const gCStatus committed = cloneIndex_ == 0 ? CommitCoverage(target) : kStatusOk;
  if (engineChangePending_ != 0) {
    engineChangePending_ = 0;
    // A notice to the settings panel; its answer changes nothing here.
    (void)ForwardToEngine(kMsgToolSettingsChanged, reinterpret_cast<uintptr_t>(this), 0);
  }
  return committed;
}
