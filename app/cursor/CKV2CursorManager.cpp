/*
 * Picks the cursor for the canvas view and keeps the four settings that steer the choice: style,
 * fade, magnify and precise opacity. Init loads those settings from records, then hands the drawn
 * cursor widgets to the main backdrop and applies the opacity to the precise ones. Afterwards
 * control arrives through HandleMessage, which swaps the canvas, answers a cursor question or
 * writes the settings out. A question goes to ChooseCursor, which sorts out the asking widget,
 * capture, modal state and modifier keys before ToolCursor maps the active tool to a cursor id.
 */
#include "app/cursor/CKV2CursorManager.h"

#include <algorithm>
#include <new>

#include "app/cursor/CursorInstall.h"
#include "app/cursor/detail/CursorInputs.h"
#include "app/cursor/detail/OutlineKept.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/uihost/SettingsRecords.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/ChunkHeader.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"

namespace {

// The records in Init's order, each with the field it fills.
int32_t ReadRecord(SettingsRecords* records, uint32_t tag, int32_t fallback) {
  uint32_t value = 0;
  // Init passes each field's present value as the fallback, so a null table or a failed read
  // leaves that setting as it was.
  if (records == nullptr || records->ReadValue(tag, &value) != kStatusOk) return fallback;
  return static_cast<int32_t>(value);
}

void RegisterDrawnCursor(CBackdrop* backdrop, uint32_t id) {
  CImWidget* widget = CImWidget::Create(id, nullptr, nullptr);
  // A missing picture is skipped: choosing its id later leaves the previous drawn cursor.
  if (widget == nullptr) return;
  // The layout position is the hotspot; the picture gives the size.
  const IPoint hotSpot{TruncToInt32(widget->GetLayout()->x), TruncToInt32(widget->GetLayout()->y)};
  (void)widget->SizeToImage(0);
  // The widget is deleted here if there is no backdrop or AddCursor fails. After a successful
  // AddCursor the backdrop keeps using it, so it must not be deleted here.
  if (backdrop == nullptr || backdrop->AddCursor(widget, hotSpot) != kStatusOk) delete widget;
}

}  // namespace

// The nothrow allocation leaves kept_ null when memory runs out, so code using it has to allow for
// null.
CKV2CursorManager::CKV2CursorManager(CCanvas* canvas)
    : canvas_(canvas), kept_(new (std::nothrow) OutlineKept()) {}

CKV2CursorManager::~CKV2CursorManager() { ForgetCursorManager(this); }

gCStatus CKV2CursorManager::Init(SettingsRecords* records) {
  magnify_ = static_cast<uint32_t>(
      ReadRecord(records, kRecordMagnifyPrecise, static_cast<int32_t>(magnify_)));
  fade_ = static_cast<uint32_t>(
      ReadRecord(records, kRecordFadeToolCursors, static_cast<int32_t>(fade_)));
  style_ =
      static_cast<uint32_t>(ReadRecord(records, kRecordCursorStyle, static_cast<int32_t>(style_)));
  // The stored number is taken unclamped; with a main backdrop present, the
  // SetPreciseCursorOpacity call that ends Init limits it, so 300 becomes 255 and -5 becomes 0.
  opacity_ = ReadRecord(records, kRecordPreciseOpacity, opacity_);
  CBackdrop* backdrop = cursor_inputs::MainBackdrop();
  // Both id ranges must be registered before the opacity is applied, because
  // SetPreciseCursorOpacity walks the cursors the backdrop already holds and would miss any added
  // later.
  for (uint32_t id = kFirstDrawnCursor; id <= kLastDrawnCursor; ++id)
    RegisterDrawnCursor(backdrop, id);
  for (uint32_t id = kFirstToolCursor; id <= kLastToolCursor; ++id)
    RegisterDrawnCursor(backdrop, id);
  (void)SetPreciseCursorOpacity(opacity_);
  return kStatusOk;
}

