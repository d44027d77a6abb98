/*
 * Carries a tool's stroke state out to two kinds of holder and back. A CStrokeRecord is blanked,
 * then filled from the tool together with the pen-down sample; two separate methods put it back,
 * one for the start values and one for the heads, samples and step window. A ToolStrokeState holds
 * a smaller set of distances, flags and counters, and these are brought into range on their way
 * back. The time of the last step travels as an elapsed time, because the clock will read
 * differently when the stroke is replayed.
 */
#include <cmath>

#include "engine/tools/base/CStrokeRecord.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/StrokeClock.h"
#include "framework/shell/PenState.h"

namespace {
// A head state as a fresh record holds it: the default head sample and all else zero, the
// grain range as it was.
void ClearHeadState(StrokeState* state) {
  // The whole-struct assignment below would wipe the grain range, so it is held aside and put
  // back.
  const int32_t grain[2] = {state->grainRange[0], state->grainRange[1]};
  *state = StrokeState{};
  for (float& c : state->corners) c = 0.0f;
  state->grainRange[0] = grain[0];
  state->grainRange[1] = grain[1];
}
}  // namespace

void CToolBase::ResetStrokeRecord(CStrokeRecord* record) {
  if (!record) return;
  record->down = StrokeSample{};
  record->down.pen.x = -1e20f;
  record->down.pen.y = -1e20f;
  record->inverted = 0;
  (void)record->stepWindow.RemoveAll();  // always kStatusOk
  record->newest = StrokeSample{};
  record->previous = StrokeSample{};
  ClearHeadState(&record->previousState);
  ClearHeadState(&record->currentState);
  record->tool = nullptr;
  record->random[0] = record->random[1] = 0xFFFFFFFFu;
  record->flag = 1;
  record->start = StrokeStartState{};
}

void CToolBase::FillStrokeRecord(CStrokeRecord* record, const StrokeSample& down) const {
  if (!record) return;
  record->down = down;
  // The down sample is stored without its corner mark, whatever the caller passed in.
  record->down.corner = 0;
  record->inverted = PenValues().eraserEnd != 0 ? 1u : 0u;
  (void)record->stepWindow.RemoveAll();  // always kStatusOk
  for (const StrokeSample& w : stepWindow_) {
    // A window that cannot be kept whole is not kept at all: a replay needs all three.
    if (record->stepWindow.Add(w) != kStatusOk) {
      (void)record->stepWindow.RemoveAll();
      break;
    }
  }
  record->newest = newestSample_;
  record->previous = previousSample_;
  CopyStrokeState(&record->previousState, previousState_);
  CopyStrokeState(&record->currentState, currentState_);
  record->tool = const_cast<CToolBase*>(this);
  // Stored b first, then a; whatever reads the record must use the same order.
  record->random[0] = random_.b;
  record->random[1] = random_.a;
  record->start.alternate = alternate_;
  record->start.hoverPrimed = hoverPrimed_;
  record->start.travel = travelDistance_;
  // Unsigned subtraction stays right when the clock wraps: a clock of 5 and a stamp of 0xFFFFFFFB
  // give 10.
  const uint32_t since = strokeClock_ - stepStamp_;
  record->start.sinceStep = since < kMostTimeSinceStep ? since : kMostTimeSinceStep;
}

// Fields still at kStrokeStartUnset leave the tool's value alone, so a record that was only reset
// changes nothing here.
void CToolBase::RestoreStrokeStart(const StrokeStartState& start) {
  if (start.alternate != kStrokeStartUnset) alternate_ = start.alternate != 0 ? 1u : 0u;
  if (start.hoverPrimed != kStrokeStartUnset) hoverPrimed_ = start.hoverPrimed != 0 ? 1u : 0u;
  if (start.travel != kStrokeStartUnset) travelDistance_ = start.travel;
  if (start.sinceStep != kStrokeStartUnset) {
    const uint32_t since =
        start.sinceStep < kMostTimeSinceStep ? start.sinceStep : kMostTimeSinceStep;
    // Dated back from the present clock, so the next step measures the same elapsed time as the
    // recorded stroke did.
    stepStamp_ = StrokeClockNow() - since;
  }
}

