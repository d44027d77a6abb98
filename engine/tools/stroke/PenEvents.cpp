/*
 * Turns pen events into queued samples and steps the head along them to paint. Hovering keeps the
 * head, its direction and its normal current before a press. PenDown resets the stroke state and
 * hands the map its settings, PenMove filters samples into the pending queue and paints from it
 * within a time budget, and PenUp ends and finishes the stroke. These paths share the newest and
 * previous samples, the queue and the step window, so the order down, moves, up matters.
 */
#include <cmath>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/PenStateMath.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/CanvasStrokeInput.h"
#include "engine/layers/canvas/PreviewValues.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/tools/base/CStrokeRecord.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/StrokeClock.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "engine/tools/detail/PenEventMath.h"
#include "framework/shell/CAppBase.h"
#include "platform/Clock.h"
#include "platform/Input.h"

namespace {
constexpr double kPenEventsTwoPi = 6.283185307179586;
// Pen moves add no more than this many samples ahead of the stepping.
constexpr int32_t kMaxPending = 40;

// The tools that keep their hover samples queued and paint from them while the pen rests.
bool KeepsHoverQueue(uint32_t id) { return id == kToolAirBrush || id == kToolCloneBrush; }

// Either kind of lock is enough to refuse; a missing target or layer refuses nothing.
bool LayerRefuses(const StrokeTarget* target) {
  return target && target->layer &&
         (target->layer->GetPaintLocked() != 0 || target->layer->GetLockAll() != 0);
}
}  // namespace

using namespace penevents;

// canvas_ points at the tool's own eventView_, not at the canvas itself, and is null while nothing
// is bound.
void CToolBase::BindCanvas(CCanvas* canvas) {
  eventView_.Bind(canvas);
  canvas_ = canvas ? &eventView_ : nullptr;
}

// A preview gives up by itself after more than 1000 ms; otherwise only a held Escape asks to stop.
bool CToolBase::AbortRequested() {
  if (PreviewPainting != 0 && PreviewElapsedMilliseconds() > 1000u) return true;
  CAppBase* app = GetApp();
  return app != nullptr && app->IsKeyDown(plat::vk::Escape) != 0;
}

gCStatus CToolBase::Refresh(IRect* rect) {
  const gCStatus status = eventView_.RefreshRect(*rect, 1);
  // A failed refresh keeps the dirty rows; they are reset only once the rectangle has been
  // refreshed.
  if (status != kStatusOk) return status;
  eventView_.Canvas()->ResetDirtyRows();
  return kStatusOk;
}

