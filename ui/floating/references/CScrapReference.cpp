/*
 * Runs a floating pane whose picture is a canvas that can be painted on. Opening either takes up
 * the canvas a record reader left behind or makes a blank one, then shares its display image with
 * the pane and hooks the card's pointer callbacks. Mouse and tablet presses meet in the left-down
 * callback, which hit-tests the card and sends picture points to the canvas and the rest to the
 * frame code. The canvas reports painted areas back through RefreshImageRect. Strip buttons and
 * the popup menu share one journal step, and canvas_ may be null until opening, so the methods
 * test it.
 */
#include "ui/floating/references/CScrapReference.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "content/stencils/CScrapCanvas.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/backbone/document/ProjectFileWriter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/ReferenceGeometry.h"
#include "ui/floating/references/ReferenceHost.h"

namespace {

// The slight turn a new scrap lies at, as the float's own bits so it is the same everywhere.
constexpr uint32_t kScrapTiltBits = 0xBD365AC0u;

uint64_t PaneParam(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

FPoint AsF(IPoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

}  // namespace

// kind_ is the number MakeScrapReferenceKind answers to, so the two must stay equal.
CScrapReference::CScrapReference() : CKV2Reference(gCString()) {
  kind_ = 1;
  stripContentsId_ = scrap_ids::kStripContents;
}

// Defined here because the header only forward-declares CScrapCanvas and unique_ptr needs the full
// type to delete it. reset() nulls canvas_ before deleting, so a call back into the pane during
// the deletion finds no canvas, while the pane's other members still exist.
CScrapReference::~CScrapReference() { canvas_.reset(); }

// Builds in a local and moves it into canvas_ only after every step has succeeded. A failure on
// the way destroys the half-made canvas and leaves canvas_ as it was.
gCStatus CScrapReference::MakeCanvas() {
  auto canvas = std::make_unique<CScrapCanvas>();
  canvas->SetOwner(this);
  gCStatus s = canvas->Init();
  if (s != kStatusOk) return s;
  CProjectInfo info;
  info.width = kScrapSide;
  info.height = kScrapSide;
  const int64_t setUp =
      canvas->HandleMessage(kMsgSetUpProject, PaneParam(this), PaneParam(&info), 1);
  if (setUp != 0) return static_cast<gCStatus>(static_cast<uint32_t>(setUp));
  if (s != kStatusOk) return s;
  // Without a renderer the canvas is still accepted; only this first rendering of its display
  // image is skipped.
  if (CanvasRenderer* renderer = GetCanvasRenderer()) {
    s = renderer->RenderTiles(canvas->GetDisplayImage(), canvas.get(), 1, -1, -1, nullptr, 0);
    if (s != kStatusOk) return s;
  }
  canvas_ = std::move(canvas);
  return kStatusOk;
}

// A null image means nothing has been shared with the pane yet. Within that, a null canvas_ means
// no record supplied one, so a blank canvas is made and given a fresh placement. A canvas that was
// read keeps the placement already stored and only has its image shared.
gCStatus CScrapReference::OnOpening(uint32_t zero, uint32_t update, uint64_t) {
  if (GetImage() == nullptr) {
    if (canvas_ == nullptr) {
      const gCStatus made = MakeCanvas();
      if (made != kStatusOk) return made;
      CImage* picture = canvas_->GetDisplayImage();
      refrec::StoredPlacement stored;
      stored.rotation = std::bit_cast<float>(kScrapTiltBits);
      stored.display =
          refgeom::FitDisplaySize({picture->GetWidth(), picture->GetHeight()}, kScrapSide);
      // Needs stored.display, so the fitted size has to be worked out first.
      stored.location =
          refgeom::InitialLocation(stored.display, GetReferenceHost().GetWorkbenchSide(), IPoint{});
      stored.zoom = 1.0f;
      stored.pan = {};
      SetStored(stored);
      PlacedAnew();
    }
    SetImageShared(canvas_->GetDisplayImage());
  }
  // Reached when the pane already has an image but no canvas: there would be nothing to paint on,
  // so the opening is refused.
  if (canvas_ == nullptr) return kStatusBadParameter;
  // The card is fetched only after the base opening has succeeded, and the callbacks are set on it
  // afterwards.
  const gCStatus opened = CKV2Reference::OnOpening(zero, update, 0);
  if (opened != kStatusOk) return opened;
  if (CCoWidget* card = GetCard()) {
    card->SetLeftDownCallback(OnImageLeftDown, this);
    card->SetLeftUpCallback(OnImageLeftUp, this);
    card->SetMouseMoveCallback(OnImageMouseMove, this);
    card->SetHeartbeatCallback(OnImageHeartbeat, this);
    // The move bit is added to the mask the card already has, so the events it listened to before
    // stay on.
    card->SetEventMask(card->GetEventMask() | widget_event::kMouseMove, 1);
  }
  UpdateUndoButtons(0);
  return kStatusOk;
}

// Only the stroke is dropped here. canvas_ stays with the pane until it is destroyed or another
// canvas record is read.
gCStatus CScrapReference::OnClose() {
  if (canvas_ != nullptr) canvas_->AbandonStroke();
  return CKV2Reference::OnClose();
}

CWidget* CScrapReference::GetPictureFrame() { return GetCard(); }

// The class has two bases, whose addresses can differ. Notices are matched by comparing this
// number, so it must be taken from the CKV2Reference part each time.
uint64_t CScrapReference::NoticeParam() { return PaneParam(static_cast<CKV2Reference*>(this)); }

// Takes a rectangle in picture pixels, redraws that part of the widget's scaled image and
// invalidates the matching widget area. A missing or empty picture returns early, which also keeps
// the divisions below from dividing by zero.
void CScrapReference::RefreshImageRect(const IRect& rect, int32_t update) {
  CImWidget* shown = GetImageWidget();
  CImage* picture = GetImage();
  CImage* target = shown != nullptr ? shown->GetImage() : nullptr;
  if (target == nullptr || picture == nullptr || picture->GetWidth() <= 0 ||
      picture->GetHeight() <= 0)
    return;
  const FPoint pan = GetClampedOffset();
  const int32_t px = refgeom::RoundHalfAway(pan.x), py = refgeom::RoundHalfAway(pan.y);
  // One picture pixel more on each side: the scaled copy's edge pixels blend their neighbours.
  const IRect moved{rect.left - px - 1, rect.top - py - 1, rect.right - px + 1,
                    rect.bottom - py + 1};
  if (DrawImage(target, picture, moved) != kStatusOk) return;
  // Widget pixels per picture pixel, zoom included. With a 400 wide picture, a 200 wide target and
  // zoom 1 this is 0.5.
  const float sx =
      static_cast<float>(target->GetWidth()) / static_cast<float>(picture->GetWidth()) * GetZoom();
  const float sy = static_cast<float>(target->GetHeight()) /
                   static_cast<float>(picture->GetHeight()) * GetZoom();
  // Rounds outward so partly covered pixels are included. At scale 0.5 and pan 6, a rect from 10
  // to 20 becomes 3 to 15 in moved, then 1.5 to 7.5, and so 1 to 8 here.
  const IRect area{static_cast<int32_t>(std::floor(static_cast<float>(moved.left) * sx)),
                   static_cast<int32_t>(std::floor(static_cast<float>(moved.top) * sy)),
                   static_cast<int32_t>(std::ceil(static_cast<float>(moved.right) * sx)),
                   static_cast<int32_t>(std::ceil(static_cast<float>(moved.bottom) * sy))};
  shown->InvalidateRect(area, update != 0 ? 1u : 0u);
}

gCStatus CScrapReference::DrawGrid(CImageBase* target, IPoint size, const IRect& drawn) {
  if (canvas_ == nullptr) return kStatusOk;
  return DrawCanvasGrid(canvas_->GetGridSettings(), target, size, drawn);
}

// Takes the settings as a parameter so that CSubCanvasReference can draw another canvas's grid
// through the same code. A hidden grid counts as success.
gCStatus CScrapReference::DrawCanvasGrid(const CanvasGridSettings& grid, CImageBase* target,
                                         IPoint size, const IRect& drawn) {
  if (grid.visible == 0) return kStatusOk;
  const FPoint pan = GetPanOffset();
  // The pan is rounded with the function RefreshImageRect uses, so the lines shift by whole
  // picture pixels.
  const FPoint offset{static_cast<float>(refgeom::RoundHalfAway(pan.x)),
                      static_cast<float>(refgeom::RoundHalfAway(pan.y))};
  DrawGridLines(grid, target, {static_cast<float>(size.x), static_cast<float>(size.y)}, drawn,
                GetZoom(), offset, nullptr);
  return kStatusOk;
}

gCStatus CScrapReference::CopyToClipboard() {
  if (canvas_ == nullptr) return kStatusOk;
  // The scrap's canvas answers only its own few messages: its layer manager is asked itself.
  return static_cast<gCStatus>(
      static_cast<uint32_t>(canvas_->GetLayerManager().HandleMessage(kMsgCopyLayer, 0, 0, 1)));
}

// The tests run from general to particular: foreign widget, Alt or sampler, no picture, then the
// zone under the pointer. Where no zone is hit, which includes a pointer on the strip outside the
// card's zones, the tool id itself is the answer.
int32_t CScrapReference::ScrapCursorFor(CWidget* widget) {
  if (widget == nullptr || (widget != GetCard() && widget != GetStrip())) return -2;
  // Stays -1 if the engine leaves it unwritten, and is then returned as the tool's own pointer.
  int32_t tool = -1;
  (void)ForwardToEngineNoFlag(reference_messages::kToolId, 0, reinterpret_cast<uint64_t>(&tool));
  CAppBase* app = GetApp();
  if ((app != nullptr && app->IsAltDown() != 0) || tool == kSamplerToolId) return -1;
  if (GetImageWidget() == nullptr || GetCard() == nullptr) return tool;
  IPoint pointer{};
  if (app != nullptr) app->GetPointerPosition(pointer);
  // Converts in place, since HitZone works on card points and the app reports window ones.
  GetCard()->WindowToLocal(pointer);
  const int32_t zone = HitZone(AsF(pointer), nullptr);
  if (zone < 0) return tool;
  // Over the picture the tool paints, so it shows its own pointer.
  return zone == 8 ? -1 : refgeom::ZoneCursor(zone);
}

// Returns 0 when the event is not for the picture, so the caller sees it as untaken: no widget, no
// tablet, or a pen outside zone 8.
int64_t CScrapReference::OnPenEvent() {
  CAppBase* app = GetApp();
  CTabletManager* tablet = app != nullptr ? app->GetTabletManager() : nullptr;
  CCoWidget* card = GetCard();
  if (GetImageWidget() == nullptr || tablet == nullptr || card == nullptr) return 0;
  PenState pen;
  if (tablet->PollPointerInput(pen) != 0) return 1;
  // The tablet reports in the main window's client frame, and the pane floats in a window of
  // its own: through the screen, or a pen over the picture would land beside it.
  IPoint local{refgeom::RoundHalfAway(pen.x), refgeom::RoundHalfAway(pen.y)};
  // ClientToScreen turns the client corner (0, 0) into its screen position, which is then added.
  // With the corner at (300, 200), a pen at (120, 80) becomes (420, 280).
  if (CWindowBase* main = GetMainWindow()) {
    IPoint origin{};
    main->ClientToScreen(origin);
    local = {local.x + origin.x, local.y + origin.y};
  }
  card->WindowToLocal(local);
  // The picture widget is inactive (the card takes its presses), so a search for the widget
  // under the pen never finds it: the card's picture zone is where the pen is over the picture.
  if (HitZone(AsF(local), nullptr) != 8) return 0;
  CWidget* claim = nullptr;
  const gCStatus s = PressPicture(card, claim, local);
  return s != kStatusOk ? static_cast<int64_t>(s) : 2;
}

// Sends a tablet press down the same path as a mouse press, so both get the same zone test and
// routing. Being virtual, it lets a derived pane put its own press here.
gCStatus CScrapReference::PressPicture(CWidget* card, CWidget*& claim, IPoint local) {
  return OnImageLeftDown(static_cast<CKV2Reference*>(this), card, claim, local);
}

// Buttons follow the journal in both enabled state and opacity. Without a canvas both are off.
void CScrapReference::UpdateUndoButtons(uint32_t redraw) {
  const bool canUndo = canvas_ != nullptr && canvas_->CanUndo();
  const bool canRedo = canvas_ != nullptr && canvas_->CanRedo();
  const struct {
    uint32_t id;
    bool on;
  } buttons[] = {{scrap_ids::kUndoButton, canUndo}, {scrap_ids::kRedoButton, canRedo}};
  for (const auto& b : buttons) {
    CKV2Control* control = FindControl(b.id);
    // A strip need not have these buttons: CSubCanvasReference builds its own without them and
    // still arrives here through the view-changed event.
    if (control == nullptr) continue;
    (void)control->SetEnabled(b.on ? 1 : 0, 1, 0);
    if (CWidget* widget = control->GetWidget())
      (void)widget->SetOpacity(b.on ? scrap_ids::kEnabledOpacity : scrap_ids::kDisabledOpacity, 0);
  }
  // One update of the strip contents covers both buttons. OnOpening passes 0 and leaves this out.
  if (redraw != 0)
    if (CWidget* contents = GetStripContents()) contents->Update();
}

// Nonzero steps back, 0 steps forward. An empty direction is success without touching the journal,
// and the buttons are refreshed even when the step fails.
gCStatus CScrapReference::Step(uint32_t undo) {
  if (canvas_ == nullptr) return kStatusOk;
  if (undo != 0 ? !canvas_->CanUndo() : !canvas_->CanRedo()) return kStatusOk;
  const gCStatus s = canvas_->StepJournal(undo);
  UpdateUndoButtons(1);
  return s;
}

gCStatus CScrapReference::ShowPopupMenu() {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return kStatusOk;
  gCArray<uint32_t> checked;
  gCArray<uint32_t> disabled;
  CXFormWidget* transform = GetTransformWidget();
  if (transform != nullptr && transform->IsVisible() == 0)
    (void)checked.Add(reference_commands::kHide);
  if (canvas_ == nullptr || !canvas_->CanRedo()) (void)disabled.Add(scrap_ids::kRedo);
  if (canvas_ == nullptr || !canvas_->CanUndo()) (void)disabled.Add(scrap_ids::kUndo);
  CKV3MenuInfo info;
  info.menuId = scrap_ids::kMenu;
  // info holds pointers to arrays local to this method, so they are valid only until it returns.
  info.checked = &checked;
  info.disabled = &disabled;
  return menus->ShowMenu(&info, this);
}

// Results are dropped so that one failed button does not stop the others; UpdateUndoButtons skips
// any that are absent.
gCStatus CScrapReference::BuildStripControls() {
  (void)AddButton(scrap_ids::kMenuButton);
  (void)AddButton(scrap_ids::kUndoButton);
  (void)AddButton(scrap_ids::kRedoButton);
  return kStatusOk;
}

gCStatus CScrapReference::OnControlEvent(CKV2Control* control, uint64_t data) {
  if (control == nullptr) return kStatusOk;
  switch (control->GetControlId()) {
    case scrap_ids::kMenuButton:
      return ShowPopupMenu();
    case scrap_ids::kUndoButton:
      return Step(1);
    case scrap_ids::kRedoButton:
      return Step(0);
    default:
      return CKV2Reference::OnControlEvent(control, data);
  }
}

// Returns 0 whatever happened, so a failed step or copy is not reported. Step tests the journal
// again, which makes a command with nothing to undo or redo harmless.
int64_t CScrapReference::OnMenuCommand(uint32_t menuId, uint32_t command) {
  if (menuId != scrap_ids::kMenu) return 0;
  if (command == scrap_ids::kUndo) (void)Step(1);
  if (command == scrap_ids::kRedo) (void)Step(0);
  if (command == scrap_ids::kCopy) (void)CopyToClipboard();
  return 0;
}

// For a cursor query, a carries the widget and b the address of an int32_t for the answer, which
// may be 0. A -2 answer falls through to the base, and a view-changed notice reaches it too after
// the buttons are refreshed.
int64_t CScrapReference::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kMsgTabletPen) {
    if (GetImageWidget() != nullptr) return OnPenEvent();
  } else if (id == reference_messages::kCursorQuery) {
    const int32_t cursor = ScrapCursorFor(reinterpret_cast<CWidget*>(a));
    if (cursor != -2) {
      if (b != 0) *reinterpret_cast<int32_t*>(b) = cursor;
      return 0;
    }
  }
  if (id == reference_messages::kViewChanged && a == NoticeParam()) UpdateUndoButtons(1);
  return CKV2Reference::OnWidgetEvent(id, a, b, flag);
}

