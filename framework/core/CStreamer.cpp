/*
 * Gives a codec a view of a stream in which position 0 is where the stream stood at construction.
 * Reads and writes go straight to the stream at its own position, which the adapter shares with
 * whoever else uses the stream. Only seeking and resizing translate, by adding or subtracting the
 * base.
 */
#include "framework/core/CStreamer.h"

#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"

namespace {
uint64_t Length(gCStream* stream) {
  const int64_t length = stream->GetLength();
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}
}  // namespace

CStreamer::CStreamer(gCStream* stream) : stream_(stream) {
  if (!stream_) return;
  const int64_t at = stream_->Tell();
  base_ = at > 0 ? at : 0;
  const uint64_t length = Length(stream_);
  const uint64_t base = static_cast<uint64_t>(base_);
  createdSize_ = length > base ? length - base : 0;
}

gCStatus CStreamer::Read(void* buffer, uint64_t count, uint64_t* got) {
  if (got) *got = 0;
  if (!stream_) return 0;
  uint64_t n = 0;
  const gCStatus status = stream_->ReadCounted(buffer, count, &n);
  if (status == 0 && got) *got = n;
  return status;
}

gCStatus CStreamer::Write(const void* buffer, uint64_t count, uint64_t* written) {
  if (written) *written = 0;
  if (!stream_) return 0;
  const gCStatus status = stream_->WriteBytes(buffer, count);
  if (status == 0 && written) *written = count;
  return status;
}

gCStatus CStreamer::Seek(int64_t move, uint32_t origin, uint64_t* newPosition) {
  if (!stream_) return 0;
  int64_t from = base_;
  switch (static_cast<StreamerOrigin>(origin)) {
    case StreamerOrigin::kSet:
      break;
    case StreamerOrigin::kCurrent:
      from = stream_->Tell();
      break;
    case StreamerOrigin::kEnd:
      from = stream_->GetLength();
      break;
    default:
      // Dropping the move as well makes an unknown origin land exactly on the adapter's start.
      move = 0;
      break;
  }
  if (from < 0) return kStatusReadWrite;
  // Unsigned sum: a move that wraps past the ends lands before the start or far beyond.
  const uint64_t target = static_cast<uint64_t>(from) + static_cast<uint64_t>(move);
  // A negative move that makes the sum larger, or a positive one that makes it smaller, has
  // wrapped. With base 100, moving -30 from 120 gives 90: no wrap, but before the base, so it is
  // refused too.
  if ((move < 0 && target > static_cast<uint64_t>(from)) ||
      (move > 0 && target < static_cast<uint64_t>(from)) || target < static_cast<uint64_t>(base_))
    return kStatusBadParameter;
  const gCStatus status = stream_->Seek(target);
  if (status) return status;
  if (newPosition) *newPosition = static_cast<uint64_t>(stream_->Tell() - base_);
  return 0;
}

gCStatus CStreamer::SetSize(uint64_t size) {
  if (!stream_) return 0;
  const uint64_t base = static_cast<uint64_t>(base_);
  // Tested by subtraction so that base + size cannot overflow, and the end still fits the signed
  // type that positions are reported in.
  if (size > static_cast<uint64_t>(INT64_MAX) - base) return kStatusBadParameter;
  const uint64_t end = base + size;
  switch (stream_->GetKind()) {
    case StreamKind::kFile: {
      // The position is noted before the length changes and sought again afterwards, so the
      // caller's next read or write carries on from the same place.
      const int64_t at = stream_->Tell();
      if (at < 0) return kStatusInvalidFile;
      const gCStatus status = stream_->SetLength(end);
      if (status) return status;
      return stream_->Seek(static_cast<uint64_t>(at));
    }
    case StreamKind::kMemory: {
      // The cast relies on kMemory being reported only by gCMemFile streams. Grow is passed the
      // shortfall: base 10, size 50 and length 40 ask for 20.
      auto* memory = static_cast<gCMemFile*>(stream_);
      const uint64_t length = Length(stream_);
      return end > length ? memory->Grow(end - length) : kStatusOk;
    }
    case StreamKind::kWrappedMemory:
      break;
  }
  return 0;
}

gCStatus CStreamer::Stat(uint64_t* size) const {
  if (stream_ && size) *size = createdSize_;
  return 0;
}
