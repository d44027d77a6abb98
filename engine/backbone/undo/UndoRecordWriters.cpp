// The records that the layers, the canvas and the engine write before they change the painting.
#include <algorithm>
#include <cstring>

#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/backbone/undo/UndoRecordPeers.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kLayerAdjustmentProgressSteps = 100;

// A missing layer gives kind 0, so a record header can still be filled in when the index names no
// layer.
int32_t KindOf(const CLayerBase* layer) { return layer ? layer->GetType() : 0; }

}  // namespace

// Wraps one layer's file data in a chunk; `patch` carries what EndChunk needs from BeginChunk to
// close it. The first failure skips the remaining steps, so a chunk that fails midway stays
// unclosed. This overload does not touch recordFailed_: callers that write into a record must set
// it themselves.
gCStatus CDWXUndoManager::WriteLayerData(CLayerBase* layer, gCStream* stream,
                                         gCProgress* progress) {
  if (!stream || !layer) return kStatusBadParameter;
  ChunkSizePatch patch;
  gCStatus status = BeginChunk(stream, kUndoLayerChunkTag, &patch);
  if (status == 0) status = layer->WriteFile(stream, 1, nullptr, progress);
  if (status == 0) status = EndChunk(stream, patch);
  return status;
}

// Writes into the record now open and marks it as failed on an error. Without a record stream it
// returns kStatusInvalidObject and leaves recordFailed_ alone, since there is no record to spoil.
gCStatus CDWXUndoManager::WriteLayerData(CLayerBase* layer) {
  gCStream* stream = GetRecordStream();
  if (!stream) return kStatusInvalidObject;
  const gCStatus status = WriteLayerData(layer, stream, nullptr);
  if (status != 0) recordFailed_ = true;
  return status;
}

// Writes the fields one by one, 16 bytes in all, in the same order in which RecordGroupMerge lays
// out its pair.
gCStatus CDWXUndoManager::WritePairRecord(const LayerPairRecord& pair) {
  gCStream* stream = GetRecordStream();
  if (!stream) return kStatusInvalidObject;
  gCStatus status = stream->WriteUInt32(pair.first);
  if (status == 0) status = stream->WriteUInt32(pair.reserved1);
  if (status == 0) status = stream->WriteUInt32(pair.second);
  if (status == 0) status = stream->WriteUInt32(pair.reserved2);
  if (status != 0) recordFailed_ = true;
  return status;
}

gCStatus CDWXUndoManager::WriteValue(uint32_t value) {
  gCStream* stream = GetRecordStream();
  if (!stream) return kStatusInvalidObject;
  const gCStatus status = stream->WriteUInt32(value);
  if (status != 0) recordFailed_ = true;
  return status;
}

// Layers from `from` to `to` (either way round) as chunks, in that order.
gCStatus CDWXUndoManager::WriteChunks(CLayerManager* layers, int32_t from, int32_t to,
                                      gCProgress* progress) {
  // Both ends are included: from 5 to 3 writes layers 5, 4 and 3, and equal ends write one layer.
  // The end test stands after the write so that one loop serves both directions; `to` must
  // therefore be reachable from `from`, and an index without a layer ends the run with an error.
  const int32_t step = from <= to ? 1 : -1;
  for (int32_t i = from;; i += step) {
    const gCStatus status = WriteLayerData(layers->GetLayer(i), GetRecordStream(), progress);
    if (status != 0) {
      recordFailed_ = true;
      return status;
    }
    if (i == to) return kStatusOk;
  }
}

// Lays out the layer count, the index, then the states: those of the whole list from the bottom up
// for a negative index, otherwise one layer's. The index word is written as passed, while the
// layer lookup is capped at the top layer, so callers clamp first to keep the two in step.
gCStatus CDWXUndoManager::WriteLayerStates(gCStream* stream, int32_t index, CLayerManager* layers) {
  const int32_t count = layers->GetLayerCount();
  gCStatus status = stream->WriteInt32(count);
  if (status == 0) status = stream->WriteInt32(index);
  if (index < 0) {
    for (int32_t i = 0; i < count && status == 0; ++i) {
      CLayerBase* layer = layers->GetLayer(i);
      status = layer ? layer->Write(stream) : kStatusBadParameter;
    }
  } else if (status == 0) {
    CLayerBase* layer = layers->GetLayer(std::min(index, count - 1));
    status = layer ? layer->Write(stream) : kStatusBadParameter;
  }
  return status;
}