gCStatus CToolBase::Hover(CCanvas* canvas, PenState* pen) {
  // A sample that is not a number would steer the head into NaN for the rest of the stroke.
  if (!canvas || !pen || !IsFinitePen(*pen)) return kStatusOk;
  BindCanvas(canvas);
  const float zoom = canvas->GetZoom();
  if (KeepsHoverQueue(toolId_)) {
    HoverQueue(*pen, zoom);
    return kStatusOk;
  }
  StrokeSample sample;
  sample.pen = *pen;
  // The first hover fills the whole window with one sample, so the smoothing below does not mix in
  // older positions.
  if (hoverPrimed_ == 0) {
    for (StrokeSample& w : stepWindow_) w = sample;
    hoverPrimed_ = 1;
  }
  StrokeSample& head = currentState_.head;
  float* dir = currentState_.direction;
  float* dirPrev = previousState_.direction;
  float dx = pen->x - head.pen.x, dy = pen->y - head.pen.y;
  // About a view pixel of movement turns the head.
  if (Length(dx, dy) * zoom > 0.901f) {
    previousState_.head = head;
    dirPrev[0] = dir[0];
    dirPrev[1] = dir[1];
    StrokeSample* w = stepWindow_;
    w[2] = w[1];
    w[1] = w[0];
    w[0].pen.x = pen->x;
    w[0].pen.y = pen->y;
    w[0].corner = 0;
    // After two short steps the middle sample moves to the mean of its neighbours and the
    // direction is taken over both steps. Going (0, 0), (1, 0), (1, 1) gives a movement of (1, 1)
    // instead of (0, 1).
    if (Length(w[2].pen.x - w[1].pen.x, w[2].pen.y - w[1].pen.y) < 1.42f &&
        Length(w[1].pen.x - w[0].pen.x, w[1].pen.y - w[0].pen.y) < 1.42f) {
      w[1].pen = Mean(w[2].pen, w[0].pen);
      w[1].corner = 0;
      dx = w[0].pen.x - w[2].pen.x;
      dy = w[0].pen.y - w[2].pen.y;
    }
    // The old direction counts as eight units against the new movement, so small movements turn
    // the head gradually: heading (1, 0) and moving (0, 1) gives (8, 1), a turn of about 7
    // degrees.
    const float vx = dx + 8.0f * dirPrev[0], vy = dy + 8.0f * dirPrev[1];
    const float len = Length(vx, vy);
    if (len > 0.0f) {
      dir[0] = vx / len;
      dir[1] = vy / len;
    }
  }
  float* n = currentState_.normal;
  float* np = previousState_.normal;
  // A free head keeps its normal at a right angle to the direction: (1, 0) gives (0, 1). A fixed
  // head ignores the direction and follows the azimuth, counted in whole turns: with a mirrored
  // value of 0, azimuth 0 gives 1.75 turns and the normal (-1, 0).
  if (fixedHeadAngle_ == 0) {
    np[0] = -dirPrev[1];
    np[1] = dirPrev[0];
    n[0] = -dir[1];
    n[1] = dir[0];
  } else {
    np[0] = n[0];
    np[1] = n[1];
    const double a =
        (static_cast<double>(GetMirroredValue()) + 1.75 - static_cast<double>(head.pen.azimuth)) *
        kPenEventsTwoPi;
    n[0] = static_cast<float>(std::sin(a));
    n[1] = static_cast<float>(std::cos(a));
  }
  // The head takes the sample even when it was too short to turn it, so the next movement is
  // measured from here and not from the last turn.
  head = sample;
  head.corner = 0;
  return kStatusOk;
}

void CToolBase::HoverQueue(const PenState& pen, float zoom) {
  StrokeSample sample;
  sample.pen = pen;
  StrokeSample* w = stepWindow_;
  if (hoverPrimed_ == 0) {
    for (int32_t k = 0; k < 3; ++k) w[k] = sample;
    newestSample_ = previousSample_ = sample;
    hoverPrimed_ = 1;
    (void)pendingSamples_.RemoveAll();  // always kStatusOk
    (void)pendingSamples_.Add(sample);  // without memory the queue starts empty
  }
  StrokeSample& head = currentState_.head;
  float* dir = currentState_.direction;
  float* dirPrev = previousState_.direction;
  // The movement needed shrinks with magnification, to 0.25 at zoom 4, but stays at 1 when zoomed
  // out.
  const float t = zoom > 1.0f ? 1.0f / zoom : 1.0f;
  if (Dist2(newestSample_.pen, pen) > t) {
    previousState_.head = head;
    dirPrev[0] = dir[0];
    dirPrev[1] = dir[1];
    w[2] = w[1];
    w[1] = w[0];
    w[0] = sample;
    // The pen turned back by more than a right angle at the newest sample.
    const float back = Dist2(pen, previousSample_.pen);
    // Going (0, 0), (10, 0), (5, 0) compares 25 with 100 + 25 and marks a corner. A return exactly
    // onto the previous sample has distance 0 and is not marked.
    if (back < Dist2(newestSample_.pen, previousSample_.pen) + Dist2(pen, newestSample_.pen) &&
        back > 0.0f)
      w[0].corner = 1;
    previousSample_ = newestSample_;
    newestSample_ = sample;
    if (segmentCount_ >= 1 &&
        Dist2(w[2].pen, w[0].pen) < Dist2(w[1].pen, w[0].pen) + Dist2(w[2].pen, w[1].pen))
      w[2].corner = 1;
    // A corner anywhere in the window switches off both the averaging and the inertia, so the head
    // takes the new direction at once instead of rounding the corner off.
    if (w[0].corner == 0 && w[1].corner == 0 && w[2].corner == 0) {
      w[1].pen = Mean(w[2].pen, w[0].pen);
      w[1].corner = 0;
      dir[0] = (w[0].pen.x - head.pen.x) + 8.0f * dirPrev[0];
      dir[1] = (w[0].pen.y - head.pen.y) + 8.0f * dirPrev[1];
    } else {
      dir[0] = w[0].pen.x - head.pen.x;
      dir[1] = w[0].pen.y - head.pen.y;
    }
    const float len = Length(dir[0], dir[1]);
    if (len > 0.0f) {
      dir[0] /= len;
      dir[1] /= len;
    }
    // The first movement has no previous direction; the new one stands in, or the previous normal
    // would be zero.
    if (dirPrev[0] == 0.0f && dirPrev[1] == 0.0f) {
      dirPrev[0] = dir[0];
      dirPrev[1] = dir[1];
    }
    previousState_.normal[0] = -dirPrev[1];
    previousState_.normal[1] = dirPrev[0];
    currentState_.normal[0] = -dir[1];
    currentState_.normal[1] = dir[0];
    head = w[0];
    if (head.corner != 0) alternate_ ^= 1u;
    // Three queued samples, oldest first, the newest hover sample last.
    while (pendingSamples_.Count() > 3) pendingSamples_.RemoveAt(pendingSamples_.Count() - 1);
    while (pendingSamples_.Count() < 3)
      if (pendingSamples_.Add(StrokeSample{}) != kStatusOk) break;
    // If memory ran out while filling, the count is below three and the shift is skipped, which
    // keeps the indices in range.
    if (pendingSamples_.Count() == 3) {
      pendingSamples_[0] = pendingSamples_[1];
      pendingSamples_[1] = pendingSamples_[2];
      pendingSamples_[2] = sample;
    }
  }
  // A tilted pen turns the spray with its azimuth.
  if ((previousState_.head.pen.tilt + head.pen.tilt) / 2.0f <= 0.98f) {
    // Replaces the normal taken from the movement; the previous normal stays as it was set.
    const double a = (1.75 - static_cast<double>(head.pen.azimuth)) * kPenEventsTwoPi;
    currentState_.normal[0] = static_cast<float>(std::sin(a));
    currentState_.normal[1] = static_cast<float>(std::cos(a));
  }
}

