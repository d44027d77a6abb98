/*
 * Edits the manager's layer list, index 0 at the bottom, and keeps the current index in step. A
 * group is a flat run of entries, begin marker at the higher index and end marker below, tied by
 * the groupBeginIndex that UpdateGroups writes, so the group code needs that pass to have run
 * since the last change. RemoveLayer, MoveLayer and ClearLayer refuse during a stroke and write
 * their undo records before changing anything; InsertLayer, DeleteLayer and DeleteGroup do the
 * bare work without lock checks or undo.
 */
#include <algorithm>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kGroupBeginBlendMode = 26;
constexpr char16_t kGroupEndName[] = u"</Layer group>";
constexpr uint32_t kListProgressSteps = 100;

bool IsLockedForPaint(const CLayerBase* layer) {
  return layer->GetPaintLocked() || layer->GetLockAll();
}

uint64_t LayerListAsParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

// Changes only the index; telling the engine is left to the caller, as SelectNearestContentLayer
// does. An empty list gives -1.
gCStatus CLayerManager::SetCurrentLayer(int32_t index) {
  NoteEditedLines(0);
  const int32_t count = layers_.Count();
  if (count == 0) {
    current_ = -1;
    return kStatusOk;
  }
  current_ = std::clamp(index, 0, count - 1);
  CLayerBase* layer = layers_.GetAtChecked(current_);
  if (layer && layer->GetType() == kLayerText) GetLayerContentHost()->EndTextEditing(layer);
  return kStatusOk;
}

// The list takes the layer over at InsertAt; a failure up to there destroys it here, so no
// half-made layer stays behind.
gCStatus CLayerManager::InsertLayer(int32_t position, int32_t type) {
  CLayerBase* layer = NewLayerOfType(type);
  if (!layer) return kStatusNoMemory;
  gCStatus status = layer->SetSize(CanvasWidth(), CanvasHeight());
  if (status == 0 && type == kLayerGroupEnd) status = layer->SetName(gCString(kGroupEndName));
  if (status != 0) {
    DestroyLayer(layer);
    return status;
  }
  if (IsGroupBeginMarker(type)) layer->SetBlendMode(kGroupBeginBlendMode);
  // The array would pad a position past the end with empty slots.
  const int32_t at = std::clamp(position, 0, layers_.Count());
  status = layers_.InsertAt(at, layer);
  if (status != 0) {
    DestroyLayer(layer);
    return status;
  }
  layer->SetType(type);
  // While DocumentBusyFlag is set, group depths and begin indices stay stale until a later
  // UpdateGroups.
  if (!DocumentBusyFlag) UpdateGroups();
  return kStatusOk;
}

// Type -1 makes a paint layer marked fresh, and the -1 itself goes into the journal; kLayerPaint
// makes the same layer without the mark.
gCStatus CLayerManager::AddLayer(uint32_t select, uint32_t recordUndo, int32_t type,
                                 int32_t position, uint32_t undoVariant) {
  const int32_t create = type == -1 ? kLayerPaint : type;
  const int32_t at = std::clamp(position, 0, layers_.Count());
  gCStatus status = InsertLayer(at, create);
  if (status != 0) return status;
  CLayerBase* layer = layers_.GetAtChecked(at);
  if (IsPaintTypeLayer(create)) {
    auto* paint = dynamic_cast<CLayer*>(layer);
    if (namingFlag_) (void)layer->SetName(MakeUniqueLayerName(AppString(kStringNewLayer), 0));
    // The paper of the nearest content layer below, else the canvas's.
    CLayer* below = nullptr;
    // With at = 3 this tries 2, 1 and 0 and stops at the first content layer; group markers are
    // passed over, so the paper may come from another group.
    for (int32_t i = at - 1; i >= 0 && !below; --i) {
      CLayerBase* other = layers_.GetAtChecked(i);
      if (other && IsPaintTypeLayer(other->GetType())) below = dynamic_cast<CLayer*>(other);
    }
    if (paint) {
      if (below && below->GetPaperImage()) {
        (void)paint->SetPaperImage(below->GetPaperImage());  // a new layer is never locked
        paint->SetPaperDepth(below->GetPaperDepth());
        paint->SetPaperScale(below->GetPaperScale());
      } else {
        (void)paint->SetPaperImage(paperImage_);  // a new layer is never locked
        paint->SetPaperDepth(paperDepth_);
        paint->SetPaperScale(paperScale_);
      }
      // The thumbnail is the panel's; a stale one is redrawn on the next change.
      (void)paint->RefreshThumbnail(LayerSizeOf(*paint));
    }
    if (type == -1) layer->SetFresh(1);
  } else if (IsGroupBeginMarker(create)) {
    (void)layer->SetName(MakeUniqueLayerName(AppString(kStringNewGroup), 0));
  }
  // The new layer is already counted, so a count of 1 means it is alone: undoing that step would
  // leave an empty list.
  if (recordUndo && layers_.Count() >= 2) {
    UndoJournal* journal = GetUndoJournal();
    // A failed note costs the undo step, not the layer.
    (void)(undoVariant ? journal->RecordLayerAddedChained(at, type)
                       : journal->RecordLayerAdded(at, type));
  }
  if (select) {
    NoteEditedLines(1);
    current_ = at;
  }
  return kStatusOk;
}

