// An object's record inside its entry: the name, the workbench position, the kind's fields.
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxRecords.h"

// The fields are gathered in memory first because the container's header, which holds their size,
// precedes them. An empty name gets no record at all.
gCStatus CKV4ToolboxObject::WriteRecord(gCStream* stream) {
  if (stream == nullptr) return kStatusBadParameter;
  gCMemFile fields;
  if (!name_.IsEmpty())
    if (const gCStatus status = WriteToolboxText(&fields, tbx::kTagName, name_)) return status;
  if (const gCStatus status = WriteChunkInt32(&fields, tbx::kTagPosition, position_)) return status;
  // The kind's own fields share the tag space with the two above, so they must avoid tags 0 and 1,
  // which ReadRecord takes before Read sees them.
  if (const gCStatus status = Write(&fields)) return status;
  return WriteToolboxContainer(stream, tbx::kTagObject, fields);
}

// Runs to the end of the stream, so the stream must hold this one object's fields only. Fields
// read before a failure keep their new values.
gCStatus CKV4ToolboxObject::ReadRecord(gCStream* stream) {
  if (stream == nullptr) return kStatusBadParameter;
  ChunkHeader header;
  uint64_t end = 0;
  for (;;) {
    switch (NextToolboxRecord(stream, &header, &end)) {
      case ToolboxRecordStep::kEnd:
        return kStatusOk;
      case ToolboxRecordStep::kRecord:
        break;
      default:
        return kStatusHandled;
    }
    if (header.tag == tbx::kTagName) {
      if (const gCStatus status = ReadToolboxText(stream, header.size, &name_)) return status;
    } else if (header.tag == tbx::kTagPosition) {
      if (header.size < 4 || stream->ReadInt32(&position_) != kStatusOk) return kStatusHandled;
    } else if (const gCStatus status = Read(header.tag, header.size, stream)) {
      return status;
    }
    // Realigns on the next header whatever the field's reader consumed: of an 8-byte position, 4
    // are read and 4 skipped.
    if (stream->Seek(end) != kStatusOk) return kStatusHandled;
  }
}
