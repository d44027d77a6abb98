/*
 * Carries out undo and redo steps whose record holds a state or a description of a change. Each
 * method takes its parameters from header_ and the rest from the stream, which stands at the
 * record's data on entry. Layer settings, stencil states, symmetry and paper are exchanged, so one
 * routine serves both directions: the current state is serialised into memory first, then the
 * recorded one is read in, then the memory copy replaces it. Adjustments, layer messages, resizes
 * and turns look at the undo flag instead, putting back stored layers or turning back on undo and
 * running the operation again on redo.
 */
#include <cstdio>
// Records whose contents their owners read and write: layer states, adjustments, stencils,
// stickers, symmetry, the paper, resize and turns. The exchanging ones write the state they
// replace back into the record, so the next step finds the other side.
#include <algorithm>
#include <cstring>

#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/backbone/undo/UndoRecordPeers.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CBackdrop.h"

namespace {

constexpr uint32_t kMsgPaperChanged = 0xFF00118C;
constexpr uint32_t kMsgPaintingChanged = 0xFF000002;
constexpr uint32_t kMsgResizeRedone = 0xFF0010A9;
constexpr uint32_t kMsgPaintingInfo = 0xFF000005;
constexpr uint32_t kProgressSteps = 100;
// Where the adjustment block keeps its conversion flag.
constexpr uint32_t kAdjustmentConvertAt = 28;

// Only the address travels in the message. A caller that passes a local, such as &info below,
// depends on the receiver using it before the call returns.
uint64_t UndoStateRecordsAsParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// While every stencil is taken down and put back, the main window presents nothing: one redraw
// after the step instead of a flicker per stencil.
class MainWindowHold {
 public:
  // With hold false root_ stays null and both the constructor and the destructor do nothing, so
  // callers can declare the object unconditionally and let the argument decide.
  explicit MainWindowHold(bool hold) : root_(hold ? GetMainRootBackdrop() : nullptr) {
    if (root_) root_->SuspendUpdate(1);
  }
  // Runs on every way out of the enclosing scope, so a stencil that fails half way does not leave
  // the window suspended.
  ~MainWindowHold() {
    if (root_) root_->SuspendUpdate(0);
  }
  // A copy would release the same suspension a second time, hence no copying.
  MainWindowHold(const MainWindowHold&) = delete;
  MainWindowHold& operator=(const MainWindowHold&) = delete;

 private:
  CBackdrop* root_;
};

// The engine's painting information follows the canvas's size after a resize or a turn.
void StorePaintingSize(gCCmdTarget* sender, const CCanvas* canvas) {
  // The engine answers by storing a pointer through the address passed as the second parameter. It
  // starts as null so that an unanswered message can be told apart, and then nothing is written.
  CProjectInfo* info = nullptr;
  (void)sender->ForwardToEngineNoFlag(kMsgPaintingInfo, UndoStateRecordsAsParam(sender),
                                      UndoStateRecordsAsParam(&info));
  if (!info) return;
  info->width = static_cast<uint32_t>(canvas->GetWidth());
  info->height = static_cast<uint32_t>(canvas->GetHeight());
}

// Puts bytes 28 to 31 together with the lowest first, so neither the alignment of the block nor
// the byte order of the machine matters: 01 00 00 00 gives 1. The caller only asks whether the
// result is zero.
uint32_t ConvertFlag(const uint8_t* block) {
  return static_cast<uint32_t>(block[kAdjustmentConvertAt]) |
         static_cast<uint32_t>(block[kAdjustmentConvertAt + 1]) << 8 |
         static_cast<uint32_t>(block[kAdjustmentConvertAt + 2]) << 16 |
         static_cast<uint32_t>(block[kAdjustmentConvertAt + 3]) << 24;
}

// Has to be called before the first read of the data, because WriteBack later seeks to this
// position to overwrite the record from its beginning.
int64_t DataStart(gCStream* stream) { return stream->Tell(); }

// What an exchange took out of the painting goes over the record's data, so the next step finds
// it; only when it is exactly as long as what it replaces.
gCStatus WriteBack(gCStream* stream, int64_t start, gCMemFile* swap, int64_t dataLength) {
  // A different length counts as success and leaves the record as it was. By now the painting has
  // already taken the recorded state, and writing a longer or shorter copy would spoil the journal
  // bytes that follow or leave a mixture of old and new.
  if (swap->GetSize() != dataLength) return kStatusOk;
  gCStatus status = stream->Seek(static_cast<uint64_t>(start));
  if (status == 0)
    status = stream->WriteBytes(swap->GetData(), static_cast<uint64_t>(swap->GetSize()));
  return status;
}

}  // namespace

