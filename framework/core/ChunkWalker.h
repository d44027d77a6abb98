#pragma once
#include <cstdint>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStatus.h"

class gCStream;

// Walks a flat sequence of tagged records, the one way every binary format reads its records:
//
//   ChunkWalker walker(stream);
//   ChunkHeader header;
//   while ((status = walker.Next(&header)) == kStatusOk && !walker.Done()) {
//     if (header.tag == kMyValue) stream->ReadInt32(&value);   // read what is understood
//     else if (header.tag == kMyGroup) walker.Enter();         // its children come next
//   }                                                          // anything else is skipped
//
// Next skips whatever the owner of the previous record left unread. Every size is checked
// against what remains inside the innermost enclosing record (or the walk's limit), so a damaged
// size never sends a reader outside its container: a negative size, a size past that end, or a
// header cut short by it ends the walk with kStatusInvalidFile.
class ChunkWalker {
 public:
  static constexpr int kMaxDepth = 64;

  // Walks from the stream's position to its end.
  explicit ChunkWalker(gCStream* stream);
  // Walks `limit` bytes from the stream's position (an enclosing record's payload, say).
  ChunkWalker(gCStream* stream, uint64_t limit);

  // kStatusOk with `*header` read and the stream at its payload; kStatusOk with Done() when the
  // walk reached its limit; otherwise the failure, which ends the walk (and is answered again).
  gCStatus Next(ChunkHeader* header);
  bool Done() const { return done_; }

  // Treats the current record as a container: its children, from the stream's position (which
  // must lie within its payload), come next, and its end bounds them. kStatusInvalidFile when it is
  // nested more than kMaxDepth deep or the position lies outside the payload.
  gCStatus Enter();

  uint64_t RecordStart() const { return recordStart_; }
  uint64_t PayloadStart() const { return recordStart_ + kChunkHeaderSize; }
  uint64_t PayloadEnd() const { return payloadEnd_; }
  // How far the walk has come, position over the stream's length, for progress reports.
  double Fraction() const;

 private:
  gCStatus Fail(gCStatus status);

  gCStream* stream_;
  uint64_t streamLength_ = 0;
  // ends_[0] is the walk's limit; each entered container adds its payload end.
  uint64_t ends_[kMaxDepth + 1] = {};
  int depth_ = 0;
  uint64_t recordStart_ = 0;
  uint64_t payloadEnd_ = 0;
  bool pending_ = false;  // a record whose end the next step must seek to
  bool done_ = false;
  gCStatus failure_ = 0;
};
