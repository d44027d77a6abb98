/*
 * Converts, merges, duplicates and flattens layers in the manager's list, where a higher index
 * lies further up and a group's end marker sits below its begin marker. The operations that take
 * `recordUndo` write the undo record before they change the list, and UndoRecordScope rewinds it
 * on a failing return unless Keep was called. New layers are made before the layers they replace
 * are destroyed, so running out of memory does not cost the old ones. After a change the groups
 * are updated and the engine is asked to draw the canvas again.
 */
#include <algorithm>

#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kDuplicateSteps = 100;

// Messages carry their arguments as 64-bit integers, so a pointer travels as its numeric value.
uint64_t MergeLayersAsParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Guards the static_cast to CLayer in ConvertToPaintLayer: a type added here must derive from
// CLayer. Null gives false.
bool IsConvertible(const CLayerBase* layer) {
  return layer && (layer->GetType() == kLayerText || layer->GetType() == kLayerSticker);
}

// Text and sticker layers give null as well, so MergeLayers composites only when both layers are
// plain paint by then.
CLayer* AsPaintLayer(CLayerBase* layer) {
  return layer && layer->GetType() == kLayerPaint ? dynamic_cast<CLayer*>(layer) : nullptr;
}

// Merges take (height x 11) / 10 steps; the compositor reports one a row.
uint32_t MergeSteps(int32_t height) {
  // 1000 rows give 1100 steps, so the rows alone stop 100 short and FinishProgress takes the
  // report to its total. The product is taken in 64 bits because height x 11 leaves 32 bits above
  // about 195 million rows.
  return height > 0 ? static_cast<uint32_t>((static_cast<int64_t>(height) * 11) / 10) : 0u;
}

void FinishProgress(gCProgress& progress) {
  // A cancelled or unwatched report changes nothing of the merge.
  (void)progress.SetStepOf(progress.GetTotalSteps(), gCProgress::kKeepTotal);
}

// An undo record written whole or dropped: a record cut short would replay garbage.
class UndoRecordScope {
 public:
  UndoRecordScope() : journal_(GetUndoJournal()) {}
  ~UndoRecordScope() {
    if (open_) (void)journal_->RewindLastRecord();  // drops what the failed step wrote
  }
  UndoRecordScope(const UndoRecordScope&) = delete;
  UndoRecordScope& operator=(const UndoRecordScope&) = delete;

  UndoJournal* operator->() const { return journal_; }
  // Call this once a record has begun, and Keep once the change it describes has gone through; a
  // return in between then rewinds the record. Without this call, as when no undo is wanted, the
  // destructor leaves the journal alone.
  void Opened() { open_ = true; }
  void Keep() { open_ = false; }

 private:
  UndoJournal* journal_;
  bool open_ = false;
};

}  // namespace

// Swaps a text or sticker layer for a paint layer in the same slot, so indices held by callers
// stay valid while pointers to the old layer do not. The index is clamped, and a layer of another
// type is left alone with kStatusOk.
gCStatus CLayerManager::ConvertToPaintLayer(int32_t index) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusOk;
  index = std::clamp(index, 0, count - 1);
  CLayerBase* layer = layers_.GetAtChecked(index);
  if (!IsConvertible(layer)) return kStatusOk;
  if (layer->GetPaintLocked() || layer->GetLockAll()) return layer->RefuseLocked();
  auto* paint = new CLayer();
  if (!paint) return kStatusNoMemory;
  paint->SetType(kLayerPaint);
  const gCStatus status = static_cast<CLayer*>(layer)->ConvertInto(paint);
  if (status != 0) {
    DestroyLayer(paint);
    return status;
  }
  // The slot gets the new layer before the old one is destroyed, so the list does not hold a
  // deleted pointer.
  layers_.Data()[index] = paint;
  DestroyLayer(layer);
  return kStatusOk;
}

// A begin marker at `index` moves the start down to the end marker that refers to it, or leaves it
// at the marker if there is none; any other index starts at 0. The first failure stops the walk:
// layers converted before it stay converted, and the UI gets no notice.
gCStatus CLayerManager::ConvertRangeToPaint(int32_t index) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  const int32_t count = layers_.Count();
  int32_t start = 0;
  const CLayerBase* marker = index >= 0 && index < count ? layers_.GetAtChecked(index) : nullptr;
  if (marker && IsGroupBeginMarker(marker->GetType())) {
    start = index;
    for (int32_t i = 0; i < index; ++i) {
      const CLayerBase* layer = layers_.GetAtChecked(i);
      if (layer && layer->GetType() == kLayerGroupEnd && layer->groupBeginIndex == index) {
        start = i;
        break;
      }
    }
  }
  for (int32_t i = start; i < layers_.Count(); ++i) {
    const gCStatus status = ConvertToPaintLayer(i);
    if (status != 0) return status;
  }
  (void)ForwardToUI(kMsgLayersConverted, MergeLayersAsParam(this),
                    static_cast<uint64_t>(index));  // notice
  return kStatusOk;
}

