// One undo or redo step: the record at the logical end, applied by its type.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr uint32_t kMsgBeforeStep = 0xFF001083;
constexpr uint32_t kMsgLayersChanged = 0xFF001001;
constexpr uint32_t kUndoStepProgressSteps = 100;
// Redo of chained records nests; a damaged journal cannot chain deeper than this.
constexpr int32_t kChainDepth = 64;

uint64_t UndoStepAsParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Names the types that undo takes along with the record after them. The redo side is written out
// case by case in ApplyRecord, where the same types call StepOnce again; a type added to one place
// needs the other as well.
bool IsChained(uint32_t type) {
  return type == kUndoLayerAddedChained || type == kUndoFirstStrokeLayer || type == kUndoClearLayer;
}

// The reserved fields are read to keep the stream in step, since a group merge has its layer count
// right after the pair.
gCStatus ReadPair(gCStream* stream, LayerPairRecord* pair) {
  gCStatus status = stream->ReadUInt32(&pair->first);
  if (status == 0) status = stream->ReadUInt32(&pair->reserved1);
  if (status == 0) status = stream->ReadUInt32(&pair->second);
  if (status == 0) status = stream->ReadUInt32(&pair->reserved2);
  return status;
}

}  // namespace

// Null without a canvas. StepOnce tests canvas_ before anything else, which is why the methods it
// leads to use the result unchecked.
CLayerManager* CDWXUndoManager::Layers() { return canvas_ ? &canvas_->GetLayerManager() : nullptr; }

// The interface hears at once, but the canvas's redraw is only noted here and done by StepOnce
// after the record, so several notices within one record cost one redraw.
void CDWXUndoManager::NotifyLayers() {
  redrawAfterStep_ = true;
  (void)ForwardToUI(kMsgLayersChanged, UndoStepAsParam(canvas_), 1);
}

// Redo does its chaining inside ApplyRecord, so only undo has to look for further records here. If
// the first step did not take place, nothing chained is touched.
void CDWXUndoManager::Step(uint32_t undo) {
  if (!StepOnce(undo, 0)) return;
  if (undo) UndoChainedRecord(0);
}

// Returns true once a record has been read and handed on. It does not tell whether applying it
// succeeded, because ApplyRecord swallows the status. The depth matters only for nested redo.
bool CDWXUndoManager::StepOnce(uint32_t undo, int32_t depth) {
  if (!canvas_) return false;
  (void)WritePendingLayerState();  // a failed write has set the floor itself
  lastType_ = -1;
  // Asked only after the pending layer state has been written, as that write can change what there
  // is to undo or redo.
  if (!undo && !CanRedo()) return false;
  if (undo && !CanUndo()) return false;
  CLayerManager* layers = Layers();
  if (layers->GetLayerCount() == 0) return false;
  CLayerBase* current = layers->ClampCurrentLayer();
  if (current && current->GetType() == kLayerText &&
      GetLayerContentHost()->IsEditingText(current)) {
    // The text's own step: it exchanges with its snapshot; the journal stays where it is.
    GetLayerContentHost()->SwapTextWithSnapshot(current);
    return false;
  }
  (void)ForwardToEngine(kMsgBeforeStep, UndoStepAsParam(this), 0);  // a notice; no answer expected
  gCStream* stream = nullptr;
  // From here on the record's header is in header_, where ApplyRecord and the methods below it
  // look for type, p1, p2 and size.
  if (ReadRecord(&stream, undo) != 0) return false;
  ApplyRecord(stream, undo, depth);
  // A nested redo has its own redraw and clears the flag, so the outer step draws again only if it
  // changed layers after the nested one.
  if (redrawAfterStep_) {
    // The canvas's own answer to the layers' change: the whole display rendered again.
    redrawAfterStep_ = false;
    (void)canvas_->HandleMessage(kMsgLayersChanged, UndoStepAsParam(this), 0, 0);
  }
  // Applying a record leaves the journal somewhere inside it, more so after data was written back,
  // so redo puts the position at the logical end again.
  if (!undo) (void)journal_.Seek(static_cast<uint64_t>(endOffset_));
  // Exchanged data goes to disk now; a failure shows when the record is read next.
  (void)journal_.Flush();
  NotifyUndoState();
  if (CWidget* view = canvas_->GetViewWidget()) view->Update();
  return true;
}