// No undo record, and nothing keeps the last content layer from going: RemoveLayer checks and
// records first. A begin marker takes its whole group along.
void CLayerManager::DeleteLayer(int32_t index) {
  const int32_t count = layers_.Count();
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  CLayerBase* layer = layers_.GetAtChecked(index);
  if (layer) {
    NoteEditedLines(0);
    if (IsGroupBeginMarker(layer->GetType())) {
      DeleteGroup(index);
      return;
    }
    DestroyLayer(layer);
  }
  layers_.RemoveAt(index);
  // Entries above the removed one slide down. With current_ 3, deleting 1 makes it 2, still the
  // same layer; deleting 5 leaves it; deleting 3 itself selects the layer beneath.
  if (index <= current_) current_ = std::max(current_ - 1, 0);
  ClampCurrent();
  NoteEditedLines(0);
  if (layers_.Count() > 0) UpdateGroups();
}

// Matches by groupBeginIndex, not by the first end marker met: for a group beginning at 5 around
// an inner one from 4 to 2, the end at 2 names 4 and is passed over, and the end at 1 names 5.
int32_t CLayerManager::FindGroupEnd(int32_t beginIndex) const {
  for (int32_t i = beginIndex - 1; i >= 0; --i) {
    const CLayerBase* layer = layers_.GetAtChecked(i);
    if (layer && layer->GetType() == kLayerGroupEnd && layer->groupBeginIndex == beginIndex)
      return i;
  }
  return -1;
}

void CLayerManager::DeleteGroup(int32_t beginIndex) {
  const int32_t count = layers_.Count();
  if (count == 0) return;
  const int32_t h = std::clamp(beginIndex, 0, count - 1);
  const CLayerBase* marker = layers_.GetAtChecked(h);
  if (!marker || !IsGroupBeginMarker(marker->GetType())) return;
  // A damaged list may hold a begin marker without its end: then the marker alone goes, as its
  // undo record holds nothing more.
  int32_t e = FindGroupEnd(h);
  if (e < 0) e = h;
  // Top to bottom, so a removal never shifts the entries still to go. For a group from 5 to 2 with
  // current_ 3, the removals at 3 and 2 lower it to 1, just under the group.
  for (int32_t i = h; i >= e; --i) {
    DestroyLayer(layers_.GetAtChecked(i));
    layers_.RemoveAt(i);
    if (i <= current_) --current_;
  }
  ClampCurrent();
  int32_t lowest = -1;
  // There is no early stop: the scan runs to the bottom, so the lowest content layer at or below
  // current_ wins. Without one, the next scan takes the topmost above it.
  for (int32_t i = current_; i >= 0; --i) {
    const CLayerBase* layer = layers_.GetAtChecked(i);
    if (layer && IsPaintTypeLayer(layer->GetType())) lowest = i;
  }
  if (lowest < 0) {
    for (int32_t i = layers_.Count() - 1; i > current_ && lowest < 0; --i) {
      const CLayerBase* layer = layers_.GetAtChecked(i);
      if (layer && IsPaintTypeLayer(layer->GetType())) lowest = i;
    }
  }
  current_ = lowest < 0 ? 0 : lowest;
  NoteEditedLines(0);
  if (layers_.Count() > 0) UpdateGroups();
}

