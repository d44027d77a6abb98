#include "engine/backbone/core/EngineMessages.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/shell/CTimer.h"
#include "platform/Clock.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptManagerMessages.h"

namespace {

constexpr int32_t kStrokeEventBlock = 8;

}  // namespace

gCStatus CScriptManager::Tick() {
  // The interface runs from inside a step: the tick it runs plays nothing of the script.
  if (IsBusy()) return kStatusOk;
  if (state_ != kScriptPlaying && state_ != kScriptPlaybackPaused) StopAnnotationAudio();
  if (state_ != kScriptPlaying) return kStatusOk;
  const uint32_t elapsed = GetMilliseconds() - stepStampMilliseconds;
  if (context.frame.current.blockId == kStrokeEventBlock && elapsed < pendingWait) {
    // A tool that paints while the pen stands still is fed the same point for the length of
    // the recorded pause, whether or not waits are honoured.
    CToolBase* tool = nullptr;
    (void)CScriptRuntime::ForwardToEngineNoFlag(engine_msg::kCurrentTool, 0,
                                                scriptmsg::Param(&tool));
    // A recording that wrote every sample the tool took wrote the resting pen's too.
    if (tool && tool->PaintsWhenStill() != 0 && tool->SuppressStillSteps() == 0 &&
        !StrokeSamplesAllRecorded()) {
      // The pause follows the held line's sample: the tool took it, then stood still on it.
      const gCStatus held = PlayHeldStrokePoint();
      if (held != kStatusOk && held != kStatusHandled) return held;
      return PlayStrokeSample(kStrokeSampleRepeat);
    }
  }
  if (honourWaits && elapsed < pendingWait) return kStatusOk;
  stepStampSeconds = plat::CalendarSeconds();
  stepStampMilliseconds = GetMilliseconds();
  stepStampMicroseconds = GetMicroseconds();
  const gCStatus step = PlayStep();
  if (step == kStatusOk || step == kStatusHandled) return kStatusOk;
  if (state_ == kScriptPlaying) SetScriptState(kScriptPlaybackPaused);
  return step == kStatusCancelled ? kStatusOk : step;
}