gCStatus CDWXUndoManager::RecordLayerState(int32_t index, CLayerManager* layers) {
  if (!layers || layers->GetLayerCount() == 0) return kStatusOk;
  const int32_t count = layers->GetLayerCount();
  // An index past the top means the top layer: with 4 layers, 9 becomes 3.
  if (index >= count) index = count - 1;
  const int32_t kind = index < 0 ? 0 : KindOf(layers->GetLayer(index));
  // States are written in memory first, as the exchange writes the current ones: the two must
  // come out the same length.
  gCMemFile states;
  // Any negative index is stored as -1 in the data, while the record header gets 0. The index word
  // inside the data is thus what tells a record of all layers from one of layer 0.
  const gCStatus written = WriteLayerStates(&states, index < 0 ? -1 : index, layers);
  gCStatus status = BeginRecord(kUndoLayerSettings, index < 0 ? 0 : index, kind);
  if (status != 0) return status;
  // Once BeginRecord has succeeded, a failure is noted in recordFailed_ instead of being returned
  // at once, so that EndRecord still runs and the record is not left open. The other writers here
  // follow the same pattern.
  if (written != 0 ||
      journal_.WriteBytes(states.GetData(), static_cast<uint64_t>(states.GetSize())) != 0)
    recordFailed_ = true;
  return EndRecord();
}

// Keeps the state from before a change in memory, without writing a record yet;
// WritePendingLayerState turns it into one later. pendingLayer_ says what is held: -2 for nothing,
// -1 for all layers, otherwise a layer index.
gCStatus CDWXUndoManager::CaptureLayerState(int32_t index, CLayerManager* layers) {
  if (!layers || layers->GetLayerCount() == 0) return kStatusOk;
  if (index >= layers->GetLayerCount()) index = layers->GetLayerCount() - 1;
  // Folding to -1 keeps a caller's -2 from being taken for the "nothing pending" mark in the next
  // test.
  if (index < -1) index = -1;
  if (pendingLayer_ == index) {
    // The same switch turned back before anything else changed: nothing to record.
    pendingLayer_ = -2;
    (void)pendingState_.Clear();
    NotifyUndoState();
    return kStatusOk;
  }
  (void)WritePendingLayerState();  // a failed write has set the floor itself
  (void)pendingState_.Clear();
  // The buffer holds one capture at a time, so the earlier one has to be written out and cleared
  // before this line fills it again.
  const gCStatus status = WriteLayerStates(&pendingState_, index, layers);
  if (status != 0) {
    (void)pendingState_.Clear();
    return status;
  }
  // Set only after the states are complete, so a failed capture leaves nothing pending.
  pendingLayer_ = index;
  NotifyUndoState();
  return kStatusOk;
}

gCStatus CDWXUndoManager::WritePendingLayerState() {
  if (pendingLayer_ == -2) return kStatusOk;
  const int32_t index = pendingLayer_;
  // Reset before BeginRecord, so that a nested call to this method finds nothing pending and
  // returns instead of writing the same state twice.
  pendingLayer_ = -2;
  CLayerManager* layers = Layers();
  const int32_t kind = index >= 0 && layers ? KindOf(layers->GetLayer(index)) : 0;
  gCStatus status = BeginRecord(kUndoLayerSettings, 0, kind);
  if (status == 0) {
    const int64_t length = pendingState_.GetSize();
    if (journal_.WriteBytes(pendingState_.GetData(), static_cast<uint64_t>(length)) != 0)
      recordFailed_ = true;
    status = EndRecord();
  }
  (void)pendingState_.Clear();
  return status;
}

// Stores the whole layer. `index` goes into the header unchecked, so the caller must pass the
// position that `layer` really has.
gCStatus CDWXUndoManager::RecordLayerSnapshot(CLayerBase* layer, int32_t index) {
  if (!layer) return kStatusOk;
  gCStatus status = BeginRecord(kUndoWholeLayer, index, layer->GetType());
  if (status != 0) return status;
  if (WriteLayerData(layer, &journal_, nullptr) != 0) recordFailed_ = true;
  return EndRecord();
}

