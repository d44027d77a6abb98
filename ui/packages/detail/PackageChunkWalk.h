#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;
class gCString;

// One chunk met by the walk: its type, the length its header claims, where its payload begins
// and how much of that payload really lies inside the region being walked.
struct PackageChunk {
  uint32_t type = 0;
  uint64_t length = 0;
  uint64_t payloadStart = 0;
  uint64_t available = 0;  // min(length, region end - payloadStart)
  bool Whole() const { return available == length; }
};

// Walks the chunks of one region of a stream in place, [begin, end): the whole package file, or
// a group or entry payload inside it. Nothing of a payload is read into memory by the walk, and
// every length is bounded by the region, so a length of 2^63 only ends the walk.
//
// The walk stops when fewer than 4 bytes are left, when a length field would end at or past the
// region's end (a header with no payload byte after it is no chunk), and after a chunk whose
// payload runs to or past the end.
class PackageChunkWalk {
 public:
  PackageChunkWalk(gCStream* stream, uint64_t begin, uint64_t end);

  // kStatusOk with `*chunk` filled and the stream at its payload; kStatusCompleted when the walk
  // is over; any other status is a failed read of a chunk type.
  gCStatus Next(PackageChunk* chunk);
  uint64_t End() const { return end_; }

 private:
  gCStream* stream_;
  uint64_t position_;
  uint64_t end_;
  bool done_ = false;
};

// Reads a text payload in place: what lies in the region up to the text's zero character, refused
// (kStatusCreateFailed) when that is more than a package text may hold. The text comes back
// trimmed of blanks, tabs and line breaks.
gCStatus ReadPackageText(gCStream* stream, const PackageChunk& chunk, gCString* text);
// A u32 payload: kStatusCreateFailed when fewer than 4 bytes of it lie in the region.
gCStatus ReadPackageU32(gCStream* stream, const PackageChunk& chunk, uint32_t* value);
