// The reference pane's drawing, strip, menu, messages and painting-file container.
#include <cmath>
#include <memory>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTimeStep.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/ReferenceDrawing.h"
#include "ui/floating/references/ReferenceGeometry.h"
#include "ui/floating/references/ReferenceHost.h"

namespace {

// The images of the resource pool: a picture handed to the tracing manager lives there.
constexpr int32_t kPooledPictures = 1;

// The context must have been passed as a CKV2Reference pointer, as DrawImage does with this: a
// cast back from void* cannot adjust a pointer of another type.
gCStatus DrawPaneGridLines(void* context, CImageBase* target, IPoint size, const IRect& drawn) {
  return static_cast<CKV2Reference*>(context)->DrawGrid(target, size, drawn);
}

gCStatus ReadPaneRecord(void* context, gCStream* stream, uint32_t tag, uint64_t* size) {
  return static_cast<CKV2Reference*>(context)->ReadRecord(stream, tag, size);
}

gCStatus WritePaneRecords(void* context, gCStream* stream) {
  return static_cast<CKV2Reference*>(context)->WriteRecords(stream);
}

}  // namespace

// ---- Drawing ----

FPoint CKV2Reference::GetClampedOffset() const {
  // Applies the same clamp as DrawReferenceImage, so a pressed point maps to the picture pixel
  // drawn under it. pan_ itself is left as it is, and is returned unclamped while there is no
  // picture or shown image.
  CImage* shown = imageWidget_ != nullptr ? imageWidget_->GetImage() : nullptr;
  if (shown == nullptr || image_ == nullptr) return pan_;
  return refgeom::ClampedOffset({shown->GetWidth(), shown->GetHeight()},
                                {image_->GetWidth(), image_->GetHeight()}, zoom_, pan_);
}

gCStatus CKV2Reference::DrawImage(CImageBase* target, CImageBase* source, const IRect& update) {
  ReferenceView view;
  view.zoom = zoom_;
  view.pan = pan_;
  // Only the pane's own picture has reduced copies; another source is read as it is.
  if (source == image_) view.pyramid = Pyramid();
  return DrawReferenceImage(target, source, update, view, DrawPaneGridLines, this);
}

gCStatus CKV2Reference::DrawWholeImage(CImageBase* target, CImageBase* source) {
  if (source == nullptr) return kStatusBadParameter;
  return DrawImage(target, source, {0, 0, source->GetWidth(), source->GetHeight()});
}

gCStatus CKV2Reference::DrawGrid(CImageBase* target, IPoint size, const IRect& drawn) {
  // An absent or hidden grid has to answer kStatusOk: another status would end DrawReferenceImage
  // before its grey fill.
  if (grid_ == nullptr || grid_->visible == 0) return kStatusOk;
  const FPoint offset{static_cast<float>(refgeom::RoundHalfAway(pan_.x)),
                      static_cast<float>(refgeom::RoundHalfAway(pan_.y))};
  DrawGridLines(*grid_, target, {static_cast<float>(size.x), static_cast<float>(size.y)}, drawn,
                zoom_, offset, nullptr);
  return kStatusOk;
}

void CKV2Reference::RedrawShown() {
  if (imageWidget_ == nullptr || image_ == nullptr) return;
  // The picture is drawn into the widget's own image first and the widget invalidated after, so
  // that the repaint finds the new pixels. A failed draw is not reported to the caller.
  if (CImage* shown = imageWidget_->GetImage()) {
    (void)DrawWholeImage(shown, image_);
    imageWidget_->Invalidate(1);
  }
}

