/*
 * Locates the settings file, copying the default one when asked to, and looks up single values in
 * it by tag. The file is read as a run of records: a 4-byte tag, an 8-byte size, then the payload.
 * Init keeps the path, and without it no read takes place. ReadBlob then opens the file anew per
 * call and walks it from the start, and ReadFound decodes the payload by the kind of the tag. The
 * two typed overloads check that kind first, because the general one takes an untyped pointer.
 */
#include "ui/data/CKV3PersistencyManager.h"

#include <cstdint>
#include <new>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/SettingsTagKinds.h"

namespace {

// The string whose part 0 goes into the settings file's name.
constexpr uint32_t kSettingsNameString = 100u;
constexpr uint32_t kSettingsReadFailure = 3000000226u;
constexpr char16_t kBlanks[] = u"\t \r\n";

}  // namespace

CKV3PersistencyManager::CKV3PersistencyManager() = default;
CKV3PersistencyManager::~CKV3PersistencyManager() = default;

gCStatus CKV3PersistencyManager::GetSettingsFile(gCFRef* path, uint32_t pathOnly,
                                                 uint32_t copyDefault) {
  if (path == nullptr) return kStatusBadParameter;
  gCFolderRef folder;
  const gCStatus got = CKV3FileLocationManager::GetSettingsFolder(&folder);
  if (got != kStatusOk) return got;
  const gCString name =
      gCString(u"Kolvane").Concat(LocationText(kSettingsNameString, 0)).Concat(gCString(u".prs"));
  gCFPath file;
  const gCStatus named = folder.Append(name, &file);
  if (named != kStatusOk) return named;
  const gCFRef ref(file);
  // With `pathOnly` the answer comes before any look at the disk, so no default is copied on that
  // way.
  if (pathOnly != 0 || ref.Exists()) {
    *path = ref;
    return kStatusOk;
  }
  if (copyDefault == 0) return kStatusHandled;
  const gCFRelative defaults(gCString(kDefaultSettingsFile), 0);
  // Never over a file that appeared meanwhile; a failed copy shows as no file.
  if (defaults.Exists()) (void)CopyFileTo(defaults, ref, true);
  if (!ref.Exists()) return kStatusHandled;
  *path = ref;
  return kStatusOk;
}

// A missing folder or file is no failure here: settingsFile_ stays empty, and the reads then
// answer kStatusHandled.
gCStatus CKV3PersistencyManager::Init() {
  gCFRef path;
  if (GetSettingsFile(&path, 0, 1) != kStatusOk) return kStatusOk;  // the defaults serve
  settingsFile_.reset(new gCFRef(path));
  return settingsFile_ ? kStatusOk : kStatusCreateFailed;
}

// Reading is switched off first, even when there is no file. The path is dropped whether or not
// the deletion worked; its status is only passed on.
gCStatus CKV3PersistencyManager::ResetPreferences() {
  enabled = 0;
  if (!settingsFile_) return kStatusOk;
  const gCStatus deleted = DeleteFileAt(*settingsFile_);
  settingsFile_.reset();
  return deleted;
}

gCStatus CKV3PersistencyManager::ReadBlob(uint32_t tag, void* out) {
  if (enabled == 0 || !settingsFile_) return kStatusHandled;
  gCFile file;
  if (file.OpenExisting(settingsFile_.get(), FileAccessMode::kRead) != kStatusOk)
    return kStatusHandled;
  const int64_t length = file.GetLength();
  gCStatus result = kStatusHandled;
  if (length > 0) {
    uint64_t position = 0;
    const uint64_t end = static_cast<uint64_t>(length);
    for (;;) {
      // `position` follows the file offset by hand and never passes `end`, so the unsigned
      // difference cannot wrap. A 4-byte value in the first record shows the layout: tag at 0,
      // size at 4, payload at 12, next tag at 16.
      if (end - position <= 4) break;
      uint32_t found = 0;
      const gCStatus read = file.ReadUInt32(&found);
      if (read != kStatusOk) {
        if (file.IsEOF() == 0)
          GetUiHost()->ShowErrorMessage(read, LocationText(kSettingsReadFailure, 0));
        break;
      }
      position += 4;
      // Eight bytes hold the size: a last record with an empty payload is still found.
      if (end - position < 8) break;
      int64_t size = 0;
      if (file.ReadInt64(&size) != kStatusOk) break;
      position += 8;
      if (found == tag) {
        // The first record with the tag decides, even when its value cannot be read; a later
        // duplicate is not looked at.
        result = ReadFound(tag, &file, size, out);
        break;
      }
      // A negative size or a record that ends at the file's end leaves nothing to look at.
      if (size < 0 || static_cast<uint64_t>(size) >= end - position) break;
      position += static_cast<uint64_t>(size);
      if (file.Seek(position) != kStatusOk) break;
    }
  }
  (void)file.Close();  // opened for reading only
  return result;
}