gCStatus CScrapReference::OnImageLeftDown(void* pane, CWidget* widget, CWidget*& handledBy,
                                          IPoint point) {
  auto* self = static_cast<CScrapReference*>(static_cast<CKV2Reference*>(pane));
  if (UiHost* host = GetUiHost()) host->UpdateCursor();
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  FPoint picture{};
  // HitZone also fills picture with the point in picture coordinates, which PenDown needs. Any
  // zone but 8 belongs to the frame, as does every press while there is no canvas.
  if (self->canvas_ == nullptr || self->GetImageWidget() == nullptr ||
      self->HitZone(AsF(point), &picture) != 8)
    return OnFramePressed(pane, widget, handledBy, point);
  return RoutePictureAnswer(pane, widget, handledBy, point, self->canvas_->PenDown(picture));
}

gCStatus CScrapReference::RoutePictureAnswer(void* pane, CWidget* widget, CWidget*& handledBy,
                                             IPoint point, gCStatus answer) {
  auto* self = static_cast<CScrapReference*>(static_cast<CKV2Reference*>(pane));
  if (answer == kStatusOk) {
    handledBy = widget;
    return kStatusOk;
  }
  if (answer == kScrapPressToPane) return OnFramePressed(pane, widget, handledBy, point);
  if (answer == kScrapPressToPanZoom) {
    CWidget* tree = self->GetRootWidget();
    // The pan and zoom drag is tracked on a hidden widget of the pane's tree. If it is not found
    // the press ends quietly, with no widget claimed.
    CWidget* hidden = tree != nullptr ? tree->FindChildById(reference_ids::kHidden) : nullptr;
    return hidden != nullptr ? self->TrackPanZoomControl(hidden) : kStatusOk;
  }
  return answer;
}

