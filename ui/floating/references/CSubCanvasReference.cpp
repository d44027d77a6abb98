// The canvas view's pane: opening on the painting canvas, following its changed rectangles and
// replaced display image, its strip, menu, grid and records. Its pen lives in SubCanvasStroke.
#include "ui/floating/references/CSubCanvasReference.h"

#include <algorithm>
#include <bit>

#include "content/stencils/ScrapCaptureHolder.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/ReferenceDrawing.h"
#include "ui/floating/references/ReferenceGeometry.h"
#include "ui/floating/references/ReferenceHost.h"

namespace {

// The slight turn a new view lies at, as the float's own bits.
constexpr uint32_t kViewTiltBits = 0xBD365AC0u;

// Edges are half-open, so equal or crossed edges count as empty. This is what makes assigning {}
// to pending_ clear it.
bool ViewRectEmpty(const IRect& r) { return !(r.left < r.right && r.top < r.bottom); }

// Plain function for the drawing code to call back. context has to be the CSubCanvasReference
// pointer that DrawImage passes, as a void pointer cannot be adjusted between base classes.
gCStatus DrawViewGridLines(void* context, CImageBase* target, IPoint size, const IRect& drawn) {
  return static_cast<CSubCanvasReference*>(context)->DrawGrid(target, size, drawn);
}

}  // namespace

// Without a picture the size is zero, so callers check the image before storing it.
IPoint CSubCanvasReference::FittedSize() const {
  CImage* picture = GetImage();
  if (picture == nullptr) return {};
  return refgeom::FitDisplaySize({picture->GetWidth(), picture->GetHeight()}, view_ids::kViewFit);
}

gCStatus CSubCanvasReference::OnOpening(uint32_t zero, uint32_t update, uint64_t canvas) {
  // The painting's canvas arrives as a number and is only borrowed, so nothing here deletes it.
  // This canvas_ is separate from the private one in CScrapReference, which this opening does not
  // fill.
  canvas_ = reinterpret_cast<CCanvas*>(static_cast<uintptr_t>(canvas));
  if (canvas_ == nullptr) return kStatusBadParameter;
  if (GetImage() == nullptr) {
    SetImageShared(canvas_->GetDisplayImage());
    if (GetImage() == nullptr) return kStatusBadParameter;
    refrec::StoredPlacement stored;
    stored.rotation = std::bit_cast<float>(kViewTiltBits);
    stored.display = FittedSize();
    stored.location =
        refgeom::InitialLocation(stored.display, GetReferenceHost().GetWorkbenchSide(), IPoint{});
    stored.zoom = 1.0f;
    stored.pan = {};
    SetStored(stored);
  }
  // Goes straight to CKV2Reference: the scrap's opening would make a blank canvas of its own.
  const gCStatus opened = CKV2Reference::OnOpening(zero, update, 0);
  if (opened != kStatusOk) return opened;
  if (CCoWidget* card = GetCard()) {
    // The cast comes before the conversion to void pointer because callbacks of this kind turn the
    // pointer back into a CKV2Reference.
    card->SetLeftDownCallback(OnViewImageLeftDown, static_cast<CKV2Reference*>(this));
    card->SetLeftUpCallback(OnViewImageLeftUp, static_cast<CKV2Reference*>(this));
    card->SetMouseMoveCallback(OnViewImageMouseMove, static_cast<CKV2Reference*>(this));
    card->SetHeartbeatCallback(OnViewImageHeartbeat, static_cast<CKV2Reference*>(this));
    card->SetEventMask(card->GetEventMask() | widget_event::kMouseMove, 1);
  }
  return kStatusOk;
}

gCStatus CSubCanvasReference::OnClose() {
  // The painting's stroke state would keep this pane's tool and capture otherwise.
  AbandonStroke();
  return CKV2Reference::OnClose();
}

gCStatus CSubCanvasReference::DrawImage(CImageBase* target, CImageBase* source,
                                        const IRect& update) {
  ReferenceView view;
  view.zoom = GetZoom();
  view.pan = GetPanOffset();
  return DrawReferenceImage(target, source, update, view, DrawViewGridLines, this);
}

gCStatus CSubCanvasReference::DrawGrid(CImageBase* target, IPoint size, const IRect& drawn) {
  if (canvas_ == nullptr) return kStatusOk;
  return DrawCanvasGrid(canvas_->GetGridSettings(), target, size, drawn);
}

// Gathers changed rectangles into one bounding box and draws it only when flag is nonzero. For
// example, {10, 10, 20, 20} followed by {50, 5, 60, 15} leaves {10, 5, 60, 20} pending. Notices
// from other canvases are ignored as success.
gCStatus CSubCanvasReference::OnCanvasDirty(void* canvas, const IRect& rect, uint32_t flag) {
  if (canvas == nullptr || canvas != canvas_) return kStatusOk;
  if (!ViewRectEmpty(pending_)) {
    pending_ = {std::min(pending_.left, rect.left), std::min(pending_.top, rect.top),
                std::max(pending_.right, rect.right), std::max(pending_.bottom, rect.bottom)};
  } else {
    pending_ = rect;
  }
  if (flag != 0) {
    // Copied before the clearing because Flush passes pending_ itself as rect, which is emptied
    // along with it. Clearing ahead of the redraw also keeps a change reported meanwhile from
    // being wiped.
    const IRect drawn = pending_;
    pending_ = {};
    if (!ViewRectEmpty(drawn)) RefreshImageRect(drawn, 1);
  }
  return kStatusOk;
}