// Stores the adjustment block, then the layer as it is before the adjustment, so this has to be
// called before the cells change. `block` must hold at least kUndoAdjustmentBlockSize bytes.
gCStatus CDWXUndoManager::RecordLayer(int32_t index, const uint8_t* block, gCProgress* progress) {
  CLayerManager* layers = Layers();
  if (!block || !layers || layers->GetLayerCount() == 0) return kStatusOk;
  // With 5 layers, 7 becomes 4 and -1 becomes 0; the header and the chunk below then name the same
  // layer.
  index = std::clamp(index, 0, layers->GetLayerCount() - 1);
  gCStatus status = BeginRecord(kUndoOneLayer, index, KindOf(layers->GetLayer(index)));
  if (status != 0) return status;
  if (journal_.WriteBytes(block, kUndoAdjustmentBlockSize) != 0 ||
      WriteLayerData(layers->GetLayer(index), &journal_, progress) != 0)
    recordFailed_ = true;
  return EndRecord();
}

gCStatus CDWXUndoManager::RecordAllLayers(const uint8_t* block, gCProgress* progress) {
  CLayerManager* layers = Layers();
  if (!block || !layers || layers->GetLayerCount() == 0) return kStatusOk;
  const int32_t count = layers->GetLayerCount();
  gCStatus status = BeginRecord(kUndoAllLayers, 0, 0);
  if (status != 0) return status;
  if (journal_.WriteBytes(block, kUndoAdjustmentBlockSize) != 0 ||
      journal_.WriteUInt32(static_cast<uint32_t>(count)) != 0)
    recordFailed_ = true;
  // The count is already in the record, so the chunks follow it bottom to top. WriteChunks sets
  // recordFailed_ itself, which is why its result can be dropped.
  if (!recordFailed_) (void)WriteChunks(layers, 0, count - 1, progress);
  return EndRecord();
}

// Records a group from its begin marker down to its end marker. An index that is not a begin
// marker, or a group without an end, records nothing and still returns kStatusOk. Those tests come
// before BeginRecord, so they leave no empty record behind.
gCStatus CDWXUndoManager::RecordLayerGroup(int32_t beginIndex, const uint8_t* block) {
  CLayerManager* layers = Layers();
  if (!block || !layers || layers->GetLayerCount() == 0) return kStatusOk;
  const int32_t index = std::clamp(beginIndex, 0, layers->GetLayerCount() - 1);
  const CLayerBase* marker = layers->GetLayer(index);
  if (!marker || !IsGroupBeginMarker(marker->GetType())) return kStatusOk;
  int32_t end = -1;
  // The end marker lies below the begin marker, so the search goes down. Comparing groupBeginIndex
  // passes over the end markers of nested groups, which point to other begin markers.
  for (int32_t i = index - 1; i >= 0 && end < 0; --i) {
    const CLayerBase* layer = layers->GetLayer(i);
    if (!layer) return kStatusOk;  // a gap in the list: nothing is recorded
    if (layer->GetType() == kLayerGroupEnd && layer->groupBeginIndex == index) end = i;
  }
  if (end < 0) return kStatusOk;
  gCStatus status = BeginRecord(kUndoGroup, index, marker->GetType());
  if (status != 0) return status;
  // Both markers count: a begin at 6 and an end at 2 give 5 chunks, written from 6 down to 2.
  if (journal_.WriteBytes(block, kUndoAdjustmentBlockSize) != 0 ||
      journal_.WriteUInt32(static_cast<uint32_t>(index - end + 1)) != 0)
    recordFailed_ = true;
  if (!recordFailed_) (void)WriteChunks(layers, index, end, nullptr);
  return EndRecord();
}

// Takes the two ends in either order and stores the layers from the top down. With 10 layers, ends
// 4 and 7 give top 7 in the header, bottom 4 in the data, a count of 4, and the chunks 7, 6, 5, 4.
gCStatus CDWXUndoManager::RecordGroupDelete(int32_t beginIndex, int32_t endIndex,
                                            CLayerManager* layers) {
  if (!layers || layers->GetLayerCount() == 0) return kStatusOk;
  const int32_t last = layers->GetLayerCount() - 1;
  const int32_t top = std::clamp(std::max(beginIndex, endIndex), 0, last);
  const int32_t bottom = std::clamp(std::min(beginIndex, endIndex), 0, last);
  const int32_t kind = KindOf(layers->GetLayer(top));
  gCStatus status = BeginRecord(kUndoGroupRemoved, top, kind);
  if (status != 0) return status;
  if (journal_.WriteInt32(bottom) != 0 || journal_.WriteInt32(0) != 0 ||
      journal_.WriteUInt32(static_cast<uint32_t>(kind)) != 0 || journal_.WriteUInt32(0) != 0 ||
      journal_.WriteUInt32(static_cast<uint32_t>(top - bottom + 1)) != 0)
    recordFailed_ = true;
  if (!recordFailed_) (void)WriteChunks(layers, top, bottom, nullptr);
  return EndRecord();
}