// The release is claimed even when no stroke is active. The point is mapped without a zone test,
// so a stroke can end outside the picture.
gCStatus CScrapReference::OnImageLeftUp(void* pane, CWidget* widget, CWidget*& handledBy,
                                        IPoint point) {
  auto* self = static_cast<CScrapReference*>(static_cast<CKV2Reference*>(pane));
  handledBy = widget;
  if (self->canvas_ == nullptr || self->canvas_->GetStrokeActive() == 0) return kStatusOk;
  return self->canvas_->PenUp(self->MapFramePointToImage(AsF(point)));
}

// Unlike the release, this does not ask for an active stroke: PenMove also receives moves made
// with no stroke running.
gCStatus CScrapReference::OnImageMouseMove(void* pane, CWidget* widget, CWidget*& handledBy,
                                           IPoint point) {
  auto* self = static_cast<CScrapReference*>(static_cast<CKV2Reference*>(pane));
  handledBy = widget;
  if (self->canvas_ == nullptr) return kStatusOk;
  return self->canvas_->PenMove(self->MapFramePointToImage(AsF(point)));
}

gCStatus CScrapReference::OnImageHeartbeat(void* pane, CWidget* widget) {
  // One flag shared by all panes. If the work below leads to another heartbeat, that one returns
  // at once instead of nesting.
  static bool running = false;
  if (running) return kStatusOk;
  running = true;
  auto* self = static_cast<CScrapReference*>(static_cast<CKV2Reference*>(pane));
  gCStatus s = kStatusOk;
  CAppBase* app = GetApp();
  // During a stroke the current pointer position is fed in on each beat, so the canvas gets
  // samples even while the pointer rests and no move callback comes.
  if (app != nullptr && self->canvas_ != nullptr && self->canvas_->GetStrokeActive() != 0 &&
      self->canvas_->GetStrokeTool() != nullptr && self->GetCard() != nullptr) {
    IPoint pointer{};
    app->GetPointerPosition(pointer);
    self->GetCard()->WindowToLocal(pointer);
    s = self->canvas_->PenMove(self->MapFramePointToImage(AsF(pointer)));
  }
  if (s == kStatusOk) s = OnCardHeartbeat(pane, widget);
  // Every path after the flag is set must come through here; an early return in between would
  // silence the heartbeats of all scrap panes for good.
  running = false;
  return s;
}

