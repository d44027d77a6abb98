/*
 * Turns pen and mouse events on the view widget into strokes, straight lines, size drags, colour
 * picks and view drags. A press enters through PenHandler, whose tests run in a fixed order to
 * settle what it means; the strokes, lines, size drags and colour picks then stay in a loop of
 * their own until the release. Those loops tick the app between samples, so other callbacks can
 * run inside a stroke: gPenBusy turns nested presses away, and strokeActive_ holds back hover and
 * outline updates. Samples are read in root coordinates and converted to canvas units before a
 * tool gets them. Painting happens inside an undo tile record, which must be opened before the
 * tool's pen down and flushed after its pen up.
 */
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/cells/PaintCellNav.h"
#include "engine/cells/PenStateMath.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasStrokeInput.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/detail/CanvasPointer.h"
#include "engine/layers/detail/MousePressure.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CWidget.h"
#include "platform/Backend.h"
#include "platform/Input.h"

namespace {

// A press that arrives while the handler runs (the loops below pump messages) is ignored.
uint32_t gPenBusy = 0;
// The tablet's press-and-hold gesture is switched off while this is above 0. This platform has
// no such gesture, so the count only keeps the strokes balanced.
int32_t gPressAndHoldSuppression = 0;

// Clears the flag on every return from PenHandler. It stores 1 and 0 and does not count, so a
// nested scope would unlock the outer press when it ended; it may only be created after gPenBusy
// has been tested.
class BusyScope {
 public:
  BusyScope() { gPenBusy = 1; }
  ~BusyScope() { gPenBusy = 0; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// Counts where BusyScope sets a flag, so overlapping scopes would each undo just their own share.
// The strokes create it after the undo record is open, so the earlier failure returns never touch
// the count.
class PressAndHoldSuppressor {
 public:
  PressAndHoldSuppressor() { ++gPressAndHoldSuppression; }
  ~PressAndHoldSuppressor() { --gPressAndHoldSuppression; }
  PressAndHoldSuppressor(const PressAndHoldSuppressor&) = delete;
  PressAndHoldSuppressor& operator=(const PressAndHoldSuppressor&) = delete;
};

// From the press on the pointer belongs to the canvas: captured, the canvas no longer idle.
// Every way out gives it back and drops what the tablet still holds of the stroke.
class PointerHold {
 public:
  explicit PointerHold(CCanvas* canvas) : canvas_(canvas) {
    plat::Backend* backend = plat::ActiveBackend();
    const plat::WindowId main = MainWindowHandle();
    captured_ = backend != nullptr && main != 0 && backend->CapturePointer(main);
    canvas_->SetPointerIdle(0);
  }
  ~PointerHold() {
    // captured_ can only be true if a backend was active in the constructor, which is why the
    // pointer is used here without a test.
    if (captured_) plat::ActiveBackend()->ReleasePointer();
    canvas_->SetPointerIdle(1);
    if (CAppBase* app = GetApp())
      if (CTabletManager* tablet = app->GetTabletManager()) tablet->FlushInput();
  }
  PointerHold(const PointerHold&) = delete;
  PointerHold& operator=(const PointerHold&) = delete;

 private:
  CCanvas* canvas_;
  bool captured_ = false;
};

// The eraser stands in for the current tool while the stylus is turned over; the clones follow
// it and go back to the current tool afterwards.
class EraserStandIn {
 public:
  explicit EraserStandIn(bool active) : active_(active) {
    if (active_) GetCanvasPenHost()->RebuildClones(1);
  }
  // Runs when PenHandler returns, so the clones are rebuilt for the current tool only after the
  // stroke's pen up has been routed.
  ~EraserStandIn() {
    if (active_) GetCanvasPenHost()->RebuildClones(0);
  }
  EraserStandIn(const EraserStandIn&) = delete;
  EraserStandIn& operator=(const EraserStandIn&) = delete;

 private:
  bool active_;
};

// The selection painted with the stylus turned over edits in its own state until the press ends.
class SelectionEditScope {
 public:
  // A null tool makes the scope inert: neither the begin nor the finish call is made.
  explicit SelectionEditScope(CanvasTool* tool) : tool_(tool) {
    if (tool_ != nullptr) GetCanvasContentHost()->BeginSelectionEdit(tool_);
  }
  ~SelectionEditScope() {
    if (tool_ != nullptr) GetCanvasContentHost()->FinishSelectionEdit(tool_);
  }
  SelectionEditScope(const SelectionEditScope&) = delete;
  SelectionEditScope& operator=(const SelectionEditScope&) = delete;

 private:
  CanvasTool* tool_;
};

// The keys held with the press. The handler may take the press well after it was made, when
// keys pressed or let go since have already been reported; those must not change its meaning.
struct PressKeys {
  bool space = false, alt = false, control = false, shift = false;
};

// The values are listed in the member order of PressKeys, all of them bool, so reordering the
// members would swap keys without a compile error. With no app every key counts as up and the
// press is a plain one.
PressKeys KeysAtPress(CAppBase* app) {
  if (app == nullptr) return {};
  return {app->IsKeyDownAtMessage(plat::vk::Space) != 0, app->IsAltDownAtMessage() != 0,
          app->IsControlDownAtMessage() != 0, app->IsShiftDownAtMessage() != 0};
}

// Either lock is enough to refuse paint. The position lock is left out, since it matters only to
// the move tool, which tests it separately in PenHandler.
bool PaintLocked(const CLayerBase* layer) {
  return layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0;
}

// Root coordinates to canvas units, on the drawing grid when it snaps.
void ToCanvas(const CCanvas* canvas, PenState* pen) {
  FPoint p{pen->x, pen->y};
  canvas->ViewToCanvasPoint(&p);
  SnapPointToGrid(canvas->GetGridSettings(), &p);
  pen->x = p.x;
  pen->y = p.y;
}

// The tests run in order, so a tool that places stickers gives 27 whatever the layer, while 28
// needs both the eraser and a sticker layer. Anything else falls through to 0.
uint32_t UndoTypeFor(CanvasTool* tool, const CLayerBase* layer) {
  const uint32_t toolId = tool->GetToolId();
  if (toolId == kToolSelection) return 25;
  if (PlacesStickers(tool)) return 27;
  if (toolId == kToolEraser && layer->GetType() == kLayerSticker) return 28;
  return 0;
}

// The end moved onto the nearest 15-degree ray about the start, at the same distance.
void SnapToRay(const PenState& start, PenState* end) {
  const double dx = end->x - start.x;
  const double dy = end->y - start.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // A zero length has no direction to round. Written as a negated comparison, the test also turns
  // away NaN.
  if (!(length > 0.0)) return;
  const double step = 2.0 * 3.14159265358979323846 / 24.0;
  const double angle = std::round(std::atan2(dy, dx) / step) * step;
  end->x = static_cast<float>(start.x + length * std::cos(angle));
  end->y = static_cast<float>(start.y + length * std::sin(angle));
}

// Asked before each step while a straight line is laid down, so holding Escape cuts the remaining
// moves short.
bool EscapeHeld() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsKeyDown(plat::vk::Escape) != 0;
}

// The sampler tool's switches: the current layer alone, and the colour as lit (off while the
// renderer's lighting is off).
void SamplerSwitches(uint32_t* currentLayerOnly, uint32_t* withLighting) {
  CanvasTool* const* tools = nullptr;
  int32_t count = 0;
  GetLayerEngineHost()->GetToolList(&tools, &count);
  CanvasTool* sampler = FindToolById(tools, count, kToolSampler);
  *currentLayerOnly = sampler != nullptr && sampler->GetProperty(kSamplerLayerOnly) != 0.0f;
  *withLighting = sampler != nullptr && sampler->GetProperty(kSamplerWithLighting) != 0.0f &&
                  GetCanvasColourSampler()->LightingOn();
}

// The screen's colour at a root point; false where the screen cannot be read.
bool ScreenColourAt(IPoint root, uint32_t* argb) {
  IPoint origin;
  if (CWindowBase* main = GetMainWindow()) main->ClientToScreen(origin);
  plat::Backend* backend = plat::ActiveBackend();
  return backend != nullptr && backend->ScreenPixel(root.x + origin.x, root.y + origin.y, *argb);
}

// The alpha byte is dropped and each channel scaled to 0..1, so 0xFFFF8000 becomes about (1.0,
// 0.502, 0.0). The array lives in this stack frame, so its address is valid only during the call.
void SendColour(gCCmdTarget* from, uint32_t argb) {
  float rgb[3] = {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                  static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(argb & 0xFF) / 255.0f};
  (void)from->ForwardToEngine(kMsgSetCurrentColour, 0, reinterpret_cast<uint64_t>(rgb));
}

// Whether a root point lies over the view widget.
bool OverView(CWidget* view, IPoint root) {
  if (view == nullptr) return false;
  view->RootToLocal(root);
  return root.x >= 0 && root.y >= 0 && root.x < view->GetWidth() && root.y < view->GetHeight();
}

}  // namespace

// Fills pen in root coordinates. A tablet sample wins when PollPointerInput returns 0; otherwise
// position and pressure are built from the mouse. In both cases the canvas rotation is taken off
// the azimuth, so that it is relative to the canvas. The caller still has to convert x and y.
void ReadRootPointer(CCanvas* canvas, CanvasTool* tool, SampleStage stage, bool stroke,
                     PenState* pen) {
  *pen = PenState{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0.0f, 1.0f};
  CAppBase* app = GetApp();
  CTabletManager* tablet = app != nullptr ? app->GetTabletManager() : nullptr;
  const bool penSample = tablet != nullptr && tablet->PollPointerInput(*pen) == 0;
  pen->azimuth -= canvas->GetRotation();
  if (penSample) {
    // The pencil ends with the pressure kept from the sample before, not with the one read once
    // the pen has left; other tools keep the reading of the tablet.
    if (stage == SampleStage::kLast && tool != nullptr && tool->GetToolId() == kToolPencil)
      pen->pressure = canvas->GetLastPressure();
    return;
  }
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  // A stroke's first sample is where the button went down and its last where it went up, not
  // where the pointer is by now: on a busy machine the press is handled after the pointer has
  // moved on, and a move made right after the release would otherwise join the stroke.
  const bool known =
      backend != nullptr &&
      ((stroke && stage == SampleStage::kFirst && backend->PrimaryPressPosition(x, y)) ||
       (stroke && stage == SampleStage::kLast && backend->PrimaryReleasePosition(x, y)) ||
       backend->GetPointerPosition(x, y));
  // A failed read counts as screen position (0, 0), so the root position below becomes minus the
  // window's origin.
  if (!known) x = y = 0;
  IPoint origin;
  if (CWindowBase* main = GetMainWindow()) main->ClientToScreen(origin);
  pen->x = static_cast<float>(x - origin.x);
  pen->y = static_cast<float>(y - origin.y);
  pen->state = 0;
  // Hovering and colour picking stop here, so they neither use nor advance the simulated pressure.
  if (!stroke || tool == nullptr) return;
  if (stage == SampleStage::kLast)
    pen->pressure = canvas->GetLastPressure();
  else
    pen->pressure = SimulatedMousePressure(tool->GetToolId(), stage == SampleStage::kFirst);
}

// A tablet manager, when there is one, answers alone, and the mouse button is not consulted. The
// size and sampler drags ask for the button directly instead.
bool CanvasPenIsDown() {
  CAppBase* app = GetApp();
  if (app == nullptr) return false;
  if (CTabletManager* tablet = app->GetTabletManager()) return tablet->IsPenDown() != 0;
  return app->IsPrimaryButtonDown() != 0;
}

// Called once in each pass of the press loops. The tick can run widget callbacks before it
// returns, so a loop must not assume that canvas or app state is unchanged afterwards.
void KeepAppAliveBetweenSamples() {
  CAppBase* app = GetApp();
  if (app == nullptr) return;
  app->FlushMouseMessages();
  (void)app->TickOnce();  // a failed tick belongs to whoever ticks; the loop goes on
  if (CTabletManager* tablet = app->GetTabletManager()) tablet->Update();
}

// The UI is told before the conversion, so its notice carries root coordinates while the tool gets
// canvas units from the same pen. Storing the pressure last lets a later kLast sample reuse it.
void ReadCanvasStrokeSample(CCanvas* canvas, CanvasTool* tool, PenState* pen) {
  ReadRootPointer(canvas, tool, SampleStage::kDuring, true, pen);
  (void)canvas->ForwardToUI(kMsgStrokeSample, 0, reinterpret_cast<uint64_t>(pen));  // a notice
  ToCanvas(canvas, pen);
  canvas->SetLastPressure(pen->pressure);
}

// Passes no tool and no stroke, so it leaves the stored pressure alone and sends no notice.
void ReadCanvasPointer(CCanvas* canvas, PenState* pen) {
  ReadRootPointer(canvas, nullptr, SampleStage::kDuring, false, pen);
  ToCanvas(canvas, pen);
}

// Gives from + (to - from) * i / n. Between x = 10 and x = 30, step 5 of 20 lies at x = 15. n must
// not be 0.
PenState StraightLineSample(const PenState& from, const PenState& to, float i, float n) {
  PenState step;
  PenStateSubtract(step, to, from);
  PenStateScale(step, step, i);
  PenStateDivide(step, step, n);
  PenState out;
  PenStateAdd(out, from, step);
  return out;
}

uint32_t CanvasPressAndHoldSuppression() {
  return gPressAndHoldSuppression > 0 ? static_cast<uint32_t>(gPressAndHoldSuppression) : 0;
}

// The static handlers cast the context back to CCanvas without a check, so it must be this very
// pointer, and the canvas must stay alive for as long as the view can call them.
void CCanvas::RegisterPenCallbacks(CWidget* view) {
  view->SetLeftDownCallback(&CCanvas::OnViewLeftDown, this);
  view->SetLeftUpCallback(&CCanvas::OnViewLeftUp, this);
  view->SetMouseMoveCallback(&CCanvas::OnViewMouseMove, this);
  view->SetHeartbeatCallback(&CCanvas::OnViewHeartbeat, this);
  RegisterNavigationCallbacks(view);
}

gCStatus CCanvas::OnViewLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                 IPoint point) {
  return static_cast<CCanvas*>(context)->PenHandler(widget, handledBy, point);
}