// The refusals come first, so a locked layer or a pen value that is not a number returns before
// any stroke state changes. For a locked layer the status is the UI's answer to the message.
gCStatus CToolBase::PenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (!canvas || !pen) return kStatusBadParameter;
  if (LayerRefuses(target)) return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));
  if (!IsFinitePen(*pen)) return kStatusBadParameter;
  BindCanvas(canvas);
  strokeActive_ = 1;
  engineChangePending_ = 0;
  stencilWalk_ = 0;
  downClock_ = strokeClock_ = StrokeClockNow();

  StrokeSample down;
  down.pen = *pen;
  // Clones do not record, or the script would hold the stroke several times. The press is recorded
  // before the ruler snapping below, so the script keeps the unsnapped point.
  ToolScriptSink* sink = GetToolScriptSink();
  if (canvas->GetCanvasKind() == kCanvasDocument && cloneIndex_ == 0 && sink->IsRecording()) {
    CStrokeRecord record;
    ResetStrokeRecord(&record);
    FillStrokeRecord(&record, down);
    // The script is the recorder's business; the stroke paints whether it was written or not.
    (void)sink->RecordStroke(record);
  }
  // The press goes through the hover path first, so the head and its axes are up to date before
  // the stepping starts.
  const gCStatus hovered = Hover(canvas, pen);
  if (hovered != kStatusOk) return hovered;

  previousState_.grainRange[0] = previousState_.grainRange[1] = -1;
  previousHeadCentre_ = FPoint{-2e9f, 0.0f};
  sampleTimer_.Start();
  if (GetToolContentHooks()->StencilSnappingOn(canvas) != 0 && canvas->GetViewWidget()) {
    PenState snapped = *pen;
    GetToolContentHooks()->SnapToRuler(canvas, &snapped, cloneIndex_);
    // A snapped point that is not a number keeps the pen's own.
    if (IsFinitePen(snapped)) *pen = down.pen = snapped;
  }
  // Snapping must be settled by now, because the stepping and both kept samples start from this
  // point.
  StartStepping(down);
  newestSample_ = previousSample_ = down;

  if (target && target->cells) {
    if (CPaintCellMap* map = target->cells->GetMap()) {
      SelectStrokeBlend(map, strokeBlendMode_);
      CPaintCellMap::StrokeSettings& stroke = map->Stroke();
      stroke.strokeOpacity = strokeOpacity_;
      stroke.curveOn = envelopeOn_;
      stroke.curveStart = envelopeThreshold_;
      stroke.curveRise = envelopeRise_;
      stroke.curveHold = envelopeHold_;
      stroke.curveFall = envelopeFall_;
      stroke.curveFloor = envelopeFloor_;
    }
  }
  canvas->ResetDirtyRows();
  for (float& c : previousState_.corners) c = -10000.0f;
  // The load entries are cleared for the first stroke or a dirty head; otherwise they carry over
  // into the two calls below.
  if (strokeCount_ == 0 || headDirty_ != 0) {
    for (PaintLoadEntry& e : currentState_.load) e = PaintLoadEntry{};
  }
  ApplyModifiers();
  ResetPaintLoad();
  headDirty_ = 0;
  // Both sides start with the same load, so the first step sees no difference between them.
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) previousState_.load[k] = currentState_.load[k];
  return kStatusOk;
}