int64_t CKV2CursorManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgCursorNewCanvas:
      // A null canvas is accepted: View then returns null and ChooseCursor leaves the answer
      // alone, apart from a hit on the symmetry guide.
      canvas_ = reinterpret_cast<CCanvas*>(b);
      return 0;
    case kMsgWhichCursor:
      // b points to an in-out value. ChooseCursor reads the answer already there before deciding
      // whether to replace it, so the sender must set it first.
      if (b != 0) ChooseCursor(reinterpret_cast<CWidget*>(a), reinterpret_cast<int32_t*>(b));
      return 0;
    case kMsgCursorWriteSettings:
      // Another owner's records follow whatever this one reports.
      (void)WriteSettings(reinterpret_cast<gCStream*>(b));
      return 0;
    default:
      return CKV3UIBaseObject::HandleMessage(id, a, b, flag);
  }
}

gCStatus CKV2CursorManager::SetPreciseCursorOpacity(int32_t value) {
  CBackdrop* backdrop = cursor_inputs::MainBackdrop();
  // With no backdrop the call still reports success, but opacity_ keeps its old value.
  if (backdrop == nullptr) return kStatusOk;
  opacity_ = std::clamp(value, 0, 255);
  for (int32_t i = 0; i < backdrop->GetCursorCount(); ++i) {
    CWidget* widget = backdrop->GetCursorAt(i);
    if (widget == nullptr) continue;
    const uint32_t wid = widget->GetId();
    if (wid != static_cast<uint32_t>(cursor_id::kPrecise) &&
        wid != static_cast<uint32_t>(cursor_id::kPreciseMagnified))
      continue;
    // The second argument is true just for the widget that is the backdrop's current cursor.
    widget->SetOpacity(static_cast<uint32_t>(opacity_), backdrop->GetCursorWidget() == widget);
  }
  return kStatusOk;
}

gCStatus CKV2CursorManager::WriteSettings(gCStream* stream) {
  // Tags and values pair up by index, so both arrays must change together. The order may differ
  // from Init's, which looks each record up by tag.
  const uint32_t tags[4] = {kRecordCursorStyle, kRecordFadeToolCursors, kRecordMagnifyPrecise,
                            kRecordPreciseOpacity};
  const int32_t values[4] = {static_cast<int32_t>(style_), static_cast<int32_t>(fade_),
                             static_cast<int32_t>(magnify_), opacity_};
  for (int i = 0; i < 4; ++i) {
    const gCStatus written = WriteChunkInt32(stream, tags[i], values[i]);
    // Stops at the first failure; chunks written before it stay in the stream.
    if (written != kStatusOk) return written;
  }
  return kStatusOk;
}

CWidget* CKV2CursorManager::View() const {
  return canvas_ != nullptr ? canvas_->GetViewWidget() : nullptr;
}

// ---- The cursor choice ----

void CKV2CursorManager::ChooseCursor(CWidget* sender, int32_t* answer) {
  CWidget* view = View();
  CPaintSymmetryManager* symmetry = cursor_inputs::Symmetry();
  // The guide widget is tested before the canvas checks, so a hit on a symmetry control is
  // answered even without a canvas.
  if (sender != nullptr && symmetry != nullptr && sender == symmetry->GetGuideWidget()) {
    const uint32_t hit = symmetry->HitTestControl();
    if (hit != 0) {
      *answer = static_cast<int32_t>(hit);
      return;
    }
    sender = view;  // the question is the canvas view's
  }
  if (canvas_ == nullptr || view == nullptr) return;
  // Another widget's own choice stands unless it answered kPassThrough, which hands the decision
  // to the canvas rules below.
  if (sender != view && *answer != cursor_id::kPassThrough) return;
  if (cursor_inputs::CapturedElsewhere(view) || cursor_inputs::FootprintRunning(view)) {
    // Just the outline is replaced here; any other answer the sender supplied is kept.
    if (*answer == cursor_id::kOutline) *answer = cursor_id::kPrecise;
    return;
  }
  const bool inverted = cursor_inputs::PenInverted();
  CanvasTool* canvasTool = inverted ? canvas_->GetEraserTool() : canvas_->GetCurrentTool();
  if (cursor_inputs::ModalCount() > 0) return;
  const bool rightDown = cursor_inputs::RightDown();
  // Alt is tested before Shift and style_, so it wins over both.
  if (cursor_inputs::AltDown()) {
    *answer = rightDown ? cursor_id::kRotateMagnified : BaseCursor();
    return;
  }
  const bool shift = cursor_inputs::ShiftDown();
  // Shift forces mode 1 whatever the style: with style_ 0, holding it gives the ToolCursor outline
  // row instead of BaseCursor.
  const uint32_t mode = shift ? 1u : style_;
  if (mode == 0) {
    *answer = BaseCursor();
    return;
  }
  // A null tool, or one that is not a CToolBase, reaches ToolCursor as null and is looked up there
  // as id 0. Styles above 2 skip the table and get the outline.
  if (mode == 1 || mode == 2) {
    *answer = ToolCursor(dynamic_cast<CToolBase*>(canvasTool), mode, cursor_inputs::PenDown(),
                         rightDown, shift);
    return;
  }
  *answer = cursor_id::kOutline;
}