// The data is a layer count, an index and then the layer states. A negative index means the states
// of all layers from index 0 up; any other index means the state of that one layer.
gCStatus CDWXUndoManager::SwapLayerStates(gCStream* stream) {
  CLayerManager* layers = Layers();
  const int64_t start = DataStart(stream);
  const int64_t dataLength = header_.size;
  int32_t stored = 0;
  int32_t index = 0;
  gCStatus status = stream->ReadInt32(&stored);
  if (status == 0) status = stream->ReadInt32(&index);
  if (status != 0) return status;
  // Layers may have become fewer since the record was made: 5 stored states on a painting of 3
  // layers exchange only the first 3.
  const int32_t count = std::min(stored, layers->GetLayerCount());
  if (count <= 0) return kStatusOk;
  gCMemFile swap;
  // The two leading integers are repeated unchanged, so that the copy has the same layout as the
  // data it is to replace.
  status = swap.WriteInt32(stored);
  if (status == 0) status = swap.WriteInt32(index);
  // Writes the layer's present state before reading the recorded one over it; the other way round
  // the present state would be lost. The number of bytes just written is also the length handed to
  // the read: if the copy grows from 8 to 48 bytes, 40 bytes are read. The exchange therefore
  // relies on both states being equally long.
  const auto exchange = [&](CLayerBase* layer) -> gCStatus {
    const int64_t before = swap.GetSize();
    gCStatus s = layer->Write(&swap);
    if (s != 0) return s;
    return layer->ReadRecords(stream, swap.GetSize() - before, nullptr);
  };
  if (index < 0) {
    for (int32_t i = 0; i < count && status == 0; ++i) {
      CLayerBase* layer = layers->GetLayer(i);
      status = layer ? exchange(layer) : kStatusReadWrite;
    }
  } else if (status == 0) {
    // An index above the top falls back to the top layer: index 4 with 3 layers becomes 2.
    const int32_t at = std::min(index, layers->GetLayerCount() - 1);
    CLayerBase* layer = layers->GetLayer(at);
    const auto p2 = static_cast<int32_t>(header_.p2);
    // Two group begin markers count as the same kind even when their types differ, so such a
    // marker is read in place and not replaced.
    const bool groups = IsGroupBeginMarker(p2) && layer && IsGroupBeginMarker(layer->GetType());
    // A layer that took another kind meanwhile is replaced by one of the recorded kind. A fresh
    // layer of that kind stays: replacing it would put a new layer's state into the record in
    // place of the one the next step must give back.
    if (layer && layer->GetType() != p2 && !groups) {
      // The new layer goes in above the old one and slides down to the same index when the old one
      // is deleted. If the insertion fails, the old layer is still there and the exchange is tried
      // on it.
      if (layers->InsertLayer(at + 1, p2) == 0) {
        layers->DeleteLayer(at);
        layer = layers->GetLayer(at);
      }
    }
    status = layer ? exchange(layer) : kStatusReadWrite;
  }
  // Only a complete exchange reaches the record. After a failure the groups and the interface are
  // still brought up to date below, because some layers may already have changed.
  if (status == 0) status = WriteBack(stream, start, &swap, dataLength);
  layers->UpdateGroups();
  NotifyLayers();
  return status;
}