// Before the first segment the pressure can only rise: presses of 0.2, 0.5 and 0.3 all end up as
// 0.5, in the window, the queue and the caller's pen. Afterwards only the peak is tracked and the
// pen keeps its own pressure.
void CToolBase::RaiseToPeak(PenState* pen) {
  if (pen->pressure > peakPressure_) peakPressure_ = pen->pressure;
  if (segmentCount_ != 0) return;
  // Until the first segment a firmer press lifts everything held so far.
  for (StrokeSample& w : stepWindow_) w.pen.pressure = peakPressure_;
  newestSample_.pen.pressure = peakPressure_;
  pen->pressure = peakPressure_;
  for (int32_t k = 0; k < pendingSamples_.Count(); ++k)
    pendingSamples_[k].pen.pressure = peakPressure_;
}

// Queues one sample and moves the newest and previous samples on. The corner mark goes on the
// queued copy only, not on newestSample_.
void CToolBase::TakeSample(const PenState& pen, int32_t pendingBefore, bool record) {
  StrokeSample sample;
  sample.pen = pen;
  // Without memory the sample is not kept and the stepping goes on with what is pending.
  if (pendingSamples_.Add(sample) != kStatusOk) return;
  strokeClock_ = StrokeClockNow();
  // A turn needs three points, so the test waits until at least two samples were pending. It must
  // run before previousSample_ and newestSample_ are shifted below.
  if (pendingBefore > 1) {
    const float back = Dist2(pen, previousSample_.pen);
    if (back < Dist2(newestSample_.pen, previousSample_.pen) + Dist2(pen, newestSample_.pen) &&
        back > 0.0f)
      pendingSamples_[pendingSamples_.Count() - 1].corner = 1;
  }
  // Without memory a copy misses the sample; the stroke itself goes on.
  if (cloneIndex_ == 0 && GetToolEngineHost()->SymmetryCopyCount() >= 2)
    (void)samplesForCopies_.Add(pen);
  CCanvas* canvas = eventView_.Canvas();
  ToolScriptSink* sink = GetToolScriptSink();
  if (record && canvas && canvas->GetCanvasKind() == kCanvasDocument && cloneIndex_ == 0 &&
      sink->IsRecording())
    (void)sink->RecordStrokeSample(this, pen,  // the recorder's failure is the script's
                                   pendingSamples_[pendingSamples_.Count() - 1].corner);
  // The steps before this sample are written with it; its own are to come.
  stepsSinceSample_ = 0;
  stepsDrained_ = false;
  previousSample_ = newestSample_;
  newestSample_ = sample;
}

void CToolBase::AcceptSample(PenState pen, uint32_t live, float minimumMove) {
  const int32_t pending = pendingSamples_.Count();
  // Points of a stencil walk are taken as they are, past the averaging, the timer, the distance
  // test and the queue limit, so the edge keeps its shape.
  if (stencilWalk_ != 0) {
    TakeSample(pen, pending, true);
    return;
  }
  if (pen.state == 0 || GetToolEngineHost()->SmoothsPenInput() != 0)
    pen = Mean(pen, newestSample_.pen);
  const float d2 = Dist2(pen, newestSample_.pen);
  // Live samples are thinned to one in 18 ms, unless a pen with a nonzero state made a large jump.
  // Samples that are not live pass at any time.
  const bool considered =
      live == 0 || sampleTimer_.ElapsedMilliseconds() >= 18u || (pen.state != 0 && d2 > 25.0f);
  if (!considered) return;
  // Restarted even if the sample then fails the distance or queue test, so the next live one waits
  // its full interval too.
  sampleTimer_.Start();
  const bool still = PaintsWhenStill() != 0 && SuppressStillSteps() == 0;
  if ((d2 > minimumMove || still) && pending < kMaxPending) TakeSample(pen, pending, true);
}

