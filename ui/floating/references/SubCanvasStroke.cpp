// Painting through a canvas view: an ordinary stroke of the painting canvas (its tool, layer
// checks, journal, symmetry, grid and tracing colour) whose pen positions come from the view's
// picture, which is the canvas's display image, so picture pixels are canvas pixels.
#include <cmath>

#include "content/stencils/ScrapCaptureHolder.h"
#include "content/stencils/ScrapPressure.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "platform/Backend.h"
#include "platform/Input.h"
#include "ui/floating/references/CSubCanvasReference.h"

namespace {

// PenDown sends this with the address of a null CToolBase pointer for the answer. A pointer that
// is still null afterwards means the canvas's current tool takes the press.
constexpr uint32_t kViewToolQuery = 0xFF001101u;
constexpr uint32_t kViewSprayProperty = 0xB2D05E90u;
// PenDown swallows a press that comes sooner than this after the application's push-button time
// stamp: with a stamp of 1000, a press at 1099 is dropped and one at 1100 goes on.
constexpr uint32_t kViewClickQuietMs = 100;
// The selection tool strokes through a view only in its painted mode.
constexpr uint32_t kViewSelectionPaintMode = 5;
// Heartbeat samples through a view come more than this far apart.
constexpr uint32_t kViewHeartbeatGapMs = 20;

CTabletManager* ViewTablet() {
  CAppBase* app = GetApp();
  return app != nullptr ? app->GetTabletManager() : nullptr;
}

bool ViewScriptPlaying() { return GetCanvasPenHost()->GetScriptState() != 0; }

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3; a plain cast would cut toward
// zero and shift negative positions the other way.
int32_t RoundView(float v) { return static_cast<int32_t>(std::lround(v)); }

FPoint ViewAsF(IPoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

bool ViewPaintLocked(const CLayerBase* layer) {
  return layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0;
}

// True for the sticker gun alone, and only when the property reads exactly 0. PenDown then lets it
// work on a sticker layer without converting the layer, and gives the undo record type 27.
bool SprayPropertyOff(CanvasTool* tool) {
  return tool->GetToolId() == kToolStickerGun && tool->GetProperty(kViewSprayProperty) == 0.0f;
}

// Changes the position and leaves pressure and azimuth alone. Each sample of a stroke passes
// through here after ReadSample, on press, move and release; a hover sample does not.
void SnapToPaintingGrid(CCanvas* canvas, PenState* pen) {
  FPoint p{pen->x, pen->y};
  SnapPointToGrid(canvas->GetGridSettings(), &p);
  pen->x = p.x;
  pen->y = p.y;
}

// The tool reads no samples of its own while the view feeds them; its earlier value comes back.
class ExternalSampleScope {
 public:
  // The cast gives null for a null tool or one that is no CToolBase, and the scope then does
  // nothing at either end.
  explicit ExternalSampleScope(CanvasTool* tool) : tool_(dynamic_cast<CToolBase*>(tool)) {
    if (tool_ == nullptr) return;
    before_ = tool_->GetExternalSample();
    tool_->SetExternalSample(1);
  }
  ~ExternalSampleScope() {
    if (tool_ != nullptr) tool_->SetExternalSample(before_);
  }
  // A copy would put the earlier value back twice, the first time while the tool is still being
  // fed.
  ExternalSampleScope(const ExternalSampleScope&) = delete;
  ExternalSampleScope& operator=(const ExternalSampleScope&) = delete;

 private:
  CToolBase* tool_;
  uint32_t before_ = 0;
};

// One guard and one last-sample time for every view.
bool gViewHeartbeatRunning = false;
// Set after a heartbeat has fed a sample. The difference to the current time is taken in unsigned
// 32-bit arithmetic, so it stays right when the millisecond counter wraps.
uint32_t gViewLastHeartbeatSample = 0;

}  // namespace

// The navigators of one pen call: the layer's cells, the scratch layer's and the selection's
// (only while a selection or a stencil mask is on, as on the canvas) and the paper.
struct CSubCanvasReference::StrokeParts {
  std::unique_ptr<CPaintCellNav> cells;
  std::unique_ptr<CPaintCellNav> scratch;
  std::unique_ptr<CImNav16> selection;
  std::unique_ptr<CImNav8> paper;
  // Holds bare pointers into the navigators above, so it is valid only as long as this object and
  // must not be copied out to outlive it.
  StrokeTarget target;
};

// Made and ended here, where the stroke's parts are whole.
CSubCanvasReference::CSubCanvasReference() {
  // Any kind other than 0 makes ReferenceToolHooks::ReferenceImage answer null, so tools asking
  // for a reference image get none from a view.
  kind_ = 2;
  stripContentsId_ = view_ids::kStripContents;
}

// A view that goes mid-stroke ends the stroke first; the capture goes with the holder.
CSubCanvasReference::~CSubCanvasReference() {
  // Ending the stroke runs the whole of PenUp, which uses canvas_, the capture flags and the
  // stroke's layer, so it has to come before any of these are torn down.
  AbandonStroke();
  holder_.reset();
}

// Builds the navigators afresh for one pen call on `layer`. The old parts go first and the new
// ones are stored only when everything succeeded, so after a failure parts_ is null and
// parts_->target must not be touched.
gCStatus CSubCanvasReference::BuildTarget(CLayer* layer) {
  parts_.reset();
  if (layer == nullptr || canvas_ == nullptr) return kScrapNoStroke;
  auto parts = std::make_unique<StrokeParts>();
  CLayerManager& manager = canvas_->GetLayerManager();
  StrokeTarget& t = parts->target;
  t.layer = layer;
  parts->cells = std::make_unique<CPaintCellNav>(&layer->Cells(), nullptr);
  if (parts->cells->GetStatus() != kStatusOk) return kScrapNoStroke;
  t.cells = parts->cells.get();
  if (canvas_->GetSelectionOn() != 0 || canvas_->GetStencilMaskOn() != 0) {
    if (CLayer* scratch = manager.GetScratchLayer()) {
      parts->scratch = std::make_unique<CPaintCellNav>(&scratch->Cells(), nullptr);
      t.scratchCells = parts->scratch.get();
    }
    if (CImage16* mask = canvas_->GetSelectionMask()) {
      parts->selection = std::make_unique<CImNav16>(mask);
      if (!parts->selection->IsLocked()) return kScrapNoStroke;
      t.selection = parts->selection.get();
    }
  }
  // The layer's own paper when it has one, else the painting's, else the canvas's fallback.
  const CImage8* own = layer->GetPaperImage();
  // Depth, scale and offset are chosen by the same test as the image, so one paper's grain is not
  // mixed with another's settings.
  const CImage8* grain = own != nullptr ? own : manager.GetPaperImage();
  float strength = own != nullptr ? layer->GetPaperDepth() : manager.GetPaperDepth();
  const float slider = own != nullptr ? layer->GetPaperScale() : manager.GetPaperScale();
  const FPoint offset = own != nullptr ? layer->GetPaperOffset() : manager.GetPaperOffset();
  // The fallback keeps t.paper set for the tools, while a strength of 0 is passed along with it.
  if (grain == nullptr) {
    grain = &canvas_->GetPaperImage();
    strength = 0.0f;
  }
  parts->paper = std::make_unique<CImNav8>(const_cast<CImage8*>(grain));
  if (!parts->paper->IsLocked()) return kScrapNoStroke;
  t.paper = parts->paper.get();
  // Fixed point with 512 as 1.0: a depth of 0.5 becomes 256.
  t.paperStrength = RoundView(strength * 512.0f);
  const float scale = SliderToScale(slider);
  // The inverse scale is 16.16 fixed point: a scale of 2 gives 32768 and 0.5 gives 131072. Zero,
  // negative, infinite or NaN scales take 65536, which is 1:1, and so avoid a division by zero or
  // a rounding of a value that has no integer.
  t.inversePaperScale = scale > 0.0f && std::isfinite(scale) ? RoundView(65536.0f / scale) : 65536;
  t.paperOffsetX = RoundView(offset.x);
  t.paperOffsetY = RoundView(offset.y);
  parts_ = std::move(parts);
  return kStatusOk;
}

// Fills `pen` for a position in picture pixels and returns true when the input counts as a mouse,
// which is also the case without a tablet manager. A mouse has no pressure of its own, so it is
// worked out from the tool's weight, or 0.5 without a tool, and from `penDown`.
bool CSubCanvasReference::ReadSample(FPoint point, bool penDown, PenState* pen) {
  *pen = PenState{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0.0f, 1.0f};
  bool mouse = true;
  if (CTabletManager* tablet = ViewTablet()) mouse = tablet->PollPointerInput(*pen) != 0;
  if (mouse) {
    CanvasTool* tool = canvas_->GetStrokeTool();
    const uint32_t id = tool != nullptr ? tool->GetToolId() : 0;
    pen->pressure = ScrapMousePressure(id, tool != nullptr ? tool->GetWeight() : 0.5f, penDown);
  }
  // The canvas's rotation is taken off the pen's direction, and the position is overwritten with
  // the caller's point whatever the tablet poll put there.
  pen->azimuth -= canvas_->GetRotation();
  pen->x = point.x;
  pen->y = point.y;
  return mouse;
}

// Takes the edit over from the canvas, finishes it and deletes it. The canvas's pointer is cleared
// first, so code reached from Finish does not find the same edit and end it a second time.
void CSubCanvasReference::FinishPendingEdit() {
  if (canvas_ == nullptr) return;
  if (CanvasPendingEdit* edit = canvas_->GetPendingEdit()) {
    canvas_->SetPendingEdit(nullptr);
    edit->Finish();
    delete edit;
  }
}

// Releases what a pen call may leave behind, and may run with no stroke at all. It does not touch
// strokeHere_, captured_ or the canvas's stroke state; PenUp resets those itself.
void CSubCanvasReference::CleanUp() {
  if (CTabletManager* tablet = ViewTablet()) tablet->FlushInput();
  holder_.reset();
  parts_.reset();
  FinishPendingEdit();
}

// Runs in three stages: settle which tool the press belongs to, check that the layer can take
// paint, then set the stroke state and feed the first sample. A refused press often returns
// kStatusOk, so that status does not prove a stroke began; strokeHere_ does. The kScrapPressTo...
// answers go back to RoutePictureAnswer through OnViewImageLeftDown.
gCStatus CSubCanvasReference::PenDown(FPoint point) {
  if (canvas_ == nullptr) return kStatusOk;
  FinishPendingEdit();
  CAppBase* app = GetApp();
  if (app != nullptr && GetMilliseconds() - app->GetPushButtonTimeStamp() < kViewClickQuietMs)
    return kStatusOk;
  CToolBase* asked = nullptr;
  (void)ForwardToEngineNoFlag(kViewToolQuery, 0, reinterpret_cast<uint64_t>(&asked));
  CanvasTool* tool = asked != nullptr ? asked : canvas_->GetCurrentTool();
  if (ViewScriptPlaying()) return kStatusOk;
  // Every way out before the stroke starts drops the queued input and ends the pending edit.
  struct EarlyOut {
    CSubCanvasReference* self;
    bool armed = true;
    ~EarlyOut() {
      if (!armed) return;
      if (CTabletManager* tablet = ViewTablet()) tablet->FlushInput();
      self->FinishPendingEdit();
    }
  } early{this};

  // While the main window shows its temporary display, a press only ends it.
  if (SwitchOffBackdropToggledMode()) return kStatusOk;
  const uint32_t toolId = tool != nullptr ? tool->GetToolId() : 0;
  if (GetCanvasContentHost()->IsSelectionOutlineAnimated() && tool != nullptr &&
      toolId != kToolSelection) {
    GetCanvasPenHost()->UpdateSelectionOutline();
    (void)canvas_->ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  }
  // The canvas takes the press as a point of its view.
  const FPoint inView = canvas_->CanvasToView(point);
  // BeginStroke is given root coordinates, so the picture pixel goes through the canvas's view
  // first and is rounded there, as ViewToRoot is handed whole pixels.
  const IPoint press = canvas_->ViewToRoot({RoundView(inView.x), RoundView(inView.y)});
  CWidget* claim = nullptr;
  const gCStatus begun = canvas_->BeginStroke(tool, claim, press);
  if (begun == kStatusHandled) return kStatusOk;
  if (begun != kStatusOk) return begun;
  // With a stroke already active on the canvas, starting another here would overwrite its stroke
  // tool and open a second undo record.
  if (canvas_->GetStrokeActive() != 0) return kStatusOk;
  CLayerBase* layer = canvas_->GetCurrentLayer();
  if (tool == nullptr) return kStatusOk;

  // Space is tested before Alt, so holding both pans. Alt is left to the selection tool and the
  // clone brush; for the latter, PenUp reads Alt at release to set the clone source.
  if (app != nullptr && app->IsKeyDown(plat::vk::Space) != 0) return kScrapPressToPanZoom;
  if ((app != nullptr && app->IsAltDown() != 0 && toolId != kToolSelection &&
       toolId != kToolCloneBrush) ||
      toolId == kToolSampler)
    return kScrapPressToPane;
  if (toolId == kToolMove || toolId == kToolRotate || toolId == kToolZoom)
    return kScrapPressToPanZoom;
  CanvasTool* painter = tool;
  if (toolId == kToolSelection) {
    if (tool->GetMode() != kViewSelectionPaintMode) return kScrapPressToPanZoom;
  } else {
    // The pen's eraser end swaps the painting tool for this stroke and leaves the current tool
    // alone. The eraser is looked up once and kept on the canvas; if none is found, the current
    // tool paints. The checks below therefore ask about `painter`, not `tool`.
    if (PenValues().eraserEnd != 0) {
      if (canvas_->GetEraserTool() == nullptr) {
        FindToolRequest find;
        find.toolId = kToolEraser;
        (void)ForwardToEngineNoFlag(engine_msg::kFindTool, 0, reinterpret_cast<uint64_t>(&find));
        canvas_->SetEraserTool(static_cast<CanvasTool*>(static_cast<CToolBase*>(find.tool)));
      }
      if (canvas_->GetEraserTool() != nullptr) painter = canvas_->GetEraserTool();
    }
    SetCurveBias(painter->GetWeight());
  }

  if (layer == nullptr) return kScrapNoStroke;
  // The checks of a press on the canvas itself, in its order and with its messages.
  const uint32_t painterId = painter->GetToolId();
  int32_t type = layer->GetType();
  if ((painterId == kToolPaletteKnife && type == kLayerSticker) ||
      ((painterId == kToolPaletteKnife || painterId == kToolEraser) && type == kLayerText)) {
    (void)canvas_->ForwardToUI(kMsgPaintRefusedForLayer, 0, 0);
    return kStatusOk;
  }
  const bool paintsStickers =
      painterId == kToolEraser || (painterId == kToolStickerGun && SprayPropertyOff(painter));
  // Other layers than paint are converted first, except a sticker layer met by a tool that works
  // on stickers: an eraser goes on, a pencil asks for conversion. A nonzero answer ends the press
  // with that status. The layer and its type are read again because the conversion may have
  // changed the current layer.
  if (type != kLayerPaint && !(type == kLayerSticker && paintsStickers)) {
    const int64_t answer = canvas_->ForwardToEngine(kMsgConvertCurrentLayer, kLayerPaint, 0);
    if (answer != 0) return static_cast<gCStatus>(static_cast<uint32_t>(answer));
    layer = canvas_->GetCurrentLayer();
    if (layer == nullptr) return kScrapNoStroke;
    type = layer->GetType();
  }
  if (layer->effectiveVisible == 0)
    return static_cast<gCStatus>(
        static_cast<uint32_t>(canvas_->ForwardToUI(kMsgPaintRefusedHidden, 0, 0)));
  if (canvas_->GetPaintingBarred() != 0)
    return static_cast<gCStatus>(
        static_cast<uint32_t>(canvas_->ForwardToUI(kMsgPaintRefusedBarred, 0, 0)));
  if (ViewPaintLocked(layer))
    return static_cast<gCStatus>(static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0)));
  if (canvas_->GetLayerManager().GetScratchLayer() == nullptr) return kStatusOk;
  auto* paint = dynamic_cast<CLayer*>(layer);
  CImage* display = canvas_->GetDisplayImage();
  // Picture positions are used as canvas pixels without any scaling, which holds only while the
  // display image, the layer and the canvas have the same size. Otherwise the press ends quietly.
  if (paint == nullptr || display == nullptr || !paint->Cells().IsSized() ||
      display->GetWidth() != canvas_->GetWidth() || display->GetHeight() != canvas_->GetHeight() ||
      paint->GetWidth() != canvas_->GetWidth() || paint->GetHeight() != canvas_->GetHeight())
    return kStatusOk;

  // The target and the tracing colour come before any stroke state is set, so a failure here can
  // return without having to undo the canvas's or the tablet's active flag.
  if (BuildTarget(paint) != kStatusOk) return kScrapNoStroke;
  const gCStatus traced = GetCanvasTracingHost()->PickColour(
      {static_cast<float>(RoundView(point.x)), static_cast<float>(RoundView(point.y))});
  if (traced != kStatusOk) {
    parts_.reset();
    return traced;
  }
  canvas_->SetStrokeActive(1);
  CTabletManager* tablet = ViewTablet();
  if (tablet != nullptr) {
    tablet->SetStrokeActive(1);
    tablet->SetWaitForPacket(1);
  }
  canvas_->SetStrokeTool(painter);
  PenState pen;
  ReadSample(point, true, &pen);
  SnapToPaintingGrid(canvas_, &pen);
  canvas_->SetLastPressure(pen.pressure);
  if (painterId == kToolPencil) painter->SetMode(0);
  (void)ForwardToUI(kMsgStrokeBegins, reinterpret_cast<uint64_t>(canvas_),
                    reinterpret_cast<uint64_t>(&pen));  // a notice

  // The tests exclude each other by tool, so their order does not matter. An eraser gives 28 on a
  // sticker layer and stays at 0 on a paint layer.
  uint32_t undoType = 0;
  if (painterId == kToolSelection) undoType = 25;
  if (painterId == kToolStickerGun && SprayPropertyOff(painter)) undoType = 27;
  if (painterId == kToolEraser && type == kLayerSticker) undoType = 28;
  CWidget* frame = GetCard();
  if (frame != nullptr) {
    (void)CBackdrop::PushCapture(frame);
    captured_ = true;
  }
  auto* base = dynamic_cast<CToolBase*>(painter);
  // The flag records that idle work was stopped here, so PenUp enables it again once and only for
  // a stroke that stopped it.
  if (app != nullptr && base != nullptr && base->PaintsWhenStill() == 0) {
    app->DisableIdleWork();
    idleStopped_ = true;
  }
  // From here on the stroke exists and PenUp does the cleaning; flushing input or ending the
  // pending edit on the way out would now hit a running stroke.
  early.armed = false;
  (void)canvas_->UndoBeginTileRecord(undoType);
  CanvasPenHost* host = GetCanvasPenHost();
  {
    ExternalSampleScope external(painter);
    if (host->SymmetryOn()) host->RoutePenDown(canvas_, &parts_->target, &pen);
    (void)painter->PenDown(canvas_, &parts_->target, &pen);
  }
  // Later pen calls rebuild their target for this layer, even if the canvas's current layer
  // changes meanwhile. Both fields must be set before the PenMove below, which would otherwise
  // treat the call as hovering.
  strokeLayer_ = paint;
  strokeHere_ = true;
  lastPoint_ = point;
  (void)PenMove(point);
  // The first move can end the stroke, so the holder is made only if it is still active. The
  // heartbeat feeds samples only while this holder exists.
  if (canvas_->GetStrokeActive() != 0) holder_ = std::make_unique<ScrapCaptureHolder>(frame);
  return kStatusOk;
}