// Undo puts the stored layers back from their chunks. Redo stores no result to copy from: it
// applies the adjustment again with the parameter block at the head of the data.
gCStatus CDWXUndoManager::ApplyAdjustmentRecord(gCStream* stream, uint32_t undo) {
  CLayerManager* layers = Layers();
  UndoRecordPeers* peers = GetUndoRecordPeers();
  const UndoRecordHeader h = header_;
  uint8_t block[kUndoAdjustmentBlockSize];
  gCStatus status = stream->ReadBytes(block, sizeof block);
  if (status != 0) return status;
  const bool convert = ConvertFlag(block) != 0;
  const IPoint size{canvas_->GetWidth(), canvas_->GetHeight()};
  gCProgress progress(kProgressSteps, gCString(), 0);
  int32_t first = static_cast<int32_t>(h.p1);
  uint32_t stored = 1;
  // A record for one layer has no count in its data and keeps the default of 1. For a group p1
  // names the uppermost layer; for all layers the uppermost index follows from the count, so 4
  // stored layers start at index 3.
  if (h.type != kUndoOneLayer) {
    status = stream->ReadUInt32(&stored);
    if (status != 0) return status;
    if (h.type == kUndoAllLayers) first = static_cast<int32_t>(stored) - 1;
  }
  // Checked before any layer is touched. A count of 0 in an all-layers record gives first = -1 and
  // is refused here too.
  if (first < 0 || first >= layers->GetLayerCount()) return kStatusReadWrite;
  // Layers from `first` downwards (every layer: from the top, so index 0 is last).
  const int32_t last = std::max(first - static_cast<int32_t>(stored) + 1, 0);
  if (undo) {
    // Chunks are read one after another without any index of their own, so the loop has to run in
    // the order in which they were stored. That order is upwards for all layers and downwards
    // otherwise; swapping it would put contents into the wrong layers.
    if (h.type == kUndoAllLayers) {
      // Stored from index 0 up.
      for (int32_t i = 0; i <= first && status == 0; ++i) {
        status = ReplaceLayerFromChunk(stream, i, &progress);
      }
    } else {
      for (int32_t i = first; i >= last && status == 0; --i) {
        status = ReplaceLayerFromChunk(stream, i, &progress);
      }
    }
  } else {
    // For all layers the conversion is one call ahead of the loop; for one layer or a group each
    // layer is converted just before its adjustment.
    if (convert && h.type == kUndoAllLayers) (void)layers->ConvertRangeToPaint(-1);
    for (int32_t i = first; i >= last; --i) {
      if (convert && h.type != kUndoAllLayers) (void)layers->ConvertToPaintLayer(i);
      // Fetched after the conversion, so that the pointer and the type tested next belong to the
      // converted layer.
      CLayerBase* layer = layers->GetLayer(i);
      // In a group or all-layers record whatever is not a paint layer by now is passed over. A
      // single named layer is adjusted whatever its type.
      if (!layer || (h.type != kUndoOneLayer && layer->GetType() != kLayerPaint)) continue;
      const gCStatus applied =
          peers->ApplyAdjustment(layer, block, size, h.type == kUndoOneLayer ? 1 : 0);
      // The first failure is kept as the result, but the remaining layers still get the
      // adjustment.
      if (status == 0) status = applied;
    }
  }
  NotifyLayers();
  return status;
}

// The data is a message number, a block length, the block, and then the layer's chunk from before
// the change. Undo jumps over the block to the chunk; redo uses the block and leaves the chunk
// unread.
gCStatus CDWXUndoManager::ApplyLayerMessage(gCStream* stream, uint32_t undo) {
  uint32_t message = 0;
  int32_t length = 0;
  gCStatus status = stream->ReadUInt32(&message);
  if (status == 0) status = stream->ReadInt32(&length);
  if (status != 0) return status;
  // The length comes from the file, so it is held against the bytes that remain before it serves
  // as a seek distance or an allocation size.
  if (length < 0 || length > stream->GetLength() - stream->Tell()) return kStatusReadWrite;
  if (undo) {
    status = stream->Seek(static_cast<uint64_t>(stream->Tell() + length));
    if (status == 0)
      status = ReplaceLayerFromChunk(stream, static_cast<int32_t>(header_.p1), nullptr);
    NotifyLayers();
    return status;
  }
  // Only the adjustment dialogs' own messages are sent again, with the block they expect.
  UndoRecordPeers* peers = GetUndoRecordPeers();
  if (!peers->IsReplayableMessage(message)) return kStatusBadParameter;
  // At least one byte is requested, so that a null result means lack of memory even when the block
  // is empty.
  auto* block = static_cast<uint8_t*>(gCAlloc(static_cast<uint64_t>(length > 0 ? length : 1)));
  if (!block) return kStatusNoMemory;
  status = stream->ReadBytes(block, static_cast<uint64_t>(length));
  // The block is freed right after this call whether it succeeded or not, so its bytes are valid
  // only while the message is being handled.
  if (status == 0) status = peers->ReplayMessage(message, block, static_cast<uint32_t>(length));
  gCFree(block);
  // The replayed change reached the layer's cells only: the canvas and the rows follow it.
  if (status == 0) NotifyLayers();
  return status;
}