gCStatus CCanvas::PenHandler(CWidget* widget, CWidget*& handledBy, IPoint point) {
  if (CAppBase* app = GetApp()) {
    // A press that the time stamps tie to a push button is claimed as handled and dropped, so the
    // click does not also start a stroke.
    if (PressFollowsPushButton(GetMilliseconds(), app->GetPushButtonTimeStamp())) {
      handledBy = widget;
      return kStatusOk;
    }
  }
  // Has to stand before BusyScope is created; otherwise the nested press would clear the outer
  // one's flag on its way out.
  if (gPenBusy != 0) return kStatusOk;
  BusyScope busy;
  const PressKeys keys = KeysAtPress(GetApp());
  lastPressure_ = 0.75f;
  // While the backdrop's toggled mode is on, a press only ends it.
  if (SwitchOffBackdropToggledMode()) {
    handledBy = widget;
    return kStatusOk;
  }

  CanvasPenHost* host = GetCanvasPenHost();
  const uint32_t script = host->GetScriptState();
  // In states 7 and 8 the press goes to the pen host and no stroke starts. State 8 follows the
  // whole drag: the last argument of TakePenSample is 0 here, 1 from OnViewMouseMove and 2 from
  // OnViewLeftUp.
  if (script == 7 || script == 8) {
    PenState pen;
    ReadRootPointer(this, nullptr, SampleStage::kFirst, false, &pen);
    FPoint p{pen.x, pen.y};
    ViewToCanvas(&p);
    pen.x = p.x;
    pen.y = p.y;
    const uint32_t inverted = PenValues().eraserEnd;
    if (script == 7)
      host->TakePenPress(p, pen, inverted);
    else
      host->TakePenSample(pen, inverted, 0);
    return kStatusOk;
  }
  if (script == 3) return kStatusOk;

  CanvasTool* tool = currentTool_;
  const uint32_t toolId = tool != nullptr ? tool->GetToolId() : 0;
  CanvasContentHost* content = GetCanvasContentHost();
  if (content->IsSelectionOutlineAnimated() && toolId != kToolSelection) {
    host->UpdateSelectionOutline();
    (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  }
  IPoint press = point;
  widget->LocalToRoot(press);
  const gCStatus begun = BeginStroke(tool, handledBy, press);
  // kStatusHandled means that the press was used up and nothing failed. It must be tested first,
  // or the next line would hand it to the caller as an error.
  if (begun == kStatusHandled) return kStatusOk;
  if (begun != 0) return begun;

  // Returns above this line leave the pointer uncaptured. The scopes created further down end
  // before this one, so the eraser and selection states are put back while the pointer is still
  // held, and gPenBusy is cleared last.
  PointerHold hold(this);
  handledBy = widget;
  // Space outranks Alt and whatever tool is selected.
  if (keys.space) return RightButtonDrag(widget, handledBy);
  // Alt picks colour with any tool but the two that use Alt themselves.
  if (keys.alt && (tool == nullptr || (toolId != kToolSelection && toolId != kToolCloner))) {
    if (!keys.control) return RunSamplerDrag(press);
    CColourValue colour;
    (void)ForwardToEngineNoFlag(kMsgGetColourRecord, 0, reinterpret_cast<uint64_t>(&colour));
    return GetCanvasInterfaceHost()->RunCommand(kCommandColourFromCanvas, &colour);
  }
  if (tool == nullptr) return kStatusOk;
  if (toolId == kToolSampler) return RunSamplerDrag(press);
  if (toolId == kToolMove || toolId == kToolRotate || toolId == kToolZoom) {
    CLayerBase* layer = GetCurrentLayer();
    // The locks stop only the move tool; rotate and zoom go on to the view drag even over a locked
    // layer.
    if (toolId == kToolMove && layer != nullptr &&
        (PaintLocked(layer) || layer->GetPositionLocked() != 0))
      return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));
    if (layer != nullptr && layer->GetType() == kLayerSticker &&
        GetCanvasLayerTransformHost()->GetMoveTarget() == kMoveTargetView) {
      FPoint at{static_cast<float>(press.x), static_cast<float>(press.y)};
      ViewToCanvasPoint(&at);
      const gCStatus taken = content->StickerPress(this, layer, widget, handledBy, at);
      // As with BeginStroke, handled ends the press and another non-zero status is a failure. Zero
      // means that the sticker layer did not want the press, which then drags the view.
      if (taken == kStatusHandled) return kStatusOk;
      if (taken != 0) return taken;
    }
    return RunViewToolDrag(toolId);
  }
  const bool turnedOver = PenValues().eraserEnd != 0;
  if (toolId == kToolSelection && tool->GetMode() != kSelectionPaintMode)
    return content->RunSelectionDrag(this, tool, widget, handledBy, press);
  SelectionEditScope selectionEdit(toolId == kToolSelection && turnedOver ? tool : nullptr);

  // The selection tool is never swapped for the eraser; it uses the edit scope above instead.
  // Without an eraser tool a turned-over stylus paints with the current tool.
  const bool inverted = toolId != kToolSelection && turnedOver && eraserTool_ != nullptr;
  CanvasTool* painter = inverted ? eraserTool_ : tool;
  EraserStandIn standIn(inverted);
  // The bias comes from the tool that will really paint, so a turned-over stylus uses the eraser's
  // weight.
  if (toolId != kToolSelection) SetCurveBias(painter->GetWeight());
  strokeTool_ = painter;

  CLayerBase* layer = GetCurrentLayer();
  if (layer == nullptr) return kStatusOk;
  const uint32_t painterId = painter->GetToolId();
  const int32_t type = layer->GetType();
  if ((painterId == kToolPaletteKnife && type == kLayerSticker) ||
      ((painterId == kToolPaletteKnife || painterId == kToolEraser) && type == kLayerText)) {
    (void)ForwardToUI(kMsgPaintRefusedForLayer, 0, 0);  // a notice; the press ends either way
    return kStatusOk;
  }
  const bool paintsStickers = painterId == kToolEraser || PlacesStickers(painter);
  // Sticker layers are left as they are for the eraser and for tools that place stickers; other
  // layers that are not paint must be converted first. A non-zero answer refuses the press.
  if (type != kLayerPaint && !(type == kLayerSticker && paintsStickers)) {
    const int64_t answer = ForwardToEngine(kMsgConvertCurrentLayer, kLayerPaint, 0);
    if (answer != 0) return static_cast<uint32_t>(answer);
    // The conversion may have changed which layer is current, so the pointer fetched before it
    // must not be used any more.
    layer = GetCurrentLayer();
    if (layer == nullptr) return kStatusOk;
  }
  // From here the order of the tests decides which single refusal the user sees: hidden, then
  // barred, then locked. They look at the layer as it is after the conversion.
  if (layer->effectiveVisible == 0)
    return static_cast<uint32_t>(ForwardToUI(kMsgPaintRefusedHidden, 0, 0));
  if (paintingBarred_ != 0) return static_cast<uint32_t>(ForwardToUI(kMsgPaintRefusedBarred, 0, 0));
  if (PaintLocked(layer)) return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));
  auto* paint = dynamic_cast<CLayer*>(layer);
  // Display, layer and canvas must agree in size before any tool gets a target. With a canvas 2048
  // wide and a layer 1024 wide, the press ends quietly with success.
  if (layers_.GetScratchLayer() == nullptr || display_ == nullptr || display_->GetWidth() <= 0 ||
      paint == nullptr || !paint->Cells().IsSized() || display_->GetWidth() != width_ ||
      display_->GetHeight() != height_ || paint->GetWidth() != width_ ||
      paint->GetHeight() != height_)
    return kStatusOk;
  const bool lineFill =
      painterId == kToolFill && (painter->GetMode() == 1 || painter->GetMode() == 2);
  // Control outranks Shift, so a press with both draws a line, and Shift can then snap that line
  // to rays.
  if (keys.control || lineFill) return RunStraightLine(painter, paint);
  // Gets the current tool and not the painter, because RunSizeDrag makes its own switch to the
  // eraser through the engine.
  if (keys.shift) return RunSizeDrag(tool, press);
  return RunStroke(painter, paint, press);
}