// Serves two cases: a move of this view's own stroke, and hovering when no stroke is active.
// During a stroke that began elsewhere it neither paints nor hovers, and only clears the input,
// holder and pending edit.
gCStatus CSubCanvasReference::PenMove(FPoint point) {
  if (canvas_ == nullptr) return kStatusOk;
  // A starting value that the stroke's own sample replaces below; after a hover it stays.
  canvas_->SetLastPressure(0.75f);
  if (ViewScriptPlaying()) {
    CleanUp();
    return kStatusOk;
  }
  CanvasTool* tool = canvas_->GetStrokeTool();
  if (!strokeHere_ || strokeLayer_ == nullptr || canvas_->GetStrokeActive() == 0) {
    gCStatus hover = kStatusOk;
    // A stroke on the canvas itself or through another view is not this view's to hover.
    if (tool != nullptr && canvas_->GetStrokeActive() == 0) {
      PenState pen;
      ReadSample(point, false, &pen);
      pen.pressure = 0.0f;
      hover = tool->Hover(canvas_, &pen);
    }
    if (CTabletManager* tablet = ViewTablet()) tablet->FlushInput();
    holder_.reset();
    FinishPendingEdit();
    return hover;
  }
  if (BuildTarget(strokeLayer_) != kStatusOk) {
    CleanUp();
    return kScrapNoStroke;
  }
  PenState pen;
  ReadSample(point, false, &pen);
  SnapToPaintingGrid(canvas_, &pen);
  canvas_->SetLastPressure(pen.pressure);
  lastPoint_ = point;
  gCStatus status;
  {
    ExternalSampleScope external(tool);
    CanvasPenHost* host = GetCanvasPenHost();
    if (host->SymmetryOn()) host->RoutePenMove(canvas_, &parts_->target, &pen);
    status = tool->PenMove(canvas_, &parts_->target, &pen, 1);
  }
  // Dropping the holder stops the heartbeat's samples after a failed move. The canvas's stroke
  // stays active until PenUp ends it.
  if (status != kStatusOk) holder_.reset();
  return status;
}

