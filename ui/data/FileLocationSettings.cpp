// The remembered folders and save types in the settings file (record 0xFF004100).
#include <new>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

constexpr uint32_t kFolderEntry = 0;
constexpr uint32_t kTypeEntry = 1;
constexpr uint32_t kEntryId = 0;
constexpr uint32_t kEntryValue = 1;
// Shown when the settings cannot be read.
constexpr uint32_t kLocationSettingsReadFailure = 3000000226u;
constexpr char16_t kLocationBlanks[] = u"\t \r\n";

void ShowReadFailure(gCStatus status) {
  GetUiHost()->ShowErrorMessage(status, LocationText(kLocationSettingsReadFailure, 0));
}

// Walks one entry's fields; `field` reads the field of a tag from the stream, whose payload is
// `size` bytes. 0 at the entry's end, 24 for a field that fails, 2 for a damaged entry.
template <class Field>
gCStatus ReadEntry(gCStream* stream, Field field) {
  if (stream == nullptr) return kStatusBadParameter;
  const int64_t length = stream->GetLength();
  if (length < 0) return kStatusHandled;
  for (;;) {
    SettingsChunk chunk;
    const gCStatus next = NextSettingsChunk(stream, static_cast<uint64_t>(length), &chunk);
    if (next == kStatusHandled) return kStatusOk;
    if (next == kStatusInvalidFile) return kStatusCreateFailed;  // a field cut short
    if (next != kStatusOk) {
      ShowReadFailure(next);
      return kStatusHandled;
    }
    if (field(chunk.header.tag, chunk.header.size) != kStatusOk) return kStatusCreateFailed;
    if (stream->Seek(chunk.payloadEnd) != kStatusOk) return kStatusHandled;
  }
}

// Builds one entry in a memory stream and appends it to the record's payload. False when the
// payload itself could not take it: the writing ends there.
template <class Build>
bool AppendEntry(gCMemFile& payload, uint32_t tag, Build build) {
  gCMemFile entry;
  if (build(entry) != kStatusOk) return true;  // this entry is left out
  return WriteSettingsChunk(&payload, tag, entry) == kStatusOk;
}

}  // namespace

gCStatus CKV3FileLocation::Read(gCStream* stream) {
  return ReadEntry(stream, [this, stream](uint32_t tag, int64_t size) -> gCStatus {
    if (tag == kEntryId) {
      int32_t value = 0;
      const gCStatus read = ReadPayloadInt32(stream, size, &value);
      if (read == kStatusOk) id = static_cast<uint32_t>(value);
      return read;
    }
    if (tag == kEntryValue) {
      gCString text;
      const gCStatus read = ReadChunkString(stream, size, &text);
      if (read != kStatusOk) return read;
      text.TrimSet(gCString(kLocationBlanks));
      // A blank path leaves the entry without a folder: it is kept but not written again.
      return text.IsEmpty() ? kStatusOk : SetFolder(text);
    }
    return kStatusOk;
  });
}

gCStatus CKV3FileExportType::Read(gCStream* stream) {
  return ReadEntry(stream, [this, stream](uint32_t tag, int64_t size) -> gCStatus {
    if (tag != kEntryId && tag != kEntryValue) return kStatusOk;
    int32_t value = 0;
    const gCStatus read = ReadPayloadInt32(stream, size, &value);
    if (read != kStatusOk) return read;
    (tag == kEntryId ? id : fileType) = static_cast<uint32_t>(value);
    return kStatusOk;
  });
}

gCStatus CKV3FileLocationManager::ReadSettings() {
  CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency();
  if (persistency == nullptr) return kStatusOk;
  gCMemFile block;
  // Without the record (or with one that cannot be had) the built-in folders serve.
  if (persistency->ReadBlob(kFileLocationRecord, static_cast<gCStream*>(&block)) != kStatusOk)
    return kStatusOk;
  const int64_t length = block.GetLength();
  if (length <= 0 || block.Rewind() != kStatusOk) return kStatusOk;
  for (;;) {
    SettingsChunk chunk;
    const gCStatus next = NextSettingsChunk(&block, static_cast<uint64_t>(length), &chunk);
    if (next == kStatusHandled || next == kStatusInvalidFile) return kStatusOk;
    if (next != kStatusOk) {
      ShowReadFailure(next);
      return kStatusHandled;
    }
    const uint32_t tag = chunk.header.tag;
    if (tag == kFolderEntry || tag == kTypeEntry) {
      // Each entry reads from a copy of its own payload and cannot reach the next one.
      gCMemFile payload;
      const uint64_t start = chunk.payloadEnd - static_cast<uint64_t>(chunk.header.size);
      if (payload.CopyFrom(&block, start, static_cast<uint64_t>(chunk.header.size)) == kStatusOk &&
          payload.Rewind() == kStatusOk) {
        if (tag == kFolderEntry) {
          auto* location = new CKV3FileLocation();
          if (location != nullptr && location->Read(&payload) == kStatusOk &&
              locations_.Add(location) == kStatusOk)
            location = nullptr;
          delete location;  // a failed entry is dropped
        } else {
          auto* type = new CKV3FileExportType();
          if (type != nullptr && type->Read(&payload) == kStatusOk &&
              exportTypes_.Add(type) == kStatusOk)
            type = nullptr;
          delete type;
        }
      }
    }
    if (block.Seek(chunk.payloadEnd) != kStatusOk) return kStatusOk;
  }
}

gCStatus CKV3FileLocationManager::WriteSettings(gCStream* stream) const {
  if (stream == nullptr) return kStatusBadParameter;
  gCMemFile payload;
  bool writing = true;
  for (const CKV3FileLocation* location : locations_) {
    if (!writing) break;
    if (location == nullptr || !location->folder || !location->folder->IsSet()) continue;
    writing = AppendEntry(payload, kFolderEntry, [location](gCMemFile& entry) -> gCStatus {
      gCString path;
      location->folder->GetPath(&path);
      gCStatus status = WriteChunkInt32(&entry, kEntryId, static_cast<int32_t>(location->id));
      if (status == kStatusOk) status = WriteChunkString(&entry, kEntryValue, path);
      return status;
    });
  }
  for (const CKV3FileExportType* type : exportTypes_) {
    if (!writing) break;
    if (type == nullptr || type->fileType == 0xFFFFFFFFu) continue;
    writing = AppendEntry(payload, kTypeEntry, [type](gCMemFile& entry) -> gCStatus {
      gCStatus status = WriteChunkInt32(&entry, kEntryId, static_cast<int32_t>(type->id));
      if (status == kStatusOk)
        status = WriteChunkInt32(&entry, kEntryValue, static_cast<int32_t>(type->fileType));
      return status;
    });
  }
  // A payload that could not be built whole is not written at all: half an entry would read
  // back as damage.
  if (!writing || payload.GetSize() == 0) return kStatusOk;
  return WriteSettingsChunk(stream, kFileLocationRecord, payload) == kStatusOk
             ? kStatusOk
             : kStatusCreateFailed;
}