namespace {

constexpr char16_t kScrapProjectName[] = u"Scrap Canvas";

// The painting document's writer and reader work on the engine the UI talks to; without it
// (a pane outside the program) a scrap is neither written nor read.
CDWXBackbone* ScrapEngine() { return dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget()); }

}  // namespace

// The record holds one whole project between BeginChunk and EndChunk. A failure in between returns
// with the chunk still open, so the output is then not a complete record.
gCStatus CScrapReference::WriteRecords(gCStream* stream) {
  if (stream == nullptr || canvas_ == nullptr) return kStatusBadParameter;
  CDWXBackbone* engine = ScrapEngine();
  if (engine == nullptr) return kStatusBadParameter;
  ChunkSizePatch patch;
  gCStatus s = BeginChunk(stream, scrap_ids::kCanvasRecord, &patch);
  if (s != kStatusOk) return s;
  CProjectInfo info;
  info.width = static_cast<uint32_t>(canvas_->GetWidth());
  info.height = static_cast<uint32_t>(canvas_->GetHeight());
  info.name = gCString(kScrapProjectName);
  s = SaveProjectFile(engine->GetDocument(), canvas_.get(), &info, stream, kProjectContentScrap);
  if (s != kStatusOk) return s;
  return EndChunk(stream, patch);
}