// Chained records (a layer made for the action, the first stroke on a fresh layer, a clear) go
// with the record before them. A loop, not recursion: a run of them cannot overflow the stack.
void CDWXUndoManager::UndoChainedRecord(int32_t depth) {
  (void)depth;
  // Each pass looks at the type of the record that now ends at the logical end, and undoes it only
  // if it is chained. The first ordinary record, the floor or a step that fails ends the run.
  for (;;) {
    if (JournalEmpty() || !AboveFloor() || segmentIndex_ < 0) return;
    UndoRecordHeader trailer;
    // A record's header is repeated as a trailer at its end. Fewer than two header lengths before
    // the logical end means this segment has no further record, so the trailer has to come from
    // the segment before.
    if (endOffset_ - static_cast<int64_t>(kUndoHeaderSize) <
        static_cast<int64_t>(kUndoHeaderSize)) {
      if (segmentIndex_ == 0) return;
      // The previous segment's last record, through a handle of its own.
      const FileEntry& previous = segments_[segmentIndex_ - 1];
      const int fd = folder_.OpenFile(previous.name, false);
      if (fd < 0) return;
      uint8_t bytes[kUndoHeaderSize];
      const gCStatus status = UndoReadAt(fd, bytes, sizeof bytes,
                                         static_cast<uint64_t>(previous.end - kUndoHeaderSize));
      ::close(fd);
      if (status != 0 || previous.end < static_cast<int64_t>(kUndoHeaderSize)) return;
      // The type is the first four bytes of the header, lowest byte first. The other fields of
      // `trailer` are left unset on this path, as only the type is tested.
      trailer.type = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    } else if (ReadHeaderAt(endOffset_ - kUndoHeaderSize, &trailer) != 0) {
      return;
    }
    if (!IsChained(trailer.type)) return;
    if (!StepOnce(1, 0)) return;
  }
}