// Ends this view's stroke, or just tidies up if there is none. Capture and idle work are restored
// ahead of every later return, so they balance PenDown even when the stroke has already gone.
gCStatus CSubCanvasReference::PenUp(FPoint point) {
  if (canvas_ == nullptr) return kStatusOk;
  if (captured_) CBackdrop::PopCapture();
  captured_ = false;
  CAppBase* app = GetApp();
  if (idleStopped_ && app != nullptr) app->EnableIdleWork();
  idleStopped_ = false;
  CanvasTool* tool = canvas_->GetStrokeTool();
  if (ViewScriptPlaying() || !strokeHere_ || tool == nullptr || strokeLayer_ == nullptr ||
      canvas_->GetStrokeActive() == 0) {
    CleanUp();
    return kStatusOk;
  }
  if (BuildTarget(strokeLayer_) != kStatusOk) {
    // The stroke cannot be finished with its navigators; it still ends here, or the
    // painting's stroke state would stay held.
    canvas_->SetStrokeActive(0);
    (void)canvas_->UndoFlushRecord();
    canvas_->SetStrokeTool(nullptr);
    strokeLayer_ = nullptr;
    strokeHere_ = false;
    CleanUp();
    return kScrapNoStroke;
  }
  PenState pen;
  const bool mouse = ReadSample(point, false, &pen);
  // A mouse's pressure at release would be worked out for a raised button, so the stroke ends with
  // the pressure of its last sample. The pencil does the same with a real pen.
  if (mouse || tool->GetToolId() == kToolPencil) pen.pressure = canvas_->GetLastPressure();
  SnapToPaintingGrid(canvas_, &pen);
  canvas_->SetLastPressure(pen.pressure);
  gCStatus status = kStatusOk;
  {
    ExternalSampleScope external(tool);
    auto* clone = dynamic_cast<CCloneBrush*>(tool);
    // Alt held at release turns the clone brush's stroke into picking a source: this pane and the
    // rounded picture pixel become the source, and the normal end of the stroke is not routed to
    // the tool.
    if (clone != nullptr && app != nullptr && app->IsAltDown() != 0) {
      status = clone->SetSource(this, IPoint{RoundView(point.x), RoundView(point.y)});
    } else {
      status = GetCanvasPenHost()->RoutePenUp(tool, canvas_, &parts_->target, &pen);
    }
  }
  canvas_->SetStrokeActive(0);
  if (CTabletManager* tablet = ViewTablet()) tablet->SetStrokeActive(0);
  (void)canvas_->UndoFlushRecord();
  (void)canvas_->ForwardToEngine(kMsgLayerChanged, CanvasParam(canvas_),
                                 kCurrentLayerParam);  // a notice
  // The view that painted knows its stroke ended: what it collected is drawn now, whatever
  // way the notice goes.
  Flush();
  if (plat::Backend* backend = plat::ActiveBackend()) {
    const plat::WindowId main = MainWindowHandle();
    // Only a courtesy: a compositor may refuse to move the focus.
    if (main != 0 && backend->FocusedWindow() != main) (void)backend->FocusWindow(main);
  }
  // Cleared last because the heartbeat and PenMove read the stroke tool from the canvas, and a
  // stale one would be taken for the tool of the next stroke.
  canvas_->SetStrokeTool(nullptr);
  strokeLayer_ = nullptr;
  strokeHere_ = false;
  CleanUp();
  return status;
}

