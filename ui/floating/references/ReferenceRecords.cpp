/*
 * Saves and loads a reference's placement and picture as tagged records, each with a tag, a 64-bit
 * payload size and the payload. WriteContainer wraps the caller's own records and the placement
 * records in one outer chunk. ReadContainer walks such a chunk and hands each record to a
 * callback, which can use ReadPlacementRecord for the shared tags. Broken structure fails the
 * read, whereas unusable numbers are ignored or replaced.
 */
#include "ui/floating/references/ReferenceRecords.h"

#include <cmath>
#include <memory>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageChunk.h"
#include "framework/image/codecs/ImageFiles.h"

namespace refrec {

namespace {

// The bytes a known record's fields take; 0 for a payload of any length.
uint64_t FieldBytesOf(uint32_t tag) {
  switch (tag) {
    case kRotation:
    case kZoom:
    case kSavedId:
      return 4;
    case kDisplaySize:
    case kLocation:
    case kPan:
      return 8;
    default:
      return 0;
  }
}

bool Finite(FPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool ShowableSide(int32_t side) { return side >= kSmallestSide && side <= kLargestSide; }

gCStatus ReadPicture(gCStream* stream, uint64_t size, CImage** picture) {
  // No destination means the picture is not wanted; ReadContainer's seek then passes over its
  // bytes.
  if (picture == nullptr) return kStatusOk;
  auto bytes = std::make_unique<gCMemFile>();
  if (bytes->GetBlock() == nullptr) return kStatusNoMemory;
  // Copied to memory first, so the decoder sees this record's bytes alone and a short copy is
  // caught by the size test. The caller owns the image, which is handed over only after decoding
  // succeeds.
  gCStatus s = bytes->CopyFrom(stream, static_cast<uint64_t>(stream->Tell()), size);
  if (s != kStatusOk) return s;
  if (static_cast<uint64_t>(bytes->GetSize()) != size) return kStatusInvalidFile;
  s = bytes->Rewind();
  if (s != kStatusOk) return s;
  auto image = std::make_unique<CImage>();
  s = LoadImageFromStream(bytes.get(), image.get());
  if (s != kStatusOk) return s;
  *picture = image.release();
  return kStatusOk;
}

}  // namespace

gCStatus WriteContainer(gCStream* stream, uint32_t tag, const PlacementRecord& placement,
                        WriteOwnRecords own, void* context) {
  if (stream == nullptr) return kStatusBadParameter;
  ChunkSizePatch patch;
  gCStatus s = BeginChunk(stream, tag, &patch);
  // Each step runs only while the status is still good, so the first failure is what the caller
  // gets and the chunk is not ended.
  if (s == kStatusOk && own != nullptr) s = own(context, stream);
  if (s == kStatusOk) s = WriteChunkUInt32(stream, kSavedId, placement.id);
  if (s == kStatusOk) s = WriteChunkFloat32(stream, kRotation, placement.rotation);
  if (s == kStatusOk) s = WriteChunkIPoint(stream, kDisplaySize, &placement.display);
  if (s == kStatusOk) s = WriteChunkFPoint(stream, kLocation, &placement.location);
  if (s == kStatusOk) s = WriteChunkFloat32(stream, kZoom, placement.zoom);
  if (s == kStatusOk) s = WriteChunkFPoint(stream, kPan, &placement.pan);
  if (s == kStatusOk) s = EndChunk(stream, patch);
  return s;
}

gCStatus ReadContainer(gCStream* stream, uint64_t size, ReadOneRecord read, void* context) {
  if (stream == nullptr || read == nullptr) return kStatusBadParameter;
  const int64_t length = stream->GetLength();
  if (length < 0) return kStatusInvalidFile;
  const auto whole = static_cast<uint64_t>(length);
  uint64_t consumed = 0;
  while (stream->IsEOF() == 0 && consumed < size) {
    const int64_t at = stream->Tell();
    if (at < 0) return kStatusInvalidFile;
    const auto p = static_cast<uint64_t>(at);
    // A record must fit in what is left of its container, or it would read the painting's
    // next records as its own.
    const uint64_t left = size - consumed;
    if (left < kChunkHeaderSize || whole - p < kChunkHeaderSize) return kStatusInvalidFile;
    uint32_t tag = 0;
    uint64_t n = 0;
    if (stream->ReadUInt32(&tag) != kStatusOk || stream->ReadUInt64(&n) != kStatusOk)
      return kStatusInvalidFile;
    // Comparing n with what remains, instead of adding to it, keeps a huge size from wrapping
    // around. Empty records are refused too.
    if (n == 0 || n > whole || n > left - kChunkHeaderSize || n > whole - p - kChunkHeaderSize)
      return kStatusInvalidFile;
    const uint64_t fields = FieldBytesOf(tag);
    // Only too short a payload is an error; extra bytes after the known fields are skipped by the
    // seek.
    if (fields != 0 && n < fields) return kStatusInvalidFile;
    gCStatus s = read(context, stream, tag, &n);
    if (s != kStatusOk) return s;
    // Goes by the size and not by how far the callback read, so partly read or unknown records do
    // not upset the walk. The callback may change n, and both the seek and the count follow it.
    s = stream->Seek(p + kChunkHeaderSize + n);
    if (s != kStatusOk) return s;
    consumed += n + kChunkHeaderSize;
  }
  return kStatusOk;
}

gCStatus ReadPlacementRecord(gCStream* stream, uint32_t tag, uint64_t* size,
                             StoredPlacement* stored, CImage** picture) {
  if (stream == nullptr || size == nullptr || stored == nullptr) return kStatusBadParameter;
  const uint64_t fields = FieldBytesOf(tag);
  if (fields != 0 && *size < fields) return kStatusInvalidFile;
  gCStatus s = kStatusOk;
  switch (tag) {
    // With the size set to 0, ReadContainer moves just past the header, so the records nested
    // inside are read next in the same walk.
    case kPictureContainer:
      *size = 0;
      return kStatusOk;
    case kPicture:
      return ReadPicture(stream, *size, picture);
    case kRotation: {
      float r = 0.0f;
      s = stream->ReadFloat(&r);
      // A value that is not finite leaves the stored one as it was, and the read still succeeds.
      if (s == kStatusOk && std::isfinite(r)) stored->rotation = r;
      return s;
    }
    case kDisplaySize: {
      IPoint d;
      s = stream->ReadIPoint(&d);
      if (s != kStatusOk) return s;
      // One side out of range replaces both, so a good width is not paired with a default height.
      stored->display =
          ShowableSide(d.x) && ShowableSide(d.y) ? d : IPoint{kDefaultSide, kDefaultSide};
      return kStatusOk;
    }
    case kLocation: {
      FPoint l;
      s = stream->ReadFPoint(&l);
      if (s == kStatusOk && Finite(l)) stored->location = l;
      return s;
    }
    case kZoom: {
      float z = 1.0f;
      s = stream->ReadFloat(&z);
      // Zoom never falls below 1 otherwise, and the drawing divides by it.
      if (s == kStatusOk) stored->zoom = std::isfinite(z) && z >= 1.0f ? z : 1.0f;
      return s;
    }
    case kPan: {
      FPoint p;
      s = stream->ReadFPoint(&p);
      if (s == kStatusOk && Finite(p)) stored->pan = p;
      return s;
    }
    case kSavedId:
      return stream->ReadUInt32(&stored->savedId);
    default:
      return kStatusOk;
  }
}

gCStatus WritePictureRecord(gCStream* stream, CImageBase* picture) {
  if (picture == nullptr) return kStatusBadParameter;
  return WriteChunkImage(stream, kPicture, picture, gCString(u"PNG"));
}

}  // namespace refrec
