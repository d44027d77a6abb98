// The sheets in use as the painting file keeps them: one record of sheet records, read back so
// that a library sheet of the same id wins over the painting's copy.
#include <cstring>

#include "content/stickers/detail/StickerSheetTags.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCStream.h"

namespace {

constexpr uint32_t kUsedSheetsTag = 0xFF003B80;
constexpr int64_t kStickerPaintingRecordHead = 12;  // u32 tag, i64 size

// The id of a sheet record whose first inner record is the id; false otherwise.
bool ReadSheetId(gCStream* stream, int64_t size, uint8_t* id) {
  uint32_t tag = 0;
  int64_t length = 0;
  return size >= kStickerPaintingRecordHead + 16 && stream->ReadUInt32(&tag) == kStatusOk &&
         tag == stickertags::kId && stream->ReadInt64(&length) == kStatusOk && length == 16 &&
         stream->ReadBytes(id, 16) == kStatusOk;
}

}  // namespace

gCStatus CStickerManager::SaveToPainting(gCStream* stream) {
  if (used_.Count() == 0) return kStatusOk;
  gCStatus status = stream->WriteUInt32(kUsedSheetsTag);
  const int64_t sizeAt = stream->Tell();
  if (status == kStatusOk) status = stream->WriteInt64(0);
  for (int32_t i = 0; i < used_.Count() && status == kStatusOk; ++i)
    status = used_[i]->Write(stream, false);
  if (status != kStatusOk) return status;
  const int64_t end = stream->Tell();
  if ((status = stream->Seek(uint64_t(sizeAt))) != kStatusOk ||
      (status = stream->WriteInt64(end - sizeAt - 8)) != kStatusOk)
    return status;
  return stream->Seek(uint64_t(end));
}

gCStatus CStickerManager::LoadFromPainting(gCStream* stream, int64_t size) {
  const int64_t start = stream->Tell();
  if (start < 0 || size < 0 || size > stream->GetLength() - start) return kStatusReadWrite;
  const int64_t end = start + size;
  int64_t at = start;
  while (end - at >= kStickerPaintingRecordHead) {
    uint32_t tag = 0;
    int64_t length = 0;
    gCStatus status = stream->Seek(uint64_t(at));
    if (status == kStatusOk) status = stream->ReadUInt32(&tag);
    if (status == kStatusOk) status = stream->ReadInt64(&length);
    if (status != kStatusOk || length < 0 || length > end - at - kStickerPaintingRecordHead) {
      (void)stream->Seek(uint64_t(end));  // the read fails whether or not the seek does
      return kStatusReadWrite;
    }
    uint8_t id[16] = {};
    if (tag == stickertags::kSheet && ReadSheetId(stream, length, id)) {
      bool inUse = false;
      for (const CStickerSheet* s : used_)
        if (std::memcmp(s->GetId(), id, 16) == 0) inUse = true;
      bool fromLibrary = false;
      for (int32_t i = 0; !inUse && i < library_.Count(); ++i) {
        CStickerSheet* sheet = library_[i];
        if (std::memcmp(sheet->GetId(), id, 16) != 0) continue;
        fromLibrary = true;
        if (used_.Add(sheet) != kStatusOk || sheet->LoadFromFile() != kStatusOk) break;
      }
      if (!inUse && !fromLibrary && stream->Seek(uint64_t(at)) == kStatusOk) {
        auto* sheet = new CStickerSheet();
        if (sheet && (sheet->Read(stream) != kStatusOk || used_.Add(sheet) != kStatusOk))
          delete sheet;
      }
    }
    at += kStickerPaintingRecordHead + length;
  }
  return stream->Seek(uint64_t(end));
}