// The thumbnail is resampled from the shown image, not from image_, so it carries the pane's
// current zoom, pan and grid. Clearing the target first leaves the bars beside the thumbnail
// clear; with nothing to show, the target is not touched at all.
gCStatus CKV2Reference::DrawInto(CImageBase* target) {
  CImage* shown = imageWidget_ != nullptr ? imageWidget_->GetImage() : nullptr;
  if (shown == nullptr || target == nullptr || shown->GetWidth() <= 0 || target->GetWidth() <= 0)
    return kStatusOk;
  const IRect r = ThumbnailRect({imageWidget_->GetWidth(), imageWidget_->GetHeight()},
                                {target->GetWidth(), target->GetHeight()});
  target->Clear();
  // ThumbnailRect counts from zero, while the navigator's rectangle includes the target's origin.
  const IPoint origin = target->GetOrigin();
  const IRect at{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
  CImNav to(target, &at);
  CImNav from(shown);
  if (!to.IsLocked() || !from.IsLocked()) return kStatusNoMemory;
  return ResampleImage(&to, &from, true);
}

// The answer (-1, 0) stands for a pane whose parts or picture are not there yet.
FPoint CKV2Reference::MapFramePointToImage(FPoint point) const {
  if (imageWidget_ == nullptr || card_ == nullptr || strip_ == nullptr || image_ == nullptr)
    return {-1.0f, 0.0f};
  return refgeom::FrameToImage(point, {image_->GetWidth(), image_->GetHeight()},
                               {imageWidget_->GetWidth(), imageWidget_->GetHeight()}, zoom_,
                               GetClampedOffset());
}

FPoint CKV2Reference::MapImagePointToFrame(FPoint point) const {
  if (imageWidget_ == nullptr || card_ == nullptr || strip_ == nullptr || image_ == nullptr)
    return {-1.0f, 0.0f};
  return refgeom::ImageToFrame(point, {image_->GetWidth(), image_->GetHeight()},
                               {imageWidget_->GetWidth(), imageWidget_->GetHeight()}, zoom_,
                               GetClampedOffset());
}

// Changes only zoom_ and pan_; the caller has to redraw, for example with RedrawShown.
void CKV2Reference::ZoomBy(FPoint delta) {
  if (image_ == nullptr) return;
  refgeom::ZoomBy(&zoom_, &pan_, delta, {image_->GetWidth(), image_->GetHeight()});
}

// The sum is stored unclamped; drawing and point mapping clamp their own copies.
void CKV2Reference::PanBy(FPoint delta) { pan_ = refgeom::PanBy(pan_, delta, rotation_); }

// ---- The strip ----

gCStatus CKV2Reference::StepStrip() {
  // Runs on each heartbeat of the card and slides the strip out while the window is under the
  // cursor. The animated value v drives both the opacity of the strip's contents and the strip's
  // position.
  CTimeStep* step = GetStripStep();
  if (step == nullptr || card_ == nullptr || strip_ == nullptr) return kStatusOk;
  bool under = false;
  if (CPaletteWindow* window = GetPaletteWindow()) under = window->IsUnderCursor() != 0;
  // The target of 400 is twice the 200 at which the strip is fully out. Once the value has passed
  // 200, the strip stays out on the way back until the value falls below 200 again.
  const float target = under ? 400.0f : 0.0f;
  // The animation is started only when the target changes; otherwise each heartbeat would start it
  // afresh.
  if (step->GetTarget() != target) step->AnimateTo(target);
  int32_t v = refgeom::RoundHalfAway(step->Update());
  v = std::max(0, std::min(v, 200));
  if (stripContents_ != nullptr && stripContents_->GetOpacity() != static_cast<uint32_t>(v))
    stripContents_->SetOpacity(static_cast<uint32_t>(v), 1);
  // For a strip 60 high, h is 50. At v = 0 its top is 60 above the card's bottom, so it lies
  // wholly behind or over the card; at v = 100 it is 35 above, and at v = 200 only 10, the part
  // that still overlaps.
  const int32_t h = strip_->GetHeight() - 10;
  const int32_t slide = refgeom::RoundHalfAway(static_cast<float>(h * v) / 200.0f);
  const int32_t cardBottom = card_->GetPosition().y + card_->GetHeight();
  const int32_t y = cardBottom - h - 10 + slide;
  if (y != strip_->GetPosition().y) {
    // The redraw is requested before the move, while the strip still stands at its old place.
    strip_->InvalidateRect({-20, -20, 1000, h - slide + 10}, 0);
    (void)strip_->SetPosition(strip_->GetPosition().x, y, 1);
  }
  return kStatusOk;
}

gCStatus CKV2Reference::OnCardHeartbeat(void* pane, CWidget*) {
  return static_cast<CKV2Reference*>(pane)->StepStrip();
}

// ---- Menu ----

gCStatus CKV2Reference::ShowPopupMenu() {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return kStatusOk;
  // The menu info holds only pointers to these arrays, so they must live until ShowMenu returns.
  gCArray<uint32_t> checked;
  gCArray<uint32_t> disabled;
  CXFormWidget* transform = GetTransformWidget();
  if (transform != nullptr && transform->IsVisible() == 0)
    (void)checked.Add(reference_commands::kHide);
  if (grid_ == nullptr) {
    (void)disabled.Add(reference_commands::kGrid);
  } else if (grid_->visible != 0) {
    (void)checked.Add(reference_commands::kGrid);
  }
  CKV3MenuInfo info;
  // DoMenuCommand compares against this same id and ignores commands from another menu.
  info.menuId = static_cast<uint32_t>(GetKindId());
  info.checked = &checked;
  info.disabled = &disabled;
  return menus->ShowMenu(&info, this);
}

// Kind 1 hands the engine a copy and keeps its own picture; another kind hands over image_ itself,
// after making sure that a pool holds it. If the copy or the pool fails, no message is sent.
gCStatus CKV2Reference::RunTracingImage() {
  CImage* picture = image_;
  if (picture == nullptr) return kStatusBadParameter;
  if (kind_ == 1) {
    picture = new CImage(*image_);
    // The constructor returns no status, so a copy whose width differs from the source's is taken
    // as failed for lack of memory.
    if (picture->GetWidth() != image_->GetWidth()) {
      delete picture;
      // A picture that is already pooled skips this branch and is not added a second time.
      return kStatusNoMemory;
    }
  } else if (image_->GetPooled() == 0) {
    // The tracing manager keeps the picture after the pane goes: the pool owns it from now.
    CResourcePool* pool = GetAppPool(kPooledPictures);
    if (pool == nullptr) return kStatusNoMemory;
    const gCStatus added = pool->Add(image_);
    if (added != kStatusOk) return added;
  }
  const int64_t status =
      ForwardToEngine(reference_messages::kTracingImage, 0, reinterpret_cast<uint64_t>(picture));
  // The engine answers in 64 bits; the low 32 carry the status, and the casts through unsigned
  // types keep exactly those.
  return status == 0 ? kStatusOk
                     : static_cast<gCStatus>(static_cast<uint32_t>(static_cast<uint64_t>(status)));
}

gCStatus CKV2Reference::DoMenuCommand(uint32_t menuId, uint32_t command) {
  if (menuId != static_cast<uint32_t>(GetKindId())) return kStatusOk;
  // OnMenuCommand sees the command first; its answer 2 means it is done, and neither the switch
  // nor the cursor update below runs.
  if (OnMenuCommand(menuId, command) == 2) return kStatusOk;
  switch (command) {
    case reference_commands::kResetSize:
      (void)ResetFrame();
      // Recorded after the reset, because RecordTransform reads the pane's current size and place.
      RecordTransform();
      break;
    // The message asks for this pane's deletion, so no member is read after it on this path; keep
    // it that way when adding steps here.
    case reference_commands::kDelete:
      (void)ForwardToEngine(reference_messages::kDeleteMe, reinterpret_cast<uint64_t>(this),
                            reinterpret_cast<uint64_t>(this));
      if (CWindowBase* main = GetMainWindow())
        if (auto* root = dynamic_cast<CWidget*>(main->GetRootWidget())) root->Update();
      break;
    case reference_commands::kTracingImage: {
      CWindowBase* main = GetMainWindow();
      auto* root = main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
      gCStatus status = kStatusOk;
      {
        // The canvas takes the picture and shows it in one redraw, not once for each step.
        BackdropUpdateHold hold(root);
        status = RunTracingImage();
        // The tracing is shown only once the engine has accepted the picture.
        if (status == kStatusOk) (void)ForwardToEngine(reference_messages::kShowTracing, 0, 1);
      }
      // The painting's redraws waited for the hold; the error box must not find them pending.
      if (root != nullptr) root->Update();
      if (status != kStatusOk) {
        gCString text;
        GetAppString(&text, kReferenceTracingFailed, 0);
        if (UiHost* host = GetUiHost()) host->ShowErrorMessage(status, text);
        return kStatusOk;
      }
      break;
    }
    case reference_commands::kResetView:
      zoom_ = 1.0f;
      pan_ = {};
      RedrawShown();
      (void)ForwardToEngine(reference_messages::kViewChanged, reinterpret_cast<uint64_t>(this), 0);
      // The redraw, the message and the recording all follow the two assignments, since the
      // recorder is given zoom_ and pan_ as they stand now.
      RecordTransform();
      break;
    case reference_commands::kHide: {
      // A toggle: a hidden pane is shown, while a visible one, or one without a transform widget,
      // is hidden.
      CXFormWidget* transform = GetTransformWidget();
      (void)SetShown(transform != nullptr && transform->IsVisible() == 0 ? 1 : 0, 1);
      break;
    }
    case reference_commands::kToolbox:
      GetReferenceHost().AddToToolbox(id_);
      break;
    case reference_commands::kGrid:
      if (grid_ != nullptr) {
        grid_->visible = grid_->visible != 0 ? 0 : 1;
        RedrawShown();
      }
      break;
    default:
      break;
  }
  if (UiHost* host = GetUiHost()) host->UpdateCursor();
  return kStatusOk;
}

// Nothing is gathered unless a script is being recorded. The index is -1 for a pane the manager
// does not list, and the size stays zero without an image widget.
void CKV2Reference::RecordTransform() {
  ReferenceHost& host = GetReferenceHost();
  if (!host.IsRecording()) return;
  ReferenceXForm xform;
  xform.index = host.IndexOf(this);
  xform.location = CurrentLocation();
  if (imageWidget_ != nullptr) xform.size = {imageWidget_->GetWidth(), imageWidget_->GetHeight()};
  xform.zoom = zoom_;
  xform.rotation = rotation_;
  xform.pan = pan_;
  host.RecordReferenceImageXForm(xform);
}

// ---- Messages ----

gCStatus CKV2Reference::OnCanvasDirty(void*, const IRect&, uint32_t) { return kStatusOk; }
gCStatus CKV2Reference::OnCanvasChanged(void*) { return kStatusOk; }
// An answer of 2 would tell OnWidgetEvent that the press is dealt with; this one lets it go on to
// the pan and zoom buttons.
gCStatus CKV2Reference::OnStripControlPressed(CKV2Control*, uint64_t) { return kStatusOk; }

gCStatus CKV2Reference::OnControlEvent(CKV2Control* control, uint64_t) {
  if (control != nullptr && control->GetControlId() == reference_ids::kMenuButton)
    return ShowPopupMenu();
  return kStatusOk;
}

// The meaning of a and b depends on the id: they carry pointers for control events and the cursor
// query, plain numbers for a menu command. The menu command answers 2; the other ids answer 0.
int64_t CKV2Reference::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case 0xFF00103Bu: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control == nullptr || OnStripControlPressed(control, b) == 2) return 0;
      const uint32_t which = control->GetControlId();
      if (which == reference_ids::kPanButton || which == reference_ids::kZoomButton)
        (void)TrackPanZoomControl(control->GetWidget());
      return 0;
    }
    case 0xFF00103Cu:
      (void)OnControlEvent(reinterpret_cast<CKV2Control*>(a), b);
      return 0;
    case reference_messages::kCursorQuery:
      if (b != 0) {
        const int32_t cursor = CursorFor(reinterpret_cast<CWidget*>(a));
        // At -2 the caller's value is left untouched; other results, -1 included, are written
        // through b.
        if (cursor != -2) *reinterpret_cast<int32_t*>(b) = cursor;
      }
      return 0;
    case kMsgPaneMenuCommand:
      (void)DoMenuCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
      // The answer is 2 whatever DoMenuCommand returned, as its status is dropped here.
      return 2;
    default:
      break;
  }
  // A set redraws the shown picture through the grid itself: the pane is its reference view.
  if (id >= kMsgGridVisible && id <= 0xFF0011B6u && grid_ != nullptr)
    (void)grid_->HandleMessage(id, a, b, flag);
  return 0;
}

