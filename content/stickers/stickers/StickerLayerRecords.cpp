// The sticker layer's own record in painting files and on the layer clipboard: one record of
// placed stickers, each a run of field records read back with their clamps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/layers/base/LayerReadContext.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// Turns the layer's placed stickers into a tagged byte record and back. Each record and field
// starts with a 4-byte tag and an 8-byte size, so a reader can step over a field it does not know.
// Writing goes through a memory file first, because the outer size must be known before the
// payload; reading rebuilds the sticker list, prepares each sticker's state and then paints the
// cells. Copying a layer uses the same two paths, so a field missing from either one is also lost
// in a copy.
constexpr uint32_t kStickersTag = 0xFF003C81;
constexpr uint32_t kStickerTag = 0xFF003C82;
constexpr uint32_t kSheetIdTag = 0xFF003C83;
constexpr uint32_t kPositionTag = 0xFF003C84;
// Row and column are read but not written: WriteSticker stores kIndexTag instead, and ReadBody
// turns the pair into an index when that field is absent.
constexpr uint32_t kSheetRowTag = 0xFF003C85;
constexpr uint32_t kSheetColumnTag = 0xFF003C86;
constexpr uint32_t kScaleTag = 0xFF003C87;
constexpr uint32_t kRotationTag = 0xFF003C88;
constexpr uint32_t kHueTag = 0xFF003C89;
constexpr uint32_t kLightnessTag = 0xFF003C8A;
constexpr uint32_t kSaturationTag = 0xFF003C8B;
constexpr uint32_t kOpacityTag = 0xFF003C8C;
constexpr uint32_t kBaseSizeTag = 0xFF003C8D;
constexpr uint32_t kMirrorHTag = 0xFF003C8E;
constexpr uint32_t kMirrorVTag = 0xFF003C8F;
constexpr uint32_t kIndexTag = 0xFF003C90;
constexpr uint32_t kShadowColourTag = 0xFF003CC1;
constexpr uint32_t kShadowBlurTag = 0xFF003CC2;
constexpr uint32_t kShadowOffsetTag = 0xFF003CC3;
// Bytes before a record's or field's content: 4 for the tag and 8 for the size.
constexpr int64_t kHead = 12;

// Writes the tag and a size of 0 as a placeholder, and hands back where that size sits so that
// EndRecord can fill it in once the content is written.
gCStatus BeginRecord(gCStream* s, uint32_t tag, int64_t* sizeAt) {
  gCStatus status = s->WriteUInt32(tag);
  *sizeAt = s->Tell();
  if (status == kStatusOk) status = s->WriteInt64(0);
  return status;
}

gCStatus EndRecord(gCStream* s, int64_t sizeAt) {
  const int64_t end = s->Tell();
  gCStatus status = s->Seek(uint64_t(sizeAt));
  // The size counts only the content after the 8-byte size itself. A record begun at 0 has sizeAt
  // 4; with 260 bytes of content the end is 272, and 272 - 4 - 8 = 260.
  if (status == kStatusOk) status = s->WriteInt64(end - sizeAt - 8);
  // The stream goes back to the end, or the next record would overwrite this one's content.
  if (status == kStatusOk) status = s->Seek(uint64_t(end));
  return status;
}

// Writes the head of a field whose size is known beforehand; the caller must then write exactly
// that many bytes, or the reader loses its place.
gCStatus Field(gCStream* s, uint32_t tag, int64_t size) {
  gCStatus status = s->WriteUInt32(tag);
  if (status == kStatusOk) status = s->WriteInt64(size);
  return status;
}