// Builds the target, lets the UI refuse, opens the undo record and then feeds the tool until the
// pen is up. Once strokeActive_ is set, every return has to clear it, or hovering would stay off.
gCStatus CCanvas::RunStroke(CanvasTool* tool, CLayer* layer, IPoint press) {
  StrokeLocks locks;
  const gCStatus built = BuildStrokeTarget(this, layer, &locks);
  if (built != 0) return built;
  // The target is part of locks, so the pointer is good only while locks exists, which here is
  // until the function returns.
  StrokeTarget* target = &locks.target;

  FPoint pressPoint{static_cast<float>(press.x), static_cast<float>(press.y)};
  ViewToCanvasPoint(&pressPoint);
  const gCStatus traced = GetCanvasTracingHost()->PickColour(pressPoint);
  if (traced != 0) return traced;
  // Tested again although PenHandler did so, because building the target and picking the tracing
  // colour have run since.
  if (PaintLocked(layer)) return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0));

  CAppBase* app = GetApp();
  CTabletManager* tablet = app != nullptr ? app->GetTabletManager() : nullptr;
  strokeActive_ = 1;
  if (tablet != nullptr) tablet->SetStrokeActive(1);

  PenState pen;
  ReadRootPointer(this, tool, SampleStage::kFirst, true, &pen);
  ToCanvas(this, &pen);
  lastPressure_ = pen.pressure;
  if (tool->GetToolId() == kToolPencil) tool->SetMode(0);
  // A non-zero answer vetoes the stroke. It is asked before the undo record opens, so a refusal
  // has nothing to flush.
  const int64_t refused = ForwardToUI(kMsgStrokeBegins, 0, reinterpret_cast<uint64_t>(&pen));
  if (refused != 0) {
    strokeActive_ = 0;
    return static_cast<uint32_t>(refused);
  }
  // Must come before PenDown, the tool's first chance to paint. Every return after a successful
  // opening flushes the record.
  const gCStatus opened = UndoBeginTileRecord(UndoTypeFor(tool, layer));
  if (opened != 0) {
    strokeActive_ = 0;
    return opened;
  }
  CanvasPenHost* host = GetCanvasPenHost();
  // Clones get each sample before the tool does. Pen up is different: RoutePenUp takes the tool as
  // an argument and is called whether or not symmetry is on.
  if (host->SymmetryOn()) host->RoutePenDown(this, target, &pen);
  gCStatus status = tool->PenDown(this, target, &pen);
  if (status != 0) {
    (void)UndoFlushRecord();  // the tool's failure is the one to report
    strokeActive_ = 0;
    return status;
  }

  PressAndHoldSuppressor suppressed;
  // After a quick tap the pen may be up already; the body then never runs, and the stroke is just
  // a pen down and a pen up.
  while (CanvasPenIsDown()) {
    ReadCanvasStrokeSample(this, tool, &pen);
    if (host->SymmetryOn()) host->RoutePenMove(this, target, &pen);
    status = tool->PenMove(this, target, &pen, 1);
    if (status != 0) {
      // The tool's pen up finishes or drops the coverage of the stroke; without it the next
      // stroke would lay this one down in its own colour.
      (void)host->RoutePenUp(tool, this, target, &pen);  // the move's failure is reported
      (void)UndoFlushRecord();
      strokeActive_ = 0;
      return status;
    }
    KeepAppAliveBetweenSamples();
  }

  ReadRootPointer(this, tool, SampleStage::kLast, true, &pen);
  ToCanvas(this, &pen);
  lastPressure_ = pen.pressure;
  status = host->RoutePenUp(tool, this, target, &pen);
  // The record is closed even if the pen up failed. The flush status is reported only when the pen
  // up succeeded, so the earlier failure wins.
  const gCStatus flushed = UndoFlushRecord();
  (void)ForwardToEngine(kMsgLayerChanged, CanvasParam(this), kCurrentLayerParam);  // a notice
  if (status == 0) {
    const plat::WindowId main = MainWindowHandle();
    plat::Backend* backend = plat::ActiveBackend();
    if (main != 0 && backend != nullptr && backend->FocusedWindow() != main)
      (void)backend->FocusWindow(main);  // only a courtesy to the user
    status = flushed;
  }
  strokeActive_ = 0;
  return status;
}

