// The property container every layer carries, and the record walk that reads a layer back.
#include <cmath>

#include "engine/layers/base/CLayerBase.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStream.h"
#include "framework/shell/gCProgress.h"

namespace {

// Types outside 1 to 5, 0 and negatives included, fall through to the paint container, so each tag
// returned here is one that IsEnteredContainer accepts.
uint32_t ContainerTag(int32_t type) {
  if (type >= 1 && type <= 3) return kLayerGroupContainerTag;
  if (type == 4 || type == 5) return kLayerTypedContainerTag;
  return kLayerPaintContainerTag;
}

// ReadRecords steps into these and walks their contents as records of their own; a container tag
// left out here would reach ReadProperties as one unknown record and be skipped whole.
bool IsEnteredContainer(uint32_t tag) {
  return tag == kLayerGroupContainerTag || tag == kLayerPaintContainerTag ||
         tag == kLayerTypedContainerTag || tag == kPaintLayerRecordTag ||
         tag == kTextLayerRecordTag || tag == kStickerLayerRecordTag;
}

// A payload under 4 bytes fails before anything is read; a longer one is fine, as ReadRecords
// seeks past the rest. On failure *out keeps its value.
gCStatus ReadFlag(gCStream* stream, int64_t size, uint32_t* out) {
  if (size < 4) return kStatusReadWrite;
  int32_t v = 0;
  const gCStatus status = stream->ReadInt32(&v);
  if (status != 0) return status;
  *out = v != 0 ? 1 : 0;
  return kStatusOk;
}

// With high 27, a stored -5 becomes 0 and 40 becomes 27, so a damaged value lands in range instead
// of failing the read.
gCStatus ReadClamped(gCStream* stream, int64_t size, int32_t high, uint32_t* out) {
  if (size < 4) return kStatusReadWrite;
  int32_t v = 0;
  const gCStatus status = stream->ReadInt32(&v);
  if (status != 0) return status;
  *out = static_cast<uint32_t>(v < 0 ? 0 : v > high ? high : v);
  return kStatusOk;
}

}  // namespace

// Writes one container whose size goes out before its contents, so the byte count is worked out
// ahead and checked at the end. A nonzero fixedSize pads the name, so its length no longer changes
// the size.
gCStatus CLayerBase::WriteProperties(gCStream* stream, uint32_t fixedSize) {
  if (!stream) return kStatusBadParameter;
  // Cuts the layer's own name, not a copy. The cut also keeps the padding below from going
  // negative.
  if (name_.GetLength() > kLayerNameMax) name_.SetLength(kLayerNameMax);
  const int64_t length = name_.GetLength();
  // Padding brings the name to 250 units, and the padding record's 12-byte header counts as 6
  // more: 500 + 12 = 2 * 256. The 176 covers ten number records of 16 bytes each and the 16 bytes
  // the name record takes besides its characters.
  const int64_t units = fixedSize ? 256 : length;
  // Memory streams end every string record with a NUL unit.
  const int64_t size = 2 * units + 176 + (stream->IsMemory() ? 2 : 0);
  gCStatus status = WriteChunkHeader(stream, ContainerTag(type_), size);
  if (status != 0) return status;
  const int64_t start = stream->Tell();
  if ((status = WriteChunkString(stream, kLayerNameTag, name_)) != 0) return status;
  if (fixedSize) {
    static const uint8_t kZeros[kLayerNameMax * 2] = {};
    const int64_t pad = (kLayerNameMax - length) * 2;
    if ((status = WriteChunkHeader(stream, kLayerNamePaddingTag, pad)) != 0) return status;
    if ((status = stream->WriteBytes(kZeros, static_cast<uint64_t>(pad))) != 0) return status;
  }
  const struct {
    uint32_t tag;
    int32_t value;
  } numbers[] = {
      {kLayerBlendModeTag, static_cast<int32_t>(blendMode_)},
      {kLayerBumpBlendTag, static_cast<int32_t>(bumpBlend_)},
      {kLayerVisibleTag, static_cast<int32_t>(visible_)},
  };
  for (const auto& n : numbers)
    if ((status = WriteChunkInt32(stream, n.tag, n.value)) != 0) return status;
  if ((status = WriteChunkFloat32(stream, kLayerOpacityTag, opacity_)) != 0) return status;
  const struct {
    uint32_t tag;
    int32_t value;
  } rest[] = {
      {kLayerTypeTag, type_},
      {kLayerLockedTag, static_cast<int32_t>(locked_)},
      {kLayerAuxFlagTag, static_cast<int32_t>(auxFlag_)},
      {kLayerPaintLockedTag, static_cast<int32_t>(paintLocked_)},
      {kLayerPositionLockedTag, static_cast<int32_t>(positionLocked_)},
      {kLayerLockAllTag, static_cast<int32_t>(lockAll_)},
  };
  for (const auto& n : rest)
    if ((status = WriteChunkInt32(stream, n.tag, n.value)) != 0) return status;
  // The start was taken after the container's header, so only the contents count. A mismatch means
  // the size already written is wrong and a reader would lose its place.
  if (start < 0 || stream->Tell() - start != size) return kStatusReadWrite;
  return kStatusOk;
}

