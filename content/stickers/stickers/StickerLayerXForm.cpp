// One placed sticker moved, turned, scaled or mirrored: by a view tool dragged over it, by the
// transform overlay's handles, or by a played-back script. Each change clears the sticker's
// cells, rebuilds its image and paints the old and new areas again from the records.
#include <algorithm>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerEditMath.h"
#include "content/stickers/stickers/StickerPlacement.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasStrokeInput.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CRegion.h"
#include "platform/Backend.h"

namespace {

// The kind word the overlay is started with for one sticker.
constexpr uint32_t kStickerXFormKind = 39;
// The overlay's steps to the next and previous target, which only a sticker layer answers.
constexpr int32_t kXFormNextTarget = 8;
constexpr int32_t kXFormPreviousTarget = 9;

// Set once the overlay's gesture has recorded its undo element; one for all sticker layers, as
// one overlay gesture runs at a time.
uint32_t gStickerGestureRecorded = 0;

// The document canvas, when it shows a view.
CCanvas* ViewedCanvas() {
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  return canvas && canvas->GetViewWidget() ? canvas : nullptr;
}

void AddXFormRect(CRegion* region, const IRect& r) {
  if (r.right > r.left && r.bottom > r.top) (void)region->AddRect(r);
}

}  // namespace

gCStatus CStickerLayer::RepaintChangedSticker(const IRect& old, const IRect& now) {
  // Old and new together: the cells of both are cleared and painted again from every record in
  // list order, so what lay under the sticker shows again where it left.
  CRegion region;
  AddXFormRect(&region, old);
  AddXFormRect(&region, now);
  return region.IsEmpty() ? kStatusOk : RenderRegion(region, nullptr);
}

gCStatus CStickerLayer::SendLayerChanged() {
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  if (!canvas) return kStatusOk;
  (void)ForwardToEngine(kMsgLayerChanged, reinterpret_cast<uint64_t>(canvas),
                        uint64_t(int64_t(canvas->GetLayerManager().IndexOf(this))));  // a notice
  return kStatusOk;
}

gCStatus CStickerLayer::RestateSticker(int32_t index, const PlacedStickerState& state) {
  PlacedSticker* record = stickers_[index];
  const IRect old = record->bounds;
  if (CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas()) canvas->ResetDirtyRows();
  if (record->image) (void)EraseStickerCells(index, 0);  // a record with an image clears
  const gCStatus built = record->SetState(state, 0);
  const gCStatus painted = RepaintChangedSticker(old, record->bounds);
  return built != kStatusOk ? built : painted;
}

FPoint CStickerLayer::PointerOnCanvas(CCanvas* canvas) {
  // The system's pointer, not a stroke's sample: a drag is no stroke, and its points are not
  // snapped to the drawing grid.
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  if (!canvas || !backend || !backend->GetPointerPosition(x, y)) return {};
  return ScreenOnCanvas(canvas, x, y);
}

FPoint CStickerLayer::ScreenOnCanvas(CCanvas* canvas, int x, int y) {
  IPoint origin;
  if (CWindowBase* main = GetMainWindow()) main->ClientToScreen(origin);
  FPoint p{float(x - origin.x), float(y - origin.y)};
  canvas->ViewToCanvasPoint(&p);
  return p;
}

gCStatus CStickerLayer::DragSticker(uint32_t toolId) {
  if (PositionLockedOrAll()) return LockedNotice();
  CCanvas* canvas = ViewedCanvas();
  CAppBase* app = GetApp();
  if (!canvas || !app) return kStatusOk;
  // Measured from where the button went down while it is still down: on a busy machine the
  // press is handled after the pointer has moved on, and a drag from the pointer by then comes
  // up short by that much.
  plat::Backend* backend = plat::ActiveBackend();
  int downX = 0, downY = 0, upX = 0, upY = 0;
  const FPoint start = backend != nullptr && !backend->PrimaryReleasePosition(upX, upY) &&
                               backend->PrimaryPressPosition(downX, downY)
                           ? ScreenOnCanvas(canvas, downX, downY)
                           : PointerOnCanvas(canvas);
  const int32_t index = HitTestSticker(start);
  if (index < 0) return kStatusOk;
  const StickerDragStart from = BeginStickerDrag(*stickers_[index], start);
  FPoint last = start;
  gCStatus status = kStatusOk;
  while (status == kStatusOk && CanvasPenIsDown()) {
    const FPoint point = PointerOnCanvas(canvas);
    if (point.x != last.x || point.y != last.y) {
      PlacedStickerState state = *stickers_[index];
      DragStickerTo(toolId, from, point, app->IsShiftDown() != 0, &state);
      status = RestateSticker(index, state);
      last = point;
    }
    // As every held press of the canvas: the button's release is read from the messages.
    app->FlushMouseMessages();
    (void)app->TickOnce();  // a failed tick is the ticker's; the drag goes on
    if (CTabletManager* tablet = app->GetTabletManager()) tablet->Update();
  }
  // The drag ends where the button went up. Under load one tick brings the last moves and the
  // release together, and the loop ends before it reads them.
  if (status == kStatusOk && backend != nullptr && backend->PrimaryReleasePosition(upX, upY) &&
      index < stickers_.Count()) {
    const FPoint point = ScreenOnCanvas(canvas, upX, upY);
    if (point.x != last.x || point.y != last.y) {
      PlacedStickerState state = *stickers_[index];
      DragStickerTo(toolId, from, point, app->IsShiftDown() != 0, &state);
      status = RestateSticker(index, state);
    }
  }
  // A drag makes no undo element and no script line; the engine hears the layer changed.
  (void)SendLayerChanged();
  return status;
}