gCStatus CDWXUndoManager::RecordGroupMerge(const LayerPairRecord& pair, CLayerManager* layers,
                                           gCProgress* progress) {
  if (!layers || layers->GetLayerCount() == 0) return kStatusOk;
  const int32_t last = layers->GetLayerCount() - 1;
  // The comparison is unsigned, so a value with its high bit set is capped at the top layer
  // instead of turning into a negative index: with 5 layers, 0xFFFFFFFF becomes 4.
  const auto a = static_cast<int32_t>(std::min<uint32_t>(pair.first, static_cast<uint32_t>(last)));
  const auto b = static_cast<int32_t>(std::min<uint32_t>(pair.second, static_cast<uint32_t>(last)));
  const int32_t high = std::max(a, b);
  const int32_t low = std::min(a, b);
  gCStatus status = BeginRecord(kUndoGroupMerge, high, 0);
  if (status != 0) return status;
  if (journal_.WriteUInt32(static_cast<uint32_t>(high)) != 0 ||
      journal_.WriteUInt32(pair.reserved1) != 0 ||
      journal_.WriteUInt32(static_cast<uint32_t>(low)) != 0 ||
      journal_.WriteUInt32(pair.reserved2) != 0 ||
      journal_.WriteUInt32(static_cast<uint32_t>(high - low + 1)) != 0)
    recordFailed_ = true;
  // The pair names the higher layer first, but the chunks run from the bottom up, the reverse of
  // RecordGroupDelete. For layers 3 and 1 the data holds 3 and 1, a count of 3, then the chunks 1,
  // 2, 3.
  if (!recordFailed_) (void)WriteChunks(layers, low, high, progress);
  status = EndRecord();
  return status;
}

// Has to be called while the layer is still a text or sticker layer: once it has been converted,
// the type test below makes this return without a record.
gCStatus CDWXUndoManager::RecordConvertToPaint(int32_t index) {
  CLayerManager* layers = Layers();
  if (!layers) return kStatusOk;
  CLayerBase* layer = layers->GetLayer(index);
  if (!layer || (layer->GetType() != kLayerText && layer->GetType() != kLayerSticker))
    return kStatusOk;
  gCStatus status = BeginRecord(kUndoRasterise, index, layer->GetType());
  if (status != 0) return status;
  if (WriteLayerData(layer, &journal_, nullptr) != 0) recordFailed_ = true;
  return EndRecord();
}

gCStatus CDWXUndoManager::RecordLayerAdjustment(int32_t index, CLayerBase* layer, uint32_t message,
                                                const void* block, uint32_t length) {
  CLayerManager* layers = Layers();
  // The length is stored as a signed 32-bit value, hence the upper limit. A null block is accepted
  // only with length 0.
  if (!layers || (!block && length > 0) || length > INT32_MAX) return kStatusBadParameter;
  CLayerBase* at = layers->GetLayer(index);
  if (!at) return kStatusOk;
  // Undo would put these cells back into whatever layer the index names.
  if (layer != at) return kStatusBadParameter;
  gCStatus status = BeginRecord(kUndoLayerMessage, index, layer->GetType());
  if (status != 0) return status;
  gCProgress progress(kLayerAdjustmentProgressSteps, gCString(), 0);
  // The block varies in size, so its length goes before it; that is how a reader finds where the
  // layer chunk starts.
  if (journal_.WriteUInt32(message) != 0 ||
      journal_.WriteInt32(static_cast<int32_t>(length)) != 0 ||
      journal_.WriteBytes(block, length) != 0 || WriteLayerData(layer, &journal_, &progress) != 0)
    recordFailed_ = true;
  return EndRecord();
}