// Feeds the points along the stencil edge through the given handler, except the last one, which is
// left in *pen for the caller to take itself. Without points *pen stays unchanged.
gCStatus CToolBase::WalkStencilEdge(CCanvas* canvas, StrokeTarget* target, PenState* pen,
                                    PointFeed feed, uint32_t flag) {
  // While this is set, PenMove does not snap again; without it each fed point would start a walk
  // of its own.
  stencilWalk_ = 1;
  gCArray<FPoint> points;
  gCStatus status = kStatusOk;
  if (canvas->GetViewWidget())
    status = GetToolContentHooks()->SnapToStencilEdge(canvas, *pen, cloneIndex_, &points);
  else
    status = points.Add(FPoint{pen->x, pen->y});
  const int32_t n = points.Count();
  // Copied before the loop, because feeding a point moves newestSample_ on.
  const PenState from = newestSample_.pen;
  const PenState to = *pen;
  for (int32_t i = 0; status == kStatusOk && i < n; ++i) {
    // The pen's other values move evenly from the newest sample to this one along the walk.
    PenState point;
    PenStateSubtract(point, to, from);
    // With four points the first gets a quarter of the change in pressure and the other values,
    // and the last gets all of it.
    PenStateScale(point, point, static_cast<float>(i + 1));
    PenStateDivide(point, point, static_cast<float>(n));
    PenStateAdd(point, from, point);
    point.x = points[i].x;
    point.y = points[i].y;
    if (!IsFinitePen(point)) continue;
    if (i + 1 < n) {
      status = (this->*feed)(canvas, target, &point, flag);
      // A replayed point stopped by Escape has still been taken; the walk goes on.
      if (status == kStatusCancelled) status = kStatusOk;
    } else {
      *pen = point;
    }
  }
  // A failure ends the loop through its condition, so the flag is cleared on that way out as well.
  stencilWalk_ = 0;
  return status;
}

// Reads the pen directly while PenMove is still stepping, so movement during a long slice is not
// lost. It filters like AcceptSample but without the timer, since the caller spaces the calls.
void CToolBase::PollPen(CCanvas* canvas, float minimumMove) {
  PenState pen;
  ReadCanvasStrokeSample(canvas, this, &pen);
  if (!IsFinitePen(pen)) return;
  if (pen.state == 0 || GetToolEngineHost()->SmoothsPenInput() != 0)
    pen = Mean(pen, newestSample_.pen);
  const float d2 = Dist2(pen, newestSample_.pen);
  const bool still = PaintsWhenStill() != 0 && SuppressStillSteps() == 0;
  const int32_t pending = pendingSamples_.Count();
  if ((d2 > minimumMove || still) && pending < kMaxPending) TakeSample(pen, pending, true);
}

void CToolBase::TickWithPointer(CCanvas* canvas) {
  CAppBase* app = GetApp();
  if (!app) return;
  PenState pointer;
  ReadCanvasPointer(canvas, &pointer);
  // The drawn cursor follows the pen while the backlog is stepped.
  const StrokeSample head = currentState_.head;
  if (std::isfinite(pointer.x) && std::isfinite(pointer.y)) {
    currentState_.head.pen.x = pointer.x;
    currentState_.head.pen.y = pointer.y;
  }
  // A failed tick belongs to whoever ticks; the stroke goes on either way.
  if (GetCanvasPenHost()->GetScriptState() == kScriptPlaying)
    (void)app->PumpMessages();
  else
    (void)app->TickOnce();
  // The pointer position was only for the tick; left in place, the next segment would start from
  // it.
  currentState_.head = head;
}