void CDWXUndoManager::ApplyRecord(gCStream* stream, uint32_t undo, int32_t depth) {
  // Copied, because a nested StepOnce reads another record into header_. Cases that go on after
  // the nested step, such as the clear, still need their own p1.
  const UndoRecordHeader h = header_;
  CLayerManager* layers = Layers();
  const auto p1 = static_cast<int32_t>(h.p1);
  const auto p2 = static_cast<int32_t>(h.p2);
  const int32_t count = layers->GetLayerCount();
  switch (h.type) {
    case kUndoTiles:
      (void)SwapPixelTiles(stream, undo);  // a damaged element ends the swap where it stands
      return;
    case kUndoLayerAdded:
    case kUndoLayerAddedChained:
      if (undo) {
        // A painting keeps at least one layer. Undoing the addition of the only one just sets
        // keptLastLayer_, and the matching redo then selects that layer and does not add a second.
        if (count < 2) {
          keptLastLayer_ = 1;
        } else {
          layers->DeleteLayer(p1);
          CLayerBase* current = layers->ClampCurrentLayer();
          // After the deletion the current index may rest on something other than a paint-type
          // layer, so the selection moves to the nearest layer with content.
          if (current && !IsPaintTypeLayer(current->GetType()))
            (void)layers->SelectNearestContentLayer(layers->GetCurrentIndex());
        }
        NotifyLayers();
        return;
      }
      if (!keptLastLayer_) {
        // The layer below the recorded place becomes current before the layer is added at p1. A p2
        // outside -1 to 5 is passed on as -1: 7 becomes -1, while 3 stays 3.
        layers->SetCurrentIndex(p1 - 1);
        (void)layers->AddLayer(1, 0, p2 < -1 || p2 > 5 ? -1 : p2, p1, 0);  // a failure: no layer
      } else {
        (void)layers->SetCurrentLayer(p1);
      }
      keptLastLayer_ = 0;
      NotifyLayers();
      // The layer was made for the action that follows, so that action is redone in the same step,
      // now that its layer exists.
      if (h.type == kUndoLayerAddedChained && depth < kChainDepth) (void)StepOnce(0, depth + 1);
      return;
    case kUndoWholeLayer:
    case kUndoRemoveLayer:
    case kUndoMoveLayer:
    case kUndoMergeLayer:
    case kUndoDuplicateLayer:
    case kUndoFlatten:
    case kUndoGroupMerge:
    case kUndoGroupAdded:
    case kUndoGroupRemoved:
    case kUndoRasterise:
      (void)ApplyLayerRecord(stream, undo);
      return;
    case kUndoFirstStrokeLayer: {
      // The clamp's bounds are in order because StepOnce refuses a painting without layers.
      CLayerBase* layer = layers->GetLayer(std::clamp(p1, 0, count - 1));
      if (!layer) return;
      const int32_t at = layers->IndexOf(layer);
      if (undo) {
        if (layer->GetType() != kLayerPaint) {
          // The new paint layer takes index `at` and pushes the old one to at + 1, where it is
          // deleted. If adding fails the old layer is kept, so the painting does not lose a layer.
          if (layers->AddLayer(0, 0, -1, at, 0) == 0) layers->DeleteLayer(at + 1);
          NotifyLayers();
        }
        if (CLayerBase* fresh = layers->GetLayer(at)) fresh->SetFresh(1);
        return;
      }
      // The layer must have the kind in p2 and no longer be fresh before the nested step applies
      // the stroke to it.
      if (layer->GetType() == p2) {
        layer->SetFresh(0);
      } else {
        (void)layers->ReplaceLayerType(at, p2);  // without that kind of layer it stays paint
        NotifyLayers();
      }
      if (depth < kChainDepth) (void)StepOnce(0, depth + 1);
      return;
    }
    case kUndoClearLayer: {
      if (undo) return;  // the record after it carries the content
      // The record after this one is redone first and the layer is marked fresh afterwards, the
      // reverse of the undo order.
      if (depth < kChainDepth) (void)StepOnce(0, depth + 1);
      // The count is asked again, since the nested step may have added or removed layers after
      // `count` was taken.
      const int32_t at = std::clamp(p1, 0, layers->GetLayerCount() - 1);
      CLayerBase* layer = layers->GetLayer(at);
      if (!layer) return;
      if (layer->GetType() != kLayerPaint) {
        if (layers->AddLayer(0, 0, -1, at, 0) == 0) layers->DeleteLayer(at + 1);
        NotifyLayers();
      }
      if (CLayerBase* fresh = layers->GetLayer(at)) fresh->SetFresh(1);
      return;
    }
    case kUndoOneLayer:
    case kUndoGroup:
    case kUndoAllLayers:
      (void)ApplyAdjustmentRecord(stream, undo);
      return;
    case kUndoResize:
      (void)ApplyResize(stream, undo);
      return;
    case kUndoLayerSettings:
      (void)SwapLayerStates(stream);
      return;
    case kUndoStencilsChanged:
      (void)SwapStencilStates(stream);
      return;
    case kUndoStencilsRemoved:
    case kUndoStencilRestored:
    case kUndoStencilNew:
      (void)ApplyStencilRecord(stream, undo);
      return;
    case kUndoLayerMessage:
      (void)ApplyLayerMessage(stream, undo);
      return;
    case kUndoSelectionMask:
    case kUndoSelectionMaskAlt:
      (void)SwapMaskTiles(stream, undo);
      return;
    case kUndoStickersPlaced:
    case kUndoStickers:
    case kUndoStickersChanged:
    case kUndoStickerReordered:
      (void)ApplyStickerRecord(stream, undo);
      return;
    case kUndoSymmetry:
      (void)SwapSymmetryState(stream);
      return;
    case kUndoQuarterTurn:
    case kUndoHalfTurn:
      (void)ApplyTurn(undo);
      return;
    case kUndoCanvasImage:
      (void)SwapPaperRecord(stream);
      return;
    default:
      return;  // 31 carries nothing
  }
}

// Tells the kind of layer from the tag at its start and puts the stream back, so the caller can
// read the same chunk from the beginning. An unknown tag, a wrong chunk header or a failed read
// gives -1.
int32_t CDWXUndoManager::PeekLayerType(gCStream* stream, bool hasChunkHeader) {
  const int64_t at = stream->Tell();
  int32_t kind = -1;
  uint32_t tag = 0;
  uint64_t size = 0;
  bool ok = true;
  // The chunk header is a 4-byte tag and an 8-byte size; the layer's own tag follows at byte 12.
  if (hasChunkHeader)
    ok = stream->ReadUInt32(&tag) == 0 && tag == kUndoLayerChunkTag &&
         stream->ReadUInt64(&size) == 0;
  if (ok && stream->ReadUInt32(&tag) == 0) {
    switch (tag) {
      case kTextLayerRecordTag:
        kind = kLayerText;
        break;
      case kLayerGroupContainerTag:
        // The tag does not say whether the group was open, so closed stands for any group marker;
        // ReplaceLayerFromChunk compares with this value.
        kind = kLayerGroupClosed;
        break;
      case kStickerLayerRecordTag:
        kind = kLayerSticker;
        break;
      case kPaintLayerRecordTag:
      case kLayerPaintContainerTag:
      case kLayerTypedContainerTag:
        kind = kLayerPaint;
        break;
      default:
        break;
    }
  }
  (void)stream->Seek(static_cast<uint64_t>(at));
  return kind;
}