gCStatus CLayerBase::ReadRecords(gCStream* stream, int64_t length, gCProgress* progress,
                                 const LayerReadContext* context) {
  if (!stream) return kStatusBadParameter;
  const LayerReadContext defaults;
  if (!context) context = &defaults;
  if (!context->continuing) {
    blendMode_ = 0;
    contentOffset_ = {};
    paperOffsetRead_ = 0;
  }
  const int64_t total = stream->GetLength();
  uint64_t pos = 0;
  gCStatus status = stream->GetPosition(&pos);
  if (status != 0) return status;
  // Nothing to read counts as success, but FinishReadRecords is not run.
  if (stream->IsEOF() || length <= 0 || total <= 0) return kStatusOk;
  const uint64_t streamEnd = static_cast<uint64_t>(total);
  // Comparing with the bytes left, instead of adding first, keeps a huge length from wrapping the
  // sum; the walk then stops at the stream's end.
  const uint64_t limit = static_cast<uint64_t>(length) < streamEnd - pos
                             ? pos + static_cast<uint64_t>(length)
                             : streamEnd;
  // The ends of the containers being read, innermost last: every record must end inside the
  // innermost one, so a damaged size can never reach into what follows. Containers nest to any
  // depth in one loop; each takes 12 bytes of the stream, so the record sizes bound the list, and
  // one that ends where the container around it ends adds nothing to it.
  gCArray<uint64_t> ends;
  while (pos < limit) {
    while (ends.Count() > 0 && pos >= ends[ends.Count() - 1]) ends.RemoveAt(ends.Count() - 1);
    const uint64_t end = ends.Count() > 0 ? ends[ends.Count() - 1] : limit;
    // Leftover bytes too few for a header are an error, not padding: a container with 20 bytes of
    // contents and one 16-byte record leaves 4 and fails.
    if (end - pos < kChunkHeaderSize) return kStatusInvalidFile;
    ChunkHeader header;
    if ((status = ReadChunkHeader(stream, &header)) != 0) return status;
    const uint64_t room = end - pos - kChunkHeaderSize;
    if (header.size < 0 || static_cast<uint64_t>(header.size) > room) return kStatusInvalidFile;
    if (IsEnteredContainer(header.tag)) {
      const uint64_t inner = pos + kChunkHeaderSize + static_cast<uint64_t>(header.size);
      if (inner < end && (status = ends.Add(inner)) != 0) return status;
      // Only the header is stepped over, so the next pass reads the first record inside; there is
      // no seek because the stream already stands there.
      pos += kChunkHeaderSize;
      continue;
    }
    int64_t size = header.size;
    const LayerReadScope scope{context, end, progress};
    if ((status = ReadProperties(stream, header.tag, size, scope)) != 0) return status;
    // A reader that took following records may only have grown the record within its
    // container.
    if (size < header.size || static_cast<uint64_t>(size) > room) return kStatusInvalidFile;
    pos += kChunkHeaderSize + static_cast<uint64_t>(size);
    // Seeks to the record's end however much the reader consumed, which is what lets unknown tags
    // and longer payloads pass.
    if ((status = stream->Seek(pos)) != 0) return status;
    if (progress) {
      // The fraction is only shown; a cancel is not offered while a layer reads.
      (void)progress->SetFraction(
          static_cast<float>(static_cast<double>(pos) / static_cast<double>(streamEnd)));
    }
  }
  return FinishReadRecords(context);
}

gCStatus CLayerBase::ReadProperties(gCStream* stream, uint32_t tag, int64_t& size,
                                    const LayerReadScope&) {
  switch (tag) {
    case kLayerNameTag: {
      gCString text;
      const gCStatus status = ReadChunkString(stream, size, &text);
      if (status != 0) return status;
      int64_t n = text.GetLength();
      // Trims tabs and line ends from the tail only; a space stops the trimming and stays, and a
      // name of nothing but these characters becomes empty.
      while (n > 0) {
        const char16_t c = text.CharAt(n - 1);
        if (c != u'\t' && c != u'\n' && c != u'\r') break;
        --n;
      }
      text.SetLength(n);
      return name_.Assign(text);
    }
    case kLayerBlendModeTag:
      return ReadClamped(stream, size, 27, &blendMode_);
    case kLayerBumpBlendTag:
      return ReadClamped(stream, size, 2, &bumpBlend_);
    case kLayerTypeTag: {
      if (size < 4) return kStatusReadWrite;
      int32_t v = 0;
      const gCStatus status = stream->ReadInt32(&v);
      if (status != 0) return status;
      // Only the layer manager types markers, and a layer that owns cells never becomes one:
      // the group pass would take it for a marker.
      if (v >= 1 && v <= 3 && !IsPaintTypeLayer(type_)) type_ = v;
      return kStatusOk;
    }
    case kLayerVisibleTag:
      return ReadFlag(stream, size, &visible_);
    case kLayerOpacityTag: {
      if (size < 4) return kStatusReadWrite;
      float v = 0.0f;
      const gCStatus status = stream->ReadFloat(&v);
      if (status != 0) return status;
      // NaN is tested first because it fails both comparisons and would otherwise be stored as it
      // is.
      opacity_ = std::isnan(v) ? 1.0f : v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
      return kStatusOk;
    }
    case kLayerLockedTag:
      return ReadFlag(stream, size, &locked_);
    case kLayerAuxFlagTag:
      return ReadFlag(stream, size, &auxFlag_);
    case kLayerPaintLockedTag:
      return ReadFlag(stream, size, &paintLocked_);
    case kLayerPositionLockedTag:
      return ReadFlag(stream, size, &positionLocked_);
    case kLayerLockAllTag:
      return ReadFlag(stream, size, &lockAll_);
    // The name padding lands here too; success lets the walk go past it.
    default:
      return kStatusOk;
  }
}