// Reads one chunk made of a tag, a 64-bit size and the stencil's state. With a swap the present
// state is appended there first; ApplyResize passes null because it does not rewrite its record.
gCStatus CDWXUndoManager::RestoreStencil(uint32_t id, gCStream* stream, gCMemFile* swap) {
  UndoRecordPeers* peers = GetUndoRecordPeers();
  uint32_t tag = 0;
  int64_t size = 0;
  gCStatus status = stream->ReadUInt32(&tag);
  if (status == 0 && tag != kUndoStencilChunkTag) status = kStatusReadWrite;
  if (status == 0) status = stream->ReadInt64(&size);
  if (status != 0) return status;
  if (size < 0 || size > stream->GetLength() - stream->Tell()) return kStatusReadWrite;
  // The end is fixed before the state is read, so the next chunk is found even if the reader stops
  // early or fails.
  const int64_t end = stream->Tell() + size;
  if (swap) {
    status = swap->WriteUInt32(kUndoStencilChunkTag);
    if (status == 0) status = peers->WriteStencil(id, swap, 0);
  }
  if (status == 0) status = peers->ReadStencil(id, stream, size);
  (void)stream->Seek(static_cast<uint64_t>(end));
  return status;
}

// An id of 0xFFFFFFFF stands for all stencils, and then each chunk is preceded by the id of its
// stencil. Any other id is followed directly by one chunk.
gCStatus CDWXUndoManager::SwapStencilStates(gCStream* stream) {
  UndoRecordPeers* peers = GetUndoRecordPeers();
  const int64_t start = DataStart(stream);
  const int64_t dataLength = header_.size;
  int32_t stored = 0;
  uint32_t id = 0;
  gCStatus status = stream->ReadInt32(&stored);
  if (status == 0) status = stream->ReadUInt32(&id);
  if (status != 0) return status;
  gCMemFile swap;
  status = swap.WriteInt32(stored);
  if (status == 0) status = swap.WriteUInt32(id);
  // Lives until the method returns, so the StencilsChanged notice at the end is still sent while
  // the window is held.
  const MainWindowHold hold(id == 0xFFFFFFFFu);
  if (id == 0xFFFFFFFFu) {
    const int32_t count = std::min(stored, peers->GetStencilCount());
    for (int32_t i = 0; i < count && status == 0; ++i) {
      uint32_t each = 0;
      status = stream->ReadUInt32(&each);
      // Each id is copied ahead of its chunk to keep the copy in the record's own layout; without
      // it the length would no longer match and WriteBack would leave the record alone.
      if (status == 0) status = swap.WriteUInt32(each);
      if (status == 0) status = RestoreStencil(each, stream, &swap);
    }
  } else if (status == 0) {
    status = RestoreStencil(id, stream, &swap);
  }
  if (status == 0) status = WriteBack(stream, start, &swap, dataLength);
  peers->StencilsChanged();
  return status;
}