// Once the size has been accepted, the stream is at the end of the chunk on every return, failed
// or not. Callers that read several chunks in a row depend on this.
gCStatus CDWXUndoManager::ReadLayerData(CLayerBase* layer, gCStream* stream, gCProgress* progress) {
  uint32_t tag = 0;
  int64_t size = 0;
  gCStatus status = stream->ReadUInt32(&tag);
  if (status != 0 || tag != kUndoLayerChunkTag) return kStatusReadWrite;
  if (stream->ReadInt64(&size) != 0 || size < 0 || size > stream->GetLength() - stream->Tell())
    return kStatusReadWrite;
  const int64_t end = stream->Tell() + size;
  if (!layer) {
    (void)stream->Seek(static_cast<uint64_t>(end));
    return kStatusReadWrite;
  }
  status = layer->ReadRecords(stream, size, progress);
  // A layer that took more or fewer bytes than the chunk holds counts as a failure, even if its
  // own reading reported success.
  if (stream->Tell() != end) {
    (void)stream->Seek(static_cast<uint64_t>(end));
    return kStatusReadWrite;
  }
  return status != 0 ? kStatusReadWrite : kStatusOk;
}

// Moves past header and contents without a layer: a size of 100 advances the stream by 112 bytes.
gCStatus CDWXUndoManager::SkipChunk(gCStream* stream) {
  uint32_t tag = 0;
  int64_t size = 0;
  if (stream->ReadUInt32(&tag) != 0 || stream->ReadInt64(&size) != 0 || size < 0 ||
      size > stream->GetLength() - stream->Tell())
    return kStatusReadWrite;
  return stream->Seek(static_cast<uint64_t>(stream->Tell() + size));
}

// A layer of the chunk's kind (or `type` when the chunk tells none) at `at`, read from it.
gCStatus CDWXUndoManager::InsertChunkLayer(gCStream* stream, int32_t at, int32_t type,
                                           gCProgress* progress) {
  CLayerManager* layers = Layers();
  const int32_t kind = type >= 0 ? type : kLayerPaint;
  gCStatus status = layers->InsertLayer(at, kind);
  // Without a layer to read into, the chunk is still stepped over so that the next one is found at
  // its proper place.
  if (status != 0) {
    (void)SkipChunk(stream);
    return status;
  }
  // The index is brought into the present range before the lookup: 6 with 4 layers looks at index
  // 3.
  return ReadLayerData(layers->GetLayer(std::clamp(at, 0, layers->GetLayerCount() - 1)), stream,
                       progress);
}

gCStatus CDWXUndoManager::ReplaceLayerFromChunk(gCStream* stream, int32_t index,
                                                gCProgress* progress) {
  CLayerManager* layers = Layers();
  // Has to come before any change to the layer, because the kind in the chunk decides between
  // reading in place and replacing the layer.
  const int32_t kind = PeekLayerType(stream, true);
  CLayerBase* layer = layers->GetLayer(index);
  if (layer && kind == kLayerPaint && layer->GetType() == kLayerPaint) {
    (void)static_cast<CLayer*>(layer)->Clear();  // the chunk brings every cell back
    return ReadLayerData(layer, stream, progress);
  }
  // Group markers hold no cells and are read in place: deleting a begin marker would take its
  // whole group with it.
  if (layer && kind == kLayerGroupClosed && !IsPaintTypeLayer(layer->GetType()))
    return ReadLayerData(layer, stream, progress);
  // Deleting and inserting may move the selection, so the current index is put back afterwards,
  // also when the chunk could not be read.
  const int32_t current = layers->GetCurrentIndex();
  layers->DeleteLayer(index);
  const gCStatus status = InsertChunkLayer(stream, index, kind, progress);
  layers->SetCurrentIndex(current);
  return status;
}

