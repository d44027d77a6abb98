// The engine's side of its stylus states and its print manager, and their dispatcher rows.
#include "engine/backbone/detail/BackboneStylusPrint.h"

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWinWindow.h"

namespace {

// Gives the stylus states what they need of the engine. The current tool is looked up at each
// call, so a state is captured from, or restored to, whichever tool is current then.
class BackboneStylusEngine final : public StylusStateEngine {
 public:
  explicit BackboneStylusEngine(CDWXBackbone* engine) : engine_(engine) {}

  uint32_t CurrentToolId() override {
    CToolBase* tool = engine_->GetCurrentTool();
    return tool != nullptr ? tool->GetToolId() : 0;
  }
  gCStatus WriteToolSettings(gCStream& out) override {
    CToolBase* tool = engine_->GetCurrentTool();
    // Having no tool is an error here, whereas CurrentToolId reports it as 0.
    return tool != nullptr ? tool->WriteSettings(&out) : kStatusInvalidObject;
  }
  gCStatus ReadToolSettings(gCStream& in) override {
    CToolBase* tool = engine_->GetCurrentTool();
    if (tool == nullptr) return kStatusInvalidObject;
    // The record holds only what differs from the defaults, so the tool starts from them.
    const gCStatus reset = tool->ResetToDefaults();
    // If the reset fails the stream is left unread. Once it succeeds the old settings are gone, so
    // a read that then fails does not bring them back.
    if (reset != kStatusOk) return reset;
    return tool->ReadSettings(&in, 1);
  }
  void GetColourState(ColourState* out) override {
    if (out != nullptr) *out = engine_->GetColourState();
  }
  gCString ToolPresetName(uint32_t toolId) override {
    gCString category, item;
    // The host returns category and item together; only the item is used. A tool without a preset
    // gets an empty name instead of an error.
    if (GetEngineHost()->GetToolPreset(toolId, &category, &item) != kStatusOk) return gCString();
    return item;
  }
  // The engine's own address, so messages sent for a stylus state carry the engine as their
  // sender.
  uint64_t Sender() override { return reinterpret_cast<uint64_t>(engine_); }
  uint32_t SendToEngine(uint32_t id, uint64_t a, uint64_t b) override {
    // Keeps the low 32 bits of the answer: a status arrives whole, but 0x100000005 would arrive as
    // 5.
    return static_cast<uint32_t>(engine_->ForwardToEngine(id, a, b));
  }
  uint32_t SendToUI(uint32_t id, uint64_t a, uint64_t b) override {
    return static_cast<uint32_t>(engine_->ForwardToUI(id, a, b));
  }

 private:
  CDWXBackbone* engine_;
};

// Gives the print manager the display image, the painting's name and resolution, and the
// application around its dialogs.
class BackbonePrintEngine final : public PrintEngine {
 public:
  explicit BackbonePrintEngine(CDWXBackbone* engine) : engine_(engine) {}

  CImage* DisplayImage() override {
    CCanvas* canvas = engine_->GetCanvas();
    // The canvas keeps the image, so the print side must not delete it and must expect null when
    // no canvas is open.
    return canvas != nullptr ? canvas->GetDisplayImage() : nullptr;
  }
  gCStatus RenderDisplay(int32_t layer) override {
    CCanvas* canvas = engine_->GetCanvas();
    // Without a canvas nothing can be drawn, and the caller gets kStatusInvalidObject rather than
    // a stale image.
    return canvas != nullptr ? canvas->RenderAll(layer, 0, 1) : kStatusInvalidObject;
  }
  gCString PaintingName() override { return engine_->GetProjectInfo().name; }
  float PaintingResolution() override { return engine_->GetProjectInfo().resolution; }
  void EnterModal() override {
    // Does nothing without an application object. Each call needs its LeaveModal, since nothing
    // here counts or undoes them.
    if (CAppBase* app = GetApp()) app->EnterModal();
  }
  void LeaveModal() override {
    if (CAppBase* app = GetApp()) app->LeaveModal();
  }
  plat::WindowId MainWindow() override { return MainWindowHandle(); }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    GetEngineHost()->ShowErrorMessage(code, text);
  }

 private:
  CDWXBackbone* engine_;
};

}  // namespace

// The caller owns the result, which borrows the engine and so must be destroyed no later than it.
std::unique_ptr<StylusStateEngine> MakeBackboneStylusEngine(CDWXBackbone* engine) {
  return std::make_unique<BackboneStylusEngine>(engine);
}

std::unique_ptr<PrintEngine> MakeBackbonePrintEngine(CDWXBackbone* engine) {
  return std::make_unique<BackbonePrintEngine>(engine);
}

CDWXBackbone::Row CDWXBackbone::StylusPrintMessage(uint32_t id, uint64_t a, uint64_t b,
                                                   int32_t flag) {
  // Starts as true, so a message goes on along the chain unless the handler clears it.
  bool passOn = true;
  uint32_t answer = 0;
  switch (id) {
    case kMsgPrint:
      // The print row works on the engine's printer through the adapter, while the stylus rows
      // below need only the stylus states.
      answer = HandlePrintMessage(*printEngine_, printer_, id, a, b, flag, &passOn);
      break;
    case kMsgStylusStateArray:
    case kMsgRemoveStylusStates:
    case kMsgCaptureStylusState:
    case kMsgForgetStylusTool:
    case kMsgFindStylusState:
    case kMsgCurrentStylus:
    case kMsgStylusStatesSwitch:
      answer = HandleStylusStateMessage(stylus_, id, a, b, flag, &passOn);
      break;
    default:
      return Row::NotHandled();
  }
  // With passOn set, the answer is merely the fallback for when the chain has none; with it
  // cleared, the answer is final and no one else is asked.
  return passOn ? Row::PassOn(answer) : Row::Answer(answer);
}