// The pair may name its layers in either order: both indices are clamped, then the higher is
// written back as `first` and the lower as `second`. With eight layers {2, 9} becomes {7, 2}. The
// lower layer receives the paint and keeps its slot. Equal indices, or a lower layer that is not
// of a paint type, return kStatusOk with nothing merged.
gCStatus CLayerManager::MergeLayers(LayerPairRecord* pair, uint32_t recordUndo) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  if (!pair) return kStatusBadParameter;
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusOk;
  const int32_t a = std::clamp(static_cast<int32_t>(pair->first), 0, count - 1);
  const int32_t b = std::clamp(static_cast<int32_t>(pair->second), 0, count - 1);
  pair->first = static_cast<uint32_t>(std::max(a, b));
  pair->second = static_cast<uint32_t>(std::min(a, b));
  if (a == b) return kStatusOk;
  const auto first = static_cast<int32_t>(pair->first);
  const auto second = static_cast<int32_t>(pair->second);
  CLayerBase* target = layers_.GetAtChecked(second);
  CLayerBase* source = layers_.GetAtChecked(first);
  if (!target || !source || !IsPaintTypeLayer(target->GetType())) return kStatusOk;
  if (target->GetPaintLocked() || target->GetLockAll()) return target->RefuseLocked();
  gCProgress progress(MergeSteps(source->GetHeight()), AppString(kStringMergeDown), 0);

  UndoRecordScope journal;
  // Written before the conversion below, so the journal holds text and sticker layers as they were
  // and not their painted form.
  if (recordUndo) {
    gCStatus status = journal->BeginRecord(kUndoMergeLayer, first, source->GetType());
    if (status == 0) journal.Opened();
    if (status == 0) status = journal->WritePairRecord(*pair);
    if (status == 0) status = journal->WriteLayerData(target);
    if (status == 0) status = journal->WriteLayerData(source);
    if (status == 0) status = journal->EndRecord();
    // Without its record the merge could not be undone: nothing is merged.
    if (status != 0) return status;
  }
  LayerContentHost* content = GetLayerContentHost();
  if (target->GetType() == kLayerText) content->InvalidateEditedLines(target, 0);
  if (source->GetType() == kLayerText) content->InvalidateEditedLines(source, 0);

  gCStatus status = kStatusOk;
  bool converted = false;
  // Converting destroys the old object, so `target` and `source` may dangle after this loop; the
  // layers are read again by index. A failure on the lower layer skips the upper one.
  for (const int32_t at : {second, first}) {
    if (status == 0 && IsConvertible(layers_.GetAtChecked(at))) {
      status = ConvertToPaintLayer(at);
      converted = converted || status == 0;
    }
  }
  CLayer* into = AsPaintLayer(layers_.GetAtChecked(second));
  CLayer* from = AsPaintLayer(layers_.GetAtChecked(first));
  if (status == 0 && into && from) {
    status = into->Composite(layers_, second, first, &progress);
    if (status == 0) {
      DestroyLayer(from);
      // `first` lies above `second`, so removing it leaves the merged layer's index as it was.
      layers_.RemoveAt(first);
      current_ = second;
    }
  }
  // A conversion that went through changed the list; its record restores the layers as they were.
  if (status == 0 || converted) journal.Keep();
  FinishProgress(progress);
  UpdateGroups();
  (void)ForwardToEngine(kMsgRenderCanvas, MergeLayersAsParam(this),
                        1);  // a notice; no answer expected
  return status;
}

// The copy belongs to the caller and is not in the list yet. A failing step destroys the half-made
// copy and gives null, so its status is lost and the callers report kStatusNoMemory whatever the
// cause.
CLayerBase* CLayerManager::CopyOfLayer(CLayerBase* source, uint32_t copyMode, bool keepName) {
  const int32_t type = source->GetType();
  CLayerBase* copy = NewLayerOfType(type);
  if (!copy) return nullptr;
  copy->SetType(type);
  gCStatus status = kStatusOk;
  if (!IsPaintTypeLayer(type) || type == kLayerSticker)
    status = copy->SetSize(CanvasWidth(), CanvasHeight());
  if (status == 0) status = copy->CopyFrom(source);
  // A name of nothing but blanks, tabs and line ends counts as no name, and the copy is then not
  // named here.
  const gCString trimmed = source->GetName().TrimSetCopy(gCString(u"\t \n\r"));
  if (status == 0 && !trimmed.IsEmpty())
    status = copy->SetName(keepName ? source->GetName()
                                    : MakeUniqueLayerName(source->GetName(), copyMode));
  if (status != 0) {
    DestroyLayer(copy);
    return nullptr;
  }
  return copy;
}

