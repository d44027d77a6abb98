/*
 * Steps through tagged records with a stack of end positions, the top of which bounds the next
 * record. Next seeks past the record it returned last, drops containers that are used up, then
 * reads and checks one header. Enter pushes the current record's end, so that its children are
 * returned instead of skipped. A failed stream call or a damaged size is stored and ends the walk.
 */
#include "framework/core/ChunkWalker.h"

#include "framework/core/gCStream.h"

ChunkWalker::ChunkWalker(gCStream* stream) : ChunkWalker(stream, UINT64_MAX) {}

ChunkWalker::ChunkWalker(gCStream* stream, uint64_t limit) : stream_(stream) {
  if (!stream_) {
    (void)Fail(kStatusBadParameter);  // the walker keeps the failure for Status()
    return;
  }
  const int64_t length = stream_->GetLength();
  const int64_t at = stream_->Tell();
  if (at < 0) {
    (void)Fail(kStatusReadWrite);
    return;
  }
  streamLength_ = length > 0 ? static_cast<uint64_t>(length) : 0;
  const uint64_t start = static_cast<uint64_t>(at);
  // The limit is cut to what the stream has left, so the UINT64_MAX of the one-argument
  // constructor means up to the stream's end.
  const uint64_t left = streamLength_ > start ? streamLength_ - start : 0;
  ends_[0] = start + (limit < left ? limit : left);
}

gCStatus ChunkWalker::Fail(gCStatus status) {
  failure_ = status;
  done_ = true;
  return status;
}

gCStatus ChunkWalker::Next(ChunkHeader* header) {
  if (failure_) return failure_;
  if (done_) return 0;
  if (!header) return kStatusBadParameter;
  if (pending_) {
    pending_ = false;
    // An absolute seek, so it does not matter how much of the payload the caller read.
    const gCStatus status = stream_->Seek(payloadEnd_);
    if (status) return Fail(status);
  }
  const int64_t at = stream_->Tell();
  if (at < 0) return Fail(kStatusReadWrite);
  const uint64_t position = static_cast<uint64_t>(at);
  // Containers whose children are all read close here.
  while (depth_ > 0 && position >= ends_[depth_]) --depth_;
  const uint64_t end = ends_[depth_];
  if (position >= end) {
    done_ = true;
    return 0;
  }
  if (end - position < kChunkHeaderSize) {
    // Past the stream's end the header's typed read fails; a container too short for one more
    // header is damage.
    return Fail(streamLength_ - position < kChunkHeaderSize ? kStatusReadWrite
                                                            : kStatusInvalidFile);
  }
  ChunkHeader read;
  const gCStatus status = ReadChunkHeader(stream_, &read);
  if (status) return Fail(status);
  // Cannot underflow after the test above. With end 100 and position 80 the largest payload
  // accepted is 8.
  const uint64_t room = end - position - kChunkHeaderSize;
  if (read.size < 0 || static_cast<uint64_t>(read.size) > room) return Fail(kStatusInvalidFile);
  recordStart_ = position;
  payloadEnd_ = position + kChunkHeaderSize + static_cast<uint64_t>(read.size);
  pending_ = true;
  *header = read;
  return 0;
}

gCStatus ChunkWalker::Enter() {
  if (failure_) return failure_;
  // Answered without Fail, so a second Enter for the same record does not end the walk.
  if (!pending_) return kStatusInvalidObject;
  const int64_t at = stream_->Tell();
  if (at < 0) return Fail(kStatusReadWrite);
  const uint64_t position = static_cast<uint64_t>(at);
  if (depth_ == kMaxDepth || position < PayloadStart() || position > payloadEnd_)
    return Fail(kStatusInvalidFile);
  // Next has already held payloadEnd_ to the enclosing end, so a container never reaches past its
  // parent. Clearing pending_ keeps Next from seeking over the children.
  ends_[++depth_] = payloadEnd_;
  pending_ = false;
  return 0;
}

double ChunkWalker::Fraction() const {
  if (!stream_ || streamLength_ == 0) return 1.0;
  const int64_t at = stream_->Tell();
  if (at <= 0) return 0.0;
  const double f = static_cast<double>(at) / static_cast<double>(streamLength_);
  return f < 1.0 ? f : 1.0;
}