gCStatus CDWXUndoManager::ApplyStencilRecord(gCStream* stream, uint32_t undo) {
  UndoRecordPeers* peers = GetUndoRecordPeers();
  const uint32_t type = header_.type;
  gCStatus status = kStatusOk;
  // This type carries only an id. Redo builds the stencil again from the value in p1 under that
  // same id, so other records that name it still find it.
  if (type == kUndoStencilNew) {
    uint32_t id = 0;
    status = stream->ReadUInt32(&id);
    if (status == 0)
      status = undo ? peers->RemoveStencil(id) : peers->CreateStencilFromValue(header_.p1, id);
    peers->StencilsChanged();
    return status;
  }
  int32_t stored = 0;
  uint32_t id = 0;
  status = stream->ReadInt32(&stored);
  if (status == 0) status = stream->ReadUInt32(&id);
  if (status != 0) return status;
  // Removed stencils come back on undo of 20 and on redo of 21; they go on the other sides.
  const bool create = (type == kUndoStencilsRemoved) == (undo != 0);
  const bool all = id == 0xFFFFFFFFu;
  // Bringing back the whole set only makes sense when there is none; with stencils already present
  // the step ends without adding to them.
  if (all && create && peers->GetStencilCount() > 0) return kStatusOk;
  const MainWindowHold hold(all);
  // Removing all is limited to the stencils that exist, while creating follows the stored count.
  const int32_t count = all && !create ? std::min(stored, peers->GetStencilCount()) : stored;
  for (int32_t i = 0; i < count && status == 0; ++i) {
    uint32_t each = id;
    if (all) status = stream->ReadUInt32(&each);
    uint32_t tag = 0;
    int64_t size = 0;
    if (status == 0) status = stream->ReadUInt32(&tag);
    if (status == 0 && tag != kUndoStencilChunkTag) status = kStatusReadWrite;
    if (status == 0) status = stream->ReadInt64(&size);
    if (status == 0 && (size < 0 || size > stream->GetLength() - stream->Tell()))
      status = kStatusReadWrite;
    // Leaves before the end position is worked out, since a chunk with a bad tag or size gives no
    // place to continue from.
    if (status != 0) break;
    const int64_t end = stream->Tell() + size;
    // Removal needs only the id. The chunk is stepped over and nothing is written to the record,
    // so the opposite step can still create the stencil from it.
    status = create ? peers->CreateStencil(stream, size, each) : peers->RemoveStencil(each);
    (void)stream->Seek(static_cast<uint64_t>(end));
  }
  peers->StencilsChanged();
  return status;
}

gCStatus CDWXUndoManager::SwapSymmetryState(gCStream* stream) {
  UndoRecordPeers* peers = GetUndoRecordPeers();
  const int64_t start = DataStart(stream);
  gCMemFile swap;
  gCStatus status = peers->WriteSymmetryState(&swap);
  if (status != 0) return status;
  // The lengths are compared before anything is applied, so a mismatch ends the step with the
  // symmetry unchanged. With equal lengths the write below covers exactly the old data.
  if (swap.GetSize() != static_cast<int64_t>(header_.size)) return kStatusReadWrite;
  status = peers->ReadSymmetryState(stream, header_.size);
  if (status == 0) status = stream->Seek(static_cast<uint64_t>(start));
  if (status == 0)
    status = stream->WriteBytes(swap.GetData(), static_cast<uint64_t>(swap.GetSize()));
  return status;
}