// Nothing is painted while the pointer is down; only the preview moves. After the release the
// whole stroke is played to the tool from computed samples between start and end.
gCStatus CCanvas::RunStraightLine(CanvasTool* tool, CLayer* layer) {
  StrokeLocks locks;
  const gCStatus built = BuildStrokeTarget(this, layer, &locks);
  if (built != 0) return built;
  StrokeTarget* target = &locks.target;
  CAppBase* app = GetApp();
  CTabletManager* tablet = app != nullptr ? app->GetTabletManager() : nullptr;
  strokeActive_ = 1;
  if (tablet != nullptr) tablet->SetStrokeActive(1);

  PenState start;
  ReadRootPointer(this, tool, SampleStage::kFirst, true, &start);
  ToCanvas(this, &start);
  lastPressure_ = start.pressure;
  const gCStatus opened = UndoBeginTileRecord(UndoTypeFor(tool, layer));
  if (opened != 0) {
    strokeActive_ = 0;
    return opened;
  }
  PressAndHoldSuppressor suppressed;
  CanvasPenHost* host = GetCanvasPenHost();
  // Until the release the line only follows the pointer.
  PenState end = start;
  while (CanvasPenIsDown()) {
    PenState pen;
    ReadCanvasStrokeSample(this, tool, &pen);
    // Shift is read afresh for each sample, so it can be pressed or let go in mid-drag. The ray is
    // applied after the grid snap, so the end may leave the grid.
    if (app != nullptr && app->IsShiftDown() != 0) SnapToRay(start, &pen);
    end = pen;
    host->ShowStraightLine(FPoint{start.x, start.y}, FPoint{end.x, end.y}, 0);
    KeepAppAliveBetweenSamples();
  }
  // The last argument is 0 while dragging and 1 for this single closing call, made before the tool
  // lays anything down.
  host->ShowStraightLine(FPoint{start.x, start.y}, FPoint{end.x, end.y}, 1);

  if (host->SymmetryOn()) host->RoutePenDown(this, target, &start);
  gCStatus status = tool->PenDown(this, target, &start);
  // Nineteen even steps toward the end, then steps of about 5 units over the last stretch.
  PenState last = start;
  // Step 19 of 20 leaves the last twentieth open: on a line of 2000 units the moves are 100 apart
  // and stop at 1900. A failed pen down skips both loops, and so does Escape if it is already
  // held.
  for (int32_t i = 1; status == 0 && i <= 19 && !EscapeHeld(); ++i) {
    last = StraightLineSample(start, end, static_cast<float>(i), 20.0f);
    if (host->SymmetryOn()) host->RoutePenMove(this, target, &last);
    status = tool->PenMove(this, target, &last, 0);
  }
  const float ex = end.x - last.x;
  const float ey = end.y - last.y;
  // With 100 units left, n is 100 / 5 + 2 = 22, giving 21 moves about 4.5 apart; the pen up
  // supplies the end itself. For a tap the distance is 0 and n is 2, so the division by n is never
  // by zero.
  const int32_t n = static_cast<int32_t>(std::sqrt(ex * ex + ey * ey)) / 5 + 2;
  const PenState from = last;
  for (int32_t i = 1; status == 0 && i < n && !EscapeHeld(); ++i) {
    PenState pen = StraightLineSample(from, end, static_cast<float>(i), static_cast<float>(n));
    if (host->SymmetryOn()) host->RoutePenMove(this, target, &pen);
    status = tool->PenMove(this, target, &pen, 0);
  }
  // Pen up even after a failed step: the tool finishes or drops what it laid so far.
  const gCStatus up = host->RoutePenUp(tool, this, target, &end);
  const gCStatus flushed = UndoFlushRecord();
  (void)ForwardToEngine(kMsgLayerChanged, CanvasParam(this), kCurrentLayerParam);  // a notice
  strokeActive_ = 0;
  // The earliest failure is reported: pen down or moves first, then the pen up, then the flush.
  if (status != 0) return status;
  return up != 0 ? up : flushed;
}

