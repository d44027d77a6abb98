// The spray's settings records inside a tool settings record: sheet id, the own sheet, the
// variant table and the flags, little-endian, each a tagged record that a reader can skip.
#include <cmath>
#include <cstring>
#include <new>

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerGun.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"

namespace {

constexpr uint32_t kTagSheetId = 0xFF003D01u;
constexpr uint32_t kTagOwnSheet = 0xFF003C00u;
constexpr uint32_t kTagRows = 0xFF003D02u;
constexpr uint32_t kTagColumns = 0xFF003D03u;
constexpr uint32_t kTagTable = 0xFF003D40u;
// Base tags for the table's rows and columns: row r is written as kTagFirstRow + r and column c as
// kTagFirstColumn + c. With 10 rows and 16 columns they take 0xFF003D41 to 0xFF003D4A and
// 0xFF003D81 to 0xFF003D90, so a new record tag has to stay out of both ranges.
constexpr uint32_t kTagFirstRow = 0xFF003D41u;
constexpr uint32_t kTagFirstColumn = 0xFF003D81u;
constexpr uint32_t kTagDensity = 0xFF003DC1u;
constexpr uint32_t kTagStillOff = 0xFF003DC2u;
constexpr uint32_t kTagShadowOn = 0xFF003DC3u;
constexpr uint32_t kTagPaintMode = 0xFF003DC4u;
constexpr uint32_t kTagShadowOffset = 0xFF003DC5u;
constexpr uint32_t kTagShadowColour = 0xFF003DC6u;
constexpr uint32_t kTagShadowOpacity = 0xFF003DC7u;
constexpr uint32_t kTagShadowBlur = 0xFF003DC8u;
constexpr uint32_t kTagOwnSymmetry = 0xFF003DC9u;
// The table's payload size: 4 bytes of row tag and 16 pairs of column tag and float make 4 + 16 *
// 8 = 132 bytes a row, 1320 for ten rows. It must match what the loop in WriteOwnSettings writes,
// since a reader finds the next record by it.
constexpr int64_t kTableBytes = kSprayRows * (4 + kSprayColumns * 8);

int32_t SprayClampInt(int32_t v, int32_t low, int32_t high) {
  return v < low ? low : (v > high ? high : v);
}

// A weight that is no number would make every sticker's value one; it reads as 0.
float ReadWeight(float v) {
  // A NaN fails both comparisons below, so the clamp alone would let it through. Infinities become
  // 0 as well, not the nearest limit.
  if (!std::isfinite(v)) return 0.0f;
  return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

// The order of the records matters to ReadToolRecord: the id comes before the own sheet, and the
// row and column counts before the table. The first failing write stops the ones after it and its
// status is returned.
gCStatus CStickerGun::WriteOwnSettings(gCStream* stream) {
  gCStatus status = WriteChunk(stream, kTagSheetId, sheetId_, 16);
  // Written after the id record because reading an id record drops the own sheet; the other way
  // round, the sheet just read would be lost again.
  if (status == kStatusOk && ownSheet_) status = ownSheet_->Write(stream, false);
  if (status == kStatusOk) status = WriteChunkInt32(stream, kTagRows, kSprayRows);
  if (status == kStatusOk) status = WriteChunkInt32(stream, kTagColumns, kSprayColumns);
  if (status == kStatusOk) status = WriteChunkHeader(stream, kTagTable, kTableBytes);
  for (int32_t r = 0; r < kSprayRows && status == kStatusOk; ++r) {
    // Row and column tags inside the table carry no size of their own, so a reader steps through
    // them by fixed widths of 4 and 8 bytes.
    status = stream->WriteUInt32(kTagFirstRow + static_cast<uint32_t>(r));
    for (int32_t c = 0; c < kSprayColumns && status == kStatusOk; ++c) {
      status = stream->WriteUInt32(kTagFirstColumn + static_cast<uint32_t>(c));
      if (status == kStatusOk) status = stream->WriteFloat(variantTable_[r][c]);
    }
  }
  if (status == kStatusOk) status = WriteChunkFloat32(stream, kTagDensity, density_);
  if (status == kStatusOk)
    status = WriteChunkInt32(stream, kTagStillOff, static_cast<int32_t>(stillSprayOff_));
  if (status == kStatusOk)
    status = WriteChunkInt32(stream, kTagPaintMode, static_cast<int32_t>(paintMode_));
  if (status == kStatusOk)
    status = WriteChunkInt32(stream, kTagOwnSymmetry, static_cast<int32_t>(ownSymmetry_));
  if (status == kStatusOk)
    status = WriteChunkInt32(stream, kTagShadowOn, static_cast<int32_t>(shadowOn_));
  // Both offsets share one record of 8 bytes, x first, so the header is written apart from the two
  // values.
  if (status == kStatusOk) status = WriteChunkHeader(stream, kTagShadowOffset, 8);
  if (status == kStatusOk) status = stream->WriteInt32(shadowOffset_.x);
  if (status == kStatusOk) status = stream->WriteInt32(shadowOffset_.y);
  if (status == kStatusOk) status = WriteChunkUInt32(stream, kTagShadowColour, shadowColour_);
  if (status == kStatusOk) status = WriteChunkFloat32(stream, kTagShadowOpacity, shadowOpacity_);
  if (status == kStatusOk) status = WriteChunkFloat32(stream, kTagShadowBlur, shadowBlur_);
  return status;
}

// A payload too short for its value leaves the setting as it was and still answers kStatusOk, as
// does an unknown tag. The stream may be left in the middle of the payload; ReadOwnSettings moves
// it to the next record.
gCStatus CStickerGun::ReadToolRecord(gCStream* stream, uint32_t tag, int64_t size) {
  gCStatus status = kStatusOk;
  int32_t i = 0;
  uint32_t u = 0;
  float f = 0.0f;
  switch (tag) {
    case kTagSheetId:
      // Done before the size is checked, so even a record too short to hold an id ends the old own
      // sheet.
      DeleteOwnSheet();
      if (size < 16) return kStatusOk;
      return stream->ReadBytes(sheetId_, 16);
    case kTagOwnSheet: {
      // The sheet reader takes the record from its head.
      const int64_t head = stream->Tell() - static_cast<int64_t>(kChunkHeaderSize);
      if (head < 0 || (status = stream->Seek(static_cast<uint64_t>(head))) != kStatusOk)
        return kStatusReadWrite;
      auto* sheet = new CStickerSheet();
      if (!sheet) return kStatusNoMemory;
      // The new sheet is read completely before the old one is let go, so a failed read leaves the
      // previous own sheet and its id in place.
      if ((status = sheet->Read(stream)) != kStatusOk) {
        delete sheet;
        return status;
      }
      DeleteOwnSheet();
      ownSheet_ = sheet;
      // The id is taken from the sheet itself, so the comparison at the end of ReadOwnSettings
      // finds the own sheet whatever the id record said.
      std::memcpy(sheetId_, sheet->GetId(), 16);
      return kStatusOk;
    }
    case kTagRows:
    case kTagColumns:
      // The cast to unsigned catches negative counts too: -1 becomes 4294967295, which is over
      // 1000, and is kept as 0. A count of 0 makes the table record read nothing.
      if (size < 4 || (status = stream->ReadInt32(&i)) != kStatusOk) return status;
      (tag == kTagRows ? tableRows_ : tableColumns_) = static_cast<uint32_t>(i) > 1000u ? 0 : i;
      return kStatusOk;
    case kTagTable: {
      // Entries as announced, but never past the record's own bytes.
      int64_t left = size;
      // The announced counts may differ from this table's size. With 20 columns announced, the
      // four extra entries are still read, which keeps the next row tag in step. Without count
      // records before the table, both counts are 0 and the weights stay.
      for (int32_t r = 0; r < tableRows_; ++r) {
        if (left < 4 || (status = stream->ReadUInt32(&u)) != kStatusOk) return status;
        left -= 4;
        // An unknown row tag ends the table without an error; rows read before it keep their new
        // weights.
        if (u < kTagFirstRow || u >= kTagFirstRow + kSprayRows) return kStatusOk;
        const uint32_t row = u - kTagFirstRow;
        for (int32_t c = 0; c < tableColumns_; ++c) {
          if (left < 8) return kStatusOk;
          if ((status = stream->ReadUInt32(&u)) != kStatusOk) return status;
          if ((status = stream->ReadFloat(&f)) != kStatusOk) return status;
          left -= 8;
          // The tag, not the position in the row, decides the column, so entries may come in
          // another order or be left out.
          if (u >= kTagFirstColumn && u < kTagFirstColumn + kSprayColumns)
            variantTable_[row][u - kTagFirstColumn] = ReadWeight(f);
        }
      }
      return kStatusOk;
    }
    case kTagDensity:
    case kTagShadowOpacity:
    case kTagShadowBlur:
      if (size < 4 || (status = stream->ReadFloat(&f)) != kStatusOk) return status;
      // GetDabSpacing relies on this range: at size 100 a density of 0.5 gives a spacing of 51 and
      // a density of 1 gives 1, while 2 would give -99.
      if (tag == kTagDensity) density_ = ClampSetting(f, 0.0f, 1.0f);
      if (tag == kTagShadowOpacity) shadowOpacity_ = ClampSetting(f, 0.0f, 1.0f);
      if (tag == kTagShadowBlur) shadowBlur_ = ClampSetting(f, 0.0f, 30.0f);
      return kStatusOk;
    case kTagStillOff:
    case kTagPaintMode:
    case kTagOwnSymmetry:
    case kTagShadowOn: {
      if (size < 4 || (status = stream->ReadInt32(&i)) != kStatusOk) return status;
      const uint32_t flag = i != 0 ? 1u : 0u;
      if (tag == kTagStillOff) stillSprayOff_ = flag;
      if (tag == kTagPaintMode) paintMode_ = flag;
      if (tag == kTagOwnSymmetry) ownSymmetry_ = flag;
      if (tag == kTagShadowOn) shadowOn_ = flag;
      return kStatusOk;
    }
    case kTagShadowOffset: {
      int32_t y = 0;
      if (size < 8 || (status = stream->ReadInt32(&i)) != kStatusOk ||
          (status = stream->ReadInt32(&y)) != kStatusOk)
        return status;
      shadowOffset_ = {SprayClampInt(i, -100, 100), SprayClampInt(y, -100, 100)};
      return kStatusOk;
    }
    case kTagShadowColour:
      if (size < 4 || (status = stream->ReadUInt32(&u)) != kStatusOk) return status;
      // The colour is kept opaque because the shadow's strength lives in shadowOpacity_:
      // 0x00336699 is stored as 0xFF336699.
      shadowColour_ = u | 0xFF000000u;
      return kStatusOk;
    default:
      return kStatusOk;
  }
}

gCStatus CStickerGun::ReadOwnSettings(gCStream* stream, uint32_t length) {
  // The counts are cleared so that a table in this block cannot be read with counts left from an
  // earlier one.
  tableRows_ = 0;
  tableColumns_ = 0;
  const int64_t start = stream->Tell();
  if (start < 0) return kStatusReadWrite;
  const int64_t end = start + static_cast<int64_t>(length);
  gCStatus status = kStatusOk;
  // Fewer bytes than a record head left before the end finish the loop without an error.
  while (stream->Tell() + static_cast<int64_t>(kChunkHeaderSize) <= end) {
    ChunkHeader head;
    if ((status = ReadChunkHeader(stream, &head)) != kStatusOk) break;
    const int64_t payload = stream->Tell();
    // A record longer than what is left ends the reading at the end.
    if (head.size < 0 || head.size > end - payload) {
      (void)stream->Seek(static_cast<uint64_t>(end));
      break;
    }
    status = ReadToolRecord(stream, head.tag, head.size);
    if (status != kStatusOk) break;
    // The next record is found from the announced size, not from what ReadToolRecord consumed,
    // which is what lets unknown or longer records be skipped.
    if ((status = stream->Seek(static_cast<uint64_t>(payload + head.size))) != kStatusOk) break;
  }
  // The sheet the settings name: the own one, the library's, or none.
  if (ownSheet_ && std::memcmp(ownSheet_->GetId(), sheetId_, 16) == 0) {
    currentSheet_ = ownSheet_;
  } else {
    StickerSheetRequest request;
    std::memcpy(request.id, sheetId_, 16);
    bool zero = true;
    for (uint8_t b : sheetId_) zero = zero && b == 0;
    if (!zero)
      (void)ForwardToEngine(stickermsg::kSheetRequest, 0, reinterpret_cast<uintptr_t>(&request));
    currentSheet_ = zero ? nullptr : request.sheet;
  }
  // An error from the loop is returned only here, after currentSheet_ has been matched to whatever
  // id was read by then.
  return status;
}

// Expects the stream at the tool id. With a common block of 40 bytes and a start at 0, the id is
// at 0, the length at 4, the block at 8 to 47, the own length at 48 and the records from 52.
bool ReadSpraySettingsSheetId(gCStream& settings, uint8_t sheetId[16]) {
  uint32_t toolId = 0, commonLength = 0, ownLength = 0;
  if (settings.ReadUInt32(&toolId) != kStatusOk || settings.ReadUInt32(&commonLength) != kStatusOk)
    return false;
  const int64_t commonAt = settings.Tell();
  const int64_t length = settings.GetLength();
  // The announced length is checked against what the stream still holds before seeking by it.
  if (commonAt < 0 || commonLength > length - commonAt ||
      settings.Seek(static_cast<uint64_t>(commonAt) + commonLength) != kStatusOk ||
      settings.ReadUInt32(&ownLength) != kStatusOk)
    return false;
  const int64_t ownAt = settings.Tell();
  if (ownAt < 0 || ownLength > length - ownAt) return false;
  const int64_t end = ownAt + static_cast<int64_t>(ownLength);
  while (settings.Tell() + static_cast<int64_t>(kChunkHeaderSize) <= end) {
    ChunkHeader head;
    if (ReadChunkHeader(&settings, &head) != kStatusOk) return false;
    const int64_t payload = settings.Tell();
    // Stricter than ReadOwnSettings, which keeps what it has read when a record is too long: here
    // the whole block counts as damaged.
    if (head.size < 0 || head.size > end - payload) return false;
    if (head.tag == kTagSheetId) {
      if (head.size < 16 || settings.ReadBytes(sheetId, 16) != kStatusOk) return false;
      // The first id record decides. An id of zero bytes names no sheet, so the answer is false
      // although sheetId has been written.
      for (int32_t i = 0; i < 16; ++i)
        if (sheetId[i] != 0) return true;
      return false;
    }
    if (settings.Seek(static_cast<uint64_t>(payload + head.size)) != kStatusOk) return false;
  }
  return false;
}