// Here the header's size counts elements, not bytes. Each element begins with a sticker index,
// followed by the placement from byte 4; a reordering also has a second index at byte 76.
gCStatus CDWXUndoManager::ApplyStickerRecord(gCStream* stream, uint32_t undo) {
  CLayerManager* layers = Layers();
  UndoRecordPeers* peers = GetUndoRecordPeers();
  const UndoRecordHeader h = header_;
  CLayerBase* layer = layers->GetLayer(static_cast<int32_t>(h.p1));
  if (!layer) return kStatusBadParameter;
  const auto at = static_cast<int32_t>(h.p1);
  // A fresh layer or one of another kind first becomes a sticker layer. The pointer is fetched
  // again after the replacement, because the former layer may no longer exist.
  if (layer->GetFresh() || layer->GetType() != kLayerSticker) {
    if (layers->ReplaceLayerType(at, kLayerSticker) != 0) return kStatusBadParameter;
    layer = layers->GetLayer(at);
    if (!layer || layer->GetType() != kLayerSticker) return kStatusBadParameter;
    layer->SetFresh(0);
    NotifyLayers();
  }
  const uint32_t element = UndoElementSize(h.type);
  const int64_t start = stream->Tell();
  // Multiplied in 64 bits, so that a huge count cannot wrap around and pass the test.
  if (static_cast<int64_t>(h.size) * element > stream->GetLength() - start)
    return kStatusBadParameter;
  IRect changed;
  gCStatus status = kStatusOk;
  for (uint32_t n = 0; n < h.size && status == 0; ++n) {
    // Undo runs through the elements backwards: with 3 of them it takes 2, 1, 0. Each index was
    // right at the moment its change was made, so later insertions and removals have to be
    // reversed first.
    const uint32_t i = undo ? h.size - 1 - n : n;
    // Computed from the start for each element, because writing a placement back moves the stream.
    const int64_t at8 = start + static_cast<int64_t>(i) * element;
    // Must be as large as the largest element size, since up to `element` bytes are read into it.
    uint8_t bytes[kUndoStickerOrderElement];
    status = stream->Seek(static_cast<uint64_t>(at8));
    if (status == 0) status = stream->ReadBytes(bytes, element);
    if (status != 0) break;
    int32_t index;
    std::memcpy(&index, bytes, 4);
    uint8_t* placement = bytes + 4;
    int32_t other = 0;
    if (h.type == kUndoStickerReordered) std::memcpy(&other, bytes + 76, 4);
    bool writeBack = false;
    uint8_t previous[kStickerPlacementSize];
    switch (h.type) {
      case kUndoStickersPlaced:
        status = undo ? peers->RemoveSticker(layer, index, &changed)
                      : peers->InsertSticker(layer, index, placement, &changed);
        break;
      case kUndoStickers:
        status = undo ? peers->InsertSticker(layer, index, placement, &changed)
                      : peers->RemoveSticker(layer, index, &changed);
        break;
      case kUndoStickersChanged:
        // Fetched before the recorded placement overwrites it; this is what goes into the record
        // for the next step.
        status = peers->GetStickerPlacement(layer, index, previous);
        if (status == 0) status = peers->SetStickerPlacement(layer, index, placement, &changed);
        writeBack = status == 0;
        break;
      default: {
        // With index 2 and other 5, redo moves the sticker from 2 to 5 and undo from 5 to 2. The
        // placement is set before the move, while the sticker is still at `from`.
        const int32_t from = undo ? other : index;
        const int32_t to = undo ? index : other;
        status = peers->GetStickerPlacement(layer, from, previous);
        if (status == 0) status = peers->SetStickerPlacement(layer, from, placement, &changed);
        if (status == 0) status = peers->MoveSticker(layer, from, to, &changed);
        writeBack = status == 0;
        break;
      }
    }
    if (writeBack) {
      // Only the placement is exchanged. The indices stay as recorded, since the direction of the
      // step decides how they are used.
      status = stream->Seek(static_cast<uint64_t>(at8 + 4));
      if (status == 0) status = stream->WriteBytes(previous, sizeof previous);
    }
  }
  (void)stream->Seek(static_cast<uint64_t>(start + static_cast<int64_t>(h.size) * element));
  ClearStaging();
  // Drawn even after a failure, because elements handled before it have already changed the layer
  // and added to the area.
  peers->RenderStickers(layer, changed);
  return status;
}

// The record itself has just a flag and a path; the paper's state lies in a side file, and that
// file is what gets exchanged.
gCStatus CDWXUndoManager::SwapPaperRecord(gCStream* stream) {
  CLayerManager* layers = Layers();
  int32_t flag = 0;
  gCString path;
  gCStatus status = stream->ReadInt32(&flag);
  if (status == 0) status = stream->ReadString(&path);
  if (status != 0) return kStatusOk;  // no side file: the paper stays
  path = path.TrimSetCopy(gCString(u"\t \r\n"));
  // Only a side file this journal made is opened: a record cannot name any other file.
  const FileEntry* side = nullptr;
  // Full paths are compared, built from the journal's folder and each known name. The entry found
  // supplies the name to open, not the text from the record.
  for (const FileEntry& entry : sideFiles_) {
    char full[4200];
    snprintf(full, sizeof full, "%s/%s", folder_.Path(), entry.name);
    gCString text;
    if (text.AssignUtf8(full) == 0 && text == path) side = &entry;
  }
  if (!side) return kStatusBadParameter;
  gCMemFile swap;
  // The copy starts with the tag as well, so the rewritten file passes the tag test in the next
  // step.
  status = swap.WriteUInt32(kUndoPaperSideTag);
  if (status == 0) status = layers->Write(&swap);
  if (status != 0) return status;
  const int fd = folder_.OpenFile(side->name, true);
  // A side file that cannot be opened is not treated as an error: the paper stays as it is.
  if (fd < 0) {
    ClearStaging();
    return kStatusOk;
  }
  CUndoFileStream file;
  file.Attach(fd);
  uint32_t tag = 0;
  status = file.ReadUInt32(&tag);
  if (status == 0 && tag != kUndoPaperSideTag) status = kStatusReadWrite;
  if (status == 0) status = layers->Read(&file);
  // The old contents must be read completely before they are overwritten. Unlike in a record the
  // length may change here, so the file is cut afterwards: 300 new bytes over 500 old ones would
  // otherwise leave 200 stale bytes at the end.
  if (status == 0) status = file.Rewind();
  if (status == 0) status = file.WriteBytes(swap.GetData(), static_cast<uint64_t>(swap.GetSize()));
  if (status == 0) status = file.SetLength(static_cast<uint64_t>(swap.GetSize()));
  // The file is closed whatever happened before. Its result counts only when nothing failed
  // earlier, as a write error may not show until the close.
  const gCStatus closed = file.Close();
  if (status == 0) status = closed;
  (void)ForwardToEngine(kMsgPaperChanged, UndoStateRecordsAsParam(layers),
                        static_cast<uint64_t>(flag));
  return status;
}