// Copies just the head, corners, direction and normal of each state; the rest, such as the grain
// range, stays the tool's own.
void CToolBase::RestoreStrokeHeads(const CStrokeRecord& record) {
  const auto restoreHead = [](StrokeState* to, const StrokeState& from) {
    to->head = from.head;
    for (int i = 0; i < 4; ++i) to->corners[i] = from.corners[i];
    for (int i = 0; i < 2; ++i) {
      to->direction[i] = from.direction[i];
      to->normal[i] = from.normal[i];
    }
  };
  restoreHead(&previousState_, record.previousState);
  restoreHead(&currentState_, record.currentState);
  newestSample_ = record.newest;
  previousSample_ = record.previous;
  // Cleared first, so that a record with fewer than three samples leaves no old ones behind.
  for (StrokeSample& w : stepWindow_) w = StrokeSample{};
  const int32_t kept = record.stepWindow.Count() < 3 ? record.stepWindow.Count() : 3;
  for (int32_t i = 0; i < kept; ++i) stepWindow_[i] = record.stepWindow[i];
}

void CToolBase::SaveStrokeState(ToolStrokeState* state) {
  if (!state) return;
  state->lastSample = newestSample_.pen;
  state->lastButtons = newestSample_.corner;
  // A float holds whole numbers exactly only up to 16777216; longer distances come back rounded.
  state->travelled = static_cast<float>(travelDistance_);
  state->smoothingPrimed = hoverPrimed_;
  state->modes[0] = alternate_;
  state->modes[1] = stencilWalk_;
  state->stepPosition = stepPosition_;
  state->stepDistance = stepDistance_;
  state->strokeLength = strokeLength_;
  state->strokeCounters[0] = strokeCount_;
  state->strokeCounters[1] = static_cast<int32_t>(segmentCount_);
}

void CToolBase::RestoreStrokeState(const ToolStrokeState& state) {
  newestSample_.pen = state.lastSample;
  newestSample_.corner = state.lastButtons;
  // A distance that is not a count (negative, NaN) starts the texture again from 0.
  const float travelled = state.travelled;
  // The range test comes before the cast because converting a float outside uint32_t's range is
  // undefined. NaN fails both comparisons and also gives 0.
  travelDistance_ =
      travelled >= 0.0f && travelled < 4294967296.0f ? static_cast<uint32_t>(travelled) : 0u;
  hoverPrimed_ = state.smoothingPrimed != 0 ? 1u : 0u;
  alternate_ = state.modes[0] != 0 ? 1u : 0u;
  stencilWalk_ = state.modes[1] != 0 ? 1u : 0u;
  stepPosition_ = std::isfinite(state.stepPosition) ? state.stepPosition : 0.0f;
  stepDistance_ = std::isfinite(state.stepDistance) ? state.stepDistance : 0.0f;
  strokeLength_ = std::isfinite(state.strokeLength) ? state.strokeLength : 0.0f;
  strokeCount_ = state.strokeCounters[0] < 0 ? 0 : state.strokeCounters[0];
  segmentCount_ = static_cast<uint32_t>(state.strokeCounters[1] < 0 ? 0 : state.strokeCounters[1]);
}

// Leaves the head states, the step window and the step stamp untouched; RestoreStrokeHeads and
// RestoreStrokeStart set those.
void CToolBase::ResetStrokeState() {
  newestSample_ = StrokeSample{};
  previousSample_ = StrokeSample{};
  travelDistance_ = 0;
  hoverPrimed_ = 0;
  alternate_ = 0;
  stencilWalk_ = 0;
  stepPosition_ = 0.0f;
  stepDistance_ = 0.0f;
  strokeLength_ = 0.0f;
  strokeCount_ = 0;
  segmentCount_ = 0;
  penMoveCount_ = 0;
}
