/*
 * Takes a pen stroke from press to release and paints it with the engine's current tool. PenDown
 * filters out presses that are not strokes, opens a journal record, fixes the tool and layer in
 * the canvas's state, and makes the first PenMove itself. PenMove and PenUp then reuse that tool
 * and layer, and each builds fresh navigators through BuildTarget and a fresh sample through
 * ReadSample before calling the tool. PenUp closes the record, redraws the owner and sends the
 * notices; with CleanUp it clears the stroke state. The stroke-active flag tells a stroke's sample
 * from a hover.
 */
#include "content/stencils/CScrapCanvas.h"

#include <cmath>

#include "content/stencils/ScrapCanvasOwner.h"
#include "content/stencils/ScrapCaptureHolder.h"
#include "content/stencils/ScrapPressure.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Clock.h"
#include "platform/Input.h"

namespace {

constexpr uint32_t kMsgCurrentToolQuery = 0xFF001101u;
constexpr uint32_t kStickerSprayProperty = 0xB2D05E90u;
// A press less than this long after the push-button time stamp is swallowed: with a stamp of 1000,
// one at 1099 is dropped and one at 1100 goes on.
constexpr uint32_t kClickQuietMs = 100;

uint64_t ScrapParam(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
int32_t RoundScrap(float v) { return static_cast<int32_t>(std::lround(v)); }

CTabletManager* ScrapTablet() {
  CAppBase* app = GetApp();
  return app != nullptr ? app->GetTabletManager() : nullptr;
}

bool ScriptPlaying() { return GetCanvasPenHost()->GetScriptState() != 0; }

// The sticker spray paints on a scrap only with its spray property on for each call; it is put
// back to off afterwards, as the property is the user's.
class SprayScope {
 public:
  explicit SprayScope(CanvasTool* tool) {
    if (tool == nullptr || tool->GetToolId() != kToolStickerGun) return;
    tool_ = dynamic_cast<CToolBase*>(tool);
    // A property that is already on leaves tool_ null, so the destructor does not turn off what
    // this scope did not turn on.
    if (tool_ != nullptr && tool_->GetProperty(kStickerSprayProperty) != 0.0f) tool_ = nullptr;
    if (tool_ != nullptr) (void)tool_->SetProperty(kStickerSprayProperty, 1.0f);
  }
  ~SprayScope() {
    if (tool_ != nullptr) (void)tool_->SetProperty(kStickerSprayProperty, 0.0f);
  }
  SprayScope(const SprayScope&) = delete;
  SprayScope& operator=(const SprayScope&) = delete;

 private:
  CToolBase* tool_ = nullptr;
};

}  // namespace

// The navigators of one pen call over the stroke's layer and the paper.
struct CScrapCanvas::StrokeParts {
  // The target holds raw pointers to both navigators, so the three are kept and replaced together.
  std::unique_ptr<CPaintCellNav> cells;
  std::unique_ptr<CImNav8> paper;
  StrokeTarget target;
};

CScrapCanvas::CScrapCanvas() { SetCanvasKind(kCanvasScrap); }

// A scrap can go while the pointer is still down (a new painting, a shortcut's delete): the
// tool, the tablet and the capture stack would keep this canvas, so the stroke ends first.
CScrapCanvas::~CScrapCanvas() {
  AbandonStroke();
  CleanUp();
}

gCStatus CScrapCanvas::SetUp(CProjectInfo* painting) {
  const gCStatus s = CCanvas::SetUp(painting);
  if (s != kStatusOk) return s;
  // The base set-up must come first, since the journal is bound to the width and height it leaves.
  return journal_.AttachCanvas(GetWidth(), GetHeight(), this);
}

gCStatus CScrapCanvas::RefreshRect(IRect* rect, int32_t update) {
  if (CanvasRenderer* renderer = GetCanvasRenderer()) {
    if (CImage* display = GetDisplayImage()) {
      const gCStatus s = renderer->RenderTiles(display, this, 0, -1, -1, nullptr, 0);
      if (s != kStatusOk) return s;
    }
  }
  if (rect == nullptr) return kStatusOk;
  // The caller's rectangle itself is widened by one pixel right and down, so a right edge of 20
  // becomes 21 for the caller too. The display is rendered before this, so the owner redraws from
  // current pixels.
  rect->right += 1;
  rect->bottom += 1;
  if (owner_ != nullptr) owner_->RefreshImageRect(*rect, update);
  return kStatusOk;
}

// The lit paint's glow reaches past the rectangles a tool reports, and the renderer relights
// that margin as later dabs land: once the stroke or step is over the pane shows all of it.
void CScrapCanvas::RedrawOwnerWhole() {
  if (owner_ != nullptr) owner_->RefreshImageRect(IRect{0, 0, GetWidth(), GetHeight()}, 1);
}

gCStatus CScrapCanvas::UndoSaveTilesInRect(CLayer* source, const IRect& rect) {
  return journal_.SaveTilesInRect(source, rect);
}

gCStatus CScrapCanvas::UndoBeginTileRecord(uint32_t type) {
  return journal_.BeginTileRecord(type, 0, 0);
}

gCStatus CScrapCanvas::UndoFlushRecord() { return journal_.FlushRecord(); }

CanvasTool* CScrapCanvas::QueryCurrentTool() {
  // The engine answers through the parameter, not the return value.
  CToolBase* asked = nullptr;
  (void)ForwardToEngineNoFlag(kMsgCurrentToolQuery, 0, reinterpret_cast<uint64_t>(&asked));
  // With no answer from the engine the canvas falls back on its own current tool, which may be
  // null as well.
  if (asked != nullptr) return asked;
  return GetCurrentTool();
}

void CScrapCanvas::FinishPendingEdit() {
  if (CanvasPendingEdit* edit = GetPendingEdit()) {
    // The canvas lets go of the edit before finishing it, so a call back into this method finds
    // none and cannot delete it twice.
    SetPendingEdit(nullptr);
    edit->Finish();
    delete edit;
  }
}

gCStatus CScrapCanvas::BuildTarget(CLayer* layer) {
  // Dropping the old parts first means that after any failure parts_ is null, not a target for an
  // earlier sample.
  parts_.reset();
  if (layer == nullptr) return kScrapNoStroke;
  auto parts = std::make_unique<StrokeParts>();
  parts->cells = std::make_unique<CPaintCellNav>(&layer->Cells(), nullptr);
  const CImage8* grain = layer->GetPaperImage();
  // The grain comes from the layer, then the layer manager, then the canvas's own paper. The last
  // only gives the tool something to read: its strength is set to 0 below.
  if (grain == nullptr) grain = GetLayerManager().GetPaperImage();
  const bool fallback = grain == nullptr;
  if (fallback) grain = &GetPaperImage();
  parts->paper = std::make_unique<CImNav8>(const_cast<CImage8*>(grain));
  if (!parts->paper->IsLocked() || parts->cells->GetStatus() != kStatusOk) return kScrapNoStroke;
  StrokeTarget& t = parts->target;
  t.layer = layer;
  t.cells = parts->cells.get();
  t.paper = parts->paper.get();
  // Depth is scaled by 512, so 0.5 gives 256.
  t.paperStrength = fallback ? 0 : RoundScrap(layer->GetPaperDepth() * 512.0f);
  // The inverse scale is fixed point with 65536 as one: a scale of 2 gives 32768.
  t.inversePaperScale = RoundScrap(65536.0f / SliderToScale(layer->GetPaperScale()));
  const FPoint offset = GetPaperOffset();
  t.paperOffsetX = RoundScrap(offset.x);
  t.paperOffsetY = RoundScrap(offset.y);
  parts_ = std::move(parts);
  return kStatusOk;
}

void CScrapCanvas::ReadSample(FPoint point, bool penDown, PenState* pen) {
  *pen = PenState{};
  pen->x = 0.0f;
  pen->y = 0.0f;
  pen->pressure = 1.0f;
  pen->tilt = 1.0f;
  pen->azimuth = 0.0f;
  pen->state = 0;
  pen->twist = 0.0f;
  pen->tangentPressure = 1.0f;
  bool mouse = true;
  // Without a tablet manager, or when the poll returns non-zero, the sample counts as a mouse's
  // and its pressure is worked out from the tool and its weight.
  if (CTabletManager* tablet = ScrapTablet()) mouse = tablet->PollPointerInput(*pen) != 0;
  if (mouse) {
    // A stroke's own tool goes before the current one, as the two differ when the eraser end is in
    // use.
    CanvasTool* tool = GetStrokeTool() != nullptr ? GetStrokeTool() : QueryCurrentTool();
    const uint32_t id = tool != nullptr ? tool->GetToolId() : 0;
    pen->pressure = ScrapMousePressure(id, tool != nullptr ? tool->GetWeight() : 0.5f, penDown);
  }
  // The canvas's rotation is taken off so the azimuth is relative to the canvas.
  pen->azimuth -= GetRotation();
  // The caller's point is in canvas pixels and replaces any position the poll wrote.
  pen->x = point.x;
  pen->y = point.y;
}

// Leaves the active flag, the stroke tool and the stroke layer alone; PenUp clears those. It can
// be called with no stroke under way.
void CScrapCanvas::CleanUp() {
  if (CTabletManager* tablet = ScrapTablet()) tablet->FlushInput();
  captured_ = nullptr;
  holder_.reset();
  parts_.reset();
  FinishPendingEdit();
}

gCStatus CScrapCanvas::PenDown(FPoint point) {
  // This comes before every test, so even a swallowed press ends a pending edit.
  FinishPendingEdit();
  CAppBase* app = GetApp();
  if (app != nullptr && GetMilliseconds() - app->GetPushButtonTimeStamp() < kClickQuietMs)
    return kStatusOk;
  if (owner_ == nullptr || owner_->GetPictureFrame() == nullptr) return kStatusOk;
  CanvasTool* tool = QueryCurrentTool();
  if (tool == nullptr) return kStatusOk;
  const uint32_t id = tool->GetToolId();
  if (id == kToolText || id == kToolSelection || GetStrokeActive() != 0 || ScriptPlaying())
    return kStatusOk;
  CTabletManager* tablet = ScrapTablet();
  // The keys held with the press, not one pressed or let go since and reported before the
  // press was taken.
  if (app != nullptr && app->IsKeyDownAtMessage(plat::vk::Space) != 0) {
    if (tablet != nullptr) tablet->FlushInput();
    return kScrapPressToPanZoom;
  }
  // The clone brush is excepted, so with Alt held its press still goes on to the tool.
  if (app != nullptr && app->IsAltDownAtMessage() != 0 && id != kToolCloneBrush) {
    if (tablet != nullptr) tablet->FlushInput();
    return kScrapPressToPane;
  }
  if (id == kToolSampler) return kScrapPressToPane;
  if (id == kToolMove || id == kToolRotate || id == kToolZoom) return kScrapPressToPanZoom;
  if (PenValues().eraserEnd != 0 && GetEraserTool() != nullptr) tool = GetEraserTool();
  SetCurveBias(tool->GetWeight());

  auto* layer = dynamic_cast<CLayer*>(GetCurrentLayer());
  if (layer == nullptr) return kScrapNoStroke;
  const IRect bounds = layer->Cells().GetBounds();
  CImage* display = GetDisplayImage();
  // The display, the layer's cells and the canvas must match in size exactly; otherwise the press
  // is swallowed before any state changes.
  if (display == nullptr || display->GetWidth() != GetWidth() ||
      display->GetHeight() != GetHeight() || bounds.right - bounds.left != GetWidth() ||
      bounds.bottom - bounds.top != GetHeight())
    return kStatusOk;
  if (BuildTarget(layer) != kStatusOk) {
    CleanUp();
    return kScrapNoStroke;
  }
  // The record is opened before the tool runs so that the tiles saved while it paints have a
  // record to go to. Until here a failure needs only CleanUp, as the stroke is not yet active.
  const gCStatus opened = UndoBeginTileRecord(0);
  if (opened != kStatusOk) {
    CleanUp();
    return opened;
  }
  SetStrokeActive(1);
  if (tablet != nullptr) {
    tablet->SetStrokeActive(1);
    tablet->SetWaitForPacket(1);
  }
  // Must precede ReadSample, which looks up the stroke's tool for mouse pressure.
  SetStrokeTool(tool);
  // Later samples paint on this layer even if another becomes current meanwhile.
  strokeLayer_ = layer;
  PenState pen;
  ReadSample(point, true, &pen);
  SetLastPressure(pen.pressure);
  if (id == kToolPencil) tool->SetMode(0);
  CWidget* frame = owner_->GetPictureFrame();
  (void)CBackdrop::PushCapture(frame);
  captured_ = frame;
  auto* base = dynamic_cast<CToolBase*>(tool);
  // Idle work goes on for a tool that paints while the pen is still. idleStopped_ records the stop
  // so that PenUp enables it only after a matching disable.
  if (app != nullptr && base != nullptr && base->PaintsWhenStill() == 0) {
    app->DisableIdleWork();
    idleStopped_ = 1;
  }
  gCStatus status;
  {
    SprayScope spray(tool);
    status = tool->PenDown(this, &parts_->target, &pen);
  }
  lastPoint_ = point;
  // The stroke is already active and captured here, so a tool's failure is unwound by a full
  // PenUp, and the tool's code is returned.
  if (status != kStatusOk) {
    (void)PenUp(point);
    return status;
  }
  // The press point is also sent as a first move, whose result becomes the answer to the press.
  const gCStatus moved = PenMove(point);
  // That move can end in a state with no stroke, and then the window is not captured.
  if (GetStrokeActive() != 0) holder_ = std::make_unique<ScrapCaptureHolder>(frame);
  return moved;
}

gCStatus CScrapCanvas::PenMove(FPoint point) {
  // A provisional value: a stroke's sample overwrites it below, while hovering leaves it at 0.75.
  SetLastPressure(0.75f);
  if (ScriptPlaying()) {
    CleanUp();
    return kStatusOk;
  }
  CanvasTool* tool = GetStrokeTool();
  if (strokeLayer_ == nullptr || GetStrokeActive() == 0) {
    gCStatus hover = kStatusOk;
    if (tool != nullptr) {
      PenState pen;
      ReadSample(point, false, &pen);
      // Hovering reports no pressure, whatever the device or the mouse rule gave.
      pen.pressure = 0.0f;
      hover = tool->Hover(this, &pen);
    }
    if (CTabletManager* tablet = ScrapTablet()) tablet->FlushInput();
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
  SetLastPressure(pen.pressure);
  lastPoint_ = point;
  SprayScope spray(tool);
  return tool->PenMove(this, &parts_->target, &pen, 1);
}

gCStatus CScrapCanvas::PenUp(FPoint point) {
  // Popped before CleanUp clears captured_, which is the only record that a capture was pushed.
  if (captured_ != nullptr) CBackdrop::PopCapture();
  CAppBase* app = GetApp();
  if (idleStopped_ != 0 && app != nullptr) app->EnableIdleWork();
  idleStopped_ = 0;
  gCStatus status = kStatusOk;
  CanvasTool* tool = GetStrokeTool();
  if (!ScriptPlaying() && GetStrokeActive() != 0 && tool != nullptr && strokeLayer_ != nullptr) {
    if (BuildTarget(strokeLayer_) == kStatusOk) {
      PenState pen;
      ReadSample(point, false, &pen);
      // The release takes the pressure of the last stroke sample in place of the one just read, so
      // the end of the stroke keeps its strength.
      pen.pressure = GetLastPressure();
      SprayScope spray(tool);
      status = tool->PenUp(this, &parts_->target, &pen);
    } else {
      status = kScrapNoStroke;
    }
    // Cleared after the tool's last dab but before the record is flushed and the notices go out,
    // so whoever they reach finds the stroke over. This also runs when the target could not be
    // built, so the open record is still closed.
    SetStrokeActive(0);
    (void)UndoFlushRecord();
    RedrawOwnerWhole();
    (void)ForwardToEngine(kMsgScrapStrokeEnded, ScrapParam(this), static_cast<uint64_t>(-1));
    if (owner_ != nullptr)
      (void)ForwardToEngine(kMsgReferencePictureChanged, owner_->NoticeParam(), 0);
  }
  // Repeated outside the branch for the paths that skip it, such as a script playing or no stroke
  // tool.
  SetStrokeActive(0);
  if (CTabletManager* tablet = ScrapTablet()) tablet->SetStrokeActive(0);
  SetStrokeTool(nullptr);
  strokeLayer_ = nullptr;
  CleanUp();
  return status;
}

void CScrapCanvas::AbandonStroke() {
  // Either sign is enough: an active stroke, or a capture still to be popped.
  if (GetStrokeActive() != 0 || captured_ != nullptr) (void)PenUp(lastPoint_);
}

gCStatus CScrapCanvas::StepJournal(uint32_t undo) {
  (void)ForwardToEngine(kMsgBeforeJournalStep, ScrapParam(this), 0);
  // The notice above goes out while the pixels are still unchanged; the redraw and the second
  // notice follow once they have been stepped.
  journal_.Step(undo);
  RedrawOwnerWhole();
  if (owner_ != nullptr) {
    if (CWidget* frame = owner_->GetPictureFrame()) frame->Update();
    (void)ForwardToEngine(kMsgReferencePictureChanged, owner_->NoticeParam(), 0);
  }
  return kStatusOk;
}