// ---- The painting file ----

gCStatus CKV2Reference::WriteRecords(gCStream* stream) {
  return refrec::WritePictureRecord(stream, image_);
}

// The local pointer starts as image_, so a changed pointer afterwards means that the record
// brought a new picture. SetImage then takes it even if the read reported an error, and that error
// is still returned.
gCStatus CKV2Reference::ReadRecord(gCStream* stream, uint32_t tag, uint64_t* size) {
  CImage* picture = image_;
  const gCStatus s = refrec::ReadPlacementRecord(stream, tag, size, &stored_, &picture);
  if (picture != image_) (void)SetImage(picture);
  return s;
}

gCStatus CKV2Reference::WriteContainer(gCStream* stream) {
  // Checked before the first write, so a pane without its widgets puts nothing into the stream.
  if (imageWidget_ == nullptr || GetTransformWidget() == nullptr) return kStatusNoMemory;
  refrec::PlacementRecord placement;
  placement.id = id_;
  placement.rotation = rotation_;
  // The size stored is the one shown on the card, not the picture's own.
  placement.display = {imageWidget_->GetWidth(), imageWidget_->GetHeight()};
  placement.location = CurrentLocation();
  placement.zoom = zoom_;
  placement.pan = pan_;
  return refrec::WriteContainer(stream, GetRecordTag(), placement, WritePaneRecords, this);
}

gCStatus CKV2Reference::ReadContainer(gCStream* stream, uint64_t size) {
  // Reset first, so that a record absent from the stream leaves a default and not a value from an
  // earlier read.
  stored_ = refrec::StoredPlacement{};
  const gCStatus s = refrec::ReadContainer(stream, size, ReadPaneRecord, this);
  // These are copied even when the read failed, so after an error they hold whatever had been read
  // by then, or defaults.
  display_ = stored_.display;
  location_ = stored_.location;
  savedId_ = stored_.savedId;
  return s;
}