gCStatus CCanvas::RunSizeDrag(CanvasTool* tool, IPoint press) {
  // A turned-over stylus sizes the eraser; the current tool comes back afterwards.
  const uint32_t toolId = tool->GetToolId();
  // Evaluated once and kept, so that the tool is switched back at the end exactly when it was
  // switched here.
  const bool eraserStandsIn = PenValues().eraserEnd != 0 && toolId != kToolEraser;
  if (eraserStandsIn) (void)ForwardToEngine(kMsgSelectTool, kToolEraser, 0);  // best effort
  ToolPropertyRecord size{kToolSizeProperty, 0.0f};
  (void)ForwardToEngineNoFlag(kMsgGetToolProperty, 0, reinterpret_cast<uint64_t>(&size));
  // A size that is not finite counts as 0, so NaN cannot get through the clamp below into the
  // tool.
  const float start = std::isfinite(size.value) ? size.value : 0.0f;
  CAppBase* app = GetApp();
  bool dragging = false;
  int32_t lastX = press.x;
  while (app != nullptr && app->IsPrimaryButtonDown() != 0) {
    PenState pen;
    ReadRootPointer(this, nullptr, SampleStage::kDuring, false, &pen);
    const int32_t x = RoundHalfAway(pen.x);
    // The first 2 pixels are a dead zone, so an unsteady click changes nothing. Once it has been
    // left, dragging stays on, and returning to the press position restores the starting size.
    if (!dragging && std::abs(x - press.x) > 2) dragging = true;
    if (dragging && x != lastX) {
      // Measured from the press, so rounding does not add up. The integer division gives one step
      // of 0.01 for two pixels: from 0.50, a move of 10 pixels gives 0.55 and one of 3 pixels
      // gives 0.51.
      float value = start + 0.01f * static_cast<float>((x - press.x) / 2);
      value = value < 0.0f ? 0.0f : (value > 5.0f ? 5.0f : value);
      ToolPropertyRecord record{kToolSizeProperty, value};
      (void)ForwardToEngine(kMsgSetToolProperty, 0, reinterpret_cast<uint64_t>(&record));
      (void)ForwardToEngine(kMsgStrokeFinished, 0, 0);  // a notice: the size changed
    }
    lastX = x;
    KeepAppAliveBetweenSamples();
  }
  if (eraserStandsIn) (void)ForwardToEngine(kMsgSelectTool, toolId, 0);  // best effort
  return kStatusOk;
}

