// The command rows of the dispatcher: resizing and turning the painting, and the update
// client's switches and commands.
#include <cmath>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCStringTable.h"

using namespace engine_msg;

namespace {

// The text shown when a resize or turn fails.
constexpr uint32_t kResizeFailedString = 3000000250u;

gCString AppText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  if (text == kMissingStringText) text = gCString();
  return text;
}

}  // namespace

CDWXBackbone::Row CDWXBackbone::CommandMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)a;
  const bool set = flag != 0;
  switch (id) {
    case kResize:
    case kQuarterTurn:
    case kHalfTurn:
      if (canvas_ == nullptr) return Row::NotHandled();
      if (id == kResize && b == 0) return Row::NotHandled();
      return ResizeOrTurn(id, b);
    case kUpdatePolling:
      updatePolling_ = 1;
      return Row::PassOn();
    case kRunUpdateCommands: {
      const gCStatus status = updateClient_->RunUpdateCommands(static_cast<uint32_t>(b));
      if (status != kStatusOk) return Row::Answer(status);
      return Row::PassOn();
    }
    case kUpdatePrompt:
      if (b != 0) {
        auto* value = Param<uint32_t>(b);
        if (set)
          updatePrompt_ = *value;
        else
          *value = updatePrompt_;
      }
      return Row::PassOn();
    case kCancelUpdateCheck:
      if (updateClient_->GetMode() == 1) {
        updateClient_->Stop();
        const gCStatus closed = updateClient_->CloseSession();
        if (closed != kStatusOk) return Row::Answer(closed);
        // Two polls: the first deletes the cancelled session, the second what it queued.
        updateClient_->Poll();
        updateClient_->Poll();
      } else {
        // No check runs, but a session a failure left open ends with the pane all the same.
        (void)updateClient_->CloseSession();
      }
      return Row::PassOn();
    case kUpdateClientStop:
      updateClient_->Stop();
      return Row::PassOn();
    default:
      return Row::NotHandled();
  }
}

CDWXBackbone::Row CDWXBackbone::ResizeOrTurn(uint32_t id, uint64_t b) {
  (void)ForwardToUI(kLayersAboutToChange, 0, 0);       // a notice
  (void)ForwardToUI(kCanvasCommandStarts, Self(), 0);  // a notice
  auto* request = Param<CanvasResizeRequest>(b);
  const uint32_t direction = b == 0 ? 1 : 0;
  // A canvas that fails before it writes its record has nothing of this command to take back.
  const UndoJournalMark mark = journal_->GetMark();
  gCStatus status = kStatusOk;
  if (id == kResize)
    status = canvas_->ResizePainting(request, 1);
  else if (id == kQuarterTurn)
    status = canvas_->RotatePainting90(direction, 1);
  else
    status = canvas_->RotatePainting180(1);
  // Whatever the command already changed is taken back, and the interface is told the size the
  // painting still has.
  auto failed = [this, &mark](gCStatus code) {
    GetEngineHost()->ShowErrorMessage(code, AppText(kResizeFailedString));
    journal_->UndoFailedCommand(mark);
    (void)ForwardToUI(kNewPainting, Self(), reinterpret_cast<uint64_t>(&project_));
    (void)ForwardToUI(kViewChange, Self(), 1);
    return Row::Answer(code);
  };
  if (status != kStatusOk) return failed(status);
  if (id == kResize) {
    project_.width = static_cast<uint32_t>(canvas_->GetWidth());
    project_.height = static_cast<uint32_t>(canvas_->GetHeight());
    if (std::isnan(request->resolution)) request->resolution = project_.resolution;
    request->resolution = request->resolution < 10.0f
                              ? 10.0f
                              : (request->resolution > 6000.0f ? 6000.0f : request->resolution);
    if (request->resolution != project_.resolution) {
      float resolution = request->resolution;
      (void)ForwardToEngine(kResolution, Self(), reinterpret_cast<uint64_t>(&resolution));
      project_.resolution = request->resolution;
    }
    if (request->unit != project_.units) {
      uint32_t units = request->unit;
      (void)ForwardToEngine(kUnits, Self(), reinterpret_cast<uint64_t>(&units));
      project_.units = request->unit;
    }
  } else if (id == kQuarterTurn) {
    const uint32_t width = project_.width;
    project_.width = project_.height;
    project_.height = width;
  }
  if (id != kHalfTurn) {
    status = journal_->Reset(static_cast<int32_t>(project_.width),
                             static_cast<int32_t>(project_.height));
    if (status != kStatusOk) return failed(status);
  }
  (void)ForwardToUI(kNewPainting, Self(), reinterpret_cast<uint64_t>(&project_));  // notices
  (void)ForwardToUI(kStencilsChanged, 0, 0);
  MarkModified();
  if (script_->GetState() == 1) {
    if (id == kResize)
      script_->RecordPaintingResize(*request);
    else if (id == kQuarterTurn)
      script_->RecordPaintingRotate90(direction);
    else
      script_->RecordPaintingRotate180();
  }
  return Row::PassOn();
}