void CSubCanvasReference::AbandonStroke() {
  // Either flag is reason enough, since PenUp pops the capture even when no stroke is left to
  // finish. The last fed position stands in for a release point.
  if (strokeHere_ || captured_) (void)PenUp(lastPoint_);
}

gCStatus CSubCanvasReference::PressPicture(CWidget* card, CWidget*& claim, IPoint local) {
  // The handler takes a void pointer and casts it back to CKV2Reference first, so the pointer has
  // to be converted to that base here; otherwise the address could be wrong if the base does not
  // lie at the start of the object.
  return OnViewImageLeftDown(static_cast<CKV2Reference*>(this), card, claim, local);
}

gCStatus CSubCanvasReference::OnViewImageLeftDown(void* pane, CWidget* widget, CWidget*& handledBy,
                                                  IPoint point) {
  auto* self = static_cast<CSubCanvasReference*>(static_cast<CKV2Reference*>(pane));
  if (UiHost* host = GetUiHost()) host->UpdateCursor();
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  // HitZone also fills `picture` with the position in the image. Zone 8 is the one that paints; a
  // press in any other zone is handled as a press on the pane's frame.
  FPoint picture{};
  if (self->GetImageWidget() == nullptr || self->HitZone(ViewAsF(point), &picture) != 8)
    return OnFramePressed(pane, widget, handledBy, point);
  if (self->canvas_ == nullptr) {
    handledBy = widget;
    return kStatusOk;
  }
  return RoutePictureAnswer(pane, widget, handledBy, point, self->PenDown(picture));
}

