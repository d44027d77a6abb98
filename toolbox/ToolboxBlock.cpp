// The toolbox block (0xFF004580) that painting files and toolbox files carry: its writer and
// reader, object entries and the local swatches.
#include <new>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxRecords.h"
#include "toolbox/ToolboxTracing.h"

namespace {

// Asked only when leaveOut is not 0, so a block written with 0 keeps these kinds.
bool LeftOutOfFiles(uint32_t kind) {
  return kind == tbx::kKindLayer || kind == tbx::kKindStencil || kind == tbx::kKindReference ||
         kind == tbx::kKindReserved;
}

}  // namespace

// The kind goes first because ReadObjectEntry must know which class to make before it can hand
// over the record. The entry is gathered in memory, so a failing WriteRecord adds nothing to the
// block.
gCStatus CKV4Toolbox::WriteEntry(CKV4ToolboxObject* object, gCStream* block) {
  gCMemFile entry;
  if (const gCStatus status =
          WriteChunkInt32(&entry, tbx::kTagKind, static_cast<int32_t>(object->GetKind())))
    return status;
  if (const gCStatus status = object->WriteRecord(&entry)) return status;
  return WriteToolboxContainer(block, tbx::kTagEntry, entry);
}

gCStatus CKV4Toolbox::WriteSwatchBlock(gCStream* block) {
  ToolboxHost* host = GetToolboxHost();
  gCMemFile swatches;
  // Writes into memory fail only when memory runs out: then the whole write fails, rather than
  // a save that reports success without the swatches.
  if (const gCStatus status = WriteChunkInt32(&swatches, tbx::kTagReserved, -1)) return status;
  const int32_t count = host->LocalSwatchCount();
  for (int32_t i = 0; i < count; ++i) {
    ToolboxSwatch swatch;
    if (const gCStatus status = host->LocalSwatchAt(i, &swatch)) return status;
    const int32_t index = host->IndexOfSwatchItem(swatch.id);
    gCMemFile fields;
    // Each step runs only while the status is kStatusOk, so the first failure is the one returned
    // and a half-filled swatch never reaches the list.
    gCStatus status = WriteChunkUInt32(&fields, tbx::kTagColour, swatch.colour);
    if (status == kStatusOk) status = WriteToolboxText(&fields, tbx::kTagSwatchName, swatch.name);
    if (status == kStatusOk) status = WriteChunkInt32(&fields, tbx::kTagWorkbenchIndex, index);
    if (status == kStatusOk) status = WriteToolboxContainer(&swatches, tbx::kTagSwatch, fields);
    if (status != kStatusOk) return status;
  }
  return WriteToolboxContainer(block, tbx::kTagSwatchBlock, swatches);
}

// Builds the whole block in memory and touches the target only in the last step, so an earlier
// failure leaves the target unchanged. The records go in the order version, entries, swatches,
// workbench size.
gCStatus CKV4Toolbox::WriteObjects(gCStream* target, uint32_t leaveOut) {
  if (target == nullptr) return kStatusBadParameter;
  gCMemFile block;
  if (const gCStatus status = WriteChunkInt32(&block, tbx::kTagVersion, tbx::kBlockVersion))
    return status;
  gCArray<CKV4ToolboxObject*> objects;
  if (const gCStatus status = CollectObjects(objects)) return status;
  for (CKV4ToolboxObject* object : objects) {
    if (leaveOut != 0 && LeftOutOfFiles(object->GetKind())) continue;
    // The length to cut back to: if the block holds 300 bytes here and a failed entry added 40,
    // SetLength(300) drops them.
    const int64_t before = block.GetSize();
    const gCStatus status = WriteEntry(object, &block);
    if (status == kStatusOk) continue;
    // An object whose thing is gone (a deleted layer: 24) is left out silently, bytes and all.
    // Any other failure is memory or the encoder running out: the write fails as a whole.
    if (status != kStatusCreateFailed) return status;
    if (const gCStatus cut = block.SetLength(static_cast<uint64_t>(before))) return cut;
  }
  // An empty list needs no record, since ReadObjects clears the local swatches before it reads.
  if (GetToolboxHost()->LocalSwatchCount() > 0)
    if (const gCStatus status = WriteSwatchBlock(&block)) return status;
  if (const gCStatus status =
          WriteChunkInt32(&block, tbx::kTagWorkbenchSize, static_cast<int32_t>(workbenchSize_)))
    return status;
  return WriteToolboxContainer(target, tbx::kToolboxBlock, block);
}