// Mode 1 asks for the outline and mode 2 for the tool's own picture; several rows ignore the mode
// or answer with the base cursor instead.
int32_t CKV2CursorManager::ToolCursor(CToolBase* tool, uint32_t mode, bool penDown, bool rightDown,
                                      bool shift) const {
  using namespace cursor_id;
  const int32_t base = BaseCursor();
  const bool outline = mode == 1;
  const bool stroke = canvas_ != nullptr && canvas_->GetStrokeActive() != 0;
  const uint32_t id = tool != nullptr ? tool->GetToolId() : 0u;
  // The glitter row, shared by the sprays and the cloner: the precise cursor while a stroke
  // lays paint, unless Shift asks for the outline.
  const auto spray = [&](int32_t toolCursor) {
    // For spray(125020) in mode 1, pen down gives base, and adding Shift gives kOutline. In mode
    // 2, pen down gives base and pen up gives 125020; an active stroke counts in mode 1 alone.
    if (outline) return (penDown || stroke) && !shift ? base : kOutline;
    return penDown ? base : toolCursor;
  };
  const bool magnified = magnify_ != 0;
  switch (id) {
    case kToolOilPaint:
      return outline ? kOutline : (penDown ? 125027 : 125010);
    case kToolPencil:
      return outline ? base : 125017;
    case kToolCrayon:
      return outline ? kOutline : 125012;
    case kToolChalkEntry:
      return outline ? kOutline : 125011;
    case kToolPen:
      return outline ? kOutline : 125013;
    case kToolPaletteKnife: {
      // The base cursor appears during a stroke just for tool modes above 1; in mode 2 with the
      // pen down, a knife in tool mode 1 still shows 125016.
      const bool edgeMode = tool->GetMode() > 1;
      if (outline) return (penDown || stroke) && !shift && edgeMode ? base : kOutline;
      return penDown && edgeMode ? base : 125016;
    }
    case kToolEraser:
      return outline ? kOutline : 125021;
    case kToolUnused4907:
      return kOutline;
    case kToolTube:
      return outline ? kOutline : 125018;
    case kToolSampler:
      return outline ? base : 125025;
    case kToolMove:
      // Either button hides the cursor during a move, whichever style is set and before
      // magnification is considered.
      if (penDown || rightDown) return kHidden;
      return magnified ? kMoveMagnified : kMove;
    case kToolRotate:
      return magnified ? kRotateMagnified : kRotate;
    case kToolZoom:
      return magnified ? kZoomMagnified : kZoom;
    case kToolGlitter:
      return spray(125020);
    case kToolAirBrush:
      return spray(125014);
    case kToolPaintRoller:
      return kOutline;
    case kToolWaterColour:
      return outline ? kOutline : (penDown ? 125026 : 125019);
    case kToolInkPen:
      return outline ? kOutline : 125015;
    case kToolGloopPen:
      return outline ? kOutline : 125022;
    case kToolText:
      return kSystem;
    case kToolStickerGun:
      return spray(125023);
    case kToolFill:
      return outline ? base : 125024;
    // Here the base cursor belongs to mode 2, the reverse of the pencil, sampler and fill rows,
    // which use it in mode 1.
    case kToolSelection:
      return outline ? kOutline : base;
    case kToolCloneBrush:
      return spray(125028);
    default:
      return kOutline;  // no tool, or an id outside the table
  }
}