gCStatus CStickerLayer::BeginTransformAt(FPoint point) {
  if (PositionLockedOrAll()) {
    (void)LockedNotice();
    return kStatusHandled;
  }
  const int32_t index = HitTestSticker(point);
  if (index < 0) return kStatusHandled;
  return BeginStickerXForm(index);
}

gCStatus CStickerLayer::BeginStickerXForm(int32_t index) {
  if (PositionLockedOrAll()) return LockedNotice();
  if (index < 0 || index >= stickers_.Count()) return kStatusBadParameter;
  CCanvas* canvas = ViewedCanvas();
  const PlacedSticker* record = stickers_[index];
  CSticker* sticker = record->sheet ? record->sheet->GetSticker(record->stickerIndex) : nullptr;
  if (!canvas || !sticker) return kStatusOk;
  const IPoint largest = record->sheet->GetStickerSize();
  const float side = float(std::max(largest.x, largest.y));
  const float fit = side > 0.0f ? record->baseSize / side : 1.0f;
  const float w = float(sticker->GetSize().x) * fit, h = float(sticker->GetSize().y) * fit;
  XFormParams params;
  params.flags = kStickerXFormKind;
  params.rect = {-w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f};
  params.scaleX = params.scaleY = record->scale;
  params.rotation = -record->rotation;
  params.offset = record->position;  // the box is centred on the origin
  params.flipX = record->mirrorH;
  params.flipY = record->mirrorV;
  return GetLayerTransformOverlay()->HandleInput(params, &CStickerLayer::OnStickerTransform, this,
                                                 index);
}

gCStatus CStickerLayer::ApplyStickerParams(int32_t index, const XFormParams& params) {
  PlacedSticker* record = stickers_[index];
  if (!StickerDiffersFromParams(*record, params)) return kStatusOk;
  if (gStickerGestureRecorded == 0) {
    gStickerGestureRecorded = 1;
    if (CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas()) {
      StickerUndoElement element;
      PackPlacement(*record, element.Placement());
      const gCStatus recorded = canvas->UndoRecordSticker29(this, uint32_t(index), element.bytes);
      if (recorded != kStatusOk) {
        gStickerGestureRecorded = 0;
        return recorded;
      }
    }
  }
  PlacedStickerState state = *record;
  TakeStickerParams(params, &state);
  return RestateSticker(index, state);
}

gCStatus CStickerLayer::OnStickerTransform(void* target, int32_t index, XFormParams* params,
                                           int32_t phase) {
  auto* layer = static_cast<CStickerLayer*>(target);
  if (!layer || !params || !ViewedCanvas()) return kStatusOk;
  const int32_t count = layer->stickers_.Count();
  if (index < 0 || index >= count) return kStatusOk;
  switch (phase) {
    case kXFormNextTarget:
    case kXFormPreviousTarget: {
      const int32_t step = phase == kXFormNextTarget ? 1 : count - 1;
      const int32_t other = (index + step) % count;
      return other == index ? kStatusOk : layer->BeginStickerXForm(other);
    }
    case kXFormCancel: {
      // The record holds the transform from before the gesture: it is put back, and the
      // gesture's undo element goes with it.
      const gCStatus status = layer->ApplyStickerParams(index, *params);
      if (gStickerGestureRecorded != 0) {
        gStickerGestureRecorded = 0;
        (void)GetUndoJournal()->RewindLastRecord();  // nothing else is lost by a failed rewind
      }
      return status;
    }
    case kXFormConfirm: {
      const gCStatus status = layer->ApplyStickerParams(index, *params);
      (void)layer->SendLayerChanged();
      StickerScriptRecorder* recorder = GetStickerScriptRecorder();
      if (recorder->IsRecording()) recorder->RecordStickerXForm(index, StickerXFormOf(*params));
      return status;
    }
    case kXFormBegin:
      gStickerGestureRecorded = 0;
      return layer->ApplyStickerParams(index, *params);
    default:
      return layer->ApplyStickerParams(index, *params);
  }
}

gCStatus CStickerLayer::ApplyScriptTransform(int32_t index, const XFormParams& params) {
  if (PositionLockedOrAll()) return LockedNotice();
  CCanvas* canvas = ViewedCanvas();
  if (!canvas) return kStatusOk;
  if (index < 0 || index >= stickers_.Count()) return kStatusBadParameter;
  PlacedSticker* record = stickers_[index];
  if (!StickerDiffersFromParams(*record, params)) return kStatusOk;
  StickerUndoElement element;
  PackPlacement(*record, element.Placement());
  gCStatus status = canvas->UndoRecordSticker29(this, uint32_t(index), element.bytes);
  if (status != kStatusOk) return status;
  PlacedStickerState state = *record;
  TakeStickerParams(params, &state);
  status = RestateSticker(index, state);
  (void)SendLayerChanged();
  return status;
}