// The last column and row are excluded: for a width of 100, x must be below 99. NaN fails the
// comparisons and counts as outside.
bool CCanvas::InPickArea(const FPoint& point) const {
  return point.x >= 0.0f && point.x < static_cast<float>(width_ - 1) && point.y >= 0.0f &&
         point.y < static_cast<float>(height_ - 1);
}

void CCanvas::PickColour(const FPoint& point) {
  if (!InPickArea(point)) return;
  uint32_t layerOnly = 0, lit = 0;
  SamplerSwitches(&layerOnly, &lit);
  PaintCell cell{0, 0, 0, 0};
  GetCanvasColourSampler()->Sample(this, point, layerOnly, lit, &cell);
  // A fully transparent sample leaves the current colour, and the metallic value too, as they
  // were.
  if ((cell.colour >> 24) == 0) return;
  SendColour(this, cell.colour);
  // Metallic is sent only when the colour was sampled without lighting; a cell value of 128
  // becomes about 0.502.
  if (lit == 0) {
    float metallic = static_cast<float>(cell.metallic) / 255.0f;
    (void)ForwardToEngine(kMsgSetMetallic, 0, reinterpret_cast<uint64_t>(&metallic));
  }
}

// Takes a canvas point. Where the canvas shows in the view, the cell's colour comes back with its
// own alpha; elsewhere the screen is read and made opaque, and opaque black stands in when that
// fails.
uint32_t CCanvas::GetColourAt(IPoint point) {
  if (GetCanvasRenderer() == nullptr) return 0xFF000000u;
  FPoint local{static_cast<float>(point.x), static_cast<float>(point.y)};
  CanvasToView(&local);
  IPoint root{RoundHalfAway(local.x), RoundHalfAway(local.y)};
  if (CWidget* view = GetViewWidget()) view->LocalToRoot(root);
  const bool inside = point.x >= 0 && point.y >= 0 && point.x < width_ && point.y < height_;
  // A point can be on the canvas and yet be panned or zoomed out of the view, so both tests are
  // needed.
  if (inside && OverView(GetViewWidget(), root)) {
    uint32_t layerOnly = 0, lit = 0;
    SamplerSwitches(&layerOnly, &lit);
    PaintCell cell{0, 0, 0, 0};
    GetCanvasColourSampler()->Sample(
        this, FPoint{static_cast<float>(point.x), static_cast<float>(point.y)}, layerOnly, lit,
        &cell);
    return cell.colour;
  }
  uint32_t argb = 0;
  return ScreenColourAt(root, &argb) ? (0xFF000000u | argb) : 0xFF000000u;
}