// Expects the stream to stand at the first payload byte, as ReadBlob leaves it after the size.
gCStatus CKV3PersistencyManager::ReadFound(uint32_t tag, gCStream* file, int64_t size, void* out) {
  if (enabled == 0) return kStatusHandled;
  if (out == nullptr) return kStatusBadParameter;
  const int64_t at = file->Tell();
  const int64_t length = file->GetLength();
  // Compared by subtraction, since `at + size` could overflow with a damaged size. In a file of 28
  // bytes with the payload at 12, a size of 16 passes and 17 is refused.
  if (size < 0 || at < 0 || length < at || size > length - at) return kStatusBadParameter;
  // Every value is read inside its own record: a payload shorter than its value fails.
  switch (GetSettingsTagKind(tag)) {
    case SettingsValueKind::kInt32:
      // Only a minimum is asked for: a longer payload is accepted and the bytes after the value
      // are ignored. The same holds for the other fixed-size kinds.
      if (size < 4) return kStatusCreateFailed;
      return file->ReadInt32(static_cast<int32_t*>(out)) == kStatusOk ? kStatusOk
                                                                      : kStatusCreateFailed;
    case SettingsValueKind::kInt64:
      if (size < 8) return kStatusCreateFailed;
      return file->ReadInt64(static_cast<int64_t*>(out)) == kStatusOk ? kStatusOk
                                                                      : kStatusCreateFailed;
    case SettingsValueKind::kReal:
      if (size < 4) return kStatusCreateFailed;
      return file->ReadFloat(static_cast<float*>(out)) == kStatusOk ? kStatusOk
                                                                    : kStatusCreateFailed;
    case SettingsValueKind::kPoint:
      if (size < 8) return kStatusCreateFailed;
      return file->ReadIPoint(static_cast<IPoint*>(out)) == kStatusOk ? kStatusOk
                                                                      : kStatusCreateFailed;
    case SettingsValueKind::kText: {
      // The string record's own bytes, never the line reader: a text without a line end would
      // run on into the next records.
      gCString text;
      if (ReadChunkString(file, size, &text) != kStatusOk) return kStatusCreateFailed;
      text.TrimSet(gCString(kBlanks));
      return static_cast<gCString*>(out)->Assign(text) == kStatusOk ? kStatusOk
                                                                    : kStatusCreateFailed;
    }
    case SettingsValueKind::kBlock: {
      auto* stream = static_cast<gCStream*>(out);
      if (size > 0) {
        // Matters where size_t is narrower than 64 bits: the cast below would otherwise cut the
        // size and make too small a buffer.
        if (static_cast<uint64_t>(size) > SIZE_MAX) return kStatusNoMemory;
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!buffer) return kStatusNoMemory;
        const auto count = static_cast<uint64_t>(size);
        if (file->ReadBytes(buffer.get(), count) != kStatusOk ||
            stream->WriteBytes(buffer.get(), count) != kStatusOk)
          return kStatusCreateFailed;
      }
      // Rewound so that the caller reads from the start of the block. An empty block comes
      // straight here and counts as read.
      return stream->Rewind() == kStatusOk ? kStatusOk : kStatusCreateFailed;
    }
    case SettingsValueKind::kUnknown:
      break;
  }
  return kStatusHandled;
}

// The kind is checked before the pointer loses its type: ReadFound casts it back by the tag's kind
// alone, so a number's tag would write over the stream object.
gCStatus CKV3PersistencyManager::ReadBlob(uint32_t tag, gCMemFile* out) {
  if (GetSettingsTagKind(tag) != SettingsValueKind::kBlock) return kStatusHandled;
  // Converted to gCStream* first because ReadFound casts the void* back to exactly that type.
  return ReadBlob(tag, static_cast<void*>(static_cast<gCStream*>(out)));
}

gCStatus CKV3PersistencyManager::ReadValue(uint32_t tag, uint32_t* out) {
  if (GetSettingsTagKind(tag) != SettingsValueKind::kInt32) return kStatusHandled;
  int32_t value = 0;
  const gCStatus read = ReadBlob(tag, static_cast<void*>(&value));
  // `out` is written only after a good read, so a default the caller put there survives a missing
  // record.
  if (read == kStatusOk && out != nullptr) *out = static_cast<uint32_t>(value);
  return out == nullptr ? kStatusBadParameter : read;
}