// The caller owns the result. Layers, stencils and references start with id 0 as a placeholder and
// keep it when there is no record.
CKV4ToolboxObject* CKV4Toolbox::CreateObject(uint32_t kind, gCStream* record) {
  CKV4ToolboxObject* object = nullptr;
  switch (kind) {
    case tbx::kKindPreset:
      object = new CKV4ToolboxPreset();
      break;
    case tbx::kKindLayer:
      object = new CKV4ToolboxLayer(0);
      break;
    case tbx::kKindStencil:
      object = new CKV4ToolboxStencil(0);
      break;
    case tbx::kKindReference:
      object = new CKV4ToolboxRef(0);
      break;
    case tbx::kKindTracing: {
      auto* tracing = new CKV4ToolboxTracing();
      // A tracing object can be made and still not be whole; it is dropped before a record is read
      // into it.
      if (tracing != nullptr && !tracing->IsWhole()) {
        delete tracing;
        tracing = nullptr;
      }
      object = tracing;
      break;
    }
    case tbx::kKindPicker:
      object = new CKV4ToolboxPicker();
      break;
    default:
      return nullptr;
  }
  if (object != nullptr && record != nullptr && object->ReadRecord(record) != kStatusOk) {
    delete object;
    return nullptr;
  }
  return object;
}

// Expects the kind record and then the object record; any other start is refused before an object
// is made.
gCStatus CKV4Toolbox::ReadObjectEntry(gCStream* entry) {
  if (entry == nullptr || entry->Rewind() != kStatusOk) return kStatusBadParameter;
  ChunkHeader header;
  uint64_t end = 0;
  if (NextToolboxRecord(entry, &header, &end) != ToolboxRecordStep::kRecord ||
      header.tag != tbx::kTagKind || header.size < 4)
    return kStatusBadParameter;
  uint32_t kind = 0;
  // Seeking to the end skips extra bytes: a kind record of 8 bytes yields its first 4 and the
  // object record is still found.
  if (entry->ReadUInt32(&kind) != kStatusOk || entry->Seek(end) != kStatusOk)
    return kStatusBadParameter;
  if (NextToolboxRecord(entry, &header, &end) != ToolboxRecordStep::kRecord ||
      header.tag != tbx::kTagObject)
    return kStatusBadParameter;
  // A copy of its own keeps the object's reader inside this record, whatever sizes the fields
  // claim.
  gCMemFile record;
  if (CopyToolboxPayload(entry, header.size, &record) != kStatusOk) return kStatusBadParameter;
  CKV4ToolboxObject* object = CreateObject(kind, &record);
  if (object == nullptr) return kStatusCreateFailed;
  // AddObject takes the object over even when it fails, so nothing is deleted here.
  return AddObject(object, 1);
}