// The record is completed while the layer still exists, and only then does the delete run. An end
// marker cannot be removed by itself, since CanDeleteLayer turns it down.
gCStatus CLayerManager::RemoveLayer(int32_t index) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  if (!CanDeleteLayer(index)) return kStatusBadParameter;
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
  CLayerBase* layer = layers_.GetAtChecked(index);
  if (!layer) return kStatusOk;
  if (IsLockedForPaint(layer)) return layer->RefuseLocked();
  gCProgress progress(kListProgressSteps, gCString(), 0);
  UndoJournal* journal = GetUndoJournal();
  const int32_t type = layer->GetType();
  // A fresh layer is recorded as type -1, the value with which AddLayer makes one.
  if (IsPaintTypeLayer(type)) {
    // Without its undo record the layer is not deleted: nothing may be lost for good.
    gCStatus status = journal->BeginRecord(kUndoRemoveLayer, index, layer->GetFresh() ? -1 : type);
    if (status != 0) return status;
    status = journal->WriteLayerData(layer);
    if (status == 0) status = journal->EndRecord();
    if (status != 0) {
      (void)journal->RewindLastRecord();  // drops the half-written record
      return status;
    }
    DeleteLayer(index);
  } else if (IsGroupBeginMarker(type)) {
    int32_t e = index;
    for (int32_t i = 0; i < index; ++i) {
      const CLayerBase* other = layers_.GetAtChecked(i);
      if (other && other->GetType() == kLayerGroupEnd && other->groupBeginIndex == index) {
        e = i;
        break;
      }
    }
    // The journal needs the whole range from begin to end marker before DeleteGroup destroys it.
    const gCStatus status = journal->RecordGroupDelete(index, e, this);
    if (status != 0) return status;
    DeleteGroup(index);
  } else {
    return kStatusOk;
  }
  (void)ForwardToEngine(kMsgRenderCanvas, LayerListAsParam(this),
                        1);  // a notice; no answer expected
  return kStatusOk;
}

// A content layer may go only if another remains, a group only if a kLayerPaint layer lies outside
// it. For a group from 4 to 1, a paint layer at 0 or 5 is enough; a text layer there is not.
uint32_t CLayerManager::CanDeleteLayer(int32_t index) const {
  const int32_t count = layers_.Count();
  if (count == 0) return 0;
  index = std::clamp(index, 0, count - 1);
  const CLayerBase* layer = layers_.GetAtChecked(index);
  if (!layer || IsLockedForPaint(layer)) return 0;
  const int32_t type = layer->GetType();
  if (IsPaintTypeLayer(type)) {
    for (int32_t i = 0; i < count; ++i) {
      const CLayerBase* other = layers_.GetAtChecked(i);
      if (i != index && other && IsPaintTypeLayer(other->GetType())) return 1;
    }
    return 0;
  }
  if (IsGroupBeginMarker(type)) {
    const int32_t e = FindGroupEnd(index);
    if (e < 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
      const CLayerBase* other = layers_.GetAtChecked(i);
      if ((i > index || i < e) && other && other->GetType() == kLayerPaint) return 1;
    }
  }
  return 0;
}

// pair->first is the layer's index and pair->second the index it shall have afterwards, for a
// group that of its begin marker. Both are clamped and written back, so the journal and the caller
// see the move as carried out.
gCStatus CLayerManager::MoveLayer(LayerPairRecord* pair, uint32_t recordUndo) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  if (!pair) return kStatusBadParameter;
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusOk;
  gCProgress progress(kListProgressSteps, gCString(), 0);
  const int32_t from = std::clamp(static_cast<int32_t>(pair->first), 0, count - 1);
  pair->first = static_cast<uint32_t>(from);
  CLayerBase* layer = layers_.GetAtChecked(from);
  // A group moves whole: its end marker down to its begin marker. One without an end marker
  // moves alone.
  int32_t bottom = from;
  if (layer && IsGroupBeginMarker(layer->GetType())) {
    const int32_t e = FindGroupEnd(from);
    if (e >= 0) bottom = e;
  }
  const int32_t size = from - bottom + 1;
  // The group must fit where it lands, or it would be split: the begin marker no lower than
  // the group's size allows.
  const int32_t to = std::clamp(static_cast<int32_t>(pair->second), size - 1, count - 1);
  pair->second = static_cast<uint32_t>(to);
  if (recordUndo) {
    UndoJournal* journal = GetUndoJournal();
    gCStatus status = journal->BeginRecord(kUndoMoveLayer, from, layer ? layer->GetType() : -1);
    if (status == 0) status = journal->WritePairRecord(*pair);
    if (status == 0) status = journal->EndRecord();
    if (status != 0) return status;
  }
  CLayerBase** data = layers_.Data();
  // A group from 5 to 3 sent to 1 has size 3, so `to` becomes 2 and target 0: entries 3 to 5 land
  // on 0 to 2, and the old 0 to 2 on 3 to 5. Rotating in place allocates nothing, so the move
  // cannot fail once recorded.
  const int32_t target = to - size + 1;
  if (target < bottom) {
    std::rotate(data + target, data + bottom, data + from + 1);
  } else if (target > bottom) {
    std::rotate(data + bottom, data + from + 1, data + to + 1);
  }
  UpdateGroups();
  return kStatusOk;
}