gCStatus CScrapReference::ReadRecord(gCStream* stream, uint32_t tag, uint64_t* size) {
  // A container has no payload of its own to step over. Size 0 lets the reader go on with the
  // first record inside it.
  if (tag == refrec::kScrapContainer) {
    *size = 0;
    return kStatusOk;
  }
  if (tag == scrap_ids::kCanvasRecord) return ReadScrapCanvas(stream, *size);
  // A scrap's picture is its canvas: a picture record in its container (a damaged or made-up
  // file) is stepped over, or the pane would show that picture and paint on the canvas.
  if (tag == refrec::kPicture) return kStatusOk;
  return CKV2Reference::ReadRecord(stream, tag, size);
}

gCStatus CScrapReference::ReadScrapCanvas(gCStream* stream, uint64_t size) {
  CDWXBackbone* engine = ScrapEngine();
  if (engine == nullptr || stream == nullptr) return kStatusBadParameter;
  // The old canvas goes first, so a failed read leaves none rather than the earlier one, and a
  // second canvas record replaces the first.
  canvas_.reset();
  auto canvas = std::make_unique<CScrapCanvas>();
  canvas->SetOwner(this);
  gCStatus s = canvas->Init();
  if (s != kStatusOk) return s;
  CProjectInfo info;
  // Only starting values for the load. The sizes used afterwards are asked of the canvas itself.
  info.width = kScrapSide;
  info.height = kScrapSide;
  info.name = gCString(kScrapProjectName);
  s = LoadProjectIntoCanvas(engine->GetDocument(), stream, static_cast<int64_t>(size), 1.0f, &info,
                            canvas.get());
  if (s != kStatusOk) return s;
  // The scrap's journal starts empty at the size read, whatever the loader's set-up did.
  s = canvas->GetJournal().AttachCanvas(canvas->GetWidth(), canvas->GetHeight(), canvas.get());
  if (s != kStatusOk) return s;
  // Rendered before the canvas is handed over, so that OnOpening shares a display image already
  // showing the loaded layers.
  if (CanvasRenderer* renderer = GetCanvasRenderer()) {
    s = renderer->RenderTiles(canvas->GetDisplayImage(), canvas.get(), 1, -1, -1, nullptr, 0);
    if (s != kStatusOk) return s;
  }
  canvas_ = std::move(canvas);
  return kStatusOk;
}

// The caller receives a plain new object and has to take ownership of it.
CKV2Reference* MakeScrapReferenceKind(int32_t kind) {
  return kind == 1 ? new CScrapReference() : nullptr;
}