gCStatus WriteSticker(gCStream* s, const PlacedSticker& r) {
  int64_t at = 0;
  gCStatus st = BeginRecord(s, kStickerTag, &at);
  if (st != kStatusOk) return st;
  // A sticker without a sheet is written as an empty record of size 0. It reads back with no sheet
  // and index 0, so it still holds its place in the stacking order.
  if (r.sheet) {
    // Both helpers share st and do nothing once a write has failed, so the first error is the one
    // returned.
    auto f32 = [&](uint32_t tag, float v) {
      if (st == kStatusOk) st = Field(s, tag, 4);
      if (st == kStatusOk) st = s->WriteFloat(v);
    };
    auto i32 = [&](uint32_t tag, int32_t v) {
      if (st == kStatusOk) st = Field(s, tag, 4);
      if (st == kStatusOk) st = s->WriteInt32(v);
    };
    // The sheet id goes before the index because ReadField limits the index by the sheet found so
    // far.
    if (st == kStatusOk) st = Field(s, kSheetIdTag, 16);
    if (st == kStatusOk) st = s->WriteBytes(r.sheet->GetId(), 16);
    i32(kIndexTag, r.stickerIndex);
    if (st == kStatusOk) st = Field(s, kPositionTag, 8);
    if (st == kStatusOk) st = s->WriteFloat(r.position.x);
    if (st == kStatusOk) st = s->WriteFloat(r.position.y);
    f32(kScaleTag, r.scale);
    f32(kRotationTag, r.rotation);
    f32(kBaseSizeTag, r.baseSize);
    f32(kHueTag, r.hueShift);
    f32(kLightnessTag, r.lightnessShift);
    f32(kSaturationTag, r.saturationShift);
    f32(kOpacityTag, r.opacity);
    i32(kMirrorHTag, int32_t(r.mirrorH));
    i32(kMirrorVTag, int32_t(r.mirrorV));
    if (st == kStatusOk) st = Field(s, kShadowColourTag, 4);
    if (st == kStatusOk) st = s->WriteUInt32(r.shadowColour);
    f32(kShadowBlurTag, r.shadowBlur);
    if (st == kStatusOk) st = Field(s, kShadowOffsetTag, 8);
    if (st == kStatusOk) st = s->WriteInt32(r.shadowOffset.x);
    if (st == kStatusOk) st = s->WriteInt32(r.shadowOffset.y);
  }
  if (st == kStatusOk) st = EndRecord(s, at);
  return st;
}

// A field that is not a finite number keeps the record's default: NaN would pass the clamps
// and reach integer conversions when drawn.
void TakeClamped(float v, float low, float high, float* field) {
  if (std::isfinite(v)) *field = std::fmin(std::fmax(v, low), high);
}

// Holds a row and column until the whole body is read, since the sheet that gives the grid width
// may come later. -1 marks a value that was not read.
struct BodyState {
  int32_t row = -1;
  int32_t column = -1;
};

// Reads one field into the record. A value that is too short or cannot be read leaves the field as
// it was and still returns kStatusOk; only the sheet id can fail the whole body. Bytes left unread
// do not matter, because ReadBody seeks to each field by its own offset.
gCStatus ReadField(gCStream* s, uint32_t tag, int64_t size, PlacedSticker* r, BodyState* body,
                   float loadScale) {
  float f = 0.0f;
  int32_t i = 0;
  auto readFloat = [&]() { return size >= 4 && s->ReadFloat(&f) == kStatusOk; };
  auto readInt = [&]() { return size >= 4 && s->ReadInt32(&i) == kStatusOk; };
  switch (tag) {
    case kSheetIdTag: {
      uint8_t id[16] = {};
      // A shorter id leaves the remaining bytes zero, and a longer one is cut at 16.
      const uint64_t n = uint64_t(size < 16 ? size : 16);
      if (s->ReadBytes(id, n) != kStatusOk) return kStatusReadWrite;
      CStickerManager* manager = CStickerManager::Current();
      if (!manager) return kStatusInvalidObject;
      CStickerSheet* sheet = manager->FindSheet(id);
      // A sheet that cannot be added to the used sheets is treated like one not found: the sticker
      // is kept without a sheet.
      if (sheet && manager->AddUsedSheet(sheet) != kStatusOk) sheet = nullptr;
      r->sheet = sheet;
      return kStatusOk;
    }
    case kIndexTag:
      if (readInt()) {
        // With a sheet the index stops at its last sticker, or at 0 if the sheet is empty. Without
        // one the count is unknown, so a fixed limit of 50000 applies.
        const int32_t top = r->sheet ? std::max(0, r->sheet->GetStickerCount() - 1) : 50000;
        r->stickerIndex = std::clamp(i, 0, top);
      }
      return kStatusOk;
    case kPositionTag: {
      float x = 0.0f, y = 0.0f;
      if (size >= 8 && s->ReadFloat(&x) == kStatusOk && s->ReadFloat(&y) == kStatusOk &&
          std::isfinite(x) && std::isfinite(y))
        r->position = {x, y};
      return kStatusOk;
    }
    case kScaleTag:
      if (readFloat()) TakeClamped(f, 0.001f, 1000.0f, &r->scale);
      return kStatusOk;
    case kRotationTag:
      if (readFloat() && std::isfinite(f)) {
        // Brings the rotation into the range from 0 up to but not including 1: 1.25 becomes 0.25,
        // and -0.25 becomes 0.75.
        float turn = std::fmod(f, 1.0f);
        if (turn < 0.0f) turn += 1.0f;
        // A tiny negative value plus 1 can round to exactly 1, which is stored as 0.
        r->rotation = turn < 1.0f ? turn : 0.0f;
      }
      return kStatusOk;
    case kBaseSizeTag:
      if (readFloat() && std::isfinite(f)) {
        TakeClamped(f, 0.1f, 2000.0f, &r->baseSize);
        // The scale is applied after the clamp, so the limits hold for the stored size: 2000 read
        // at a load scale of 2 gives 4000.
        r->baseSize *= loadScale;
      }
      return kStatusOk;
    case kHueTag:
      if (readFloat()) TakeClamped(f, -1.0f, 1.0f, &r->hueShift);
      return kStatusOk;
    case kLightnessTag:
      if (readFloat()) TakeClamped(f, -1.0f, 1.0f, &r->lightnessShift);
      return kStatusOk;
    case kSaturationTag:
      if (readFloat()) TakeClamped(f, -1.0f, 1.0f, &r->saturationShift);
      return kStatusOk;
    case kOpacityTag:
      if (readFloat()) TakeClamped(f, -1.0f, 1.0f, &r->opacity);
      return kStatusOk;
    case kMirrorHTag:
      if (readInt()) r->mirrorH = i != 0;
      return kStatusOk;
    case kMirrorVTag:
      if (readInt()) r->mirrorV = i != 0;
      return kStatusOk;
    case kShadowColourTag: {
      uint32_t c = 0;
      if (size >= 4 && s->ReadUInt32(&c) == kStatusOk) r->shadowColour = c;
      return kStatusOk;
    }
    case kShadowBlurTag:
      if (readFloat()) TakeClamped(f, 0.5f, 50.0f, &r->shadowBlur);
      return kStatusOk;
    case kShadowOffsetTag: {
      int32_t x = 0, y = 0;
      if (size >= 8 && s->ReadInt32(&x) == kStatusOk && s->ReadInt32(&y) == kStatusOk)
        r->shadowOffset = {std::clamp(x, -20, 20), std::clamp(y, -20, 20)};
      return kStatusOk;
    }
    case kSheetRowTag:
      if (readInt()) body->row = std::clamp(i, 0, 10000);
      return kStatusOk;
    case kSheetColumnTag:
      if (readInt()) body->column = std::clamp(i, 0, 10000);
      return kStatusOk;
    default:
      return kStatusOk;
  }
}