// Adds each swatch that has a colour to the host and collects in ids those with a workbench place,
// in the order of their places. Damaged input shortens the result but is not reported.
gCStatus CKV4Toolbox::ReadSwatches(gCStream* block, int32_t* reserved, gCArray<int32_t>* ids) {
  ToolboxHost* host = GetToolboxHost();
  if (block == nullptr || reserved == nullptr || ids == nullptr || !host->HasSwatchManager())
    return kStatusOk;
  ChunkHeader header;
  uint64_t end = 0;
  bool more = true;
  while (more && NextToolboxRecord(block, &header, &end) == ToolboxRecordStep::kRecord) {
    if (header.tag == tbx::kTagReserved && header.size >= 4) {
      (void)block->ReadInt32(reserved);  // fits: checked above
    } else if (header.tag == tbx::kTagSwatch) {
      gCMemFile fields;
      if (CopyToolboxPayload(block, header.size, &fields) != kStatusOk) break;
      bool hasColour = false;
      uint32_t colour = 0;
      gCString name;
      // Stays -1 when no index record comes: the swatch is added but not pinned.
      int32_t index = -1;
      ChunkHeader field;
      uint64_t fieldEnd = 0;
      for (;;) {
        const ToolboxRecordStep step = NextToolboxRecord(&fields, &field, &fieldEnd);
        if (step == ToolboxRecordStep::kEnd) break;
        if (step != ToolboxRecordStep::kRecord) {
          more = false;  // a header cut short ends the list after this swatch
          break;
        }
        if (field.tag == tbx::kTagColour && field.size >= 4)
          hasColour = fields.ReadUInt32(&colour) == kStatusOk;
        else if (field.tag == tbx::kTagSwatchName)
          (void)ReadToolboxText(&fields, field.size, &name);  // a damaged name stays empty
        else if (field.tag == tbx::kTagWorkbenchIndex && field.size >= 4)
          (void)fields.ReadInt32(&index);  // fits: checked above
        if (fields.Seek(fieldEnd) != kStatusOk) break;
      }
      // Black is 0: only a swatch without any colour record is no swatch.
      uint32_t id = 0;
      // The swatch is added before its index is judged, so a bad index costs only the pin. The
      // upper bound keeps a damaged index from growing ids without limit.
      if (hasColour && host->AddLocalSwatch(colour, name, &id) == kStatusOk && index >= 0 &&
          index <= tbx::kMaxWorkbenchIndex) {
        // Fills the gap with -1: with one id held and index 3, three are added and the last is
        // then overwritten. A later swatch with the same index replaces the earlier id.
        bool stored = true;
        while (stored && ids->Count() <= index) stored = ids->Add(-1) == kStatusOk;
        if (stored) (*ids)[index] = static_cast<int32_t>(id);
      }
    }
    if (block->Seek(end) != kStatusOk) break;
  }
  // Closes the gaps from the back, so a removal does not shift elements still to be visited: 7,
  // -1, -1, 9 becomes 7, 9.
  for (int32_t i = ids->Count() - 1; i >= 0; --i)
    if ((*ids)[i] == -1) ids->RemoveAt(i);
  return kStatusOk;
}

// Null changes nothing. Otherwise the old contents go before the first record is read, so a block
// that breaks off leaves what was read up to there, not the old objects.
gCStatus CKV4Toolbox::ReadObjects(gCStream* block) {
  if (block == nullptr) return kStatusOk;
  (void)RemoveAllObjects();  // always kStatusOk
  ToolboxHost* host = GetToolboxHost();
  host->ClearLocalSwatches(false);
  gCArray<int32_t> swatchIds;
  int32_t reserved = 0;
  ChunkHeader header;
  uint64_t end = 0;
  if (block->Rewind() == kStatusOk) {
    while (NextToolboxRecord(block, &header, &end) == ToolboxRecordStep::kRecord) {
      if (header.tag == tbx::kTagEntry || header.tag == tbx::kTagSwatchBlock) {
        gCMemFile payload;
        if (CopyToolboxPayload(block, header.size, &payload) != kStatusOk) break;
        if (header.tag == tbx::kTagEntry)
          (void)ReadObjectEntry(&payload);  // an entry that does not read is skipped
        else
          (void)ReadSwatches(&payload, &reserved, &swatchIds);  // always kStatusOk
      } else if (header.tag == tbx::kTagWorkbenchSize && header.size >= 4) {
        int32_t size = 0;
        if (block->ReadInt32(&size) == kStatusOk) workbenchSize_ = static_cast<uint32_t>(size);
      }
      // Jumps to the record's end however much was read, which also passes over tags not handled
      // above, the version among them.
      if (block->Seek(end) != kStatusOk) break;
    }
  }
  (void)RebuildPinnedObjects();  // always kStatusOk
  // The host gets both lists whole or neither: once an Add fails, listed stays false and LoadItems
  // is skipped, though the old items are removed all the same.
  gCArray<CKV4ToolboxObject*> pinned;
  gCArray<uint32_t> swatches;
  bool listed = true;
  for (CKV4ToolboxObject* object : pinnedObjects_)
    listed = listed && pinned.Add(object) == kStatusOk;
  for (int32_t id : swatchIds) listed = listed && swatches.Add(static_cast<uint32_t>(id)) == 0;
  host->RemoveAllItems();
  if (listed) host->LoadItems(pinned, swatches);
  // Sent last, when the toolbox and the host have been brought up to date, so a receiver that
  // looks at them finds the finished state.
  Broadcast(tbx::kMsgLocalSwatchesChanged, 1);
  Broadcast(tbx::kMsgContentsChanged, 0);
  return kStatusOk;
}