// A paint layer stays and loses its cells; a text or sticker layer is replaced by an empty paint
// layer at the same index. The old contents are recorded after the clear record, and if that fails
// the layer stays as it was.
gCStatus CLayerManager::ClearLayer(int32_t index) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusOk;
  index = std::clamp(index, 0, count - 1);
  CLayerBase* layer = layers_.GetAtChecked(index);
  if (!layer) return kStatusOk;
  const int32_t type = layer->GetType();
  if (!IsPaintTypeLayer(type)) return kStatusBadParameter;
  // An empty text or sticker layer still goes on, because clearing also changes its type.
  if (type == kLayerPaint && layer->IsEmpty()) return kStatusOk;
  if (IsLockedForPaint(layer)) return layer->RefuseLocked();
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
  UndoJournal* journal = GetUndoJournal();
  gCStatus status = journal->BeginRecord(kUndoClearLayer, index, type);
  if (status == 0) status = journal->EndRecord();
  if (status != 0) return status;
  const int32_t saved = current_;
  if (type == kLayerPaint) {
    auto* paint = static_cast<CLayer*>(layer);
    {
      // Holds paged cells in while their tiles are saved.
      CPaintCellNav hold(&paint->Cells(), nullptr);
      // current_ names the cleared layer while the canvas saves its tiles, and is put back
      // whatever the outcome.
      current_ = index;
      if (canvas_) {
        // The tiles are saved before the cells go; a failure keeps the cells.
        status = canvas_->UndoBeginTileRecord(kUndoTiles);
        if (status == 0) {
          status =
              canvas_->UndoSaveTilesInRect(paint, {0, 0, paint->GetWidth(), paint->GetHeight()});
        }
        if (status == 0) status = canvas_->UndoFlushRecord();
      }
      current_ = saved;
    }
    if (status == 0) status = paint->Clear();
    if (status != 0) {
      (void)journal->RewindLastRecord();  // the clear did not happen
      return status;
    }
    layer->SetFresh(1);
    (void)ForwardToEngine(kMsgRenderCanvas, LayerListAsParam(this),
                          0);  // a notice; no answer expected
    return kStatusOk;
  }
  // Counts the records to drop on failure: 1 while only the clear record is complete, 2 once the
  // contents are in too, so a failing AddLayer rewinds both.
  int32_t written = 1;
  if (type == kLayerText) {
    status = journal->RecordLayerState(index, this);
  } else {
    current_ = index;
    status = canvas_ ? canvas_->UndoBeginTileRecord(kUndoStickers) : kStatusOk;
    if (status == 0) status = GetLayerContentHost()->RecordPlacedStickers(layer, index);
    if (status == 0 && canvas_) status = canvas_->UndoFlushRecord();
    current_ = saved;
  }
  if (status == 0) {
    ++written;
    // The empty paint layer is made before the old layer goes, so a failure loses nothing.
    status = AddLayer(0, 0, kLayerPaint, index, 0);
    // AddLayer pushed the old layer up to index + 1. Neither call writes undo, as the two records
    // already cover the change.
    if (status == 0) DeleteLayer(index + 1);
  }
  // One layer in and one out leaves the other indices as they were. With index 2 and current_ 4,
  // DeleteLayer(3) lowers current_ to 3, and the saved 4 names the same layer again.
  current_ = saved;
  ClampCurrent();
  if (status != 0) {
    for (int32_t i = 0; i < written; ++i) (void)journal->RewindLastRecord();  // nothing changed
    return status;
  }
  // AddLayer was given kLayerPaint rather than -1, so the fresh mark is set here.
  if (CLayerBase* replaced = layers_.GetAtChecked(index)) replaced->SetFresh(1);
  (void)ForwardToEngine(kMsgRenderCanvas, LayerListAsParam(this),
                        1);  // a notice; no answer expected
  return kStatusOk;
}

