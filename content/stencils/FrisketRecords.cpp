/*
 * Saves a stencil's state as a run of tagged records and restores it from them. Write reserves an
 * 8-byte size, emits the records and then goes back to fill the size in, so it needs a stream that
 * can seek. Read is given the length of the record area, walks it header by header and hands known
 * tags to ReadRecord, which checks the payload and stores it in the widget. Read, not ReadRecord,
 * moves the stream on to the next record.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "content/stencils/CFrisketWidget.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageChunk.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

// The tags run without a gap up to kIdTag, and Read takes that range as the known ones. A tag
// added after kIdTag is skipped until that bound moves, and FieldBytes demands 4 bytes for it
// unless it gets a case.
constexpr uint32_t kBlockTag = 0xFF003800;
constexpr uint32_t kScaleTag = 0xFF003801;
constexpr uint32_t kRotationTag = 0xFF003802;
constexpr uint32_t kPinOffsetTag = 0xFF003803;
constexpr uint32_t kLocationTag = 0xFF003804;
constexpr uint32_t kMirrorHTag = 0xFF003805;
constexpr uint32_t kMirrorVTag = 0xFF003806;
constexpr uint32_t kInvertedTag = 0xFF003807;
constexpr uint32_t kKindTag = 0xFF003808;
constexpr uint32_t kModeTag = 0xFF003809;
constexpr uint32_t kRulerLengthTag = 0xFF00380A;
constexpr uint32_t kFirstUnitsTag = 0xFF00380B;
constexpr uint32_t kSecondUnitsTag = 0xFF00380C;
constexpr uint32_t kImageTag = 0xFF00380D;
constexpr uint32_t kVisibleTag = 0xFF00380E;
constexpr uint32_t kAspectTag = 0xFF00380F;
constexpr uint32_t kNameTag = 0xFF003810;
constexpr uint32_t kIdTag = 0xFF003811;

// The bytes a known record's payload must hold; 0 for a payload of any size.
int64_t FieldBytes(uint32_t tag) {
  switch (tag) {
    case kPinOffsetTag:
    case kLocationTag:
      return 8;
    case kImageTag:
    case kNameTag:
      return 0;
    default:
      return 4;
  }
}

int32_t ClampUnits(int32_t units) { return std::clamp(units, 0, 4); }

// The name as a file stream writes it, on every stream: a memory stream would add a terminating
// zero, and the journal, which exchanges a stencil's record in place through a memory copy,
// keeps only an exchange of the same size.
gCStatus WriteNameRecord(gCStream* stream, const gCString& name) {
  if (stream->IsTextMode8()) return WriteChunkString(stream, kNameTag, name);
  const auto units = static_cast<uint64_t>(name.GetLength());
  // The two extra units are the carriage return and line feed written last: a name of 3 units
  // takes (3 + 2) * 2 = 10 bytes, an empty one 4.
  gCStatus s = WriteChunkHeader(stream, kNameTag, static_cast<int64_t>((units + 2) * 2));
  for (uint64_t i = 0; s == kStatusOk && i < units; ++i)
    s = stream->WriteUInt16(static_cast<uint16_t>(name.CharAt(static_cast<int64_t>(i))));
  if (s == kStatusOk) s = stream->WriteUInt16(u'\r');
  if (s == kStatusOk) s = stream->WriteUInt16(u'\n');
  return s;
}

}  // namespace

gCStatus CFrisketWidget::Write(gCStream& stream, uint32_t withImage) {
  const int64_t sizeAt = stream.Tell();
  gCStatus s = stream.WriteInt64(0);
  gCStream* out = &stream;
  if (s == kStatusOk) s = WriteChunkFloat32(out, kScaleTag, scale_);
  if (s == kStatusOk) s = WriteChunkFloat32(out, kRotationTag, rotation_);
  if (s == kStatusOk) s = WriteChunkFPoint(out, kPinOffsetTag, &pinOffset_);
  if (s == kStatusOk) s = WriteChunkFPoint(out, kLocationTag, &location_);
  if (s == kStatusOk) s = WriteChunkInt32(out, kMirrorHTag, static_cast<int32_t>(mirrorH_));
  if (s == kStatusOk) s = WriteChunkInt32(out, kMirrorVTag, static_cast<int32_t>(mirrorV_));
  if (s == kStatusOk) s = WriteChunkInt32(out, kInvertedTag, static_cast<int32_t>(inverted_));
  if (s == kStatusOk) s = WriteChunkInt32(out, kKindTag, static_cast<int32_t>(kind_));
  if (s == kStatusOk) s = WriteChunkInt32(out, kModeTag, static_cast<int32_t>(mode_));
  if (s == kStatusOk) s = WriteChunkFloat32(out, kRulerLengthTag, rulerLength_);
  if (s == kStatusOk) s = WriteChunkInt32(out, kFirstUnitsTag, static_cast<int32_t>(firstUnits_));
  if (s == kStatusOk) s = WriteChunkInt32(out, kSecondUnitsTag, static_cast<int32_t>(secondUnits_));
  if (s == kStatusOk) s = WriteChunkInt32(out, kVisibleTag, static_cast<int32_t>(IsVisible()));
  if (s == kStatusOk) s = WriteChunkFloat32(out, kAspectTag, aspect_);
  if (s == kStatusOk) s = WriteNameRecord(out, name_);
  if (s == kStatusOk) s = WriteChunkUInt32(out, kIdTag, id_);
  if (s == kStatusOk && withImage && kind_ != FrisketKind::kRuler && levelCount_ > 0) {
    s = WriteChunkImage(out, kImageTag, levels_[0], gCString(u"PNG"));
  }
  if (s != kStatusOk) return s;
  const int64_t end = stream.Tell();
  s = stream.Seek(static_cast<uint64_t>(sizeAt));
  // The size leaves out its own 8 bytes: a block from 100 to 400 stores 292. The second seek
  // returns to the end, so that a later write does not land on the records.
  if (s == kStatusOk) s = stream.WriteInt64(end - sizeAt - 8);
  if (s == kStatusOk) s = stream.Seek(static_cast<uint64_t>(end));
  return s;
}

gCStatus CFrisketWidget::ReadRecord(gCStream& stream, uint32_t tag, int64_t size) {
  const int64_t need = FieldBytes(tag);
  // A payload shorter than its fields would take the next record's bytes as the value.
  if (size < need) return kStatusInvalidFile;
  gCStatus s = kStatusOk;
  float f = 0;
  int32_t i = 0;
  FPoint p;
  switch (tag) {
    case kScaleTag:
    case kRotationTag:
    case kRulerLengthTag:
    case kAspectTag:
      // A value that is not finite is read but not stored: the status stays kStatusOk, the field
      // keeps what it had, and loading goes on.
      s = stream.ReadFloat(&f);
      // A value that is not finite would reach the placement's integer conversions.
      if (s != kStatusOk || !std::isfinite(f)) break;
      if (tag == kScaleTag) scale_ = f;
      if (tag == kRotationTag) rotation_ = f;
      if (tag == kRulerLengthTag) rulerLength_ = f;
      if (tag == kAspectTag) SetAspect(f);
      break;
    case kPinOffsetTag:
    case kLocationTag:
      s = stream.ReadFPoint(&p);
      if (s != kStatusOk || !std::isfinite(p.x) || !std::isfinite(p.y)) break;
      (tag == kPinOffsetTag ? pinOffset_ : location_) = p;
      break;
    case kMirrorHTag:
    case kMirrorVTag:
    case kInvertedTag:
    case kKindTag:
    case kModeTag:
    case kFirstUnitsTag:
    case kSecondUnitsTag:
    case kVisibleTag:
    case kIdTag:
      s = stream.ReadInt32(&i);
      if (s != kStatusOk) break;
      if (tag == kMirrorHTag) mirrorH_ = static_cast<uint32_t>(i);
      if (tag == kMirrorVTag) mirrorV_ = static_cast<uint32_t>(i);
      if (tag == kInvertedTag) inverted_ = static_cast<uint32_t>(i);
      if (tag == kKindTag) kind_ = static_cast<FrisketKind>(i);
      if (tag == kModeTag) ApplyModeLook(static_cast<uint32_t>(i));
      if (tag == kFirstUnitsTag) firstUnits_ = static_cast<uint32_t>(ClampUnits(i));
      if (tag == kSecondUnitsTag) secondUnits_ = static_cast<uint32_t>(ClampUnits(i));
      if (tag == kVisibleTag) visibleOnLoad_ = static_cast<uint32_t>(i);
      // The step through uint32_t keeps a large id positive: the bits 0xFFFFFFFF give 4294967295
      // instead of -1. The id read is held apart from id_.
      if (tag == kIdTag) savedId_ = static_cast<int64_t>(static_cast<uint32_t>(i));
      break;
    case kNameTag: {
      gCString text;
      s = ReadChunkString(&stream, size, &text);
      if (s == kStatusOk) name_ = text;
      break;
    }
    case kImageTag: {
      gCMemFile file;
      // The decoder works on a copy that holds this payload alone, so it cannot run on into the
      // records that follow. The copy is rewound so that decoding starts at its first byte.
      s = file.CopyFrom(&stream, static_cast<uint64_t>(stream.Tell()), static_cast<uint64_t>(size));
      if (s != kStatusOk) break;
      s = file.Rewind();
      if (s != kStatusOk) break;
      std::unique_ptr<CImage8> image(new CImage8());
      // An image that does not decode leaves the mask as it was.
      if (image && LoadImageFromStream(&file, image.get()) == kStatusOk && image->GetWidth() > 0 &&
          image->GetHeight() > 0) {
        // The raw pointer is handed over here. On failure it is freed only while the widget has no
        // levels, when no level can be holding it.
        CImage8* taken = image.release();
        if (SetStencilImage(*taken) != kStatusOk && levelCount_ == 0) delete taken;
      }
      break;
    }
    default:
      break;
  }
  return s;
}

gCStatus CFrisketWidget::Read(gCStream& stream, int64_t length) {
  // Stands when the block has no visibility record. The other fields get no such reset: without a
  // record they keep what they held before the call.
  visibleOnLoad_ = 1;
  const int64_t whole = stream.GetLength();
  int64_t consumed = 0;
  gCStatus status = kStatusOk;
  while (consumed < length && !stream.IsEOF()) {
    const int64_t start = stream.Tell();
    ChunkHeader header;
    status = ReadChunkHeader(&stream, &header);
    if (status != kStatusOk) break;
    // Each record must lie inside the block: one running past it would read the next
    // stencil's or the painting's bytes as its own.
    const int64_t room = length - consumed - static_cast<int64_t>(kChunkHeaderSize);
    // A size below 1 is refused as well, so an empty payload ends the load. With 50 bytes of room
    // a size of 50 passes and 51 fails.
    if (header.size < 1 || header.size > whole || header.size > room) {
      status = kStatusInvalidFile;
      break;
    }
    int64_t size = header.size;
    if (header.tag == kBlockTag) {
      // Step over the header alone, so that the records inside the block are walked by this same
      // loop.
      size = 0;
    } else if (header.tag > kBlockTag && header.tag <= kIdTag) {
      status = ReadRecord(stream, header.tag, size);
      if (status != kStatusOk) break;
    }
    // The target counts from the record's start, so it holds however much ReadRecord consumed, and
    // unknown tags are passed over in the same way.
    status =
        stream.Seek(static_cast<uint64_t>(start) + kChunkHeaderSize + static_cast<uint64_t>(size));
    if (status != kStatusOk) break;
    consumed += size + static_cast<int64_t>(kChunkHeaderSize);
  }
  // Set on failure too, since records before the bad one have already changed the widget.
  dirty_ = 1;
  return status;
}