// `first` names the layer to copy and `second` the slot its copy is to take, where the layer count
// itself means on top: with five layers a `second` of 9 becomes 5. For a single layer both are
// clamped and written back before the undo record stores the pair.
gCStatus CLayerManager::DuplicateLayer(LayerPairRecord* pair, uint32_t recordUndo) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  if (!pair) return kStatusBadParameter;
  gCProgress progress(kDuplicateSteps, gCString(), 0);
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusOk;
  const int32_t index = std::clamp(static_cast<int32_t>(pair->first), 0, count - 1);
  pair->first = static_cast<uint32_t>(index);
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
  CLayerBase* source = layers_.GetAtChecked(index);
  if (!source) return kStatusOk;
  const int32_t type = source->GetType();
  if (IsGroupBeginMarker(type)) return DuplicateGroup(pair, recordUndo);
  if (!IsPaintTypeLayer(type)) return kStatusOk;

  if (auto* paint = dynamic_cast<CLayer*>(source)) (void)paint->Cells().FreeEmptyTiles();
  const int32_t destination = std::clamp(static_cast<int32_t>(pair->second), 0, count);
  pair->second = static_cast<uint32_t>(destination);
  UndoRecordScope journal;
  if (recordUndo) {
    gCStatus status = journal->BeginRecord(kUndoDuplicateLayer, index, type);
    if (status == 0) journal.Opened();
    if (status == 0) status = journal->WritePairRecord(*pair);
    if (status == 0) status = journal->EndRecord();
    if (status != 0) return status;
  }
  CLayerBase* copy = CopyOfLayer(source, 1, false);
  if (!copy) return kStatusNoMemory;
  gCStatus status = layers_.InsertAt(destination, copy);
  if (status != 0) {
    // The list did not take the copy, so it still has to be destroyed here; returning also rewinds
    // the undo record.
    DestroyLayer(copy);
    return status;
  }
  journal.Keep();
  if (type == kLayerText) GetLayerContentHost()->InvalidateEditedLines(source, 0);
  current_ = destination;
  if (auto* paint = dynamic_cast<CLayer*>(source))
    paint->NoteChangedRect({0, 0, paint->GetWidth(), paint->GetHeight()});
  UpdateGroups();
  (void)ForwardToEngine(kMsgRenderCanvas, MergeLayersAsParam(this),
                        1);  // a notice; no answer expected
  return kStatusOk;
}

