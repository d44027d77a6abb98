#include "script/recording/ScriptCanvasPenHost.h"

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptManagerMessages.h"

namespace {

constexpr uint32_t kPenHostAskCanvas = 0xFF001135;  // b: CCanvas**
constexpr int32_t kPenEventPress = 0;

// The pen as the script reads it; the orientation is taken relative to the turned canvas.
void StoreScriptPen(CScriptManager& manager, const PenState& pen, uint32_t inverted,
                    int32_t eventType) {
  CScriptRuntime& runtime = manager;
  CCanvas* canvas = nullptr;
  (void)runtime.ForwardToEngineNoFlag(kPenHostAskCanvas, scriptmsg::Param(&runtime),
                                      scriptmsg::Param(&canvas));
  ScriptPointerSample& out = manager.pointerSample;
  out.x = pen.x;
  out.y = pen.y;
  out.pressure = pen.pressure;
  out.tilt = pen.tilt;
  out.orientation = pen.azimuth - (canvas != nullptr ? canvas->GetRotation() : 0.0f);
  out.state = pen.state;
  out.twist = pen.twist;
  out.tangentPressure = pen.tangentPressure;
  out.inverted = inverted != 0 ? 1u : 0u;
  out.eventType = eventType;
}

// The wait is over: the state the script had before it goes back (posted when it differs).
void ResumeScript(CScriptManager& manager) {
  const uint32_t saved = manager.GetSavedScriptState();
  manager.SetSavedScriptState(0);
  manager.SetScriptState(saved);
}

class ScriptCanvasPenHost final : public CanvasPenHost {
 public:
  void Attach(CScriptManager* manager) {
    // A test or a caller that put the default back has taken this host out of the chain.
    if (!installed_ || GetCanvasPenHost() == DefaultCanvasPenHost()) {
      previous_ = GetCanvasPenHost();
      SetCanvasPenHost(this);
      installed_ = true;
    }
    manager_ = manager;
  }
  void Detach(CScriptManager* manager) {
    if (manager_ != manager) return;
    manager_ = nullptr;
    // Taken out only from the top: a host installed over this one still passes on to it.
    if (installed_ && GetCanvasPenHost() == this) {
      SetCanvasPenHost(previous_);
      installed_ = false;
    }
  }

  bool SymmetryOn() override { return previous_->SymmetryOn(); }
  void RoutePenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) override {
    previous_->RoutePenDown(canvas, target, pen);
  }
  void RoutePenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen) override {
    previous_->RoutePenMove(canvas, target, pen);
  }
  gCStatus RoutePenUp(CanvasTool* tool, CCanvas* canvas, StrokeTarget* target,
                      PenState* pen) override {
    return previous_->RoutePenUp(tool, canvas, target, pen);
  }
  void RouteHover(CCanvas* canvas, PenState* pen) override { previous_->RouteHover(canvas, pen); }
  void RebuildClones(uint32_t flag) override { previous_->RebuildClones(flag); }
  void ShowStraightLine(const FPoint& start, const FPoint& end, uint32_t final) override {
    previous_->ShowStraightLine(start, end, final);
  }
  gCStatus AnimateTextCaret(CLayerBase* layer) override {
    return previous_->AnimateTextCaret(layer);
  }
  void UpdateSelectionOutline() override { previous_->UpdateSelectionOutline(); }

  // Only the states the canvas acts on: playing, and the two waits for the pen. Recording, a
  // loaded script or a pause leave the canvas and the reference views to the user.
  uint32_t GetScriptState() override {
    if (manager_ == nullptr) return previous_->GetScriptState();
    const uint32_t state = manager_->GetScriptState();
    return state == kScriptPlaying || state == kScriptWaitResumeAtPointer ||
                   state == kScriptWaitPointerSample
               ? state
               : 0;
  }
  void TakePenPress(const FPoint& point, const PenState& pen, uint32_t inverted) override {
    if (manager_ == nullptr) return previous_->TakePenPress(point, pen, inverted);
    if (manager_->GetScriptState() != kScriptWaitResumeAtPointer) return;
    // The next played stroke starts where the user pressed.
    manager_->placePoint = point;
    manager_->placeNextStroke = 1;
    StoreScriptPen(*manager_, pen, inverted, kPenEventPress);
    ResumeScript(*manager_);
  }
  void TakePenSample(const PenState& pen, uint32_t inverted, uint32_t phase) override {
    if (manager_ == nullptr) return previous_->TakePenSample(pen, inverted, phase);
    if (manager_->GetScriptState() != kScriptWaitPointerSample || phase > 2) return;
    StoreScriptPen(*manager_, pen, inverted, static_cast<int32_t>(phase));
    ResumeScript(*manager_);
  }

 private:
  CanvasPenHost* previous_ = DefaultCanvasPenHost();
  CScriptManager* manager_ = nullptr;
  bool installed_ = false;
};

ScriptCanvasPenHost& TheScriptCanvasPenHost() {
  static ScriptCanvasPenHost* host = new ScriptCanvasPenHost;  // never freed: see the header
  return *host;
}

}  // namespace

ScriptPenHostLink::ScriptPenHostLink(CScriptManager& manager) : manager_(manager) {
  TheScriptCanvasPenHost().Attach(&manager_);
}

ScriptPenHostLink::~ScriptPenHostLink() { TheScriptCanvasPenHost().Detach(&manager_); }