// Takes one sample, then steps the queue until it runs dry, the time is used up or an abort is
// requested. What is not stepped stays queued for the next move or the end of the stroke.
gCStatus CToolBase::PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t live) {
  if (!canvas || !pen) return kStatusBadParameter;
  // Dropped: one sample that is not a number would make every later step NaN.
  if (!IsFinitePen(*pen)) return kStatusOk;
  BindCanvas(canvas);
  // Put back on the exits below: a stencil walk calls PenMove from within itself, and the inner
  // call must not end the outer one's active state.
  const uint32_t wasActive = strokeActive_;
  strokeActive_ = 1;
  const float zoom = canvas->GetZoom();
  const float minimumMove = 1.0f / zoom;
  RaiseToPeak(pen);
  // Kept before the stencil moves the point, so the cursor is drawn where the pen is and not on
  // the edge.
  const PenState received = *pen;

  if (GetToolContentHooks()->StencilSnappingOn(canvas) != 0 && stencilWalk_ == 0) {
    const gCStatus walked = WalkStencilEdge(canvas, target, pen, &CToolBase::PenMove, live);
    if (walked != kStatusOk) {
      strokeActive_ = wasActive;
      return walked;
    }
  }
  AcceptSample(*pen, live, minimumMove);

  CTimer slice, poll;
  slice.Start();
  poll.Start();
  // Only strokes on a document canvas without an external sample are polled, ticked and held to
  // the time limits; others step until the queue gives no more.
  const bool own = canvas->GetCanvasKind() == kCanvasDocument && externalSample_ == 0;
  bool longSlice = false, abort = false;
  DirtyGather dirty;
  while (!abort && StepStroke(zoom) != 0) {
    // Once more than five samples are waiting, the limit rises from 30 to 60 ms for the rest of
    // this call, and the app is ticked between steps so that it keeps responding.
    if (pendingSamples_.Count() > 5) longSlice = true;
    IRect rect = kNoRect;
    const gCStatus status = StepHead(target, &rect);
    if (status != kStatusOk && status != kStatusHandled) {
      strokeActive_ = wasActive;
      return status;
    }
    dirty.Add(rect);
    // Polling stops while a stencil is walked, because a polled point would land between the
    // points of the edge.
    if (live != 0 && own && stencilWalk_ == 0 && poll.ElapsedMilliseconds() > 25u &&
        CanvasPenIsDown()) {
      poll.Start();
      PollPen(canvas, minimumMove);
      plat::YieldThread();
    }
    if (!longSlice) {
      if (own && slice.ElapsedMilliseconds() > 30u) break;
    } else {
      if (own) TickWithPointer(canvas);
      if (slice.ElapsedMilliseconds() > 60u) break;
    }
    // An abort only leaves the loop; what was painted so far is still refreshed below.
    if (AbortRequested()) abort = true;
  }
  if (live != 0) plat::YieldThread();

  const bool cursor = own && stencilWalk_ == 0 && cloneIndex_ == 0;
  if (!dirty.any) {
    if (cursor) GetToolUiHooks()->UpdateCursor(this, received, 0);
  } else {
    if (cursor) GetToolUiHooks()->UpdateCursor(this, received, 1);
    const gCStatus refreshed = Refresh(&dirty.rect);
    if (refreshed != kStatusOk) {
      strokeActive_ = wasActive;
      return refreshed;
    }
  }
  // Walked stencil points count as moves too. EndStroke lays its extra tail segment only after
  // more than three.
  ++penMoveCount_;
  moveTimer_.Start();
  strokeActive_ = wasActive;
  return kStatusOk;
}

// The pen may be null: EndStroke then ends the stroke at the newest sample. If both calls fail,
// the status from EndStroke is returned.
gCStatus CToolBase::PenUp(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  if (!canvas) return kStatusBadParameter;
  BindCanvas(canvas);
  strokeActive_ = 1;
  const gCStatus ended = EndStroke(canvas, target, pen);
  // Finished even when the end failed: coverage left in transit would be laid by the next
  // stroke's finish in that stroke's colour, blend mode and opacity.
  const gCStatus finished = FinishStroke(canvas, target);
  strokeActive_ = 0;
  // Unbound last, because ending the stroke still steps and refreshes through the bound view.
  BindCanvas(nullptr);
  return ended != kStatusOk ? ended : finished;
}