// Relies on DuplicateLayer for the stroke and null checks and for a `first` that is in range and
// names a begin marker. `second` comes back as the index of the copied begin marker.
gCStatus CLayerManager::DuplicateGroup(LayerPairRecord* pair, uint32_t recordUndo) {
  const int32_t count = layers_.Count();
  const auto source = static_cast<int32_t>(pair->first);
  const int32_t end = FindGroupEnd(source);
  // Counts the members with both markers: a begin at 4 and an end at 2 give n = 3. Without a
  // matching end the marker is copied alone.
  const int32_t n = source - (end < 0 ? source : end) + 1;
  // The last index once the copies are in. It also keeps `at` within the list: with count 6 and n
  // 3 the limit is 8, so `at` is at most 6, which appends.
  const int32_t limit = count - 1 + n;
  const int32_t destination = std::clamp(static_cast<int32_t>(pair->second), 0, limit);
  // The copies must not land inside the original group. With six layers and the group at 2..4,
  // destination 3 gives at = 2, which pushes the original up, and `second` = 4; destination 6
  // gives at = max(4, 5) = 5 and `second` = 7.
  const int32_t at = destination < source ? std::max(0, std::min(destination, source - n + 1))
                                          : std::max(destination - n + 1, source + 1);
  pair->second = static_cast<uint32_t>(std::min(at + n - 1, limit));
  UndoRecordScope journal;
  if (recordUndo) {
    gCStatus status =
        journal->BeginRecord(kUndoDuplicateLayer, source, layers_.GetAtChecked(source)->GetType());
    if (status == 0) journal.Opened();
    if (status == 0) status = journal->WritePairRecord(*pair);
    if (status == 0) status = journal->EndRecord();
    if (status != 0) return status;
  }
  // Room for every copy first: the insertions below then cannot fail half-way.
  gCStatus status = layers_.Reserve(count + n);
  if (status != 0) return status;
  // The originals by pointer: each copy goes in at `at` and shifts those above it.
  gCArray<CLayerBase*> originals;
  if ((status = originals.Reserve(n)) != 0) return status;
  for (int32_t k = 0; k < n; ++k) (void)originals.Add(layers_.GetAtChecked(source - k));
  // Runs from the begin marker down. Each copy goes in at the same index and lifts the earlier
  // ones, so the group keeps its order and the begin marker ends up at at + n - 1.
  for (int32_t k = 0; k < n; ++k) {
    CLayerBase* original = originals.Data()[k];
    CLayerBase* copy = nullptr;
    if (original) {
      const int32_t t = original->GetType();
      copy = CopyOfLayer(original, k == 0 ? 1 : 0, t == kLayerGroupEnd);
    }
    if (!copy) {
      // The copies made so far sit at `at` .. at + k - 1.
      for (int32_t j = 0; j < k; ++j) {
        // Each removal moves the next copy down to `at`, which is why the index does not follow j.
        DestroyLayer(layers_.GetAtChecked(at));
        layers_.RemoveAt(at);
      }
      return original ? kStatusNoMemory : kStatusFailure;
    }
    (void)layers_.InsertAt(at, copy);  // reserved above
  }
  journal.Keep();
  UpdateGroups();
  (void)ForwardToEngine(kMsgRenderCanvas, MergeLayersAsParam(this),
                        1);  // a notice; no answer expected
  return kStatusOk;
}

// Replaces the whole stack with one paint layer of canvas size; fewer than two layers are left as
// they are. The new layer is made before the notice and the undo record, so a failure there
// changes nothing.
gCStatus CLayerManager::FlattenLayers(uint32_t recordUndo) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  const int32_t count = layers_.Count();
  if (count < 2) return kStatusOk;
  auto* flat = new CLayer();
  if (!flat) return kStatusNoMemory;
  flat->SetType(kLayerPaint);
  gCStatus status = flat->SetSize(CanvasWidth(), CanvasHeight());
  if (status != 0) {
    DestroyLayer(flat);
    return status;
  }
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
  gCProgress progress(MergeSteps(CanvasHeight()), AppString(kStringFlatten), 0);
  UndoRecordScope journal;
  if (recordUndo) {
    status = journal->BeginRecord(kUndoFlatten, 0, 0);
    if (status == 0) journal.Opened();
    if (status == 0) status = journal->WriteValue(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count && status == 0; ++i)
      status = journal->WriteLayerData(layers_.GetAtChecked(i));
    if (status == 0) status = journal->EndRecord();
  }
  if (status == 0) status = flat->Composite(layers_, 0, count - 1, &progress);
  if (status == 0) {
    for (CLayerBase* layer : layers_) DestroyLayer(layer);
    // Slot 0 is kept for the new layer, so no insertion can fail once the old layers are gone.
    // Until the next line it still holds a deleted pointer.
    layers_.RemoveAt(1, count - 1);
    layers_.Data()[0] = flat;
    current_ = 0;
    journal.Keep();
  } else {
    DestroyLayer(flat);
  }
  FinishProgress(progress);
  UpdateGroups();
  (void)ForwardToEngine(kMsgRenderCanvas, MergeLayersAsParam(this),
                        1);  // a notice; no answer expected
  return status;
}

