// The tool rows of the dispatcher and tool selection.
#include <cmath>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CWidget.h"

using namespace engine_msg;

namespace {

// The weight property: whether the current tool offers a weight.
constexpr uint32_t kWeightProperty = 3000000100u;
// The move, rotate and zoom tools' mode, set as a property.
constexpr uint32_t kViewToolModeProperty = 150152u;

// The sample a tool starts from when no tool was current.
constexpr PenState kNoToolSample{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0.0f, 1.0f};

}  // namespace

void CDWXBackbone::ResetCloneSource(CToolBase* tool) {
  if (auto* clone = dynamic_cast<CCloneBrush*>(tool)) clone->ClearSource();
}

void CDWXBackbone::SendColourToTool() {
  if (currentTool_ == nullptr) return;
  // The tool's answer only says whether it rebuilt its head.
  (void)currentTool_->HandleMessage(kColourToTool, Self(), PackColour(colours_.first), 1);
}

CDWXBackbone::Row CDWXBackbone::ToolMessage(uint32_t id, uint64_t a, uint64_t& b, int32_t flag) {
  const bool set = flag != 0;
  CToolBase* tool = currentTool_;
  switch (id) {
    case kAutoClean:
      if (tool != nullptr && b != 0) {
        if (set)
          tool->SetAutoClean(*Param<uint32_t>(b));
        else
          *Param<uint32_t>(b) = tool->GetAutoClean();
      }
      return Row::PassOn();
    case kColourToTool:
      SendColourToTool();
      return Row::PassOn();
    case kMsgRealBlending:
      // The switch is the engine's whether or not a tool is current (a painting opened at
      // start-up sets it before any is chosen); every tool mixes by it, so the tool chosen later
      // paints with it. The current tool still hears the message in the chain.
      (void)HandlePaintMixMessage(id, Param<uint32_t>(b), flag);  // false only for a null b
      return Row::PassOn();
    case kPressureResponse:
      if (b != 0) {
        float* value = Param<float>(b);
        if (!set)
          *value = PenValues().curveBias;
        else if (!std::isnan(*value))  // no number keeps the setting
          SetCurveBias(*value < 0.0f ? 0.0f : (*value > 1.0f ? 1.0f : *value));
      }
      return Row::PassOn();
    case kToolWeight:
      if (tool != nullptr && b != 0) {
        if (set)
          tool->SetWeight(*Param<float>(b));  // the tool refuses what is no number
        else
          *Param<float>(b) = tool->GetWeight();
      }
      return Row::PassOn();
    case kToolProperty:
      // The canvas asks a property of the current tool by its text id; the tool's own
      // message of this id (its size as a float) is a set, and goes to the tool in the chain.
      if (set || b == 0) return Row::NotHandled();
      if (tool != nullptr) {
        auto* record = Param<ToolPropertyRecord>(b);
        record->value = tool->GetProperty(record->id);
      }
      return Row::Answer(0);
    case kSelectTool:
      return SelectTool(a, b);
    case kNoTool:
      currentTool_ = nullptr;
      return Row::PassOn();
    case kCurrentToolId:
      if (!set && b != 0) *Param<uint32_t>(b) = tool != nullptr ? tool->GetToolId() : 0;
      return Row::PassOn();
    case kToolList:
      if (set) return Row::Answer(0);
      if (b != 0) *Param<gCArray<CToolBase*>*>(b) = &tools_;
      return Row::PassOn();
    case kToolNotice:
      if (tool != nullptr) (void)tool->HandleMessage(kToolNotice, Self(), 0, 1);  // a notice
      return Row::PassOn();
    case kSupportsAutoClean:
      if (set) return Row::Answer(0);
      if (tool != nullptr && b != 0) *Param<uint32_t>(b) = tool->SupportsAutoClean();
      return Row::PassOn();
    case kTabletPointer:
      if (b != 0) {
        if (set)
          PenValues().cursorPosition = *Param<uint32_t>(b);
        else
          *Param<uint32_t>(b) = PenValues().cursorPosition;
      }
      return Row::PassOn();
    case kCurrentTool:
      if (!set && b != 0) *Param<CToolBase*>(b) = tool;
      return Row::PassOn();
    case kToolHasWeight:
      if (set) return Row::Answer(0);
      if (b != 0)
        *Param<uint32_t>(b) = tool != nullptr && tool->HasProperty(kWeightProperty) != 0 ? 1 : 0;
      return Row::PassOn();
    case kFindTool: {
      auto* request = Param<FindToolRequest>(b);
      if (set || request == nullptr || request->toolId == -1) return Row::Answer(0);
      request->tool = FindTool(request->toolId, request->create);
      return Row::PassOn();
    }
    case kMoveToolMode: {
      CToolBase* move = FindTool(kToolMove, 0);
      if (move == nullptr) return Row::Answer(kStatusBadParameter);
      if (b != 0) {
        auto* mode = Param<int32_t>(b);
        if (set)
          (void)move->SetProperty(kViewToolModeProperty,
                                  static_cast<float>(*mode));  // held by the tool
        else
          *mode = static_cast<int32_t>(move->GetMode());
      }
      return Row::PassOn();
    }
    default:
      return Row::NotHandled();
  }
}

CDWXBackbone::Row CDWXBackbone::SelectTool(uint64_t a, uint64_t& b) {
  CToolBase* previous = currentTool_;
  ToolStrokeState kept;
  if (previous != nullptr) {
    previous->SaveStrokeState(&kept);
  } else {
    kept.lastSample = kNoToolSample;
  }
  // The id travels in b; a sender that put it in a (with b 0) is taken at its word.
  auto id = static_cast<int32_t>(b != 0 ? b : a);
  if (id == kToolChalkEntry) id = kToolCrayon;
  CToolBase* next = FindTool(id, 0);
  if (next == nullptr) next = FindTool(kToolOilPaint, 0);
  if (next == nullptr) {
    currentTool_ = nullptr;
    // Nothing became current: the old tool's answer changes nothing more.
    if (previous != nullptr) (void)previous->Deactivate();
    return Row::Answer(0);
  }
  currentTool_ = next;
  if (previous != nullptr && previous->GetToolId() != next->GetToolId()) {
    const gCStatus status = previous->Deactivate();
    if (status != kStatusOk) return Row::Answer(status);
  }
  ToolStrokeState state;
  next->SaveStrokeState(&state);
  state.lastSample = kept.lastSample;
  state.lastButtons = 0;
  next->RestoreStrokeState(state);
  // The members and the interface hear of the tool that became current.
  b = next->GetToolId();
  if (next->GetToolId() == kToolStickerGun) {
    if (stickers_) stickers_->RefreshSheetList(next);
    return Row::PassOn();
  }
  if (previous != nullptr && previous->GetToolId() == kToolSelection &&
      next->GetToolId() != kToolSelection && GetCanvasContentHost()->IsSelectionOutlineAnimated()) {
    if (canvas_ != nullptr && canvas_->GetViewWidget() != nullptr)
      canvas_->GetViewWidget()->InvalidateContent(0);
    (void)ForwardToUI(kLayersAboutToChange, 0, 0);  // a notice
  }
  return Row::PassOn();
}