// Stores what a canvas resize replaces: the old size, the request, the layers, the view and paper
// placement, the stencils and the mask. `status` runs through the whole chain, so the first
// failure skips the later writes, and recordFailed_ is set once at the end. The order of the
// writes is the record's format; a change here needs the same change where it is read.
gCStatus CDWXUndoManager::RecordResize(CLayerManager* layers, const CellResizeRequest* request,
                                       gCProgress* progress) {
  if (!layers || !request || layers->GetLayerCount() == 0) return kStatusOk;
  const int32_t count = layers->GetLayerCount();
  gCStatus status = BeginRecord(kUndoResize, 0, 0);
  if (status != 0) return status;
  gCStream* s = &journal_;
  const CLayerBase* base = layers->GetLayer(0);
  // The old size comes from the bottom layer, the new one from the request that follows.
  status = s->WriteInt32(base->GetWidth());
  if (status == 0) status = s->WriteInt32(base->GetHeight());
  // The request: width, height, 8 bytes, stretch flag, offset, and the weights in the last 4.
  if (status == 0) status = s->WriteInt32(request->width);
  if (status == 0) status = s->WriteInt32(request->height);
  if (status == 0) status = s->WriteUInt64(0);
  if (status == 0) status = s->WriteUInt32(request->mode);
  if (status == 0) status = s->WriteInt32(request->offset.x);
  if (status == 0) status = s->WriteInt32(request->offset.y);
  if (status == 0) status = s->WriteUInt32(request->linear);
  if (status == 0) status = s->WriteUInt32(static_cast<uint32_t>(count));
  // WriteChunks writes through GetRecordStream(), not through `s`; both must be the same stream
  // while this record is open, or the chunks would land elsewhere.
  if (status == 0) status = WriteChunks(layers, 0, count - 1, progress);
  // The view's placement, then the paper's.
  const FPoint view = canvas_ ? canvas_->GetViewPosition() : FPoint{};
  const FPoint paper = layers->GetPaperOffset();
  if (status == 0) status = s->WriteFPoint(&view);
  // Without a canvas the view is stored as a default point at zoom 1, so the record keeps the same
  // length.
  if (status == 0) status = s->WriteFloat(canvas_ ? canvas_->GetZoom() : 1.0f);
  if (status == 0) status = s->WriteFPoint(&paper);
  if (status == 0) status = s->WriteFloat(layers->GetPaperScale());
  UndoRecordPeers* peers = GetUndoRecordPeers();
  // A negative count from the host is taken as 0, so the stored count matches the number of loop
  // passes below.
  const int32_t stencils = std::max(peers->GetStencilCount(), 0);
  if (status == 0) status = s->WriteInt32(stencils);
  for (int32_t i = 0; i < stencils && status == 0; ++i) {
    const uint32_t id = peers->GetStencilId(i);
    status = s->WriteUInt32(id);
    if (status == 0) status = WriteStencilChunk(s, id, 0);
  }
  if (status == 0) status = WriteMaskTiles(s);
  if (status != 0) recordFailed_ = true;
  return EndRecord();
}

// Records that a layer or a group was added, and keeps the pending capture pointing at the layer
// it was taken from. Type -1 is handled like a paint layer; types that are neither paint nor a
// group begin leave no record.
gCStatus CDWXUndoManager::RecordLayerAdded(int32_t index, int32_t type) {
  if (type == -1 || IsPaintTypeLayer(type)) {
    // A layer inserted at or below the pending one pushes it up: with 3 pending, an insertion at 2
    // makes it 4, while one at 5 leaves it. The marks -1 and -2 are below any valid index and stay
    // as they are. This comes before the staging test because the layer moves whether or not a
    // record is written.
    if (pendingLayer_ >= index) ++pendingLayer_;
    if (!staging_.IsOpen()) return kStatusOk;
    gCStatus status = BeginTileRecord(kUndoLayerAdded, index, type);
    if (status == 0) status = FlushRecord();
    return status;
  }
  if (IsGroupBeginMarker(type)) {
    // A group brings two entries, its begin and end markers, so a pending 3 becomes 5.
    if (pendingLayer_ >= index) pendingLayer_ += 2;
    gCStatus status = BeginRecord(kUndoGroupAdded, index, type);
    if (status != 0) return status;
    if (journal_.WriteInt32(index) != 0 || journal_.WriteInt32(0) != 0 ||
        journal_.WriteInt32(type) != 0 || journal_.WriteInt32(0) != 0)
      recordFailed_ = true;
    return EndRecord();
  }
  return kStatusOk;
}

