#include <memory>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CAppBase.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptStrokeHold.h"

namespace {

constexpr float kUnsetSample = -1e20f;
constexpr uint32_t kModeDown = 0;
constexpr uint32_t kModeUp = 1;
// The sticker spray in the mode that places stickers paints on sticker layers.
constexpr uint32_t kStickerPlacingMode = 0;

bool PaintsStickers(CToolBase* tool) {
  const uint32_t id = tool->GetToolId();
  return id == kToolEraser || (id == kToolStickerGun && tool->GetMode() == kStickerPlacingMode);
}

// Halves away from zero, as the canvas rounds a press.
int32_t RoundPressUnit(float value) {
  return static_cast<int32_t>(value > 0.0f ? value + 0.5f : value - 0.5f);
}

uint32_t UndoTypeOf(CToolBase* tool, const CLayerBase* layer) {
  const uint32_t id = tool->GetToolId();
  if (id == kToolSelection) return 25;
  if (id == kToolStickerGun && tool->GetMode() == kStickerPlacingMode) return 27;
  if (id == kToolEraser && layer->GetType() == kLayerSticker) return 28;
  return 0;
}

}  // namespace

void CScriptManager::ForgetHeldCanvasAndPaper() {
  strokeRefused_ = 0;
  strokePointHeld_ = false;
  // A new stroke event: the grain and cells the last one held are let go of, not released;
  // its undo record stays open until the playback state is released.
  if (!strokeHold_) return;
  StrokeLocks& locks = strokeHold_->locks;
  locks.cells.reset();
  locks.scratchCells.reset();
  locks.paper.reset();
  locks.selection.reset();
  locks.target = StrokeTarget{};
}

void CScriptManager::FlushHeldUndoRecord() {
  if (!strokeHold_ || !strokeHold_->undoOpen || !strokeHold_->canvas) return;
  strokeHold_->undoOpen = false;
  (void)strokeHold_->canvas->UndoFlushRecord();  // the record is what it is; playback goes on
}

void CScriptManager::ReleaseHeldCanvas() {
  if (!strokeHold_) return;
  CCanvas* canvas = strokeHold_->canvas;
  strokeHold_.reset();
  if (canvas && !IsApplicationQuitting())
    (void)CScriptRuntime::ForwardToEngine(kMsgLayerChanged, CanvasParam(canvas),
                                          kCurrentLayerParam);
}

bool CScriptManager::IsApplicationQuitting() {
  CAppBase* app = GetApp();
  return app && app->IsQuitting() != 0;
}

void CScriptManager::FinishHeldSelectionEdit() {
  CanvasTool* edited = heldSelectionEdit_;
  heldSelectionEdit_ = nullptr;
  if (edited) GetCanvasContentHost()->FinishSelectionEdit(edited);
}

void CScriptManager::RebuildHeldClones() {
  if (heldCloneRebuild_ == 0) return;
  heldCloneRebuild_ = 0;
  // The clones follow the current tool again, as after a live stroke with the stylus turned.
  GetCanvasPenHost()->RebuildClones(0);
}

CToolBase* CScriptManager::ApplyPenButton(CToolBase* tool, CCanvas* canvas) {
  const bool pressed = playbackStroke.inverted != 0;
  if (tool->GetToolId() == kToolSelection) {
    if (pressed && !heldSelectionEdit_) {
      GetCanvasContentHost()->BeginSelectionEdit(tool);
      heldSelectionEdit_ = tool;
    }
    return tool;
  }
  // The point lines carry the barrel button, not the turned stylus of the stroke's first
  // sample: a stroke that went down with the alternate tool ends with it, or the brush would
  // take moves of a stroke it never began.
  if (!pressed && heldCloneRebuild_ == 0) return tool;
  // Without an alternate tool the current one paints: a recording made on a canvas with one
  // is still played rather than refused.
  auto* alternate = dynamic_cast<CToolBase*>(canvas->GetEraserTool());
  if (!alternate) return tool;
  if (heldCloneRebuild_ == 0) {
    GetCanvasPenHost()->RebuildClones(1);
    heldCloneRebuild_ = 1;
  }
  return alternate;
}