gCStatus CCanvas::RunSamplerDrag(IPoint press) {
  FPoint at{static_cast<float>(press.x), static_cast<float>(press.y)};
  ViewToCanvasPoint(&at);
  // The drag has to begin on the canvas. After that it may leave it, and the loop then picks from
  // the screen.
  if (!InPickArea(at)) return kStatusOk;
  (void)ForwardToUI(kMsgStrokeBegins, 0, 0);  // a notice
  CAppBase* app = GetApp();
  PickColour(at);
  IPoint last = press;
  while (app != nullptr && app->IsPrimaryButtonDown() != 0) {
    PenState pen;
    ReadRootPointer(this, nullptr, SampleStage::kDuring, false, &pen);
    const IPoint root{RoundHalfAway(pen.x), RoundHalfAway(pen.y)};
    // Sampling happens only when the rounded pixel changes, so a resting pointer does not send the
    // same colour again and again.
    if (root.x != last.x || root.y != last.y) {
      last = root;
      FPoint point{pen.x, pen.y};
      ViewToCanvasPoint(&point);
      if (InPickArea(point) && OverView(GetViewWidget(), root)) {
        PickColour(point);
      } else {
        // Where the screen cannot be read (a native Wayland session) the colour stays.
        uint32_t argb = 0;
        if (ScreenColourAt(root, &argb)) SendColour(this, argb);
      }
      (void)ForwardToUI(kMsgStrokeSample, 0, reinterpret_cast<uint64_t>(&pen));  // a notice
    }
    KeepAppAliveBetweenSamples();
  }
  (void)ForwardToEngine(kMsgLayerChanged, CanvasParam(this), kCurrentLayerParam);  // a notice
  return kStatusOk;
}