gCStatus CSubCanvasReference::OnViewImageLeftUp(void* pane, CWidget* widget, CWidget*& handledBy,
                                                IPoint point) {
  auto* self = static_cast<CSubCanvasReference*>(static_cast<CKV2Reference*>(pane));
  if (UiHost* host = GetUiHost()) host->UpdateCursor();
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  handledBy = widget;
  if (self->canvas_ == nullptr || self->canvas_->GetStrokeActive() == 0) return kStatusOk;
  // Release and move are mapped without a hit test, unlike the press, so a stroke dragged past the
  // picture's edge goes on and can still be ended there.
  return self->PenUp(self->MapFramePointToImage(ViewAsF(point)));
}

gCStatus CSubCanvasReference::OnViewImageMouseMove(void* pane, CWidget* widget, CWidget*& handledBy,
                                                   IPoint point) {
  auto* self = static_cast<CSubCanvasReference*>(static_cast<CKV2Reference*>(pane));
  handledBy = widget;
  return self->PenMove(self->MapFramePointToImage(ViewAsF(point)));
}

// Feeds the stroke a sample at the current pointer position even when no move arrives. With the
// last sample at 1000, a beat at 1020 adds none and one at 1021 does. A heartbeat reached from
// inside another returns at once.
gCStatus CSubCanvasReference::OnViewImageHeartbeat(void* pane, CWidget* widget) {
  if (gViewHeartbeatRunning) return kStatusOk;
  gViewHeartbeatRunning = true;
  auto* self = static_cast<CSubCanvasReference*>(static_cast<CKV2Reference*>(pane));
  gCStatus s = kStatusOk;
  CAppBase* app = GetApp();
  const uint32_t now = GetMilliseconds();
  if (app != nullptr && self->holder_ != nullptr && self->canvas_ != nullptr &&
      self->canvas_->GetStrokeActive() != 0 && self->canvas_->GetStrokeTool() != nullptr &&
      self->GetCard() != nullptr && now - gViewLastHeartbeatSample > kViewHeartbeatGapMs) {
    IPoint pointer{};
    app->GetPointerPosition(pointer);
    // Converts the window position to the card's frame in place, the frame MapFramePointToImage is
    // given in the mouse handlers too.
    self->GetCard()->WindowToLocal(pointer);
    s = self->PenMove(self->MapFramePointToImage(ViewAsF(pointer)));
    gViewLastHeartbeatSample = now;
  }
  if (s == kStatusOk) s = OnCardHeartbeat(pane, widget);
  // Each path that set the guard must come through here; a return added above would leave it set
  // and stop the heartbeats of every view.
  gViewHeartbeatRunning = false;
  return s;
}
