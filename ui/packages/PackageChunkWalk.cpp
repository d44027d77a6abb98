#include "ui/packages/detail/PackageChunkWalk.h"

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "ui/packages/PackageFormat.h"

PackageChunkWalk::PackageChunkWalk(gCStream* stream, uint64_t begin, uint64_t end)
    : stream_(stream), position_(begin), end_(end) {
  if (stream_ == nullptr || begin > end) done_ = true;
}

gCStatus PackageChunkWalk::Next(PackageChunk* chunk) {
  if (done_ || chunk == nullptr) return kStatusCompleted;
  if (end_ - position_ < 4) {
    done_ = true;
    return kStatusCompleted;
  }
  if (stream_->Seek(position_) != kStatusOk) {
    done_ = true;
    return kStatusCompleted;
  }
  uint32_t type = 0;
  const gCStatus typeRead = stream_->ReadUInt32(&type);
  if (typeRead == kStatusHandled) {
    done_ = true;
    return kStatusCompleted;
  }
  if (typeRead != kStatusOk) {
    done_ = true;
    return typeRead;
  }
  // A length field that ends at the region's end leaves no payload: the walk is over.
  if (end_ - position_ - 4 <= 8) {
    done_ = true;
    return kStatusCompleted;
  }
  uint64_t length = 0;
  if (stream_->ReadUInt64(&length) != kStatusOk) {
    done_ = true;
    return kStatusCompleted;
  }
  chunk->type = type;
  chunk->length = length;
  chunk->payloadStart = position_ + kChunkHeaderSize;
  const uint64_t left = end_ - chunk->payloadStart;
  chunk->available = length < left ? length : left;
  // Compared before adding, so that no length can wrap the position around.
  if (length >= left)
    done_ = true;
  else
    position_ = chunk->payloadStart + length;
  return kStatusOk;
}

gCStatus ReadPackageText(gCStream* stream, const PackageChunk& chunk, gCString* text) {
  if (stream == nullptr || text == nullptr) return kStatusBadParameter;
  // Room for the longest text and the line end and NUL a writer puts after it.
  constexpr uint64_t kMaxTextBytes = static_cast<uint64_t>(kMaxPackageTextUnits + 3) * 2;
  const uint64_t readBytes = chunk.available < kMaxTextBytes ? chunk.available : kMaxTextBytes;
  gCString read;
  if (stream->Seek(chunk.payloadStart) != kStatusOk ||
      ReadChunkString(stream, static_cast<int64_t>(readBytes), &read) != kStatusOk)
    return kStatusCreateFailed;
  // The text ends at its zero character: what follows it is no part of the name a package
  // gives, whatever it says ("evil.png\0../../x" names evil.png).
  int64_t end = 0;
  while (end < read.GetLength() && read.CharAt(end) != 0) ++end;
  if (end == read.GetLength() && chunk.available > kMaxTextBytes) return kStatusCreateFailed;
  read.SetLength(end);
  read.TrimSet(gCString(u" \t\r\n"));
  if (read.GetLength() > kMaxPackageTextUnits) return kStatusCreateFailed;
  return text->Assign(read) == kStatusOk ? kStatusOk : kStatusNoMemory;
}

gCStatus ReadPackageU32(gCStream* stream, const PackageChunk& chunk, uint32_t* value) {
  if (stream == nullptr || value == nullptr) return kStatusBadParameter;
  if (chunk.available < 4 || stream->Seek(chunk.payloadStart) != kStatusOk)
    return kStatusCreateFailed;
  return stream->ReadUInt32(value) == kStatusOk ? kStatusOk : kStatusCreateFailed;
}