gCStatus ReadBody(gCStream* s, int64_t size, PlacedSticker* r, float loadScale) {
  r->sheet = nullptr;
  // ReadField clamps a read index to 0 or more, so -1 after the loop can only mean that no index
  // was read.
  r->stickerIndex = -1;
  BodyState body;
  const int64_t start = s->Tell();
  if (size < 0 || size > s->GetLength() - start) return kStatusReadWrite;
  const int64_t end = start + size;
  int64_t at = start;
  while (end - at >= kHead) {
    uint32_t tag = 0;
    int64_t length = 0;
    gCStatus status = s->Seek(uint64_t(at));
    if (status == kStatusOk) status = s->ReadUInt32(&tag);
    if (status == kStatusOk) status = s->ReadInt64(&length);
    if (status != kStatusOk) return status;
    // The length is compared with what is left after the head, not added to the offset first, so a
    // huge value cannot overflow the sum.
    if (length < 0 || length > end - at - kHead) {
      const gCStatus seek = s->Seek(uint64_t(end));
      return seek != kStatusOk ? seek : kStatusReadWrite;
    }
    if ((status = ReadField(s, tag, length, r, &body, loadScale)) != kStatusOk) return status;
    at += kHead + length;
  }
  // Row and column count along the sheet's grid: row 2, column 1 on a grid 4 wide gives 2 * 4 + 1
  // = 9.
  if (r->stickerIndex == -1 && body.row >= 0 && body.column >= 0 && r->sheet) {
    const IPoint grid = r->sheet->GetGrid();
    if (grid.x >= 1 && grid.y >= 1) r->stickerIndex = body.row * grid.x + body.column;
  }
  if (r->stickerIndex == -1) r->stickerIndex = 0;
  // Leaves the stream at the end of the body, where the caller expects the next sticker's head,
  // even if a few trailing bytes were too short for a field.
  return s->Seek(uint64_t(end));
}

}  // namespace