// The paint-layer branch of RecordLayerAdded under another record type. It shifts pendingLayer_ as
// well, so calling both for one insertion would move it twice.
gCStatus CDWXUndoManager::RecordLayerAddedChained(int32_t index, int32_t type) {
  if (type != -1 && !IsPaintTypeLayer(type)) return kStatusOk;
  if (pendingLayer_ >= index) ++pendingLayer_;
  if (!staging_.IsOpen()) return kStatusOk;
  gCStatus status = BeginTileRecord(kUndoLayerAddedChained, index, type);
  if (status == 0) status = FlushRecord();
  return status;
}

// Packs one sticker into a fixed layout: its index in bytes 0 to 3, the placement in bytes 4 to
// 75, and for a reorder the second index in bytes 76 to 79. The second index also decides the size
// that is staged.
gCStatus CDWXUndoManager::StageStickerElement(uint32_t type, int32_t layerIndex,
                                              int32_t stickerIndex, const void* sticker,
                                              const int32_t* otherIndex) {
  (void)layerIndex;
  uint8_t element[kUndoStickerOrderElement] = {};
  const uint32_t size = otherIndex ? kUndoStickerOrderElement : kUndoStickerElement;
  const auto index = static_cast<uint32_t>(stickerIndex);
  // Lowest byte first whatever the machine's own order: index 258 is stored as 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) element[i] = static_cast<uint8_t>(index >> (8 * i));
  // Copies bytes 24 to 95 of the sticker, so `sticker` must point to at least 96 readable bytes.
  std::memcpy(element + 4, static_cast<const uint8_t*>(sticker) + kStickerPlacementOffset,
              kStickerPlacementSize);
  if (otherIndex) {
    const auto other = static_cast<uint32_t>(*otherIndex);
    for (int i = 0; i < 4; ++i) element[76 + i] = static_cast<uint8_t>(other >> (8 * i));
  }
  (void)type;
  return StageBytes(element, size);
}

gCStatus CDWXUndoManager::WriteStickerElement(uint32_t type, int32_t layerIndex,
                                              int32_t stickerIndex, const void* sticker,
                                              const int32_t* otherIndex) {
  if (!staging_.IsOpen()) return kStatusOk;
  if (!sticker) return kStatusBadParameter;
  // Further stickers of the same type join the record already open, so one change to many stickers
  // becomes one record with one header. A reorder element carries a second index and gets a record
  // of its own.
  if (recordOpen_ && !otherIndex && header_.type == type)
    return StageStickerElement(type, layerIndex, stickerIndex, sticker, nullptr);
  gCStatus status = BeginTileRecord(type, layerIndex, 0);
  if (status == 0)
    status = StageStickerElement(type, layerIndex, stickerIndex, sticker, otherIndex);
  // Flushed even when the start or the staging failed; the earlier error is the one returned, and
  // the flush result counts only when both went well.
  const gCStatus flushed = FlushRecord();
  return status != 0 ? status : flushed;
}

gCStatus CDWXUndoManager::RecordStickerState(CLayerBase* layer, int32_t index,
                                             const void* sticker) {
  // -1 stands for a layer that is not given, or for a missing layer manager.
  const int32_t layerIndex = layer && Layers() ? Layers()->IndexOf(layer) : -1;
  return WriteStickerElement(kUndoStickers, layerIndex, index, sticker, nullptr);
}

gCStatus CDWXUndoManager::RecordStickerElement(uint32_t type, int32_t layerIndex,
                                               uint32_t stickerIndex, const void* sticker,
                                               uint32_t otherIndex) {
  // The sticker record types are tested as one range, so their constants must stay contiguous,
  // with kUndoStickersPlaced first and kUndoStickerReordered last. The second index is passed on
  // for a reorder only.
  if (type < kUndoStickersPlaced || type > kUndoStickerReordered) return kStatusBadParameter;
  const auto other = static_cast<int32_t>(otherIndex);
  return WriteStickerElement(type, layerIndex, static_cast<int32_t>(stickerIndex), sticker,
                             type == kUndoStickerReordered ? &other : nullptr);
}

// Writes just the tag; the host adds the chunk's size and payload. The default host refuses, and
// the caller then marks its record as failed.
gCStatus CDWXUndoManager::WriteStencilChunk(gCStream* stream, uint32_t id, uint32_t flag) {
  gCStatus status = stream->WriteUInt32(kUndoStencilChunkTag);
  if (status == 0) status = GetUndoRecordPeers()->WriteStencil(id, stream, flag);
  return status;
}