// Index 0xFFFFFFFF asks for the whole list. Take a group at 5 with paint layer 4 and an inner
// group from 3 to 1 around paint layer 2: the plain count is 4, inner markers included; directOnly
// gives 2, contentOnly 2, both together 1.
void CLayerManager::CountLayers(LayerCountQuery* query) const {
  if (!query) return;
  query->result = 0;
  const int32_t count = layers_.Count();
  if (count == 0) return;
  int32_t start = count - 1;
  int32_t group = -1;
  if (query->index != 0xFFFFFFFFu) {
    const int32_t index = std::clamp(static_cast<int32_t>(query->index), 0, count - 1);
    const CLayerBase* marker = layers_.GetAtChecked(index);
    if (!marker || !IsGroupBeginMarker(marker->GetType())) return;
    start = index;
    group = index;
  }
  for (int32_t i = start; i >= 0; --i) {
    if (i == group) continue;
    const CLayerBase* layer = layers_.GetAtChecked(i);
    if (!layer) continue;
    if (layer->GetType() == kLayerGroupEnd && layer->groupBeginIndex == group) break;
    if ((!query->directOnly || layer->groupBeginIndex == group) &&
        (!query->contentOnly || IsPaintTypeLayer(layer->GetType())))
      ++query->result;
  }
}

CLayerBase* CLayerManager::FindLayerById(uint32_t id) const {
  for (CLayerBase* layer : layers_) {
    if (layer && layer->GetUniqueId() == id) return layer;
  }
  return nullptr;
}

// Nothing of the old layer is carried over and no undo record is made, so a caller wanting either
// must act beforehand. An index out of range is refused, not clamped.
gCStatus CLayerManager::ReplaceLayerType(int32_t index, int32_t type) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusHandled;
  if (index < 0 || index >= count) return kStatusBadParameter;
  CLayerBase* layer = layers_.GetAtChecked(index);
  if (!layer) return kStatusHandled;
  if (layer->GetType() == type || !IsPaintTypeLayer(layer->GetType())) return kStatusOk;
  // The new layer goes in above first, so a failed insert costs nothing; removing the old one
  // drops it into place.
  const gCStatus status = InsertLayer(index + 1, type);
  if (status != 0) return status;
  DestroyLayer(layers_.GetAtChecked(index));
  layers_.RemoveAt(index);
  UpdateGroups();
  return kStatusOk;
}

// A failure does not stop the pass, and the last one is returned. Paging in goes by the effective
// values from UpdateGroups, so layers inside a hidden group are passed over.
gCStatus CLayerManager::SetLayersPaged(uint32_t pageOut) {
  gCStatus result = kStatusOk;
  for (CLayerBase* layer : layers_) {
    if (!layer) continue;
    gCStatus status = kStatusOk;
    if (pageOut) {
      status = layer->PageOut();
    } else if (layer->effectiveVisible == 1 && layer->effectiveOpacity > 0.0f) {
      status = layer->PageIn();
    }
    if (status != 0) result = status;
  }
  return result;
}

// The manager keeps its own copy. The old paper is dropped before the new copy is made, so null or
// a failed copy leaves no default paper.
void CLayerManager::SetDefaultPaperImage(const CImage8* image) {
  // Given its own image, it must stop here, or the source would be dropped before it is copied.
  if (image == paperImage_) return;
  DropPaperImage();
  if (!image) return;
  auto* copy = new CImage8(image->GetWidth(), image->GetHeight());
  if (!copy) return;
  if (!copy->IsAllocated() || ConvertImage(copy, image) != 0) {
    delete copy;
    return;
  }
  paperImage_ = copy;
}