gCStatus CScriptManager::PrepareStrokePlayback(CToolBase* current) {
  ReleasePlaybackState();
  CCanvas* canvas = nullptr;
  (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgGetCanvas, 0, scriptmsg::Param(&canvas));
  if (!canvas) return kStatusCancelled;
  if (GetCanvasContentHost()->IsSelectionOutlineAnimated() &&
      current->GetToolId() != kToolSelection) {
    GetCanvasPenHost()->UpdateSelectionOutline();
    (void)CScriptRuntime::ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  }
  const FPoint view =
      canvas->CanvasToView(FPoint{playbackStroke.down.pen.x, playbackStroke.down.pen.y});
  // The canvas refuses a locked fresh layer itself, telling the interface: told once, the
  // refusal below stays silent.
  CLayerBase* pressed = canvas->GetCurrentLayer();
  const bool lockToldAlready = pressed && pressed->GetFresh() != 0 &&
                               (pressed->GetPaintLocked() != 0 || pressed->GetLockAll() != 0);
  CWidget* handledBy = nullptr;
  const gCStatus begun = canvas->BeginStroke(
      current, handledBy, IPoint{RoundPressUnit(view.x), RoundPressUnit(view.y)});
  if (begun == kStatusHandled) return kStatusOk;
  if (begun != kStatusOk) return begun;
  CToolBase* tool = ApplyPenButton(current, canvas);
  CLayerBase* layer = canvas->GetCurrentLayer();
  if (!layer) return kStatusOk;
  const uint32_t id = tool->GetToolId();
  const int32_t type = layer->GetType();
  if ((id == kToolPaletteKnife && type == kLayerSticker) ||
      ((id == kToolPaletteKnife || id == kToolEraser) && type == kLayerText)) {
    (void)CScriptRuntime::ForwardToUI(kMsgPaintRefusedForLayer, 0, 0);
    return kStatusCancelled;
  }
  if (type != kLayerPaint && !(type == kLayerSticker && PaintsStickers(tool))) {
    const int64_t answer = CScriptRuntime::ForwardToEngine(kMsgConvertCurrentLayer, kLayerPaint, 0);
    if (answer != 0) return static_cast<uint32_t>(answer);
    layer = canvas->GetCurrentLayer();
    if (!layer) return kStatusOk;
  }
  const auto refuse = [this](uint32_t message) {
    (void)CScriptRuntime::ForwardToUI(message, 0, 0);
    return kStatusCancelled;
  };
  if (layer->GetVisible() == 0) return refuse(kMsgPaintRefusedHidden);
  if (canvas->GetPaintingBarred() != 0) return refuse(kMsgPaintRefusedBarred);
  if (layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0)
    return lockToldAlready ? kStatusCancelled : refuse(kMsgLayerLocked);
  auto* paint = dynamic_cast<CLayer*>(layer);
  if (!paint) return kStatusOk;
  if (id == kToolPencil) tool->SetMode(0);
  PenState pen = playbackStroke.down.pen;
  const int64_t refused = CScriptRuntime::ForwardToUI(kMsgStrokeBegins, 0, scriptmsg::Param(&pen));
  if (refused != 0) return static_cast<uint32_t>(refused);
  auto hold = std::make_unique<ScriptStrokeHold>();
  hold->canvas = canvas;
  const gCStatus built = BuildStrokeTarget(canvas, paint, &hold->locks);
  if (built != kStatusOk) return built;
  const gCStatus opened = canvas->UndoBeginTileRecord(UndoTypeOf(tool, paint));
  if (opened != kStatusOk) return kStatusCreateFailed;
  hold->undoOpen = true;
  strokeHold_ = std::move(hold);
  return kStatusOk;
}

gCStatus CScriptManager::PlayHeldStrokePoint() {
  if (!strokePointHeld_) return kStatusOk;
  strokePointHeld_ = false;
  return PlayStrokeSample(kStrokeSampleRepeat);
}

gCStatus CScriptManager::PlayStrokeSample(uint32_t mode) {
  // A pen down or up plays the held point itself: the live tool ends its stroke on the lifted
  // pen's point without taking it as a sample.
  if (mode != kStrokeSampleRepeat) strokePointHeld_ = false;
  CToolBase* tool = nullptr;
  (void)CScriptRuntime::ForwardToEngineNoFlag(engine_msg::kCurrentTool, 0, scriptmsg::Param(&tool));
  if (!tool) return kStatusOk;
  PenState pen = playbackStroke.down.pen;
  if (pen.x == kUnsetSample && pen.y == kUnsetSample) return kStatusOk;
  // The rest of a refused stroke is passed over: the user was told once.
  if (strokeRefused_ != 0) return kStatusOk;
  if (!strokeHold_ || !strokeHold_->canvas || !strokeHold_->locks.target.layer) mode = kModeDown;
  if (mode == kModeDown) {
    const gCStatus prepared = PrepareStrokePlayback(tool);
    if (prepared != kStatusOk) ReleasePlaybackState();
    if (prepared == kStatusCancelled) {
      // Refused (the interface said why): playback pauses here, and the parser goes on past
      // the line, which it would otherwise read again for ever.
      strokeRefused_ = 1;
      if (state_ == kScriptPlaying) SetScriptState(kScriptPlaybackPaused);
      return kStatusOk;
    }
    if (prepared != kStatusOk) return prepared;
    if (!strokeHold_) return kStatusOk;
  }
  CCanvas* canvas = strokeHold_->canvas;
  StrokeTarget* target = &strokeHold_->locks.target;
  CanvasPenHost* host = GetCanvasPenHost();
  const bool symmetry = host->SymmetryOn();
  tool = ApplyPenButton(tool, canvas);
  canvas->SetStrokeTool(tool);
  gCStatus status = kStatusOk;
  if (mode == kModeDown) {
    // The stroke begins where the recorded one did: its generator words as they were, its
    // heads, samples and step window.
    if (playbackStroke.random[0] != 0xFFFFFFFFu || playbackStroke.random[1] != 0xFFFFFFFFu) {
      tool->Random().b = playbackStroke.random[0];
      tool->Random().a = playbackStroke.random[1];
    }
    tool->RestoreStrokeHeads(playbackStroke);
    if (symmetry) host->RoutePenDown(canvas, target, &pen);
    status = tool->PenDown(canvas, target, &pen);
  } else if (mode == kModeUp) {
    // The router ends the clones' strokes and the tool's own, as the canvas's live pen up does.
    status = host->RoutePenUp(tool, canvas, target, &pen);
    if (status == kStatusOk) {
      canvas->SetStrokeTool(nullptr);
      ReleasePlaybackState();
    }
  } else {
    if (symmetry) host->RoutePenMove(canvas, target, &pen);
    status = tool->ReplayMove(canvas, target, &pen, playbackStroke.flag);
  }
  return status;
}