// Records one stencil, or all of them when `id` is 0xFFFFFFFF. `removed` picks the record type and
// is also handed to the stencil writer as its flag.
gCStatus CDWXUndoManager::RecordStencils(uint32_t id, uint32_t removed) {
  UndoRecordPeers* peers = GetUndoRecordPeers();
  const bool all = id == 0xFFFFFFFFu;
  const int32_t count = all ? std::max(peers->GetStencilCount(), 0) : 1;
  gCStatus status = BeginRecord(removed ? kUndoStencilsRemoved : kUndoStencilsChanged, 0, 0);
  if (status != 0) return status;
  status = journal_.WriteInt32(count);
  if (status == 0) status = journal_.WriteUInt32(id);
  // With all stencils, each chunk has its own id before it: two stencils give 2, 0xFFFFFFFF, id,
  // chunk, id, chunk. A single stencil gives 1, id, chunk, since the second word already names it.
  if (all) {
    for (int32_t i = 0; i < count && status == 0; ++i) {
      const uint32_t each = peers->GetStencilId(i);
      status = journal_.WriteUInt32(each);
      if (status == 0) status = WriteStencilChunk(&journal_, each, removed);
    }
  } else if (status == 0) {
    status = WriteStencilChunk(&journal_, id, removed);
  }
  if (status != 0) recordFailed_ = true;
  return EndRecord();
}

// Uses the same layout as a single stencil in RecordStencils, with a count of 1 and the writer's
// flag set to 1.
gCStatus CDWXUndoManager::RecordStencilAdded(uint32_t id) {
  gCStatus status = BeginRecord(kUndoStencilRestored, 0, 0);
  if (status != 0) return status;
  status = journal_.WriteInt32(1);
  if (status == 0) status = journal_.WriteUInt32(id);
  if (status == 0) status = WriteStencilChunk(&journal_, id, 1);
  if (status != 0) recordFailed_ = true;
  return EndRecord();
}

gCStatus CDWXUndoManager::RecordStencilCreated(uint32_t value, uint32_t id) {
  // The value travels in the header's index field and the id in the data; together they are the
  // two arguments CreateStencilFromValue takes.
  gCStatus status = BeginRecord(kUndoStencilNew, static_cast<int32_t>(value), 0);
  if (status != 0) return status;
  if (journal_.WriteUInt32(id) != 0) recordFailed_ = true;
  return EndRecord();
}

gCStatus CDWXUndoManager::RecordSymmetryState() {
  gCStatus status = BeginRecord(kUndoSymmetry, 0, 0);
  if (status != 0) return status;
  if (GetUndoRecordPeers()->WriteSymmetryState(&journal_) != 0) recordFailed_ = true;
  return EndRecord();
}

// Puts the paper in a side file of its own and only that file's path in the journal. `withImage`
// is stored as a number and does not decide whether the side file is written. If no name or file
// can be had, the record still ends normally, without a path.
gCStatus CDWXUndoManager::RecordPaperChange(uint32_t withImage) {
  CLayerManager* layers = Layers();
  if (!layers) return kStatusOk;
  gCStatus status = BeginRecord(kUndoCanvasImage, 0, 0);
  if (status != 0) return status;
  if (journal_.WriteInt32(static_cast<int32_t>(withImage)) != 0) recordFailed_ = true;
  FileEntry side{};
  if (!recordFailed_ && NewName(side.name) == 0) {
    CUndoFileStream file;
    const int fd = folder_.CreateFile(side.name);
    if (fd >= 0) {
      file.Attach(fd);
      gCStatus written = file.WriteUInt32(kUndoPaperSideTag);
      if (written == 0) written = layers->Write(&file);
      // Closing is part of the write: an error can surface only here, and the file must be
      // complete before the journal names it.
      if (written == 0) written = file.Close();
      gCString path;
      char full[4200];
      snprintf(full, sizeof full, "%s/%s", folder_.Path(), side.name);
      // The file is added to sideFiles_ before its path is written, so a path in the journal
      // refers to a side file the manager knows about.
      if (written == 0 && path.AssignUtf8(full) == 0 && sideFiles_.Add(side) == 0) {
        if (journal_.WriteString(path, 1) != 0) recordFailed_ = true;
      } else {
        // Without its side file the record keeps no path; undo then leaves the paper.
        (void)file.Close();
        folder_.Unlink(side.name);
      }
    }
  }
  return EndRecord();
}