gCStatus CSubCanvasReference::OnCanvasChanged(void* canvas) {
  if (canvas == nullptr || canvas != canvas_) return kStatusOk;
  SetImageShared(canvas_->GetDisplayImage());
  // Pending areas were measured on the old display image and mean nothing on the new one.
  pending_ = {};
  SetZoomAndPan(1.0f, {});
  if (GetImage() == nullptr) return kStatusOk;
  if (CImWidget* shown = GetImageWidget())
    if (CImage* target = shown->GetImage()) (void)DrawWholeImage(target, GetImage());
  // Starts from the stored placement so that rotation and location survive; only the size, zoom
  // and pan are set anew for the new picture.
  refrec::StoredPlacement stored = GetStored();
  stored.display = FittedSize();
  stored.zoom = 1.0f;
  stored.pan = {};
  SetStored(stored);
  (void)ResetFrame();
  NoticeRedrawn();
  return kStatusOk;
}

void CSubCanvasReference::NoticeRedrawn() {
  (void)ForwardToEngine(reference_messages::kViewChanged, NoticeParam(), 0);
}

// Joining pending_ with itself changes nothing, so this call just forces the draw.
void CSubCanvasReference::Flush() {
  if (ViewRectEmpty(pending_) || canvas_ == nullptr) return;
  (void)OnCanvasDirty(canvas_, pending_, 1);
}

// Each case only brings the view up to date; the event then still goes to the scrap's handler,
// which does the pen and cursor work.
int64_t CSubCanvasReference::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const uint64_t mine = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(canvas_));
  switch (id) {
    case kMsgLayerChanged:
      // A stroke's end names its canvas; -1 in its place is taken for the painting's too.
      if (canvas_ != nullptr && (a == mine || a == static_cast<uint64_t>(-1))) {
        Flush();
        NoticeRedrawn();
      }
      break;
    case view_ids::kFullRedraw:
      if (canvas_ != nullptr) {
        // Replaces whatever was pending with the whole canvas, which already contains it.
        pending_ = {0, 0, canvas_->GetWidth(), canvas_->GetHeight()};
        Flush();
        NoticeRedrawn();
      }
      break;
    case view_ids::kJournalStepApplied:
      Flush();
      break;
    default:
      break;
  }
  return CScrapReference::OnWidgetEvent(id, a, b, flag);
}

// Undo and redo here act on the painting through the application's commands, not on a scrap
// journal. Other commands, copy included, do nothing.
int64_t CSubCanvasReference::OnMenuCommand(uint32_t menuId, uint32_t command) {
  if (menuId != view_ids::kMenu) return 0;
  const bool undo = command == scrap_ids::kUndo;
  if (!undo && command != scrap_ids::kRedo) return 0;
  // Stays 0 if the engine does not answer, and the command is then not sent.
  int32_t available = 0;
  (void)ForwardToEngineNoFlag(undo ? view_ids::kCanUndo : view_ids::kCanRedo, 0,
                              reinterpret_cast<uint64_t>(&available));
  if (available != 0)
    if (UiHost* host = GetUiHost())
      (void)host->HandleCommand(undo ? view_ids::kUndoCommand : view_ids::kRedoCommand, nullptr,
                                nullptr);
  return 0;
}

// No disabled list is given, as OnMenuCommand asks whether a step is available once the item is
// chosen.
gCStatus CSubCanvasReference::ShowPopupMenu() {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return kStatusOk;
  gCArray<uint32_t> checked;
  CXFormWidget* transform = GetTransformWidget();
  if (transform != nullptr && transform->IsVisible() == 0)
    (void)checked.Add(reference_commands::kHide);
  CKV3MenuInfo info;
  info.menuId = view_ids::kMenu;
  info.checked = &checked;
  return menus->ShowMenu(&info, this);
}

gCStatus CSubCanvasReference::BuildStripControls() {
  (void)AddButton(view_ids::kMenuButton);
  return kStatusOk;
}

gCStatus CSubCanvasReference::OnControlEvent(CKV2Control* control, uint64_t data) {
  if (control != nullptr && control->GetControlId() == view_ids::kMenuButton)
    return ShowPopupMenu();
  // Skips the scrap's handler, whose undo and redo buttons are not on this strip.
  return CKV2Reference::OnControlEvent(control, data);
}

gCStatus CSubCanvasReference::ReadRecord(gCStream* stream, uint32_t tag, uint64_t* size) {
  if (tag == refrec::kViewContainer) {
    *size = 0;
    return kStatusOk;
  }
  // Reserved: nothing is read, and the container reader steps over its payload.
  if (tag == view_ids::kReservedRecord) return kStatusOk;
  // A view shows the painting itself: a picture record in its container is stepped over.
  if (tag == refrec::kPicture) return kStatusOk;
  // Bypasses CScrapReference::ReadRecord, so a scrap canvas record in a view's container does not
  // create a canvas here.
  return CKV2Reference::ReadRecord(stream, tag, size);
}

// Handles kind 2 itself and passes the rest on, so kind 1 gives a scrap and anything else null.
// The caller owns the result.
CKV2Reference* MakeReferenceKind(int32_t kind) {
  if (kind == 2) return new CSubCanvasReference();
  return MakeScrapReferenceKind(kind);
}