// Redo repeats the resize from the stored request. Undo returns to the old size and then reads, in
// this order, the layers, the view, the stencils and the mask tiles.
gCStatus CDWXUndoManager::ApplyResize(gCStream* stream, uint32_t undo) {
  CLayerManager* layers = Layers();
  int32_t oldWidth = 0;
  int32_t oldHeight = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint64_t spare = 0;
  uint32_t mode = 0;
  IPoint offset;
  uint32_t linear = 0;
  uint32_t stored = 0;
  gCStatus status = stream->ReadInt32(&oldWidth);
  if (status == 0) status = stream->ReadInt32(&oldHeight);
  if (status == 0) status = stream->ReadInt32(&width);
  if (status == 0) status = stream->ReadInt32(&height);
  // Read only to get past its 8 bytes to the mode.
  if (status == 0) status = stream->ReadUInt64(&spare);
  if (status == 0) status = stream->ReadUInt32(&mode);
  if (status == 0) status = stream->ReadInt32(&offset.x);
  if (status == 0) status = stream->ReadInt32(&offset.y);
  if (status == 0) status = stream->ReadUInt32(&linear);
  if (status == 0) status = stream->ReadUInt32(&stored);
  if (status != 0) return status;
  if (!undo) {
    if (layers->GetLayerCount() < 1) return kStatusOk;
    CanvasResizeRequest request;
    request.width = width;
    request.height = height;
    request.mode = mode;
    request.offset = offset;
    request.linear = linear;
    status = canvas_->ResizePainting(&request, 0);
    // The size comes from the canvas and not from the record, so the undo state matches what the
    // resize really produced.
    if (status == 0) status = Reset(canvas_->GetWidth(), canvas_->GetHeight());
    StorePaintingSize(this, canvas_);
    (void)ForwardToUI(kMsgPaintingChanged, UndoStateRecordsAsParam(canvas_), 0);
    (void)ForwardToUI(kMsgResizeRedone, 0, 0);
    return status;
  }
  // Back to the old size with every layer as it was stored; no cells are resampled.
  CanvasResizeRequest back;
  back.width = oldWidth;
  back.height = oldHeight;
  back.mode = 0;
  // Size and symmetry centre have to be taken before ResizePainting, as the conversion below needs
  // the size the painting had until now.
  const IPoint size{canvas_->GetWidth(), canvas_->GetHeight()};
  const FPoint centre = GetLayerEngineHost()->GetSymmetryCentre();
  status = canvas_->ResizePainting(&back, 0);
  if (status != 0) return status;
  StorePaintingSize(this, canvas_);
  if (mode == 0 && oldWidth > 0 && oldHeight > 0) {
    // The centre goes back with the cells: the resize placed the old painting at the offset.
    const auto fit = [](float v) { return v <= 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v); };
    // The centre is a fraction of the canvas. Going from a width of 1200 back to 1000 with offset
    // 100, a centre of 0.5 is at 600, which becomes (600 - 100) / 1000 = 0.5; with offset 0 it
    // would become 0.6. Results outside 0 to 1 are clamped to the canvas.
    GetLayerEngineHost()->SetSymmetryCentre(
        {fit((centre.x * static_cast<float>(size.x) - static_cast<float>(offset.x)) /
             static_cast<float>(oldWidth)),
         fit((centre.y * static_cast<float>(size.y) - static_cast<float>(offset.y)) /
             static_cast<float>(oldHeight))});
  }
  gCProgress progress(kProgressSteps, gCString(), 0);
  const int32_t count = std::min(static_cast<int32_t>(stored), layers->GetLayerCount());
  for (int32_t i = 0; i < count && status == 0; ++i) {
    status = ReplaceLayerFromChunk(stream, i, &progress);
  }
  // All four values are read into locals and used only if every read succeeded, so a truncated
  // record does not set half a view. paperScale is read just to reach the data after it.
  FPoint view;
  float zoom = 1.0f;
  FPoint paper;
  float paperScale = 0.0f;
  if (status == 0) status = stream->ReadFPoint(&view);
  if (status == 0) status = stream->ReadFloat(&zoom);
  if (status == 0) status = stream->ReadFPoint(&paper);
  if (status == 0) status = stream->ReadFloat(&paperScale);
  if (status == 0) {
    // The view as it was before the resize: its zoom first, which sizes the canvas rectangle,
    // then its place; the interface's navigator follows the notice.
    canvas_->SetZoom(zoom);
    canvas_->SetViewPosition(view);
    float told = canvas_->GetZoom();
    (void)ForwardToUI(kMsgSetZoom, UndoStateRecordsAsParam(canvas_),
                      UndoStateRecordsAsParam(&told));  // a notice
    layers->SetPaperOffset(paper);
  }
  // Done even when a layer could not be restored, since the canvas already has its old size. This
  // result is returned only if nothing else failed.
  const gCStatus reset = Reset(canvas_->GetWidth(), canvas_->GetHeight());
  (void)ForwardToUI(kMsgPaintingChanged, UndoStateRecordsAsParam(canvas_), 0);
  NotifyLayers();
  int32_t stencils = 0;
  if (status == 0) status = stream->ReadInt32(&stencils);
  // After an earlier failure the count is still 0 and the loop does not run.
  const int32_t restore = std::min(stencils, GetUndoRecordPeers()->GetStencilCount());
  for (int32_t i = 0; i < restore && status == 0; ++i) {
    uint32_t id = 0;
    status = stream->ReadUInt32(&id);
    if (status == 0) status = RestoreStencil(id, stream, nullptr);
  }
  int32_t tiles = 0;
  if (status == 0) status = stream->ReadInt32(&tiles);
  // A tile count that does not fit in the rest of the data leaves the mask out without failing the
  // step.
  if (status == 0 && tiles > 0 &&
      static_cast<int64_t>(tiles) * kUndoMaskElement <= stream->GetLength() - stream->Tell())
    status = ReadMaskTilesInto(stream, tiles);
  return status != 0 ? status : reset;
}

// Needs no stored cells, because a turn is undone by turning back; type and direction come from
// the header alone.
gCStatus CDWXUndoManager::ApplyTurn(uint32_t undo) {
  gCStatus status;
  if (header_.type == kUndoHalfTurn) {
    // Two half turns give the original painting, so undo and redo are the same call.
    status = canvas_->RotatePainting180(0);
  } else {
    const bool counter = header_.p1 != 0;
    // A non-zero p1 gives 0 on redo and 1 on undo; a zero p1 gives 1 on redo and 0 on undo. The
    // two directions thus cancel each other.
    status = canvas_->RotatePainting90(undo ? (counter ? 1 : 0) : (counter ? 0 : 1), 0);
  }
  // A quarter turn exchanges width and height, so the undo state is set up again for the canvas's
  // new size.
  if (status == 0) status = Reset(canvas_->GetWidth(), canvas_->GetHeight());
  StorePaintingSize(this, canvas_);
  (void)ForwardToUI(kMsgPaintingChanged, UndoStateRecordsAsParam(canvas_), 0);
  return status;
}
