/*
 * Runs a transform of one layer, a group or all layers from the press to the commit.
 * BeginLayersTransform measures the content and hands its box to the overlay, which reports back
 * through OnLayersTransform. That callback copies each change into the live view and repaints the
 * old and new areas found by CollectTransformRegion. ApplyLayersTransform later takes the
 * transform out of the live view and writes it into the layers, so the live view must stay
 * untouched until then. ApplyTransformRecord goes round the live view: it takes an explicit
 * transform and records undo itself.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/commands/LiveTransformRecord.h"
#include "engine/layers/detail/LiveView.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/render/CDynamicRenderer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr uint32_t kLayerTransformProgressSteps = 100;
constexpr uint32_t kGroupOverlayFlags = 0x2F;
constexpr uint32_t kAllLayersOverlayFlags = 0xAF;
// Edge of the squares CollectTransformRegion sorts its area into; its column and row counts shift
// by 8, so the two must change together.
constexpr int32_t kRegionCell = 256;

// Either lock keeps a layer from being moved; the paint lock is not asked here.
bool PositionOrAllLocked(const CLayerBase* layer) {
  return layer->GetPositionLocked() != 0 || layer->GetLockAll() != 0;
}

// What the overlay's callback keeps between its calls; one such transform runs at a time.
struct OverlayCallbackState {
  // The overlay's offset at the last change handled, compared with the next record to tell whether
  // anything moved.
  FPoint offset;
  // Set once a cancel or confirm has been dealt with, so that the end event after it does not
  // commit again.
  uint32_t finished = 0;
};
OverlayCallbackState gOverlayState;

// Also true for inverted boxes, which Intersection returns when its inputs do not meet.
bool IsEmptyRect(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

IRect Intersection(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// A float box rounded half away from zero and grown by `grow` on every side.
IRect RoundedGrown(double left, double top, double right, double bottom, int32_t grow) {
  // With grow 1, a left edge of 2.5 rounds to 3 and ends at 2, while a right edge of 10.5 rounds
  // to 11 and ends at 12.
  return {RoundHalfAway(static_cast<float>(left)) - grow,
          RoundHalfAway(static_cast<float>(top)) - grow,
          RoundHalfAway(static_cast<float>(right)) + grow,
          RoundHalfAway(static_cast<float>(bottom)) + grow};
}

// The selected pixels' bounds of a selection mask (upper byte below 0xFF); empty without any.
IRect SelectionMaskBounds(CImage16* mask) {
  IRect out{0, 0, 0, 0};
  if (!mask) return out;
  CImNav16 nav(mask);
  if (!nav.IsLocked()) return out;
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const uint16_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      // Only the upper byte counts: 0xFF12 is unselected, 0xFE12 is selected.
      if ((row[x] >> 8) == 0xFF) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // right only leaves -1 when a selected pixel was met, so this catches a mask with nothing
  // selected before INT32_MAX can leak out.
  if (right < 0) return out;
  // Right and bottom are exclusive: a single selected pixel at (3, 5) gives {3, 5, 4, 6}.
  return {left, top, right + 1, bottom + 1};
}

}  // namespace

// With pickLayer 0 or an active selection the current layer is used, wherever the press fell.
// Otherwise the layers are tried from the highest index down, and the first that accepts the point
// becomes the current one. kStatusHandled means that no layer took the press.
gCStatus CLayerManager::BeginLayerTransformAt(FPoint point, uint32_t pickLayer) {
  CCanvas* canvas = GetCanvasObject();
  const bool selection = canvas && canvas->GetSelectionOn();
  LayerContentHost* content = GetLayerContentHost();
  if (pickLayer == 0 || selection) {
    CLayerBase* layer = ClampCurrentLayer();
    if (!layer) return kStatusHandled;
    // A selection skips the test of the point and transforms the layer directly. Without one, a
    // layer that declines the point still gets a transform: a sticker layer holding exactly one
    // sticker starts on that sticker, and others start as a whole.
    if (!selection) {
      const gCStatus at = layer->BeginTransformAt(point);
      if (at == 0) return kStatusOk;
      if (layer->GetType() == kLayerSticker && content->PlacedStickerCount(layer) == 1)
        return content->BeginStickerXForm(layer, 0);
    }
    return layer->BeginTransform();
  }
  for (int32_t i = layers_.Count() - 1; i >= 0; --i) {
    CLayerBase* layer = layers_.GetAtChecked(i);
    if (!layer || PositionOrAllLocked(layer) || !(layer->effectiveOpacity > 0.0f) ||
        layer->effectiveVisible == 0)
      continue;
    const gCStatus at = layer->BeginTransformAt(point);
    // kStatusHandled from a layer means the point missed it, so the search goes on below; another
    // non-zero status is a real failure and ends it.
    if (at == kStatusHandled) continue;
    if (at != 0) return at;
    // The manager keeps its own index; the engine and the interface hear of it.
    (void)SetCurrentLayer(i);  // always kStatusOk
    // The message carries a pointer to this local, so the index is readable only while the call
    // runs.
    int32_t announced = i;
    (void)ForwardToEngine(kMsgSelectLayer, 0, PointerParam(&announced));  // a notice
    return kStatusOk;
  }
  return kStatusHandled;
}

// Gives the inclusive span of indices a transform covers. A group's end marker lies below its
// begin marker, so with the end at 2 and the begin at 5 the span is 2 to 5. A group without a
// matching end marker gives just its begin marker, and an index that is no group gives the whole
// stack.
void CLayerManager::TransformRange(int32_t index, int32_t* first, int32_t* last) const {
  const CLayerBase* layer = layers_.GetAtChecked(index);
  if (index >= 0 && index < layers_.Count() && layer && IsGroupBeginMarker(layer->GetType())) {
    int32_t end = index;
    for (int32_t i = 0; i < index; ++i) {
      const CLayerBase* other = layers_.GetAtChecked(i);
      if (other && other->GetType() == kLayerGroupEnd && other->groupBeginIndex == index) {
        end = i;
        break;
      }
    }
    *first = end;
    *last = index;
    return;
  }
  *first = 0;
  *last = layers_.Count() - 1;
}

// An index outside the stack means all layers. A paint-type layer is passed to its own
// BeginTransform, and a group end marker does nothing; what remains is treated as a group and
// shares the overlay path with the all-layers case.
gCStatus CLayerManager::BeginLayersTransform(int32_t index) {
  CDynamicRenderer* live = InstalledLiveView();
  CCanvas* canvas = GetCanvasObject();
  if (!live || !canvas) return kStatusOk;
  const int32_t count = layers_.Count();
  bool group = false;
  if (index >= 0 && index < count) {
    CLayerBase* layer = layers_.GetAtChecked(index);
    if (!layer) return kStatusOk;
    if (layer->GetLockAll() || layer->GetPaintLocked()) return layer->RefuseLocked();
    const int32_t type = layer->GetType();
    if (IsPaintTypeLayer(type)) return layer->BeginTransform();
    if (type == kLayerGroupEnd) return kStatusOk;
    group = true;
  }
  if (CLayerBase* current = ClampCurrentLayer())
    if (current->GetType() == kLayerText) GetLayerContentHost()->SetEditing(current, 0);
  int32_t first = 0, last = count - 1;
  if (group) TransformRange(index, &first, &last);
  // Leftovers of an earlier transform must go before the offset is read below as the overlay's
  // starting offset.
  live->ResetLiveTransform();
  // Four times -1 stands for "no content yet", the same mark GetContentBounds uses for an empty
  // layer, so the first real box replaces it instead of being joined with it.
  IRect bounds{-1, -1, -1, -1};
  for (int32_t i = first; i <= last; ++i) {
    auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(i));
    if (!paint || !IsPaintTypeLayer(paint->GetType()) || paint->GetLockAll() ||
        paint->GetPaintLocked())
      continue;
    const IRect b = paint->GetContentBounds(nullptr);
    if (b.left == -1 && b.top == -1 && b.right == -1 && b.bottom == -1) continue;
    bounds = bounds.left == -1 ? b : RectUnion(bounds, b);
  }
  if (bounds.left == -1 && bounds.right == -1) return kStatusOk;
  // Only the selected part will move, so the overlay's box shrinks to it, unless the live view is
  // set to take whole layers.
  if (canvas->GetSelectionOn() && live->wholeLayer == 0)
    bounds = Intersection(bounds, SelectionMaskBounds(canvas->GetSelectionMask()));
  if (!((bounds.left < bounds.right && bounds.top < bounds.bottom) || bounds.left >= 0))
    return kStatusOk;
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  XFormParams options;
  options.flags = group ? kGroupOverlayFlags : kAllLayersOverlayFlags;
  options.rect = {static_cast<float>(bounds.left), static_cast<float>(bounds.top),
                  static_cast<float>(bounds.right), static_cast<float>(bounds.bottom)};
  options.offset = {live->offsetX, live->offsetY};
  // `this` returns to OnLayersTransform as its context; -1 there stands for all layers, otherwise
  // it is the group's begin marker.
  return GetLayerTransformOverlay()->HandleInput(options, &CLayerManager::OnLayersTransform, this,
                                                 group ? index : -1);
}

// The overlay calls this for each event. A begin, a cancel or a confirm first shows any change in
// the record, like a plain update, and only then takes its own step. An end event shows nothing
// and commits only if no cancel or confirm came before it.
gCStatus CLayerManager::OnLayersTransform(void* context, int32_t index, XFormParams* record,
                                          int32_t event) {
  auto* self = static_cast<CLayerManager*>(context);
  CDynamicRenderer* live = InstalledLiveView();
  CCanvas* canvas = self ? self->GetCanvasObject() : nullptr;
  CWidget* view = canvas ? canvas->GetViewWidget() : nullptr;
  if (!live || !view || !record) return kStatusOk;
  if (event == kXFormEnd) {
    if (gOverlayState.finished) return kStatusOk;
  } else {
    // Without this reset, the finished flag of the previous transform would make this one's end
    // event do nothing.
    if (event == kXFormBegin) gOverlayState = OverlayCallbackState{};
    // The record turns the opposite way from the live view: a rotation of -0.25 equals a live
    // angle of 0.25, hence the minus sign. The offset is compared with the last one seen here, not
    // with the live view's.
    const bool changed = record->offset.x != gOverlayState.offset.x ||
                         record->offset.y != gOverlayState.offset.y ||
                         record->rotation != -live->angle || record->scaleX != live->scaleX ||
                         record->scaleY != live->scaleY || record->flipX != live->flipX ||
                         record->flipY != live->flipY;
    if (changed) {
      CRegion region;
      // The region is collected twice into one object: here with the old transform, to erase where
      // the layers were, and again after the live view has taken the new one, to draw where they
      // are now. Collecting only once would leave stale pixels in the view.
      gCStatus status = self->CollectTransformRegion(&region, index, live);
      if (status != 0) return status;
      gOverlayState.offset = record->offset;
      TakeOverlayState(live, *record, {canvas->GetWidth(), canvas->GetHeight()});
      live->layerIndex = index;
      if ((status = self->CollectTransformRegion(&region, index, live)) != 0) return status;
      status = live->RenderRegionToImage(canvas->GetDisplayImage(), canvas, region, index,
                                         live->wholeLayer, self->GetLayerCount() - 1);
      if (status != 0) return status;
      for (const IRect& r : region) view->InvalidateRect(r, 0);
    }
    // The last argument of the finish message tells the outcomes apart: 0 for a cancel, 1 for a
    // commit.
    if (event == kXFormCancel) {
      (void)self->ForwardToEngine(kMsgFinishTransform, PointerParam(self), 0);  // a request
      gOverlayState.finished = 1;
      return kStatusOk;
    }
    if (event != kXFormConfirm) return kStatusOk;
  }
  // A result of 1 puts the question to the interface in place of the finish message. The transform
  // counts as finished here either way, so a later end event neither asks nor commits again.
  if (self->TransformNeedsConversion(index) == 1) {
    (void)self->ForwardToUINoFlag(kMsgAskConvert, PointerParam(self), 0);  // the answer comes later
  } else {
    (void)self->ForwardToEngine(kMsgFinishTransform, PointerParam(self), 1);  // a request
  }
  gOverlayState.finished = 1;
  return kStatusOk;
}

uint32_t CLayerManager::TransformNeedsConversion(int32_t index) {
  CDynamicRenderer* live = InstalledLiveView();
  // Equal scaling needs no conversion: 1.5 by 1.5 returns 0 at once, while 1.5 by 1.0 goes on to
  // look for text and stickers.
  if (!live || live->scaleX == live->scaleY) return 0;
  const int32_t count = layers_.Count();
  int32_t first = 0, last = count - 1;
  if (index >= 0 && index < count) {
    CLayerBase* layer = layers_.GetAtChecked(index);
    if (layer && !PositionOrAllLocked(layer)) {
      if (IsPaintTypeLayer(layer->GetType())) return layer->BeginTransform();
      if (IsGroupBeginMarker(layer->GetType())) {
        TransformRange(index, &first, &last);
        last = count - 1;
      }
    }
  }
  // One unlocked text or sticker layer is enough to ask; locked ones are passed over because they
  // will not be transformed.
  for (int32_t i = std::max(first, 0); i <= last; ++i) {
    const CLayerBase* layer = layers_.GetAtChecked(i);
    if (layer && (layer->GetType() == kLayerText || layer->GetType() == kLayerSticker) &&
        !PositionOrAllLocked(layer))
      return 1;
  }
  return 0;
}

// Commits the live transform. With no transform running it returns kStatusOk and sends no notices.
gCStatus CLayerManager::ApplyLayersTransform() {
  CDynamicRenderer* live = InstalledLiveView();
  if (!live || live->layerIndex == kNoLiveTransform) return kStatusOk;
  const CellTransform transform = LiveTransformOf(*live);
  const uint32_t whole = live->wholeLayer;
  const int32_t target = live->layerIndex;
  // Transform, whole-layer flag and target are copied out first, because from here on the live
  // view no longer holds them.
  live->ResetLiveTransform();
  gCProgress progress(kLayerTransformProgressSteps, gCString(), 0);
  const IPoint size{CanvasWidth(), CanvasHeight()};
  const int32_t count = layers_.Count();
  // With ownLocks a locked layer is skipped without an error, as suits a pass over all layers. The
  // single-layer call passes false since its lock was already tested and refused.
  auto apply = [&](int32_t i, bool ownLocks) -> gCStatus {
    auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(i));
    if (!paint || !IsPaintTypeLayer(paint->GetType())) return kStatusOk;
    if (ownLocks && PositionOrAllLocked(paint)) return kStatusOk;
    return paint->Transform(transform, size, whole);
  };
  gCStatus status = kStatusOk;
  if (target == -1) {
    for (int32_t i = 0; i < count && status == 0; ++i) status = apply(i, true);
  } else {
    if (count == 0) return kStatusOk;
    // A target beyond the stack falls on the nearest layer: with three layers, 7 becomes 2.
    const int32_t index = std::clamp(target, 0, count - 1);
    CLayerBase* layer = layers_.GetAtChecked(index);
    if (!layer) return kStatusOk;
    if (PositionOrAllLocked(layer)) return layer->RefuseLocked();
    const int32_t type = layer->GetType();
    if (IsGroupBeginMarker(type)) {
      int32_t first = index, last = index;
      TransformRange(index, &first, &last);
      // Goes from the begin marker down to the end marker and stops at the first failure; the
      // markers themselves are skipped by the type test.
      for (int32_t i = last; i >= first && status == 0; --i) {
        CLayerBase* member = layers_.GetAtChecked(i);
        // A locked member stays where it is, as the preview showed it.
        if (member && IsPaintTypeLayer(member->GetType()) && !PositionOrAllLocked(member))
          status = static_cast<CLayer*>(member)->Transform(transform, size, whole);
      }
    } else if (type == kLayerPaint || type == kLayerSticker) {
      status = apply(index, false);
    }
  }
  // After a failure the engine gets neither the modified notice nor the render request.
  if (status != 0) return status;
  (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
  (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 1);      // a notice
  return kStatusOk;
}

// Applies a given transform to one layer, or to all when index is negative. Locked layers are
// skipped in the pass over all, but a single locked layer is refused with an error status. The
// live view is neither read nor changed.
gCStatus CLayerManager::ApplyTransformRecord(int32_t index, const CellTransform* parameters) {
  const int32_t count = layers_.Count();
  if (!parameters || index >= count) return kStatusBadParameter;
  gCProgress progress(kLayerTransformProgressSteps, gCString(), 0);
  LayerScriptRecorder* recorder = GetLayerScriptRecorder();
  if (recorder->IsRecording()) recorder->RecordLayerXForm(index, *parameters);
  UndoJournal* journal = GetUndoJournal();
  const IPoint size{CanvasWidth(), CanvasHeight()};
  uint8_t block[kLiveTransformRecordSize];
  // The undo journal stores the transform in this encoded form, next to the layers it records.
  EncodeLiveTransform(*parameters, block);
  gCStatus status = kStatusOk;
  if (index < 0) {
    // The journal has to record before the first layer changes; if it fails, the method returns
    // with the layers untouched.
    if ((status = journal->RecordAllLayers(block, &progress)) != 0) return status;
    for (int32_t i = 0; i < count && status == 0; ++i) {
      auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(i));
      if (paint && IsPaintTypeLayer(paint->GetType()) && !PositionOrAllLocked(paint))
        status = paint->Transform(*parameters, size, 0);
    }
    if (status != 0) return status;
  } else {
    auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(index));
    if (!paint || !IsPaintTypeLayer(paint->GetType())) return kStatusBadParameter;
    if (PositionOrAllLocked(paint)) return paint->RefuseLocked();
    if ((status = journal->RecordLayer(index, block, &progress)) != 0) return status;
    // The last argument is 0 here, where the live commit passes the live view's wholeLayer flag.
    if ((status = paint->Transform(*parameters, size, 0)) != 0) return status;
  }
  (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
  (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 1);      // a notice
  if (CCanvas* canvas = GetCanvasObject())
    if (CWidget* view = canvas->GetViewWidget()) view->Update();
  return kStatusOk;
}

// Adds to region, in view coordinates, the area the layers cover under the live transform. It
// finds the visible part of the canvas, maps each layer's tile bounds through the transform, clips
// them and gathers them in a grid of squares. Missing objects, an empty stack or a canvas out of
// sight add nothing and still return kStatusOk.
gCStatus CLayerManager::CollectTransformRegion(CRegion* region, int32_t index,
                                               const CDynamicRenderer* live) {
  CCanvas* canvas = GetCanvasObject();
  CWidget* view = canvas ? canvas->GetViewWidget() : nullptr;
  const int32_t count = layers_.Count();
  if (!region || !live || !view || count == 0) return kStatusOk;
  int32_t first = 0, last = count - 1;
  if (index != -1) {
    const int32_t clamped = std::clamp(index, 0, count - 1);
    const CLayerBase* layer = layers_.GetAtChecked(clamped);
    if (!layer) return kStatusOk;
    first = last = clamped;
    if (IsGroupBeginMarker(layer->GetType())) {
      // -1 means the end marker has not been found; the loop stops at the first match, and a group
      // without one adds nothing.
      first = -1;
      for (int32_t i = 0; i < clamped && first < 0; ++i) {
        const CLayerBase* other = layers_.GetAtChecked(i);
        if (!other) return kStatusOk;
        if (other->GetType() == kLayerGroupEnd && other->groupBeginIndex == clamped) first = i;
      }
      if (first < 0) return kStatusOk;
    }
  }
  const int32_t width = canvas->GetWidth(), height = canvas->GetHeight();
  const IRect viewRect{0, 0, view->GetWidth(), view->GetHeight()};
  // The canvas area the view shows.
  double vl = 1e30, vt = 1e30, vr = -1e30, vb = -1e30;
  const IPoint corners[4] = {
      {0, 0}, {viewRect.right, 0}, {0, viewRect.bottom}, {viewRect.right, viewRect.bottom}};
  // Four corners are needed because in a turned view two opposite ones would not bound the visible
  // area.
  for (const IPoint& c : corners) {
    const IPoint root = canvas->ViewToRoot(c);
    const FPoint p =
        canvas->ViewToCanvas(FPoint{static_cast<float>(root.x), static_cast<float>(root.y)});
    vl = std::min(vl, static_cast<double>(p.x));
    vr = std::max(vr, static_cast<double>(p.x));
    vt = std::min(vt, static_cast<double>(p.y));
    vb = std::max(vb, static_cast<double>(p.y));
  }
  vl = std::max(vl, 0.0);
  vt = std::max(vt, 0.0);
  vr = std::min(vr, static_cast<double>(width));
  vb = std::min(vb, static_cast<double>(height));
  if (vr - vl <= 0.0 || vb - vt <= 0.0) return kStatusOk;
  // Clips a canvas box to the visible part, grows it to cover rounding, then maps it to the view
  // and clips it again, since growing can push it past the edge.
  auto toView = [&](double l, double t, double r, double b, int32_t grow) {
    const IRect box =
        RoundedGrown(std::max(l, vl), std::max(t, vt), std::min(r, vr), std::min(b, vb), grow);
    return Intersection(canvas->CanvasRectToView(box), viewRect);
  };
  // With no transform running the whole visible canvas is taken, so a first preview repaints
  // everything in sight.
  if (live->layerIndex == kNoLiveTransform) {
    const IRect r = toView(vl, vt, vr, vb, 1);
    return IsEmptyRect(r) ? kStatusOk : region->AddRect(r);
  }
  if (live->distortionKind == kCellDistortionBilinear ||
      live->distortionKind == kCellDistortionPerspective) {
    double l = 1e30, t = 1e30, r = -1e30, b = -1e30;
    for (const FPoint& c : live->corners) {
      // A corner that is infinite or not a number has no usable box, so nothing is added.
      if (!std::isfinite(c.x) || !std::isfinite(c.y)) return kStatusOk;
      l = std::min(l, static_cast<double>(c.x));
      r = std::max(r, static_cast<double>(c.x));
      t = std::min(t, static_cast<double>(c.y));
      b = std::max(b, static_cast<double>(c.y));
    }
    const IRect box = toView(l, t, r, b, 2);
    return IsEmptyRect(box) ? kStatusOk : region->AddRect(box);
  }
  // Affine: the inverse of the steps that read a layer cell for each canvas cell, so that the
  // area is exactly where the preview and the commit put the layer.
  const CellTransform transform = LiveTransformOf(*live);
  // A view 1000 wide gives 3 + 1 = 4 columns, reaching to 1024. At exactly 1024 there are 5, the
  // last staying empty.
  const int32_t columns = (viewRect.right >> 8) + 1, rows = (viewRect.bottom >> 8) + 1;
  std::vector<IRect> cells;
  try {
    cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), IRect{0, 0, 0, 0});
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
  for (int32_t i = first; i <= last; ++i) {
    auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(i));
    if (!paint || !IsPaintTypeLayer(paint->GetType())) continue;
    CRegion tiles;
    gCStatus status = paint->GetTileBounds(&tiles);
    if (status != 0) return status;
    if (tiles.IsEmpty()) continue;
    const IRect tb = tiles.Bounds();
    const CellTransformSteps steps =
        AffineCellSteps(transform, {width, height}, paint->GetSize(), {0, 0}, false);
    // The steps are fixed-point with 16 fraction bits: 98304 becomes 1.5.
    const double k = 1.0 / 65536.0;
    const double a = static_cast<double>(steps.colX) * k, c = static_cast<double>(steps.rowX) * k;
    const double b = static_cast<double>(steps.colY) * k, d = static_cast<double>(steps.rowY) * k;
    const double det = a * d - b * c;
    // A determinant near zero cannot be inverted, so the layer is left out; written as a negated
    // test, it also catches a NaN.
    if (!(std::fabs(det) > 1e-12)) continue;
    const double sx0 = static_cast<double>(steps.startX) * k;
    const double sy0 = static_cast<double>(steps.startY) * k;
    double l = 1e30, t = 1e30, r = -1e30, bt = -1e30;
    // Two cells of margin on each side: tiles from 0 to 256 are measured from -2 to 258.
    const double px[2] = {tb.left - 2.0, tb.right + 2.0}, py[2] = {tb.top - 2.0, tb.bottom + 2.0};
    for (double x : px)
      for (double y : py) {
        // Source x = start + u a + v c, y = start + u b + v d, solved for the canvas cell (u, v).
        const double ex = x - sx0, ey = y - sy0;
        // Cramer's rule. For a layer shown at double size a and d are 0.5 and b and c are 0, so
        // det is 0.25; with start 0, source x 100 gives u = 100 * 0.5 / 0.25 = 200.
        const double u = (ex * d - ey * c) / det, v = (a * ey - b * ex) / det;
        l = std::min(l, u);
        // A canvas cell reaches from u to u + 1, so the far edges take in one more.
        r = std::max(r, u + 1.0);
        t = std::min(t, v);
        bt = std::max(bt, v + 1.0);
      }
    const IRect box = toView(l, t, r, bt, 1);
    if (IsEmptyRect(box)) continue;
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t col = 0; col < columns; ++col) {
        const IRect cell{col * kRegionCell, row * kRegionCell, (col + 1) * kRegionCell,
                         (row + 1) * kRegionCell};
        // The box is cut along the grid: {200, 0, 300, 100} becomes {200, 0, 256, 100} and {256,
        // 0, 300, 100}. Each square keeps one box joined over all layers, which limits the number
        // of rectangles however many layers there are.
        const IRect part = Intersection(box, cell);
        if (IsEmptyRect(part)) continue;
        IRect& slot = cells[static_cast<size_t>(row * columns + col)];
        slot = IsEmptyRect(slot) ? part : RectUnion(slot, part);
      }
  }
  // Read before the loop, since the first rectangle added would change the answer. The grid's
  // boxes cannot overlap each other, but they can overlap what the region already holds, as on the
  // callback's second collection; then AddRect is used.
  const bool wasEmpty = region->IsEmpty();
  for (const IRect& cell : cells) {
    if (IsEmptyRect(cell)) continue;
    const gCStatus status = wasEmpty ? region->AppendRect(cell) : region->AddRect(cell);
    if (status != 0) return status;
  }
  return kStatusOk;
}
