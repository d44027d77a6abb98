#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/StrokeClock.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/detail/PenEventMath.h"

namespace {
constexpr int32_t kStrokeReplayMaxPending = 40;

bool LayerRefusesReplay(const StrokeTarget* target) {
  return target && target->layer &&
         (target->layer->GetPaintLocked() != 0 || target->layer->GetLockAll() != 0);
}
}  // namespace

using namespace penevents;

gCStatus CToolBase::ReplayMove(CCanvas* canvas, StrokeTarget* target, PenState* pen,
                               uint32_t testMove, int32_t stepLimit) {
  if (!canvas || !pen) return kStatusBadParameter;
  if (LayerRefusesReplay(target)) return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));
  // Dropped: a script may carry a sample that is not a number.
  if (!IsFinitePen(*pen)) return kStatusOk;
  BindCanvas(canvas);
  const uint32_t wasActive = strokeActive_;
  strokeActive_ = 1;
  RaiseToPeak(pen);
  if (GetToolContentHooks()->StencilSnappingOn(canvas) != 0 && stencilWalk_ == 0) {
    const gCStatus walked =
        WalkStencilEdge(canvas, target, pen, &CToolBase::ReplayWalkPoint, testMove);
    if (walked != kStatusOk) {
      strokeActive_ = wasActive;
      return walked;
    }
  }
  const int32_t pending = pendingSamples_.Count();
  if (stencilWalk_ == 0 && testMove != 0) {
    const bool still = PaintsWhenStill() != 0 && SuppressStillSteps() == 0;
    if ((Dist2(*pen, newestSample_.pen) > 1.0f || still) && pending < kStrokeReplayMaxPending)
      TakeSample(*pen, pending, false);
  } else {
    TakeSample(*pen, pending, false);
  }

  const gCStatus stepped = StepTakenSample(canvas, target, stepLimit);
  if (stepped == kStatusOk || stepped == kStatusCancelled) ++penMoveCount_;
  strokeActive_ = wasActive;
  return stepped;
}

gCStatus CToolBase::ReplayWalkPoint(CCanvas* canvas, StrokeTarget* target, PenState* pen,
                                    uint32_t testMove) {
  return ReplayMove(canvas, target, pen, testMove);
}

gCStatus CToolBase::FollowSample(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (!canvas || !pen) return kStatusBadParameter;
  if (!IsFinitePen(*pen)) return kStatusOk;
  BindCanvas(canvas);
  const uint32_t wasActive = strokeActive_;
  strokeActive_ = 1;
  RaiseToPeak(pen);
  // Taken as the tool took it: averaged, tested and walked along a stencil once, by the tool.
  TakeSample(*pen, pendingSamples_.Count(), false);
  const gCStatus stepped = StepTakenSample(canvas, target);
  if (stepped == kStatusOk || stepped == kStatusCancelled) ++penMoveCount_;
  strokeActive_ = wasActive;
  return stepped;
}

gCStatus CToolBase::StepTakenSample(CCanvas* canvas, StrokeTarget* target, int32_t stepLimit) {
  const float zoom = canvas->GetZoom();
  bool abort = false;
  DirtyGather dirty;
  // No time slice: a step left for later would be made after the next sample came, where the
  // stroke as recorded (or as the tool painted it) made it before.
  for (int32_t steps = 0; !abort && (stepLimit < 0 || steps < stepLimit) && StepStroke(zoom) != 0;
       ++steps) {
    IRect rect = kNoRect;
    const gCStatus status = StepHead(target, &rect);
    if (status != kStatusOk && status != kStatusHandled) return status;
    // The colour is picked under the tool alone, as in a live stroke: copies picking under
    // themselves would swing it between the mirrored places while the stroke is played.
    if (toolId_ == kToolSampler && cloneIndex_ == 0) {
      const StrokeSample& head = currentState_.head;
      canvas->PickColour(FPoint{head.pen.x, head.pen.y});
    }
    dirty.Add(rect);
    if (AbortRequested()) abort = true;
  }
  if (dirty.any) {
    const gCStatus refreshed = Refresh(&dirty.rect);
    if (refreshed != kStatusOk) return refreshed;
  }
  return abort ? kStatusCancelled : kStatusOk;
}

gCStatus CToolBase::ReplayQueueSample(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (!canvas || !pen) return kStatusBadParameter;
  if (LayerRefusesReplay(target)) return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));
  if (!IsFinitePen(*pen)) return kStatusOk;
  BindCanvas(canvas);
  const uint32_t wasActive = strokeActive_;
  strokeActive_ = 1;
  if (pen->pressure > peakPressure_) peakPressure_ = pen->pressure;
  const int32_t pending = pendingSamples_.Count();
  if (pending == 1) {
    for (StrokeSample& w : stepWindow_) w.pen.pressure = peakPressure_;
    newestSample_.pen.pressure = peakPressure_;
    pen->pressure = peakPressure_;
    pendingSamples_[0].pen.pressure = peakPressure_;
  }
  TakeSample(*pen, pending, false);
  ++penMoveCount_;
  strokeActive_ = wasActive;
  return kStatusOk;
}

gCStatus CToolBase::ReplayEnd(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (!canvas) return kStatusBadParameter;
  BindCanvas(canvas);
  strokeActive_ = 1;
  strokeClock_ = StrokeClockNow();
  PenState last = pen && IsFinitePen(*pen) ? *pen : newestSample_.pen;
  if (last.pressure > peakPressure_) peakPressure_ = last.pressure;
  StrokeSample end;
  end.pen = last;
  // Without memory the stepping ends on what is pending.
  if (pendingSamples_.Add(end) == kStatusOk) (void)pendingSamples_.Add(end);
  float fade = 1.0f;
  gCStatus status = StepRemaining(target, true, &fade);
  if (status == kStatusOk) {
    fade = 0.95f;
    const bool tail = penMoveCount_ > 3 && segmentCount_ > 1 && SuppressStillSteps() == 0;
    status = StepLast(target, tail, &fade);
  }
  (void)pendingSamples_.RemoveAll();  // always kStatusOk
  // Finished even after a failed step, as at pen up, so no coverage waits for the next stroke.
  CountFinishedStroke();
  strokeLength_ = 0.0f;
  const gCStatus committed = cloneIndex_ == 0 ? CommitCoverage(target) : kStatusOk;
  strokeActive_ = 0;
  BindCanvas(nullptr);
  return status != kStatusOk ? status : committed;
}