gCStatus CDWXUndoManager::ApplyLayerRecord(gCStream* stream, uint32_t undo) {
  const UndoRecordHeader h = header_;
  CLayerManager* layers = Layers();
  const auto p1 = static_cast<int32_t>(h.p1);
  const auto p2 = static_cast<int32_t>(h.p2);
  const int32_t count = layers->GetLayerCount();
  gCProgress progress(kUndoStepProgressSteps, gCString(), 0);
  gCStatus status = kStatusOk;
  // Every chunk is at least its 12-byte header: a count beyond that is damage.
  const auto fits = [&](uint32_t n) {
    return static_cast<int64_t>(n) * 12 <= stream->GetLength() - stream->Tell();
  };
  switch (h.type) {
    case kUndoWholeLayer:
      // Undo deletes the layer and redo reads it back from the chunk. With a single layer the
      // deletion is replaced by keptLastLayer_, and redo then only selects it.
      if (undo) {
        if (count < 2) {
          keptLastLayer_ = 1;
        } else {
          layers->DeleteLayer(p1);
        }
      } else if (!keptLastLayer_) {
        status = InsertChunkLayer(stream, p1, p2, &progress);
        (void)layers->SetCurrentLayer(p1);
      } else {
        (void)layers->SetCurrentLayer(p1);
        keptLastLayer_ = 0;
      }
      break;
    // The mirror of the case above: undo inserts and redo deletes, so here it is redo that may set
    // keptLastLayer_ and undo that clears it.
    case kUndoRemoveLayer:
      if (undo) {
        if (!keptLastLayer_) {
          status = InsertChunkLayer(stream, p1, p2 == -1 ? kLayerPaint : p2, &progress);
          layers->UpdateGroups();
          (void)layers->SetCurrentLayer(p1);
          // A p2 of -1 stands for a layer that was still fresh: it is read as a paint layer and
          // marked fresh again.
          if (p2 == -1) {
            if (CLayerBase* layer = layers->GetLayer(p1)) layer->SetFresh(1);
          }
        } else {
          (void)layers->SetCurrentLayer(p1);
          keptLastLayer_ = 0;
        }
      } else if (count < 2) {
        keptLastLayer_ = 1;
      } else {
        layers->DeleteLayer(p1);
      }
      break;
    case kUndoMoveLayer: {
      LayerPairRecord pair;
      status = ReadPair(stream, &pair);
      if (status != 0) break;
      if (undo) {
        // A move from 2 to 5 is undone as a move from 5 to 2. After the swap pair.second is the
        // layer's original place, which is then selected.
        std::swap(pair.first, pair.second);
        status = layers->MoveLayer(&pair, 0);
        (void)layers->SetCurrentLayer(static_cast<int32_t>(pair.second));
      } else {
        status = layers->MoveLayer(&pair, 0);
      }
      break;
    }
    case kUndoMergeLayer: {
      LayerPairRecord pair;
      status = ReadPair(stream, &pair);
      if (status != 0) break;
      if (!undo) {
        if (count >= 1) status = layers->MergeLayers(&pair, 0);
        break;
      }
      const auto upper = static_cast<int32_t>(pair.first);
      const auto lower = static_cast<int32_t>(pair.second);
      // Both indices are checked before the merged layer is replaced. The upper layer must lie
      // above the lower, since it is inserted after the lower one is back.
      if (lower < 0 || lower >= count || upper <= lower) {
        status = kStatusReadWrite;
        break;
      }
      status = ReplaceLayerFromChunk(stream, lower, &progress);
      const int32_t kind = PeekLayerType(stream, true);
      // Carried out even if the lower layer failed, because the stream already stands at the
      // second chunk. The first error is the one returned.
      const gCStatus inserted = InsertChunkLayer(stream, upper, kind < 0 ? p2 : kind, &progress);
      if (status == 0) status = inserted;
      (void)layers->SetCurrentLayer(upper);
      layers->UpdateGroups();
      break;
    }
    case kUndoDuplicateLayer: {
      LayerPairRecord pair;
      status = ReadPair(stream, &pair);
      if (status != 0) break;
      if (undo) {
        // pair.second is the copy's place; the layer it was made from stays.
        if (count >= 1) layers->DeleteLayer(static_cast<int32_t>(pair.second));
      } else {
        status = layers->DuplicateLayer(&pair, 0);
      }
      break;
    }
    case kUndoFlatten: {
      if (!undo) {
        if (count >= 2) status = layers->FlattenLayers(0);
        break;
      }
      uint32_t stored = 0;
      status = stream->ReadUInt32(&stored);
      // A count of 0 is refused as well, since deleting the flattened layer would then leave
      // nothing in its place.
      if (status != 0 || stored == 0 || !fits(stored)) {
        status = kStatusReadWrite;
        break;
      }
      const int32_t current = layers->GetCurrentIndex();
      layers->DeleteLayer(0);
      for (uint32_t i = 0; i < stored && status == 0; ++i) {
        // The chunks are stored from the bottom up, so each goes in at its own number on top of
        // those before it.
        status = InsertChunkLayer(stream, static_cast<int32_t>(i), PeekLayerType(stream, true),
                                  &progress);
        (void)progress.SetStep(1);  // the display only
      }
      layers->UpdateGroups();
      (void)layers->SetCurrentLayer(current);
      break;
    }
    case kUndoGroupMerge: {
      LayerPairRecord pair;
      uint32_t stored = 0;
      status = ReadPair(stream, &pair);
      if (status == 0) status = stream->ReadUInt32(&stored);
      if (status != 0) break;
      const auto high = static_cast<int32_t>(pair.first);
      const auto low = static_cast<int32_t>(pair.second);
      if (!undo) {
        if (count >= 1) status = layers->MergeGroup(high, 0);
        break;
      }
      if (!fits(stored) || low < 0 || low >= count || high < low) {
        status = kStatusReadWrite;
        break;
      }
      // The merged layer gives way to the group's layers: with low 2 and 3 stored chunks they
      // return at 2, 3 and 4.
      layers->DeleteLayer(low);
      for (uint32_t i = 0; i < stored && status == 0; ++i) {
        status = InsertChunkLayer(stream, low + static_cast<int32_t>(i),
                                  PeekLayerType(stream, true), &progress);
        (void)progress.SetStep(1);  // the display only
      }
      layers->UpdateGroups();
      (void)layers->SetCurrentLayer(low);
      break;
    }
    case kUndoGroupAdded:
      if (undo) {
        if (count >= 1) layers->DeleteGroup(p1);
      } else {
        // The end marker goes in at p1 - 1 and the begin marker above it at p1, because a group
        // begins at its top. Only the open type is kept from p2; any other value makes a closed
        // group.
        status = layers->InsertLayer(p1 - 1, kLayerGroupEnd);
        if (status == 0)
          status = layers->InsertLayer(p1, p2 == kLayerGroupOpen ? p2 : kLayerGroupClosed);
        layers->UpdateGroups();
        (void)layers->SetCurrentLayer(p1);
      }
      break;
    case kUndoGroupRemoved: {
      if (!undo) {
        if (count >= 1) layers->DeleteGroup(p1);
        break;
      }
      int32_t bottom = 0;
      int32_t zero = 0;
      uint32_t kind = 0;
      uint32_t spare = 0;
      uint32_t stored = 0;
      status = stream->ReadInt32(&bottom);
      if (status == 0) status = stream->ReadInt32(&zero);
      if (status == 0) status = stream->ReadUInt32(&kind);
      if (status == 0) status = stream->ReadUInt32(&spare);
      if (status == 0) status = stream->ReadUInt32(&stored);
      // bottom may equal the layer count, which puts the group on top of all layers.
      if (status != 0 || !fits(stored) || bottom < 0 || bottom > count) {
        status = kStatusReadWrite;
        break;
      }
      for (uint32_t i = 0; i < stored && status == 0; ++i) {
        // The first chunk is the begin marker and takes its kind from the record, as the tag alone
        // cannot tell open from closed. The last one is the end marker, and those between are told
        // by their tags.
        int32_t each = PeekLayerType(stream, true);
        if (i == 0)
          each = static_cast<int32_t>(kind);
        else if (i + 1 == stored)
          each = kLayerGroupEnd;
        // Each chunk goes in at the same index and pushes the earlier ones up, so they are stored
        // from the top down. With bottom 2 and three chunks, the end marker ends at 2, the inner
        // layer at 3 and the begin marker at 4.
        status = InsertChunkLayer(stream, bottom, each, &progress);
        (void)progress.SetStep(1);  // the display only
      }
      layers->UpdateGroups();
      (void)layers->ClampCurrentLayer();
      break;
    }
    case kUndoRasterise:
      if (undo) {
        // If the original layer cannot be brought back, the selection returns to the index that
        // was current before the deletion.
        const int32_t current = layers->GetCurrentIndex();
        layers->DeleteLayer(p1);
        status = InsertChunkLayer(stream, p1, p2, &progress);
        (void)layers->SetCurrentLayer(status == 0 ? p1 : current);
      } else {
        status = layers->ConvertToPaintLayer(p1);
      }
      break;
    default:
      break;
  }
  // Sent after failures too, since layers may have been deleted or inserted before the error.
  NotifyLayers();
  return status;
}