gCStatus CStickerLayer::WriteExtraRecords(gCStream* stream, CImage16* mask) {
  // The stickers are collected in memory so that the outer head can state their total size and an
  // empty result writes nothing at all.
  gCMemFile payload;
  for (const PlacedSticker* record : stickers_) {
    if (mask) {
      // Only stickers whose centre the selection covers more than half travel with a copy.
      const FPoint at = GetPlacedStickerPosition(*record);
      const int32_t x = RoundHalfAway(at.x), y = RoundHalfAway(at.y);
      if (x < 0 || y < 0 || x >= mask->GetWidth() || y >= mask->GetHeight()) continue;
      CImNav16 nav(mask);
      // Low mask values mean covered here: 0x7FFF lets the sticker travel, 0x8000 leaves it out. A
      // mask that cannot be locked leaves it out too.
      if (!nav.IsLocked() || (nav.Row(y)[x] & 0xFF00u) >= 0x8000u) continue;
    }
    const gCStatus status = WriteSticker(&payload, *record);
    if (status != kStatusOk) return status;
  }
  if (payload.GetSize() == 0) return kStatusOk;
  gCStatus status = Field(stream, kStickersTag, int64_t(payload.GetSize()));
  if (status == kStatusOk) status = stream->WriteBytes(payload.GetData(), payload.GetSize());
  return status;
}

gCStatus CStickerLayer::ReadProperties(gCStream* stream, uint32_t tag, int64_t& size,
                                       const LayerReadScope& scope) {
  if (tag != kStickersTag) return CLayer::ReadProperties(stream, tag, size, scope);
  const float loadScale = scope.context ? scope.context->loadScale : 1.0f;
  return ReadStickerRecord(stream, size, loadScale);
}

// Replaces the layer's stickers with those in the record. The old ones go before the size check,
// so a bad record leaves the layer without them. After an error further in, the stickers already
// added stay and are painted, and the error is returned.
gCStatus CStickerLayer::ReadStickerRecord(gCStream* stream, int64_t size, float loadScale) {
  DeleteAll();
  Cells().FreeTiles();
  // The stated size is checked against the bytes left before anything is read or kept.
  const int64_t start = stream->Tell();
  if (start < 0 || size < 0 || size > stream->GetLength() - start) return kStatusReadWrite;
  const int64_t end = start + size;
  int64_t at = start;
  gCStatus status = kStatusOk;
  while (status == kStatusOk && at < end) {
    uint32_t tag = 0;
    int64_t length = 0;
    if (end - at < kHead || (status = stream->ReadUInt32(&tag)) != kStatusOk ||
        (status = stream->ReadInt64(&length)) != kStatusOk) {
      status = kStatusReadWrite;
      break;
    }
    // Unlike an unknown field inside a sticker, an unknown tag at this level ends the reading with
    // an error.
    if (tag != kStickerTag || length < 0 || length > end - at - kHead) {
      status = kStatusReadWrite;
      break;
    }
    auto* record = new PlacedSticker();
    // Once added, the record belongs to the list, so only a failed Add deletes it here; later
    // errors leave it in place.
    if (!record || stickers_.Add(record) != kStatusOk) {
      delete record;
      status = kStatusNoMemory;
      break;
    }
    if ((status = ReadBody(stream, length, record, loadScale)) != kStatusOk) break;
    if (record->sheet)
      if (CSticker* sticker = record->sheet->GetSticker(record->stickerIndex))
        (void)sticker->Prepare();  // always kStatusOk
    // The fields were read straight into the record, so it is passed its own values to have its
    // state set up from them before painting.
    status = record->SetState(*record, 0);
    at += kHead + length;
  }
  (void)stream->Seek(uint64_t(end));
  for (int32_t i = 0; i < stickers_.Count(); ++i) {
    IRect painted;
    (void)RenderSticker(i, {0, 0, GetWidth(), GetHeight()}, &painted);
  }
  return status;
}

gCStatus CStickerLayer::CopyFrom(CLayerBase* otherBase) {
  auto* other = dynamic_cast<CStickerLayer*>(otherBase);
  if (!other || other == this) return kStatusBadParameter;
  if (PaintLockedOrAll()) return LockedNotice();
  gCStatus status = SetSize(other->GetWidth(), other->GetHeight());
  if (status != kStatusOk) return status;
  gCMemFile stream;
  // The other layer's stickers are serialised before this layer's are deleted, so a failed write
  // leaves these in place.
  if ((status = other->WriteExtraRecords(&stream, nullptr)) != kStatusOk) return status;
  // Needed here as well as in ReadStickerRecord, which is not called when the other layer wrote
  // nothing.
  DeleteAll();
  Cells().FreeTiles();
  if (stream.GetSize() > kHead) {
    // Skips the outer tag and size, because ReadStickerRecord expects the stream at the first
    // sticker and the size without that head.
    if ((status = stream.Seek(uint64_t(kHead))) != kStatusOk) return status;
    status = ReadStickerRecord(&stream, int64_t(stream.GetSize()) - kHead, 1.0f);
  }
  // The settings last: a lock copied from the other layer would refuse the records.
  CopySettingsFrom(*other);
  MarkWholeChanged();
  return status;
}