gCStatus CCanvas::OnViewLeftUp(void* context, CWidget* widget, CWidget*& handledBy, IPoint) {
  auto* canvas = static_cast<CCanvas*>(context);
  CAppBase* app = GetApp();
  // A release within 99 milliseconds of a push button is not passed on; from 100 it is. With no
  // app there is no time stamp to compare, and the release counts as late.
  const bool late = app == nullptr || GetMilliseconds() - app->GetPushButtonTimeStamp() > 99u;
  CanvasPenHost* host = GetCanvasPenHost();
  if (late && host->GetScriptState() == 8) {
    PenState pen;
    ReadRootPointer(canvas, nullptr, SampleStage::kLast, false, &pen);
    FPoint p{pen.x, pen.y};
    canvas->ViewToCanvas(&p);
    pen.x = p.x;
    pen.y = p.y;
    host->TakePenSample(pen, PenValues().eraserEnd, 2);
  }
  handledBy = widget;
  return kStatusOk;
}

gCStatus CCanvas::OnViewMouseMove(void* context, CWidget*, CWidget*&, IPoint point) {
  auto* canvas = static_cast<CCanvas*>(context);
  CanvasPenHost* host = GetCanvasPenHost();
  const uint32_t script = host->GetScriptState();
  CanvasTool* tool = canvas->currentTool_;
  // RunStroke and RunStraightLine read their own samples, so a move delivered by their tick must
  // not hover the tool in mid-stroke.
  if (script == 3 || canvas->strokeActive_ != 0 || tool == nullptr) return kStatusOk;
  if (tool->GetToolId() == kToolSelection) {
    const gCStatus own = GetCanvasContentHost()->SelectionHover(canvas, tool, point);
    if (own == kStatusHandled) return kStatusOk;
  }
  PenState pen;
  ReadRootPointer(canvas, tool, SampleStage::kDuring, false, &pen);
  ToCanvas(canvas, &pen);
  // In state 8 a move with the pen down belongs to the pen host, and neither the clones nor the
  // tool see a hover.
  if (script == 8 && CanvasPenIsDown()) {
    host->TakePenSample(pen, PenValues().eraserEnd, 1);
    return kStatusOk;
  }
  if (host->SymmetryOn()) host->RouteHover(canvas, &pen);
  return tool->Hover(canvas, &pen);
}

gCStatus CCanvas::OnViewHeartbeat(void* context, CWidget*) {
  auto* canvas = static_cast<CCanvas*>(context);
  CanvasPenHost* host = GetCanvasPenHost();
  CLayerBase* layer = canvas->GetCurrentLayer();
  if (layer != nullptr && layer->GetType() == kLayerText) {
    const gCStatus caret = host->AnimateTextCaret(layer);
    if (caret != 0) return caret;
  }
  // The outline stands still during a view drag or a stroke. The caret of a text layer, handled
  // above, keeps moving in both cases.
  if (canvas->viewDragging_ == 0 && canvas->strokeActive_ == 0) host->UpdateSelectionOutline();
  return kStatusOk;
}