// The clamped index must name a begin marker, and an end marker below it must refer back to it;
// otherwise nothing happens and the result is kStatusOk. The groupBeginIndex values therefore have
// to be current when this is called.
gCStatus CLayerManager::MergeGroup(int32_t beginIndex, uint32_t recordUndo) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  const int32_t count = layers_.Count();
  if (count < 2) return kStatusOk;
  const int32_t h = std::clamp(beginIndex, 0, count - 1);
  CLayerBase* marker = layers_.GetAtChecked(h);
  if (!marker || !IsGroupBeginMarker(marker->GetType())) return kStatusOk;
  int32_t e = -1;
  for (int32_t i = 0; i < h && e < 0; ++i) {
    const CLayerBase* layer = layers_.GetAtChecked(i);
    if (layer && layer->GetType() == kLayerGroupEnd && layer->groupBeginIndex == h) e = i;
  }
  if (e < 0) return kStatusOk;
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
  gCProgress progress(MergeSteps(CanvasHeight()), AppString(kStringMergeGroup), 0);
  UndoRecordScope journal;
  if (recordUndo) {
    // A failing writer drops its own record.
    const gCStatus status = journal->RecordGroupMerge(
        LayerPairRecord{static_cast<uint32_t>(h), 0, static_cast<uint32_t>(e), 0}, this, &progress);
    if (status != 0) return status;
    // The record is already complete here, whereas the other operations open theirs right after
    // BeginRecord. From now on a failure of the merge itself rewinds it.
    journal.Opened();
  }

  // The lowest paint layer takes the group; else a new one in place of the lowest text or
  // sticker layer; a group without content becomes one empty layer.
  int32_t paintAt = -1;
  int32_t contentAt = -1;
  // Looks at every entry between the two markers from the bottom up, so layers inside nested
  // groups are candidates too.
  for (int32_t i = e + 1; i < h; ++i) {
    const CLayerBase* layer = layers_.GetAtChecked(i);
    if (!layer) continue;
    if (paintAt < 0 && layer->GetType() == kLayerPaint) paintAt = i;
    if (contentAt < 0 && IsConvertible(layer)) contentAt = i;
  }
  gCStatus status = kStatusOk;
  if (paintAt < 0 && contentAt < 0) {
    auto* empty = new CLayer();
    if (!empty) return kStatusNoMemory;
    empty->SetType(kLayerPaint);
    if ((status = empty->SetSize(CanvasWidth(), CanvasHeight())) != 0) {
      DestroyLayer(empty);
      return status;
    }
    // Top down, so that removing an entry leaves the indices still to visit unchanged. The empty
    // layer exists by now, so a lack of memory cannot leave the group half removed.
    for (int32_t i = h; i >= e; --i) {
      DestroyLayer(layers_.GetAtChecked(i));
      layers_.RemoveAt(i);
    }
    (void)layers_.InsertAt(e, empty);  // the list just shrank: no allocation
    if (!DocumentBusyFlag) UpdateGroups();
    current_ = e;
    ClampCurrent();
    (void)empty->RefreshThumbnail(LayerSizeOf(*empty));  // the panel redraws a stale one later
    journal.Keep();
  } else {
    // Read before they are overwritten: a failed composite puts visibility and opacity back on the
    // marker, while a successful one destroys the marker and passes all three values to the
    // target.
    const float opacity = marker->GetOpacity();
    const uint32_t visible = marker->GetVisible();
    const uint32_t bump = marker->GetBumpBlend();
    // The members go in at full strength and the merged layer carries the group's opacity,
    // pass-through or not: the paint stays whole and the opacity stays adjustable.
    marker->SetVisible(1);
    (void)marker->PageIn();  // a marker holds no cells
    marker->SetOpacity(1.0f);
    CLayer* target = nullptr;
    CLayer* made = nullptr;
    if (paintAt >= 0) {
      target = static_cast<CLayer*>(layers_.GetAtChecked(paintAt));
    } else {
      const CLayerBase* lowest = layers_.GetAtChecked(contentAt);
      // Stays out of the list until the composite has succeeded, so a failure only has to destroy
      // it and restore the marker.
      made = new CLayer();
      if (!made) {
        status = kStatusNoMemory;
      } else {
        made->SetType(kLayerPaint);
        status = made->SetSize(lowest->GetWidth(), lowest->GetHeight());
      }
      target = made;
    }
    if (status == 0) status = target->Composite(layers_, e, h, &progress);
    if (status != 0) {
      DestroyLayer(made);
      marker->SetVisible(visible);
      marker->SetOpacity(opacity);
    } else {
      for (int32_t i = h; i >= e; --i) {
        CLayerBase* layer = layers_.GetAtChecked(i);
        if (layer == target) continue;
        if (i == contentAt) {
          DestroyLayer(layer);
          layers_.Data()[i] = made;
          continue;
        }
        DestroyLayer(layer);
        layers_.RemoveAt(i);
      }
      target->SetBumpBlend(bump);
      target->SetVisible(visible);
      target->SetOpacity(opacity);
      // Paging follows the visible flag; a failed page-out only keeps the cells resident.
      (void)(visible ? target->PageIn() : target->PageOut());
      // At least the end marker below the target is gone, so its index has moved and is looked up
      // again.
      current_ = IndexOf(target);
      journal.Keep();
    }
  }
  FinishProgress(progress);
  UpdateGroups();
  (void)ForwardToEngine(kMsgRenderCanvas, MergeLayersAsParam(this),
                        1);  // a notice; no answer expected
  return status;
}
